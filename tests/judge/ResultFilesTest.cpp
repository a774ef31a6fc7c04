/*
 * Tests that the comparison reads a run from its JSON batch document and from its text log alike,
 * and counts the run once when both are given. One benchmark run is held in both forms. The tests
 * edit copies of the document, hand in-memory files to the comparison in a chosen order, and
 * flatten the resulting table into strings so that whole tables can be compared. They also check
 * the counts of files read, repeated blocks and unreadable files, which show why a table came out
 * as it did.
 */
#include "judge/ComparisonExport.h"
#include "judge/LogComparison.h"
#include "record/BatchDocument.h"

#include "tests/support/FixedLogHeader.h"
#include "tests/support/MemoryLogReading.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A benchmark run of two copies at line offset 32, as its document and as
// the block it appended to its log.
const std::string Document = R"({
    "format": 1,
    "run": "benchmark",
    "date": "22.12.2026",
    "time": "00:00:01",
    "program": "kestle-bv",
    "version": "1.8.1",
    "build": "O2 i686",
    "os": "Linux 6.1",
    "cpu": "AMD EPYC",
    "features": "MMX SSE SSE2",
    "placement": "line offset 32",
    "candidates": [
        {"name": "Max_ZRN_IA32_1_a", "address": "08049028", "offsetMod64": 40,
         "crosses64ByteLine": false, "milliseconds": 812,
         "runs": [{"milliseconds": 812, "slices": null}], "validation": null},
        {"name": "Max_ZRN_IA32_1_b", "address": "0804903C", "offsetMod64": 60,
         "crosses64ByteLine": true, "milliseconds": 830,
         "runs": [{"milliseconds": 830, "slices": null}], "validation": null}
    ]
})";
// The placement of a log comes from its file name: the ending "_L32" stands for line offset 32.
// Without it the log would not match the document's "placement", and the run would count twice.
const std::string LogName = "Kestle_1.8.1_Benchmark_Epyc_L32.txt";
// Each line holds name, residue and milliseconds, parted by tabs. The residue is the last
// hexadecimal digit of the document's address: 08049028 gives 8 and 0804903C gives C. The header
// has to agree with the document's for the two to pass as one run.
const std::string Log = ComposeLogBlock(TRunKind::rkBenchmark, FixedLogHeader(),
                                        {"Max_ZRN_IA32_1_a\t8\t812", "Max_ZRN_IA32_1_b\tC\t830"});

// Applies the edits in turn, each to the first match in the text the earlier ones left. The same
// search text given twice therefore reaches the next occurrence, as long as the replacement no
// longer contains it.
std::string Replaced(std::string text,
                     const std::vector<std::pair<std::string, std::string>>& edits) {
    for (const auto& [from, to] : edits) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // The expectation above only records a failure and goes on; replace() at npos would throw
        // std::out_of_range.
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    }
    return text;
}

// Takes the files as a list, not a map, because their order is part of what is tested. Names must
// differ: a second content under one name would overwrite the first.
TLogComparison Compare(const std::vector<std::pair<std::string, std::string>>& files) {
    TMemoryLogReading reading;
    std::vector<std::string> names;
    for (const auto& [name, content] : files) {
        reading.Files[name] = content;
        names.push_back(name);
    }
    return CompareLogFiles(names, reading, TLocalStampForm());
}

// Writes the table row by row, one string per cell with candidate, column title, figures and
// residues, so one EXPECT_EQ also catches differences in the order of rows or columns.
std::vector<std::string> Cells(const TComparisonTable& table) {
    std::vector<std::string> cells;
    for (std::size_t row = 0; row < table.Candidates.size(); ++row)
        for (std::size_t column = 0; column < table.Columns.size(); ++column)
            cells.push_back(table.Candidates[row] + " " + ColumnTitle(table.Columns[column]) +
                            ": " + CellText(table.Cells[row][column]) + " residues " +
                            ResidueText(table.Cells[row][column].Residues));
    return cells;
}

