// A Secret Service of the test's own, on a private session bus (dbus-daemon) in a private folder,
// so that nothing of the user's session bus or keyring is ever reached. Of two kinds:
// - a keyring daemon (gnome-keyring-daemon, its keyring unlocked with a password known to the
//   test), whose locked keyring still lists its items: its keys are planted and read through
//   secret-tool, each call a process of its own on this bus alone, and it is locked through
//   dbus-send;
// - a service of the test's own making (HidingSecretService), whose locked collection lists
//   nothing at all, as a password manager's locked database does.
// Either can be held still. Where the machine lacks one of these programs, or they don't start, it
// says why, for the test to skip.
#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/HidingSecretService.h"
#include "support/TempDir.h"

namespace duvran::testing {

class PrivateSecretService {
  public:
    enum class Kind {
        ListsLockedItems,  // the keyring daemon
        HidesLockedItems,  // the test's own service
    };
    // Its name in a test's trace.
    static const char* Named(Kind kind) {
        return kind == Kind::ListsLockedItems ? "a keyring that lists its locked items"
                                              : "a store that hides its items while locked";
    }

    explicit PrivateSecretService(Kind kind = Kind::ListsLockedItems);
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
    // Locks the keyring, as a session whose keyring was never unlocked has it: the keyring daemon's
    // items are listed, the test's own service's are not; their secrets can't be read, and the
    // prompt to unlock them is dismissed at once (no one is there to answer it).
    void Lock() const;
    // Unlocks it again, with everything it held: the daemon started anew with its password. False
    // when it did not come back.
    [[nodiscard]] bool Unlock();
    // Makes a collection beside the default one, holding nothing of the program's, and locks it for
    // good: another application's database the user keeps closed, which neither Lock nor Unlock
    // touches. Why not, when it can't; none when it did (or had done so before).
    std::optional<std::string> LockAnother();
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

    Kind kind_;
    TempDir folder_;
    std::optional<std::string> missing_;
    std::unique_ptr<HidingSecretService> hiding_;
    std::string address_;
    pid_t bus_ = -1;  // each is the leader of a process group of its own
    pid_t keyring_ = -1;
    bool anotherLocked_ = false;
};

}  // namespace duvran::testing
