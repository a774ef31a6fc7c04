// Checks the reading of routines from i386 ELF object files, first with sound objects, then with
// copies damaged in one place, then through the loading of files by name. A routine that cannot be
// placed is refused by name while the others load; a file whose structure is broken throws
// KestleError and yields nothing. The damage cases share helpers that find a section header and
// overwrite a field in the bytes in memory. The macro must stand before the first system header,
// because glibc settles the width of file offsets there.
#define _FILE_OFFSET_BITS 64

#include "candidates/RoutineObject.h"

#include "platform/KestleError.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ThisSystem.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<unsigned char> FileBytes(const char* fileName) {
    return SystemBoundedFiles().ReadWhole(fileName, LargestRoutineFile);
}

// The pointer leads into the content passed in, so that must outlive it. A null result serves as
// proof that a name did not load.
const TLoadedRoutine* Find(const TRoutineFileContent& content, const std::string& name) {
    for (const TLoadedRoutine& routine : content.Routines)
        if (routine.Name == name)
            return &routine;
    return nullptr;
}

// An empty string means that the name was not refused, so a missing refusal shows up as a mismatch
// of texts.
std::string ReasonFor(const TRoutineFileContent& content, const std::string& name) {
    for (const TRoutineRefusal& refusal : content.Refusals)
        if (refusal.Name == name)
            return refusal.Reason;
    return "";
}

TEST(RoutineObjectTest, LoadsTheRoutineOfACompiledC) {
    const TRoutineFileContent content = ReadRoutines(FileBytes(KESTLE_MAX_IN_C_OBJECT));
    ASSERT_EQ(content.Routines.size(), 1u);
    EXPECT_EQ(content.Routines[0].Name, "MyMax");
    EXPECT_TRUE(content.Refusals.empty());
    // 0xc3 is the near return of i386. As the last byte it shows that the symbol's size was
    // followed, with no padding taken in.
    EXPECT_EQ(content.Routines[0].Bytes.back(), 0xc3) << "ends with its return";
}

TEST(RoutineObjectTest, LoadsTheGlobalFunctionsWithTheirBytes) {
    const TRoutineFileContent content = ReadRoutines(FileBytes(KESTLE_ROUTINES_OBJECT));
    std::vector<std::string> names;
    for (const TLoadedRoutine& routine : content.Routines)
        names.push_back(routine.Name);
    // The whole list is compared, in order, so a routine loaded by mistake fails here as well as
    // one left out.
    EXPECT_EQ(names,
              (std::vector<std::string>{"AsmMax", "WrongMax", "WritesEbx", "SetsDirection",
                                        "PopsItsCaller", "WritesEbp", "Faults", "ReadsMemory"}));
    EXPECT_EQ(Find(content, "AsmMax")->Bytes,
              (std::vector<unsigned char>{0x39, 0xd0, 0x0f, 0x4c, 0xc2, 0xc3}));
    // These two bytes are ud2, which raises an invalid opcode when run. Loading does not execute a
    // routine or judge what it does.
    EXPECT_EQ(Find(content, "Faults")->Bytes, (std::vector<unsigned char>{0x0f, 0x0b}));
}

TEST(RoutineObjectTest, RefusesTheRoutinesItCannotPlaceByName) {
    const TRoutineFileContent content = ReadRoutines(FileBytes(KESTLE_ROUTINES_OBJECT));
    // The count is exact because data symbols and local functions are to be passed over silently:
    // Limit and Helper appear neither as routines nor as refusals.
    EXPECT_EQ(content.Refusals.size(), 4u);
    EXPECT_EQ(ReasonFor(content, "Relocated"),
              "a relocation would change its bytes at offset 2: it is not position-independent "
              "(compile it with -fno-pie, or with -O2, where a Max routine needs no relocation)");
    EXPECT_EQ(ReasonFor(content, "WeakMax"), "its symbol is weak; only global routines load");
    EXPECT_EQ(ReasonFor(content, "NoSize"), "its symbol has no size");
    EXPECT_EQ(ReasonFor(content, "TooLong"), "it is longer than 4096 bytes");
    EXPECT_EQ(Find(content, "Limit"), nullptr) << "a data symbol is no routine";
    EXPECT_EQ(Find(content, "Helper"), nullptr) << "a local function is no routine";
}

// The object with one field changed; `change` gets the bytes and the header.
using TDamage = std::function<void(std::vector<unsigned char>&, const Elf32_Ehdr&)>;

// One way to break a sound object and the exact message it must give. Case becomes part of the
// test's name, so it has to be unique and made of characters that GoogleTest accepts.
struct TDamagedObject {
    const char* Case;
    TDamage Damage;
    const char* Reason;
};

