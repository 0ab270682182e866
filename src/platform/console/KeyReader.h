// Reading single keys from a terminal without echo (termios), so that a secret can be typed
// without showing on screen. Escape sequences of arrows and function keys arrive as one key.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>

#include "platform/console/Interrupts.h"

namespace duvran::console {

enum class KeyKind {
    Character,  // `Character` holds the code point typed, control characters (TAB, Ctrl+letter) included
    Enter,      // CR or LF (the character is always CR)
    Backspace,  // DEL (0x7F, what Backspace sends here) or BS (0x08)
    Other,      // Escape, an arrow, a function key, an Alt chord: no character
};

struct Key {
    KeyKind Kind = KeyKind::Other;
    char32_t Character = 0;
};

enum class KeyStatus {
    Read,       // a key was read
    Ended,      // the terminal has nothing more to give (hang-up, end of input)
    Cancelled,  // the run's cancellation was requested while waiting
};

struct KeyRead {
    KeyStatus Status = KeyStatus::Ended;
    Key Pressed;
};

// Keys from a terminal descriptor that it does not own (standard input, or a pseudo-terminal in
// tests).
class TerminalKeys {
  public:
    explicit TerminalKeys(int fd);
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // While a Quiet lives, nothing typed is echoed and keys arrive one by one; Ctrl+C still
    // interrupts. The mode the terminal had is restored when it ends, whatever way the reading
    // ends, unless the process is in the background by then (the shell's mode counts there). Hold
    // one across a whole secret, so that no key typed between two reads is echoed.
    class Quiet {
      public:
        ~Quiet();
        Quiet(Quiet&& other) noexcept;
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        Quiet& operator=(Quiet&&) = delete;

      private:
        friend class TerminalKeys;
        explicit Quiet(TerminalKeys* owner);
        TerminalKeys* owner_;
    };
    Quiet KeepQuiet();

    // One key; waits until a key comes, the terminal ends or `stop` is requested.
    KeyRead ReadKey(std::stop_token stop = {});

    // Puts back the mode a Quiet changed, from any thread: for a process about to end while a key
    // is being read. Nothing when no Quiet changed it.
    void RestoreMode();

    // Follows job control on the watch while these keys live: the mode a Quiet changed is put back
    // before the process stops (Ctrl+Z), and taken again when it goes on in the foreground, where
    // the shell has put echo back meanwhile; so a secret typed on both sides of a stop is never
    // echoed. A job in the background never changes the mode: it stops once for the terminal, as
    // the system stops it, and continued in the background (bg, kill) it waits without stopping
    // again, so that a signal that ends the run ends it there too.
    void FollowJobControl(InterruptWatch& watch);

  private:
    enum class Byte { Got, Ended, Cancelled, TimedOut };
    Byte ReadByte(std::stop_token& stop, int timeoutMs, unsigned char& byte);
    // With modeLock_ held.
    void EnterQuiet();
    void LeaveQuiet();
    void Suspend();
    void Resume();
    // The quiet mode a Quiet wants, taken when the job got the terminal back unannounced.
    void TakeQuietAgain();
    static void StopForTheTerminal();

    int fd_;
    int wake_[2] = {-1, -1};
    int pushedBack_ = -1;
    std::mutex modeLock_;  // the members below, from the reading thread, the watch and an abandon
    int quietDepth_ = 0;
    bool changed_ = false;  // the quiet mode is on the terminal, and the saved mode is what it replaced
    struct Saved;
    std::unique_ptr<Saved> saved_;
    // Whether a read in the background may stop the job for the terminal: not once it was stopped
    // and then continued away from the terminal, until it has the terminal again.
    std::atomic<bool> mayStopForTerminal_{true};
    std::unique_ptr<InterruptWatch::Listening> following_;  // dropped first, with modeLock_ free
};

}  // namespace duvran::console
