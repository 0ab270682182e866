// The standard streams as text: UTF-8 writers and readers over file descriptors, safe for several
// threads, and the broken-pipe failure a write meets when the reading program has gone.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/console/StopWake.h"

namespace duvran::console {

// A write to a pipe whose reader has closed it (EPIPE). The run catches it to end quietly, or to
// say that a writing command stopped part way.
class BrokenPipeError : public std::system_error {
  public:
    BrokenPipeError();
};

// Any other failed write to a descriptor (a full disk, a closed descriptor), naming the descriptor
// so that the run can say which stream it was rather than blame a file.
class StreamWriteError : public std::system_error {
  public:
    StreamWriteError(int error, int descriptor);
    int Descriptor() const { return descriptor_; }

  private:
    int descriptor_;
};

// Input that went past the cap its reader was given.
class InputTooLarge : public std::runtime_error {
  public:
    explicit InputTooLarge(std::size_t cap) : std::runtime_error("input too large"), Cap(cap) {}
    std::size_t Cap;
};

// Thrown by a read that was waiting for input when its caller's stop was requested.
struct ReadStopped {};

// Thrown by a write to a standard stream that had to wait for the output to take more bytes when
// the run's stop was requested, or that went on past the last words the stop still lets through.
struct WriteStopped {};

// Text output. Every call is complete before another thread's call starts, so a line written by
// one thread never interleaves with another's. Text is UTF-8 with "\n" line ends; invalid UTF-8 is
// replaced by U+FFFD rather than refused.
class TextWriter {
  public:
    virtual ~TextWriter() = default;
    virtual void Write(std::string_view text) = 0;
    // The text and one line end, as one call.
    void WriteLine(std::string_view text);
    void WriteLine() { Write("\n"); }
    // Ends the last line when a stop cut the output short in the middle of it, so that what comes
    // next (the program's last words, the shell's prompt) starts on a line of its own.
    virtual void EndCutLine() {}
};

// A writer over a file descriptor that it does not own. Each call reaches the descriptor before it
// returns (no buffering between calls). Throws BrokenPipeError on EPIPE and StreamWriteError on
// any other failed write.
class StreamWriter final : public TextWriter {
  public:
    explicit StreamWriter(int fd);
    ~StreamWriter() override;
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // A text that follows output cut short starts with the cut line's end.
    void Write(std::string_view text) override;
    int Descriptor() const { return fd_; }
    // Waits a little for the output to take the line end, whatever the stop: one byte, which a
    // terminal that reads slowly soon takes, and which nothing else ends.
    void EndCutLine() override;
    static constexpr std::chrono::milliseconds kLineEndWait{250};

    // From now on a write waits for the output to take more bytes in poll beside `stop`, never in
    // the system, where a signal does not end it: a terminal, a pipe or a socket is written through
    // a file description of its own that never blocks (the descriptor's own is shared with the
    // shell and other programs, and keeps its mode). Once `stop` is requested, a write goes on only
    // while the output takes it at once, for the last words of the run (kLastWords bytes in all: a
    // prompt's line end, a clean-up's warning); a longer text or a wait throws WriteStopped.
    void StopWith(std::stop_token stop);
    static constexpr std::size_t kLastWords = 64 * 1024;

  private:
    enum class Way { Undecided, Whole, OwnDescription, PolledPieces };
    void Decide();
    // Whether the output takes more bytes: waited for beside the stop; once it is requested, only
    // when it takes them at once.
    bool Takes(bool stopped);

    int fd_;
    int out_;  // fd_, or the file description of its own
    Way way_ = Way::Whole;
    std::optional<StopWake> wake_;  // with StopWith
    std::size_t afterStop_ = 0;
    bool lineOpen_ = false;  // the last byte that went out was no line end
    bool cut_ = false;       // a stop cut the output short while its last line was open
    std::mutex lock_;
};

// A writer that keeps what it is given, for composing output and for tests.
class StringWriter final : public TextWriter {
  public:
    void Write(std::string_view text) override;
    std::string Text() const;

