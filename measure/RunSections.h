#pragma once
#include "measure/TimedSection.h"
#include "measure/ValidationRow.h"

// The loops that take a run's time: the benchmark's timed section, its
// copies for the data sweep, and the
// rows of validation's first two ranges, the built-in candidates' and the one
// that checks a loaded routine's calling rule. The program runs these; unit
// tests pass a section that takes no time, and the program's test build
// shorter loops for the tests whose subject is not the hardware.
struct TRunSections {
    // From a timed section alone, as the tests hand one over.
    TRunSections(TTimedSectionRoutine timedSection = RunTimedSection,
                 TValidationRowRoutine validationRow = ValidateRow,
                 TRuleKeepingRowRoutine ruleKeepingRow = ValidateRowKeepingRule,
                 const TTimedSectionCopies& sectionCopies = TimedSectionCopies)
        : TimedSection(timedSection), ValidationRow(validationRow), RuleKeepingRow(ruleKeepingRow),
          SectionCopies(sectionCopies) {}

    TTimedSectionRoutine TimedSection;
    TValidationRowRoutine ValidationRow;
    TRuleKeepingRowRoutine RuleKeepingRow;
    // The data sweep's copies of the timed section, one for each candidate.
    TTimedSectionCopies SectionCopies;
};
