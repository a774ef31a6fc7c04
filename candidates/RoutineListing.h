#pragma once
#include "candidates/RoutineFile.h"

// A text listing: one routine a line, "NAME: HEX BYTES" with blanks between
// the bytes optional; '#' starts a comment. A line with a name whose bytes
// are wrong refuses that routine; a line without a name, or a file that is
// not text, raises KestleError with the reason.
TRoutineFileContent ReadRoutineListing(std::span<const unsigned char> content);
