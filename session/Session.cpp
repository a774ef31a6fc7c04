#include "session/Session.h"

#include "judge/LineMap.h"
#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/LogFile.h"
#include "platform/StopNotice.h"
#include "platform/UserLocale.h"
#include "record/RunTexts.h"
#include "session/BatchTimeLeft.h"
#include "session/CandidateFiles.h"
#include "session/MachineConditions.h"
#include "sysinfo/SystemTexts.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <ostream>
#include <span>
#include <thread>
#include <utility>

namespace {

constexpr const char* PriorityRefusedMessage =
    "The priority of this run could not be raised above normal: the user may not raise "
    "priorities. Benchmark All runs at normal priority.";

// How often a loaded copy's long run says that it still runs.
constexpr auto StillRunningInterval = std::chrono::seconds(30);

} // namespace

// From the command line, a loaded copy's run that lasts says every half
// minute that it still runs and when its limit stops it, so that a hung
// routine does not leave minutes of silence. The main thread is in the
// copy meanwhile and writes nothing to the console.
class TSession::TStillRunningNotice {
public:
    // `console` null: nothing is said.
    TStillRunningNotice(std::ostream* console, std::string name, std::int64_t limitNanoseconds)
        : Console(console), Name(std::move(name)), LimitSeconds(limitNanoseconds / 1'000'000'000) {
        if (Console)
            Watcher = std::thread([this] { Watch(); });
    }
    ~TStillRunningNotice() {
        if (!Watcher.joinable())
            return;
        {
            const std::lock_guard lock(Lock);
            Done = true;
        }
        Woken.notify_one();
        Watcher.join();
    }
    TStillRunningNotice(const TStillRunningNotice&) = delete;
    TStillRunningNotice& operator=(const TStillRunningNotice&) = delete;

private:
    void Watch() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock lock(Lock);
        while (!Woken.wait_for(lock, StillRunningInterval, [this] { return Done; })) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            *Console << Name << ": still running after " << seconds << " s; the limit, "
                     << LimitSeconds << " s, stops it" << std::endl;
        }
    }

    std::ostream* const Console;
    const std::string Name;
    const std::int64_t LimitSeconds;
    std::mutex Lock;
    std::condition_variable Woken;
    bool Done = false;
    std::thread Watcher;
};

// While a batch runs, the records tell which candidate runs, how many follow
// and how long they may take, judged by the runs so far of the candidates to
// come; when the batch ends, by an error too, they tell of none.
class TSession::TBatchProgressScope {
public:
    // `plan`: the candidates' indexes in the order the batch runs them.
    TBatchProgressScope(TInsightRecords& insight, std::vector<int> plan)
        : Insight(insight), Plan(std::move(plan)), FirstRecord(insight.Runs().size()) {}
    ~TBatchProgressScope() { Insight.SetBatchProgress(std::nullopt); }
    TBatchProgressScope(const TBatchProgressScope&) = delete;
    TBatchProgressScope& operator=(const TBatchProgressScope&) = delete;

    void Starting(const std::string& candidate) {
        const int count = static_cast<int>(Plan.size());
        TBatchProgress progress{candidate, count - Done - 1, std::nullopt};
        const std::span<const TRunRecord> runs = Insight.Runs();
        const std::size_t before = std::min(FirstRecord, runs.size());
        if (Done < count)
            progress.SecondsLeft =
                SecondsLeftInBatch(std::span(Plan).subspan(static_cast<std::size_t>(Done)),
                                   runs.first(before), runs.subspan(before));
        Insight.SetBatchProgress(std::move(progress));
        ++Done;
    }

private:
    TInsightRecords& Insight;
    const std::vector<int> Plan;
    const std::size_t FirstRecord;
    int Done = 0;
};

namespace {

std::vector<int> EachCandidateOnce(int count) {
    std::vector<int> plan(static_cast<std::size_t>(count));
    std::iota(plan.begin(), plan.end(), 0);
    return plan;
}

// Forwards, the cycle's extra candidate, backwards; as often as there are cycles.
std::vector<int> BenchTestPlan(int count) {
    std::vector<int> plan;
    for (int cycle = 0; cycle < BenchTestCycleCount; ++cycle) {
        const std::vector<int> forwards = EachCandidateOnce(count);
        plan.insert(plan.end(), forwards.begin(), forwards.end());
        plan.push_back(cycle);
        plan.insert(plan.end(), forwards.rbegin(), forwards.rend());
    }
    return plan;
}

} // namespace

