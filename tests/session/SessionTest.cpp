/*
 * Drives a TSession through batches, single-candidate tests, block placements and loaded routines,
 * and compares what comes out with exact texts and figures. Its platform is made of fakes: a
 * scripted clock, logs and documents in memory, a display that fires selection events, and
 * executable memory that can run out. A batch moves the display's selection, the handler passes it
 * to the session, and the global ActiveMaxFunction then holds the routine that is timed or
 * validated. Since that global outlives a test, the fixture resets it at the end. Expected
 * milliseconds follow from how many runs the clock has already timed, so adding or reordering runs
 * in a test shifts the later figures.
 */
#include "session/Session.h"

#include "platform/KestleError.h"
#include "record/RunTexts.h"
#include "session/BatchJson.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRunDisplay.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeThreadScheduler.h"
#include "tests/support/FakeToolRuns.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/InstantTimedSection.h"
#include "tests/support/MemoryBoundedFiles.h"
#include "tests/support/MemoryLogFileSystem.h"
#include "tests/support/MemoryWholeFiles.h"
#include "tests/support/RefusingExecutableMemory.h"
#include "tests/support/WrongRoutines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Millisecond = 1'000'000;

// A session over fakes with the real single tests, whose timed section takes
// no time. Every benchmark is timed 1 ms longer than the one before, from
// 1000 ms, so the sorted report is in the order of the runs.
class SessionTest : public ::testing::Test {
protected:
    // The growing step gives each run its own time: a run reads the clock at its start and its
    // end, so the step grows twice from one run to the next, and 2 x 0.5 ms makes the 1 ms between
    // neighbours. The handler can name Session and Selections although they are declared after
    // Display, because this body runs once the members are built.
    SessionTest() {
        Clock.StepGrowth = Millisecond / 2;
        Display.SelectionHandler = [this](int index) {
            Selections.push_back(index);
            Session.SelectCandidate(index);
        };
    }
    // Tests leave ActiveMaxFunction on a wrong routine or on a copy in memory that goes away with
    // the fixture. Without this reset the next test's first run, which fires no selection event,
    // would time that leftover instead of the library's maximum.
    ~SessionTest() override { ActiveMaxFunction = LibraryMax; }

    // Gives the text before the first tab of each line. A line without a tab would come back
    // whole, as find then returns npos.
    std::vector<std::string> NamesInReport() {
        std::vector<std::string> names;
        for (const std::string& line : Session.Report().Lines())
            names.push_back(line.substr(0, line.find('\t')));
        return names;
    }

    std::vector<std::string> ConsoleLines() const {
        std::vector<std::string> lines;
        std::istringstream text(Console.str());
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    TFakeRunDisplay Display;
    TFakeUserLocale Locale{".", TFakeUserLocale::THourDigits::Two};
    // The two date readings lie on both sides of midnight, so a header that took date and time
    // from one reading would show. The first batch's header reads 22.12.2026 with 00:00:01; from
    // then on the clock stays at its last pair, and later headers read 23.12.2026 00:00:01.
    TFakeClock Clock{
        0, 1000 * Millisecond, {{{2026, 12, 22}, {23, 59, 59}}, {{2026, 12, 23}, {0, 0, 1}}}};
    TFakeThreadScheduler Scheduler;
    TMemoryLogFileSystem LogFiles;
    std::ostringstream Console;
    std::ostringstream Output;
    TFakeSystemTexts System;
    // The number is how many requests for executable memory are still granted. Tests set Granted
    // to 0 to refuse the next one, or to 1 to let a single request through before the refusal.
    TRefusingExecutableMemory ExecutableMemory{4};
    TFakeSystemConditions Conditions;
    TMemoryBoundedFiles RoutineFiles;
    TFakeThreadCounters Counters;
    // Runs inside the initializer of Session, and in SessionRecordsTest inside that of Watched, so
    // the fakes it names must be declared above the session that uses them. Moving one below
    // Session would hand over an object not yet built.
    TSessionPlatform Fakes() {
        return {.Locale = Locale,
                .Clock = Clock,
                .Scheduler = Scheduler,
                .LogFiles = LogFiles,
                .Console = Console,
                .Output = Output,
                .ExecutableMemory = ExecutableMemory,
                .Conditions = Conditions,
                .RoutineFiles = RoutineFiles,
                .Tools = NoToolRuns(),
                .Counters = Counters};
    }
    TSession Session{Display, Fakes(), System, InstantTimedSection};
    std::vector<int> Selections;
};

// The date is the first reading of the clock, the time of day the second.
const std::string BenchmarkHeader =
    "[22.12.2026 00:00:01] Running \"kestle-bv\" benchmark version 1.8.1 with compiler "
    "settings: \"R- Q- O+\".\r\n"
    "OS: \"Linux 6.1\". CPU :\"AMD EPYC / AMD MMX SSE\".\r\n";

// The Insight texts write their figures as the user's locale does; the first
// run of Benchmark All timed the library's routine and counts for no copy.
TEST_F(SessionTest, TheInsightTextsUseTheSessionsLocale) {
    // Declared before the session that uses it, so it is destroyed after it. The display's handler
    // still selects in the fixture's Session, not in this one; the selection reaches the timed run
    // through the shared ActiveMaxFunction.
    const TFakeUserLocale comma(",");
    TSession session{Display,
                     {.Locale = comma,
                      .Clock = Clock,
                      .Scheduler = Scheduler,
                      .LogFiles = LogFiles,
                      .Console = Console,
                      .Output = Output,
                      .ExecutableMemory = ExecutableMemory,
                      .Conditions = Conditions,
                      .RoutineFiles = RoutineFiles,
                      .Tools = NoToolRuns(),
                      .Counters = Counters},
                     System,
                     InstantTimedSection};
    session.BenchmarkAll();
    // The three RTL copies that count took 1001, 1002 and 1003 ms, 1002 ms on average; over the
    // 600 million calls of a run that is 1.670 ns a call, written 1,670 with the comma locale.
    // Three runs against four are both short of the five the text asks for.
    const TInsightSnapshot snapshot = session.Insight().Snapshot();
    EXPECT_EQ(snapshot.Runs[0].CandidateName, "LibraryMax");
    EXPECT_EQ(snapshot.Candidates[0].Runs, 0);
    // RTL's three copies from 1001 to 1003 ms, against TQW's four.
    EXPECT_EQ(snapshot.Ranking.Conclusion,
              "Max_RTL_IA32_1 leads at 1,670 ns per call, but too few runs to tell Max_TQW_IA32_1 "
              "from Max_RTL_IA32_1: 5 of each needed");
}

// Follows one batch from end to end: priority, selection events, captions, report lines and log
// block. The expected lines hold name, residue digit and milliseconds, and run i took 1000 + i ms,
// so the last of 24 shows 1023.
TEST_F(SessionTest, BenchmarkAllRaisesThePriorityRunsEveryCandidateAndWritesOneLog) {
    Session.BenchmarkAll();

    EXPECT_EQ(Session.PriorityRaise(), TPriorityRaise::prRaised);
    EXPECT_EQ(Scheduler.Nice, AboveNormalNice);
    // Index 0 is already selected at start: no selection event fires for it,
    // and its line times the library's maximum under its name.
    EXPECT_EQ(Selections.front(), 1);
    // One event fewer than there are candidates, as moving to index 0 changes nothing at the
    // start.
    EXPECT_EQ(Selections.size(), 23u);
    EXPECT_EQ(Display.Selected, 23);
    EXPECT_EQ(Display.Captions[TRunButton::BenchmarkAll], "Benchmark All");
    const std::vector<std::string>& lines = Session.Report().Lines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "Max_RTL_IA32_1_a\t0\t1000");
    EXPECT_EQ(lines[2], "Max_RTL_IA32_1_c\tC\t1002");
    EXPECT_EQ(lines[23], "Max_Ulk_Pas_1_d\t8\t1023");

