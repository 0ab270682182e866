#include "platform/console/ConsoleStreams.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/console/TerminalMode.h"
#include "platform/text/Utf8.h"

namespace duvran::console {

namespace {

constexpr std::size_t kChunk = 4096;

// Appends the text with every malformed UTF-8 sequence replaced by U+FFFD.
void AppendValid(std::string& out, std::string_view in) {
    if (text::IsValidUtf8(in)) {
        out.append(in);
        return;
    }
    out.reserve(out.size() + in.size() + 8);
    for (std::size_t at = 0; at < in.size();) text::AppendUtf8(out, text::NextCodePoint(in, at));
}

constexpr std::array<std::string_view, 3> kMarks = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};

// Whether more bytes could still make a byte-order mark of these: only then is it worth waiting.
bool MayBecomeMark(std::string_view start) {
    for (std::string_view mark : kMarks) {
        if (start.size() < mark.size() && mark.starts_with(start)) return true;
    }
    return false;
}

// Where a UTF-8 text stops being complete: the start of a sequence that the end cuts short, or the
// size when none is cut.
std::size_t CompletePrefix(std::string_view bytes) {
    std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        auto b = static_cast<unsigned char>(bytes[size - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return need > back ? size - back : size;
    }
    return size;
}

void AppendUtf16(std::string& out, std::string& pending, char16_t& high, bool littleEndian, bool atEnd) {
    std::size_t at = 0;
    for (; at + 1 < pending.size(); at += 2) {
        auto b0 = static_cast<unsigned char>(pending[at]);
        auto b1 = static_cast<unsigned char>(pending[at + 1]);
        auto unit = static_cast<char16_t>(littleEndian ? (b1 << 8 | b0) : (b0 << 8 | b1));
        if (high != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                text::AppendUtf8(out,
                                 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00));
                high = 0;
                continue;
            }
            text::AppendUtf8(out, text::kReplacement);
            high = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            text::AppendUtf8(out, text::kReplacement);
        } else {
            text::AppendUtf8(out, unit);
        }
    }
    pending.erase(0, at);
    if (atEnd) {
        if (high != 0 || !pending.empty()) text::AppendUtf8(out, text::kReplacement);
        high = 0;
        pending.clear();
    }
}

}  // namespace

BrokenPipeError::BrokenPipeError()
    : std::system_error(std::make_error_code(std::errc::broken_pipe), "write to a closed pipe") {}

StreamWriteError::StreamWriteError(int error, int descriptor)
    : std::system_error(error, std::generic_category(), "write"), descriptor_(descriptor) {}

void TextWriter::WriteLine(std::string_view text) {
    std::string line;
    line.reserve(text.size() + 1);
    line.append(text);
    line.push_back('\n');
    Write(line);
}

StreamWriter::StreamWriter(int fd) : fd_(fd), out_(fd) {}

StreamWriter::~StreamWriter() {
    if (out_ != fd_) ::close(out_);
}

void StreamWriter::StopWith(std::stop_token stop) {
    std::lock_guard hold(lock_);
    wake_.emplace(std::move(stop));
    if (way_ == Way::Whole && out_ == fd_) way_ = Way::Undecided;
}

void StreamWriter::Decide() {
    way_ = Way::Whole;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return;
    // A file or a device other than a terminal takes what it is given without waiting for anyone.
    const bool waits = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (S_ISCHR(st.st_mode) && ::isatty(fd_));
    if (!waits) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const int own = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
        out_ = own;
        way_ = Way::OwnDescription;
        return;
    }
    // A socket, or no /proc: pieces no larger than the output takes once poll says it takes more.
    way_ = Way::PolledPieces;
}

bool StreamWriter::Takes(bool stopped) {
    if (stopped || !wake_) {
        pollfd wait{out_, POLLOUT, 0};
        int ready;
        do {
            ready = ::poll(&wait, 1, stopped ? 0 : -1);
        } while (ready < 0 && errno == EINTR);
        return ready > 0;
    }
    return wake_->Wait(out_, POLLOUT) == StopWake::End::Ready;
}