TSession::TSession(IRunDisplay& display, const TSessionPlatform& platform,
                   const ISystemTexts& system, TRunSections sections)
    : Display(display), Platform(platform), System(system), Insight_(platform.Locale),
      SingleRuns_(Report_, Insight_, display, platform.Locale, platform.Clock, platform.Conditions,
                  platform.Counters, sections),
      Candidates_(platform.ExecutableMemory),
      LoadedRoutines_(std::in_place, platform.ExecutableMemory), LoadedRuns_(SingleRuns_),
      FileNames_(system.ResultFileNames(std::nullopt)) {
    Insight_.SetMachineConditions(ReadMachineConditions(platform.Conditions, false));
}

void TSession::Clear() {
    Report_.Clear();
    Insight_.Clear();
}

void TSession::SelectCandidate(int index) {
    Candidates_.SelectActiveFunction(index);
}

void TSession::PlaceBlock(TBlockPlacement placement) {
    TResultFileNames names = System.ResultFileNames(LineOffsetOf(placement));
    // The loaded copies are placed anew beside the old ones, so that a
    // refusal of either pages leaves everything where it was.
    TLoadedRoutines moved(Platform.ExecutableMemory);
    moved.PlaceAt(placement);
    moved.Add(LoadedRoutines_->Routines());
    Candidates_.PlaceAt(placement);
    LoadedRoutines_.emplace(std::move(moved));
    FileNames_ = std::move(names);
    ShowLoadedCopies();
    const auto blockStart = reinterpret_cast<std::uintptr_t>(Candidates_.Block().Start);
    Insight_.PlaceBlock(placement, LineMapAt(static_cast<std::uint32_t>(blockStart)));
    Display.SetSelectedIndex(0);
}

std::vector<TRoutineRefusal> TSession::LoadRoutines(const std::string& fileName) {
    const TRoutineFileContent loadable =
        LoadableRoutines(Platform.RoutineFiles, {Platform.Tools, CompilerCommand_}, fileName);
    Platform.Console << loadable.CompilerMessages << std::flush;
    AddLoadable(loadable, fileName);
    return loadable.Refusals;
}

TRoutineFileContent TSession::LoadTypedRoutine(const std::string& source) {
    const TRoutineFileContent loadable = LoadableOf(
        CompileRoutineText({Platform.Tools, CompilerCommand_}, source), "the routine typed in");
    AddLoadable(loadable, TypedRoutineFile);
    return loadable;
}

void TSession::AddLoadable(const TRoutineFileContent& loadable, const std::string& fileName) {
    LoadedRoutines_->Add(loadable.Routines);
    for (const TLoadedRoutine& routine : loadable.Routines)
        SourceFiles[routine.Name] = fileName;
    ShowLoadedCopies();
}

void TSession::UnloadRoutines() {
    LoadedRoutines_->Unload();
    SourceFiles.clear();
    LoadedValidations_.clear();
    LoadedFailures_.clear();
    ShowLoadedCopies();
}

std::string TSession::SourceFileOf(const std::string& routineName) const {
    const auto found = SourceFiles.find(routineName);
    return found == SourceFiles.end() ? std::string() : found->second;
}

void TSession::ShowLoadedCopies() {
    std::vector<TLoadedCopyPlace> places;
    for (const TLoadedCopy& copy : LoadedRoutines_->Copies()) {
        places.push_back({copy.DisplayName, copy.RoutineName, copy.Copy,
                          PlacementAt(static_cast<std::uint32_t>(
                                          reinterpret_cast<std::uintptr_t>(copy.Function)),
                                      static_cast<unsigned>(copy.Size))});
        OwnCopyNames.insert(copy.DisplayName);
    }
    Insight_.PlaceLoadedCopies(std::move(places));
}

