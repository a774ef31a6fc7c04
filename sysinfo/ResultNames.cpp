/*
 * Composes the window caption and the names of the log and report files, and reads a log's name
 * back. A file name is the prefix, version, kind and target text joined by underscores, with
 * ".txt" at the end; the line offset and then the own-routines mark may follow the target.
 * ReadLogFileName takes these parts off again using the same constants, so a change to the
 * composed form must be matched there.
 */
#include "sysinfo/ResultNames.h"

#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/SystemTexts.h"

namespace {

constexpr const char* ProductPrefix = "Kestle";
constexpr std::string_view ValidationKind = "Validation";
constexpr std::string_view BenchmarkKind = "Benchmark";
constexpr std::string_view LineOffsetMark = "_L";
constexpr std::string_view NameEnd = ".txt";
constexpr std::string_view OwnRoutinesMark = "_Own";

constexpr std::string_view Digits = "0123456789";

// An empty text is refused as well, which is how ReadLogFileName rejects an empty version or
// target and keeps empty digits away from stoul.
bool OnlyOf(std::string_view text, std::string_view allowed) {
    return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

std::string ResultFileName(const std::string& programVersion, std::string_view kind,
                           const std::string& targetText) {
    return std::string(ProductPrefix) + "_" + programVersion + "_" + std::string(kind) + "_" +
           targetText + std::string(NameEnd);
}

} // namespace

// Gathers the current texts and passes them to the overload below, which does the formatting.
std::string ComposeWindowCaption(const std::string& designedCaption, const ISystemTexts& system) {
    return ComposeWindowCaption(designedCaption, ToolchainName(), system.BuildSettingsText(),
                                std::string(TuningTargetNames.at(TuningTarget)),
                                system.CpuFeatureListText());
}

std::string ComposeWindowCaption(const std::string& designedCaption, const std::string& toolchain,
                                 const std::string& buildSettings,
                                 const std::string& tuningTargetName,
                                 const std::string& featureList) {
    return designedCaption + "   (" + toolchain + " with " + buildSettings + ") (" +
           tuningTargetName + " : " + featureList + ")";
}

std::string TuningTargetText(TTuningTarget target, const TCpuIdentity& identity) {
    std::string text(TuningTargetNames.at(target));
    // Relies on the order of the enumeration: the targets from ttDothan on are named alone. An
    // earlier one gets the processor added, with family 6 and model 15 in decimal as "_F6_M15"
    // after the vendor's name.
    if (target >= ttDothan)
        return text;
    return text + "_" + std::string(VendorNames.at(identity.Vendor)) + "_F" +
           std::to_string(identity.Family) + "_M" + std::to_string(identity.Model);
}

TResultFileNames ComposeResultFileNames(TTuningTarget target, const TCpuIdentity& identity,
                                        const std::function<std::string()>& programVersion,
                                        std::optional<unsigned> lineOffset) {
    const std::string targetText = TuningTargetText(target, identity);
    // An offset of 0 is still an offset and gives "_L0"; only an empty optional leaves the mark
    // out.
    const std::string logTargetText =
        lineOffset ? targetText + std::string(LineOffsetMark) + std::to_string(*lineOffset)
                   : targetText;
    TResultFileNames names;
    names.ValidationFileName = ResultFileName(programVersion(), ValidationKind, logTargetText);
    names.BenchmarkFileName = ResultFileName(programVersion(), BenchmarkKind, logTargetText);
    names.ResultsFileName = ResultFileName(programVersion(), "Results", targetText);
    return names;
}

std::string OwnRoutinesFileName(const std::string& logFileName) {
    // The size is tested first, so that the subtraction in the comparison cannot wrap around for a
    // short name.
    const bool ended =
        logFileName.size() >= NameEnd.size() &&
        logFileName.compare(logFileName.size() - NameEnd.size(), NameEnd.size(), NameEnd) == 0;
    // A name ending in "_L16.txt" becomes one ending in "_L16_Own.txt"; a name without the ending
    // is kept whole and gains both the mark and ".txt".
    const std::string stem =
        ended ? logFileName.substr(0, logFileName.size() - NameEnd.size()) : logFileName;
    return stem + std::string(OwnRoutinesMark) + std::string(NameEnd);
}

std::optional<TLogFileName> ReadLogFileName(std::string_view bareName) {
    const std::string prefix = std::string(ProductPrefix) + "_";
    // The length test comes first: it keeps the prefix and the ending from overlapping and the
    // later subtractions from wrapping around.
    if (bareName.size() < prefix.size() + NameEnd.size() ||
        bareName.substr(0, prefix.size()) != prefix ||
        bareName.substr(bareName.size() - NameEnd.size()) != NameEnd)
        return std::nullopt;
    std::string_view rest =
        bareName.substr(prefix.size(), bareName.size() - prefix.size() - NameEnd.size());
    // The version holds only digits and dots, so the first underscore ends it.
    const auto versionEnd = rest.find('_');
    if (versionEnd == std::string_view::npos || !OnlyOf(rest.substr(0, versionEnd), ".0123456789"))
        return std::nullopt;
    rest.remove_prefix(versionEnd + 1);
    const auto kindEnd = rest.find('_');
    const auto kind = rest.substr(0, kindEnd);
    // The "Results" kind is refused here. The npos test must also come before the target is cut
    // off, because npos + 1 is 0 and would take the kind as part of the target.
    if (kindEnd == std::string_view::npos || (kind != ValidationKind && kind != BenchmarkKind))
        return std::nullopt;
    // Target texts are made of letters, digits and underscores; anything
    // else, such as " (1)" after a copy, is no name of ours.
    auto target = rest.substr(kindEnd + 1);
    if (!OnlyOf(target, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
        return std::nullopt;
    TLogFileName name;
    // The own-routines mark is written after the offset, so it has to go first for the offset's
    // digits to stand at the end.
    if (target.size() > OwnRoutinesMark.size() && target.ends_with(OwnRoutinesMark))
        target.remove_suffix(OwnRoutinesMark.size());
    // The last mark counts, since the offset is added after the whole target text, and some target
    // text must stand before it.
    const auto mark = target.rfind(LineOffsetMark);
    if (mark != std::string_view::npos && mark > 0) {
        const auto digits = target.substr(mark + LineOffsetMark.size());
        // Two digits suffice for an offset within a 64-byte line and keep stoul within range.
        // "_L16" gives 16; "_L128" gives no offset, but the name is still accepted.
        if (OnlyOf(digits, Digits) && digits.size() <= 2)
            name.LineOffset = static_cast<unsigned>(std::stoul(std::string(digits)));
    }
    return name;
}