void StreamWriter::Write(std::string_view text) {
    std::string repaired;
    if (!text::IsValidUtf8(text)) {
        AppendValid(repaired, text);
        text = repaired;
    }
    std::lock_guard hold(lock_);
    if (way_ == Way::Undecided) Decide();
    std::string ended;
    if (cut_ && !text.empty()) {
        ended.reserve(text.size() + 1);
        ended.append("\n").append(text);
        text = ended;
    }
    const auto cutShort = [this] {
        if (lineOpen_) cut_ = true;
        return WriteStopped{};
    };
    while (!text.empty()) {
        const bool stopped = wake_ && wake_->Requested();
        std::size_t piece = text.size();
        if (stopped) {
            if (afterStop_ >= kLastWords) throw cutShort();
            piece = std::min(piece, kLastWords - afterStop_);
        }
        if (way_ == Way::PolledPieces) {
            // A pipe that poll says takes more takes this much without waiting.
            piece = std::min<std::size_t>(piece, PIPE_BUF);
            if (!Takes(stopped)) throw cutShort();
        }
        const ssize_t wrote = ::write(out_, text.data(), piece);
        if (wrote > 0) {
            const auto taken = static_cast<std::size_t>(wrote);
            lineOpen_ = text[taken - 1] != '\n';
            cut_ = false;
            text.remove_prefix(taken);
            if (stopped) afterStop_ += taken;
            continue;
        }
        if (wrote == 0) continue;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // Our own description, or a descriptor inherited in non-blocking mode.
            if (!Takes(stopped)) throw cutShort();
            continue;
        }
        if (error == EPIPE) throw BrokenPipeError();
        throw StreamWriteError(error, fd_);
    }
}

void StreamWriter::EndCutLine() {
    std::lock_guard hold(lock_);
    if (!cut_) return;
    const auto until = std::chrono::steady_clock::now() + kLineEndWait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd wait{out_, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (wait.revents & POLLOUT) == 0) return;
        const ssize_t wrote = ::write(out_, "\n", 1);
        if (wrote == 1) {
            cut_ = false;
            lineOpen_ = false;
            return;
        }
        if (wrote < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return;
        if (std::chrono::steady_clock::now() >= until) return;
    }
}

void StringWriter::Write(std::string_view text) {
    std::lock_guard hold(lock_);
    AppendValid(text_, text);
}

std::string StringWriter::Text() const {
    std::lock_guard hold(lock_);
    return text_;
}

bool TextReader::More(const std::stop_token& stop) {
    if (ended_) return false;
    if (!Fill(buffer_, stop)) ended_ = true;
    return true;
}

void TextReader::SkipLfAfterCr(const std::stop_token& stop) {
    if (!afterCr_) return;
    while (at_ >= buffer_.size() && More(stop)) {
    }
    afterCr_ = false;
    if (at_ < buffer_.size() && buffer_[at_] == '\n') ++at_;
}

std::optional<std::string> TextReader::ReadLine(std::stop_token stop) {
    std::lock_guard hold(lock_);
    SkipLfAfterCr(stop);
    if (at_ > kChunk && at_ * 2 > buffer_.size()) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    std::size_t from = at_;
    for (;;) {
        std::size_t end = buffer_.find_first_of("\r\n", from);
        if (end != std::string::npos) {
            std::string line = buffer_.substr(at_, end - at_);
            at_ = end + 1;
            metTheEnd_ = false;
            if (buffer_[end] == '\r') {
                if (at_ < buffer_.size()) {
                    if (buffer_[at_] == '\n') ++at_;
                } else {
                    // The byte that would make it CR LF has not come yet: the line is not held
                    // back for it (a person typing waits for the answer to go on).
                    afterCr_ = true;
                }
            }
            return line;
        }
        from = buffer_.size();
        if (!More(stop)) break;
    }
    metTheEnd_ = true;
    if (at_ >= buffer_.size()) return std::nullopt;
    std::string line = buffer_.substr(at_);
    at_ = buffer_.size();
    return line;
}

bool TextReader::LastLineMetTheEnd() {
    std::lock_guard hold(lock_);
    return metTheEnd_;
}

