/*
 * Parses a text listing in one pass over its lines. The content is first checked to be text; then
 * each line loses its comment and outer blanks and is split at its first colon, and the part after
 * it goes through ParseBytes. Wrong bytes refuse one routine and the next lines are still read,
 * while a line without a name throws and drops them all.
 */
#include "candidates/RoutineListing.h"

#include "platform/KestleError.h"

#include <optional>
#include <string_view>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<unsigned char> HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned char>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned char>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned char>(c - 'A' + 10);
    return std::nullopt;
}

// The bytes of `hex`, or why there are none.
std::vector<unsigned char> ParseBytes(std::string_view hex, std::string& fault) {
    std::vector<unsigned char> bytes;
    // The first digit of a byte still waiting for its second.
    int high = -1;
    for (char c : hex) {
        if (IsBlank(c)) {
            // Blanks may part bytes but not the digits of one: "8B 44" is two bytes, "8 B44" is a
            // fault.
            if (high >= 0) {
                fault = "a byte has a single hex digit";
                return {};
            }
            continue;
        }
        const auto digit = HexDigit(c);
        if (!digit) {
            fault = std::string("'") + (c >= ' ' && c <= '~' ? c : '?') + "' is not a hex digit";
            return {};
        }
        if (high >= 0) {
            // With '8' waiting and 'B' read, 8 << 4 | 11 gives 0x8B.
            bytes.push_back(static_cast<unsigned char>(high << 4 | *digit));
            high = -1;
        } else {
            high = *digit;
        }
    }
    // The bytes before an odd last digit are still returned, so a caller must look at `fault` and
    // not at the result's size.
    if (high >= 0)
        fault = "a byte has a single hex digit";
    return bytes;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Bytes from 0x80 up pass, which lets comments hold UTF-8 text.
bool IsTextByte(unsigned char byte) {
    return byte >= ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

} // namespace

TRoutineFileContent ReadRoutineListing(std::span<const unsigned char> content) {
    for (unsigned char byte : content)
        if (!IsTextByte(byte) || byte == 0x7f)
            throw KestleError("it is neither an i386 object file nor a text listing");
    std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    // Editors that write UTF-8 may put its byte order mark first.
    if (text.starts_with(ByteOrderMark))
        text.remove_prefix(ByteOrderMark.size());
    TRoutineFileContent routines;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A line ends in LF, CR LF or CR alone.
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string_view line = text.substr(start, end - start);
        // CR LF is skipped as one ending, or line numbers would count it twice. At the end of the
        // text substr gives an empty view, and start moves past the size, which ends the loop.
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        ++lineNumber;
        line = Trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)).empty())
            throw KestleError("line " + std::to_string(lineNumber) + " is not \"NAME: HEX BYTES\"");
        const std::string name(Trimmed(line.substr(0, colon)));
        std::string fault;
        const std::vector<unsigned char> bytes = ParseBytes(line.substr(colon + 1), fault);
        // "f:" with nothing after it is no fault here; TakeRoutine refuses it as empty.
        if (!fault.empty())
            RefuseRoutine(routines, name, "line " + std::to_string(lineNumber) + ": " + fault);
        else
            TakeRoutine(routines, name, bytes);
    }
    return routines;
}
