#include "runs/Session.h"

#include "platform/Clock.h"
#include "platform/KestleError.h"
#include "platform/LogFile.h"
#include "platform/UserLocale.h"
#include "runs/RunTexts.h"
#include "sysinfo/SystemTexts.h"

#include <iostream>
#include <utility>

namespace {

constexpr const char* PriorityRefusedMessage =
    "The priority of this run could not be raised above normal: the user may not raise "
    "priorities. Benchmark All runs at normal priority.";

} // namespace

TSessionPlatform SystemSessionPlatform() {
    return {.Locale = SystemUserLocale(),
            .Clock = SystemClock(),
            .Scheduler = SystemThreadScheduler(),
            .LogFiles = SystemLogFileSystem(),
            .Console = std::cerr,
            .Output = std::cout,
            .ExecutableMemory = SystemExecutableMemory()};
}

TSession::TSession(IRunDisplay& display, const TSessionPlatform& platform,
                   const ISystemTexts& system, TTimedSectionRoutine timedSection)
    : Display(display), Platform(platform), System(system),
      SingleRuns_(Report_, display, platform.Locale, platform.Clock, timedSection),
      Candidates_(platform.ExecutableMemory), FileNames_(system.ResultFileNames(std::nullopt)) {}

void TSession::SelectCandidate(int index) {
    Candidates_.SelectActiveFunction(index);
}

void TSession::PlaceBlock(TBlockPlacement placement) {
    TResultFileNames names = System.ResultFileNames(LineOffsetOf(placement));
    Candidates_.PlaceAt(placement);
    FileNames_ = std::move(names);
    Display.SetSelectedIndex(0);
}

void TSession::RaisePriority() {
    PriorityRaise_ = RaiseThreadPriorityAboveNormal(Platform.Scheduler);
    if (*PriorityRaise_ != TPriorityRaise::prNotPermitted || !FromCommandLine || RefusalSaid)
        return;
    Platform.Console << PriorityRefusedMessage << std::endl;
    RefusalSaid = true;
}

void TSession::ReportCandidateFinished(TRunKind kind, int done, int count) {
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
    for (int i = 0; i < count; ++i) {
        Display.SetSelectedIndex(i);
        SingleRuns_.RunBenchmark();
        ReportCandidateFinished(TRunKind::rkBenchmark, i + 1, count);
        SingleRuns_.SortReport();
        SingleRuns_.ShowMaxSpread();
        SingleRuns_.ShowAlignmentSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::BenchmarkAll, "Benchmark All");
    AppendLogBlock(FileNames_.BenchmarkFileName, TRunKind::rkBenchmark);
}

void TSession::ValidateAll() {
    Platform.LogFiles.CheckAppendable(FileNames_.ValidationFileName);
    Display.SetCaption(TRunButton::ValidateAll, "Running");
    Display.Repaint();
    const int count = Display.CandidateCount();
    for (int i = 0; i < count; ++i) {
        Display.SetSelectedIndex(i);
        SingleRuns_.ValidateButtonClick();
        ReportCandidateFinished(TRunKind::rkValidation, i + 1, count);
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::ValidateAll, "Validate All");
    AppendLogBlock(FileNames_.ValidationFileName, TRunKind::rkValidation);
}

void TSession::SpreadTest() {
    Display.SetCaption(TRunButton::SpreadTest, "Running");
    for (int i = 0; i < SpreadTestRepeatCount; ++i) {
        SingleRuns_.BenchmarkButtonClick();
        SingleRuns_.SortReport();
        SingleRuns_.ShowMaxSpread();
        Display.Repaint();
    }
    Display.SetCaption(TRunButton::SpreadTest, "Spread Test");
}

void TSession::BenchmarkEachCandidate(int first, int step, int count) {
    for (int n = 0, i = first; n < count; ++n, i += step) {
        Display.SetSelectedIndex(i);
        SingleRuns_.BenchmarkButtonClick();
        Display.Repaint();
    }
}

void TSession::BenchTest() {
    Display.SetCaption(TRunButton::BenchTest, "Running");
    for (int cycle = 0; cycle < BenchTestCycleCount; ++cycle) {
        const int count = Display.CandidateCount();
        BenchmarkEachCandidate(0, 1, count);
        // The cycle's number doubles as the index of its extra candidate.
        Display.SetSelectedIndex(cycle);
        SingleRuns_.BenchmarkButtonClick();
        BenchmarkEachCandidate(count - 1, -1, Display.CandidateCount());
    }
    Display.SetCaption(TRunButton::BenchTest, "Bench Test");
}

std::optional<TRunKind> TSession::ClearLogsAndChooseBatch(const TCommandLineSwitches& switches) {
    // Whether the deletions succeed is not examined: a log that stays is no reason to stop.
    if (switches.ClearLogs)
        for (const std::string* name :
             {&FileNames_.ValidationFileName, &FileNames_.BenchmarkFileName})
            Platform.LogFiles.Remove(*name);
    return RequestedBatchRun(switches);
}

void TSession::RunBatchFromCommandLine(TRunKind kind) {
    struct TCommandLineScope {
        bool& Flag;
        explicit TCommandLineScope(bool& flag) : Flag(flag) { Flag = true; }
        ~TCommandLineScope() { Flag = false; }
    } scope(FromCommandLine);
    if (kind == TRunKind::rkBenchmark)
        BenchmarkAll();
    else
        ValidateAll();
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
// save it, leaves the block on standard output.
void TSession::AppendLogBlock(const std::string& fileName, TRunKind kind) {
    TLogHeader header = ComposeLogHeader();
    const std::string block = ComposeLogBlock(kind, header, Report_.Lines());
    try {
        Platform.LogFiles.AppendBlock(fileName, block);
    } catch (const KestleError& error) {
        if (!FromCommandLine)
            throw KestleError(std::string(error.what()) +
                              " The report stays as it is: Save Results can keep it.");
        Platform.Output << block << std::flush;
        throw KestleError(std::string(error.what()) + " The block went to standard output.");
    }
    LastLogHeader_ = std::move(header);
}
