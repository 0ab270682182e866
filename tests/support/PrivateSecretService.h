// A Secret Service of the test's own, as a desktop session has one: a private session bus
// (dbus-daemon) with a keyring daemon on it (gnome-keyring-daemon, its keyring unlocked with a
// password known to the test), in a private folder, so that nothing of the user's session bus or
// keyring is ever reached. Its keys are planted and read through secret-tool, each call a process
// of its own on this bus alone; its keyring is locked through dbus-send, and can be held still.
// Where the machine lacks one of these programs, or they don't start, it says why, for the test to
// skip.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/TempDir.h"

namespace duvran::testing {

class PrivateSecretService {
  public:
    PrivateSecretService();
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    // Why there is no service to use: a program missing, or one that did not start; none when
    // there is one.
    const std::optional<std::string>& Missing() const { return missing_; }

    // What a program's environment needs to use this service and no other: the bus's address, a
    // runtime folder of its own (where no other bus lies) and no display to start one through.
    std::vector<std::string> Environment() const;

    // Every key the program's keyring holds, by entry name ("context:prod").
    std::map<std::string, std::string> Keys() const;
    // Stores a key as the program's keyring does.
    void Plant(std::string_view entry, std::string_view key) const;
    // Removes every key of the program.
    void Clear() const;
    // Locks the keyring, as a session whose keyring was never unlocked has it: its items are
    // listed, their secrets can't be read, and the prompt to unlock them is dismissed at once (no
    // one is there to answer it).
    void Lock() const;
    // Unlocks it again, with everything it held: the daemon started anew with its password. False
    // when it did not come back.
    [[nodiscard]] bool Unlock();
    // Stops the keyring daemon where it stands, and lets it go on: a keyring that doesn't answer
    // until told, and then answers what it was asked meanwhile.
    void Pause() const;
    void Resume() const;

  private:
    struct Ran {
        int code = -1;
        std::string out;
    };
    Ran Tool(const std::vector<std::string>& arguments, std::string_view input = {}) const;
    // Starts the keyring daemon unlocked and waits until it takes a key; why not, when it doesn't.
    std::optional<std::string> StartKeyring();
    void Stop(pid_t& group);

    TempDir folder_;
    std::optional<std::string> missing_;
    std::string address_;
    pid_t bus_ = -1;  // each is the leader of a process group of its own
    pid_t keyring_ = -1;
};

}  // namespace duvran::testing