    ASSERT_EQ(LogFiles.Files.size(), 1u);
    const std::string& log = LogFiles.Files.at("Benchmark.txt");
    EXPECT_THAT(log, testing::StartsWith(BenchmarkHeader + "Max_RTL_IA32_1_a\t0\t1000\r\n"));
    EXPECT_THAT(log, testing::EndsWith("Max_Ulk_Pas_1_d\t8\t1023\r\n\r\n"));
    // Comparing the whole list checks the order of the header texts and also that each is asked
    // for once per batch.
    EXPECT_EQ(System.Requests,
              (std::vector<std::string>{"program", "version", "build", "os", "cpu", "features"}));
    EXPECT_EQ(Console.str(), "");
}

// The priority is read before the batch touches anything the user sees: there is no caption entry
// for the button, no report line and no log. FAIL returns from the test body, so the checks below
// the handler are reached only after the expected error.
TEST_F(SessionTest, APriorityThatCannotBeReadRunsNothing) {
    Scheduler.ReadError = EIO;
    try {
        Session.BenchmarkAll();
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "SetThreadPriority to THREAD_PRIORITY_ABOVE_NORMAL failed");
    }
    EXPECT_EQ(Session.Report().Count(), 0);
    EXPECT_EQ(Display.Captions.count(TRunButton::BenchmarkAll), 0u);
    EXPECT_TRUE(LogFiles.Files.empty());
}

// A priority that cannot be set, unlike one that cannot be read, lets the batch go on at normal
// priority. Two batches share one session here, which is what shows that the notice comes once and
// the progress lines come both times.
TEST_F(SessionTest, ACommandLineBatchTellsEveryCandidateAndARefusedPriorityOnce) {
    Scheduler.SetError = EPERM;
    Session.RunBatchFromCommandLine(TRunKind::rkBenchmark);
    Session.RunBatchFromCommandLine(TRunKind::rkBenchmark);

    EXPECT_EQ(Session.PriorityRaise(), TPriorityRaise::prNotPermitted);
    EXPECT_EQ(Scheduler.Nice, NormalNice);
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u + 24 + 24);
    EXPECT_EQ(lines[0], "The priority of this run could not be raised above normal: the user may "
                        "not raise priorities. Benchmark All runs at normal priority.");
    EXPECT_EQ(lines[1], "[1/24] Max_RTL_IA32_1_a: 1000 ms");
    EXPECT_EQ(lines[3], "[3/24] Max_RTL_IA32_1_c: 1002 ms");
    EXPECT_EQ(lines[48], "[24/24] Max_Ulk_Pas_1_d: 1047 ms");

    // The same batch from its button says nothing.
    Console.str("");
    Session.BenchmarkAll();
    EXPECT_EQ(Console.str(), "");
}

// A refusal of the counters costs the batch nothing but one console line; the report, the log and
// the progress lines must stay free of it.
TEST_F(SessionTest, ACommandLineBatchSaysOnceWhyTheKernelRefusedTheCounters) {
    Counters.Refusal =
        "the kernel offers no hardware performance counters here, as in most virtual machines";
    Session.RunBatchFromCommandLine(TRunKind::rkBenchmark);
    // A copy, not a reference: the second batch appends its block to the same file, and the check
    // below that the text ends with the 1023 ms line holds for the first block alone.
    const std::string log = LogFiles.Files.at("Benchmark.txt");
    Session.RunBatchFromCommandLine(TRunKind::rkBenchmark);
    const std::vector<std::string> lines = ConsoleLines();
    ASSERT_EQ(lines.size(), 1u + 24 + 24);
    EXPECT_EQ(lines[0], "kestle-bv: No performance counters: the kernel offers no hardware "
                        "performance counters here, as in most virtual machines; cycles come "
                        "from the calibration slices alone.");
    // The progress lines, the report and the log are those of a batch with counters.
    EXPECT_EQ(lines[1], "[1/24] Max_RTL_IA32_1_a: 1000 ms");
    EXPECT_EQ(lines[24], "[24/24] Max_Ulk_Pas_1_d: 1023 ms");
    EXPECT_EQ(lines[25], "[1/24] Max_RTL_IA32_1_a: 1024 ms");
    EXPECT_THAT(log, testing::StartsWith(BenchmarkHeader + "Max_RTL_IA32_1_a\t0\t1000\r\n"));
    EXPECT_THAT(log, testing::EndsWith("Max_Ulk_Pas_1_d\t8\t1023\r\n\r\n"));
    EXPECT_EQ(log.find("counters"), std::string::npos);
    for (const std::string& line : Session.Report().Lines())
        EXPECT_EQ(line.find("counters"), std::string::npos) << line;

    // The same batch from its button leaves it to the Insight window.
    Console.str("");
    Session.BenchmarkAll();
    EXPECT_EQ(Console.str(), "");
}

