#pragma once
#include <cstdint>
#include <string>

// The four 16-bit parts of a file version, each in a 32-bit field.
struct TFileVersion {
    std::uint32_t Major;
    std::uint32_t Minor;
    std::uint32_t Release;
    std::uint32_t Build;

    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

// The file version from the version note of a 32-bit ELF file (see
// platform/VersionNote.h); four zeros when the file has none or cannot be read.
void ReadFileVersion(const std::string& fileName, TFileVersion& version);