const TLoadedCopy& TSession::LoadedCopyAt(std::size_t copyIndex) const {
    if (copyIndex >= LoadedRoutines_->Copies().size())
        throw KestleError("No loaded copy " + std::to_string(copyIndex + 1) + ": " +
                          std::to_string(LoadedRoutines_->Copies().size()) + " are loaded.");
    return LoadedRoutines_->Copies()[copyIndex];
}

const TLoadedCopyOutcome& TSession::NoteFailure(const TLoadedCopyOutcome& outcome) {
    if (outcome.Breach)
        LoadedFailures_[outcome.Name] = *outcome.Breach;
    else
        LoadedFailures_.erase(outcome.Name);
    return outcome;
}

TLoadedCopyOutcome TSession::ValidateLoadedCopy(std::size_t copyIndex) {
    TLoadedCopyOutcome outcome = NoteFailure(LoadedRuns_.Validate(LoadedCopyAt(copyIndex)));
    LoadedValidations_[outcome.Name] = outcome;
    return outcome;
}

TLoadedCopyOutcome TSession::BenchmarkLoadedCopy(std::size_t copyIndex) {
    TLoadedCopyOutcome outcome = NoteFailure(LoadedRuns_.Benchmark(LoadedCopyAt(copyIndex)));
    if (outcome.Milliseconds)
        AnalyseAfterLoadedCopy();
    return outcome;
}

// A loaded copy's run is recorded before the sort; where the report holds
// lines without a figure, such as the copy's own validation, the report
// stays as it is rather than the recorded run ending in the sort's error,
// and the spreads, which would count those lines as 0, stay too.
void TSession::AnalyseAfterLoadedCopy() {
    if (!SingleRuns_.EveryLineHasAFigure())
        return;
    SingleRuns_.SortReport();
    SingleRuns_.ShowMaxSpread();
    SingleRuns_.ShowAlignmentSpread();
}

