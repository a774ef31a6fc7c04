#include "app/ProgramRunSections.h"

#include <algorithm>
#include <cstdint>
#include <utility>

// The program's test build: the real loops over less. A benchmark makes its
// passes, slices, stamps and calibration as ever, over the last values of its
// data (so that its results are those of the last step), a fortieth of the
// calls; a validation row, the loaded routines' too, compares its first
// values alone. For the tests of
// logs, pipes, limits, launchers and windows, whose subject is not the
// hardware; the real loops stay in the program itself.
namespace {

constexpr std::int32_t BriefDataCount = 250;
constexpr std::int32_t BriefRowLength = 64;

extern "C" void BriefTimedSection(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                                  const TMaxFunction* function, TTimedResults* results,
                                  std::int32_t passesPerSlice, std::uint64_t* stamps,
                                  const TCalibrationSlices* calibration) {
    const std::int32_t brief = std::min(count, BriefDataCount);
    RunTimedSection(data + (count - brief), brief, passes, function, results, passesPerSlice,
                    stamps, calibration);
}

// The sweep's copies over as little, each still its own copy.
template <int Copy>
void BriefSectionCopy(const std::int32_t* data, std::int32_t count, std::int32_t passes,
                      const TMaxFunction* function, TTimedResults* results,
                      std::int32_t passesPerSlice, std::uint64_t* stamps,
                      const TCalibrationSlices* calibration) {
    const std::int32_t brief = std::min(count, BriefDataCount);
    TimedSectionCopies[Copy](data + (count - brief), brief, passes, function, results,
                             passesPerSlice, stamps, calibration);
}

template <std::size_t... Copies>
TTimedSectionCopies BriefSectionCopies(std::index_sequence<Copies...>) {
    return {BriefSectionCopy<static_cast<int>(Copies)>...};
}

extern "C" int BriefValidationRow(std::int32_t i, std::int32_t firstJ, std::int32_t step,
                                  std::int32_t count, const TMaxFunction* function) {
    return ValidateRow(i, firstJ, step, std::min(count, BriefRowLength), function);
}

extern "C" std::uint32_t BriefRuleKeepingRow(std::int32_t i, std::int32_t firstJ, std::int32_t step,
                                             std::int32_t count, const TMaxFunction* function) {
    return ValidateRowKeepingRule(i, firstJ, step, std::min(count, BriefRowLength), function);
}

} // namespace

TRunSections ProgramRunSections() {
    static const TTimedSectionCopies copies =
        BriefSectionCopies(std::make_index_sequence<TimedSectionCopyCount>());
    return {BriefTimedSection, BriefValidationRow, BriefRuleKeepingRow, copies};
}
