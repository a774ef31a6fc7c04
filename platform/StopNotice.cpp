#include "platform/StopNotice.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

constexpr std::size_t NoticeCapacity = 1024;

// Two buffers: the handler reads the one published last while the other is
// written, so that it never reads a text half made.
char Notices[2][NoticeCapacity];
std::atomic<int> Published{-1};
std::atomic<bool> Installed{false};

extern "C" void SayStopNotice(int signalNumber) {
    const int shown = Published.load();
    if (shown >= 0) {
        const char* text = Notices[shown];
        const auto length = std::strlen(text);
        // Nothing more can be done about a failed write of the last words.
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, length);
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void InstallHandler() {
    struct sigaction action {};
    action.sa_handler = SayStopNotice;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (const int signalNumber : {SIGINT, SIGTERM})
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

void SetStopNotice(std::string_view text) {
    if (!Installed.exchange(true))
        InstallHandler();
    if (text.empty()) {
        Published.store(-1);
        return;
    }
    const int next = Published.load() == 0 ? 1 : 0;
    const std::size_t length = std::min(text.size(), NoticeCapacity - 2);
    std::memcpy(Notices[next], text.data(), length);
    Notices[next][length] = '\n';
    Notices[next][length + 1] = '\0';
    Published.store(next);
}
