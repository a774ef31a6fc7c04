#pragma once
#include "platform/BoundedFile.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A Max routine of the user's own, taken from a file: its bytes, copied out.
struct TLoadedRoutine {
    std::string Name;
    std::vector<unsigned char> Bytes;
};

// A routine of a file that did not load, and why.
struct TRoutineRefusal {
    std::string Name;
    std::string Reason;
};

struct TRoutineFileContent {
    std::vector<TLoadedRoutine> Routines;
    std::vector<TRoutineRefusal> Refusals;
    // What the compiler said of a source file that it compiled; empty otherwise.
    std::string CompilerMessages;
};

constexpr std::size_t LongestRoutine = 4096;
// The rule of a routine's name, the one the report lines of its copies
// ("MyMax_a") can carry: letters, digits and '_', at most this long.
constexpr std::size_t LongestRoutineName = 62;
bool IsRoutineName(std::string_view name);
// Why a name that breaks the rule is refused.
constexpr char RoutineNameRule[] =
    "its name is not made of letters, digits and '_' (at most 62), which report lines take";
constexpr std::size_t MostRoutines = 64;
// Far above any object of a few routines; a larger file is refused unread.
constexpr std::size_t LargestRoutineFile = 64 * 1024 * 1024;

// What both forms of file ask of a routine they name: a plain name, not
// taken already in this file, and 1 to LongestRoutine bytes. Adds the routine
// to `content`, or its refusal.
void TakeRoutine(TRoutineFileContent& content, const std::string& name,
                 std::span<const unsigned char> bytes);

// Adds the refusal of the routine `name` to `content`.
void RefuseRoutine(TRoutineFileContent& content, const std::string& name,
                   const std::string& reason);

// The routines of a file in either form, told apart by its content. Raises
// KestleError naming the reason when the file is damaged as a whole; then
// nothing of it loads.
TRoutineFileContent ReadRoutines(std::span<const unsigned char> content);

// The routines of the file `fileName`; errors name the file.
TRoutineFileContent LoadRoutineFile(IBoundedFiles& files, const std::string& fileName);
