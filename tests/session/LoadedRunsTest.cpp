/*
 * Exercises a session that loads a user's max routines, places four copies of each, then validates
 * and benchmarks them, and checks what reaches the report, the insight records, the logs and the
 * JSON. Routines come from text listings kept in memory or from object files on disk, and their
 * machine code really runs, faults included. The fixture hands the session fakes and a replacement
 * timed section, so times and counters are under the tests' control. Loading has to come first in
 * each test, because copies are looked up by display name among those already loaded.
 * ActiveMaxFunction and the global counters outlive a single test, so they are put back or reset.
 */
#include "record/RunTexts.h"
#include "session/BatchJson.h"
#include "session/CandidateFiles.h"
#include "session/Session.h"

#include "platform/BoundedFile.h"
#include "platform/KestleError.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeRunDisplay.h"
#include "tests/support/FakeSystemConditions.h"
#include "tests/support/FakeSystemTexts.h"
#include "tests/support/FakeThreadCounters.h"
#include "tests/support/FakeThreadScheduler.h"
#include "tests/support/FakeToolRuns.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryLogFileSystem.h"
#include "tests/support/ThisSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Bit 10 of EFLAGS. While it is set, x86 string instructions walk memory downwards, so a routine
// that returned with it set could corrupt later copies made by the program.
constexpr std::uint32_t DirectionFlag = 0x400;

// Files in memory; any other name is read from the disk, such as the
// objects the suite assembles.
class TListedFiles final : public IBoundedFiles {
public:
    std::map<std::string, std::string> Listings;
    std::vector<unsigned char> ReadWhole(const std::string& fileName,
                                         std::size_t largest) override {
        // The lookup is by exact name. The limit goes to the disk reader alone; a listing in
        // memory is returned whole.
        const auto found = Listings.find(fileName);
        if (found == Listings.end())
            return SystemBoundedFiles().ReadWhole(fileName, largest);
        // The braces hold two iterators, which do not convert to unsigned char, so this picks the
        // range constructor and copies the text byte by byte.
        return {found->second.begin(), found->second.end()};
    }
};

// A timed section that calls the routine once on the first value with
// itself, as every pass of the real one does, and takes no time otherwise.
extern "C" void OneCallTimedSection(const std::int32_t* data, std::int32_t, std::int32_t,
                                    const TMaxFunction* function, TTimedResults* results,
                                    std::int32_t, std::uint64_t*, const TCalibrationSlices*) {
    *results = {(*function)(data[0], data[0]), 0, 0};
}

// The program's own timed section, one pass over the data.
extern "C" void OnePassTimedSection(const std::int32_t* data, std::int32_t count, std::int32_t,
                                    const TMaxFunction* function, TTimedResults* results,
                                    std::int32_t, std::uint64_t*, const TCalibrationSlices*) {
    // The third and sixth arguments the session passes are dropped in favour of 1, and the last
    // two in favour of null, so a run covers the whole data but stays short.
    RunTimedSection(data, count, 1, function, results, 1, nullptr, nullptr);
}

// Counters that count whether they run, for the section below.
TFakeThreadCounters CountersOfTheTimedRun;

// A timed section that calls the routine once the counters run, in the timed
// run and not its warm-up, on two equal values above 1000, where FaultsLater faults.
extern "C" void CountedCallTimedSection(const std::int32_t*, std::int32_t, std::int32_t,
                                        const TMaxFunction* function, TTimedResults* results,
                                        std::int32_t, std::uint64_t*, const TCalibrationSlices*) {
    *results = {};
    // More starts than stops means a count is open now. In the warm-up the two are equal, so the
    // call is left out and the zeroed results stand; a fault can then only happen with the
    // counters running.
    if (CountersOfTheTimedRun.Starts > CountersOfTheTimedRun.Stops)
        results->R1 = (*function)(5000, 5000);
}

