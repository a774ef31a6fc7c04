/*
 * Disassembles 32-bit x86 code with Capstone and lays it out as text that shows how instructions
 * fall on 64, 32 and 16-byte boundaries. ListCode walks the bytes from start to end into a
 * TCodeListing, which CodeListingText then prints without decoding again. RoutineLengthToReturn
 * makes the same walk only to find the first return. Both open a disassembler of their own for
 * each call, held by owners that release it on exceptions too.
 */
#include "listing/CodeListing.h"

#include "platform/KestleError.h"

#include <capstone/capstone.h>

#include <cstdio>
#include <memory>

namespace {

// Largest first, as the searches below return the first match: an address or crossing that fits 64
// fits 32 and 16 as well.
constexpr unsigned Boundaries[] = {64, 32, 16};
constexpr unsigned LineSize = 64;

// For handles that cs_open has opened; it closes the handle before freeing the memory that holds
// it.
struct THandleCloser {
    void operator()(csh* handle) const {
        cs_close(handle);
        delete handle;
    }
};

std::unique_ptr<csh, THandleCloser> OpenDisassembler(TAsmSyntax syntax) {
    auto handle = std::make_unique<csh>();
    // Until the open succeeds, the plain owner only frees the memory, so a failed handle is never
    // passed to cs_close.
    if (cs_open(CS_ARCH_X86, CS_MODE_32, handle.get()) != CS_ERR_OK)
        throw KestleError("The disassembler cannot start.");
    // From here on the handle is closed as well, also when the syntax option below throws.
    std::unique_ptr<csh, THandleCloser> opened(handle.release());
    if (syntax == TAsmSyntax::asAtt &&
        cs_option(*opened, CS_OPT_SYNTAX, CS_OPT_SYNTAX_ATT) != CS_ERR_OK)
        throw KestleError("The disassembler cannot write AT&T syntax.");
    return opened;
}

// The one instruction that cs_disasm_iter fills in turn.
std::unique_ptr<cs_insn, void (*)(cs_insn*)> AllocateInstruction(csh handle) {
    cs_insn* instruction = cs_malloc(handle);
    if (!instruction)
        throw KestleError("The disassembler cannot start.");
    return {instruction, [](cs_insn* kept) { cs_free(kept, 1); }};
}

// Gives the largest listed boundary the address lies on, or 0 for none: 0x1020 gives 32, as it is
// no multiple of 64.
unsigned BoundaryAt(std::uint32_t address) {
    for (unsigned boundary : Boundaries)
        if (address % boundary == 0)
            return boundary;
    return 0;
}

// Compares the blocks of the first and last byte, so size must be at least 1. Five bytes at 0x3e
// end at 0x42 and straddle 64; two bytes there end at 0x3f and straddle nothing.
unsigned StraddledBoundary(std::uint32_t first, std::size_t size) {
    const std::uint32_t last = first + static_cast<std::uint32_t>(size) - 1;
    for (unsigned boundary : Boundaries)
        if (first / boundary != last / boundary)
            return boundary;
    return 0;
}

TListedInstruction Listed(std::uint32_t address, std::span<const unsigned char> bytes,
                          std::string text, bool decodes) {
    return {address,
            address % LineSize,
            {bytes.begin(), bytes.end()},
            std::move(text),
            decodes,
            BoundaryAt(address),
            StraddledBoundary(address, bytes.size())};
}

} // namespace

std::string HexBytesText(const std::vector<unsigned char>& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        if (!text.empty())
            text += ' ';
        text += digits;
    }
    return text;
}

