#pragma once
#include "platform/ProcessorThreads.h"
#include "platform/UserLocale.h"

#include <cstdint>
#include <functional>
#include <string>

// The name of a processor that reports no brand string, by its vendor
// identification string and its family and model as the description forms
// them; empty when the table knows none.
std::string CpuModelName(const std::string& vendorId, std::uint32_t family, std::uint32_t model);

// What the description reads besides CPUID.
struct TCpuDescriptionSources {
    std::function<double()> ClockHz;
    IProcessorThreads& Threads;
    const IUserLocale& Locale;
};

// The processor's name, identification, clock and topology on one line.
std::string CpuDescriptionText(const TCpuDescriptionSources& sources);

// The description without its clock, which differs from run to run: the
// machine that a log header's description names. It measures nothing.
std::string CpuMachineText(IProcessorThreads& threads);
