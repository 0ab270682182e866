#include "platform/console/KeyReader.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/console/TerminalMode.h"
#include "platform/text/Utf8.h"

namespace duvran::console {

namespace {
// How long the rest of an escape sequence or of a UTF-8 character may take to follow its first
// byte. A terminal sends them in one write; a lone Escape key has nothing after it.
constexpr int kSequenceMs = 50;
constexpr unsigned char kEscape = 0x1B;
}  // namespace

struct TerminalKeys::Saved {
    termios mode{};
    termios quiet{};
};

TerminalKeys::TerminalKeys(int fd) : fd_(fd), saved_(std::make_unique<Saved>()) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
}

TerminalKeys::~TerminalKeys() {
    following_.reset();
    RestoreMode();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

TerminalKeys::Quiet::Quiet(TerminalKeys* owner) : owner_(owner) {
    std::lock_guard held(owner_->modeLock_);
    if (owner_->quietDepth_++ == 0) owner_->EnterQuiet();
}

TerminalKeys::Quiet::Quiet(Quiet&& other) noexcept : owner_(other.owner_) {
    other.owner_ = nullptr;
}

TerminalKeys::Quiet::~Quiet() {
    if (!owner_) return;
    std::lock_guard held(owner_->modeLock_);
    if (--owner_->quietDepth_ == 0) owner_->LeaveQuiet();
}

TerminalKeys::Quiet TerminalKeys::KeepQuiet() {
    return Quiet(this);
}

void TerminalKeys::EnterQuiet() {
    if (::tcgetattr(fd_, &saved_->mode) != 0) return;  // not a terminal: nothing echoes anyway
    termios& quiet = saved_->quiet;
    quiet = saved_->mode;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | IEXTEN);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    // In the background the change is given up: the mode is taken once the job has the terminal.
    if (!SetModeInForeground(fd_, quiet)) return;
    changed_ = true;
}

void TerminalKeys::LeaveQuiet() {
    if (!changed_) return;
    changed_ = false;
    SetModeInForeground(fd_, saved_->mode);
}

void TerminalKeys::RestoreMode() {
    std::lock_guard held(modeLock_);
    LeaveQuiet();
}

void TerminalKeys::Suspend() {
    // Continued from this stop in the background, the job does not stop again for the terminal.
    mayStopForTerminal_ = false;
    std::lock_guard held(modeLock_);
    LeaveQuiet();
}

void TerminalKeys::Resume() {
    {
        std::lock_guard held(modeLock_);
        const bool foreground = InForeground(fd_);
        if (foreground) mayStopForTerminal_ = true;
        if (quietDepth_ > 0 && foreground) {
            if (!changed_) {
                // The mode the shell handed back is the one to restore at the end.
                EnterQuiet();
            } else {
                // Continued without a stop of ours (SIGSTOP): whoever had the terminal may have
                // changed it.
                SetModeInForeground(fd_, saved_->quiet);
            }
        }
    }
    // A read waiting for the terminal in the background looks again.
    char signal = 1;
    (void)!::write(wake_[1], &signal, 1);
}

void TerminalKeys::TakeQuietAgain() {
    std::lock_guard held(modeLock_);
    if (quietDepth_ > 0 && !changed_) EnterQuiet();
}

void TerminalKeys::StopForTheTerminal() {
    // As the system stops a job that reads its terminal from the background, once; nothing happens
    // where the signal is ignored, or where nobody is left who could continue the job.
    ::raise(SIGTTIN);
}

void TerminalKeys::FollowJobControl(InterruptWatch& watch) {
    following_ = watch.OnJobControl([this](InterruptWatch::JobControl change) {
        if (change == InterruptWatch::JobControl::Stopping) {
            Suspend();
        } else {
            Resume();
        }
    });
}