TEST(ResultFilesTest, ARunInItsDocumentAndItsLogCountsOnceInEitherOrder) {
    const TLogComparison logAlone = Compare({{LogName, Log}});
    const TLogComparison documentAlone = Compare({{"run.json", Document}});
    EXPECT_EQ(Cells(documentAlone.Table), Cells(logAlone.Table));
    // Pins the actual text, since two tables that were wrong in the same way, or both empty, would
    // pass the comparison above.
    EXPECT_EQ(Cells(logAlone.Table),
              (std::vector<std::string>{"Max_ZRN_IA32_1_a AMD EPYC; version 1.8.1; line offset 32; "
                                        "2026-12-22: 812 ms (1) residues 8",
                                        "Max_ZRN_IA32_1_b AMD EPYC; version 1.8.1; line offset 32; "
                                        "2026-12-22: 830 ms (1) residues C"}));
    EXPECT_EQ(ComparisonSummary(documentAlone), "1 batch document read: 1 block.");

    for (const auto& files :
         {std::vector<std::pair<std::string, std::string>>{{LogName, Log}, {"run.json", Document}},
          {{"run.json", Document}, {LogName, Log}},
          {{"run.json", Document}, {"copy.json", Document}, {LogName, Log}}}) {
        const TLogComparison both = Compare(files);
        EXPECT_EQ(Cells(both.Table), Cells(logAlone.Table));
        // Whichever file comes first supplies the run and each further one repeats it: two files
        // give 1, three give 2.
        EXPECT_EQ(both.RepeatedBlocks, files.size() - 1);
    }
    // A repeated block still counts among the blocks read, hence 2 blocks with 1 skipped.
    EXPECT_EQ(ComparisonSummary(Compare({{LogName, Log}, {"run.json", Document}})),
              "1 log and 1 batch document read: 2 blocks; skipped: 1 block already read.");
}

// Format 2 writes each run's figures flat where format 1 nested them in
// "slices"; stored documents of either read as the same run.
TEST(ResultFilesTest, BothShapesOfARunReadAsTheSameRun) {
    const std::string flat =
        Replaced(Document, {{"\"format\": 1", "\"format\": 2"},
                            {"{\"milliseconds\": 812, \"slices\": null}",
                             "{\"milliseconds\": 812, \"bestSliceNsPerCall\": 0.36, "
                             "\"interference\": 0.1, \"loadAverageAtStart\": null}"},
                            {"{\"milliseconds\": 830, \"slices\": null}",
                             "{\"milliseconds\": 830, \"bestSliceNsPerCall\": null}"}});
    // The new document carries figures the old one lacks, such as 0.36 for the best slice, and is
    // still a repeat: those extra figures do not make it another run.
    const TLogComparison both = Compare({{"old.json", Document}, {"new.json", flat}});
    EXPECT_TRUE(both.Unreadable.empty());
    EXPECT_EQ(both.RepeatedBlocks, 1u);
    // Read alone, because next to the old document the new one is skipped as a repeat and its
    // figures would not show in the table.
    EXPECT_EQ(Cells(Compare({{"new.json", flat}}).Table), Cells(Compare({{LogName, Log}}).Table));
}

TEST(ResultFilesTest, OtherRunsAndOtherPlacementsAreNotTakenForTheSame) {
    // Another run in the same second: other figures.
    const TLogComparison other =
        Compare({{LogName, Log},
                 {"run.json", Replaced(Document, {{"\"milliseconds\": 812, \"slices\"",
                                                   "\"milliseconds\": 900, \"slices\""}})}});
    EXPECT_EQ(other.RepeatedBlocks, 0u);
    // Both runs share processor, version, placement and date, so they fall into one column. ASSERT
    // stops the test before a missing column is indexed.
    ASSERT_EQ(other.Table.Columns.size(), 1u);
    // (812 + 900) / 2 = 856 from two runs. The edit changes only the entry in "runs"; the
    // candidate's own "milliseconds" stays 812, so the figure is taken from the runs.
    EXPECT_EQ(CellText(other.Table.Cells[0][0]), "856 ms (2)");

    // The document's placement is its own; the log's name tells another.
    const TLogComparison placements =
        Compare({{"Kestle_1.8.1_Benchmark_Epyc.txt", Log}, {"run.json", Document}});
    EXPECT_EQ(placements.RepeatedBlocks, 0u);
    ASSERT_EQ(placements.Table.Columns.size(), 2u);
    // A log name without a placement ending means as linked, so equal figures land in a column of
    // their own.
    EXPECT_EQ(placements.Table.Columns[0].Placement, TBlockPlacement::bpAsLinked);
    EXPECT_EQ(placements.Table.Columns[1].Placement, TBlockPlacement::bpLineOffset32);
}

