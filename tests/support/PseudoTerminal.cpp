/*
 * Plays the keyboard and screen of a terminal through the master of an openpty pair, while the
 * program under test holds the slave. Typed bytes pass through the terminal's own line handling,
 * so echoed input comes back on the master among the program's output. The slave also stays open
 * here until destruction, which lets the echo flag be read from it.
 */
#include "support/PseudoTerminal.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace duvran::testing {

PseudoTerminal::PseudoTerminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
}

PseudoTerminal::~PseudoTerminal() {
    HangUp();
    if (slave_ >= 0) ::close(slave_);
}

void PseudoTerminal::Type(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t wrote = ::write(master_, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("typing into the pseudo-terminal failed");
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

std::string PseudoTerminal::Shown(std::size_t atLeast) {
    std::string shown;
    for (;;) {
        // Generous while the expected bytes are still coming, short once they are all in.
        pollfd wait{master_, POLLIN, 0};
        // With atLeast 10 and 4 bytes in, this waits up to 5 seconds for more; from 10 on, 100 ms
        // of quiet ends it. A timeout returns what came, which can be shorter than atLeast.
        if (::poll(&wait, 1, shown.size() < atLeast ? 5000 : 100) <= 0) break;
        char buffer[1024];
        ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    return shown;
}

bool PseudoTerminal::Echoes() const {
    termios mode{};
    ::tcgetattr(slave_, &mode);
    return (mode.c_lflag & ECHO) != 0;
}

bool PseudoTerminal::WaitUntilEchoIsOff() {
    for (int i = 0; i < 1000; ++i) {
        if (!Echoes()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void PseudoTerminal::HangUp() {
    if (master_ >= 0) ::close(master_);
    // Lets the destructor call this again after a test has hung up.
    master_ = -1;
}

}  // namespace duvran::testing