// The report is not emptied between batches, so benchmark and validation lines mix in it.
// Validation accepts that, while a benchmark sorts by the milliseconds it reads from the lines and
// stops at the first text that is no number.
TEST_F(SessionTest, ValidateAllAfterBenchmarkAllCompletesAndALaterBenchmarkFailsAtItsSort) {
    Session.BenchmarkAll();
    // Every candidate then disagrees at its first comparisons.
    Display.SelectionHandler = [](int) { ActiveMaxFunction = ReturnsTheSmaller; };
    // Here candidate 0 gets the wrong routine from the handler too: the benchmark left the display
    // on index 23, so going back to 0 is a change and fires an event.
    Session.RunBatchFromCommandLine(TRunKind::rkValidation);

    const std::vector<std::string>& lines = Session.Report().Lines();
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(lines[24], "Max_RTL_IA32_1_a\tFailed");
    EXPECT_EQ(lines[47], "Max_Ulk_Pas_1_d\tFailed");
    EXPECT_EQ(ConsoleLines().front(), "[1/24] Max_RTL_IA32_1_a: Failed");
    EXPECT_EQ(Display.Captions[TRunButton::ValidateAll], "Validate All");
    EXPECT_THAT(LogFiles.Files.at("Validation.txt"),
                testing::StartsWith("[23.12.2026 00:00:01] Running \"kestle-bv\" validation"));

    try {
        Session.BenchmarkAll();
        FAIL() << "the sort read a validation line";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "'Failed' is not a valid floating point value");
    }
    // The first candidate's line is in, the rest never ran, and no log was written.
    EXPECT_EQ(Session.Report().Count(), 49);
    // The error leaves the batch before it gives the button its caption back. The two appends are
    // the blocks of the finished benchmark and validation.
    EXPECT_EQ(Display.Captions[TRunButton::BenchmarkAll], "Running");
    EXPECT_EQ(LogFiles.Appends, 2);
}

// Asked before every candidate but the first, a stop ends each batch where
// it stands: its caption back, the report keeping what ran, no block logged.
TEST_F(SessionTest, ABatchStoppedBetweenCandidatesKeepsWhatRanAndLogsNothing) {
    // Each row holds a batch as a pointer to member, its button with the caption it must get back,
    // and the log it would have written. An empty log name stands for the two tests that log
    // nothing even when they complete.
    const struct {
        void (TSession::*Batch)();
        TRunButton Button;
        const char* Caption;
        const char* Log;
    } cases[] = {
        {&TSession::BenchmarkAll, TRunButton::BenchmarkAll, "Benchmark All", "Benchmark.txt"},
        {&TSession::ValidateAll, TRunButton::ValidateAll, "Validate All", "Validation.txt"},
        {&TSession::SpreadTest, TRunButton::SpreadTest, "Spread Test", ""},
        {&TSession::BenchTest, TRunButton::BenchTest, "Bench Test", ""},
    };
    Display.SelectionHandler = [](int) { ActiveMaxFunction = ReturnsTheSmaller; };
    for (const auto& c : cases) {
        // The report, the question counter and the stop are set anew for each case, so the counts
        // below belong to one batch.
        Session.Clear();
        Display.StopQuestions = 0;
        // The first question comes before candidate 2, so a yes to the third comes before
        // candidate 4: three runs are done, and three questions were asked.
        Display.StopAtQuestion = 3;
        (Session.*c.Batch)();
        EXPECT_EQ(Session.Report().Count(), 3) << c.Caption;
        EXPECT_EQ(Display.StopQuestions, 3) << c.Caption << ": asked between candidates only";
        EXPECT_EQ(Display.Captions[c.Button], c.Caption);
        ASSERT_TRUE(Session.LastStop()) << c.Caption;
        EXPECT_EQ(Session.LastStop()->RunsDone, 3);
        EXPECT_EQ(Session.LastStop()->LogFileName, c.Log);
        EXPECT_FALSE(Session.Insight().Snapshot().Batch) << c.Caption;
    }
    EXPECT_TRUE(LogFiles.Files.empty());

    // Declined, the batch runs to its end and logs its block.
    Display.StopQuestions = 0;
    // Zero stops at no question. 24 candidates with a question before each but the first make 23,
    // and a batch that completes leaves no stop behind from the cases above.
    Display.StopAtQuestion = 0;
    Session.Clear();
    Session.BenchmarkAll();
    EXPECT_EQ(Display.StopQuestions, 23);
    EXPECT_FALSE(Session.LastStop());
    EXPECT_EQ(LogFiles.Appends, 1);
}

// Stopped from the window during a batch the command line started, the
// batch ends with what it lost, and nothing written.
TEST_F(SessionTest, ACommandLineBatchStoppedInTheWindowSaysWhatWasNotLogged) {
    // Stopping at the second question leaves two runs, the number the message gives. A stopped
    // command line batch ends with an error, so that its caller cannot take it for a finished one.
    Display.StopAtQuestion = 2;
    try {
        Session.RunBatchFromCommandLine(TRunKind::rkBenchmark);
        FAIL() << "a stopped batch ended as if it had run";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "stopped; the block of 2 runs was not logged, Benchmark.txt "
                                   "is as it was.");
    }
    EXPECT_TRUE(LogFiles.Files.empty());
    // The text is also checked by itself for one run, which takes the singular, and for a batch
    // without a log, whose text leaves out the part about the block.
    EXPECT_EQ(StoppedBatchText(1, ""), "stopped after 1 run");
}

