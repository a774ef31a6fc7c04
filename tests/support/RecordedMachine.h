#pragma once
#include "cpuid/TarnwickCPUID.h"
#include "tests/support/CpuidAnswers.h"
#include "tests/support/RecordedCpu.h"

// A Pentium III (Coppermine, 0x686, no brand string) in place of this
// machine's processor: CpuIdentity and TuningTarget describe it while the
// object lives, and are this machine's again afterwards.
class TRecordedPentiumIII {
public:
    static constexpr std::uint32_t Signature = 0x686;
    // FPU, TSC, CX8, SEP, CMOV, MMX, FXSR, SSE.
    static constexpr std::uint32_t FeatureEdx =
        1u << 0 | 1u << 4 | 1u << 8 | 1u << 11 | 1u << 15 | 1u << 23 | 1u << 24 | 1u << 25;

    TRecordedPentiumIII() {
        Cpu.Record(0, {VendorAnswer(2, "GenuineIntel")});
        Cpu.Record(1, {{Signature, 0, 0, FeatureEdx}});
        IdentifyProcessor();
        ClassifyTuningTarget();
    }
    ~TRecordedPentiumIII() {
        CpuIdentity = SavedIdentity;
        TuningTarget = SavedTarget;
    }
    TRecordedPentiumIII(const TRecordedPentiumIII&) = delete;
    TRecordedPentiumIII& operator=(const TRecordedPentiumIII&) = delete;

    TRecordedCpu Cpu;

private:
    const TCpuIdentity SavedIdentity = CpuIdentity;
    const TTuningTarget SavedTarget = TuningTarget;
    TCpuProbesOverride UseRecorded{Cpu};
};
