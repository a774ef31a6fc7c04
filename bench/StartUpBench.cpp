// Start-up to a mapped window: the program started with no switch beside a
// plain Xt program, xmessage, each timed from its fork to the MapNotify of
// its first top-level window on an Xvfb of the bench's own. Interleaved
// round by round, the order reversed on alternate rounds; prints the
// medians and ranges of both and of their ratio, and the processor.
//
//   bench_start_up PROGRAM [rounds]

#include <X11/Xlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void PrintFigures(const char* what, const std::vector<double>& values, const char* unit) {
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    std::printf("%-10s %.3f %s median (%.3f-%.3f)\n", what, Median(values), unit, *least, *most);
}

std::string Processor() {
    std::ifstream info("/proc/cpuinfo");
    std::string line, name, family, model;
    while (std::getline(info, line) && (name.empty() || family.empty() || model.empty())) {
        const auto value = [&] { return line.substr(line.find(':') + 2); };
        if (line.rfind("model name", 0) == 0 && name.empty())
            name = value();
        else if (line.rfind("cpu family", 0) == 0 && family.empty())
            family = value();
        else if (line.rfind("model\t", 0) == 0 && model.empty())
            model = value();
    }
    return name + ", family " + family + ", model " + model;
}

// An Xvfb on a display number it chooses, with no window manager.
pid_t StartXvfb(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t server = fork();
    if (server == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-nolisten",
               "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    std::size_t got = 0;
    while (got < sizeof number - 1) {
        const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (std::strchr(number, '\n') != nullptr)
            break;
    }
    close(fds[0]);
    display.assign(1, ':');
    display.append(number, std::strcspn(number, "\n"));
    return server;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Forks `argv`, waits for the first top-level window to map, then ends the
// process: the seconds from the fork to the map, or a negative value.
double TimeToMappedWindow(Display* x, const std::vector<const char*>& argv) {
    XSync(x, True);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    double seconds = -1;
    const int connection = ConnectionNumber(x);
    while (SecondsSince(start) < 30) {
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify && seconds < 0)
                seconds = SecondsSince(start);
        }
        if (seconds >= 0)
            break;
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(connection, &readable);
        timeval wait{0, 100'000};
        select(connection + 1, &readable, nullptr, nullptr, &wait);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XSync(x, True);
    return seconds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_start_up PROGRAM [rounds]\n");
        return EXIT_FAILURE;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    // Found before the bench moves to its scratch folder.
    char* const programPath = realpath(argv[1], nullptr);
    if (programPath == nullptr) {
        std::fprintf(stderr, "no program %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    std::string display;
    const pid_t server = StartXvfb(display);
    if (server < 0 || display == ":") {
        std::fprintf(stderr, "Xvfb did not start\n");
        return EXIT_FAILURE;
    }
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    // The program's logs and Qt's runtime folder go to a scratch folder.
    char folder[] = "/tmp/kestle-start-up-XXXXXX";
    if (mkdtemp(folder) == nullptr || chdir(folder) != 0) {
        std::fprintf(stderr, "no scratch folder\n");
        return EXIT_FAILURE;
    }
    setenv("XDG_RUNTIME_DIR", folder, 1);
    setenv("HOME", folder, 1);
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", display.c_str());
        return EXIT_FAILURE;
    }
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);

    const std::vector<const char*> program{programPath, nullptr};
    const std::vector<const char*> reference{"xmessage", "-geometry", "+90+82", "Max Results",
                                             nullptr};
    // One start of each first, so that both come from the page cache.
    TimeToMappedWindow(x, program);
    TimeToMappedWindow(x, reference);
    std::vector<double> programMs, referenceMs, ratios;
    for (int round = 0; round < rounds; ++round) {
        double ours, theirs;
        if (round % 2 == 0) {
            ours = TimeToMappedWindow(x, program);
            theirs = TimeToMappedWindow(x, reference);
        } else {
            theirs = TimeToMappedWindow(x, reference);
            ours = TimeToMappedWindow(x, program);
        }
        if (ours < 0 || theirs < 0) {
            std::fprintf(stderr, "a window did not map within 30 s\n");
            return EXIT_FAILURE;
        }
        programMs.push_back(ours * 1000);
        referenceMs.push_back(theirs * 1000);
        ratios.push_back(ours / theirs);
    }
    XCloseDisplay(x);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    const std::string scratch(folder);
    std::system(("rm -rf '" + scratch + "'").c_str());
    std::free(programPath);

    std::printf("start-up to a mapped window, %d rounds, on %s\n", rounds, Processor().c_str());
    PrintFigures("program", programMs, "ms");
    PrintFigures("xmessage", referenceMs, "ms");
    PrintFigures("ratio", ratios, "");
    return EXIT_SUCCESS;
}
