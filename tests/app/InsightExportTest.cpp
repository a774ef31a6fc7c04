/*
 * Checks the CSV and JSON exports of the recorded runs. Runs are added to a records object, a
 * snapshot is taken of it, and the snapshot goes with a machine description and an export moment
 * to the two writers, whose output is compared with exact text or parsed back. The block's
 * address, the clock and, where local times are checked, the time zone are fixed, so the expected
 * offsets, stamps and ratios can be worked out by hand. Several tests check the same figure in
 * both formats, so a change to one writer usually needs the other to follow.
 */
#include "app/InsightExport.h"
#include "tests/support/FakeUserLocale.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Second = 1'000'000'000;

// The exports' times carry the offset from UTC: a zone an hour east of it,
// whatever this machine's, and without daylight saving.
class TZoneScope {
public:
    // The value is copied into a string because the pointer from getenv may no longer hold after
    // setenv. In the POSIX notation the sign counts westward, so "CET-1" lies an hour east of UTC,
    // and naming no second zone rules out daylight saving.
    explicit TZoneScope(const char* zone) {
        if (const char* before = std::getenv("TZ"))
            Before = before;
        setenv("TZ", zone, 1);
        // The C library keeps its own idea of the zone; tzset makes it read the changed variable.
        tzset();
    }
    // An unset variable is not the same as an empty one, so the absence is remembered and restored
    // with unsetenv. Otherwise the zone would leak into later tests of the process.
    ~TZoneScope() {
        if (Before)
            setenv("TZ", Before->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the environment a second time, at a moment of its own.
    TZoneScope(const TZoneScope&) = delete;
    TZoneScope& operator=(const TZoneScope&) = delete;

private:
    std::optional<std::string> Before;
};

// Exported at 14:05:09 local time, 100 s into the monotonic clock's count.
const TExportMoment Moment{{{2026, 12, 22}, {14, 5, 9}}, 100 * Second};

// The block at 48 modulo 64, where the third ZRN copy crosses a line.
constexpr std::uint32_t BlockAt48 = 0x08049030;
// Positions in the candidate table, which the exported line map follows as well.
constexpr int ZrnC = 10, RtlA = 0;

// The quotes and commas in the processor's name are there on purpose: they must pass unchanged
// through a CSV comment line and be escaped in JSON.
const TMachineDescription Machine{"kestle-bv",
                                  "1.8.1",
                                  "R- Q- O+",
                                  "Debian GNU/Linux 12",
                                  "Zen 2, 2994 MHz, \"4 cores\"",
                                  "AMD, MMX, SSE, SSE2"};

// Two runs as they were taken: one with slice figures, one on a processor
// whose counter does not tick evenly and where the load could not be read.
TInsightSnapshot RecordedRuns() {
    const TFakeUserLocale locale;
    TInsightRecords records{locale, LineMapAt(BlockAt48)};
    TRunRecord crossing;
    crossing.CandidateIndex = ZrnC;
    crossing.CandidateName = "Max_ZRN_IA32_1_c";
    // The address is 140 bytes into the block: 0xBC is 188, and 188 - 128 = 60. With a size of 6
    // the routine covers offsets 60 to 65 and so crosses the line at 64.
    crossing.Address = 0x080490BC;
    crossing.Milliseconds = 1032;
    // In order: best slice, median slice, interference, ticks per call and ticks per nanosecond,
    // as the columns of the expected row show.
    crossing.Slices = TSliceFigures{0.448, 0.4575, 0.03125, 1.344, 2.994};
    crossing.Slices->Cycles = TCoreCycles{1.3413, 2.9941};
    crossing.Counters = TCounterFigures{4.0212, 9.0005, 0.0013};
    crossing.LoadAverageAtStart = 0.52;
    // A run holds monotonic time, and the export moment ties that count to the wall clock: 100 -
    // 40 = 60 s before 14:05:09 is 14:04:09.
    crossing.StartNanoseconds = 40 * Second; // a minute before the export
    records.Add(crossing);
    TRunRecord plain;
    plain.CandidateIndex = RtlA;
    plain.CandidateName = "Max_RTL_IA32_1_a";
    plain.Address = BlockAt48;
    plain.Milliseconds = 812;
    // 14:05:09 less 29.4 s is 14:04:39.6, which the exports round to 14:04:40 instead of cutting
    // it to 39.
    plain.StartNanoseconds = 70 * Second + 600'000'000; // 29.4 s before
    records.Add(plain);
    return records.Snapshot();
}

TEST(InsightExportTest, CsvHoldsTheMachineInCommentsThenOneRowPerRunWithItsPlace) {
    const TZoneScope zone("CET-1");
    const QByteArray csv = RunsCsv(RecordedRuns(), Machine, Moment);
    // The whole text is compared, so a new column, another order or a changed line end fails here.
    // The run without slice figures is ranked by its total time: 812 ms becomes 1.35346868 ns per
    // call, some 600 million calls, and 1.35346868 / 0.448 = 3.021135447. Its own missing figures
    // stay empty fields, so the columns keep their places.
    EXPECT_EQ(csv.toStdString(),
              "# program: kestle-bv\r\n"
              "# version: 1.8.1\r\n"
              "# build: R- Q- O+\r\n"
              "# os: Debian GNU/Linux 12\r\n"
              "# cpu: Zen 2, 2994 MHz, \"4 cores\"\r\n"
              "# features: AMD, MMX, SSE, SSE2\r\n"
              "# exported: 2026-12-22T14:05:09+01:00\r\n"
              "# ranking: rank,implementation,median_best_slice_ns_per_call,runs,against_next,"
              "next_median_ratio,next_p_value,next_ratio,next_ratio_low,next_ratio_high\r\n"
              "# ranking: 1,Max_ZRN_IA32_1,0.448,1,too few runs,3.021135447,1,3.021135447,,\r\n"
              "# ranking: 2,Max_RTL_IA32_1,1.35346868,1,,,,,,\r\n"
              "# copies: implementation,slower_copy,faster_copy,slower_crosses_64_byte_line,"
              "faster_crosses_64_byte_line,slower_runs,faster_runs,verdict,median_ratio,p_value,"
              "ratio,ratio_low,ratio_high\r\n"
              "sequence,candidate,implementation,copy,address,offset_mod_64,crosses_64_byte_line,"
              "crosses_32_byte_boundary,milliseconds,best_slice_ns_per_call,"
              "median_slice_ns_per_call,interference,ticks_per_call,ticks_per_ns,"
              "best_slice_cycles_per_call,core_clock_ghz,counted_cycles_per_call,"
              "instructions_per_call,branch_misses_per_call,load_average_at_start,started_at\r\n"
              "1,Max_ZRN_IA32_1_c,Max_ZRN_IA32_1,c,080490BC,60,1,1,1032,0.448,0.4575,0.03125,"
              "1.344,2.994,1.3413,2.9941,4.0212,9.0005,0.0013,0.52,2026-12-22T14:04:09+01:00\r\n"
              "2,Max_RTL_IA32_1_a,Max_RTL_IA32_1,a,08049030,48,0,0,812,,,,,,,,,,,,"
              "2026-12-22T14:04:40+01:00\r\n");
}

TEST(InsightExportTest, CsvQuotesFieldsThatHoldCommasQuotesOrLineBreaks) {
    // Quotes inside a field are doubled and the field is wrapped in quotes; a lone carriage return
    // needs wrapping as much as a line feed does. A space alone does not, as the last case shows.
    const struct {
        const char* Name;
        const char* Field;
    } cases[] = {
        {"odd, \"quoted\" name", "\"odd, \"\"quoted\"\" name\""},
        {"say \"a\"", "\"say \"\"a\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"two\rlines", "\"two\rlines\""},
        {"plain name", "plain name"},
    };
    for (const auto& c : cases) {
        TInsightSnapshot snapshot = RecordedRuns();
        // Just the name is replaced. The implementation's name in the next column comes out
        // unchanged, since it does not depend on this text, and it closes the search pattern.
        snapshot.Runs[1].CandidateName = c.Name;
        const std::string csv = RunsCsv(snapshot, Machine, Moment).toStdString();
        EXPECT_NE(csv.find("\r\n2," + std::string(c.Field) + ",Max_RTL_IA32_1,"), std::string::npos)
            << csv;
    }
}

// The first Benchmark after start times the library's routine, which lies
// outside the block: its row has the address that was timed and no copy.
TEST(InsightExportTest, ARunOfNoCandidateKeepsTheAddressThatWasTimed) {
    const TFakeUserLocale locale;
    TInsightRecords records{locale, LineMapAt(BlockAt48)};
    TRunRecord library;
    library.CandidateIndex = NotACandidate;
    library.CandidateName = std::string(LibraryRoutineName);
    library.Address = 0x0804F2A0;
    library.Milliseconds = 790;
    records.Add(library);
    const TInsightSnapshot snapshot = records.Snapshot();

    const std::string csv = RunsCsv(snapshot, Machine, Moment).toStdString();
    // 0xA0 is 160, and 160 - 128 gives the offset 32. Both crossing fields stay empty, as do the
    // implementation and the copy. No start time was set, so the last field is empty too.
    EXPECT_NE(csv.find("\r\n1,LibraryMax,,,0804F2A0,32,,,790,,,,,,,,,,,,\r\n"), std::string::npos)
        << csv;
    const QJsonObject run = QJsonDocument::fromJson(RunsJson(snapshot, Machine, Moment))
                                .object()["runs"]
                                .toArray()[0]
                                .toObject();
    EXPECT_EQ(run["candidate"].toString(), QStringLiteral("LibraryMax"));
    EXPECT_EQ(run["address"].toString(), QStringLiteral("0804F2A0"));
}

TEST(InsightExportTest, JsonHoldsTheMachineTheWholeLineMapAndTheRuns) {
    // The stamps below carry an offset, so the zone must be in place before the export is made and
    // last until the end of the test.
    const TZoneScope zone("CET-1");
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(RunsJson(RecordedRuns(), Machine, Moment), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = document.object();

    EXPECT_EQ(root["machine"]["cpu"].toString(), QStringLiteral("Zen 2, 2994 MHz, \"4 cores\""));
    EXPECT_EQ(root["machine"]["build"].toString(), QStringLiteral("R- Q- O+"));
    EXPECT_EQ(root["exported"].toString(), QStringLiteral("2026-12-22T14:05:09+01:00"));

    const QJsonArray lineMap = root["lineMap"].toArray();
    // The map lists each candidate, whether it was run or not, while the runs below number just
    // two.
    ASSERT_EQ(lineMap.size(), 24);
    const QJsonObject zrnC = lineMap[ZrnC].toObject();
    EXPECT_EQ(zrnC["candidate"].toString(), QStringLiteral("Max_ZRN_IA32_1_c"));
    EXPECT_EQ(zrnC["address"].toString(), QStringLiteral("080490BC"));
    EXPECT_EQ(zrnC["offsetMod64"].toInt(), 60);
    EXPECT_EQ(zrnC["size"].toInt(), 6);
    EXPECT_TRUE(zrnC["crosses64ByteLine"].toBool());
    EXPECT_FALSE(lineMap[RtlA]["crosses64ByteLine"].toBool());

    const QJsonArray runs = root["runs"].toArray();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0]["sequence"].toInt(), 1);
    EXPECT_EQ(runs[0]["address"].toString(), QStringLiteral("080490BC"));
    EXPECT_EQ(runs[0]["milliseconds"].toInt(), 1032);
    EXPECT_DOUBLE_EQ(runs[0]["bestSliceNsPerCall"].toDouble(), 0.448);
    EXPECT_DOUBLE_EQ(runs[0]["interference"].toDouble(), 0.03125);
    EXPECT_DOUBLE_EQ(runs[0]["bestSliceCyclesPerCall"].toDouble(), 1.3413);
    EXPECT_DOUBLE_EQ(runs[0]["coreClockGHz"].toDouble(), 2.9941);
    EXPECT_DOUBLE_EQ(runs[0]["instructionsPerCall"].toDouble(), 9.0005);
    EXPECT_DOUBLE_EQ(runs[0]["loadAverageAtStart"].toDouble(), 0.52);
    EXPECT_EQ(runs[0]["startedAt"].toString(), QStringLiteral("2026-12-22T14:04:09+01:00"));
    EXPECT_EQ(runs[1]["candidate"].toString(), QStringLiteral("Max_RTL_IA32_1_a"));
    // A missing key would yield an undefined value, for which isNull is false. The keys must
    // therefore be present with null, so a reader finds the same fields in each run.
    for (const char* absent :
         {"bestSliceNsPerCall", "medianSliceNsPerCall", "interference", "ticksPerCall",
          "ticksPerNanosecond", "bestSliceCyclesPerCall", "coreClockGHz", "loadAverageAtStart"})
        EXPECT_TRUE(runs[1][absent].isNull()) << absent;

    const QJsonObject ranking = root["ranking"].toObject();
    EXPECT_DOUBLE_EQ(ranking["tieMargin"].toDouble(), 0.03);
    const QJsonArray fastestFirst = ranking["fastestFirst"].toArray();
    ASSERT_EQ(fastestFirst.size(), 2);
    EXPECT_EQ(fastestFirst[0]["implementation"].toString(), QStringLiteral("Max_ZRN_IA32_1"));
    EXPECT_DOUBLE_EQ(fastestFirst[0]["medianBestSliceNsPerCall"].toDouble(), 0.448);
    EXPECT_EQ(fastestFirst[0]["runs"].toInt(), 1);
    EXPECT_EQ(fastestFirst[0]["againstNext"]["verdict"].toString(), QStringLiteral("too few runs"));
    EXPECT_EQ(fastestFirst[0]["againstNext"]["runsOfEachToShow"].toInt(), 5);
    // The CSV rounds to ten digits while JSON keeps the full number, so the comparison allows a
    // small tolerance.
    EXPECT_NEAR(fastestFirst[0]["againstNext"]["ratio"].toDouble(), 3.021135447, 1e-9);
    EXPECT_TRUE(fastestFirst[0]["againstNext"]["ratioLow"].isNull());
    EXPECT_TRUE(fastestFirst[0]["againstNext"]["ratioHigh"].isNull());
    // The last in the ranking has no next one to be judged against.
    EXPECT_TRUE(fastestFirst[1]["againstNext"].isNull());
    // Six implementations less the two that have runs.
    EXPECT_EQ(ranking["withoutRuns"].toArray().size(), 4);
}

struct TCandidateRuns {
    int Index;
    const char* Name;
    std::vector<double> BestSlices; // one run of each
};

// Builds a snapshot in which the slice figures alone tell the candidates apart.
TInsightSnapshot SnapshotOfBestSlices(const std::vector<TCandidateRuns>& candidates) {
    const TFakeUserLocale locale;
    TInsightRecords records{locale, LineMapAt(BlockAt48)};
    for (const TCandidateRuns& candidate : candidates)
        for (double figure : candidate.BestSlices) {
            TRunRecord run;
            run.CandidateIndex = candidate.Index;
            run.CandidateName = candidate.Name;
            // The same total for each run, so a ranking that wrongly used milliseconds would find
            // no difference. The best and the median slice are equal as well.
            run.Milliseconds = 900;
            run.Slices = TSliceFigures{figure, figure, 0, 1, 3};
            records.Add(run);
        }
    return records.Snapshot();
}

// Five runs of each, wholly apart: the verdict against the next carries its
// Hodges-Lehmann ratio and interval beside the p-value, in both exports. With
// five and five the interval runs from the 3rd smallest of the 25 ratios to
// the 3rd largest.
TEST(InsightExportTest, TheRankingsVerdictsCarryTheirRatioAndInterval) {
    const TInsightSnapshot snapshot =
        SnapshotOfBestSlices({{ZrnC, "Max_ZRN_IA32_1_c", {0.40, 0.41, 0.42, 0.43, 0.44}},
                              {RtlA, "Max_RTL_IA32_1_a", {0.50, 0.51, 0.52, 0.53, 0.54}}});
    const std::string csv = RunsCsv(snapshot, Machine, Moment).toStdString();
    // The medians are 0.42 and 0.52, and 0.52 / 0.42 = 1.238095238. The same number appears twice
    // because here the median of the 25 ratios equals the ratio of the medians.
    EXPECT_NE(csv.find("# ranking: 1,Max_ZRN_IA32_1,0.42,5,differs,1.238095238,0.007936507937,"
                       "1.238095238,1.162790698,1.317073171\r\n"),
              std::string::npos)
        << csv;
    const QJsonObject ranking =
        QJsonDocument::fromJson(RunsJson(snapshot, Machine, Moment)).object()["ranking"].toObject();
    const QJsonObject next =
        ranking["fastestFirst"].toArray()[0].toObject()["againstNext"].toObject();
    EXPECT_EQ(next["verdict"].toString(), QStringLiteral("differs"));
    EXPECT_DOUBLE_EQ(next["ratio"].toDouble(), 0.52 / 0.42);
    // The smallest ratios are 0.50 / 0.44, 0.51 / 0.44 and 0.50 / 0.43, so the third is 1.1628.
    // From the top they are 0.54 / 0.40, 0.53 / 0.40 and 0.54 / 0.41, so the third is 1.3171.
    EXPECT_DOUBLE_EQ(next["ratioLow"].toDouble(), 0.50 / 0.43);
    EXPECT_DOUBLE_EQ(next["ratioHigh"].toDouble(), 0.54 / 0.41);
    // Ten runs can be split into two groups of five in 252 ways. A complete separation is one of
    // them in each direction, hence 2 / 252.
    EXPECT_DOUBLE_EQ(next["pValue"].toDouble(), 2.0 / 252);
}

// Copy c, crossing a line, five runs wholly apart from copy a's, and copy b
// with one run: each pair of copies the window judges is listed with its
// verdict, ratio and interval, or says that its runs are too few.
TEST(InsightExportTest, TheCopiesVerdictsCarryTheirRatioAndInterval) {
    constexpr int ZrnA = 8, ZrnB = 9;
    const TInsightSnapshot snapshot =
        SnapshotOfBestSlices({{ZrnA, "Max_ZRN_IA32_1_a", {0.40, 0.41, 0.42, 0.43, 0.44}},
                              {ZrnB, "Max_ZRN_IA32_1_b", {0.45}},
                              {ZrnC, "Max_ZRN_IA32_1_c", {0.50, 0.51, 0.52, 0.53, 0.54}}});
    const std::string csv = RunsCsv(snapshot, Machine, Moment).toStdString();
    // The slower copy of a pair comes first. One run against five can fall in six places, so even
    // a run beyond all the others gives 2 / 6 = 0.3333 and no interval. The column header closes
    // the pattern, which proves that no further pair follows.
    EXPECT_NE(csv.find("# copies: Max_ZRN_IA32_1,b,a,0,0,1,5,too few runs,1.071428571,"
                       "0.3333333333,1.071428571,,\r\n"
                       "# copies: Max_ZRN_IA32_1,c,a,1,0,5,5,differs,1.238095238,0.007936507937,"
                       "1.238095238,1.162790698,1.317073171\r\n"
                       "# copies: Max_ZRN_IA32_1,c,b,1,0,5,1,too few runs,1.155555556,"
                       "0.3333333333,1.155555556,,\r\nsequence,"),
              std::string::npos)
        << csv;

    const QJsonArray verdicts = QJsonDocument::fromJson(RunsJson(snapshot, Machine, Moment))
                                    .object()["copyVerdicts"]
                                    .toArray();
    // Each implementation has an entry, also one without runs, so a position here follows the
    // candidate table and not the speed.
    ASSERT_EQ(verdicts.size(), 6);
    const QJsonObject rtl = verdicts[0].toObject();
    EXPECT_EQ(rtl["implementation"].toString(), QStringLiteral("Max_RTL_IA32_1"));
    EXPECT_EQ(rtl["verdict"].toString(), QStringLiteral("too few runs"));
    EXPECT_TRUE(rtl["pairs"].toArray().isEmpty());
    const QJsonObject zrn = verdicts[2].toObject();
    EXPECT_EQ(zrn["implementation"].toString(), QStringLiteral("Max_ZRN_IA32_1"));
    // One pair that differs settles the verdict of the implementation, although the other two
    // pairs have too few runs.
    EXPECT_EQ(zrn["verdict"].toString(), QStringLiteral("copies differ"));
    EXPECT_EQ(zrn["runsOfEachToShow"].toInt(), 5);
    const QJsonArray pairs = zrn["pairs"].toArray();
    ASSERT_EQ(pairs.size(), 3);
    // The pairs keep the order of the CSV lines: b with a, c with a, c with b.
    const QJsonObject apart = pairs[1].toObject();
    EXPECT_EQ(apart["slowerCopy"].toString(), QStringLiteral("c"));
    EXPECT_EQ(apart["fasterCopy"].toString(), QStringLiteral("a"));
    EXPECT_TRUE(apart["slowerCrosses64ByteLine"].toBool());
    EXPECT_FALSE(apart["fasterCrosses64ByteLine"].toBool());
    EXPECT_EQ(apart["slowerRuns"].toInt(), 5);
    EXPECT_EQ(apart["verdict"].toString(), QStringLiteral("differs"));
    EXPECT_DOUBLE_EQ(apart["ratio"].toDouble(), 0.52 / 0.42);
    EXPECT_DOUBLE_EQ(apart["ratioLow"].toDouble(), 0.50 / 0.43);
    EXPECT_DOUBLE_EQ(apart["ratioHigh"].toDouble(), 0.54 / 0.41);
    EXPECT_DOUBLE_EQ(apart["pValue"].toDouble(), 2.0 / 252);
    const QJsonObject few = pairs[0].toObject();
    EXPECT_EQ(few["verdict"].toString(), QStringLiteral("too few runs"));
    EXPECT_TRUE(few["ratioLow"].isNull());
    EXPECT_TRUE(few["ratioHigh"].isNull());
}

TEST(InsightExportTest, ExportsAtALineOffsetRecordItAndHoldOnlyItsRuns) {
    const TFakeUserLocale locale;
    TInsightRecords records{locale, LineMapAt(BlockAt48)};
    TRunRecord asLinked;
    asLinked.CandidateIndex = ZrnC;
    asLinked.CandidateName = "Max_ZRN_IA32_1_c";
    asLinked.Address = 0x080490BC;
    asLinked.Milliseconds = 1032;
    records.Add(asLinked);
    // The block moved to 0: copy c now lies clear of the line.
    records.PlaceBlock(TBlockPlacement::bpLineOffset0, LineMapAt(BlockAt48 - 48));
    TRunRecord placed = asLinked;
    // The block now starts at 0x08049000, and the copy keeps its distance of 140 bytes. 140 - 128
    // = 12, so its six bytes end at offset 17, short of the boundaries at 32 and 64.
    placed.Address = 0x0804908C;
    placed.Milliseconds = 815;
    records.Add(placed);
    const TInsightSnapshot snapshot = records.Snapshot();

    const std::string csv = RunsCsv(snapshot, Machine, Moment).toStdString();
    EXPECT_NE(csv.find("# block: offset 0 in a 64-byte line\r\n"
                       "# ranking: rank,"),
              std::string::npos)
        << csv;
    EXPECT_NE(
        csv.find("\r\n2,Max_ZRN_IA32_1_c,Max_ZRN_IA32_1,c,0804908C,12,0,0,815,,,,,,,,,,,,\r\n"),
        std::string::npos)
        << csv;
    // The time of the run made as linked must not appear, or figures of two placements would be
    // mixed in one table.
    EXPECT_EQ(csv.find(",1032,"), std::string::npos) << csv;

    const QJsonObject root = QJsonDocument::fromJson(RunsJson(snapshot, Machine, Moment)).object();
    // The fallback of -1 matters: with the usual fallback of 0, a null or missing value would pass
    // for offset 0.
    EXPECT_EQ(root["blockLineOffset"].toInt(-1), 0);
    EXPECT_EQ(root["lineMap"][ZrnC]["offsetMod64"].toInt(), 12);
    const QJsonArray runs = root["runs"].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0]["milliseconds"].toInt(), 815);
    // As linked there is no chosen offset, and null keeps that apart from an offset of 0.
    EXPECT_TRUE(QJsonDocument::fromJson(RunsJson(RecordedRuns(), Machine, Moment))
                    .object()["blockLineOffset"]
                    .isNull());
}

} // namespace
