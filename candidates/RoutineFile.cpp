/*
 * Turns the content of a routine file into routines that load and refusals that say why others did
 * not. ReadRoutines picks a parser by the first bytes, and both parsers hand their routines back
 * to TakeRoutine, which checks them and appends to one shared result. A refusal costs a single
 * routine, while a thrown KestleError costs the whole file.
 */
#include "candidates/RoutineFile.h"

#include "candidates/RoutineListing.h"
#include "candidates/RoutineObject.h"
#include "platform/KestleError.h"

#include <algorithm>
#include <cstring>
#include <elf.h>

namespace {

// Longer names are shown cut.
constexpr std::size_t LongestShownName = 64;

// A name as a message can show it, whatever the file put there.
std::string ShownName(const std::string& name) {
    std::string shown;
    for (char c : name.substr(0, LongestShownName))
        shown += c >= ' ' && c <= '~' ? c : '?';
    return shown;
}

bool IsObject(std::span<const unsigned char> content) {
    return content.size() >= SELFMAG && std::memcmp(content.data(), ELFMAG, SELFMAG) == 0;
}

} // namespace

// Names end up in report lines and log file names: a tab, a slash or a
// control character there would break them.
bool IsRoutineName(std::string_view name) {
    return !name.empty() && name.size() <= LongestRoutineName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '_';
           });
}

void RefuseRoutine(TRoutineFileContent& content, const std::string& name,
                   const std::string& reason) {
    content.Refusals.push_back({ShownName(name), reason});
}

void TakeRoutine(TRoutineFileContent& content, const std::string& name,
                 std::span<const unsigned char> bytes) {
    const auto refuse = [&](const std::string& reason) { RefuseRoutine(content, name, reason); };
    if (!IsRoutineName(name))
        return refuse(RoutineNameRule);
    // Only routines that loaded count as taken: after a refused "f:", a later "f: C3" still loads.
    if (std::any_of(content.Routines.begin(), content.Routines.end(),
                    [&](const TLoadedRoutine& routine) { return routine.Name == name; }))
        return refuse("the file names it twice");
    if (bytes.empty())
        return refuse("it is empty");
    if (bytes.size() > LongestRoutine)
        return refuse("it is longer than " + std::to_string(LongestRoutine) + " bytes");
    // Checked last, so refused routines do not count: the 65th that would load ends the whole
    // file.
    if (content.Routines.size() == MostRoutines)
        throw KestleError("it holds more than " + std::to_string(MostRoutines) + " routines");
    content.Routines.push_back({name, {bytes.begin(), bytes.end()}});
}

TRoutineFileContent ReadRoutines(std::span<const unsigned char> content) {
    return IsObject(content) ? ReadRoutineObject(content) : ReadRoutineListing(content);
}

TRoutineFileContent LoadRoutineFile(IBoundedFiles& files, const std::string& fileName) {
    // Stays outside the try, so an error of the read itself goes out without the prefix added
    // below.
    const std::vector<unsigned char> content = files.ReadWhole(fileName, LargestRoutineFile);
    try {
        return ReadRoutines(content);
    } catch (const KestleError& damage) {
        throw KestleError("Cannot load routines from file \"" + fileName + "\": " + damage.what() +
                          ".");
    }
}
