/*
 * Reads version records out of ELF files, both real programs whose paths come from macros and
 * small ones crafted in a scratch folder, and checks the four numbers that come back. A crafted
 * note goes through three steps: TNote describes it, NoteBytes lays it out in the ELF note format,
 * and ElfWithNotes wraps it in a file with just the two headers it needs. A file that is damaged,
 * foreign or without a record must give four zeros.
 */
#include "platform/FileVersion.h"
#include "platform/VersionNote.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

const TFileVersion NoVersion{0, 0, 0, 0};

TFileVersion VersionOf(const std::string& fileName) {
    // Starts from nines, so that a reader which leaves the output untouched on failure is told
    // apart from one that writes zeros.
    TFileVersion version{9, 9, 9, 9};
    ReadFileVersion(fileName, version);
    return version;
}

std::string Contents(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::string WrittenFile(const std::string& name, const std::string& contents) {
    // Static, so one folder serves the calls until the program ends; a later file of the same name
    // replaces the earlier one.
    static const TScratchFolder folder("version");
    const std::string path = folder.Path + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

template <typename T> std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Padded(std::string bytes) {
    // Rounds up to a multiple of four, as the note layout needs: 7 bytes become 8, and 8 stay 8.
    bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
    return bytes;
}

struct TNote {
    // The name carries its closing zero, which the ELF note format counts in the name size.
    std::string Name = std::string(KESTLE_VERSION_NOTE_NAME) + '\0';
    std::uint32_t Type = KESTLE_VERSION_NOTE_TYPE;
    std::vector<std::uint32_t> Words = {};
    std::optional<std::uint32_t> NameSize = {}; // in place of the true size
    std::optional<std::uint32_t> DescriptorSize = {};
};

std::string NoteBytes(const TNote& note) {
    // value_or takes the false size when a case gives one, while the bytes that follow keep their
    // true length; without one, 4 words give a descriptor size of 16.
    const Elf32_Nhdr header{
        note.NameSize.value_or(static_cast<std::uint32_t>(note.Name.size())),
        note.DescriptorSize.value_or(static_cast<std::uint32_t>(4 * note.Words.size())), note.Type};
    std::string bytes = Bytes(header) + Padded(note.Name);
    for (const std::uint32_t word : note.Words)
        bytes += Bytes(word);
    return bytes;
}

// A 32-bit ELF header, one PT_NOTE program header and the notes.
std::string ElfWithNotes(const std::string& notes, std::uint32_t extraSegmentSize = 0,
                         unsigned char elfClass = ELFCLASS32, unsigned char data = ELFDATA2LSB) {
    Elf32_Ehdr elf{};
    std::memcpy(elf.e_ident, ELFMAG, SELFMAG);
    elf.e_ident[EI_CLASS] = elfClass;
    elf.e_ident[EI_DATA] = data;
    elf.e_ident[EI_VERSION] = EV_CURRENT;
    elf.e_type = ET_EXEC;
    elf.e_machine = EM_386;
    elf.e_version = EV_CURRENT;
    elf.e_phoff = sizeof elf;
    elf.e_ehsize = sizeof elf;
    elf.e_phentsize = sizeof(Elf32_Phdr);
    elf.e_phnum = 1;
    Elf32_Phdr segment{};
    segment.p_type = PT_NOTE;
    // The notes start right after the two headers, at 52 + 32 = 84 bytes; extraSegmentSize makes
    // the segment claim bytes beyond the end of the file.
    segment.p_offset = sizeof elf + sizeof segment;
    segment.p_filesz = static_cast<std::uint32_t>(notes.size()) + extraSegmentSize;
    segment.p_align = 4;
    return Bytes(elf) + Bytes(segment) + notes;
}

TEST(ReadFileVersionTest, FindsTheRecordOfAProgramFileAlsoWhenStripped) {
    const TFileVersion programVersion{1, 8, 1, 1};
    EXPECT_EQ(VersionOf(KESTLE_NOTED_PROGRAM), programVersion);
    EXPECT_EQ(VersionOf(KESTLE_STRIPPED_PROGRAM), programVersion);
}

TEST(ReadFileVersionTest, FilesWithoutARecordGiveZeros) {
    for (const std::string& fileName :
         {std::string(KESTLE_PLAIN_PROGRAM), std::string("/nonexistent/file"), std::string(""),
          std::string("/"), WrittenFile("text", "not a program\n"), std::string("/bin/sh")})
        EXPECT_EQ(VersionOf(fileName), NoVersion) << fileName;
}

TEST(ReadFileVersionTest, ACutProgramFileGivesZeros) {
    const std::string program = Contents(KESTLE_NOTED_PROGRAM);
    const std::size_t noteName = program.find(KESTLE_VERSION_NOTE_NAME);
    ASSERT_NE(noteName, std::string::npos);
    // sizeof counts the closing zero, and padding takes at most three bytes more, so a cut four
    // bytes further on lies within the descriptor's first word or at its end.
    const std::size_t insideTheWords = noteName + sizeof KESTLE_VERSION_NOTE_NAME + 4;
    for (const std::size_t length : {std::size_t(0), std::size_t(4), sizeof(Elf32_Ehdr),
                                     sizeof(Elf32_Ehdr) + 8, noteName, insideTheWords})
        EXPECT_EQ(VersionOf(WrittenFile("cut", program.substr(0, length))), NoVersion) << length;
}

TEST(ReadFileVersionTest, ReadsTheWordsOfTheNoteAmongOthers) {
    const std::string otherNote = NoteBytes({.Name = std::string("GNU") + '\0',
                                             .Type = NT_GNU_BUILD_ID,
                                             .Words = {0x11111111, 0x22222222, 0x33333333}});
    struct TCase {
        const char* Name;
        std::string Notes;
        TFileVersion Expected;
    };
    // Each word holds two numbers, the high half first: 0x00020003 and 0x00040005 give 2, 3, 4, 5.
    // Words after the second do not change the result.
    const TCase cases[] = {
        {"alone", NoteBytes({.Words = {0x00020003, 0x00040005, 0, 0}}), {2, 3, 4, 5}},
        {"wide parts",
         NoteBytes({.Words = {0x12345678, 0x9ABCDEF0}}),
         {0x1234, 0x5678, 0x9ABC, 0xDEF0}},
        {"after another note",
         otherNote + NoteBytes({.Words = {0x00010008, 0x00010001, 1, 0}}),
         {1, 8, 1, 1}},
        {"other owner", NoteBytes({.Name = std::string("KestleXX") + '\0', .Words = {1, 1}}),
         NoVersion},
        {"name without its zero", NoteBytes({.Name = KESTLE_VERSION_NOTE_NAME, .Words = {1, 1}}),
         NoVersion},
        {"other type", NoteBytes({.Type = KESTLE_VERSION_NOTE_TYPE + 1, .Words = {1, 1}}),
         NoVersion},
        {"descriptor too short", NoteBytes({.Words = {0x00010008}}), NoVersion},
        {"name size past the segment", NoteBytes({.Words = {1, 1}, .NameSize = 0xFFFFFFF0}),
         NoVersion},
        {"descriptor size past the segment",
         NoteBytes({.Words = {1, 1}, .DescriptorSize = 0xFFFFFFFC}), NoVersion},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(VersionOf(WrittenFile("crafted", ElfWithNotes(c.Notes))), c.Expected) << c.Name;
}

TEST(ReadFileVersionTest, HeadersThatDoNotFitGiveZeros) {
    const std::string note = NoteBytes({.Words = {0x00010008, 0x00010001}});
    EXPECT_EQ(VersionOf(WrittenFile("ok", ElfWithNotes(note))), (TFileVersion{1, 8, 1, 1}));
    // The segment claims 64 bytes more than the file holds, and is refused as a whole although a
    // well-formed note lies inside it.
    EXPECT_EQ(VersionOf(WrittenFile("long", ElfWithNotes(note, 64))), NoVersion);
    EXPECT_EQ(VersionOf(WrittenFile("64", ElfWithNotes(note, 0, ELFCLASS64))), NoVersion);
    EXPECT_EQ(VersionOf(WrittenFile("msb", ElfWithNotes(note, 0, ELFCLASS32, ELFDATA2MSB))),
              NoVersion);
}

} // namespace
