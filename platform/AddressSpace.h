#pragma once
#include <cstddef>
#include <optional>
#include <string>

// What the toolkit takes beyond the program's start to show its window: a
// stack of the process's stack size (ulimit -s) for each of its threads, and
// room for its images. Measured with Qt 6.4 on i386 on a 15-core EPYC: a
// window under ulimit -v needed some 75 to 90 MiB beyond what the program had
// mapped before the toolkit, nine threads of 8 MiB stacks among them, and
// failed now and then within the last few.
std::size_t ToolkitAddressSpaceNeed();

// Why the window cannot start within the process's address-space limit
// (ulimit -v) when `needed` more bytes do not fit in it; nothing when they do
// or when there is no limit. Without the room the toolkit fails to start its
// threads and waits for ever, or crashes.
std::optional<std::string> AddressSpaceShortfall(std::size_t needed);
