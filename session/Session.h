#pragma once
#include "candidates/CandidatePlacement.h"
#include "candidates/LoadedCopies.h"
#include "candidates/RoutineSource.h"
#include "judge/InsightModel.h"
#include "platform/ThreadPriority.h"
#include "record/ReportLines.h"
#include "record/ResultLog.h"
#include "session/CommandLineSwitches.h"
#include "session/LoadedRuns.h"
#include "session/RunDisplay.h"
#include "session/SingleRuns.h"
#include "sysinfo/ResultNames.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class IBoundedFiles;
class IClock;
class ISystemConditions;
class IThreadCounters;
class ILogFileSystem;
class ISystemTexts;
class IUserLocale;

constexpr int SpreadTestRepeatCount = 21;
constexpr int BenchTestCycleCount = 3;

// The services of the system that a session works with.
struct TSessionPlatform {
    const IUserLocale& Locale;
    IClock& Clock;
    IThreadScheduler& Scheduler;
    ILogFileSystem& LogFiles;
    // Standard error: where a batch started from the command line tells how it goes.
    std::ostream& Console;
    // Standard output: where a batch started from the command line leaves the
    // block that its log did not take.
    std::ostream& Output;
    // The pages of the candidate block at a chosen line offset.
    IExecutableMemory& ExecutableMemory;
    // Where a benchmark learns the load at its start.
    const ISystemConditions& Conditions;
    // Where routines are loaded from.
    IBoundedFiles& RoutineFiles;
    // Where a routine given as source is compiled.
    IToolRuns& Tools;
    // What the processor counts of each benchmark's timed section.
    IThreadCounters& Counters;
};

// One run of the program without its window: the report that every test
// shares, the single tests, the batch runs and their logs, and the steps that
// the command line asks for. What it shows goes through the display port, so
// it runs the same in the window and in tests.
class TSession {
public:
    TSession(IRunDisplay& display, const TSessionPlatform& platform, const ISystemTexts& system,
             TRunSections sections = {});

    TReportLines& Report() { return Report_; }
    const TReportLines& Report() const { return Report_; }
    // The records of every benchmark since the start or the last Clear.
    TInsightRecords& Insight() { return Insight_; }
    const TInsightRecords& Insight() const { return Insight_; }
    TSingleRuns& SingleRuns() { return SingleRuns_; }
    // The Clear button's work: the report and the records are emptied together.
    void Clear();
    // The names of the current placement's logs.
    const TResultFileNames& FileNames() const { return FileNames_; }

    // Where the candidate block lies; as linked until moved.
    const TCandidatePlacement& Candidates() const { return Candidates_; }
    // The selection handler's work: makes candidate `index` of the block where
    // it lies active; an index outside the list raises "Invalid Function Number".
    void SelectCandidate(int index);
    // Moves the candidate block. Then the logs are the new placement's, and
    // candidate 0 is selected again as at the start; the report keeps its
    // lines. Where the system refuses the pages it raises and nothing changes.
    void PlaceBlock(TBlockPlacement placement);

    // The routines loaded from files, each in four copies at the block's
    // line offset. Their copies run as the 24 do; their lines go to the
    // report and to logs of their own, never to the logs of the 24.
    const TLoadedRoutines& LoadedRoutines() const { return *LoadedRoutines_; }
    // Loads the routines of `fileName` beside those loaded already, and
    // returns the routines of the file that were refused, with why; a
    // routine whose name no report line can carry, or that a built-in
    // implementation has, is among them. Raises, and loads nothing of the
    // file, when the file is damaged or unreadable, when it holds no routine
    // that loads, or when they would be too many. A source file is compiled
    // first with CompilerCommand(); what the compiler said goes to the console.
    std::vector<TRoutineRefusal> LoadRoutines(const std::string& fileName);
    // The file name that a routine typed in is known by.
    static constexpr char TypedRoutineFile[] = "(typed in)";
    // Compiles C typed in with CompilerCommand() and loads its routines as
    // LoadRoutines loads a file's; returns the refusals and what the
    // compiler said. Raises with the compiler's messages where it fails.
    TRoutineFileContent LoadTypedRoutine(const std::string& source);
    // The command line a source file is compiled with (DefaultCompilerCommand
    // until changed).
    const std::string& CompilerCommand() const { return CompilerCommand_; }
    void SetCompilerCommand(std::string commandLine) { CompilerCommand_ = std::move(commandLine); }
    // Every loaded routine goes, and the records of its runs with it.
    void UnloadRoutines();
    // The file the loaded routine `routineName` came from.
    std::string SourceFileOf(const std::string& routineName) const;
    // Validates or benchmarks copy `copyIndex` of LoadedRoutines().Copies();
    // an index outside them raises. The benchmark is followed by the sort
    // and the spreads, as the Benchmark button's is.
    TLoadedCopyOutcome ValidateLoadedCopy(std::size_t copyIndex);
    TLoadedCopyOutcome BenchmarkLoadedCopy(std::size_t copyIndex);
    // Every loaded copy in turn, then their block to their own log; each
    // breach is told on the console from the command line. They first check
    // that the log can take the block.
    std::vector<TLoadedCopyOutcome> ValidateLoadedCopies();
    std::vector<TLoadedCopyOutcome> BenchmarkLoadedCopies();
    // The last validation of each loaded copy, by its name, since it was loaded.
    const std::map<std::string, TLoadedCopyOutcome>& LoadedValidations() const {
        return LoadedValidations_;
    }
    // Why the last validation or benchmark of a loaded copy failed, by its
    // name; a copy whose last run went through has none.
    const std::map<std::string, std::string>& LoadedFailures() const { return LoadedFailures_; }
    // The names of the current placement's logs of the loaded routines.
    TResultFileNames OwnFileNames() const;
    // How long one validation or benchmark of a loaded copy may take
    // (--time-limit); once a copy has timed out in a batch, the other
    // copies of its routine are skipped.
    std::int64_t LoadedRunLimitNanoseconds() const { return LoadedRuns_.LimitNanoseconds(); }
    void SetLoadedRunLimit(std::int64_t nanoseconds) {
        LoadedRuns_.SetLimitNanoseconds(nanoseconds);
    }