TEST_F(SessionTest, SpreadTestBenchmarksTheSelectedCandidate21Times) {
    Display.SetSelectedIndex(7);
    // Choosing index 7 fired an event of its own, which is dropped here; the empty list at the end
    // then shows that the 21 runs leave the selection alone. The name checked is that of index 7,
    // the fourth TQW copy.
    Selections.clear();
    Session.SpreadTest();
    EXPECT_EQ(NamesInReport(), std::vector<std::string>(21, "Max_TQW_IA32_1_d"));
    EXPECT_TRUE(Selections.empty());
    EXPECT_EQ(Display.Captions[TRunButton::SpreadTest], "Spread Test");
    EXPECT_TRUE(LogFiles.Files.empty());
}

// A cycle is 24 forward, one extra and 24 backward, 49 runs, and three cycles make 147. The names
// can be read in run order because each run takes longer than the one before, so the sort keeps
// that order.
TEST_F(SessionTest, BenchTestRunsForwardExtraAndBackwardThreeTimes) {
    Session.BenchTest();
    const std::vector<std::string> names = NamesInReport();
    ASSERT_EQ(names.size(), 147u);
    // With cycle 1 as the example, start is 49: forward runs lie at 49 to 72, the extra at 73 is
    // candidate 1, and the backward runs at 74 to 97 go from candidate 23 down to 0.
    for (std::size_t cycle = 0; cycle < 3; ++cycle) {
        const std::size_t start = cycle * 49;
        for (std::size_t i = 0; i < 24; ++i) {
            EXPECT_EQ(names[start + i], CandidateTable[i].DisplayName);
            EXPECT_EQ(names[start + 25 + i], CandidateTable[23 - i].DisplayName);
        }
        EXPECT_EQ(names[start + 24], CandidateTable[cycle].DisplayName)
            << "extra of cycle " << cycle;
    }
    // The last backward half ends at candidate 0, so the display is left there.
    EXPECT_EQ(Display.Selected, 0);
    EXPECT_EQ(Display.Captions[TRunButton::BenchTest], "Bench Test");
    EXPECT_TRUE(LogFiles.Files.empty());
}

// What the records told of the batch each time a timed section began; the
// warm-up before it, of fewer passes, is not one.
const TInsightRecords* WatchedRecords = nullptr;
// One entry per timed run, in run order. An entry is empty if no batch was under way in the
// records at that moment.
std::vector<std::optional<TBatchProgress>> ProgressSeen;

// Stands in for the timed section, which is passed as a plain function with no room for state of
// its own; it therefore finds the records through WatchedRecords, and that pointer must be set
// before a batch starts. It looks from inside a run, the one place where the progress can be seen,
// since the batch has ended it by the time the call returns. The zeroed results carry no stamps.
extern "C" void ProgressWatchingSection(const std::int32_t*, std::int32_t, std::int32_t passes,
                                        const TMaxFunction*, TTimedResults* results, std::int32_t,
                                        std::uint64_t*, const TCalibrationSlices*) {
    if (passes == BenchmarkRepeatCount)
        ProgressSeen.push_back(WatchedRecords->Snapshot().Batch);
    *results = {};
}

// Adds a second session on the same fakes, timed by ProgressWatchingSection. The display's handler
// still selects in the base fixture's Session, so Selections and ActiveMaxFunction work as in
// SessionTest.
struct SessionRecordsTest : SessionTest {
    SessionRecordsTest() {
        // Both globals outlive a test. Every test builds its own Watched, so the pointer must move
        // to it, and progress kept from an earlier test would spoil the counts.
        WatchedRecords = &Watched.Insight();
        ProgressSeen.clear();
    }
    TSession Watched{Display, Fakes(), System, ProgressWatchingSection};
};

TEST_F(SessionRecordsTest, ABatchRecordsEveryRunAndTellsItsProgressUntilItEnds) {
    Watched.BenchmarkAll();

    ASSERT_EQ(ProgressSeen.size(), 24u);
    // Asserted before the entries are dereferenced below, as an empty optional must not be.
    ASSERT_TRUE(ProgressSeen[0] && ProgressSeen[1] && ProgressSeen[2] && ProgressSeen[23]);
    EXPECT_EQ(ProgressSeen[0]->RunningCandidate, "Max_RTL_IA32_1_a");
    EXPECT_EQ(ProgressSeen[0]->CandidatesLeft, 23);
    // Before the first run has ended there is no time to estimate from, so the seconds are absent
    // rather than zero.
    EXPECT_FALSE(ProgressSeen[0]->SecondsLeft);
    // 1000 ms, a tenth of it again for the warm-up, and the 50 ms pause for
    // the first: 23 more of the same.
    EXPECT_EQ(ProgressSeen[1]->RunningCandidate, "Max_RTL_IA32_1_b");
    EXPECT_EQ(ProgressSeen[1]->CandidatesLeft, 22);
    // CandidatesLeft does not count the running candidate but the seconds do, hence 22 left and a
    // factor of 23: 23 x 1.15 s is 26.45 s.
    EXPECT_NEAR(*ProgressSeen[1]->SecondsLeft, 1.15 * 23, 1e-9);
    // Now two runs are known, 1000 and 1001 ms, 1.0005 s on average. With a tenth for the warm-up
    // and the pause that is 1.15055 s a candidate, and 22 of them make 25.3121 s.
    EXPECT_NEAR(*ProgressSeen[2]->SecondsLeft, (2.001 / 2 * 1.1 + 0.05) * 22, 1e-9);
    EXPECT_EQ(ProgressSeen[23]->RunningCandidate, "Max_Ulk_Pas_1_d");
    EXPECT_EQ(ProgressSeen[23]->CandidatesLeft, 0);

    const TInsightSnapshot snapshot = Watched.Insight().Snapshot();
    EXPECT_FALSE(snapshot.Batch);
    ASSERT_EQ(snapshot.Runs.size(), 24u);
    EXPECT_EQ(snapshot.Runs[2].CandidateName, "Max_RTL_IA32_1_c");
    EXPECT_EQ(snapshot.Runs[2].Milliseconds, 1002);
    // The stand-in section takes no stamps: no figures rather than wrong ones.
    EXPECT_FALSE(snapshot.Runs[2].Slices);
}