// cmp %edx,%eax; cmovl %edx,%eax; ret: and its mistakes.
const std::string Listing = "# routines of a user\n"
                            "MyMax: 39 d0 0f 4c c2 c3\n"
                            "WrongMax: 39d00f4fc2c3\n"
                            "WritesEbx: 89 d3 39 d0 0f 4c c2 c3\n"
                            "Max_ZRN_IA32_1: 39 d0 0f 4c c2 c3\n"
                            "my.max: 39 d0 0f 4c c2 c3\n";

// Each test gets a new session over new fakes. The listing is added in the constructor body, after
// the session is built, which is soon enough because files are read when LoadRoutines is called.
class LoadedRunsTest : public ::testing::Test {
protected:
    LoadedRunsTest() { Files.Listings["mine.txt"] = Listing; }
    // ActiveMaxFunction is global, so a test that ended early with a loaded copy still active
    // would otherwise pass a pointer into that copy on to the next test.
    ~LoadedRunsTest() override { ActiveMaxFunction = LibraryMax; }

    // Display names are the routine's name plus _a to _d. An index depends on what was loaded
    // before, so look it up after the last load. A missing name throws, which fails the test
    // instead of running some other copy.
    std::size_t CopyIndex(const std::string& name) const {
        const auto& copies = Session.LoadedRoutines().Copies();
        for (std::size_t index = 0; index < copies.size(); ++index)
            if (copies[index].DisplayName == name)
                return index;
        throw KestleError("no copy " + name);
    }

    TFakeRunDisplay Display;
    TFakeUserLocale Locale{"."};
    TFakeClock Clock{0, 1'000'000};
    TFakeThreadScheduler Scheduler;
    TMemoryLogFileSystem LogFiles;
    std::ostringstream Console;
    std::ostringstream Output;
    TFakeSystemTexts System;
    TFakeSystemConditions Conditions;
    TListedFiles Files;
    TFakeThreadCounters Counters;
    // The fakes above, with `counters`.
    TSessionPlatform Platform(IThreadCounters& counters) {
        // The counters are the one part a caller chooses; the rest are the fixture's own members
        // or shared system objects. A second session built from this therefore writes to the same
        // display, logs and console.
        return {.Locale = Locale,
                .Clock = Clock,
                .Scheduler = Scheduler,
                .LogFiles = LogFiles,
                .Console = Console,
                .Output = Output,
                .ExecutableMemory = SystemExecutableMemory(),
                .Conditions = Conditions,
                .RoutineFiles = Files,
                .Tools = NoToolRuns(),
                .Counters = counters};
    }
    // Declared last on purpose: members are built in declaration order and destroyed in reverse,
    // so the fakes above exist before the session takes them and are still there when it goes.
    TSession Session{Display, Platform(Counters), System, OneCallTimedSection};
};