namespace {

// Text longer than the width is kept whole, so a long entry pushes its line to the right rather
// than losing characters.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string Figure(double value, std::string_view decimalSeparator) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string figure(text);
    const std::size_t point = figure.find('.');
    if (point != std::string::npos)
        figure.replace(point, 1, decimalSeparator);
    return figure;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

TCodeListing ListCode(const std::string& name, std::span<const unsigned char> bytes,
                      std::uint32_t address, TAsmSyntax syntax,
                      std::optional<double> bestSliceCyclesPerCall) {
    TCodeListing listing{name, address, bytes.size(), 0, 0, bestSliceCyclesPerCall, {}};
    // Ten bytes at address 60 end at 69: 69 / 64 - 60 / 64 + 1 = 2 lines. Without bytes there is
    // no last byte, and the count stays 0.
    if (!bytes.empty())
        listing.LinesTouched = (address + static_cast<std::uint32_t>(bytes.size()) - 1) / LineSize -
                               address / LineSize + 1;
    const auto handle = OpenDisassembler(syntax);
    // Declared after the handle so that it is destroyed before the handle is closed.
    const auto freed = AllocateInstruction(*handle);
    cs_insn* const instruction = freed.get();
    const std::uint8_t* code = bytes.data();
    std::size_t left = bytes.size();
    std::uint64_t at = address;
    while (left > 0) {
        // Address and offset are taken before decoding, because cs_disasm_iter moves code, left
        // and at past the instruction.
        const std::uint32_t here = static_cast<std::uint32_t>(at);
        const std::size_t offset = bytes.size() - left;
        if (cs_disasm_iter(*handle, &code, &left, &at, instruction)) {
            std::string text = instruction->mnemonic;
            if (instruction->op_str[0] != '\0')
                text += std::string(" ") + instruction->op_str;
            listing.Instructions.push_back(
                Listed(here, bytes.subspan(offset, instruction->size), std::move(text), true));
            ++listing.InstructionCount;
        } else {
            // On failure cs_disasm_iter moves nothing, so one byte is listed as not decoding and
            // stepped over by hand; otherwise the loop would not end. Such bytes are not in
            // InstructionCount, so it can be less than the number of entries.
            listing.Instructions.push_back(Listed(here, bytes.subspan(offset, 1), {}, false));
            ++code;
            --left;
            ++at;
        }
    }
    return listing;
}

// Counts up to and including the first return in address order; jumps are not followed. The bytes
// 55 c3 give 2. Without a return the whole length is the answer.
std::size_t RoutineLengthToReturn(std::span<const unsigned char> bytes) {
    const auto handle = OpenDisassembler(TAsmSyntax::asIntel);
    const auto freed = AllocateInstruction(*handle);
    cs_insn* const instruction = freed.get();
    const std::uint8_t* code = bytes.data();
    std::size_t left = bytes.size();
    // Starting at 0 makes the address the offset from the start, so after a return is decoded it
    // is the length.
    std::uint64_t at = 0;
    while (left > 0) {
        if (!cs_disasm_iter(*handle, &code, &left, &at, instruction)) {
            ++code;
            --left;
            ++at;
        } else if (instruction->id == X86_INS_RET) {
            return static_cast<std::size_t>(at);
        }
    }
    return bytes.size();
}

std::string CodeListingText(const TCodeListing& listing, std::string_view decimalSeparator) {
    char address[16];
    std::snprintf(address, sizeof address, "%08x", listing.Address);
    std::string text = listing.Name + " at 0x" + address + ", offset " +
                       std::to_string(listing.Address % LineSize) +
                       " in its line: " + Counted(listing.Length, "byte", "bytes") + ", " +
                       Counted(listing.InstructionCount, "instruction", "instructions") + ", " +
                       Counted(listing.LinesTouched, "line", "lines") + " touched";
    if (listing.BestSliceCyclesPerCall)
        text += ", " + Figure(*listing.BestSliceCyclesPerCall, decimalSeparator) +
                " cycles a call (best slice)";
    text += "\n  address   off  bytes                 instruction\n";
    for (std::size_t i = 0; i < listing.Instructions.size(); ++i) {
        const TListedInstruction& line = listing.Instructions[i];
        // The rule is printed above the instruction that starts on the boundary, also above the
        // first one.
        if (line.BoundaryBefore != 0)
            text += "  ---------- " + std::to_string(line.BoundaryBefore) +
                    "-byte boundary ----------\n";
        std::snprintf(address, sizeof address, "%08x", line.Address);
        // Twenty characters hold seven bytes in hex with their spaces; a longer instruction shifts
        // its own text only.
        text += "  " + std::string(address) + "  " + Padded(std::to_string(line.OffsetInLine), 3) +
                "  " + Padded(HexBytesText(line.Bytes), 20) + "  " +
                (line.Decodes ? line.Text : "(does not decode)");
        if (line.Straddles != 0)
            text += "  <- straddles a " + std::to_string(line.Straddles) + "-byte boundary";
        text += "\n";
    }
    return text;
}
