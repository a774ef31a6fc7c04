#pragma once
#include <optional>
#include <string>
#include <vector>

// What the kernel tells of the conditions a benchmark runs in: how much else
// wants the processors and how it sets their clocks.
class ISystemConditions {
public:
    virtual ~ISystemConditions() = default;
    // The load average over the last minute; none where it cannot be read.
    virtual std::optional<double> OneMinuteLoadAverage() const = 0;
    // The scaling governor of every processor that exposes one, in processor
    // order; empty where the kernel exposes none.
    virtual std::vector<std::string> ScalingGovernors() const = 0;
};

// Reads /proc/loadavg and cpuN/cpufreq/scaling_governor under
// /sys/devices/system/cpu, or the files at the given places.
class TLinuxSystemConditions final : public ISystemConditions {
public:
    explicit TLinuxSystemConditions(std::string loadAverageFile = "/proc/loadavg",
                                    std::string processorFolder = "/sys/devices/system/cpu");
    std::optional<double> OneMinuteLoadAverage() const override;
    std::vector<std::string> ScalingGovernors() const override;

private:
    std::string LoadAverageFile;
    std::string ProcessorFolder;
};