std::vector<TLoadedCopyOutcome> TSession::RunLoadedCopies(TRunKind kind) {
    const TResultFileNames own = OwnFileNames();
    const std::string& log =
        kind == TRunKind::rkBenchmark ? own.BenchmarkFileName : own.ValidationFileName;
    Platform.LogFiles.CheckAppendable(log);
    if (kind == TRunKind::rkBenchmark)
        RaisePriority();
    const std::vector<TLoadedCopy> copies = LoadedRoutines_->Copies();
    const int count = static_cast<int>(copies.size());
    // The records number the loaded copies after the 24, in this order.
    std::vector<int> plan(static_cast<std::size_t>(count));
    std::iota(plan.begin(), plan.end(), CandidateCount);
    TBatchProgressScope progress(Insight_, plan);
    std::vector<TLoadedCopyOutcome> outcomes;
    // Of each routine a copy of which timed out: that copy's name.
    std::map<std::string, std::string> timedOut;
    LastStop_.reset();
    // The lines the block would hold: a copy that broke the rule adds none.
    int lines = 0;
    KeepStopNotice(lines, log);
    for (int i = 0; i < count; ++i) {
        const TLoadedCopy& copy = copies[static_cast<std::size_t>(i)];
        if (i > 0 && Display.StopAsked()) {
            LastStop_ = TStoppedBatch{lines, log};
            return outcomes;
        }
        progress.Starting(copy.DisplayName);
        if (const auto found = timedOut.find(copy.RoutineName); found != timedOut.end()) {
            // Its bytes are those that hung: another limit's wait would tell nothing new.
            TLoadedCopyOutcome skipped{
                copy.DisplayName,
                found->second + ", a copy of the same routine, did not return within " +
                    std::to_string(LoadedRuns_.LimitNanoseconds() / 1'000'000'000) + " s",
                false,
                {}};
            skipped.Skipped = true;
            NoteFailure(skipped);
            if (kind == TRunKind::rkValidation)
                LoadedValidations_[skipped.Name] = skipped;
            outcomes.push_back(std::move(skipped));
            TellBreach(outcomes.back(), kind, i + 1, count);
            continue;
        }
        const TStillRunningNotice notice(FromCommandLine ? &Platform.Console : nullptr,
                                         copy.DisplayName, LoadedRuns_.LimitNanoseconds());
        if (kind == TRunKind::rkBenchmark) {
            TLoadedCopyOutcome outcome = NoteFailure(LoadedRuns_.Benchmark(copy));
            if (outcome.Milliseconds) {
                KeepStopNotice(++lines, log);
                ReportCandidateFinished(kind, i + 1, count);
            }
            AnalyseAfterLoadedCopy();
            outcomes.push_back(std::move(outcome));
        } else {
            outcomes.push_back(ValidateLoadedCopy(static_cast<std::size_t>(i)));
            KeepStopNotice(++lines, log);
            ReportCandidateFinished(kind, i + 1, count);
        }
        if (outcomes.back().TimedOut)
            timedOut.emplace(copy.RoutineName, copy.DisplayName);
        TellBreach(outcomes.back(), kind, i + 1, count);
        Display.Repaint();
    }
    SetStopNotice({});
    AppendLogBlock(log, kind, true);
    return outcomes;
}

std::vector<TLoadedCopyOutcome> TSession::ValidateLoadedCopies() {
    return RunLoadedCopies(TRunKind::rkValidation);
}

std::vector<TLoadedCopyOutcome> TSession::BenchmarkLoadedCopies() {
    return RunLoadedCopies(TRunKind::rkBenchmark);
}

void TSession::TellBreach(const TLoadedCopyOutcome& outcome, TRunKind kind, int done, int count) {
    if (!FromCommandLine || !outcome.Breach)
        return;
    if (kind == TRunKind::rkBenchmark)
        Platform.Console << "[" << done << "/" << count << "] " << outcome.Name
                         << (outcome.Skipped ? ": skipped: " : ": not benchmarked: ")
                         << *outcome.Breach << std::endl;
    else
        Platform.Console << outcome.Name << (outcome.Skipped ? " skipped: " : " failed: ")
                         << *outcome.Breach << std::endl;
}

TResultFileNames TSession::OwnFileNames() const {
    return {OwnRoutinesFileName(FileNames_.ValidationFileName),
            OwnRoutinesFileName(FileNames_.BenchmarkFileName), FileNames_.ResultsFileName};
}

void TSession::RaisePriority() {
    PriorityRaise_ = RaiseThreadPriorityAboveNormal(Platform.Scheduler);
    TMachineConditions conditions = Insight_.MachineConditions();
    conditions.PriorityRaiseRefused = *PriorityRaise_ == TPriorityRaise::prNotPermitted;
    Insight_.SetMachineConditions(std::move(conditions));
    if (*PriorityRaise_ != TPriorityRaise::prNotPermitted || !FromCommandLine || RefusalSaid)
        return;
    Platform.Console << PriorityRefusedMessage << std::endl;
    RefusalSaid = true;
}

void TSession::ReportCandidateFinished(TRunKind kind, int done, int count) {
    const std::optional<std::string>& refusal = Insight_.MachineConditions().CountersRefusal;
    if (FromCommandLine && refusal && !CountersRefusalSaid) {
        Platform.Console << System.ProgramFileName() << ": " << CountersRefusalWarning(*refusal)
                         << "." << std::endl;
        CountersRefusalSaid = true;
    }
    // Right after a single test its line is the report's last; the sort comes later.
    if (FromCommandLine && Report_.Count() > 0)
        Platform.Console << FormatProgressLine(kind, Report_.Get(Report_.Count() - 1), done, count)
                         << std::endl;
}

void TSession::BenchmarkAll() {
    // Minutes of measurements are not run for a log that cannot keep them.
    Platform.LogFiles.CheckAppendable(FileNames_.BenchmarkFileName);
    RaisePriority();
    Display.SetCaption(TRunButton::BenchmarkAll, "Running");
    const int count = Display.CandidateCount();
    TBatchProgressScope progress(Insight_, EachCandidateOnce(count));
    LastStop_.reset();
    const std::string& log = FileNames_.BenchmarkFileName;
    KeepStopNotice(0, log);
    for (int i = 0; i < count; ++i) {
        if (StoppedBefore(i, TRunButton::BenchmarkAll, "Benchmark All", log))
            return;
        Display.SetSelectedIndex(i);
        progress.Starting(Display.CandidateName(i));
        SingleRuns_.RunBenchmark();
        // Its line is in the report before the progress line says so.
        KeepStopNotice(i + 1, log);
        ReportCandidateFinished(TRunKind::rkBenchmark, i + 1, count);
        SingleRuns_.SortReport();
        SingleRuns_.ShowMaxSpread();
        SingleRuns_.ShowAlignmentSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::BenchmarkAll, "Benchmark All");
    SetStopNotice({});
    AppendLogBlock(log, TRunKind::rkBenchmark, false);
}

void TSession::ValidateAll() {
    Platform.LogFiles.CheckAppendable(FileNames_.ValidationFileName);
    Display.SetCaption(TRunButton::ValidateAll, "Running");
    Display.Repaint();
    const int count = Display.CandidateCount();
    TBatchProgressScope progress(Insight_, EachCandidateOnce(count));
    LastStop_.reset();
    const std::string& log = FileNames_.ValidationFileName;
    KeepStopNotice(0, log);
    for (int i = 0; i < count; ++i) {
        if (StoppedBefore(i, TRunButton::ValidateAll, "Validate All", log))
            return;
        Display.SetSelectedIndex(i);
        progress.Starting(Display.CandidateName(i));
        SingleRuns_.Validate();
        KeepStopNotice(i + 1, log);
        ReportCandidateFinished(TRunKind::rkValidation, i + 1, count);
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::ValidateAll, "Validate All");
    SetStopNotice({});
    AppendLogBlock(log, TRunKind::rkValidation, false);
}

void TSession::SpreadTest() {
    Display.SetCaption(TRunButton::SpreadTest, "Running");
    TBatchProgressScope progress(Insight_,
                                 std::vector<int>(SpreadTestRepeatCount, Display.SelectedIndex()));
    LastStop_.reset();
    for (int i = 0; i < SpreadTestRepeatCount; ++i) {
        if (StoppedBefore(i, TRunButton::SpreadTest, "Spread Test", {}))
            return;
        progress.Starting(Display.CandidateName(Display.SelectedIndex()));
        SingleRuns_.Benchmark();
        SingleRuns_.SortReport();
        SingleRuns_.ShowMaxSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::SpreadTest, "Spread Test");
}

bool TSession::BenchmarkEachCandidate(int first, int step, int count, TBatchProgressScope& progress,
                                      int& done) {
    for (int n = 0, i = first; n < count; ++n, i += step) {
        if (StoppedBefore(done, TRunButton::BenchTest, "Bench Test", {}))
            return false;
        Display.SetSelectedIndex(i);
        progress.Starting(Display.CandidateName(i));
        SingleRuns_.Benchmark();
        ++done;
        Display.Repaint();
    }
    return true;
}

bool TSession::StoppedBefore(int done, TRunButton button, const char* caption,
                             const std::string& logFileName) {
    // The click that started the batch is no request to stop it.
    if (done == 0 || !Display.StopAsked())
        return false;
    Display.SetCaption(button, caption);
    LastStop_ = TStoppedBatch{done, logFileName};
    return true;
}

void TSession::KeepStopNotice(int done, const std::string& logFileName) {
    if (FromCommandLine)
        SetStopNotice(System.ProgramFileName() + ": " + StoppedBatchText(done, logFileName));
}

void TSession::BenchTest() {
    Display.SetCaption(TRunButton::BenchTest, "Running");
    TBatchProgressScope progress(Insight_, BenchTestPlan(Display.CandidateCount()));
    LastStop_.reset();
    int done = 0;
    for (int cycle = 0; cycle < BenchTestCycleCount; ++cycle) {
        const int count = Display.CandidateCount();
        if (!BenchmarkEachCandidate(0, 1, count, progress, done))
            return;
        if (StoppedBefore(done, TRunButton::BenchTest, "Bench Test", {}))
            return;
        // The cycle's number doubles as the index of its extra candidate.
        Display.SetSelectedIndex(cycle);
        progress.Starting(Display.CandidateName(cycle));
        SingleRuns_.Benchmark();
        ++done;
        if (!BenchmarkEachCandidate(count - 1, -1, Display.CandidateCount(), progress, done))
            return;
    }
    Display.SetCaption(TRunButton::BenchTest, "Bench Test");
}

std::optional<TRunKind> TSession::ClearLogsAndChooseBatch(const TCommandLineSwitches& switches) {
    // Whether the deletions succeed is not examined: a log that stays is no reason to stop.
    if (switches.ClearLogs) {
        for (const std::string* name :
             {&FileNames_.ValidationFileName, &FileNames_.BenchmarkFileName})
            Platform.LogFiles.Remove(*name);
        if (!LoadedRoutines_->Routines().empty())
            for (const std::string& name :
                 {OwnFileNames().ValidationFileName, OwnFileNames().BenchmarkFileName})
                Platform.LogFiles.Remove(name);
    }
    return RequestedBatchRun(switches);
}

void TSession::RunBatchFromCommandLine(TRunKind kind) {
    struct TCommandLineScope {
        bool& Flag;
        explicit TCommandLineScope(bool& flag) : Flag(flag) { Flag = true; }
        ~TCommandLineScope() {
            Flag = false;
            SetStopNotice({});
        }
    } scope(FromCommandLine);
    LastLogHeader_.reset();
    const bool withLoaded = !LoadedRoutines_->Copies().empty();
    // Nothing runs when either log could not take its block.
    if (withLoaded)
        Platform.LogFiles.CheckAppendable(kind == TRunKind::rkBenchmark
                                              ? OwnFileNames().BenchmarkFileName
                                              : OwnFileNames().ValidationFileName);
    const auto raiseWhenStopped = [this] {
        if (LastStop_)
            throw KestleError(StoppedBatchText(LastStop_->RunsDone, LastStop_->LogFileName) + ".");
    };
    if (kind == TRunKind::rkBenchmark)
        BenchmarkAll();
    else
        ValidateAll();
    raiseWhenStopped();
    if (withLoaded) {
        RunLoadedCopies(kind);
        raiseWhenStopped();
    }
}

// The whole header is composed before the log is opened, so that a failing
// source leaves the log untouched. The date and the time of day are two
// readings of the clock, in this order.
TLogHeader TSession::ComposeLogHeader() {
    return {.ShortDate = Platform.Locale.FormatShortDate(Platform.Clock.LocalDateTime().Date),
            .LongTime = Platform.Locale.FormatLongTime(Platform.Clock.LocalDateTime().Time),
            .ProgramFileName = System.ProgramFileName(),
            .ProgramVersion = System.ProgramVersionText(),
            .BuildSettings = System.BuildSettingsText(),
            .OsDescription = System.OsDescriptionText(),
            .CpuDescription = System.CpuDescriptionText(),
            .CpuFeatures = System.CpuFeatureListText()};
}

// Nothing measured is lost when the log fails at the end: the report stays
// for Save Results, and a batch from the command line, which has no one to
// save it, leaves the block on standard output; where that fails too, it says so.
// The lines of the loaded copies go to their own log, the others to the log of the 24.
void TSession::AppendLogBlock(const std::string& fileName, TRunKind kind, bool ownRoutines) {
    LastLogHeader_ = ComposeLogHeader();
    std::vector<std::string> lines;
    for (const std::string& line : Report_.Lines())
        if (OwnCopyNames.contains(std::string(NameField(line))) == ownRoutines)
            lines.push_back(line);
    const std::string block = ComposeLogBlock(kind, *LastLogHeader_, lines);
    try {
        Platform.LogFiles.AppendBlock(fileName, block);
    } catch (const KestleError& error) {
        if (!FromCommandLine)
            throw KestleError(std::string(error.what()) +
                              " The report stays as it is: Save Results can keep it.");
        Platform.Output << block << std::flush;
        if (!Platform.Output)
            throw KestleError(std::string(error.what()) +
                              " The block could not go to standard output either.");
        throw KestleError(std::string(error.what()) + " The block went to standard output.");
    }
}