TEST_F(LoadedRunsTest, LoadsTheRoutinesThatReportLinesCanNameAndPlacesThemWithTheBlock) {
    std::vector<std::string> refused;
    for (const TRoutineRefusal& refusal : Session.LoadRoutines("mine.txt"))
        refused.push_back(RefusalText("mine.txt", refusal));
    // The refusals do not follow the listing, where Max_ZRN_IA32_1 stands before my.max: the badly
    // formed name is reported first, then the clash with a built-in.
    EXPECT_THAT(
        refused,
        ElementsAre("Routine \"my.max\" of file \"mine.txt\" is not loaded: its name is not "
                    "made of letters, digits and '_' (at most 62), which report lines "
                    "take.",
                    "Routine \"Max_ZRN_IA32_1\" of file \"mine.txt\" is not loaded: a "
                    "built-in candidate has that name."));
    // Five routines are listed and two refused, so three remain, with four copies each.
    ASSERT_EQ(Session.LoadedRoutines().Copies().size(), 12u);
    EXPECT_EQ(Session.SourceFileOf("WrongMax"), "mine.txt");

    Session.PlaceBlock(TBlockPlacement::bpLineOffset48);
    const TInsightSnapshot snapshot = Session.Insight().Snapshot();
    ASSERT_EQ(snapshot.Candidates.size(), 24u + 12u);
    // Loaded copies follow the 24 built-in ones in load order, so 24 + 3 is the fourth copy of the
    // first routine, MyMax_d.
    const TCandidateInsight& myMaxD = snapshot.Candidates[24 + 3];
    EXPECT_EQ(myMaxD.Name, "MyMax_d");
    EXPECT_EQ(myMaxD.Implementation, "MyMax");
    // The block starts 48 bytes into a line and the d copy lies 12 further on, at 60. Its 6 bytes
    // fill offsets 60 to 65 and so run past the end of a 64-byte line.
    EXPECT_EQ(myMaxD.Placement.OffsetInLine, 48u + 12u);
    EXPECT_EQ(myMaxD.Placement.Size, 6u);
    EXPECT_TRUE(myMaxD.Placement.CrossesLine);
    // Verdicts are kept per routine, not per copy, and WritesEbx is the last routine of the
    // listing that loads.
    EXPECT_EQ(snapshot.Verdicts.back().Implementation, "WritesEbx");

    Session.UnloadRoutines();
    EXPECT_TRUE(Session.LoadedRoutines().Copies().empty());
    EXPECT_EQ(Session.Insight().Snapshot().Candidates.size(), 24u);
}

TEST_F(LoadedRunsTest, AFileThatLoadsNothingIsSaidAndTheOthersStillLoad) {
    Files.Listings["none.txt"] = "# nothing yet\n";
    Files.Listings["taken.txt"] = "Max_TQW_Pas_1: c3\n";
    // The result is false as soon as one file loads nothing, even though mine.txt, between the two
    // bad ones, loads its three routines.
    EXPECT_FALSE(
        LoadCandidateFiles(Session, {"none.txt", "mine.txt", "taken.txt"}, Console, "kestle-bv"));
    EXPECT_EQ(Session.LoadedRoutines().Routines().size(), 3u);
    std::vector<std::string> lines;
    std::istringstream text(Console.str());
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // One line each for none.txt and taken.txt, and two for the routines refused from mine.txt.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "kestle-bv: No routine of file \"none.txt\" loads: it holds none.");
    EXPECT_EQ(lines.back(), "kestle-bv: No routine of file \"taken.txt\" loads: Max_TQW_Pas_1: "
                            "a built-in candidate has that name.");
}

// The copy is called under the guard first: what breaks the calling rule or
// faults fails with its reason, and the program goes on.
TEST_F(LoadedRunsTest, ValidationFailsWithWhatBrokeTheRoutine) {
    Session.LoadRoutines("mine.txt");
    Session.LoadRoutines(KESTLE_RUNAWAY_OBJECT);
    // WrongMax has cmovg (0f 4f) in place of cmovl (0f 4c), so it gives the minimum: for 1 and 2
    // it keeps 1. WritesEbx begins with mov %edx,%ebx (89 d3), and EBX belongs to the caller. The
    // letters vary so that different copies are tried.
    const std::pair<const char*, const char*> cases[] = {
        {"WrongMax_a", "it returned 1 for the maximum of 1 and 2"},
        {"WritesEbx_b", "it changed EBX"},
        {"FaultsLater_c", "it stopped with an invalid instruction"},
        {"WildStack_d", "it stopped with a memory fault"},
        {"RunsOffItsEnd_a", "it stopped with a breakpoint"},
    };
    for (const auto& [name, breach] : cases) {
        const TLoadedCopyOutcome outcome = Session.ValidateLoadedCopy(CopyIndex(name));
        EXPECT_FALSE(outcome.Passed) << name;
        EXPECT_EQ(outcome.Breach.value_or(""), breach) << name;
        // The last line is read straight after each validation, so it belongs to this copy
        // whatever the earlier ones added.
        EXPECT_EQ(Session.Report().Get(Session.Report().Count() - 1),
                  name + std::string("\tFailed"));
        // The copy must not stay active after it fails, or later calls through the global pointer
        // would run the broken routine.
        EXPECT_EQ(ActiveMaxFunction, LibraryMax) << name;
    }
    EXPECT_EQ(Display.Colours[TInfoBox::Valid], clResultRed);
}

