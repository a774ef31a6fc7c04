#pragma once
#include "candidates/KestleUnit.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The fields of the report's lines and the texts the runs write into them.

constexpr char FieldSeparator = '\t';

// The text before the first tab; the whole line when it has none.
inline std::string_view NameField(std::string_view line) {
    return line.substr(0, line.find(FieldSeparator));
}

// The text after the last tab; the whole line when it has none.
inline std::string_view ValueField(std::string_view line) {
    const auto lastTab = line.rfind(FieldSeparator);
    return lastTab == std::string_view::npos ? line : line.substr(lastTab + 1);
}

// A display name less its copy suffix ("_a" .. "_d"); empty when shorter.
inline std::string_view ImplementationName(std::string_view name) {
    constexpr std::size_t CopySuffixLength = 2;
    return name.size() < CopySuffixLength ? std::string_view{}
                                          : name.substr(0, name.size() - CopySuffixLength);
}

// A code address as eight upper-case hexadecimal digits; the last one is the
// address modulo 16, the alignment digit.
inline std::string AddressText(TMaxFunction function) {
    char text[9];
    std::snprintf(text, sizeof text, "%08lX",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(function)));
    return text;
}
