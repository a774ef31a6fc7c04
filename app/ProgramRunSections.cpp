/*
 * Gathers the program's own benchmark and validation loops into one value.
 */
#include "app/ProgramRunSections.h"

TRunSections ProgramRunSections() {
    return {RunTimedSection, ValidateRow, ValidateRowKeepingRule};
}
