/*
 * Looks up a version stored as an ELF note and unpacks it into four numbers. The program headers
 * lead to the note segments, which are loaded whole and walked note by note until one matches in
 * type, name and size. A failed read or a malformed note ends in an empty optional, which the
 * caller sees as four zeros.
 */
#include "platform/FileVersion.h"

#include "platform/ElfHeader.h"
#include "platform/VersionNote.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// Larger note segments than this are not ours; they are skipped unread.
constexpr std::uint32_t LargestNoteSegment = 1 << 20;

constexpr char NoteName[] = KESTLE_VERSION_NOTE_NAME;

struct TVersionWords {
    std::uint32_t FileVersionMs;
    std::uint32_t FileVersionLs;
};

template <typename T>
bool ReadAt(std::ifstream& file, std::uint64_t offset, T* into, std::size_t count) {
    // Offsets are absolute, so reads may come in any order; a short read sets the stream's fail
    // state and gives false.
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(into), static_cast<std::streamsize>(sizeof(T) * count));
    return static_cast<bool>(file);
}

// Rounds up to a multiple of `alignment`, which must not be 0: 5 with alignment 4 gives 8.
std::uint64_t AlignUp(std::uint64_t size, std::uint64_t alignment) {
    return (size + alignment - 1) / alignment * alignment;
}

std::optional<TVersionWords> FindVersionNote(const std::vector<unsigned char>& notes,
                                             std::uint64_t alignment) {
    std::uint64_t offset = 0;
    // `offset` never passes the size, so this unsigned subtraction cannot wrap; the check on
    // `nextOffset` below keeps it so.
    while (notes.size() - offset >= sizeof(Elf32_Nhdr)) {
        Elf32_Nhdr header;
        std::memcpy(&header, notes.data() + offset, sizeof header);
        const std::uint64_t nameOffset = offset + sizeof header;
        const std::uint64_t descriptorOffset = nameOffset + AlignUp(header.n_namesz, alignment);
        const std::uint64_t nextOffset = descriptorOffset + AlignUp(header.n_descsz, alignment);
        // Also proves that the name lies inside the buffer, since it ends before the descriptor.
        // The sums are 64-bit, so 32-bit sizes from the file cannot overflow them.
        if (descriptorOffset + header.n_descsz > notes.size())
            return std::nullopt;
        if (header.n_type == KESTLE_VERSION_NOTE_TYPE && header.n_namesz == sizeof NoteName &&
            std::memcmp(notes.data() + nameOffset, NoteName, sizeof NoteName) == 0 &&
            header.n_descsz >= sizeof(TVersionWords)) {
            TVersionWords words;
            std::memcpy(&words, notes.data() + descriptorOffset, sizeof words);
            return words;
        }
        if (nextOffset >= notes.size())
            return std::nullopt;
        offset = nextOffset;
    }
    return std::nullopt;
}

std::optional<TVersionWords> ReadVersionWords(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    Elf32_Ehdr elf;
    if (!ReadAt(file, 0, &elf, 1))
        return std::nullopt;
    // The table is read below as an array, so its entry size must equal the struct's.
    if (!IsElf32LittleEndian(elf) || elf.e_phentsize != sizeof(Elf32_Phdr))
        return std::nullopt;
    std::vector<Elf32_Phdr> segments(elf.e_phnum);
    if (!ReadAt(file, elf.e_phoff, segments.data(), segments.size()))
        return std::nullopt;
    for (const Elf32_Phdr& segment : segments) {
        if (segment.p_type != PT_NOTE || segment.p_filesz > LargestNoteSegment)
            continue;
        std::vector<unsigned char> notes(segment.p_filesz);
        if (!ReadAt(file, segment.p_offset, notes.data(), notes.size()))
            return std::nullopt;
        // Any alignment but 8, including 0, counts as 4.
        if (const auto words = FindVersionNote(notes, segment.p_align == 8 ? 8 : 4))
            return words;
    }
    return std::nullopt;
}

} // namespace

void ReadFileVersion(const std::string& fileName, TFileVersion& version) {
    version = {};
    // Each word holds two parts, high half first: 0x00020005 gives 2 and 5.
    if (const auto words = ReadVersionWords(fileName))
        version = {words->FileVersionMs >> 16, words->FileVersionMs & 0xFFFF,
                   words->FileVersionLs >> 16, words->FileVersionLs & 0xFFFF};
}
