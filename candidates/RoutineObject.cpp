/*
 * Cuts the machine code of global functions out of an ELF32 relocatable object. TObjectFile checks
 * the headers and the place of each section in its constructor, so later code takes a section's
 * bytes without checking them again. ReadRoutineObject then walks the symbol tables, and
 * ReadSymbolTable finds each function's section, asks RelocatedOffset whether its bytes are final,
 * and passes them to TakeRoutine. Damage to the structure throws and drops the whole file; a
 * routine that cannot be used as it stands is refused and reading goes on.
 */
#include "candidates/RoutineObject.h"

#include "platform/ElfHeader.h"
#include "platform/KestleError.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <elf.h>
#include <optional>
#include <string_view>

namespace {

[[noreturn]] void Damaged(const std::string& reason) {
    throw KestleError(reason);
}

// Every offset and size of the file is checked here, in 64 bits, before
// anything is read through it.
bool Within(std::span<const unsigned char> content, std::uint64_t offset, std::uint64_t size) {
    // Subtracts rather than adds, so that no sum can wrap. In a file of 100 bytes, offset 90 with
    // size 20 fails because 20 > 10; the first test keeps the subtraction from going below zero.
    return offset <= content.size() && size <= content.size() - offset;
}

// A copy, so that no structure is read from a misaligned address.
template <typename TRecord>
TRecord RecordAt(std::span<const unsigned char> content, std::uint64_t offset, const char* what) {
    if (!Within(content, offset, sizeof(TRecord)))
        Damaged(std::string(what) + " lies past the end of the file");
    TRecord record;
    std::memcpy(&record, content.data() + offset, sizeof(TRecord));
    return record;
}

class TObjectFile {
public:
    explicit TObjectFile(std::span<const unsigned char> content) : Content(content) {
        Header = RecordAt<Elf32_Ehdr>(Content, 0, "the file header");
        if (!IsElf32LittleEndian(Header) || Header.e_machine != EM_386)
            Damaged("it is not an object file for i386 (32-bit, little-endian)");
        // In a relocatable object a symbol's value is an offset into its section, which
        // ReadSymbolTable relies on; in a linked file it would be an address.
        if (Header.e_type != ET_REL)
            Damaged("it is not a relocatable object file");
        if (Header.e_ident[EI_VERSION] != EV_CURRENT || Header.e_version != EV_CURRENT)
            Damaged("its ELF version is unknown");
        // ELF also stores 0 here when the count of sections is too large for the field; such an
        // object is refused too.
        if (Header.e_shnum == 0)
            Damaged("it has no section header table");
        // The loop below steps by sizeof(Elf32_Shdr), so entries of another size would be read
        // from the wrong places.
        if (Header.e_shentsize != sizeof(Elf32_Shdr))
            Damaged("its section headers are not of the size of ELF32's");
        if (!Within(Content, Header.e_shoff, std::uint64_t{Header.e_shnum} * sizeof(Elf32_Shdr)))
            Damaged("the section header table lies past the end of the file");
        for (std::uint64_t index = 0; index < Header.e_shnum; ++index)
            Sections.push_back(RecordAt<Elf32_Shdr>(
                Content, Header.e_shoff + index * sizeof(Elf32_Shdr), "a section header"));
        // Needs Sections filled, and must pass before Bytes or Entries is called, as neither
        // checks the section's range.
        CheckSectionsLieApart();
    }

    std::size_t SectionCount() const { return Sections.size(); }
    // Bounds are checked where an index is read from the file; at() stops a
    // miss there short of reading past the headers.
    const Elf32_Shdr& Section(std::size_t index) const { return Sections.at(index); }
    // Not for a SHT_NOBITS section: its range is never checked against the file, as it has no
    // bytes there.
    std::span<const unsigned char> Bytes(const Elf32_Shdr& section) const {
        return Content.subspan(section.sh_offset, section.sh_size);
    }

    const Elf32_Shdr& LinkedSection(const Elf32_Shdr& section, Elf32_Word type,
                                    const char* what) const {
        // The type test also keeps out sections whose range was not checked.
        if (section.sh_link >= Sections.size() || Section(section.sh_link).sh_type != type)
            Damaged(std::string("a symbol table's ") + what + " is missing");
        return Section(section.sh_link);
    }