// Routines that break the rule only on some inputs: the trial meets those
// of each sign, the checking row of validation the others, after any call.
// Nothing they leave reaches the program: the direction flag is clear and
// the next copy runs as before.
TEST_F(LoadedRunsTest, ValidationNamesABreachOnSomeInputsAndTheProgramGoesOn) {
    // EsiBothNegative ands the two values and loads ESI only if the sign bit survives: -1 and -2
    // reach it, -1 and 2 do not. DirectionEqualNegative runs std only when the values are equal
    // and negative. Both return the right maximum, so comparing results alone would not catch
    // them.
    Files.Listings["some.txt"] = "EsiBothNegative: 89c121d17905be4000000039d00f4cc2c3\n"
                                 "DirectionEqualNegative: 39d0750585c07901fd39d00f4cc2c3\n";
    Session.LoadRoutines("some.txt");
    Session.LoadRoutines(KESTLE_SOME_INPUTS_OBJECT);
    Session.LoadRoutines(KESTLE_RUNAWAY_OBJECT);
    const std::pair<const char*, const char*> cases[] = {
        {"EsiBothNegative_a", "it changed ESI"},
        {"DirectionEqualNegative_b", "it changed the direction flag"},
        {"EbxAtMinus100_a", "it changed EBX"},
        {"EsiAtMinus100_b", "it changed ESI"},
        {"EdiAtMinus100_c", "it changed EDI"},
        {"EbpAtMinus100_d", "it changed EBP"},
        {"EspAtMinus100_a", "it changed ESP"},
        {"DirectionAtMinus100_b", "it changed the direction flag"},
        {"WrongAtIntMin_c", "it returned 0 for the maximum of -2147483648 and -2147483648"},
    };
    for (const auto& [name, breach] : cases) {
        const TLoadedCopyOutcome outcome = Session.ValidateLoadedCopy(CopyIndex(name));
        EXPECT_FALSE(outcome.Passed) << name;
        EXPECT_EQ(outcome.Breach.value_or(""), breach) << name;
        EXPECT_EQ(Session.Report().Get(Session.Report().Count() - 1),
                  name + std::string("\tFailed"));
        // Read straight after the return, on the test's own thread, to show that the flag the copy
        // set was cleared again.
        EXPECT_EQ(__builtin_ia32_readeflags_u32() & DirectionFlag, 0u) << name;
        EXPECT_EQ(ActiveMaxFunction, LibraryMax) << name;
    }
    // A fault later in the ranges still ends only the copy.
    EXPECT_EQ(Session.ValidateLoadedCopy(CopyIndex("FaultsLater_d")).Breach.value_or(""),
              "it stopped with an invalid instruction");

    // Right on the benchmark's data, it runs; it is never ranked, after a Clear too.
    Session.Clear();
    // The a copy is benchmarked although it was the c copy that failed. One failed copy keeps its
    // whole routine out of the ranking, and that verdict has to survive the Clear above.
    EXPECT_TRUE(Session.BenchmarkLoadedCopy(CopyIndex("EdiAtMinus100_a")).Milliseconds);
    const TRanking ranking = Session.Insight().Snapshot().Ranking;
    EXPECT_TRUE(ranking.Entries.empty());
    EXPECT_EQ(ranking.Conclusion, "No benchmark runs yet");
    EXPECT_THAT(
        ranking.FailedValidation,
        testing::Contains(
            "EdiAtMinus100: not ranked: EdiAtMinus100_c failed validation (it changed EDI)"));
}

