#pragma once
#include "platform/FixedText.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The texts that the program's files carry the same way everywhere: numbers
// with a point whatever the locale (FixedText), code addresses, CSV records.

// The shortest digits that read back as the same number, with a point: "0.5", "1e-05".
std::string ShortestText(double value);

// A code address as eight upper-case hexadecimal digits; the last one is the
// address modulo 16, the alignment digit.
std::string AddressText(std::uint32_t address);
// Whether `text` is an address as AddressText writes it.
bool IsAddressText(std::string_view text);

// One CSV record ending in CR LF; a field holding a comma, a quote or a line
// break is quoted, its quotes doubled.
std::string CsvRecord(const std::vector<std::string>& fields);
