#pragma once
#include "measure/RunSections.h"

// The loops the program runs its benchmarks and validations with. The program
// links the real ones (ProgramRunSections.cpp); its test build, which the
// suite runs where the hardware is not the subject, links shorter ones.
TRunSections ProgramRunSections();