TEST_F(LoadedRunsTest, ABenchmarkNamesADirectionFlagLeftSetOnItsDataAndRecordsNothing) {
    // The fixture's section makes a single call with two equal values, which is too little here,
    // so a local session runs over all the data. It shares the fixture's Counters, which are
    // checked at the end.
    TSession session{Display, Platform(Counters), System, OnePassTimedSection};
    session.LoadRoutines(KESTLE_SOME_INPUTS_OBJECT);
    const auto& copies = session.LoadedRoutines().Copies();
    // CopyIndex searches the fixture's own session, so the copy is looked up by hand in this one.
    const auto copy = std::find_if(copies.begin(), copies.end(), [](const TLoadedCopy& each) {
        return each.DisplayName == "DirectionFarApart_a";
    });
    ASSERT_NE(copy, copies.end());
    // Taken after loading, so that the later comparison shows the failed benchmark itself added no
    // line.
    const int reportLines = session.Report().Count();

    const TLoadedCopyOutcome outcome =
        session.BenchmarkLoadedCopy(static_cast<std::size_t>(copy - copies.begin()));
    EXPECT_EQ(outcome.Breach.value_or(""), "it changed the direction flag");
    EXPECT_FALSE(outcome.Milliseconds);
    EXPECT_EQ(__builtin_ia32_readeflags_u32() & DirectionFlag, 0u);
    EXPECT_EQ(session.Report().Count(), reportLines);
    EXPECT_TRUE(session.Insight().Snapshot().Ranking.Entries.empty());
    EXPECT_EQ(Counters.Starts, Counters.Stops);
    EXPECT_EQ(ActiveMaxFunction, LibraryMax);
}

