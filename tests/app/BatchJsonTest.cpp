/*
 * Checks the JSON document written for a batch of runs, from one recorded batch that each test
 * builds afresh and may alter. Two tests parse the text with Qt's reader and look at values.
 * Layout, key order and the entry of a loaded copy are compared as raw text, since a parsed object
 * no longer shows them. The last test sends the document and the log block of the same batch
 * through the log comparison and expects a single run to come out.
 */
#include "session/BatchJson.h"
#include "judge/ComparisonExport.h"
#include "judge/LogComparison.h"

#include "tests/support/MemoryLogReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The block at 48 modulo 64, where the third ZRN copy crosses a line.
constexpr std::uint32_t BlockAt48 = 0x08049030;
// Each number serves twice: as the record's candidate index and as the subscript into the
// document's candidates array, so the two orders must stay the same.
constexpr int ZrnA = 8, ZrnC = 10;

// Returns a new value on each call, so a test can change its copy without touching another's.
TBatchResult RecordedBatch() {
    TRunRecord zrnA;
    zrnA.CandidateIndex = ZrnA;
    zrnA.CandidateName = "Max_ZRN_IA32_1_a";
    zrnA.ReportedName = "Max_ZRN_IA32_1_a";
    zrnA.Address = 0x08049050;
    zrnA.Milliseconds = 812;
    // The figures agree with each other: 0.362 ns at 3.0 ticks per nanosecond is 1.086 ticks, and
    // at 3.3 GHz it is 1.1946 cycles. Change them together.
    zrnA.Slices = TSliceFigures{0.362, 0.369, 0.125, 1.086, 3.0};
    zrnA.Slices->Cycles = TCoreCycles{1.1946, 3.3};
    // A copy of the first record, so what is not overwritten below stays, the run's address
    // 08049050 among it.
    TRunRecord zrnC = zrnA;
    zrnC.CandidateIndex = ZrnC;
    zrnC.CandidateName = "Max_ZRN_IA32_1_c";
    zrnC.ReportedName = "Max_ZRN_IA32_1_c";
    zrnC.Milliseconds = 1032;
    // Without slices, the seven figures drawn from them have to come out as null in the document.
    zrnC.Slices.reset();
    // The first run of a batch started with the program times the library's
    // routine under the first candidate's name.
    TRunRecord library;
    // This index points to no row of the candidates, which leaves the reported name as the way to
    // the entry where the run belongs.
    library.CandidateIndex = NotACandidate;
    library.CandidateName = "LibraryMax";
    library.ReportedName = "Max_RTL_IA32_1_a";
    library.Address = 0x08051A40;
    library.Milliseconds = 1303;
    // The offset 48 and the line map must agree: 0x08049030 ends in 0x30, which is 48 modulo 64.
    // The report lines hold two outcomes for the first ZRN copy, Failed and then Passed, and none
    // for the third.
    return {TRunKind::rkBenchmark,
            {"22.12.2026", "07:12:12", "kestle-bv", "1.8.1", "R- Q- O+", "Linux 6.1",
             "AMD EPYC, 2445.4 MHz", "AMD MMX SSE"},
            TBlockPlacement::bpLineOffset48,
            48,
            LineMapAt(BlockAt48),
            {library, zrnA, zrnC},
            {"Max_RTL_IA32_1_a\t0\t1303", "Max_ZRN_IA32_1_a\t8\t812", "Max_ZRN_IA32_1_c\tC\t1032",
             "Max_ZRN_IA32_1_a\tFailed", "Max_ZRN_IA32_1_a\tPassed"},
            {}};
}