    // The batch runs. Benchmark All and Validate All first check that their
    // log can take the block, and run nothing when it cannot. An error in a
    // batch ends it where it stands: the caption stays "Running" and no log
    // is written. A log that fails at the end leaves the report as it stands.
    // Between candidates each asks the display whether the user stopped it;
    // a stopped batch gets its caption back and ends as it stands, the
    // report keeping what ran and its log taking no block.
    void BenchmarkAll();
    void ValidateAll();
    void SpreadTest();
    void BenchTest();

    // The automation's steps that need no window: deletes the current
    // placement's two logs for C and names the batch that B or V start, B before V.
    std::optional<TRunKind> ClearLogsAndChooseBatch(const TCommandLineSwitches& switches);
    // The batch as its button runs it, telling the console of every finished
    // candidate and, once, of a priority raise refused; then the same for the
    // loaded copies, into their own log. Meanwhile what a SIGINT or SIGTERM
    // would lose is kept ready to be said; a batch stopped in the window
    // raises with the same words.
    void RunBatchFromCommandLine(TRunKind kind);

    // Of the last batch, when the user stopped it: how many runs it had done,
    // and the log that took no block (none for Spread Test and Bench Test).
    struct TStoppedBatch {
        int RunsDone = 0;
        std::string LogFileName;
    };
    const std::optional<TStoppedBatch>& LastStop() const { return LastStop_; }

    // The header of the last block made for a log, which the log may have
    // refused; nothing before the first, nor in a batch from the command line
    // that ended before its block was made.
    const std::optional<TLogHeader>& LastLogHeader() const { return LastLogHeader_; }

    // What became of the priority raise of the last Benchmark All; nothing before the first.
    std::optional<TPriorityRaise> PriorityRaise() const { return PriorityRaise_; }

private:
    class TBatchProgressScope;
    class TStillRunningNotice;

    void AddLoadable(const TRoutineFileContent& loadable, const std::string& fileName);

    void ShowLoadedCopies();
    void RaisePriority();
    // A command-line batch's progress line, after why the kernel refused
    // the performance counters the first time it did.
    void ReportCandidateFinished(TRunKind kind, int done, int count);
    // False where the user stopped the batch before the next candidate.
    bool BenchmarkEachCandidate(int first, int step, int count, TBatchProgressScope& progress,
                                int& done);
    // Before candidate `done` + 1 of a batch: whether the user stopped it;
    // if so its caption comes back and the stop is noted.
    bool StoppedBefore(int done, TRunButton button, const char* caption,
                       const std::string& logFileName);
    // What a stop now would lose, kept ready for SIGINT and SIGTERM.
    void KeepStopNotice(int done, const std::string& logFileName);
    TLogHeader ComposeLogHeader();
    void AppendLogBlock(const std::string& fileName, TRunKind kind, bool ownRoutines);
    const TLoadedCopy& LoadedCopyAt(std::size_t copyIndex) const;
    std::vector<TLoadedCopyOutcome> RunLoadedCopies(TRunKind kind);
    const TLoadedCopyOutcome& NoteFailure(const TLoadedCopyOutcome& outcome);
    void AnalyseAfterLoadedCopy();
    void TellBreach(const TLoadedCopyOutcome& outcome, TRunKind kind, int done, int count);

    IRunDisplay& Display;
    TSessionPlatform Platform;
    const ISystemTexts& System;
    TReportLines Report_;
    TInsightRecords Insight_;
    TSingleRuns SingleRuns_;
    TCandidatePlacement Candidates_;
    // Always there; replaced whole when the block moves.
    std::optional<TLoadedRoutines> LoadedRoutines_;
    TLoadedCopyRuns LoadedRuns_;
    // Of each routine loaded now.
    std::map<std::string, std::string> SourceFiles;
    std::string CompilerCommand_ = DefaultCompilerCommand();
    // Every copy ever loaded: their lines stay in the report after an unload.
    std::set<std::string> OwnCopyNames;
    std::map<std::string, TLoadedCopyOutcome> LoadedValidations_;
    std::map<std::string, std::string> LoadedFailures_;
    TResultFileNames FileNames_;
    std::optional<TPriorityRaise> PriorityRaise_;
    std::optional<TLogHeader> LastLogHeader_;
    std::optional<TStoppedBatch> LastStop_;
    bool FromCommandLine = false;
    bool RefusalSaid = false;
    bool CountersRefusalSaid = false;
};