// The copies of a routine that timed out have its bytes: they are skipped,
// with the reason, and the batch waits one limit, not four.
TEST_F(LoadedRunsTest, OnceACopyTimesOutTheOtherCopiesOfItsRoutineAreSkipped) {
    Session.LoadRoutines(KESTLE_SOME_INPUTS_OBJECT);
    // The limit is in nanoseconds: 1'000'000'000 is the 1 s named in the reason below.
    Session.SetLoadedRunLimit(1'000'000'000);
    const std::vector<TLoadedCopyOutcome> outcomes = Session.ValidateLoadedCopies();
    // Keyed by name, so the checks do not depend on the order of the outcomes.
    std::map<std::string, TLoadedCopyOutcome> byName;
    for (const TLoadedCopyOutcome& outcome : outcomes)
        byName[outcome.Name] = outcome;
    const TLoadedCopyOutcome& first = byName.at("HangsAtMinus100_a");
    EXPECT_TRUE(first.TimedOut);
    EXPECT_FALSE(first.Skipped);
    EXPECT_EQ(first.Breach.value_or(""), "it did not return within 1 s");
    for (const char* name : {"HangsAtMinus100_b", "HangsAtMinus100_c", "HangsAtMinus100_d"}) {
        const TLoadedCopyOutcome& skipped = byName.at(name);
        EXPECT_TRUE(skipped.Skipped) << name;
        EXPECT_FALSE(skipped.Passed) << name;
        // A skipped copy's reason names the copy that really timed out, and the same text is
        // stored among the session's failures.
        EXPECT_EQ(skipped.Breach.value_or(""),
                  "HangsAtMinus100_a, a copy of the same routine, did not return within 1 s")
            << name;
        EXPECT_EQ(Session.LoadedFailures().at(name), *skipped.Breach);
    }
    // Another routine's copies still run.
    EXPECT_FALSE(byName.at("EbxAtMinus100_d").Skipped);
    EXPECT_EQ(byName.at("EbxAtMinus100_d").Breach.value_or(""), "it changed EBX");
}

TEST_F(LoadedRunsTest, ABenchmarkReportsAndRecordsTheCopyAsABuiltInsAndAFaultWritesNothing) {
    Session.LoadRoutines("mine.txt");
    Session.LoadRoutines(KESTLE_RUNAWAY_OBJECT);
    const TLoadedCopyOutcome ran = Session.BenchmarkLoadedCopy(CopyIndex("MyMax_c"));
    EXPECT_FALSE(ran.Breach);
    ASSERT_TRUE(ran.Milliseconds);
    const TLoadedCopyOutcome faulted = Session.BenchmarkLoadedCopy(CopyIndex("FaultsLater_a"));
    EXPECT_EQ(faulted.Breach.value_or(""), "it stopped with an invalid instruction");
    EXPECT_FALSE(faulted.Milliseconds);

    // Two benchmarks ran but only one line exists: the copy that faulted wrote none, and the
    // single run record below agrees.
    ASSERT_EQ(Session.Report().Count(), 1);
    const auto& copy = Session.LoadedRoutines().Copies()[CopyIndex("MyMax_c")];
    const std::string address = AddressText(copy.Function);
    // The report shows the address without its first seven characters, then the time, with tabs
    // between the three fields.
    EXPECT_EQ(Session.Report().Get(0),
              "MyMax_c\t" + address.substr(7) + "\t" + std::to_string(*ran.Milliseconds));
    // The c copy starts 8 bytes past a multiple of 16, so the last hex digit of its address is 8.
    EXPECT_EQ(std::stoul(address, nullptr, 16) % 16, 8u);
    ASSERT_EQ(Session.Insight().Runs().size(), 1u);
    const TRunRecord& run = Session.Insight().Runs()[0];
    EXPECT_EQ(run.CandidateName, "MyMax_c");
    EXPECT_EQ(run.ReportedName, "MyMax_c");
    const TInsightSnapshot snapshot = Session.Insight().Snapshot();
    // Goes from the run record back to its candidate, which shows that a loaded copy's run is
    // counted under its own name.
    const TCandidateInsight* candidate = CandidateOf(snapshot, run);
    ASSERT_NE(candidate, nullptr);
    EXPECT_EQ(candidate->Name, "MyMax_c");
    EXPECT_EQ(candidate->Runs, 1);
    EXPECT_EQ(snapshot.Ranking.Entries.at(0).Implementation, "MyMax");
}

// A fault in the timed run leaves no counters open behind it.
TEST_F(LoadedRunsTest, ACopyThatFaultsWhileCountedClosesItsCounters) {
    // The global counters keep their counts between tests, and the timed section compares them, so
    // they start again from zero.
    CountersOfTheTimedRun = {};
    TSession session{Display, Platform(CountersOfTheTimedRun), System, CountedCallTimedSection};
    session.LoadRoutines(KESTLE_RUNAWAY_OBJECT);
    const auto& copies = session.LoadedRoutines().Copies();
    const auto copy = std::find_if(copies.begin(), copies.end(), [](const TLoadedCopy& loaded) {
        return loaded.DisplayName == "FaultsLater_a";
    });
    ASSERT_NE(copy, copies.end());
    const TLoadedCopyOutcome faulted =
        session.BenchmarkLoadedCopy(static_cast<std::size_t>(copy - copies.begin()));
    EXPECT_EQ(faulted.Breach.value_or(""), "it stopped with an invalid instruction");
    EXPECT_EQ(CountersOfTheTimedRun.Starts, 1);
    // Starts at 1 shows the fault came in the counted run; Stops at 1 shows the counters were
    // closed although the routine never returned normally.
    EXPECT_EQ(CountersOfTheTimedRun.Stops, 1) << "the counters stayed open";
}

// Validated first, a copy's benchmark still ends well: the report keeps the
// validation line unsorted and the side panel as it was, alone or in turn.
TEST_F(LoadedRunsTest, ABenchmarkAfterAValidationOfTheCopyLeavesTheReportUnsorted) {
    Session.LoadRoutines("mine.txt");
    const std::size_t copy = CopyIndex("MyMax_a");
    // A validation line has two fields, name and result, where a benchmark line has three, so the
    // report now holds lines of both kinds.
    Session.Report().Add("MyMax_a\tPassed"); // as its validation leaves it
    const TLoadedCopyOutcome single = Session.BenchmarkLoadedCopy(copy);
    EXPECT_TRUE(single.Milliseconds);
    const std::vector<TLoadedCopyOutcome> all = Session.BenchmarkLoadedCopies();
    EXPECT_TRUE(all.at(0).Milliseconds);
    EXPECT_EQ(Session.Report().Get(0), "MyMax_a\tPassed");
    // WrongMax and WritesEbx fail in the batch and add no lines, which leaves 1 + 1 + 4. The
    // validation line is not a run, hence five runs below.
    EXPECT_EQ(Session.Report().Count(), 6) << "the validation, one benchmark, then MyMax's four";
    EXPECT_EQ(Session.Insight().Runs().size(), 5u);
    EXPECT_EQ(Display.Text(TInfoBox::MaxSpreadBenchPercentage), "");
}

// Their lines go to their own log; the log of the 24 takes none of them.
TEST_F(LoadedRunsTest, TheLoadedCopiesBlockGoesToTheirOwnLogAndTheDocumentListsThem) {
    Files.Listings["one.txt"] = "MyMax: 39 d0 0f 4c c2 c3\nWritesEbx: 89 d3 39 d0 0f 4c c2 c3\n";
    Session.LoadRoutines("one.txt");
    const std::vector<TLoadedCopyOutcome> outcomes = Session.BenchmarkLoadedCopies();
    ASSERT_EQ(outcomes.size(), 8u);
    // With two routines of four copies, indexes 0 to 3 are MyMax and 4 is WritesEbx_a.
    EXPECT_EQ(outcomes[4].Breach.value_or(""), "it changed EBX");
    // Runs the built-in candidates, so that both logs exist and each can be searched for the
    // other's lines.
    Session.BenchmarkAll();

    EXPECT_EQ(Session.OwnFileNames().BenchmarkFileName, "Benchmark_Own.txt");
    const std::string& own = LogFiles.Files.at("Benchmark_Own.txt");
    const std::string& builtIn = LogFiles.Files.at("Benchmark.txt");
    // The tab ends the name, and the line break put before it in the first check ties the match to
    // the start of a line.
    for (const char* name : {"MyMax_a\t", "MyMax_d\t"}) {
        EXPECT_THAT(own, HasSubstr(std::string("\r\n") + name));
        EXPECT_THAT(builtIn, testing::Not(HasSubstr(name)));
    }
    EXPECT_THAT(own, testing::Not(HasSubstr("WritesEbx")));
    EXPECT_THAT(own, testing::Not(HasSubstr("Max_ZRN")));
    EXPECT_THAT(builtIn, HasSubstr("\r\nMax_ZRN_IA32_1_a\t"));

    // A copy that failed is missing from the log but still listed in the document, with its
    // reason.
    const std::string json = BatchJson(BatchResultOf(Session, TRunKind::rkBenchmark));
    EXPECT_THAT(json, HasSubstr("\"loaded\": ["));
    EXPECT_THAT(json, HasSubstr("\"name\": \"WritesEbx_a\",")) << "listed, with no runs";
    EXPECT_THAT(json, HasSubstr("\"failure\": \"it changed EBX\""));
    EXPECT_THAT(json, HasSubstr("\"file\": \"one.txt\",\n            \"routine\": \"MyMax\",\n"
                                "            \"bytes\": \"39d00f4cc2c3\",\n"
                                "            \"copy\": \"b\",\n"));

    // -C deletes both logs of the loaded copies with those of the 24.
    TCommandLineSwitches clear;
    clear.ClearLogs = true;
    Session.ClearLogsAndChooseBatch(clear);
    // Both logs were written above, so an empty file system proves that both were deleted.
    EXPECT_TRUE(LogFiles.Files.empty());
}

} // namespace
