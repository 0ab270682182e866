#include "platform/console/ConsoleStreams.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

void StreamWriter::Write(std::string_view text) {
    std::string repaired;
    if (!text::IsValidUtf8(text)) {
        AppendValid(repaired, text);
        text = repaired;
    }
    std::lock_guard hold(lock_);
    while (!text.empty()) {
        ssize_t wrote = ::write(fd_, text.data(), text.size());
        if (wrote >= 0) {
            text.remove_prefix(static_cast<std::size_t>(wrote));
            continue;
        }
        int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            // A descriptor inherited in non-blocking mode: wait until it takes more.
            pollfd wait{fd_, POLLOUT, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        if (error == EPIPE) throw BrokenPipeError();
        throw StreamWriteError(error, fd_);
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

bool TextReader::More() {
    if (ended_) return false;
    if (!Fill(buffer_)) ended_ = true;
    return true;
}

std::optional<std::string> TextReader::ReadLine() {
    std::lock_guard hold(lock_);
    if (at_ > kChunk && at_ * 2 > buffer_.size()) {
        buffer_.erase(0, at_);
        at_ = 0;
    }
    std::size_t from = at_;
    for (;;) {
        std::size_t end = buffer_.find_first_of("\r\n", from);
        if (end != std::string::npos) {
            if (buffer_[end] == '\r' && end + 1 == buffer_.size() && !ended_) {
                // A CR at the end of what has arrived: the next byte decides whether it is CR LF.
                from = end;
                More();
                continue;
            }
            std::string line = buffer_.substr(at_, end - at_);
            at_ = end + 1;
            if (buffer_[end] == '\r' && at_ < buffer_.size() && buffer_[at_] == '\n') ++at_;
            return line;
        }
        from = buffer_.size();
        if (!More()) break;
    }
    if (at_ >= buffer_.size()) return std::nullopt;
    std::string line = buffer_.substr(at_);
    at_ = buffer_.size();
    return line;
}

std::string TextReader::ReadToEnd(std::size_t cap) {
    std::lock_guard hold(lock_);
    while (More()) {
        if (buffer_.size() - at_ > cap) throw InputTooLarge(cap);
    }
    if (buffer_.size() - at_ > cap) throw InputTooLarge(cap);
    std::string rest = buffer_.substr(at_);
    buffer_.clear();
    at_ = 0;
    return rest;
}

bool StreamReader::Fill(std::string& into) {
    char chunk[kChunk];
    ssize_t got;
    do {
        got = ::read(fd_, chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw std::system_error(errno, std::generic_category(), "read");
    bool atEnd = got == 0;
    pending_.append(chunk, static_cast<std::size_t>(got));

    if (encoding_ == Encoding::Unknown) {
        if (pending_.size() < 3 && !atEnd) return true;  // the mark may still be arriving
        std::string_view start = pending_;
        if (start.starts_with("\xEF\xBB\xBF")) {
            encoding_ = Encoding::Utf8;
            pending_.erase(0, 3);
        } else if (start.starts_with("\xFF\xFE")) {
            encoding_ = Encoding::Utf16Le;
            pending_.erase(0, 2);
        } else if (start.starts_with("\xFE\xFF")) {
            encoding_ = Encoding::Utf16Be;
            pending_.erase(0, 2);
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

bool StringReader::Fill(std::string& into) {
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

void StandardStreams::IgnoreBrokenPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace duvran::console
