#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the instructions are written.
enum class TAsmSyntax { asIntel, asAtt };

// One instruction of a listing, or one byte that does not decode.
struct TListedInstruction {
    std::uint32_t Address = 0;
    unsigned OffsetInLine = 0; // address modulo 64
    std::vector<unsigned char> Bytes;
    // "cmp edx, eax"; empty where the byte does not decode.
    std::string Text;
    bool Decodes = true;
    // The largest of 64, 32 and 16 whose boundary falls at the instruction's
    // first byte; 0 where none does.
    unsigned BoundaryBefore = 0;
    // The largest of 64, 32 and 16 whose boundary falls inside the
    // instruction, between two of its bytes; 0 where it straddles none.
    unsigned Straddles = 0;
};

// A routine's instructions where it lies.
struct TCodeListing {
    std::string Name;
    std::uint32_t Address = 0;
    std::size_t Length = 0;
    std::size_t InstructionCount = 0;
    // The 64-byte lines its bytes touch.
    unsigned LinesTouched = 0;
    // The copy's measured best-slice cycles per call, where it has runs.
    std::optional<double> BestSliceCyclesPerCall;
    std::vector<TListedInstruction> Instructions;
};

// The instructions of `bytes` placed at `address`, each byte in one of them:
// a byte that does not decode is listed alone as such, and decoding goes on
// at the next. Raises KestleError only where the disassembler cannot start.
TCodeListing ListCode(const std::string& name, std::span<const unsigned char> bytes,
                      std::uint32_t address, TAsmSyntax syntax = TAsmSyntax::asIntel,
                      std::optional<double> bestSliceCyclesPerCall = std::nullopt);

// How many of `bytes` at the start make the routine up to and with its first
// return; all of them where none returns. The fill after a built-in copy's
// return is never run, so it is no part of its listing.
std::size_t RoutineLengthToReturn(std::span<const unsigned char> bytes);

// "3b d0": the bytes in hexadecimal, a blank between two.
std::string HexBytesText(const std::vector<unsigned char>& bytes);

// The listing as text, a line for its figures and one for each instruction
// under a line of its columns, a line marking each boundary that falls
// between two instructions. `decimalSeparator` writes the cycles per call.
std::string CodeListingText(const TCodeListing& listing, std::string_view decimalSeparator = ".");
