/*
 * Compiles C or assembly source with an outside compiler and reads the routines from the object it
 * writes. CompileRoutineFile and CompileRoutineText differ only in how the source reaches the
 * compiler, by absolute path or as an input of the run; both end in Compile. That splits the
 * command line into words, runs it through the tool runner, turns each way of failing into a
 * KestleError, and gives the object to ReadRoutines.
 */
#include "candidates/RoutineSource.h"

#include "platform/KestleError.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace {

constexpr char ObjectName[] = "routine.o";
constexpr char TypedSourceName[] = "routine.c";

// Splits at whitespace alone; quotes have no meaning, so -DX="a b" becomes two words.
std::vector<std::string> Words(const std::string& commandLine) {
    std::istringstream words(commandLine);
    std::vector<std::string> split;
    for (std::string word; words >> word;)
        split.push_back(word);
    return split;
}

bool Says(const std::string& messages, std::string_view what) {
    return messages.find(what) != std::string::npos;
}

// What a compiler without its 32-bit half says of -m32 or of the 32-bit C headers.
bool Lacks32BitSupport(const std::string& messages) {
    // The name -m32 alone proves nothing, as a message may quote it for another reason; a word of
    // complaint must be there too.
    return Says(messages, "bits/libc-header-start.h") || Says(messages, "gnu/stubs-32.h") ||
           Says(messages, "sys/cdefs.h") ||
           (Says(messages, "-m32") && (Says(messages, "unrecognized") ||
                                       Says(messages, "unsupported") || Says(messages, "unknown")));
}

// Takes the arguments by value, so the caller's list stays without the source and "-o" and can
// serve a second run. ObjectName goes both to the compiler and to the runner, and the two must
// agree.
TToolOutcome RunCompiler(const TRoutineCompiler& compiler, std::vector<std::string> arguments,
                         const std::string& source, std::vector<TToolInput> inputs) {
    arguments.insert(arguments.end(), {source, "-o", ObjectName});
    return compiler.Tools.Run(
        {arguments, std::move(inputs), ObjectName, LargestRoutineFile, compiler.TimeLimit});
}

TRoutineFileContent Compile(const TRoutineCompiler& compiler, const std::string& source,
                            const std::string& shownName, std::vector<TToolInput> inputs) {
    std::vector<std::string> arguments = Words(compiler.CommandLine);
    // Must come before arguments[0] is read below.
    if (arguments.empty())
        throw KestleError("The compiler's command line is empty; it is written as \"gcc " +
                          std::string(CompilerOptions) + "\".");
    TToolOutcome outcome = RunCompiler(compiler, arguments, source, inputs);
    // Without CC the program takes gcc, else clang.
    if (outcome.End == TToolEnd::teNotFound && arguments[0] == "gcc" && !std::getenv("CC")) {
        // Only the first word changes; the options stay as the user has them.
        arguments[0] = "clang";
        outcome = RunCompiler(compiler, arguments, source, inputs);
    }
    const std::string commandLine = compiler.CommandLine;
    switch (outcome.End) {
    // Where both compilers were tried, arguments[0] is "clang" by now, so the message names the
    // last one.
    case TToolEnd::teNotFound:
        throw KestleError("Cannot compile \"" + shownName + "\": the compiler \"" + arguments[0] +
                          "\" cannot be started (" + outcome.Messages +
                          "). Debian's gcc package gives gcc, its clang package clang; CC names "
                          "another.");
    // Milliseconds are cut to whole seconds: 60'000 shows as 60, 1'500 as 1.
    case TToolEnd::teTimedOut:
        throw KestleError("Cannot compile \"" + shownName + "\": the compiler was stopped after " +
                          std::to_string(compiler.TimeLimit.count() / 1000) + " s (" + commandLine +
                          ").");
    case TToolEnd::teSignalled:
        throw KestleError("Cannot compile \"" + shownName +
                          "\": the compiler was ended by a "
                          "signal (" +
                          commandLine + ").\n" + outcome.Messages);
    case TToolEnd::teExited:
        break;
    }
    // An exit code of 0 is not enough: Output is dereferenced below and may be absent, for example
    // when the options make the compiler write no object.
    if (outcome.ExitCode != 0 || !outcome.Output) {
        std::string reason = "Cannot compile \"" + shownName + "\" (" + commandLine + ")";
        if (Lacks32BitSupport(outcome.Messages))
            reason += ": the compiler lacks 32-bit support, which Debian's gcc-multilib package "
                      "gives gcc (g++-multilib g++) and libc6-dev-i386 clang";
        else if (outcome.ExitCode == 0)
            reason += ": the compiler wrote no object";
        throw KestleError(reason + ".\n" + outcome.Messages);
    }
    TRoutineFileContent content;
    try {
        content = ReadRoutines(*outcome.Output);
    } catch (const KestleError& damage) {
        throw KestleError("Cannot load routines compiled from \"" + shownName +
                          "\": " + damage.what() + ".");
    }
    // Moved only here, after the last error that needs the messages; on success they carry the
    // compiler's warnings.
    content.CompilerMessages = std::move(outcome.Messages);
    return content;
}

} // namespace

bool IsRoutineSource(std::string_view fileName) {
    // Case counts: "f.C" is not taken as source, while "f.s" and "f.S" both are.
    return fileName.ends_with(".c") || fileName.ends_with(".s") || fileName.ends_with(".S");
}

std::string DefaultCompilerCommand() {
    const char* named = std::getenv("CC");
    // An empty CC counts as unset here. CC may hold several words, such as "ccache gcc", since
    // Compile splits the line again.
    return std::string(named && *named ? named : "gcc") + " " + CompilerOptions;
}

TRoutineFileContent CompileRoutineFile(const TRoutineCompiler& compiler,
                                       const std::string& fileName) {
    // The child starts in its own folder: the user's file is named whole.
    std::error_code error;
    // The absolute path begins with '/', so a file named "-x.c" is not taken for an option. The
    // file need not exist for this step; a missing one shows as the compiler's own error.
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    if (error)
        throw KestleError("Cannot compile \"" + fileName + "\": " + error.message() + ".");
    return Compile(compiler, path.string(), fileName, {});
}

TRoutineFileContent CompileRoutineText(const TRoutineCompiler& compiler,
                                       const std::string& source) {
    // The ".c" of TypedSourceName makes the compiler read the text as C.
    return Compile(compiler, TypedSourceName, "the routine typed in", {{TypedSourceName, source}});
}
