/*
 * Runs one duel between two named candidates, from the command-line switches to the printed line
 * and an optional JSON document. A name is looked up in the built-in table first, then among the
 * loaded copies, and a loaded copy has to pass the calling-rule check before it is timed. RunDuel
 * measures and reports back through a progress object that writes to the console, while the result
 * line goes to a separate output stream. An unknown name leaves as TRefusedRequest, a broken rule
 * or an unwritten line as KestleError.
 */
#include "session/Duel.h"

#include "candidates/LoadedCopies.h"
#include "measure/CallingRule.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/WholeFile.h"
#include "session/CandidateFiles.h"
#include "session/CommandLineSwitches.h"

namespace {

// A line at each whole second that passed, as a batch gives one per candidate.
class TConsoleDuelProgress final : public IDuelProgress {
public:
    explicit TConsoleDuelProgress(std::ostream& console) : Console(console) {}
    void BetweenBlocks(const TDuelProgress& progress) override {
        const std::int64_t seconds = progress.Nanoseconds / 1'000'000'000;
        // Calls at 1.2 s, 1.9 s and 3.1 s give 1, 1 and 3 here, so the first and third print.
        // Nothing prints before the first full second, as SecondsSaid starts at 0.
        if (seconds <= SecondsSaid)
            return;
        SecondsSaid = seconds;
        Console << DuelProgressText(progress) << std::endl;
    }

private:
    std::ostream& Console;
    std::int64_t SecondsSaid = 0;
};

[[noreturn]] void RefuseName(const std::string& name, const std::vector<TLoadedCopy>& loaded) {
    std::string names;
    for (const TCandidate& candidate : CandidateTable)
        names += (names.empty() ? "" : ", ") + std::string(candidate.DisplayName);
    // These names get a comma unconditionally, which reads right as long as the built-in table has
    // an entry.
    for (const TLoadedCopy& copy : loaded)
        names += ", " + copy.DisplayName;
    throw TRefusedRequest("--duel: there is no candidate \"" + name + "\"; the candidates are " +
                          names);
}

// A built-in candidate wins over a loaded copy of the same name. Only a loaded copy's result
// carries its code bytes, which RunGuarded later hands to the fault guard.
TDuelCandidate DuelCandidateOf(const std::string& name, const TCandidatePlacement& candidates,
                               const std::vector<TLoadedCopy>& loaded) {
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == name)
            return {name, candidates.Function(candidate)};
    for (const TLoadedCopy& copy : loaded)
        if (copy.DisplayName == name) {
            if (const std::optional<std::string> breach =
                    CallingRuleBreach(copy.Function, CodeOf(copy)))
                throw KestleError("--duel: " + name + " breaks the calling rule: " + *breach);
            return {name, copy.Function, CodeOf(copy)};
        }
    RefuseName(name, loaded);
}

} // namespace

const TCandidate& DuelCandidateNamed(const std::string& name) {
    for (const TCandidate& candidate : CandidateTable)
        if (candidate.DisplayName == name)
            return candidate;
    RefuseName(name, {});
}

TDuelResult RunNamedDuel(const std::pair<std::string, std::string>& names,
                         const TCandidatePlacement& candidates,
                         const std::vector<TLoadedCopy>& loaded, IClock& clock,
                         IDuelProgress& progress, TDuelSectionRoutine section) {
    const TDuelCandidate first = DuelCandidateOf(names.first, candidates, loaded);
    const TDuelCandidate second = DuelCandidateOf(names.second, candidates, loaded);
    TDuelResult result = RunDuel(first, second, clock, {}, section, &progress);
    // RunDuel is not told the placement, so it is filled in here for DuelLine and DuelJson.
    result.Placement = candidates.Placement();
    result.BlockLineOffset = LineOffsetOfBlock(candidates.Block());
    return result;
}

void RunDuelCommand(const TCommandLineSwitches& switches, const TDuelCommandServices& services,
                    TDuelSectionRoutine section) {
    // Asked before the duel, so that an unusable file name does not cost the whole measuring time.
    if (switches.JsonFileName)
        services.WholeFiles.CheckReplaceable(*switches.JsonFileName);
    // The two references below reach into this object, so it must outlive the duel.
    const TCommandCopies copies(switches, services.ExecutableMemory, services.RoutineFiles,
                                services.Tools, services.Console);
    const TCandidatePlacement& candidates = copies.Candidates;
    const TLoadedRoutines& loaded = copies.Loaded;
    TConsoleDuelProgress progress(services.Console);
    const TDuelResult result = RunNamedDuel(switches.Duel.value(), candidates, loaded.Copies(),
                                            services.Clock, progress, section);
    // A closed standard output, or a full one, took nothing: the line may be the only result.
    const bool printed = static_cast<bool>(services.Output << DuelLine(result) << '\n'
                                                           << std::flush);
    // The document is written even if the line was not, and the error is raised afterwards, so its
    // message can point to the file.
    if (switches.JsonFileName)
        services.WholeFiles.Replace(*switches.JsonFileName, DuelJson(result));
    if (!printed)
        throw KestleError("Cannot write the duel's line to standard output." +
                          (switches.JsonFileName ? " The document \"" + *switches.JsonFileName +
                                                       "\" holds its result."
                                                 : std::string()));
}
