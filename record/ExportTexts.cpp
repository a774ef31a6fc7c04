/*
 * Renders numbers, code addresses and CSV records as text, each from its arguments alone.
 */
#include "record/ExportTexts.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

std::string ShortestText(double value) {
    char text[32];
    // to_chars ends its output with no zero byte, so the string is cut at the pointer it returns;
    // the shortest form of a double takes at most 24 characters.
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string AddressText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(address));
    return text;
}

bool IsAddressText(std::string_view text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
           });
}

namespace {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        // The field a"b comes out as "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // No fields at all still give a record, the bare CR LF.
        if (i)
            record += ',';
        record += CsvField(fields[i]);
    }
    return record + "\r\n";
}