  private:
    mutable std::mutex lock_;
    std::string text_;
};

// Text input read line by line. A line ends at LF, CR LF or a lone CR; the line end is not part of
// the line. Invalid UTF-8 becomes U+FFFD. A line is given as soon as its line end has arrived: a
// CR is not held back to see whether an LF follows it (an LF right after it is dropped later).
// A read waiting for input ends with ReadStopped when `stop` is requested.
class TextReader {
  public:
    virtual ~TextReader() = default;
    // The next line, or none at the end of the input.
    std::optional<std::string> ReadLine(std::stop_token stop = {});
    // Everything up to the end of the input; more than `cap` bytes throw InputTooLarge once the
    // excess has arrived, so memory stays bounded whatever is piped in.
    std::string ReadToEnd(std::size_t cap = static_cast<std::size_t>(-1), std::stop_token stop = {});
    // Whether the last ReadLine stopped at the end of the input rather than at a line end (a line
    // cut short, or none): on a terminal, Ctrl+D, which shows no line end.
    bool LastLineMetTheEnd();

  protected:
    // Appends more decoded text to `into` (possibly nothing yet); false at the end of the input.
    virtual bool Fill(std::string& into, const std::stop_token& stop) = 0;

  private:
    bool More(const std::stop_token& stop);
    // Drops the LF of a CR LF whose CR ended the line before.
    void SkipLfAfterCr(const std::stop_token& stop);
    std::mutex lock_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool afterCr_ = false;
    bool metTheEnd_ = false;
};

// A reader over a file descriptor that it does not own, reading 4096 bytes at a time. A byte-order
// mark at the start picks the encoding: UTF-8 (skipped), UTF-16 little- or big-endian (decoded);
// without one the input is UTF-8. The encoding is decided by the first byte that cannot continue a
// mark, so a short answer typed on a terminal is never held back. Throws std::system_error when a
// read fails.
class StreamReader final : public TextReader {
  public:
    explicit StreamReader(int fd) : fd_(fd) {}
    ~StreamReader() override;
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

  protected:
    bool Fill(std::string& into, const std::stop_token& stop) override;

  private:
    enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be };
    // Up to `size` bytes once the descriptor has some, 0 at its end.
    std::size_t Read(char* into, std::size_t size, const std::stop_token& stop);
    int fd_;
    int wake_[2] = {-1, -1};  // made on the first read that can be stopped
    Encoding encoding_ = Encoding::Unknown;
    std::string pending_;  // raw bytes not yet decoded: a cut sequence, or the start while the mark is read
    char16_t highSurrogate_ = 0;
};

// A reader over a text held in memory.
class StringReader final : public TextReader {
  public:
    explicit StringReader(std::string text) : text_(std::move(text)) {}

  protected:
    bool Fill(std::string& into, const std::stop_token& stop) override;

  private:
    std::string text_;
    bool given_ = false;
};

struct StandardStreams {
    struct Opened {
        std::unique_ptr<StreamWriter> Out;
        std::unique_ptr<StreamWriter> Error;
        std::unique_ptr<StreamReader> In;
    };
    // The three streams of the process (descriptors 1, 2 and 0). Call once; they live for the
    // process and are never closed.
    static Opened Open();
    // True for the failure a write meets when the reader of the stream has gone.
    static bool IsBrokenPipe(const std::exception& failure);
    // Makes a write to a closed pipe fail with EPIPE instead of ending the process. Called once by
    // the entry point, before anything is written.
    static void IgnoreBrokenPipeSignal();
    // Opens /dev/null on each of the three descriptors that was closed at start, so that nothing
    // opened later (a pipe, a file of the configuration folder) takes its number and gets what is
    // written to that stream. Called once by the entry point, before anything is opened.
    static void KeepStandardDescriptors();
};

}  // namespace duvran::console