TEST(ResultFilesTest, ContentTellsADocumentFromALogWhateverTheName) {
    const TLogComparison comparison =
        Compare({{"document.txt", " \r\n\t" + Document}, {"log.json", Log}});
    // The names are swapped on purpose, and the document starts with white space, which must not
    // hide its opening brace.
    EXPECT_EQ(comparison.DocumentsRead, 1u);
    EXPECT_EQ(comparison.LogsRead, 1u);
    // The renamed log's placement is unknown, the document's its own.
    ASSERT_EQ(comparison.Table.Columns.size(), 2u);
    EXPECT_EQ(comparison.Table.Columns[0].Placement, TBlockPlacement::bpLineOffset32);
    EXPECT_EQ(comparison.Table.Columns[1].Placement, std::nullopt);
}

TEST(ResultFilesTest, AValidationDocumentGivesTheOutcomesOfItsLog) {
    // The last two edits search for the same text: the first changes candidate 1 to "Passed",
    // which leaves candidate 2 as the next match for "Failed".
    const std::string document =
        Replaced(Document, {{"\"benchmark\"", "\"validation\""},
                            {"\"validation\": null}", "\"validation\": \"Passed\"}"},
                            {"\"validation\": null}", "\"validation\": \"Failed\"}"}});
    // Validation lines have no residue column, only name and outcome.
    const std::string log =
        ComposeLogBlock(TRunKind::rkValidation, FixedLogHeader(),
                        {"Max_ZRN_IA32_1_a\tPassed", "Max_ZRN_IA32_1_b\tFailed"});
    const TLogComparison comparison =
        Compare({{"Kestle_1.8.1_Validation_Epyc_L32.txt", log}, {"validation.json", document}});
    EXPECT_EQ(comparison.RepeatedBlocks, 1u);
    ASSERT_EQ(comparison.Table.Columns.size(), 1u);
    EXPECT_EQ(CellText(comparison.Table.Cells[0][0]), "Passed");
    EXPECT_EQ(CellText(comparison.Table.Cells[1][0]), "Failed");
}

