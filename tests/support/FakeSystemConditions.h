#pragma once
#include "platform/SystemConditions.h"

// Conditions as a test sets them; reads of the load average are counted.
class TFakeSystemConditions final : public ISystemConditions {
public:
    std::optional<double> LoadAverage;
    std::vector<std::string> Governors;
    mutable int LoadAverageReads = 0;

    std::optional<double> OneMinuteLoadAverage() const override {
        ++LoadAverageReads;
        return LoadAverage;
    }
    std::vector<std::string> ScalingGovernors() const override { return Governors; }
};
