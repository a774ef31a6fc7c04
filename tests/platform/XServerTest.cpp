/*
 * Checks that XServerReachable finds a display on its local socket and its TCP port, and turns
 * down unusable names. The tests need no X server: they listen at the address a display number
 * stands for, ask, then close the socket and ask again. A unique_ptr holds each socket, so
 * resetting it takes the display away.
 */
#include "platform/XServer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A listening socket that stands in for an X server.
class TListener {
public:
    TListener(int domain, const sockaddr* address, socklen_t size)
        : Descriptor(socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        Listening =
            Descriptor >= 0 && bind(Descriptor, address, size) == 0 && listen(Descriptor, 4) == 0;
    }
    ~TListener() {
        if (Descriptor >= 0)
            close(Descriptor);
    }
    bool Listening = false;

private:
    int Descriptor;
};

std::unique_ptr<TListener> ListenAsLocalDisplay(int number) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
    path.copy(address.sun_path + 1, path.size()); // abstract, as X servers on Linux offer it
    // Every byte within the given size belongs to an abstract name, so the unused tail must stay
    // out: display 7300 counts 20 characters and the leading zero byte.
    return std::make_unique<TListener>(
        AF_UNIX, reinterpret_cast<const sockaddr*>(&address),
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size()));
}

std::unique_ptr<TListener> ListenAsTcpDisplay(int number) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return std::make_unique<TListener>(AF_INET, reinterpret_cast<const sockaddr*>(&address),
                                       sizeof address);
}

TEST(XServerTest, XServerIsFoundOnItsLocalSocketOrTcpPort) {
    // Display numbers far above what a desktop uses; the first free one.
    int number = 7300;
    std::unique_ptr<TListener> local;
    // A new listener replaces the one that failed, and number moves on only after a failure, so it
    // ends as the display that local holds.
    while (!(local = ListenAsLocalDisplay(number))->Listening)
        ++number;
    const std::string digits = std::to_string(number);
    EXPECT_TRUE(XServerReachable(":" + digits));
    EXPECT_TRUE(XServerReachable(":" + digits + ".0"));
    EXPECT_TRUE(XServerReachable("unix:" + digits));
    local.reset();
    EXPECT_FALSE(XServerReachable(":" + digits));

    std::unique_ptr<TListener> tcp = ListenAsTcpDisplay(number);
    // Only the local name was proved free; display 7300 also needs port 13300.
    if (!tcp->Listening)
        GTEST_SKIP() << "port " << 6000 + number << " is taken";
    EXPECT_TRUE(XServerReachable("127.0.0.1:" + digits));
    EXPECT_TRUE(XServerReachable("localhost:" + digits + ".0"));
    tcp.reset();
    EXPECT_FALSE(XServerReachable("127.0.0.1:" + digits));
}

TEST(XServerTest, MalformedDisplayNamesAreNotReachable) {
    // The last name is well formed, but names under .invalid never resolve.
    for (const std::string display :
         {"", "0", ":", ":x", ":0x", "host", ":123456", "no.such.host.invalid:0"})
        EXPECT_FALSE(XServerReachable(display)) << display;
}

} // namespace