TEST_F(SessionRecordsTest, BenchTestTellsAll147RunsAndTheMachinesConditionsBecomeWarnings) {
    Conditions.Governors = {"powersave"};
    // This session is built after the governor is set, unlike Watched, which the fixture had
    // already built. The watched records must move with it, or the section would report the
    // progress of a session that runs nothing.
    TSession session{Display, Fakes(), System, ProgressWatchingSection};
    WatchedRecords = &session.Insight();
    Scheduler.SetError = EPERM;
    session.BenchmarkAll();
    // Drops the 24 entries of Benchmark All, so that the 147 and the indices below count the runs
    // of Bench Test alone.
    ProgressSeen.clear();
    session.BenchTest();

    ASSERT_EQ(ProgressSeen.size(), 147u);
    EXPECT_EQ(ProgressSeen[24]->RunningCandidate, "Max_RTL_IA32_1_a"); // the first extra
    EXPECT_EQ(ProgressSeen[146]->CandidatesLeft, 0);
    std::vector<TWarningKind> kinds;
    for (const TWarning& warning : session.Insight().Snapshot().Warnings)
        kinds.push_back(warning.Kind);
    // A superset is enough: further warnings about the runs may stand beside the two that the test
    // sets up.
    EXPECT_THAT(kinds, testing::IsSupersetOf(
                           {TWarningKind::wkScalingGovernor, TWarningKind::wkPriorityRefused}));
}

TEST_F(SessionRecordsTest, BenchTestCountsEachStepToComeByItsOwnCandidate) {
    Watched.BenchTest();
    ASSERT_EQ(ProgressSeen.size(), 147u);
    // Candidate i took 1000 + i ms in the first pass, a tenth of that again
    // for its warm-up, and 50 ms of pause each; the first run timed the
    // library's routine, not candidate 0, whose six steps to come count at the
    // 1011.5 ms of the average run: the 123 steps from the first extra on, in
    // their order, run for 124.452 s.
    ASSERT_TRUE(ProgressSeen[24]->SecondsLeft);
    // The 123 steps are the extra and 24 backward runs of this cycle plus two cycles of 49.
    // Candidate 0 has six of them, 6 x 1011.5 = 6069 ms; candidates 1 to 23 have five each,
    // 116,380 ms, and the extras of candidates 1 and 2 add 1001 + 1002 ms. Together that is
    // 124,452 ms.
    EXPECT_NEAR(*ProgressSeen[24]->SecondsLeft, 124.452 * 1.1 + 123 * 0.05, 1e-9);
    // The last step: candidate 0, whose five runs so far took 1024, 1048,
    // 1049, 1097 and 1098 ms.
    EXPECT_NEAR(*ProgressSeen[146]->SecondsLeft, 1.0632 * 1.1 + 0.05, 1e-9);
}

// The records must describe the addresses that are really timed, so they move with the block and
// stay where they are if the move fails.
TEST_F(SessionRecordsTest, TheRecordsFollowTheBlocksPlacement) {
    Watched.PlaceBlock(TBlockPlacement::bpLineOffset48);
    EXPECT_EQ(Watched.Insight().BlockPlacement(), TBlockPlacement::bpLineOffset48);
    const TLinePlacement zrnC = Watched.Insight().Snapshot().Candidates[10].Placement;
    // This copy lies 12 bytes past a multiple of 16, and 48 + 12 = 60. Only four bytes of the line
    // remain from there, so a longer routine reaches into the next one.
    EXPECT_EQ(zrnC.OffsetInLine, 60u);
    EXPECT_TRUE(zrnC.CrossesLine);

    ExecutableMemory.Granted = 0;
    EXPECT_THROW(Watched.PlaceBlock(TBlockPlacement::bpLineOffset0), KestleError);
    EXPECT_EQ(Watched.Insight().BlockPlacement(), TBlockPlacement::bpLineOffset48);
}

// The line added by hand is no number, so the sort fails after the first run. That run is already
// recorded and stays; the progress of the broken batch must not, or the records would show a batch
// that has ended as still running.
TEST_F(SessionRecordsTest, ClearEmptiesTheReportAndTheRecordsAndABatchErrorEndsTheProgress) {
    Watched.Report().Add("Max_RTL_IA32_1_a\tPassed");
    EXPECT_THROW(Watched.BenchmarkAll(), KestleError);
    EXPECT_EQ(Watched.Insight().Runs().size(), 1u);
    EXPECT_FALSE(Watched.Insight().Snapshot().Batch);

    Watched.Clear();
    EXPECT_EQ(Watched.Report().Count(), 0);
    EXPECT_TRUE(Watched.Insight().Runs().empty());
}

TEST_F(SessionTest, AFailingHeaderTextLeavesTheLogUntouched) {
    // Each header text fails in turn, the last ones after the others have been read. The append
    // count stays 0 throughout, so the header is gathered before the log is touched and no half
    // block can reach it.
    for (const char* failing : {"program", "version", "build", "os", "cpu", "features"}) {
        LogFiles.Files["Benchmark.txt"] = "earlier\r\n";
        System.Failing = failing;
        try {
            Session.BenchmarkAll();
            ADD_FAILURE() << "no error for a failing " << failing;
        } catch (const KestleError& error) {
            EXPECT_EQ(std::string(error.what()), std::string(failing) + " failed");
        }
        EXPECT_EQ(LogFiles.Files.at("Benchmark.txt"), "earlier\r\n") << failing;
        EXPECT_EQ(LogFiles.Appends, 0) << failing;
        // The caption is back before the log is written.
        EXPECT_EQ(Display.Captions[TRunButton::BenchmarkAll], "Benchmark All");
        // Takes out the lines of this round, so the next batch starts with an empty report.
        Session.Report().Clear();
    }
}

