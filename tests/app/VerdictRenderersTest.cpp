#include "app/InsightExport.h"
#include "judge/ComparisonExport.h"
#include "judge/InsightModel.h"
#include "judge/LineMap.h"
#include "judge/LogComparison.h"
#include "session/CompareCommand.h"
#include "session/Duel.h"
#include "tests/support/FakeUserLocale.h"
#include "tests/support/MemoryLogReading.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Seven runs of each: copy b 7% slower than copy a in every run.
const std::vector<std::int64_t> CopyA = {1000, 1002, 1004, 1006, 1008, 1010, 1012};
const std::vector<std::int64_t> CopyB = {1071, 1073, 1075, 1077, 1079, 1081, 1083};
constexpr int ZrnA = 8, ZrnB = 9;

// The phrase every renderer gives of copy b against copy a, and the sentence.
const std::string Phrase = "7.1% slower (6.4-7.7%)";
const std::string Sentence = "copy b is 7.1% slower than copy a (6.4-7.7%)";

// A log of one machine whose every block holds one benchmark line of copy b.
std::string LogOf(const std::string& cpu, const std::vector<std::int64_t>& milliseconds) {
    std::string log;
    for (const std::int64_t figure : milliseconds)
        log += "[22 Dec 2026 07:12:12] Running \"kestle-bv\" benchmark version 1.8.1 with "
               "compiler settings: \"R- Q- O+\".\r\nOS: \"Linux 6.1\". CPU :\"" +
               cpu + " / AMD MMX\".\r\nMax_ZRN_IA32_1_b\t0\t" + std::to_string(figure) + "\r\n\r\n";
    return log;
}

} // namespace

// The same pair, read in the Insight window's line and its export, in the
// Compare window's cell and its exports, by --compare and by the duel.
TEST(VerdictRenderersTest, TheSamePairReadsTheSameEverywhere) {
    const TFakeUserLocale locale;
    // At 48 modulo 64 neither copy crosses a line: the line names no crossing.
    TInsightRecords records{locale, LineMapAt(0x08049030)};
    for (const auto& [index, runs] : {std::pair{ZrnA, CopyA}, std::pair{ZrnB, CopyB}})
        for (const std::int64_t milliseconds : runs) {
            TRunRecord run;
            run.CandidateIndex = index;
            run.CandidateName = index == ZrnA ? "Max_ZRN_IA32_1_a" : "Max_ZRN_IA32_1_b";
            run.Milliseconds = milliseconds;
            records.Add(run);
        }
    const TInsightSnapshot snapshot = records.Snapshot();
    const TImplementationVerdict& zrn = snapshot.Verdicts.at(2);
    ASSERT_EQ(zrn.Implementation, "Max_ZRN_IA32_1");
    EXPECT_EQ(zrn.Text, "Max_ZRN_IA32_1: " + Sentence);

    const QJsonObject document =
        QJsonDocument::fromJson(RunsJson(snapshot, {}, {{{2026, 12, 22}, {14, 5, 9}}, 0})).object();
    const QJsonObject zrnJson = document["copyVerdicts"].toArray()[2].toObject();
    const QJsonObject pair = zrnJson["pairs"].toArray()[0].toObject();
    EXPECT_EQ(pair["verdict"].toString(), QStringLiteral("differs"));
    EXPECT_EQ(pair["text"].toString().toStdString(), Sentence);

    // The same runs as the lines of two machines' logs, the first the reference.
    TMemoryLogReading files;
    files.Files["a.txt"] = LogOf("AMD EPYC (AuthenticAMD, type 0, family 0AF)", CopyA);
    files.Files["b.txt"] = LogOf("AMD EPYC (AuthenticAMD, type 0, family 0BF)", CopyB);
    const TComparisonTable table = CompareLogFiles({"a.txt", "b.txt"}, files, {}, {}).Table;
    ASSERT_EQ(table.Columns.size(), 2u);
    EXPECT_EQ(CellVerdictText(CellVerdicts(table, 0), 0, 1), Phrase);
    EXPECT_NE(ComparisonMarkdown(table, 0).find("| 1.07; " + Phrase + " |"), std::string::npos);
    EXPECT_NE(ComparisonCsv(table, 0).find(",differs,"), std::string::npos);
    std::ostringstream out, err;
    EXPECT_EQ(RunCompareCommand({"a.txt", "b.txt"}, 1, out, err, files, {}, {}), 0) << err.str();
    EXPECT_NE(out.str().find("| 1.07; " + Phrase + " |"), std::string::npos) << out.str();

    // A duel that measured the same ratio and interval.
    const TComparison cell = *CellVerdicts(table, 0).Cells[0][1];
    TDuelResult duel;
    duel.FirstName = "copy b";
    duel.SecondName = "copy a";
    duel.Ratio = cell.Shift.Ratio;
    duel.Lower = cell.FamilyInterval->first;
    duel.Upper = cell.FamilyInterval->second;
    duel.BlockRatios.assign(30, duel.Ratio);
    duel.ReachedTarget = true;
    const std::string line = DuelLine(duel);
    EXPECT_EQ(line.substr(line.find(": copy") + 2), Sentence);
}
