/*
 * Asks the processor directly, through inline assembly, whether it has CPUID and an FPU and what
 * CPUID answers. The free functions reach these probes through the ActiveProbes pointer, which
 * TCpuProbesOverride redirects to another implementation for its own lifetime.
 */
#include "cpuid/CpuidDetails.h"
#include "cpuid/TarnwickCPUID.h"

namespace {

constexpr std::uint32_t IdFlagMask = 0x00200000;
// Any nonzero value serves: the probe detects an FPU by this being overwritten with zero.
constexpr std::uint16_t FpuStatusPreset = 0x5A5A;
constexpr std::uint16_t FpuControlProbeMask = 0x103F;
constexpr std::uint16_t FpuControlAfterInit = 0x003F;

class TRealCpuProbes final : public ICpuProbes {
public:
    // The inputs besides EAX are zeroed, so leaves that take a subleaf in ECX answer for subleaf
    // 0.
    TCpuidResult Cpuid(std::uint32_t leaf) override {
        TCpuidResult result;
        // EBX may hold the GOT pointer at -m32: CPUID's EBX is swapped
        // through another register so the compiler's copy survives.
        asm volatile("xchgl %%ebx, %1\n\t"
                     "cpuid\n\t"
                     "xchgl %%ebx, %1"
                     : "=a"(result.Eax), "=r"(result.Ebx), "=c"(result.Ecx), "=d"(result.Edx)
                     : "a"(leaf), "1"(0u), "c"(0u), "d"(0u));
        return result;
    }

    // CPUID exists if software can change the ID flag, bit 21 of EFLAGS. The flag is flipped, read
    // back and compared, and the original flags are then restored.
    bool IdFlagToggles() override {
        std::uint32_t original;
        std::uint32_t afterToggle;
        asm volatile("pushfl\n\t"
                     "popl %0\n\t"
                     "movl %0, %1\n\t"
                     "xorl %2, %1\n\t"
                     "pushl %1\n\t"
                     "popfl\n\t"
                     "pushfl\n\t"
                     "popl %1\n\t"
                     "pushl %0\n\t" // the flags as they were
                     "popfl"
                     : "=&r"(original), "=&r"(afterToggle)
                     : "i"(IdFlagMask)
                     : "cc");
        return original != afterToggle;
    }

    bool FpuAnswers() override {
        std::uint16_t savedControl;
        std::uint16_t status = FpuStatusPreset;
        std::uint16_t control = 0;
        asm volatile("fnstcw %0" : "=m"(savedControl));
        asm volatile("fninit\n\t"
                     "fnstsw %0"
                     : "+m"(status));
        if (status == 0)
            asm volatile("fnstcw %0" : "=m"(control));
        // FNINIT reset the control word; the program's rounding and precision
        // settings come back.
        asm volatile("fldcw %0" : : "m"(savedControl));
        // FNINIT sets the control word to 0x037F, and masked with 0x103F that leaves 0x003F.
        return status == 0 && (control & FpuControlProbeMask) == FpuControlAfterInit;
    }

    void RunSseInstruction() override {
        // x AND x == x: the register keeps its value.
        asm volatile("andps %%xmm0, %%xmm0" ::);
    }
};

TRealCpuProbes RealProbes;
ICpuProbes* ActiveProbes = &RealProbes;

} // namespace

ICpuProbes& RealCpuProbes() {
    return RealProbes;
}

// Holds a reference without owning it, so `probes` must outlive the override. Nested overrides
// must end in reverse order, since each restores the pointer it found.
TCpuProbesOverride::TCpuProbesOverride(ICpuProbes& probes) : Previous(ActiveProbes) {
    ActiveProbes = &probes;
}

TCpuProbesOverride::~TCpuProbesOverride() {
    ActiveProbes = Previous;
}

ICpuProbes& ActiveCpuProbes() {
    return *ActiveProbes;
}

TCpuidResult ExecuteCpuid(std::uint32_t leaf) {
    return ActiveProbes->Cpuid(leaf);
}

bool CanExecuteCpuid() {
    return ActiveProbes->IdFlagToggles();
}

bool DetectFpu() {
    return ActiveProbes->FpuAnswers();
}
