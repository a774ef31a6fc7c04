#pragma once
#include "candidates/RoutineFile.h"

// An ELF32 relocatable object for i386: every global function symbol of an
// executable section is one routine, its bytes those its size covers. A
// routine without a size, or whose bytes a relocation would change, is
// refused. A header, table or string that lies outside the file, sections
// that overlap, or a table whose entries are not of the expected size raise
// KestleError with the reason.
TRoutineFileContent ReadRoutineObject(std::span<const unsigned char> content);
