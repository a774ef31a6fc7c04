#include "platform/KestleError.h"
#include "platform/linux/SystemServices.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

// The folder, removed with all it holds however the run ends.
class TScratchFolder {
public:
    TScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestle-bv-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw KestleError("Cannot make a temporary folder for the compiler: " +
                              std::string(std::strerror(errno)) + ".");
        Path = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::filesystem::path Path;
};

std::int64_t NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

class TSystemToolRuns : public IToolRuns {
public:
    TToolOutcome Run(const TToolRun& run) override {
        TScratchFolder folder;
        for (const TToolInput& input : run.Inputs) {
            std::ofstream file(folder.Path / input.Name, std::ios::binary);
            file << input.Content;
            if (!file.flush())
                throw KestleError("Cannot write \"" + input.Name +
                                  "\" into the compiler's temporary folder.");
        }
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            throw KestleError("Cannot start the compiler: " + std::string(std::strerror(errno)) +
                              ".");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, folder.Path.c_str());
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A group of its own, so that the limit stops what it started too.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> arguments;
        for (const std::string& argument : run.Arguments)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        pid_t child = 0;
        const int spawned =
            posix_spawnp(&child, arguments[0], &actions, &attributes, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(pipeEnds[1]);
        TToolOutcome outcome;
        if (spawned != 0) {
            close(pipeEnds[0]);
            outcome.End = TToolEnd::teNotFound;
            outcome.Messages = std::strerror(spawned);
            return outcome;
        }
        const std::int64_t deadline = NowMilliseconds() + run.TimeLimit.count();
        bool timedOut = false;
        char buffer[4096];
        while (true) {
            const std::int64_t left = deadline - NowMilliseconds();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd readable{pipeEnds[0], POLLIN, 0};
            const int ready =
                poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
            if (ready < 0 && errno != EINTR)
                break;
            if (ready <= 0)
                continue;
            const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            outcome.Messages.append(buffer, static_cast<std::size_t>(got));
        }
        close(pipeEnds[0]);
        if (timedOut)
            kill(-child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (timedOut)
            outcome.End = TToolEnd::teTimedOut;
        else if (WIFSIGNALED(status))
            outcome.End = TToolEnd::teSignalled;
        else
            outcome.ExitCode = WEXITSTATUS(status);
        // posix_spawnp reports a program it could not run as exit code 127.
        if (!timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 127 &&
            outcome.Messages.empty())
            outcome.End = TToolEnd::teNotFound;
        const std::filesystem::path output = folder.Path / run.OutputName;
        std::error_code error;
        const auto size = std::filesystem::file_size(output, error);
        if (!error && size <= run.LargestOutput && std::filesystem::is_regular_file(output)) {
            std::ifstream file(output, std::ios::binary);
            outcome.Output.emplace(std::istreambuf_iterator<char>(file),
                                   std::istreambuf_iterator<char>());
        }
        return outcome;
    }
};

} // namespace

IToolRuns& SystemToolRuns() {
    static TSystemToolRuns runs;
    return runs;
}
