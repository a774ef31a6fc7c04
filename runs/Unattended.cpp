/*
 * Finds out whether an X server can be reached, decides from that whether a batch run goes
 * offscreen, and forms the progress text of such runs. A display name is split into host and
 * number, then probed by opening a connection and closing it again at once. The two decision
 * functions take the environment and the probe as arguments, so they depend on nothing global;
 * ChooseOffscreenPlatformWhenHeadless hands them the real ones and is the one place here that
 * changes the environment.
 */
#include "runs/Unattended.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int XTcpPortBase = 6000;
constexpr int ConnectTimeoutMilliseconds = 1000;
const char XSocketFolder[] = "/tmp/.X11-unix/X";

// An unset variable and one set to nothing both come back empty, so callers treat both as not
// given.
std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Owns one descriptor, hence no copying: two owners would close the same number twice. A failed
// socket call leaves it negative, which Connect refuses and the destructor skips.
class TSocket {
public:
    TSocket(int domain, int type)
        : Descriptor(socket(domain, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~TSocket() {
        if (Descriptor >= 0)
            close(Descriptor);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    // A remote server that does not answer must not hold up the start for long.
    bool Connect(const sockaddr* address, socklen_t size) {
        if (Descriptor < 0)
            return false;
        if (connect(Descriptor, address, size) == 0)
            return true;
        // A non-blocking connect that cannot finish at once reports EINPROGRESS; with another
        // error the attempt is already over.
        if (errno != EINPROGRESS)
            return false;
        pollfd waiting{Descriptor, POLLOUT, 0};
        if (poll(&waiting, 1, ConnectTimeoutMilliseconds) != 1)
            return false;
        // A refused connection also ends the poll, so readiness alone proves nothing; SO_ERROR
        // holds the outcome, 0 for connected.
        int error = 0;
        socklen_t errorSize = sizeof error;
        return getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &error, &errorSize) == 0 && error == 0;
    }

private:
    int Descriptor;
};

bool LocalSocketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // A name that does not fit is refused, since a shortened one would name a different socket.
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path + offset, path.size());
    // An abstract name starts with a zero byte and is delimited by this length alone, so no
    // terminator may be counted; a file path counts its own. For the 17 characters of
    // "/tmp/.X11-unix/X0" both forms add 18 to the offset.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             path.size() + (abstract ? 0 : 1));
    return TSocket(AF_UNIX, SOCK_STREAM).Connect(reinterpret_cast<const sockaddr*>(&address), size);
}

bool TcpPortAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    // The time limit holds for each address, so a host with several silent ones takes that long
    // for each.
    for (const addrinfo* entry = found; entry && !answered; entry = entry->ai_next)
        answered = TSocket(entry->ai_family, entry->ai_socktype)
                       .Connect(entry->ai_addr, entry->ai_addrlen);
    freeaddrinfo(found);
    return answered;
}

} // namespace

TDisplayEnvironment ReadDisplayEnvironment() {
    return {Variable("QT_QPA_PLATFORM"), Variable("DISPLAY")};
}

bool XServerReachable(const std::string& display) {
    const auto colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    // Drops the screen: ":1.0" gives "1". Without a dot the length is huge and substr stops at the
    // end of the string.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    // Four digits at most keep stoi in range and the port no higher than 6000 + 9999 = 15999.
    if (number.empty() || number.size() > 4 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (host.empty() || host == "unix") {
        const std::string path = XSocketFolder + number;
        return LocalSocketAnswers(path, true) || LocalSocketAnswers(path, false);
    }
    return TcpPortAnswers(host, XTcpPortBase + std::stoi(number));
}

bool ShouldRunOffscreen(const TCommandLineSwitches& switches,
                        const TDisplayEnvironment& environment,
                        const std::function<bool(const std::string&)>& xServerReachable) {
    if (!RequestedBatchRun(switches) || !environment.QtPlatform.empty())
        return false;
    // The program's toolkit shows windows through an X server only, so a
    // Wayland session counts as a display only through its X server.
    return environment.Display.empty() || !xServerReachable(environment.Display);
}

std::optional<std::string>
MissingDisplayMessage(const TDisplayEnvironment& environment,
                      const std::function<bool(const std::string&)>& xServerReachable) {
    if (!environment.QtPlatform.empty())
        return std::nullopt;
    if (environment.Display.empty())
        return "No display to show the window on: DISPLAY is not set. Use -B or -V to run "
               "the benchmark or the validation without a screen.";
    if (!xServerReachable(environment.Display))
        return "No display to show the window on: no X server answers at DISPLAY=" +
               environment.Display + ". Use -B or -V to run without a screen.";
    return std::nullopt;
}

bool ChooseOffscreenPlatformWhenHeadless(const TCommandLineSwitches& switches) {
    if (!ShouldRunOffscreen(switches, ReadDisplayEnvironment(), XServerReachable))
        return false;
    // Overwriting matters when the variable is set but empty, which counts as no platform named.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}

std::string FormatProgressLine(TRunKind runKind, const std::string& reportLine, int done,
                               int count) {
    std::string line = std::string("[").append(std::to_string(done));
    line.append("/").append(std::to_string(count)).append("] ");
    // The name runs to the first tab and the result follows the last: a benchmark line
    // "A\tx\t512", third of 12, gives "[3/12] A: 512 ms". Without a tab the whole line is the
    // name.
    line.append(reportLine, 0, reportLine.find('\t'));
    const auto lastTab = reportLine.rfind('\t');
    if (lastTab == std::string::npos)
        return line;
    line.append(": ").append(reportLine, lastTab + 1);
    if (runKind == TRunKind::rkBenchmark)
        line += " ms";
    return line;
}