TEST(BatchJsonTest, MachinePlacementAndEachCandidate) {
    // The text goes through Qt's parser, so these checks hold whatever the spacing and key order.
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromStdString(BatchJson(RecordedBatch()))).object();
    EXPECT_EQ(document["format"].toInt(), 2);
    EXPECT_EQ(document["run"].toString(), "benchmark");
    EXPECT_EQ(document["program"].toString(), "kestle-bv");
    EXPECT_EQ(document["version"].toString(), "1.8.1");
    EXPECT_EQ(document["build"].toString(), "R- Q- O+");
    EXPECT_EQ(document["os"].toString(), "Linux 6.1");
    EXPECT_EQ(document["cpu"].toString(), "AMD EPYC, 2445.4 MHz");
    EXPECT_EQ(document["features"].toString(), "AMD MMX SSE");
    EXPECT_EQ(document["date"].toString(), "22.12.2026");
    EXPECT_EQ(document["time"].toString(), "07:12:12");
    EXPECT_EQ(document["placement"].toString(), "line offset 48");
    EXPECT_EQ(document["blockOffsetMod64"].toInt(), 48);
    // As linked the linker chose the offset, which the document names beside.
    TBatchResult linked = RecordedBatch();
    // Only the two placement fields change. The line map still starts at offset 48, so the 32
    // expected below shows that the figure comes from BlockLineOffset and not from the map.
    linked.Placement = TBlockPlacement::bpAsLinked;
    linked.BlockLineOffset = 32;
    const QJsonObject linkedDocument =
        QJsonDocument::fromJson(QByteArray::fromStdString(BatchJson(linked))).object();
    EXPECT_EQ(linkedDocument["placement"].toString(), "as linked");
    EXPECT_EQ(linkedDocument["blockOffsetMod64"].toInt(), 32);

    const QJsonArray candidates = document["candidates"].toArray();
    // Every candidate has an entry, though only three runs were recorded. The assertion also
    // guards the subscripts used below.
    ASSERT_EQ(candidates.size(), 24);
    const QJsonObject zrnA = candidates[ZrnA].toObject();
    EXPECT_EQ(zrnA["name"].toString(), "Max_ZRN_IA32_1_a");
    EXPECT_EQ(zrnA["milliseconds"].toInt(), 812);
    // Addresses are texts of eight hexadecimal digits in upper case, without a prefix.
    EXPECT_EQ(zrnA["runs"].toArray()[0].toObject()["address"].toString(), "08049050");
    // The last validation line of the candidate is its outcome.
    EXPECT_EQ(zrnA["validation"].toString(), "Passed");
    const QJsonObject run = zrnA["runs"].toArray()[0].toObject();
    EXPECT_DOUBLE_EQ(run["bestSliceNsPerCall"].toDouble(), 0.362);
    EXPECT_DOUBLE_EQ(run["interference"].toDouble(), 0.125);
    // The record never sets a load average. A missing key would read as undefined, for which
    // isNull is false, so this also proves that the key is written.
    EXPECT_TRUE(run["loadAverageAtStart"].isNull());

    const QJsonObject zrnC = candidates[ZrnC].toObject();
    // The entry's own address comes from the line map, not from the run, which was recorded at
    // 08049050.
    EXPECT_EQ(zrnC["address"].toString(), "080490BC");
    // 0xBC is 188, and 188 - 2 * 64 = 60. Only four bytes of the line are left there, so a longer
    // routine runs into the next one.
    EXPECT_EQ(zrnC["offsetMod64"].toInt(), 60);
    EXPECT_TRUE(zrnC["crosses64ByteLine"].toBool());
    const QJsonObject withoutSlices = zrnC["runs"].toArray()[0].toObject();
    EXPECT_EQ(withoutSlices["milliseconds"].toInt(), 1032);
    for (const char* figure :
         {"bestSliceNsPerCall", "medianSliceNsPerCall", "interference", "ticksPerCall",
          "ticksPerNanosecond", "bestSliceCyclesPerCall", "coreClockGHz"})
        EXPECT_TRUE(withoutSlices[figure].isNull()) << figure;
    // No report line gives this copy an outcome, and that is null rather than a failure.
    EXPECT_TRUE(zrnC["validation"].isNull());
    EXPECT_FALSE(candidates[ZrnA]["crosses64ByteLine"].toBool());

    // As in the log, the library's run goes with the name its line carries,
    // and says what it timed.
    const QJsonObject rtlA = candidates[0].toObject();
    // Entry 0 is Max_RTL_IA32_1_a, the reported name of the library's run. The run's
    // CandidateName, LibraryMax, plays no part in finding it.
    EXPECT_EQ(rtlA["milliseconds"].toInt(), 1303);
    ASSERT_EQ(rtlA["runs"].toArray().size(), 1);
    EXPECT_EQ(rtlA["runs"].toArray()[0].toObject()["address"].toString(), "08051A40");

    // A candidate that did not run keeps its entry, with null for the time and an empty list of
    // runs.
    const QJsonObject untouched = candidates[1].toObject();
    EXPECT_TRUE(untouched["milliseconds"].isNull());
    EXPECT_TRUE(untouched["runs"].toArray().isEmpty());
}