// The log is checked before the priority is raised or a caption changes, so that a long batch is
// not run for a block that has nowhere to go. PriorityRaise without a value shows that the raise
// was not even tried.
TEST_F(SessionTest, ABatchWhoseLogCannotTakeItRunsNothing) {
    LogFiles.Unusable = "Cannot read the log file \"Benchmark.txt\": it is not a regular file.";
    struct TCase {
        TRunKind Kind;
        TRunButton Button;
    };
    for (const TCase& c : {TCase{TRunKind::rkBenchmark, TRunButton::BenchmarkAll},
                           TCase{TRunKind::rkValidation, TRunButton::ValidateAll}}) {
        try {
            Session.RunBatchFromCommandLine(c.Kind);
            ADD_FAILURE() << "the batch ran";
        } catch (const KestleError& error) {
            EXPECT_EQ(std::string(error.what()), LogFiles.Unusable);
        }
        EXPECT_EQ(Display.Captions.count(c.Button), 0u);
    }
    EXPECT_EQ(LogFiles.Checks, 2);
    EXPECT_EQ(Session.Report().Count(), 0);
    EXPECT_FALSE(Session.PriorityRaise().has_value());
    EXPECT_EQ(Console.str(), "");
    EXPECT_EQ(LogFiles.Appends, 0);
}

TEST_F(SessionTest, ALogThatFailsAtTheEndLeavesTheReportAndFromTheCommandLineTheBlock) {
    LogFiles.FailAppends = true;
    // Every candidate then fails at once, the first selected one included.
    Display.SelectionHandler = [](int) { ActiveMaxFunction = ReturnsTheSmaller; };
    // Index 0 is selected already, so no event reaches the handler for the first candidate of this
    // batch; it has to be given the wrong routine here.
    ActiveMaxFunction = ReturnsTheSmaller;
    try {
        Session.ValidateAll();
        ADD_FAILURE() << "the failing log went unsaid";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot write the log file \"Validation.txt\": No space left on device. The "
                     "report stays as it is: Save Results can keep it.");
    }
    EXPECT_EQ(Session.Report().Count(), 24);
    EXPECT_EQ(Output.str(), "");

    try {
        // The same failure from the command line: there is no window from which to save the
        // report, so the block goes to standard output instead, and the message says so.
        Session.RunBatchFromCommandLine(TRunKind::rkValidation);
        ADD_FAILURE() << "the failing log went unsaid";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot write the log file \"Validation.txt\": No space left on device. The "
                     "block went to standard output.");
    }
    std::string lines;
    for (const std::string& line : Session.Report().Lines())
        lines += line + "\r\n";
    // The block holds the whole report, the 24 lines of the first batch as well as its own 24, and
    // ends with an empty line. Its date is the 23rd because the first batch, though its append
    // failed, had already used up the earlier reading.
    EXPECT_EQ(Output.str(), "[23.12.2026 00:00:01] Running \"kestle-bv\" validation version 1.8.1 "
                            "with compiler settings: \"R- Q- O+\".\r\n"
                            "OS: \"Linux 6.1\". CPU :\"AMD EPYC / AMD MMX SSE\".\r\n" +
                                lines + "\r\n");
    EXPECT_THAT(lines, testing::StartsWith("Max_RTL_IA32_1_a\tFailed\r\n"));
    EXPECT_EQ(Session.Report().Count(), 48);
    EXPECT_TRUE(LogFiles.Files.empty());
}

// The block that the log refused went to standard output; the results go to
// their document as well, and a standard output that takes nothing is said.
TEST_F(SessionTest, ABatchWhoseLogFailsStillWritesItsDocument) {
    TMemoryWholeFiles documents;
    LogFiles.FailAppends = true;
    try {
        // The log's error comes out only after the document is written: the call throws, and the
        // document is there with its last run of 1023 ms.
        RunBatchWithJson(Session, TRunKind::rkBenchmark, "run.json", documents);
        ADD_FAILURE() << "the failing log went unsaid";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot write the log file \"Benchmark.txt\": No space left on device. The "
                     "block went to standard output.");
    }
    ASSERT_EQ(documents.Files.count("run.json"), 1u);
    const std::string& document = documents.Files.at("run.json");
    EXPECT_THAT(document, testing::HasSubstr("\"date\": \"22.12.2026\",\n"));
    EXPECT_THAT(document, testing::HasSubstr("\"milliseconds\": 1023,"));
    EXPECT_THAT(Output.str(), testing::StartsWith("[22.12.2026 00:00:01] Running"));

    // Standard output closed, or a pipe whose reader went away.
    Output.setstate(std::ios::badbit);
    // With the log, standard output and the document all refusing, the failures must arrive as one
    // message in that order, none hiding another.
    documents.UnusableName = "run.json";
    documents.Unusable = "Cannot write file \"run.json\": No space left on device.";
    try {
        RunBatchWithJson(Session, TRunKind::rkBenchmark, "run.json", documents);
        ADD_FAILURE() << "the failing log went unsaid";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot write the log file \"Benchmark.txt\": No space left on device. The "
                     "block could not go to standard output either. Cannot write file "
                     "\"run.json\": No space left on device.");
    }
}

// The priority error comes before any run, so there is no block and nothing to put into a
// document. This is the difference from a log that fails at the end, where the results exist and
// are still written.
TEST_F(SessionTest, ABatchThatEndsBeforeItsBlockWritesNoDocument) {
    TMemoryWholeFiles documents;
    Scheduler.ReadError = EIO;
    EXPECT_THROW(RunBatchWithJson(Session, TRunKind::rkBenchmark, "run.json", documents),
                 KestleError);
    EXPECT_TRUE(documents.Files.empty());
    EXPECT_EQ(Output.str(), "");
}

