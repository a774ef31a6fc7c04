#pragma once
#include "candidates/KestleUnit.h"
#include "session/RunDisplay.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The window as plain fields. Every text assignment is kept in order, and a
// hook sees the state at each repaint.
class TFakeRunDisplay : public IRunDisplay {
public:
    TFakeRunDisplay() {
        for (const TCandidate& candidate : CandidateTable)
            Names.emplace_back(candidate.DisplayName);
    }

    void SetText(TInfoBox box, const std::string& text) override {
        Texts[box] = text;
        TextLog.emplace_back(box, text);
    }
    // Looks the box up without adding it, so a box never written reads as empty and Texts stays as
    // it was.
    std::string Text(TInfoBox box) const {
        const auto found = Texts.find(box);
        return found == Texts.end() ? std::string() : found->second;
    }
    void SetColour(TInfoBox box, TColour colour) override { Colours[box] = colour; }
    void SetCaption(TRunButton button, const std::string& caption) override {
        Captions[button] = caption;
    }

    void SetProgressMin(std::int32_t value) override { ProgressMin = value; }
    void SetProgressMax(std::int32_t value) override { ProgressMax = value; }
    void SetProgressPosition(std::int32_t value) override { ProgressPosition = value; }

    // The count goes up first, so the hook sees the current repaint included.
    void Repaint() override {
        ++RepaintCount;
        if (OnRepaint)
            OnRepaint();
    }

    std::int64_t ShortestVisibleNanoseconds() const override { return ShortestVisible; }

    // The user's answer to each question between candidates: stop at the
    // `StopAtQuestion`th, counted from 1; never at 0.
    bool StopAsked() override { return ++StopQuestions == StopAtQuestion; }

    int CandidateCount() const override { return static_cast<int>(Names.size()); }
    int SelectedIndex() const override { return Selected; }
    // Choosing the index already selected does not call the handler. As Selected starts at 0,
    // SetSelectedIndex(0) on a new display leaves the active routine alone. The index is stored
    // before the call, so a handler that asks for SelectedIndex gets the new one.
    void SetSelectedIndex(int index) override {
        if (index == Selected)
            return;
        Selected = index;
        SelectionHandler(index);
    }
    std::string CandidateName(int index) const override {
        // A negative index becomes a huge unsigned one, so at() throws for it just as for one past
        // the end.
        return Names.at(static_cast<std::size_t>(index));
    }

    // The texts assigned to one box, in order.
    std::vector<std::string> TextsOf(TInfoBox box) const {
        std::vector<std::string> texts;
        for (const auto& [assigned, text] : TextLog)
            if (assigned == box)
                texts.push_back(text);
        return texts;
    }

    std::map<TInfoBox, std::string> Texts;
    std::vector<std::pair<TInfoBox, std::string>> TextLog;
    std::map<TInfoBox, TColour> Colours;
    std::map<TRunButton, std::string> Captions;
    std::int32_t ProgressMin = 0, ProgressMax = 100, ProgressPosition = 0;
    int RepaintCount = 0;
    int StopQuestions = 0;
    int StopAtQuestion = 0;
    std::int64_t ShortestVisible = 0;
    std::function<void()> OnRepaint;
    std::vector<std::string> Names;
    int Selected = 0;
    // Tests may replace this, but must not leave it empty, since calling an empty std::function
    // throws.
    std::function<void(int)> SelectionHandler = SelectActiveFunction;
};
