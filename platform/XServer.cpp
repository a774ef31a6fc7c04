#include "platform/XServer.h"

#include <cerrno>
#include <cstddef>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int XTcpPortBase = 6000;
constexpr int ConnectTimeoutMilliseconds = 1000;
const char XSocketFolder[] = "/tmp/.X11-unix/X";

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
        if (errno != EINPROGRESS)
            return false;
        pollfd waiting{Descriptor, POLLOUT, 0};
        if (poll(&waiting, 1, ConnectTimeoutMilliseconds) != 1)
            return false;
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
    if (path.size() + offset >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path + offset, path.size());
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
    for (const addrinfo* entry = found; entry && !answered; entry = entry->ai_next)
        answered = TSocket(entry->ai_family, entry->ai_socktype)
                       .Connect(entry->ai_addr, entry->ai_addrlen);
    freeaddrinfo(found);
    return answered;
}

} // namespace

bool XServerReachable(const std::string& display) {
    const auto colon = display.rfind(':');
    if (colon == std::string::npos)
        return false;
    const std::string host = display.substr(0, colon);
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 4 ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (host.empty() || host == "unix") {
        const std::string path = XSocketFolder + number;
        return LocalSocketAnswers(path, true) || LocalSocketAnswers(path, false);
    }
    return TcpPortAnswers(host, XTcpPortBase + std::stoi(number));
}