// Callers name the field's type so that the width written is that of the field: a plain 0xffff is
// an int and would overwrite the two bytes after a 16-bit field. The bytes are copied since the
// position need not be aligned. The assertion leaves only this function, not the caller.
template <typename TField>
void Put(std::vector<unsigned char>& bytes, std::size_t at, TField value) {
    ASSERT_LE(at + sizeof(TField), bytes.size());
    std::memcpy(bytes.data() + at, &value, sizeof(TField));
}

// Section headers lie one after another from e_shoff, 40 bytes each: with a table at 1000, header
// 2 is at 1080. The position is not checked against the size of the file.
std::size_t SectionAt(const Elf32_Ehdr& header, std::size_t index) {
    return header.e_shoff + index * sizeof(Elf32_Shdr);
}

// The index of the first section of `type`.
std::size_t FirstOfType(const std::vector<unsigned char>& bytes, const Elf32_Ehdr& header,
                        Elf32_Word type) {
    for (std::size_t index = 0; index < header.e_shnum; ++index) {
        Elf32_Shdr section;
        std::memcpy(&section, bytes.data() + SectionAt(header, index), sizeof section);
        if (section.sh_type == type)
            return index;
    }
    // FAIL would not compile here, as it returns no value. The index 0 returned below only lets
    // the function finish; the test has failed by then.
    ADD_FAILURE() << "no section of type " << type;
    return 0;
}

// Returns a copy, so a change to it does not reach the object; changes go through Put.
Elf32_Shdr SectionOf(const std::vector<unsigned char>& bytes, const Elf32_Ehdr& header,
                     std::size_t index) {
    Elf32_Shdr section;
    std::memcpy(&section, bytes.data() + SectionAt(header, index), sizeof section);
    return section;
}

