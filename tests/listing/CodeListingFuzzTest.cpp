#include "listing/CodeListing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Whatever the bytes, each is listed once and the disassembler reads none
// outside them (the sanitizer build would say so).
TEST(CodeListingFuzz, RandomBytesAreListedWhole) {
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> length(1, 48);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 100000; ++round) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(length(random)));
        for (unsigned char& value : bytes)
            value = static_cast<unsigned char>(byte(random));
        const TCodeListing listing =
            ListCode("Random", bytes, static_cast<std::uint32_t>(round) * 7,
                     round % 2 ? TAsmSyntax::asAtt : TAsmSyntax::asIntel);
        std::size_t listed = 0;
        for (const TListedInstruction& instruction : listing.Instructions)
            listed += instruction.Bytes.size();
        ASSERT_EQ(listed, bytes.size()) << round;
    }
}

} // namespace
