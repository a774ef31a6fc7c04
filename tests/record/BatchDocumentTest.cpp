/*
 * Feeds JSON texts to ReadBatchDocument and checks either a field of the result or the message of
 * the KestleError it throws. Tests of accepted input splice one value into an otherwise complete
 * document and read back Os or RunMilliseconds. Tests of refused input turn the exception into a
 * string, which is compared whole or by pattern, so a changed wording in the reader fails here
 * too.
 */
#include "record/BatchDocument.h"

#include "platform/KestleError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A document of one candidate whose operating-system text is `os`, as JSON
// writes it, and whose one run took `milliseconds`.
std::string Document(const std::string& os, const std::string& milliseconds = "700") {
    // Both arguments go in as they stand, without quotes added or a check made. A caller can
    // therefore pass a malformed number such as 01, or end the value and start a further key.
    return R"({"format": 1, "run": "benchmark", "date": "22.12.2026", "time": "07:12:12",
        "program": "kestle-bv", "version": "1.8.1", "build": "R- Q- O+", "os": )" +
           os + R"(, "cpu": "AMD EPYC", "features": "AMD MMX", "placement": "as linked",
        "candidates": [{"name": "Max_ZRN_IA32_1_b", "address": "08049030",
                        "runs": [{"milliseconds": )" +
           milliseconds + R"(}], "validation": null}]})";
}

// Gives the message of the refusal, or "read" where the content was accepted. An exception of
// another type is not caught and fails the test.
std::string ReadingFails(const std::string& content) {
    try {
        ReadBatchDocument(content);
    } catch (const KestleError& error) {
        return error.what();
    }
    return "read";
}

TEST(BatchDocumentTest, TextsKeepEveryEscapeAsItsUtf8Bytes) {
    // Raw strings hand the backslashes on untouched, so the reader decodes the escapes. The pair
    // d83d de00 is 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. The blank
    // between d800 and dc00 keeps them from forming a pair, so each gives its own U+FFFD.
    const struct {
        std::string Json, Text;
    } cases[] = {
        {R"("Linux \"6.1\"\t\\ \/")", "Linux \"6.1\"\t\\ /"},
        {R"("caf\u00e9 caf\u00E9 café")", "caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9"},
        {R"("\u20ac \ud83d\ude00")", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        // A lone half of a pair stands for no character.
        {R"("\ud800 \udc00x")", "\xEF\xBF\xBD \xEF\xBF\xBDx"},
        {R"("\u0001\b\f\n\r")", "\x01\b\f\n\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBatchDocument(Document(c.Json)).Os, c.Text) << c.Json;
}

// The values are exact in binary, so the doubles can be compared for equality.
TEST(BatchDocumentTest, NumbersInEveryFormJsonAllows) {
    const struct {
        std::string Json;
        double Value;
    } cases[] = {{"0", 0}, {"-0.5", -0.5}, {"1e3", 1000}, {"2.5E-1", 0.25}, {"12.75", 12.75}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadBatchDocument(Document("\"Linux\"", c.Json)).Candidates[0].RunMilliseconds,
                  std::vector<double>{c.Value})
            << c.Json;
}

TEST(BatchDocumentTest, OfAKeyGivenTwiceTheLastCounts) {
    // The argument closes the first text and opens a second "os", which leaves one object with the
    // key twice.
    EXPECT_EQ(ReadBatchDocument(Document(R"("first", "os": "second")")).Os, "second");
}

TEST(BatchDocumentTest, WhatIsNoJsonIsNamedWithTheByteWhereItWasFound) {
    // The bad numbers stand in the milliseconds and the bad texts in "os". The others are text
    // after the end, an object cut short, a missing colon, a missing comma, a cut literal and no
    // content. MatchesRegex has to match the whole message, so the byte number must end it.
    for (const std::string& bad :
         {Document("\"Linux\"", "01"), Document("\"Linux\"", "1."), Document("\"Linux\"", ".5"),
          Document("\"Linux\"", "1e"), Document("\"a\\x\""), Document("\"a\nb\""),
          Document("\"\\u12\""), Document("'Linux'"), Document("\"Linux\"") + " x",
          std::string("{\"os\": \"Linux\""), std::string("{\"os\" \"Linux\"}"),
          std::string("[1 2]"), std::string("tru"), std::string()})
        EXPECT_THAT(ReadingFails(bad), ::testing::MatchesRegex("it is no JSON: .+ at byte [0-9]+"))
            << bad;
}

// Recorded answers: the library's reason, and the byte counted from 1 in
// the document's own bytes, also after a byte that is no UTF-8.
TEST(BatchDocumentTest, TheReasonAndTheByteAreTheLibrarysInTheDocumentsBytes) {
    // The x is byte 13 in both of the first two cases. As U+FFFD each \xE9 takes three bytes, so a
    // count in the replaced text would give 17. For "tru" the byte is one past the last, where the
    // input ends. 1e400 is well formed but beyond a double, and its message names no byte.
    const struct {
        std::string Content, Message;
    } cases[] = {
        {"{\"os\": \"ab\" x}",
         "it is no JSON: syntax error while parsing object - invalid literal at byte 13"},
        {"{\"os\": \"\xE9\xE9\" x}",
         "it is no JSON: syntax error while parsing object - invalid literal at byte 13"},
        {"tru", "it is no JSON: syntax error while parsing value - invalid literal at byte 4"},
        {"{\"a\": 1e400}", "it is no JSON: a number out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingFails(c.Content), c.Message) << c.Content;
}

// The library refuses such bytes; the reader has always taken them, and
// takes each as U+FFFD, as the writer puts it.
TEST(BatchDocumentTest, AByteThatIsNoPartOfAUtf8CharacterIsReadAsTheReplacementCharacter) {
    const struct {
        std::string Json, Text;
    } cases[] = {
        {"\"caf\xE9\"", "caf\xEF\xBF\xBD"},
        {"\"\xED\xA0\x80 \xF0\x9F\x98\"",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\"\xC3\xA9 \xF0\x9F\x98\x80\"", "\xC3\xA9 \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadBatchDocument(Document(c.Json)).Os, c.Text) << c.Json;
}

// A batch document nests four deep; far deeper nesting is refused before it
// is built, whatever the brackets.
TEST(BatchDocumentTest, NestingDeeperThan64IsRefused) {
    // The outer object is level 1, so the loops add depth - 1 levels. The innermost array is empty
    // and valid, but the innermost object would lack its value, so the object form suits only
    // depths that are refused earlier.
    const auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
        std::string text = "{\"a\": ";
        for (std::size_t level = 1; level < depth; ++level)
            text += open;
        for (std::size_t level = 1; level < depth; ++level)
            text += close;
        return text + "}";
    };
    const std::string tooDeep = "it is no JSON: it nests deeper than 64 levels";
    // Failing on the missing "format" shows that 64 levels passed the limit and were parsed.
    EXPECT_EQ(ReadingFails(nested(64, "[", "]")), "\"format\" is missing or not a number");
    EXPECT_EQ(ReadingFails(nested(65, "[", "]")), tooDeep);
    EXPECT_EQ(ReadingFails(nested(100000, "[", "]")), tooDeep);
    EXPECT_EQ(ReadingFails(nested(100000, "{\"a\": ", "}")), tooDeep);
    // These brackets are never closed, yet the depth is reported and not a syntax error, so the
    // limit acts before the end of the input is reached.
    EXPECT_EQ(ReadingFails(std::string(100000, '[')), tooDeep);
}

// Both texts are valid JSON, so the message is not the one for bad syntax and carries no byte.
TEST(BatchDocumentTest, ADocumentThatIsNoObjectIsRefused) {
    EXPECT_EQ(ReadingFails("[]"), "it holds no JSON object");
    EXPECT_EQ(ReadingFails(" \"text\" "), "it holds no JSON object");
}

} // namespace