TEST(ResultFilesTest, ADamagedDocumentIsNamedWithWhatIsWrongAndTheRestIsRead) {
    // The brackets balance, so only the depth of 100000 nested lists can get this text refused.
    const std::string deep = "{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Each case has a single fault. Candidates and runs are numbered from 1 in the messages. The
    // oversized case exceeds the limit by just its two braces.
    const struct {
        std::string Content;
        std::string Reason;
    } cases[] = {
        {Document.substr(0, Document.size() / 2), "it is no JSON: "},
        {deep, "it is no JSON: "},
        {"{" + std::string(LargestBatchDocument, ' ') + "}",
         "it is larger than 1024 KiB, which no batch document is."},
        {Replaced(Document, {{"\"format\": 1", "\"format\": 3"}}),
         "it is of format 3, which this program does not read."},
        {Replaced(Document, {{"\"benchmark\"", "\"bench\""}}),
         "\"run\" is neither \"benchmark\" nor \"validation\"."},
        {Replaced(Document, {{"\"AMD EPYC\"", "5"}}), "\"cpu\" is missing or not a text."},
        {Replaced(Document, {{"\"AMD EPYC\"", "\"AMD\\nEPYC\""}}),
         "a text of its header holds a line break."},
        {Replaced(Document, {{"\"AMD EPYC\"", "\"" + std::string(70'000, 'C') + "\""}}),
         "its header is longer than a log's line holds: \"cpu\" is 70000 characters long."},
        {Replaced(Document, {{"Max_ZRN_IA32_1_a\"", std::string(20'000, 'N') + "\""}}),
         "candidate 1: its name is 20000 characters long, more than a log's line holds."},
        {Replaced(Document, {{"\"line offset 32\"", "\"line offset 8\""}}),
         "\"placement\" is none of the program's placements."},
        {Replaced(Document, {{"\"candidates\": [", "\"candidates\": [5, "}}),
         "candidate 1 is not an object."},
        {Replaced(Document, {{"_IA32_1_a\"", "_IA32_1_a\\r\""}}),
         "candidate 1: its name holds a line break."},
        {Replaced(Document, {{"\"08049028\"", "\"8049028\""}}),
         "candidate 1: \"address\" is not eight hexadecimal digits."},
        {Replaced(Document,
                  {{"\"runs\": [{\"milliseconds\": 812", "\"runs\": [5, {\"milliseconds\": 812"}}),
         "candidate 1: run 1 is not an object."},
        {Replaced(Document, {{"[{\"milliseconds\": 830, \"slices\": null}]", "{}"}}),
         "candidate 2: \"runs\" is missing or not a list."},
        {Replaced(Document, {{"{\"milliseconds\": 812,", "{\"milliseconds\": 812.5,"}}),
         "candidate 1, run 1: the milliseconds are not a whole number from 0 to 999999999."},
        {Replaced(Document, {{"{\"milliseconds\": 812,", "{\"milliseconds\": -1,"}}),
         "candidate 1, run 1: the milliseconds are not a whole number from 0 to 999999999."},
        {Replaced(Document, {{"{\"milliseconds\": 812,", "{\"milliseconds\": 1e10,"}}),
         "candidate 1, run 1: the milliseconds are not a whole number from 0 to 999999999."},
        {Replaced(Document, {{"\"validation\": null}", "\"validation\": 1}"}}),
         "candidate 1: \"validation\" is missing or neither a text nor null."},
        {Replaced(Document, {{"\"benchmark\"", "\"validation\""},
                             {"\"validation\": null}", "\"validation\": \"Maybe\"}"}}),
         "candidate 1: \"validation\" is neither \"Passed\" nor \"Failed\"."},
    };
    for (const auto& [content, reason] : cases) {
        // The bad file comes first, so the log is read only if the comparison goes on after a
        // failure.
        const TLogComparison comparison = Compare({{"bad.json", content}, {LogName, Log}});
        ASSERT_EQ(comparison.Unreadable.size(), 1u) << reason;
        const std::string& message = comparison.Unreadable[0].Message;
        const std::string start = "Cannot read the batch document \"bad.json\": ";
        EXPECT_EQ(message.substr(0, start.size() + reason.size()), start + reason);
        // A reason ending in a full stop is the whole message. "it is no JSON: " is only its
        // beginning, with further detail after it that the test leaves open.
        if (reason.back() == '.') {
            EXPECT_EQ(message, start + reason);
        }
        EXPECT_EQ(comparison.DocumentsRead, 0u) << reason;
        EXPECT_EQ(comparison.LogsRead, 1u) << reason;
        // Nothing of a refused document may reach the table, not even a sound candidate 1 ahead of
        // a faulty candidate 2.
        EXPECT_EQ(Cells(comparison.Table), Cells(Compare({{LogName, Log}}).Table)) << reason;
    }
}

// Two kinds of failure, a file that is not there and one cut off after its first brace, go into
// one list in the order the names were given.
TEST(ResultFilesTest, UnreadableFilesAreNamedInTheirOrder) {
    TMemoryLogReading reading;
    reading.Files["bad.json"] = "{";
    const TLogComparison comparison =
        CompareLogFiles({"missing.txt", "bad.json"}, reading, TLocalStampForm());
    ASSERT_EQ(comparison.Unreadable.size(), 2u);
    EXPECT_EQ(comparison.Unreadable[0].FileName, "missing.txt");
    EXPECT_EQ(comparison.Unreadable[1].FileName, "bad.json");
}

} // namespace
