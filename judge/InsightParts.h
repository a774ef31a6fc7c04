#pragma once
#include "judge/InsightModel.h"
#include "judge/LineMap.h"
#include "platform/UserLocale.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The parts of the Insight snapshot, each in a file of its own (the copy
// verdicts, the ranking, the crossing cost, the warnings), and what they
// share: the copies the figures are of, their runs and the figures' texts.
namespace InsightParts {

// The figures of the texts, in the user's format.
class TFigures {
public:
    explicit TFigures(const IUserLocale& locale) : Locale(locale) {}
    std::string Fixed(double value, int digits) const { return Locale.FormatFixed(value, digits); }
    std::string Percent(double share) const { return Fixed(100 * share, 1) + "%"; }
    // How far an interval of a ratio lies from 1: "0.8-2.1%" or "-0.5% to 4.8%".
    std::string IntervalPercent(const std::pair<double, double>& interval) const {
        const auto [lower, upper] = interval;
        const std::string from = lower >= 1 ? Fixed(100 * (lower - 1), 1) : Percent(lower - 1);
        return from + (lower >= 1 ? "-" : " to ") + Percent(upper - 1);
    }
    std::string Sentence(const TComparison& comparison, std::string_view first,
                         std::string_view second) const {
        return VerdictSentence(comparison, first, second, Locale.DecimalSeparator());
    }
    std::string Phrase(const TComparison& comparison) const {
        return VerdictPhrase(comparison, Locale.DecimalSeparator());
    }
    std::string Grounds(const TComparison& comparison) const {
        return VerdictGrounds(comparison, Locale.DecimalSeparator());
    }
    std::string NsPerCall(double figure) const { return Fixed(figure, 3) + " ns per call"; }

private:
    const IUserLocale& Locale;
};

// A copy the figures are of: one of the 24 or of a loaded routine.
struct TCopyEntry {
    int Index;
    std::string_view Name;
    std::string_view Implementation;
    char Copy;
    const TLinePlacement* Placement;
};

using TCopyTable = std::vector<TCopyEntry>;
struct TCopyRuns {
    const TCopyEntry* Candidate;
    std::vector<double> Figures;
    // The best slices in core cycles per call, of the runs that measured them.
    std::vector<double> CyclesPerCall;
};

// "1 run", "2 runs"; `more` comes between: "1 more run".
std::string RunsText(int count, std::string_view more = "");

// The figure of one run that the tests compare: its best slice where the
// counter allows, else the whole run, as nanoseconds per call.
double ComparedFigure(const TRunRecord& run);

// The 24 in list order, then the loaded copies; each at its index.
TCopyTable CopyTable(const TLineMap& map, const std::vector<TLoadedCopyPlace>& loaded);

std::vector<TCopyRuns> CopiesOf(std::string_view implementation, const TCopyTable& table,
                                const std::vector<TRunRecord>& runs);

std::vector<std::string_view> Implementations(const TCopyTable& table);

std::string LineNote(bool crossesLine);

// "a", "a and b", "a, b and c".
std::string CopyList(const std::vector<char>& copies);

// "copy c" or "copy c (crosses a 64-byte line)".
std::string CopyName(char copy, bool crossesLine);

// One implementation's verdict over its copies' runs.
TImplementationVerdict VerdictOf(std::string_view implementation, const TCopyTable& table,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures);

// The cost of crossing a 64-byte line, over the branch-free implementations.
TLineCrossings LineCrossingsOf(const TCopyTable& table, const std::vector<TRunRecord>& runs,
                               const TFigures& figures);

// The implementations with runs, fastest first, with their verdicts.
TRanking RankingOf(const std::vector<TImplementationVerdict>& verdicts, const TCopyTable& table,
                   const std::vector<TRunRecord>& runs, const TFigures& figures,
                   const std::map<std::string, std::string>& failedValidations);

// The machine's conditions and the runs' disturbances that explain noise.
std::vector<TWarning> WarningsOf(const TMachineConditions& conditions,
                                 const std::vector<TRunRecord>& runs, const TFigures& figures);

} // namespace InsightParts