std::string TextReader::ReadToEnd(std::size_t cap, std::stop_token stop) {
    std::lock_guard hold(lock_);
    SkipLfAfterCr(stop);
    while (More(stop)) {
        if (buffer_.size() - at_ > cap) throw InputTooLarge(cap);
    }
    if (buffer_.size() - at_ > cap) throw InputTooLarge(cap);
    std::string rest = buffer_.substr(at_);
    buffer_.clear();
    at_ = 0;
    return rest;
}

StreamReader::~StreamReader() {
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
}

std::size_t StreamReader::Read(char* into, std::size_t size, const std::stop_token& stop) {
    if (stop.stop_possible() && wake_[0] < 0 && ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    std::stop_callback wake(stop, [this] {
        char signal = 1;
        (void)!::write(wake_[1], &signal, 1);
    });
    const bool terminal = ::isatty(fd_) == 1;
    for (;;) {
        if (stop.stop_requested()) throw ReadStopped{};
        // A terminal read from the background is looked at again now and then: the job may have
        // it back, or may have been left where nobody can give it back (an orphaned group), and
        // there what it would read has ended.
        const bool away = terminal && !InForeground(fd_);
        if (away && GroupOrphaned()) return 0;
        // Waited for with poll rather than in read, so that the stop (a Ctrl+C) ends the wait at
        // once: a blocking read on a terminal would go on after the signal.
        pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int ready = ::poll(waits, stop.stop_possible() ? 2 : 1, away ? kBackgroundLookMs : -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (waits[0].revents == 0) continue;  // woken for the stop, or time to look again
        const ssize_t got = ReadUnstopped(fd_, into, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (AwayFromTerminal(fd_, errno)) {
            // A job in the background whose terminal has input for it: it waits for the terminal
            // or its stop, looking again now and then, and is never stopped for it by the system,
            // which would stop it again each time a signal that ends the run continues it.
            pollfd wake{wake_[0], POLLIN, 0};
            ::poll(&wake, stop.stop_possible() ? 1 : 0, kBackgroundLookMs);
            continue;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            throw std::system_error(errno, std::generic_category(), "read");
    }
}

bool StreamReader::Fill(std::string& into, const std::stop_token& stop) {
    char chunk[kChunk];
    const std::size_t got = Read(chunk, sizeof chunk, stop);
    const bool atEnd = got == 0;
    pending_.append(chunk, got);

    if (encoding_ == Encoding::Unknown) {
        if (!atEnd && MayBecomeMark(pending_)) return true;  // the rest of the mark may still come
        std::string_view start = pending_;
        if (start.starts_with(kMarks[0])) {
            encoding_ = Encoding::Utf8;
            pending_.erase(0, kMarks[0].size());
        } else if (start.starts_with(kMarks[1])) {
            encoding_ = Encoding::Utf16Le;
            pending_.erase(0, kMarks[1].size());
        } else if (start.starts_with(kMarks[2])) {
            encoding_ = Encoding::Utf16Be;
            pending_.erase(0, kMarks[2].size());
        } else {
            encoding_ = Encoding::Utf8;
        }
    }

    if (encoding_ == Encoding::Utf8) {
        std::size_t complete = atEnd ? pending_.size() : CompletePrefix(pending_);
        AppendValid(into, std::string_view(pending_).substr(0, complete));
        pending_.erase(0, complete);
    } else {
        AppendUtf16(into, pending_, highSurrogate_, encoding_ == Encoding::Utf16Le, atEnd);
    }
    return !atEnd;
}

bool StringReader::Fill(std::string& into, const std::stop_token&) {
    if (given_) return false;
    given_ = true;
    AppendValid(into, text_);
    text_.clear();
    return false;
}

StandardStreams::Opened StandardStreams::Open() {
    return Opened{std::make_unique<StreamWriter>(STDOUT_FILENO),
                  std::make_unique<StreamWriter>(STDERR_FILENO),
                  std::make_unique<StreamReader>(STDIN_FILENO)};
}

bool StandardStreams::IsBrokenPipe(const std::exception& failure) {
    if (dynamic_cast<const BrokenPipeError*>(&failure)) return true;
    auto* system = dynamic_cast<const std::system_error*>(&failure);
    return system && system->code() == std::errc::broken_pipe;
}

void StandardStreams::KeepStandardDescriptors() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, since those below it are open by now.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void StandardStreams::IgnoreBrokenPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace duvran::console
