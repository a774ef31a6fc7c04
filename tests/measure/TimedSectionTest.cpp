/*
 * Pins down the timed loop by the traces it leaves: the calls it makes and their order, the
 * results of the last step, the stamps and calibration ticks it writes, and the registers or flags
 * it reports as changed. Several tests time RecordingMax, which logs its calls in the shared
 * Recorder and answers with the routine given to RecordCallsTo, so that call has to come before
 * the run and starts the log afresh. Two assembler routines return right maxima but break the
 * calling rule; the last test sends them through three different sections.
 */
#include "measure/TimedSection.h"
#include "measure/CallingRuleGuard.h"
#include "measure/DuelSection.h"
#include "tests/support/RecordingMax.h"

#include <gtest/gtest.h>

#include <array>

// Max routines that break the calling rule only where A is 1000: one moves
// EDI on to the next pointer, the other sets the direction flag.
asm(R"(
        .text
        .type EdiOnAt1000, @function
EdiOnAt1000:
        cmpl $1000, %eax
        jne 1f
        addl $4, %edi
1:      cmpl %edx, %eax
        cmovll %edx, %eax
        ret
        .size EdiOnAt1000, . - EdiOnAt1000
        .type DirectionAt1000, @function
DirectionAt1000:
        cmpl $1000, %eax
        jne 1f
        std
1:      cmpl %edx, %eax
        cmovll %edx, %eax
        ret
        .size DirectionAt1000, . - DirectionAt1000
)");
// C linkage keeps these names unmangled, so that they match the assembler labels. With regparm(2)
// the first argument arrives in EAX and the second in EDX, the registers the assembler code
// compares.
extern "C" std::int32_t __attribute__((regparm(2))) EdiOnAt1000(std::int32_t, std::int32_t);
extern "C" std::int32_t __attribute__((regparm(2))) DirectionAt1000(std::int32_t, std::int32_t);

