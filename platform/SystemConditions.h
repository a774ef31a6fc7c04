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
