/*
 * Feeds small JSON texts to ReadBatchDocument and checks the fields it gives back or the message
 * of the KestleError it throws. The accepted texts come from one template in which only the
 * operating-system text and the run time vary, so a test pastes raw JSON into one of these two
 * places and reads it back as Os or as RunMilliseconds. Refusals are compared as text, through a
 * helper that turns the error into a string.
 */
#include "platform/BatchDocument.h"

#include "platform/KestleError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A document of one candidate whose operating-system text is `os`, as JSON
// writes it, and whose one run took `milliseconds`.
std::string Document(const std::string& os, const std::string& milliseconds = "700") {
    return R"({"format": 1, "run": "benchmark", "date": "22.12.2026", "time": "07:12:12",
        "program": "kestle-bv", "version": "1.8.1", "build": "R- Q- O+", "os": )" +
           os + R"(, "cpu": "AMD EPYC", "features": "AMD MMX", "placement": "as linked",
        "candidates": [{"name": "Max_ZRN_IA32_1_b", "address": "08049030",
                        "runs": [{"milliseconds": )" +
           milliseconds + R"(}], "validation": null}]})";
}

// Gives the error's message, or "read" when nothing was thrown; no expected message matches that
// word, so a document accepted by mistake fails the test too.
std::string ReadingFails(const std::string& content) {
    try {
        ReadBatchDocument(content);
    } catch (const KestleError& error) {
        return error.what();
    }
    return "read";
}

TEST(BatchDocumentTest, TextsKeepEveryEscapeAsItsUtf8Bytes) {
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
    // The argument closes the first string and adds a second key of the same name, so the text
    // holds "os": "first", "os": "second".
    EXPECT_EQ(ReadBatchDocument(Document(R"("first", "os": "second")")).Os, "second");
}

TEST(BatchDocumentTest, WhatIsNoJsonIsNamedWithTheByteWhereItWasFound) {
    // The number cases land in the run time, as in {"milliseconds": 01}; the later ones break a
    // string, a separator or a word, add text after the end, or stop too early.
    for (const std::string& bad :
         {Document("\"Linux\"", "01"), Document("\"Linux\"", "1."), Document("\"Linux\"", ".5"),
          Document("\"Linux\"", "1e"), Document("\"a\\x\""), Document("\"a\nb\""),
          Document("\"\\u12\""), Document("'Linux'"), Document("\"Linux\"") + " x",
          std::string("{\"os\": \"Linux\""), std::string("{\"os\" \"Linux\"}"),
          std::string("[1 2]"), std::string("tru"), std::string()})
        EXPECT_THAT(ReadingFails(bad), ::testing::MatchesRegex("it is no JSON: .+ at byte [0-9]+"))
            << bad;
}

TEST(BatchDocumentTest, ADocumentThatIsNoObjectIsRefused) {
    EXPECT_EQ(ReadingFails("[]"), "it holds no JSON object");
    EXPECT_EQ(ReadingFails(" \"text\" "), "it holds no JSON object");
}

} // namespace
