/*
 * Runs small compiled routines through the calling rule check and compares the breach it reports
 * with the expected words. Each case loads an object file, picks one routine by name, maps its
 * bytes as executable code and hands over the entry point with the code's extent. The cases cover
 * wrong results, changed registers, a changed direction flag, faults and a routine that never
 * returns.
 */
#include "measure/CallingRule.h"

#include "candidates/RoutineFile.h"
#include "platform/ExecutableMemory.h"
#include "tests/support/ThisSystem.h"

#include <gtest/gtest.h>

namespace {

struct TRuleCase {
    const char* File;
    const char* Routine;
    // Empty when the routine keeps the rule.
    const char* Breach;
};

// Empty, as it only carries the case to the test body.
class CallingRuleTest : public testing::TestWithParam<TRuleCase> {};

TEST_P(CallingRuleTest, NamesWhatTheRoutineBroke) {
    const TRoutineFileContent content = LoadRoutineFile(SystemBoundedFiles(), GetParam().File);
    // Points into `content`, which therefore has to outlive every use of it.
    const TLoadedRoutine* routine = nullptr;
    for (const TLoadedRoutine& loaded : content.Routines)
        if (loaded.Name == GetParam().Routine)
            routine = &loaded;
    // Ends the test here when the file has no such routine, before the pointer is followed.
    ASSERT_NE(routine, nullptr);
    // Owns the mapping the function pointer leads into, so it must live until the check is done.
    std::optional<TExecutablePages> pages;
    ASSERT_EQ(SystemExecutableMemory().MapCode(routine->Bytes, 0, pages), 0);
    const auto function = reinterpret_cast<TMaxFunction>(pages->Start());

    // No breach becomes an empty string, which matches the empty text of a routine that keeps the
    // rule.
    EXPECT_EQ(CallingRuleBreach(function, {pages->Start(), routine->Bytes.size()}).value_or(""),
              GetParam().Breach);
}

// The routine's name becomes the test's name, so it must be unique across the files and made of
// characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Routines, CallingRuleTest,
    testing::Values(
        TRuleCase{KESTLE_MAX_IN_C_OBJECT, "MyMax", ""},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "AsmMax", ""},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "WrongMax", "it returned 1 for the maximum of 1 and 2"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "WritesEbx", "it changed EBX"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "WritesEbp", "it changed EBP"},
        TRuleCase{KESTLE_KEPT_REGISTERS_OBJECT, "WritesEsi", "it changed ESI"},
        TRuleCase{KESTLE_KEPT_REGISTERS_OBJECT, "WritesEdi", "it changed EDI"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "SetsDirection", "it changed the direction flag"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "PopsItsCaller", "it changed ESP"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "Faults", "it stopped with an invalid instruction"},
        TRuleCase{KESTLE_ROUTINES_OBJECT, "ReadsMemory", "it stopped with a memory fault"},
        TRuleCase{KESTLE_RUNAWAY_OBJECT, "Hangs", "it did not return within 1 s"},
        TRuleCase{KESTLE_RUNAWAY_OBJECT, "WildStack", "it stopped with a memory fault"}),
    [](const auto& testCase) { return std::string(testCase.param.Routine); });

} // namespace