namespace {

// Unlike a maximum, a difference shows the order of its arguments: 9 and 4 give 5 one way and -5
// the other, so mixed-up results cannot look right.
std::int32_t __attribute__((regparm(2))) Difference(std::int32_t a, std::int32_t b) {
    return a - b;
}

TEST(TimedSection, MakesThreeCallsPerAdjacentPairInOrderOnEveryPass) {
    const std::int32_t data[] = {1, 9, 4};
    RecordCallsTo(Difference);
    Recorder.KeepFirst = 100;
    const TMaxFunction function = RecordingMax;
    TTimedResults results{};
    RunTimedSection(data, 3, 2, &function, &results, 1, nullptr, nullptr);

    // A pair a, b is called as (a, b), (b, a) and (a, a). The neighbours 1, 9 and 9, 4 thus make
    // six calls a pass.
    const std::vector<TMaxCall> onePass = {{1, 9}, {9, 1}, {1, 1}, {9, 4}, {4, 9}, {9, 9}};
    std::vector<TMaxCall> twoPasses = onePass;
    twoPasses.insert(twoPasses.end(), onePass.begin(), onePass.end());
    EXPECT_EQ(Recorder.FirstCalls, twoPasses);
    // r1, r2 and r3 of the last step.
    EXPECT_EQ(results.R1, 5);
    EXPECT_EQ(results.R2, -5);
    EXPECT_EQ(results.R3, 0);
}

// A max routine gets two numbers and no context, so its count lives in a global, which the test
// clears before the run.
std::int64_t SecondCalls = 0;
std::int32_t __attribute__((regparm(2))) CountingSecond(std::int32_t a, std::int32_t) {
    ++SecondCalls;
    return a;
}

TEST(TimedSection, ReadsThePointerAnewAtEveryCall) {
    const std::int32_t data[] = {3, 1, 2, 5};
    // The hand-over changes the global pointer, so the old value is put back after the run;
    // otherwise later users would start with CountingSecond.
    const TMaxFunction saved = ActiveMaxFunction;
    // After two calls the recorder points the global pointer elsewhere.
    RecordCallsTo(LibraryMax);
    Recorder.KeepFirst = 2;
    Recorder.HandOverTo = CountingSecond;
    SecondCalls = 0;
    TTimedResults results{};
    RunTimedSection(data, 4, 5, &ActiveMaxFunction, &results, 1, nullptr, nullptr);
    ActiveMaxFunction = saved;

    EXPECT_EQ(Recorder.CallCount, 2);
    // Five passes over three pairs of three calls make 45. The recorder takes two, which leaves
    // 43; a loop that loaded the pointer only once would leave none.
    EXPECT_EQ(SecondCalls, 5 * 3 * 3 - 2);
    // CountingSecond returns its first argument, so the last pair, 2 and 5, gives 2, 5, 2. A real
    // maximum would give 5, 5, 2.
    EXPECT_EQ(results.R1, 2);
    EXPECT_EQ(results.R2, 5);
    EXPECT_EQ(results.R3, 2);
}

TEST(TimedSection, LeavesTheResultsZeroWhenNoStepRuns) {
    const std::int32_t data[] = {7, 8};
    RecordCallsTo(LibraryMax);
    const TMaxFunction function = RecordingMax;
    struct TCase {
        std::int32_t Count, Passes;
    };
    for (const TCase& c : {TCase{0, 3}, TCase{1, 3}, TCase{2, 0}}) {
        // Starting from -1 shows that the section itself writes the zeros, even when it makes no
        // call.
        TTimedResults results{-1, -1, -1};
        RunTimedSection(data, c.Count, c.Passes, &function, &results, 1, nullptr, nullptr);
        EXPECT_EQ(results.R1, 0);
        EXPECT_EQ(results.R2, 0);
        EXPECT_EQ(results.R3, 0);
    }
    EXPECT_EQ(Recorder.CallCount, 0);
}

TEST(TimedSection, StampsSlicesBetweenPassesWithoutChangingTheCalls) {
    const std::int32_t data[] = {1, 9, 4};
    const TMaxFunction function = RecordingMax;
    struct TCase {
        std::int32_t Passes, PassesPerSlice;
        std::size_t Stamps;
    };
    // Whole slices, a short last slice, one slice longer than the run.
    for (const TCase& c : {TCase{6, 2, 4}, TCase{7, 3, 4}, TCase{2, 5, 2}}) {
        RecordCallsTo(Difference);
        Recorder.KeepFirst = 1000;
        // There is one stamp more than there are slices: 6 passes by 2 make three slices, 7 by 3
        // also three, the last of one pass, and 2 by 5 just one.
        ASSERT_EQ(static_cast<std::size_t>(SliceStampCount(c.Passes, c.PassesPerSlice)), c.Stamps);
        // One stamp more than the table needs stays as it was.
        std::vector<std::uint64_t> stamps(c.Stamps + 1, 0);
        TTimedResults results{};
        RunTimedSection(data, 3, c.Passes, &function, &results, c.PassesPerSlice, stamps.data(),
                        nullptr);

        EXPECT_EQ(Recorder.CallCount, 6 * c.Passes) << c.Passes;
        // Six calls make a pass, so index 6 is the first call of the second pass, which must begin
        // again at the first pair.
        EXPECT_EQ(Recorder.FirstCalls[6], (TMaxCall{1, 9})) << c.Passes;
        EXPECT_EQ(results.R1, 5);
        EXPECT_EQ(results.R2, -5);
        EXPECT_EQ(results.R3, 0);
        for (std::size_t k = 1; k < c.Stamps; ++k)
            EXPECT_GT(stamps[k], stamps[k - 1]) << c.Passes << " stamp " << k;
        EXPECT_EQ(stamps[c.Stamps], 0u) << c.Passes;
    }
}

TEST(TimedSection, CalibratesAfterEveryFewWholeSlicesWithoutChangingTheCalls) {
    const std::int32_t data[] = {1, 9, 4};
    const TMaxFunction function = RecordingMax;
    // 7 passes in slices of 1, a calibration after every 3: two, the second
    // inside the sixth slice; then, with no stamps, none.
    RecordCallsTo(Difference);
    Recorder.KeepFirst = 1000;
    ASSERT_EQ(CalibrationSliceCount(7, 1, 3), 2);
    std::vector<std::uint64_t> stamps(SliceStampCount(7, 1));
    // Two calibrations are due, so the third place stays zero unless the section writes one too
    // many.
    std::vector<std::uint64_t> ticks(3, 0);
    const TCalibrationSlices calibration{3, 64, ticks.data()};
    TTimedResults results{};
    RunTimedSection(data, 3, 7, &function, &results, 1, stamps.data(), &calibration);

    EXPECT_EQ(Recorder.CallCount, 6 * 7);
    EXPECT_EQ(Recorder.FirstCalls[6], (TMaxCall{1, 9}));
    EXPECT_EQ(results.R1, 5);
    EXPECT_EQ(results.R2, -5);
    EXPECT_EQ(results.R3, 0);
    // 8192 dependent additions take at least a few thousand ticks of any
    // counter that ticks near the core clock, and lie inside their slices.
    for (std::size_t j = 0; j < 2; ++j) {
        EXPECT_GT(ticks[j], 1000u) << j;
        // Calibration j belongs to slice 3j + 3: for j = 1 that is the sixth, between stamps[5]
        // and stamps[6]. It must be shorter than the slice, which also holds a pass of calls.
        EXPECT_LT(ticks[j], stamps[3 * j + 3] - stamps[3 * j + 2]) << j;
    }
    EXPECT_EQ(ticks[2], 0u);

    std::vector<std::uint64_t> unused(2, 0);
    const TCalibrationSlices unstamped{1, 64, unused.data()};
    RunTimedSection(data, 3, 2, &function, &results, 1, nullptr, &unstamped);
    EXPECT_EQ(unused, (std::vector<std::uint64_t>{0, 0}));
}

TEST(TimedSection, TakesNoStampWhenNoStepRuns) {
    const std::int32_t data[] = {7, 8};
    const TMaxFunction function = LibraryMax;
    std::vector<std::uint64_t> stamps(3, 0);
    TTimedResults results{};
    // One number has no neighbour, so two passes still run no step, and even the opening stamp is
    // left out.
    RunTimedSection(data, 1, 2, &function, &results, 1, stamps.data(), nullptr);
    EXPECT_EQ(stamps, (std::vector<std::uint64_t>{0, 0, 0}));
}

TEST(TimedSection, TellsWhatARoutineDidNotHandBackAndClearsTheDirectionFlag) {
    // Being static, the data needs no capture in the lambdas below; only a lambda without captures
    // converts to the plain pointer type TSection.
    static constexpr std::int32_t data[] = {1000, 3, 5};
    using TSection = void (*)(const TMaxFunction*, TTimedResults*);
    const std::pair<const char*, TSection> sections[] = {
        {"benchmark's",
         [](const TMaxFunction* function, TTimedResults* results) {
             RunTimedSection(data, 3, 2, function, results, 1, nullptr, nullptr);
         }},
        {"last copy",
         [](const TMaxFunction* function, TTimedResults* results) {
             TimedSectionCopies.back()(data, 3, 2, function, results, 1, nullptr, nullptr);
         }},
        {"duel's",
         [](const TMaxFunction* function, TTimedResults* results) {
             // The same routine stands on both sides, so it is called whichever side has its turn.
             const std::int32_t sides[] = {0, 1};
             std::uint64_t stamps[3];
             RunDuelSection(data, 3, function, function, sides, 2, 1, stamps, results);
         }},
    };
    struct TCase {
        TMaxFunction Function;
        std::uint32_t Changed;
    };
    for (const auto& [name, section] : sections)
        for (const TCase& c : {TCase{LibraryMax, 0}, TCase{EdiOnAt1000, crEdi},
                               TCase{DirectionAt1000, crDirectionFlag}}) {
            // EDI moves on along the table, whose pointers are all alike.
            std::array<TMaxFunction, 16> table;
            // In the benchmark's call A is 1000 twice a pass, for (1000, 3) and (1000, 1000). Over
            // two passes EDI moves at most four pointers on, well within 16.
            table.fill(c.Function);
            TTimedResults results{};
            section(table.data(), &results);
            EXPECT_EQ(results.Changed, c.Changed) << name;
            // 0x400 is the direction flag in EFLAGS. The calling convention wants it clear, as
            // string instructions run backwards while it is set.
            EXPECT_EQ(__builtin_ia32_readeflags_u32() & 0x400, 0u) << name;
            // The last pair is 3 and 5, where neither routine misbehaves, so the report has to
            // cover a breach from an earlier step.
            EXPECT_EQ(results.R1, 5) << name;
            EXPECT_EQ(results.R3, 3) << name;
        }
}

} // namespace
