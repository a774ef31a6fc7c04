/*
 * Checks the JSON text that DuelJson makes of a TDuelResult, once for a finished duel with an
 * interval and once for a duel without one. Both tests fill a result by hand, parse the export
 * through Read and compare members by value. The first also compares the raw text, since parsing
 * would hide the order of the keys, the indentation and the way numbers are written. Members left
 * unset keep the defaults of TDuelResult, and some expectations rest on those.
 */
#include "session/Duel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

namespace {

// A parse error is reported with the whole text but does not stop the test: the object is then
// empty, and its members read as undefined rather than null.
QJsonObject Read(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST(DuelJson, HoldsTheRatioItsIntervalTheBlocksAndTheLine) {
    TDuelResult result;
    result.FirstName = "Max_ZRN_IA32_1_a";
    result.SecondName = "Max_ZRN_IA32_1_b";
    result.Ratio = 1.001;
    result.Lower = 0.998;
    result.Upper = 1.004;
    result.BlockRatios = {1.0, 1.002};
    result.Stretches = 2;
    result.RoundsPerBlock = 32;
    // Nanoseconds become seconds in the export: 1'500'000'000 gives 1.5.
    result.Nanoseconds = 1'500'000'000;
    result.ReachedTarget = true;
    result.Verdict = TDuelVerdict::dvTie;
    const QJsonObject document = Read(DuelJson(result));
    EXPECT_EQ(document["format"].toString(), QStringLiteral("kestle-bv duel"));
    EXPECT_EQ(document["version"].toInt(), 1);
    EXPECT_EQ(document["second"].toString(), QStringLiteral("Max_ZRN_IA32_1_b"));
    EXPECT_EQ(document["placement"].toString(), QStringLiteral("as linked"));
    EXPECT_EQ(document["ratio"].toDouble(), 1.001);
    EXPECT_EQ(document["timed"].toString(), QStringLiteral("best slices"));
    EXPECT_EQ(document["leastHalfWidth"].toDouble(), 0.004);
    EXPECT_EQ(document["lower"].toDouble(), 0.998);
    EXPECT_EQ(document["upper"].toDouble(), 1.004);
    EXPECT_EQ(document["blockRatios"].toArray().size(), 2);
    EXPECT_EQ(document["stretches"].toInt(), 2);
    EXPECT_EQ(document["stretchSeconds"].toDouble(), 1.0);
    EXPECT_EQ(document["seconds"].toDouble(), 1.5);
    EXPECT_EQ(document["verdict"].toString(), QStringLiteral("tie"));
    EXPECT_EQ(document["pairVerdict"].toString(), QStringLiteral("tie"));
    EXPECT_EQ(document["text"].toString().toStdString(), DuelLine(result));
    // A recorded layout: four blanks, the keys in the table's order, whole
    // figures without a fraction.
    const std::string text = DuelJson(result);
    // The raw comparison stops after the verdict, so the members behind it are checked by value
    // above and by the ending below.
    EXPECT_TRUE(text.starts_with(R"({
    "format": "kestle-bv duel",
    "version": 1,
    "first": "Max_ZRN_IA32_1_a",
    "second": "Max_ZRN_IA32_1_b",
    "placement": "as linked",
    "blockOffsetMod64": 0,
    "ratio": 1.001,
    "timed": "best slices",
    "lower": 0.998,
    "upper": 1.004,
    "confidence": 0.95,
    "targetHalfWidth": 0.005,
    "leastHalfWidth": 0.004,
    "reachedTarget": true,
    "roundsPerBlock": 32,
    "passesPerSlice": 5,
    "stretchSeconds": 1,
    "stretches": 2,
    "blockRatios": [
        1,
        1.002
    ],
    "seconds": 1.5,
    "tieMargin": 0.03,
    "verdict": "tie",
)")) << text;
    // The last member is a string, so a quote, the closing brace and one newline end the text.
    EXPECT_TRUE(text.ends_with("\"\n}\n")) << text;
}

TEST(DuelJson, WithoutAnIntervalBothBoundsAreNull) {
    TDuelResult result;
    result.FirstName = "Max_RTL_IA32_1_a";
    result.SecondName = "Max_RTL_IA32_1_b";
    result.BlockRatios = {1.0};
    // JSON has no infinity, so an open bound has to come out as null. Lower stays at its default
    // and must be null as well.
    result.Upper = std::numeric_limits<double>::infinity();
    const QJsonObject document = Read(DuelJson(result));
    EXPECT_TRUE(document["lower"].isNull());
    EXPECT_TRUE(document["upper"].isNull());
    EXPECT_EQ(document["verdict"].toString(), QStringLiteral("too close to tell"));
    // In the words of the other exports: one block is too few for an interval.
    EXPECT_EQ(document["pairVerdict"].toString(), QStringLiteral("too few runs"));
    EXPECT_TRUE(document["text"].toString().endsWith(
        QStringLiteral("too few blocks to tell Max_RTL_IA32_1_a from Max_RTL_IA32_1_b; the "
                       "interval did not narrow to 0.5% either side in time")));
}

} // namespace
