#include "candidates/RoutineFile.h"

#include "platform/KestleError.h"
#include "tests/support/ThisSystem.h"

#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

namespace {

constexpr int Rounds = 200000;

struct TOutcomes {
    int Read = 0;
    int Refused = 0;
};

// Damage of the kinds a hostile file holds: bytes flipped anywhere, a word
// of the header or a section header set to any value, the file cut short.
std::vector<unsigned char> Mutated(const std::vector<unsigned char>& whole, std::mt19937& random) {
    std::vector<unsigned char> bytes = whole;
    Elf32_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto anywhere = [&] { return random() % bytes.size(); };
    switch (random() % 4) {
    case 0:
        for (unsigned flips = 1 + random() % 8; flips > 0; --flips)
            bytes[anywhere()] = static_cast<unsigned char>(random());
        break;
    case 1: {
        const std::size_t at = (random() % (sizeof header / 4)) * 4;
        const auto value = static_cast<std::uint32_t>(random());
        std::memcpy(bytes.data() + at, &value, 2 + random() % 3);
        break;
    }
    case 2: {
        const std::size_t at = header.e_shoff + random() % (header.e_shnum * sizeof(Elf32_Shdr));
        const auto value = static_cast<std::uint32_t>(random() % 2 ? random() : random() % 4096);
        std::memcpy(bytes.data() + at / 4 * 4, &value, sizeof value);
        break;
    }
    default:
        bytes.resize(anywhere());
    }
    return bytes;
}

// Nothing a damaged object holds crashes the reader, reads outside it or
// ends in anything but a loaded file or KestleError; a sanitizer build shows
// reads outside the bytes.
TEST(RoutineObjectFuzzTest, EveryMutationIsReadOrRefused) {
    const std::vector<unsigned char> whole =
        SystemBoundedFiles().ReadWhole(KESTLE_ROUTINES_OBJECT, LargestRoutineFile);
    std::mt19937 random(21);
    TOutcomes outcomes;
    for (int round = 0; round < Rounds; ++round) {
        const std::vector<unsigned char> bytes = Mutated(whole, random);
        try {
            const TRoutineFileContent content = ReadRoutines(bytes);
            for (const TLoadedRoutine& routine : content.Routines)
                ASSERT_LE(routine.Bytes.size(), LongestRoutine);
            ASSERT_LE(content.Routines.size(), MostRoutines);
            ++outcomes.Read;
        } catch (const KestleError&) {
            ++outcomes.Refused;
        }
    }
    std::cout << outcomes.Read << " read, " << outcomes.Refused << " refused\n";
}

} // namespace