// Found before anything runs: a target that cannot be written, or that is
// one of the logs, whose history the document would replace.
TEST_F(SessionTest, ADocumentTargetIsCheckedAgainstTheLogs) {
    TMemoryWholeFiles documents;
    // An ordinary target passes without a word; an exception here would fail the test. The check
    // itself must not create the file, which the empty Files at the end shows.
    CheckBatchJsonTarget("run.json", Session.FileNames(), documents);
    for (const char* log : {"Benchmark.txt", "Validation.txt"}) {
        try {
            CheckBatchJsonTarget(log, Session.FileNames(), documents);
            ADD_FAILURE() << log << " was taken";
        } catch (const KestleError& error) {
            EXPECT_EQ(error.what(), "Cannot write file \"" + std::string(log) +
                                        "\": it is the log file \"" + log +
                                        "\", whose blocks the document would replace.");
        }
    }
    documents.UnusableName = "gone/run.json";
    documents.Unusable = "Cannot write file \"gone/run.json\": No such file or directory.";
    EXPECT_THROW(CheckBatchJsonTarget("gone/run.json", Session.FileNames(), documents),
                 KestleError);
    EXPECT_TRUE(documents.Files.empty());
}

TEST_F(SessionTest, TheSwitchesClearTheTwoLogsAndNameTheBatch) {
    struct TCase {
        std::vector<std::string> Arguments;
        std::optional<TRunKind> Batch;
        bool Cleared;
    };
    // Switches take a slash or a dash and either case. With both batches named the benchmark is
    // chosen, and neither a longer word such as /Bx nor a bare file name counts as a switch.
    const TCase cases[] = {
        {{}, std::nullopt, false},
        {{"/C"}, std::nullopt, true},
        {{"-c", "/v"}, TRunKind::rkValidation, true},
        {{"/V", "-b"}, TRunKind::rkBenchmark, false},
        {{"/Bx", "results.txt"}, std::nullopt, false},
    };
    for (const TCase& c : cases) {
        // Refilled for each case, since a clearing case deletes two of the three. The results file
        // is never among the logs and has to survive.
        LogFiles.Files = {{"Benchmark.txt", "b"}, {"Validation.txt", "v"}, {"Results.txt", "r"}};
        EXPECT_EQ(Session.ClearLogsAndChooseBatch(ReadCommandLineSwitches(c.Arguments)), c.Batch)
            << testing::PrintToString(c.Arguments);
        EXPECT_EQ(LogFiles.Files.size(), c.Cleared ? 1u : 3u)
            << testing::PrintToString(c.Arguments);
        EXPECT_EQ(LogFiles.Files.count("Results.txt"), 1u);
    }
    // The method names the batch but does not run it; that is left to the caller.
    EXPECT_EQ(Session.Report().Count(), 0);
}

TEST_F(SessionTest, APlacedBlockIsBenchmarkedAtItsCopiesIntoLogsOfItsOwn) {
    Session.Report().Add("Max_ZRN_IA32_1_a\t8\t900");
    Display.SetSelectedIndex(5);
    Selections.clear();
    // The display stood at index 5, so the return to candidate 0 fires an event. It also puts the
    // placed copy into ActiveMaxFunction, so the old address is no longer in use and the first run
    // here times candidate 0 itself.
    Session.PlaceBlock(TBlockPlacement::bpLineOffset32);

    // Candidate 0 again, the report as it was, the logs of the placement.
    EXPECT_EQ(Selections, std::vector<int>{0});
    EXPECT_EQ(ActiveMaxFunction, Session.Candidates().Function(CandidateTable[0]));
    EXPECT_EQ(Session.Report().Lines(), std::vector<std::string>{"Max_ZRN_IA32_1_a\t8\t900"});
    EXPECT_EQ(Session.FileNames().BenchmarkFileName, "Benchmark_L32.txt");
    EXPECT_EQ(Session.FileNames().ValidationFileName, "Validation_L32.txt");
    EXPECT_EQ(Session.FileNames().ResultsFileName, "Results.txt");

    Session.Report().Clear();
    Session.BenchmarkAll();
    // The address box showed the last candidate where the block lies now.
    EXPECT_EQ(Display.Text(TInfoBox::Address),
              AddressText(Session.Candidates().Function(CandidateTable[23])));
    // In list order, each copy's residue digit as the block places it.
    std::string digits;
    // Takes the one character after the first tab. Offset 32 is a multiple of 16, so moving the
    // block there leaves each copy's last hex digit to its place within the block.
    for (const std::string& line : Session.Report().Lines())
        digits += line.substr(line.find('\t') + 1, 1);
    EXPECT_EQ(digits, "04C84C8080C4084C8C04C048");
    ASSERT_EQ(LogFiles.Files.size(), 1u);
    EXPECT_THAT(LogFiles.Files.at("Benchmark_L32.txt"), testing::StartsWith(BenchmarkHeader));
}

// Clearing works on the file names of the current placement: first the two L16 logs go, then, with
// the block as linked again, the two plain ones. The L48 log belongs to neither and stays through
// both.
TEST_F(SessionTest, ClearingAtAPlacementDeletesItsLogsOnly) {
    LogFiles.Files = {{"Benchmark.txt", "b"},
                      {"Validation.txt", "v"},
                      {"Benchmark_L16.txt", "b16"},
                      {"Validation_L16.txt", "v16"},
                      {"Benchmark_L48.txt", "b48"}};
    Session.PlaceBlock(TBlockPlacement::bpLineOffset16);
    Session.ClearLogsAndChooseBatch(ReadCommandLineSwitches({"/C"}));
    EXPECT_EQ(LogFiles.Files,
              (std::map<std::string, std::string>{
                  {"Benchmark.txt", "b"}, {"Validation.txt", "v"}, {"Benchmark_L48.txt", "b48"}}));
    Session.PlaceBlock(TBlockPlacement::bpAsLinked);
    Session.ClearLogsAndChooseBatch(ReadCommandLineSwitches({"-c"}));
    EXPECT_EQ(LogFiles.Files, (std::map<std::string, std::string>{{"Benchmark_L48.txt", "b48"}}));
}

