/*
 * Declares the numbered copies of the timed section and gathers them in one table, so that a
 * caller can pick a copy by index.
 */
#include "measure/TimedSection.h"

extern "C" {
// C linkage leaves the parameters out of the symbol, so the linker would not notice a signature
// that differs from the definition's.
#define KESTLE_COPY(k)                                                                             \
    void TimedSectionCopy##k(const std::int32_t*, std::int32_t, std::int32_t, const TMaxFunction*, \
                             TTimedResults*, std::int32_t, std::uint64_t*,                         \
                             const TCalibrationSlices*);
KESTLE_COPY(0)
KESTLE_COPY(1)
KESTLE_COPY(2)
KESTLE_COPY(3)
KESTLE_COPY(4)
KESTLE_COPY(5)
KESTLE_COPY(6)
KESTLE_COPY(7)
KESTLE_COPY(8)
KESTLE_COPY(9)
KESTLE_COPY(10)
KESTLE_COPY(11)
#undef KESTLE_COPY
}

// A missing entry would still compile and leave a null pointer at the end.
const TTimedSectionCopies TimedSectionCopies = {
    TimedSectionCopy0, TimedSectionCopy1, TimedSectionCopy2,  TimedSectionCopy3,
    TimedSectionCopy4, TimedSectionCopy5, TimedSectionCopy6,  TimedSectionCopy7,
    TimedSectionCopy8, TimedSectionCopy9, TimedSectionCopy10, TimedSectionCopy11};
