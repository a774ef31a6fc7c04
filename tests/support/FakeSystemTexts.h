#pragma once
#include "platform/KestleError.h"
#include "sysinfo/SystemTexts.h"

#include <string>
#include <vector>

// Fixed texts of a build and a machine. Every request is recorded in order in
// Requests; the text named by Failing raises instead.
class TFakeSystemTexts final : public ISystemTexts {
public:
    std::string ProgramFileName() const override { return Answer("program", "kestle-bv"); }
    std::string ProgramVersionText() const override { return Answer("version", "1.8.1"); }
    std::string BuildSettingsText() const override { return Answer("build", "R- Q- O+"); }
    std::string OsDescriptionText() const override { return Answer("os", "Linux 6.1"); }
    std::string CpuDescriptionText() const override { return Answer("cpu", "AMD EPYC"); }
    std::string CpuMachineText() const override { return Answer("machine", "AMD EPYC"); }
    std::string CpuFeatureListText() const override { return Answer("features", "AMD MMX SSE"); }
    // Names whose logs carry a line offset as "_L" and the offset.
    TResultFileNames ResultFileNames(std::optional<unsigned> lineOffset) const override {
        const std::string tag = lineOffset ? "_L" + std::to_string(*lineOffset) : "";
        return {"Validation" + tag + ".txt", "Benchmark" + tag + ".txt", "Results.txt"};
    }

    std::string Failing;
    mutable std::vector<std::string> Requests;

private:
    std::string Answer(const std::string& name, const std::string& text) const {
        Requests.push_back(name);
        if (name == Failing)
            throw KestleError(name + " failed");
        return text;
    }
};
