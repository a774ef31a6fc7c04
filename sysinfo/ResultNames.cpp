#include "sysinfo/ResultNames.h"

#include "sysinfo/SystemInfoUnit.h"

namespace {

constexpr const char* ProductPrefix = "Kestle";

std::string ResultFileName(const std::string& programVersion, const char* kind,
                           const std::string& targetText) {
    return std::string(ProductPrefix) + "_" + programVersion + "_" + kind + "_" + targetText +
           ".txt";
}

} // namespace

std::string ComposeWindowCaption(const std::string& designedCaption) {
    return ComposeWindowCaption(designedCaption, ToolchainName(), BuildSettingsText(),
                                std::string(TuningTargetNames.at(TuningTarget)),
                                CpuFeatureListText());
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
    if (target >= ttDothan)
        return text;
    return text + "_" + std::string(VendorNames.at(identity.Vendor)) + "_F" +
           std::to_string(identity.Family) + "_M" + std::to_string(identity.Model);
}

TResultFileNames ComposeResultFileNames(TTuningTarget target, const TCpuIdentity& identity,
                                        const std::function<std::string()>& programVersion,
                                        std::optional<unsigned> lineOffset) {
    const std::string targetText = TuningTargetText(target, identity);
    const std::string logTargetText =
        lineOffset ? targetText + "_L" + std::to_string(*lineOffset) : targetText;
    TResultFileNames names;
    names.ValidationFileName = ResultFileName(programVersion(), "Validation", logTargetText);
    names.BenchmarkFileName = ResultFileName(programVersion(), "Benchmark", logTargetText);
    names.ResultsFileName = ResultFileName(programVersion(), "Results", targetText);
    return names;
}