// The document is read back by another JSON reader: texts keep their
// characters, a byte that is no UTF-8 becomes the replacement character, and
// the layout is an indented document.
TEST(BatchJsonTest, TextsAreEscapedAndKeptAsUtf8) {
    TBatchResult result = RecordedBatch();
    // In turn: quotes, a tab and a backslash, a valid two-byte character, a control character, a
    // lone byte that begins no valid sequence, an encoded surrogate, which UTF-8 forbids, and a
    // valid four-byte character.
    result.Header.OsDescription =
        "Linux \"6.1\"\t\\ caf\xC3\xA9 \x01 \xE9 \xED\xA0\x80 \xF0\x9F\x98\x80";
    const std::string text = BatchJson(result);
    QJsonParseError error;
    const QJsonObject document =
        QJsonDocument::fromJson(QByteArray::fromStdString(text), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
    // Replacement goes byte by byte: the lone byte gives one replacement character, the three
    // bytes of the surrogate give three. The valid characters around them are untouched.
    EXPECT_EQ(
        document["os"].toString(),
        QString::fromUtf8("Linux \"6.1\"\t\\ caf\xC3\xA9 \x01 \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD"
                          "\xEF\xBF\xBD \xF0\x9F\x98\x80"));
    // Qt keeps an object's keys sorted, so the order of the written keys can only be checked in
    // the text.
    EXPECT_TRUE(text.starts_with("{\n    \"format\": 2,\n    \"run\": \"benchmark\",\n")) << text;
    // An empty list stays on one line, while a filled one is spread over several.
    EXPECT_NE(text.find("            \"runs\": [],\n"), std::string::npos);
    // Numbers are written without needless digits, so 3.0 appears as 3. Figures that were not
    // measured keep their keys, with null as the value.
    EXPECT_NE(text.find("            \"runs\": [\n                {\n"
                        "                    \"address\": \"08049050\",\n"
                        "                    \"milliseconds\": 812,\n"
                        "                    \"bestSliceNsPerCall\": 0.362,\n"
                        "                    \"medianSliceNsPerCall\": 0.369,\n"
                        "                    \"interference\": 0.125,\n"
                        "                    \"ticksPerCall\": 1.086,\n"
                        "                    \"ticksPerNanosecond\": 3,\n"
                        "                    \"bestSliceCyclesPerCall\": 1.1946,\n"
                        "                    \"coreClockGHz\": 3.3,\n"
                        "                    \"countedCyclesPerCall\": null,\n"
                        "                    \"instructionsPerCall\": null,\n"
                        "                    \"branchMissesPerCall\": null,\n"
                        "                    \"loadAverageAtStart\": null\n"
                        "                }\n"),
              std::string::npos)
        << text;
    // The last eight characters: the indented bracket, the closing brace and a newline after each.
    EXPECT_EQ(text.substr(text.size() - 8), "    ]\n}\n");
}

// A recorded case: the loaded copies follow the 24, each with where it
// came from before the keys a candidate has, and why it failed after them.
TEST(BatchJsonTest, ALoadedCopyGivesItsFileAndBytesAndWhyItFailed) {
    TBatchResult result = RecordedBatch();
    // The address 0x08049104 lies 4 bytes into its line, so the three bytes fill offsets 4 to 6
    // and cross nothing. LineOffset is a field of its own and is written as given, 48, beside the
    // computed 4.
    result.LoadedCopies.push_back({.SourceFile = "mine.txt",
                                   .RoutineName = "MyMax",
                                   .Bytes = {0x39, 0xd0, 0xc3},
                                   .Name = "MyMax_b",
                                   .Copy = 'b',
                                   .LineOffset = 48,
                                   .Placement = PlacementAt(0x08049104, 3),
                                   .Failure = "it changed EBX"});
    const std::string text = BatchJson(result);
    // The whole tail is compared, which fixes the order of the keys and the lower-case hexadecimal
    // of the bytes, unlike that of the addresses.
    EXPECT_TRUE(text.ends_with(R"(    ],
    "loaded": [
        {
            "file": "mine.txt",
            "routine": "MyMax",
            "bytes": "39d0c3",
            "copy": "b",
            "lineOffset": 48,
            "name": "MyMax_b",
            "address": "08049104",
            "offsetMod64": 4,
            "crosses64ByteLine": false,
            "milliseconds": null,
            "runs": [],
            "validation": null,
            "failure": "it changed EBX"
        }
    ]
}
)")) << text;
}

// What the document says is what the log says: read back beside the log
// block of the same batch, it is the same run.
TEST(BatchJsonTest, ReadBackBesideItsLogBlockItIsTheSameRun) {
    const TBatchResult batch = RecordedBatch();
    // The log block is composed without the placement, so the L48 in the file's name is what tells
    // the reader the line offset.
    const std::string logName = "Kestle_1.8.1_Benchmark_Epyc_L48.txt";
    TMemoryLogReading reading;
    reading.Files["run.json"] = BatchJson(batch);
    reading.Files[logName] = ComposeLogBlock(batch.RunKind, batch.Header, batch.ReportLines);
    // The document is named first, so the log's block is the one found to be a repeat.
    const TLogComparison comparison =
        CompareLogFiles({"run.json", logName}, reading, TLocalStampForm());
    EXPECT_TRUE(comparison.Unreadable.empty());
    EXPECT_EQ(comparison.RepeatedBlocks, 1u);
    const TComparisonTable& table = comparison.Table;
    ASSERT_EQ(table.Columns.size(), 1u);
    EXPECT_EQ(table.Columns[0].Placement, TBlockPlacement::bpLineOffset48);
    // Only names with a result become rows, not all 24 entries of the document.
    ASSERT_EQ(table.Candidates, (std::vector<std::string>{"Max_RTL_IA32_1_a", "Max_ZRN_IA32_1_a",
                                                          "Max_ZRN_IA32_1_c"}));
    // The library's run, under the first candidate's name as in the log.
    EXPECT_EQ(CellText(table.Cells[0][0]), "1303 ms (1)");
    // The number in brackets counts the runs. Had the log's block been added as well, it would be
    // 2. The earlier Failed leaves no mark, since Passed came after it.
    EXPECT_EQ(CellText(table.Cells[1][0]), "812 ms (1)");
    EXPECT_EQ(ResidueText(table.Cells[1][0].Residues), "8");
    EXPECT_EQ(CellText(table.Cells[2][0]), "1032 ms (1)");
    // The residue is the address modulo 16 as one hexadecimal digit: 080490BC gives C.
    EXPECT_EQ(ResidueText(table.Cells[2][0].Residues), "C");
}

} // namespace