TerminalKeys::Byte TerminalKeys::ReadByte(std::stop_token& stop, int timeoutMs, unsigned char& byte) {
    if (pushedBack_ >= 0) {
        byte = static_cast<unsigned char>(pushedBack_);
        pushedBack_ = -1;
        return Byte::Got;
    }
    bool away = false;
    for (;;) {
        if (stop.stop_requested()) return Byte::Cancelled;
        if (!InForeground(fd_)) {
            // In the background the terminal is the shell's: a job that has not been stopped yet
            // stops once, as the system would stop it; one continued still in the background (bg,
            // or the shell's continuation of a signal that ends it) waits for the terminal or its
            // stop, and is never stopped again.
            away = true;
            // Nobody is left who could give the terminal back (the system discards the stop for
            // it, too): for this job the keys have ended.
            if (GroupOrphaned()) return Byte::Ended;
            if (mayStopForTerminal_.exchange(false)) {
                StopForTheTerminal();
                continue;
            }
            pollfd wake{wake_[0], POLLIN, 0};
            if (::poll(&wake, 1, kBackgroundLookMs) > 0) {
                char drained[16];
                while (::read(wake_[0], drained, sizeof drained) > 0) {
                }
            }
            continue;
        }
        if (away) {
            // Back in the foreground: what is typed from now on is not echoed.
            away = false;
            mayStopForTerminal_ = true;
            TakeQuietAgain();
        }
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int ready = ::poll(waits, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return Byte::Ended;
        }
        if (ready == 0) return Byte::TimedOut;
        if (waits[1].revents != 0) {
            char drained[16];
            while (::read(wake_[0], drained, sizeof drained) > 0) {
            }
            continue;
        }
        if (waits[0].revents == 0) continue;
        ssize_t got = ReadUnstopped(fd_, &byte, 1);
        if (got == 1) return Byte::Got;
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Put in the background between the look and the read.
        if (got < 0 && AwayFromTerminal(fd_, errno)) continue;
        return Byte::Ended;  // end of input, or EIO once the terminal has hung up
    }
}

KeyRead TerminalKeys::ReadKey(std::stop_token stop) {
    // Quiet for this key alone when no caller holds it across a whole secret.
    const Quiet quiet = KeepQuiet();
    std::stop_callback wake(stop, [this] {
        char signal = 1;
        (void)!::write(wake_[1], &signal, 1);
    });

    auto interrupted = [](Byte got) {
        return got == Byte::Cancelled ? KeyRead{KeyStatus::Cancelled, {}} : KeyRead{KeyStatus::Ended, {}};
    };
    auto other = [](char32_t character) { return KeyRead{KeyStatus::Read, Key{KeyKind::Other, character}}; };

    unsigned char first = 0;
    if (Byte got = ReadByte(stop, -1, first); got != Byte::Got) return interrupted(got);

    if (first == '\r' || first == '\n') return KeyRead{KeyStatus::Read, Key{KeyKind::Enter, U'\r'}};
    if (first == 0x7F || first == 0x08) return KeyRead{KeyStatus::Read, Key{KeyKind::Backspace, first}};

    if (first == kEscape) {
        unsigned char next = 0;
        Byte got = ReadByte(stop, kSequenceMs, next);
        if (got == Byte::Cancelled) return interrupted(got);
        if (got != Byte::Got) return other(kEscape);  // the Escape key alone
        unsigned char last = next;
        if (next == '[') {
            // CSI: parameter and intermediate bytes, then one final byte (0x40..0x7E). The Linux
            // console's F1..F5 send "ESC [ [ letter".
            got = ReadByte(stop, kSequenceMs, last);
            if (got == Byte::Got && last == '[') got = ReadByte(stop, kSequenceMs, last);
            while (got == Byte::Got && !(last >= 0x40 && last <= 0x7E))
                got = ReadByte(stop, kSequenceMs, last);
        } else if (next == 'O') {
            got = ReadByte(stop, kSequenceMs, last);  // SS3: one final byte
        }
        if (got == Byte::Cancelled) return interrupted(got);
        if (last >= 0xC0) {
            // An Alt chord with a non-ASCII character: take the rest of that character too.
            std::size_t more = last >= 0xF0 ? 3 : last >= 0xE0 ? 2 : 1;
            unsigned char tail = 0;
            for (std::size_t i = 0; i < more && ReadByte(stop, kSequenceMs, tail) == Byte::Got; ++i) {
            }
        }
        return other(0);
    }

    if (first < 0x80) return KeyRead{KeyStatus::Read, Key{KeyKind::Character, first}};

    std::string bytes(1, static_cast<char>(first));
    std::size_t more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    for (std::size_t i = 0; i < more; ++i) {
        unsigned char tail = 0;
        Byte got = ReadByte(stop, kSequenceMs, tail);
        if (got == Byte::Cancelled) return interrupted(got);
        if (got != Byte::Got) break;
        if ((tail & 0xC0) != 0x80) {
            pushedBack_ = tail;  // the start of the next key, after a character cut short
            break;
        }
        bytes.push_back(static_cast<char>(tail));
    }
    std::size_t at = 0;
    char32_t character = text::NextCodePoint(bytes, at);
    return KeyRead{KeyStatus::Read, Key{KeyKind::Character, character}};
}

}  // namespace duvran::console
