#include "record/RunTexts.h"
#include "session/SingleRuns.h"

#include <array>
#include <cstddef>
#include <optional>

namespace {

// The lines of one implementation share a group; a line without an
// underscore is a group of its own name.
std::string_view GroupName(std::string_view line) {
    const std::string_view name = NameField(line);
    return CharPosition('_', line) > 0 ? ImplementationName(name) : name;
}

// The group of the first line, in report order, whose digit recurs among the
// first four digits of its group counted from that line.
std::optional<std::string> FindRepeatedDigit(const TReportLines& report) {
    constexpr std::size_t SlotCount = 4;
    const int count = report.Count();
    for (int k = 0; k < count; ++k) {
        const std::string_view group = GroupName(report.Get(k));
        std::array<std::string_view, SlotCount> slots{};
        std::size_t filled = 0;
        slots[filled++] = AlignmentDigitField(report.Get(k));
        for (int m = k + 1; m < count && filled < SlotCount; ++m)
            if (GroupName(report.Get(m)) == group)
                slots[filled++] = AlignmentDigitField(report.Get(m));
        for (std::size_t first = 0; first < SlotCount; ++first)
            for (std::size_t second = first + 1; second < SlotCount; ++second)
                if (!slots[first].empty() && slots[first] == slots[second])
                    return std::string(group);
    }
    return std::nullopt;
}

} // namespace

void TSingleRuns::AlignCheck() {
    Display.SetText(TInfoBox::AlignCheck, "");
    Display.SetColour(TInfoBox::AlignCheck, clResultGreen);
    Display.Repaint();

    const int count = Display.CandidateCount();
    for (int i = 0; i < count; ++i) {
        Display.SetSelectedIndex(i);
        Report.Add(
            AlignmentCheckLine(SelectedCandidateName(), AddressText(ActiveMaxFunction).back()));
    }

    if (const auto group = FindRepeatedDigit(Report)) {
        Display.SetText(TInfoBox::AlignCheck, *group);
        Display.SetColour(TInfoBox::AlignCheck, clResultRed);
    }
}
