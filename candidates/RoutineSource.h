#pragma once
#include "candidates/RoutineFile.h"
#include "platform/ToolRun.h"

#include <chrono>
#include <string>
#include <string_view>

// Whether a routine file is source to compile first: a name ending in .c,
// .s or .S.
bool IsRoutineSource(std::string_view fileName);

// The options every compile takes: a 32-bit object of position-dependent
// code, as the copies are placed.
constexpr char CompilerOptions[] = "-m32 -O2 -fno-pie -c";

// The command line a routine is compiled with: the compiler that CC names,
// else gcc (clang where gcc cannot be started), and CompilerOptions. The
// source and "-o" with the object follow it.
std::string DefaultCompilerCommand();

// How long a compile may take before the compiler is stopped.
constexpr std::chrono::milliseconds CompilerTimeLimit{60'000};

// What compiles a routine's source: the tool runner, the command line as the
// user sees and may change it, and the limit.
struct TRoutineCompiler {
    IToolRuns& Tools;
    std::string CommandLine = DefaultCompilerCommand();
    std::chrono::milliseconds TimeLimit = CompilerTimeLimit;
};

// The routines of the source file `fileName`, compiled in a temporary
// folder and read from the object as a loaded object is; what the compiler
// said goes with them (CompilerMessages). Raises KestleError with the
// compiler's messages where it fails, says which package gives a compiler
// that is missing or its 32-bit support, and where it is stopped at its limit.
TRoutineFileContent CompileRoutineFile(const TRoutineCompiler& compiler,
                                       const std::string& fileName);

// The same for C typed in, which is written into the temporary folder alone.
TRoutineFileContent CompileRoutineText(const TRoutineCompiler& compiler, const std::string& source);