// Each entry makes one kind of change to an object that is otherwise sound, so the message shows
// which check caught it. The header handed to an entry was read before the damage and still gives
// the true positions. Several values are chosen to wrap in 32-bit sums, so a reader that adds
// before comparing would let them through.
const std::vector<TDamagedObject> DamagedObjects = {
    {"TruncatedHeader", [](auto& bytes, auto&) { bytes.resize(20); },
     "the file header lies past the end of the file"},
    {"SixtyFourBit", [](auto& bytes, auto&) { bytes[EI_CLASS] = ELFCLASS64; },
     "it is not an object file for i386 (32-bit, little-endian)"},
    {"OtherMachine",
     [](auto& bytes, auto&) { Put<Elf32_Half>(bytes, offsetof(Elf32_Ehdr, e_machine), EM_ARM); },
     "it is not an object file for i386 (32-bit, little-endian)"},
    {"Executable",
     [](auto& bytes, auto&) { Put<Elf32_Half>(bytes, offsetof(Elf32_Ehdr, e_type), ET_EXEC); },
     "it is not a relocatable object file"},
    {"SectionTablePastTheEnd",
     [](auto& bytes, auto&) { Put<Elf32_Off>(bytes, offsetof(Elf32_Ehdr, e_shoff), 0xfffffff0u); },
     "the section header table lies past the end of the file"},
    {"AbsurdSectionCount",
     [](auto& bytes, auto&) { Put<Elf32_Half>(bytes, offsetof(Elf32_Ehdr, e_shnum), 0xffff); },
     "the section header table lies past the end of the file"},
    {"TruncatedSectionTable",
     [](auto& bytes, const Elf32_Ehdr& header) { bytes.resize(SectionAt(header, 2)); },
     "the section header table lies past the end of the file"},
    {"WrongSectionHeaderSize",
     [](auto& bytes, auto&) { Put<Elf32_Half>(bytes, offsetof(Elf32_Ehdr, e_shentsize), 64); },
     "its section headers are not of the size of ELF32's"},
    {"SectionPastTheEnd",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const std::size_t text = FirstOfType(bytes, header, SHT_PROGBITS);
         // A size near the top of the range tests the sum with the offset: 0x134 plus 0xffffff00
         // wraps to 0x34 in 32 bits, which looks well inside the file.
         Put<Elf32_Word>(bytes, SectionAt(header, text) + offsetof(Elf32_Shdr, sh_size),
                         0xffffff00u);
     },
     "a section lies past the end of the file"},
    {"OverlappingSections",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const std::size_t symbols = FirstOfType(bytes, header, SHT_SYMTAB);
         const Elf32_Shdr text = SectionOf(bytes, header, FirstOfType(bytes, header, SHT_PROGBITS));
         // Moves the symbol table onto the first program section. Only the offset changes; the
         // size stays as it was.
         Put<Elf32_Off>(bytes, SectionAt(header, symbols) + offsetof(Elf32_Shdr, sh_offset),
                        text.sh_offset);
     },
     "two of its sections overlap"},
    {"WrongSymbolSize",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const std::size_t symbols = FirstOfType(bytes, header, SHT_SYMTAB);
         // An ELF32 symbol takes 16 bytes, so 15 is the nearest wrong size below it.
         Put<Elf32_Word>(bytes, SectionAt(header, symbols) + offsetof(Elf32_Shdr, sh_entsize), 15);
     },
     "the entries of a symbol table are not of ELF32's size"},
    {"MissingStringTable",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const std::size_t symbols = FirstOfType(bytes, header, SHT_SYMTAB);
         // For a symbol table, sh_link is the index of the section that holds its names.
         Put<Elf32_Word>(bytes, SectionAt(header, symbols) + offsetof(Elf32_Shdr, sh_link), 999);
     },
     "a symbol table's string table is missing"},
    // The first index past the last section: one more would read past them.
    {"StringTableOneBeyondTheSections",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const std::size_t symbols = FirstOfType(bytes, header, SHT_SYMTAB);
         Put<Elf32_Word>(bytes, SectionAt(header, symbols) + offsetof(Elf32_Shdr, sh_link),
                         header.e_shnum);
     },
     "a symbol table's string table is missing"},
    {"NameOutsideItsTable",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const Elf32_Shdr symbols =
             SectionOf(bytes, header, FirstOfType(bytes, header, SHT_SYMTAB));
         // The first entry of an ELF symbol table is reserved and stays untouched. All the others
         // are changed, so the case does not depend on which symbol the reader looks at first.
         for (std::size_t at = symbols.sh_offset + sizeof(Elf32_Sym);
              at < symbols.sh_offset + symbols.sh_size; at += sizeof(Elf32_Sym))
             Put<Elf32_Word>(bytes, at + offsetof(Elf32_Sym, st_name), 0x7fffffff);
     },
     "a symbol's name lies outside its string table"},
    {"RoutinePastItsSection",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const Elf32_Shdr symbols =
             SectionOf(bytes, header, FirstOfType(bytes, header, SHT_SYMTAB));
         // The size would wrap as well: a routine at 0x20 would seem to end at 0x10. The message
         // also shows that a size beyond the section condemns the file, whereas a routine that is
         // merely too long is refused alone.
         for (std::size_t at = symbols.sh_offset + sizeof(Elf32_Sym);
              at < symbols.sh_offset + symbols.sh_size; at += sizeof(Elf32_Sym))
             Put<Elf32_Word>(bytes, at + offsetof(Elf32_Sym, st_size), 0xfffffff0u);
     },
     "the routine AsmMax runs past the end of its section"},
    {"SymbolInNoSection",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const Elf32_Shdr symbols =
             SectionOf(bytes, header, FirstOfType(bytes, header, SHT_SYMTAB));
         // 0xfeff is the last index below the range ELF reserves for special meanings, so it must
         // be taken as an ordinary section number and found missing.
         for (std::size_t at = symbols.sh_offset + sizeof(Elf32_Sym);
              at < symbols.sh_offset + symbols.sh_size; at += sizeof(Elf32_Sym))
             Put<Elf32_Half>(bytes, at + offsetof(Elf32_Sym, st_shndx), 0xfeff);
     },
     "the symbol AsmMax lies in no section of the file"},
    {"SymbolOneBeyondTheSections",
     [](auto& bytes, const Elf32_Ehdr& header) {
         const Elf32_Shdr symbols =
             SectionOf(bytes, header, FirstOfType(bytes, header, SHT_SYMTAB));
         // Valid indices end at e_shnum less 1: with 12 sections, 11 is the last and 12 must be
         // refused. A check that lets the count itself pass would read a header behind the table.
         for (std::size_t at = symbols.sh_offset + sizeof(Elf32_Sym);
              at < symbols.sh_offset + symbols.sh_size; at += sizeof(Elf32_Sym))
             Put<Elf32_Half>(bytes, at + offsetof(Elf32_Sym, st_shndx), header.e_shnum);
     },
     "the symbol AsmMax lies in no section of the file"},
};

class DamagedObjectTest : public testing::TestWithParam<TDamagedObject> {};

TEST_P(DamagedObjectTest, LoadsNothingAndSaysWhy) {
    std::vector<unsigned char> bytes = FileBytes(KESTLE_ROUTINES_OBJECT);
    Elf32_Ehdr header;
    // Read before the damage is done, because the entries find their sections through it.
    std::memcpy(&header, bytes.data(), sizeof header);
    GetParam().Damage(bytes, header);
    try {
        ReadRoutines(bytes);
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_STREQ(error.what(), GetParam().Reason);
    }
}

// Names each test after its case instead of a running number, so that a failure tells which damage
// it was.
INSTANTIATE_TEST_SUITE_P(Copies, DamagedObjectTest, testing::ValuesIn(DamagedObjects),
                         [](const auto& testCase) { return std::string(testCase.param.Case); });