TEST_F(SessionTest, ARefusedPlacementIsAClearMessageAndChangesNothing) {
    Session.PlaceBlock(TBlockPlacement::bpLineOffset48);
    // Selects in the session directly, past the display. If the refused move reset the candidate
    // to 0, as a successful one does, the checks of Selections and ActiveMaxFunction would show
    // it.
    Session.SelectCandidate(9);
    Selections.clear();
    ExecutableMemory.Granted = 0;
    try {
        Session.PlaceBlock(TBlockPlacement::bpLineOffset0);
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), "Cannot place the candidate block at offset 0 of a 64-byte "
                                   "line: the system refuses executable memory (Permission "
                                   "denied)");
    }
    EXPECT_EQ(Session.Candidates().Placement(), TBlockPlacement::bpLineOffset48);
    EXPECT_EQ(Session.FileNames().BenchmarkFileName, "Benchmark_L48.txt");
    EXPECT_TRUE(Selections.empty());
    EXPECT_EQ(ActiveMaxFunction, Session.Candidates().Function(CandidateTable[9]));
}

// cmp eax, edx; jge +2; mov eax, edx; ret.
const std::string MyMaxListing = "MyMax: 39 d0 7d 02 89 d0 c3\nBad: zz\n";

// One bad routine does not stop the file: MyMax loads and Bad comes back in the list of refusals.
// The four copies are listed after the 24 candidates, at indices 24 to 27.
TEST_F(SessionTest, LoadedRoutinesHaveFourCopiesThatMoveWithTheBlock) {
    RoutineFiles.Files["mine.txt"] = MyMaxListing;
    const std::vector<TRoutineRefusal> refused = Session.LoadRoutines("mine.txt");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Name, "Bad");
    ASSERT_EQ(Session.LoadedRoutines().Copies().size(), 4u);
    EXPECT_EQ(Session.Insight().Snapshot().Candidates.size(), 28u);

    Session.PlaceBlock(TBlockPlacement::bpLineOffset32);
    const TInsightSnapshot snapshot = Session.Insight().Snapshot();
    ASSERT_EQ(snapshot.Candidates.size(), 28u);
    for (unsigned copy = 0; copy < 4; ++copy) {
        const TCandidateInsight& loaded = snapshot.Candidates[CandidateCount + copy];
        EXPECT_EQ(loaded.Name, std::string("MyMax_") + static_cast<char>('a' + copy));
        // The copies start at offsets 32, 36, 40 and 44 of a line. The routine has seven bytes, so
        // neighbouring copies would overlap in one line and must lie in different ones.
        EXPECT_EQ(loaded.Placement.OffsetInLine, 32 + 4 * copy);
        EXPECT_EQ(loaded.Placement.Size, 7u);
        EXPECT_EQ(loaded.Placement.Address, reinterpret_cast<std::uintptr_t>(
                                                Session.LoadedRoutines().Copies()[copy].Function));
    }
    // The 24 and their logs know nothing of it.
    EXPECT_EQ(Session.FileNames().BenchmarkFileName, "Benchmark_L32.txt");
    // Loaded routines show up in the records but not in the display's list, so the batches keep to
    // their 24.
    EXPECT_EQ(Display.CandidateCount(), 24);

    Session.UnloadRoutines();
    EXPECT_TRUE(Session.LoadedRoutines().Copies().empty());
    EXPECT_EQ(Session.Insight().Snapshot().Candidates.size(), 24u);
}

// A file from which nothing loads is an error, with the reason for each refused routine, whereas a
// file with at least one good routine returns its refusals.
TEST_F(SessionTest, AFileThatLoadsNothingSaysWhyAndLoadsNothing) {
    RoutineFiles.Files = {{"bad.txt", "Bad: zz\nWorse: c3 c\n"}, {"empty.txt", "# none\n"}};
    const std::pair<std::string, std::string> cases[] = {
        {"bad.txt", "No routine of file \"bad.txt\" loads: Bad: line 1: 'z' is not a hex digit; "
                    "Worse: line 2: a byte has a single hex digit."},
        {"empty.txt", "No routine of file \"empty.txt\" loads: it holds none."},
        {"gone.txt", "Cannot read file \"gone.txt\": No such file or directory."},
        // A source goes to the compiler the command line names, never to the files.
        {"mine.c", "Cannot compile \"mine.c\": the compiler \"cc\" cannot be started (No such "
                   "file or directory). Debian's gcc package gives gcc, its clang package clang; "
                   "CC names another."},
    };
    // The fake tools start no program, so the message for the source file is the one for a
    // compiler that cannot be started; it names the first word of this command, without the
    // options.
    Session.SetCompilerCommand("cc -m32 -O2 -fno-pie -c");
    for (const auto& [file, message] : cases) {
        try {
            Session.LoadRoutines(file);
            ADD_FAILURE() << file << " loaded";
        } catch (const KestleError& error) {
            EXPECT_EQ(error.what(), message) << file;
        }
        EXPECT_TRUE(Session.LoadedRoutines().Routines().empty());
    }
}

// The new place for the loaded copies is ready when the block is refused. It must be given up
// again, or the copies would sit at one placement and the block at another; the records' entry at
// CandidateCount, the first loaded copy, has to keep its address too.
TEST_F(SessionTest, ARefusedPlacementLeavesTheLoadedCopiesWhereTheyWere) {
    RoutineFiles.Files["mine.txt"] = MyMaxListing;
    Session.LoadRoutines("mine.txt");
    const TMaxFunction before = Session.LoadedRoutines().Copies()[0].Function;
    // The loaded copies' pages are granted, the block's refused.
    ExecutableMemory.Granted = 1;
    EXPECT_THROW(Session.PlaceBlock(TBlockPlacement::bpLineOffset0), KestleError);
    EXPECT_EQ(Session.LoadedRoutines().Copies()[0].Function, before);
    EXPECT_EQ(Session.Insight().Snapshot().Candidates[CandidateCount].Placement.Address,
              reinterpret_cast<std::uintptr_t>(before));
}

} // namespace