    // The entries of a table section, each checked to be of its record's size.
    template <typename TRecord>
    std::vector<TRecord> Entries(const Elf32_Shdr& section, const char* what) const {
        // The size must be a whole number of records, or the copy below would write past the
        // vector: 48 bytes of 16-byte symbols make 3 entries, 50 bytes are refused.
        if (section.sh_entsize != sizeof(TRecord) || section.sh_size % sizeof(TRecord) != 0)
            Damaged(std::string("the entries of a ") + what + " are not of ELF32's size");
        std::vector<TRecord> entries(section.sh_size / sizeof(TRecord));
        // An empty vector's data() may be null, which memcpy must not be given even for zero
        // bytes.
        if (!entries.empty())
            std::memcpy(entries.data(), Content.data() + section.sh_offset, section.sh_size);
        return entries;
    }

private:
    // Every section's bytes lie in the file, apart from the headers and from
    // each other's: a file that lays one over another is made to mislead.
    void CheckSectionsLieApart() const {
        struct TExtent {
            std::uint64_t Begin;
            std::uint64_t End;
        };
        // The file header and the section header table are extents too, so a section laid over
        // either is found by the same test.
        std::vector<TExtent> extents{
            {0, sizeof(Elf32_Ehdr)},
            {Header.e_shoff, Header.e_shoff + std::uint64_t{Header.e_shnum} * sizeof(Elf32_Shdr)}};
        for (const Elf32_Shdr& section : Sections) {
            if (section.sh_type == SHT_NOBITS || section.sh_type == SHT_NULL)
                continue;
            if (!Within(Content, section.sh_offset, section.sh_size))
                Damaged("a section lies past the end of the file");
            // An empty section takes no bytes, so its offset may fall anywhere in the file without
            // an overlap.
            if (section.sh_size > 0)
                extents.push_back(
                    {section.sh_offset, std::uint64_t{section.sh_offset} + section.sh_size});
        }
        // Once sorted by Begin, comparing neighbours is enough: if no neighbours overlap, no two
        // extents do. {0, 52} and {52, 100} only touch and pass; {52, 100} and {96, 120} fail.
        std::sort(extents.begin(), extents.end(), [](const TExtent& left, const TExtent& right) {
            return left.Begin < right.Begin;
        });
        for (std::size_t index = 1; index < extents.size(); ++index)
            if (extents[index].Begin < extents[index - 1].End)
                Damaged("two of its sections overlap");
    }

