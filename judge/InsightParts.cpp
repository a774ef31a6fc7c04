#include "judge/InsightParts.h"

#include "judge/Statistics.h"

#include <algorithm>

namespace InsightParts {

namespace {

constexpr double CallsPerRun = CallsPerBenchmarkPass * BenchmarkRepeatCount;
constexpr double NanosecondsPerMillisecond = 1e6;

} // namespace

// "1 run", "2 runs"; `more` comes between: "1 more run".
std::string RunsText(int count, std::string_view more) {
    return std::to_string(count) + std::string(more) + (count == 1 ? " run" : " runs");
}

// The figure of one run that the tests compare: its best slice where the
// counter allows, else the whole run, as nanoseconds per call.
double ComparedFigure(const TRunRecord& run) {
    return run.Slices
               ? run.Slices->BestSliceNsPerCall
               : static_cast<double>(run.Milliseconds) * NanosecondsPerMillisecond / CallsPerRun;
}

// The 24 in list order, then the loaded copies; each at its index.
TCopyTable CopyTable(const TLineMap& map, const std::vector<TLoadedCopyPlace>& loaded) {
    TCopyTable table;
    for (const TCandidate& candidate : CandidateTable)
        table.push_back({candidate.Index, candidate.DisplayName, candidate.Implementation,
                         candidate.Copy, &map[static_cast<std::size_t>(candidate.Index)]});
    for (const TLoadedCopyPlace& copy : loaded)
        table.push_back({static_cast<int>(table.size()), copy.Name, copy.Implementation, copy.Copy,
                         &copy.Placement});
    return table;
}

std::vector<TCopyRuns> CopiesOf(std::string_view implementation, const TCopyTable& table,
                                const std::vector<TRunRecord>& runs) {
    std::vector<TCopyRuns> copies;
    for (const TCopyEntry& candidate : table)
        if (candidate.Implementation == implementation) {
            TCopyRuns copy{&candidate, {}, {}};
            for (const TRunRecord& run : runs)
                if (run.CandidateIndex == candidate.Index) {
                    copy.Figures.push_back(ComparedFigure(run));
                    if (run.Slices && run.Slices->Cycles)
                        copy.CyclesPerCall.push_back(run.Slices->Cycles->BestSliceCyclesPerCall);
                }
            copies.push_back(std::move(copy));
        }
    return copies;
}

std::vector<std::string_view> Implementations(const TCopyTable& table) {
    std::vector<std::string_view> names;
    for (const TCopyEntry& candidate : table)
        if (std::find(names.begin(), names.end(), candidate.Implementation) == names.end())
            names.push_back(candidate.Implementation);
    return names;
}

std::string LineNote(bool crossesLine) {
    return crossesLine ? " (crosses a 64-byte line)" : "";
}

// "a", "a and b", "a, b and c".
std::string CopyList(const std::vector<char>& copies) {
    std::string text;
    for (std::size_t k = 0; k < copies.size(); ++k)
        text += (k == 0 ? "" : k + 1 == copies.size() ? " and " : ", ") + std::string(1, copies[k]);
    return text;
}

// "copy c" or "copy c (crosses a 64-byte line)".
std::string CopyName(char copy, bool crossesLine) {
    return std::string("copy ") + copy + LineNote(crossesLine);
}

} // namespace InsightParts
