#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "tests/support/CpuidAnswers.h"
#include "tests/support/RecordedCpu.h"

#include <cstdint>
#include <string_view>

// The few registers the identification reads, for processors composed case
// by case; leaves that a case leaves out answer zeros.
struct TProcessorRecord {
    std::string_view VendorId = "GenuineIntel";
    std::uint32_t MaxStandardLeaf = 1;
    std::uint32_t Signature = 0;
    std::uint32_t StandardEcx = 0;
    std::uint32_t StandardEdx = 0;
    std::uint32_t MaxExtendedLeaf = 0;
    std::uint32_t ExtendedEdx = 0;
};

inline void RecordProcessor(TRecordedCpu& cpu, const TProcessorRecord& record) {
    cpu.Record(0, {VendorAnswer(record.MaxStandardLeaf, record.VendorId)});
    cpu.Record(1, {{record.Signature, 0, record.StandardEcx, record.StandardEdx}});
    cpu.Record(0x80000000, {{record.MaxExtendedLeaf, 0, 0, 0}});
    cpu.Record(0x80000001, {{0, 0, 0, record.ExtendedEdx}});
}

// Identification runs on a recorded processor; the real one is back after
// each test.
class RecordedProcessorTest : public ::testing::Test {
protected:
    const TCpuIdentity& Identify(const TProcessorRecord& record) {
        RecordProcessor(Cpu, record);
        IdentifyProcessor();
        return CpuIdentity;
    }

    TRecordedCpu Cpu;
    TCpuProbesOverride UseRecordedCpu{Cpu};
};
