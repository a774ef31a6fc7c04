#pragma once
#include <cstdint>
#include <string>

// The boxes of the main window that the test runs write.
enum class TInfoBox {
    Address,
    RunTime,
    Y2,
    Valid,
    AlignCheck,
    FunctionName,
    MaxSpreadBenchPercentage,
    Bench1,
    Bench2,
    AlignMaxSpreadBenchPercentage,
    AlignFunctionName1,
    AlignFunctionName2,
};

// The buttons whose captions the long-running tests change.
enum class TRunButton {
    Benchmark,
    Validate,
    AlignCheck,
    BenchmarkAll,
    ValidateAll,
    SpreadTest,
    BenchTest
};

struct TColour {
    std::uint8_t Red, Green, Blue;
    friend bool operator==(const TColour&, const TColour&) = default;
};
constexpr TColour clResultGreen{0, 128, 0};
constexpr TColour clResultYellow{255, 255, 0};
constexpr TColour clResultRed{255, 0, 0};
constexpr TColour clResultBlue{0, 0, 255};

// What the test runs see of the window: the values they show and the
// candidate list they select from. The window implements it with its
// widgets; tests implement it with plain fields.
class IRunDisplay {
public:
    virtual ~IRunDisplay() = default;

    virtual void SetText(TInfoBox box, const std::string& text) = 0;
    virtual void SetColour(TInfoBox box, TColour colour) = 0;
    virtual void SetCaption(TRunButton button, const std::string& caption) = 0;

    virtual void SetProgressMin(std::int32_t value) = 0;
    virtual void SetProgressMax(std::int32_t value) = 0;
    virtual void SetProgressPosition(std::int32_t value) = 0;

    // Pending repaints are done now; no input is processed.
    virtual void Repaint() = 0;
    // How long a state must stand on the display to be seen at all. A run
    // whose results replace each other faster may leave out those between
    // and show the last. 0: every state is seen, as by a display that records.
    virtual std::int64_t ShortestVisibleNanoseconds() const { return 0; }
    // Asked between the candidates of a long run, never inside a timed
    // section: whether the user wants it stopped, and confirmed it. A
    // display that nobody works never asks.
    virtual bool StopAsked() { return false; }

    // The candidate list. Assigning a different index runs the selection
    // handler; assigning the selected index runs nothing.
    virtual int CandidateCount() const = 0;
    virtual int SelectedIndex() const = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual std::string CandidateName(int index) const = 0;
};