    std::span<const unsigned char> Content;
    Elf32_Ehdr Header{};
    std::vector<Elf32_Shdr> Sections;
};

std::string StringAt(std::span<const unsigned char> table, Elf32_Word offset) {
    if (offset >= table.size())
        Damaged("a symbol's name lies outside its string table");
    const auto* begin = reinterpret_cast<const char*>(table.data()) + offset;
    const std::size_t room = table.size() - offset;
    // The search stops at the table's end, so a name without its closing zero gives length == room
    // instead of a read beyond the table.
    const std::size_t length = strnlen(begin, room);
    if (length == room)
        Damaged("a symbol's name runs past the end of its string table");
    return std::string(begin, length);
}

// The first offset in [begin, end) of `section` that a relocation writes, if any.
std::optional<Elf32_Addr> RelocatedOffset(const TObjectFile& object, std::size_t section,
                                          Elf32_Addr begin, Elf32_Addr end) {
    // A relocation of i386 writes at most four bytes from its offset.
    const auto inside = [&](Elf32_Addr offset) {
        // For a routine at [16, 32), a relocation at 13 reaches byte 16 and counts, one at 12 does
        // not; 31 counts, 32 does not. The sum is taken in 64 bits so that it cannot wrap.
        return std::uint64_t{offset} + 4 > begin && offset < end;
    };
    for (std::size_t index = 0; index < object.SectionCount(); ++index) {
        const Elf32_Shdr& table = object.Section(index);
        // sh_info of a relocation table holds the index of the section that its entries change.
        if ((table.sh_type != SHT_REL && table.sh_type != SHT_RELA) || table.sh_info != section)
            continue;
        if (table.sh_type == SHT_REL) {
            // The match returned is the first in table order, which need not be the lowest offset.
            for (const Elf32_Rel& relocation : object.Entries<Elf32_Rel>(table, "relocation table"))
                if (inside(relocation.r_offset))
                    return relocation.r_offset;
        } else {
            for (const Elf32_Rela& relocation :
                 object.Entries<Elf32_Rela>(table, "relocation table"))
                if (inside(relocation.r_offset))
                    return relocation.r_offset;
        }
    }
    return std::nullopt;
}

void ReadSymbolTable(const TObjectFile& object, const Elf32_Shdr& table,
                     TRoutineFileContent& routines) {
    const Elf32_Shdr& names = object.LinkedSection(table, SHT_STRTAB, "string table");
    const std::span<const unsigned char> nameBytes = object.Bytes(names);
    for (const Elf32_Sym& symbol : object.Entries<Elf32_Sym>(table, "symbol table")) {
        const unsigned binding = ELF32_ST_BIND(symbol.st_info);
        // Static functions have local binding and are passed over without a refusal, as are
        // functions the object only refers to.
        if (ELF32_ST_TYPE(symbol.st_info) != STT_FUNC ||
            (binding != STB_GLOBAL && binding != STB_WEAK) || symbol.st_shndx == SHN_UNDEF)
            continue;
        const std::string name = StringAt(nameBytes, symbol.st_name);
        if (symbol.st_shndx >= object.SectionCount())
            Damaged("the symbol " + name + " lies in no section of the file");
        const Elf32_Shdr& section = object.Section(symbol.st_shndx);
        // Passing only SHT_PROGBITS also makes sure that the section's range was checked before
        // its bytes are taken below.
        if (section.sh_type != SHT_PROGBITS || (section.sh_flags & SHF_EXECINSTR) == 0)
            continue;
        // A weak definition may give way to another at link time: which
        // bytes the user meant is not known here.
        if (binding == STB_WEAK) {
            RefuseRoutine(routines, name, "its symbol is weak; only global routines load");
            continue;
        }
        // Without a size there is no telling where the routine's bytes end.
        if (symbol.st_size == 0) {
            RefuseRoutine(routines, name, "its symbol has no size");
            continue;
        }
        const std::uint64_t end = std::uint64_t{symbol.st_value} + symbol.st_size;
        // The sum is in 64 bits, so a large value and size cannot wrap to a small end. Once it
        // passes, `end` fits the 32-bit cast below and the subspan stays inside the section.
        if (end > section.sh_size)
            Damaged("the routine " + name + " runs past the end of its section");
        const Elf32_Addr routineEnd = static_cast<Elf32_Addr>(end);
        if (const auto offset =
                RelocatedOffset(object, symbol.st_shndx, symbol.st_value, routineEnd)) {
            // Bytes are copied as the object holds them and nothing links them, so a relocated
            // field would keep its unfinished value. The offset shown counts from the routine's
            // start; a relocation at 14 for a routine at 16 shows 0.
            RefuseRoutine(
                routines, name,
                "a relocation would change its bytes at offset " +
                    std::to_string(*offset > symbol.st_value ? *offset - symbol.st_value : 0) +
                    ": it is not position-independent (compile it with -fno-pie, or with "
                    "-O2, where a Max routine needs no relocation)");
            continue;
        }
        TakeRoutine(routines, name, object.Bytes(section).subspan(symbol.st_value, symbol.st_size));
    }
}

} // namespace

TRoutineFileContent ReadRoutineObject(std::span<const unsigned char> content) {
    const TObjectFile object(content);
    TRoutineFileContent routines;
    // Tables add to one result, so a name repeated in a second table is refused by TakeRoutine. An
    // object without a symbol table gives an empty result, not an error.
    for (std::size_t index = 0; index < object.SectionCount(); ++index)
        if (object.Section(index).sh_type == SHT_SYMTAB)
            ReadSymbolTable(object, object.Section(index), routines);
    return routines;
}
