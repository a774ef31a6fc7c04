#pragma once
#include <cstring>
#include <elf.h>

// Whether `header` opens a 32-bit little-endian ELF file, the only kind the
// program reads: its magic, class and byte order.
inline bool IsElf32LittleEndian(const Elf32_Ehdr& header) {
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS32 && header.e_ident[EI_DATA] == ELFDATA2LSB;
}
