/*
 * Pins the exact text of CSV records, addresses and fixed-point numbers, and holds the
 * documentation to the table RunFields. The helper tests compare return values alone. The last
 * test opens a file below KESTLE_SOURCE_DIR, which must be a string literal to join with the path.
 */
#include "record/ExportTexts.h"
#include "record/RunFields.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(ExportTextsTest, CsvQuotesAFieldWithTheSeparatorAQuoteOrALineBreak) {
    EXPECT_EQ(CsvRecord({"plain", "", "1.5"}), "plain,,1.5\r\n");
    // A quote inside a field is doubled, and a lone \r is enough to need quotes. Line breaks
    // within a field stay as they are; just the record's end is \r\n.
    EXPECT_EQ(CsvRecord({"a,b", "say \"hi\"", "two\nlines", "cr\rhere", "x"}),
              "\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\rhere\",x\r\n");
    EXPECT_EQ(CsvRecord({}), "\r\n");
}

TEST(ExportTextsTest, AddressesAreEightUpperCaseDigits) {
    EXPECT_EQ(AddressText(0x5664B1C0), "5664B1C0");
    EXPECT_EQ(AddressText(0x2A), "0000002A");
    EXPECT_EQ(AddressText(0xFFFFFFFF), "FFFFFFFF");
    // Seven or nine digits, a lower-case c and a G each make the text no address.
    EXPECT_TRUE(IsAddressText("0804903C"));
    for (const char* text : {"804903C", "0804903c", "0804903CC", "0804903G", ""})
        EXPECT_FALSE(IsAddressText(text)) << text;
}

TEST(ExportTextsTest, FixedPointWithTheSeparatorGiven) {
    EXPECT_EQ(FixedText(1234.5, 2), "1234.50");
    EXPECT_EQ(FixedText(0.125, 1), "0.1");
    EXPECT_EQ(FixedText(2445.375, 1, ","), "2445,4");
    EXPECT_EQ(FixedText(853, 0, ","), "853");
    EXPECT_EQ(FixedText(-0.5, 1), "-0.5");
    // Longer than any short buffer: every digit, none made up.
    EXPECT_EQ(FixedText(1e100, 1, ","), "1000000000000000015902891109759918046836080856394528138978"
                                        "1327557747838772170381060813469985856815104,0");
    // 1e300 has 301 digits before the point, and the sign makes 302 characters.
    const std::string largest = FixedText(-1e300, 0);
    EXPECT_EQ(largest.size(), 302u);
    EXPECT_TRUE(largest.starts_with("-1000000000000000052504760255204420248704468581108159154915"))
        << largest;
}

// The document that describes the exports names every figure with its unit.
TEST(RunFieldsTest, TheBatchDocumentsDescriptionListsEachKeyWithItsUnit) {
    std::ifstream file(KESTLE_SOURCE_DIR "/docs/batch-json.md");
    ASSERT_TRUE(file) << "docs/batch-json.md";
    std::stringstream text;
    text << file.rdbuf();
    // The row must match to the blank. A row in the document that has no field in RunFields goes
    // unnoticed.
    for (const TRunField& field : RunFields) {
        const std::string row =
            "| `" + std::string(field.JsonKey) + "` | " + std::string(field.Unit) + " |";
        EXPECT_NE(text.str().find(row), std::string::npos) << row;
    }
}

} // namespace
