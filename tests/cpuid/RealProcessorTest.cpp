/*
 * Runs the identification on the processor that executes the tests and compares it with the
 * kernel's view in /proc/cpuinfo, which KernelProcessorEntry and Words turn into fields and flags.
 * The other tests call the FPU probe and the SSE test instruction directly. No recorded processor
 * is put in place, so real hardware answers.
 */
#include "cpuid/TarnwickCPUID.h"
#include "platform/FaultGuard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The first processor's entry of /proc/cpuinfo: the kernel's own reading of
// the same processor.
std::map<std::string, std::string> KernelProcessorEntry() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::map<std::string, std::string> fields;
    std::string line;
    // A blank line ends a processor's entry, so reading stops before the second processor.
    while (std::getline(cpuinfo, line) && !line.empty()) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        // Cuts the padding between the name and the colon. For a key of blanks only, npos + 1 is 0
        // and the whole key is erased.
        key.erase(key.find_last_not_of(" \t") + 1);
        const auto valueStart = line.find_first_not_of(' ', colon + 1);
        fields[key] = valueStart == std::string::npos ? "" : line.substr(valueStart);
    }
    return fields;
}

std::set<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> words;
    for (std::string word; in >> word;)
        words.insert(word);
    return words;
}

TEST(RealProcessorTest, IdentificationAgreesWithTheKernel) {
    const auto kernel = KernelProcessorEntry();
    // Has to stop the test on failure, because the at() calls below throw for a missing field.
    ASSERT_TRUE(kernel.contains("vendor_id") && kernel.contains("cpu family") &&
                kernel.contains("model") && kernel.contains("flags"))
        << "no x86 processor entry in /proc/cpuinfo";

    ASSERT_TRUE(CanExecuteCpuid());
    EXPECT_TRUE(DetectFpu());
    IdentifyProcessor();
    ClassifyTuningTarget();

    EXPECT_EQ(VendorIdStrings[CpuIdentity.Vendor], kernel.at("vendor_id"));
    const unsigned kernelFamily = std::stoul(kernel.at("cpu family"));
    const unsigned kernelModel = std::stoul(kernel.at("model"));
    EXPECT_EQ(CpuIdentity.Family, kernelFamily);
    // The kernel adds the extended model from family 6 on; the identity only
    // for base family 15.
    EXPECT_EQ(CpuIdentity.Model, kernelFamily >= 15 ? kernelModel : kernelModel % 16);
    // The extended model adds multiples of 16, so the remainder is the base model: 49 gives 1.
    EXPECT_EQ(CpuIdentity.BaseModel, kernelModel % 16);

    const auto flags = Words(kernel.at("flags"));
    // The kernel lists SSE3 under the name pni.
    const std::pair<const char*, TCpuFeature> shared[] = {
        {"fpu", pfFpu}, {"cmov", pfCmov}, {"mmx", pfMmx},
        {"sse", pfSse}, {"sse2", pfSse2}, {"pni", pfSse3},
    };
    for (const auto& [flag, feature] : shared)
        EXPECT_EQ(CpuIdentity.Features.Contains(feature), flags.contains(flag)) << flag;
}

TEST(RealProcessorTest, FpuProbeKeepsTheControlWord) {
    std::uint16_t original;
    asm volatile("fnstcw %0" : "=m"(original));
    // Differs from the control word that FNINIT sets, 0x037F, so a probe that resets the FPU
    // without restoring the word is noticed.
    const std::uint16_t roundTowardZero = 0x0F7F;
    asm volatile("fldcw %0" : : "m"(roundTowardZero));

    const bool hasFpu = DetectFpu();

    std::uint16_t after;
    asm volatile("fnstcw %0" : "=m"(after));
    // Restored before the checks, so that nothing after this point computes with the changed
    // rounding, even if a check fails.
    asm volatile("fldcw %0" : : "m"(original));
    EXPECT_TRUE(hasFpu);
    EXPECT_EQ(after, roundTowardZero);
}

TEST(RealProcessorTest, SseTestInstructionRunsWithoutFault) {
    EXPECT_TRUE(RunFaultGuarded([] { RealCpuProbes().RunSseInstruction(); }));
}

} // namespace