// Found by the mutation loop under the sanitizers.
TEST(DamagedObjectTest, AnEmptySymbolTableHoldsNoRoutine) {
    std::vector<unsigned char> bytes = FileBytes(KESTLE_ROUTINES_OBJECT);
    Elf32_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const std::size_t symbols = FirstOfType(bytes, header, SHT_SYMTAB);
    // With a size of 0 even the reserved first symbol is gone. A count taken as the entries less
    // that one would wrap from 0 to the largest value and send the reader far outside the table.
    // No symbols is no error: both lists are just empty.
    Put<Elf32_Word>(bytes, SectionAt(header, symbols) + offsetof(Elf32_Shdr, sh_size), 0);
    const TRoutineFileContent content = ReadRoutines(bytes);
    EXPECT_TRUE(content.Routines.empty());
    EXPECT_TRUE(content.Refusals.empty());
}

// Every shorter copy of a real object is either read or refused, never more.
TEST(DamagedObjectTest, EveryTruncationIsReadOrRefused) {
    const std::vector<unsigned char> whole = FileBytes(KESTLE_ROUTINES_OBJECT);
    // Steps of 7 are odd, so the cuts fall at every position within a 4-byte word: 0, 7, 14 and 21
    // leave 0, 3, 2 and 1. The first size is 0, an empty file. Only KestleError is caught, so
    // another exception fails the test.
    for (std::size_t size = 0; size < whole.size(); size += 7) {
        try {
            ReadRoutines(std::span(whole.data(), size));
        } catch (const KestleError&) {
        }
    }
}

class RoutineFileLoadingTest : public testing::Test {
protected:
    TScratchFolder Folder{"routines"};
};

TEST_F(RoutineFileLoadingTest, NamesTheFileOfADamagedObject) {
    const std::string fileName = Folder.Path + "/short.o";
    // The literal is split because a hex escape takes every hex digit that follows, and the E of
    // ELF is one. The six bytes are the magic, the 32-bit class and the little-endian mark, far
    // short of the 52 bytes of a header. The temporary stream closes the file at the end of the
    // statement, before it is loaded.
    std::ofstream(fileName) << "\x7f"
                               "ELF\x01\x01";
    EXPECT_THROW(
        {
            try {
                LoadRoutineFile(SystemBoundedFiles(), fileName);
            } catch (const KestleError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "Cannot load routines from file \"" + fileName +
                              "\": the file header lies past the end of the file.");
                // Passed on so that EXPECT_THROW can tell that an error came at all; without it a
                // silent success and a checked message would look alike.
                throw;
            }
        },
        KestleError);
}

struct TUnreadableFile {
    const char* Case;
    // Creates whatever is to stand at the path it is given; the Missing case creates nothing.
    std::function<void(const std::string&)> Make;
    const char* Reason;
};

// The base class is already a GoogleTest fixture, so the parameter comes from the bare interface;
// TestWithParam would bring in a second fixture base.
class UnreadableFileTest : public RoutineFileLoadingTest,
                           public testing::WithParamInterface<TUnreadableFile> {};

// A plain blocking open of a pipe without a writer waits for one, so the Pipe case would hang
// rather than fail if the kind of file were not dealt with in time. The message begins with
// "Cannot read file", unlike the one for a file that was read but holds a damaged object.
TEST_P(UnreadableFileTest, IsRefusedBeforeItIsRead) {
    const std::string fileName = Folder.Path + "/routines";
    GetParam().Make(fileName);
    try {
        LoadRoutineFile(SystemBoundedFiles(), fileName);
        FAIL() << "no error";
    } catch (const KestleError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot read file \"" + fileName + "\": " + GetParam().Reason + ".");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableFileTest,
    testing::Values(
        TUnreadableFile{"Missing", [](const std::string&) {}, "No such file or directory"},
        TUnreadableFile{"Folder", [](const std::string& name) { mkdir(name.c_str(), 0700); },
                        "Is a directory"},
        TUnreadableFile{"Pipe", [](const std::string& name) { mkfifo(name.c_str(), 0600); },
                        "it is not a regular file"},
        // Sparse: no gigabyte is written.
        TUnreadableFile{"OneGigabyte",
                        [](const std::string& name) {
                            // The comma creates the empty file first and then hands its name to
                            // truncate, which extends it to 1073741824 bytes, 16 times the limit
                            // in the message.
                            ASSERT_EQ(truncate((std::ofstream(name), name.c_str()), 1l << 30), 0);
                        },
                        "it is larger than 67108864 bytes"}),
    [](const auto& testCase) { return std::string(testCase.param.Case); });

} // namespace
