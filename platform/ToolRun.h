#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A file written into the tool's folder before it starts.
struct TToolInput {
    std::string Name;
    std::string Content;
};

// A program of the user's, such as a compiler, run as a child process.
struct TToolRun {
    // The program, looked up on the PATH, then its arguments. A name of the
    // folder's own files (an input, the output) stands as it is: the child
    // starts in the folder.
    std::vector<std::string> Arguments;
    std::vector<TToolInput> Inputs;
    // The file read back from the folder once the child ended.
    std::string OutputName;
    std::size_t LargestOutput = 0;
    std::chrono::milliseconds TimeLimit{0};
};

enum class TToolEnd {
    teExited,    // with ExitCode
    teNotFound,  // the program is not on the PATH or cannot be started
    teTimedOut,  // stopped at its time limit
    teSignalled, // ended by a signal of its own
};

struct TToolOutcome {
    TToolEnd End = TToolEnd::teExited;
    int ExitCode = 0;
    // What it wrote to its standard output and standard error, as written.
    std::string Messages;
    // The output file; none where it wrote none or one larger than allowed.
    std::optional<std::vector<unsigned char>> Output;
};

// Runs a tool in a temporary folder of its own, made for the run and
// removed with everything in it afterwards, so that nothing of its inputs
// stays anywhere. Raises KestleError only where the folder cannot be made.
class IToolRuns {
public:
    virtual ~IToolRuns() = default;
    virtual TToolOutcome Run(const TToolRun& run) = 0;
};
