#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "platform/OsVersion.h"
#include "sysinfo/CpuDescription.h"
#include "sysinfo/ResultNames.h"

#include <optional>
#include <string>

// What the logs and the result-file names say of this build and this machine.
// Each text is read anew on every call.
class ISystemTexts {
public:
    virtual ~ISystemTexts() = default;
    // The program's file name with its extension and without its folder.
    virtual std::string ProgramFileName() const = 0;
    virtual std::string ProgramVersionText() const = 0;
    virtual std::string BuildSettingsText() const = 0;
    virtual std::string OsDescriptionText() const = 0;
    virtual std::string CpuDescriptionText() const = 0;
    // The description without its measured clock.
    virtual std::string CpuMachineText() const = 0;
    virtual std::string CpuFeatureListText() const = 0;
    // The log names carry the offset of a candidate block moved in its cache line.
    virtual TResultFileNames ResultFileNames(std::optional<unsigned> lineOffset) const = 0;
};

// Where the texts come from.
struct TSystemSources {
    std::string ProgramFile; // with its folder
    const TCpuIdentity& Identity;
    const TTuningTarget& TuningTarget;
    const IOsVersionSource& OsVersion;
    TCpuDescriptionSources Cpu;
};

class TSystemTexts final : public ISystemTexts {
public:
    explicit TSystemTexts(TSystemSources sources) : Sources(std::move(sources)) {}

    std::string ProgramFileName() const override;
    std::string ProgramVersionText() const override;
    std::string BuildSettingsText() const override;
    std::string OsDescriptionText() const override;
    std::string CpuDescriptionText() const override;
    std::string CpuMachineText() const override;
    std::string CpuFeatureListText() const override;
    TResultFileNames ResultFileNames(std::optional<unsigned> lineOffset) const override;

private:
    TSystemSources Sources;
};
