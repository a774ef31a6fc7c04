#pragma once
#include <string>

// The full path of the running program's own executable file, or an empty
// text when the system cannot tell (what reads the file then finds nothing).
std::string ProgramFileName();

// The file name of the program's executable with its extension and without its folder.
std::string ProgramFileBareName();
