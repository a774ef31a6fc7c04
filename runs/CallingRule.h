#pragma once
#include "candidates/KestleUnit.h"

#include <optional>
#include <string>

// Why `function` breaks the calling rule of the candidates, or nothing when
// it keeps it on a few calls: a fault, a register it does not hand back
// (EBX, ESI, EDI, EBP, ESP, the direction flag), or a wrong maximum. Run
// before anything else calls a routine loaded from a file.
std::optional<std::string> CallingRuleBreach(TMaxFunction function);
