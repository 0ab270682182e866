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

    // The default collection, where the program stores its keys; one beside it, which a user may
    // keep them in too (the daemon's is made on first use, with a password the test knows).
    using Collection = HidingSecretService::Collection;

    // Every key the program's keyring holds (in one collection, or in all), by entry name
    // ("context:prod").
    std::map<std::string, std::string> Keys(std::optional<Collection> in = std::nullopt) const;
    // Stores a key as the program's keyring does, in the collection given.
    void Plant(std::string_view entry, std::string_view key, Collection in = Collection::Default) const;
    // Removes every key of the program.
    void Clear() const;
    // Locks a collection, as a session whose keyring was never unlocked has it: the keyring daemon's
    // items are listed, the test's own service's are not (unless `hides` is false); their secrets
    // can't be read, and the prompt to unlock them is dismissed at once (no one is there to answer
    // it).
    void Lock(Collection which = Collection::Default, bool hides = true) const;
    // Unlocks it again, with everything it held, as its owner's password does. False when it did not
    // come back.
    [[nodiscard]] bool Unlock(Collection which = Collection::Default);
    // Makes a collection beside the default one, holding a password of another application's and
    // nothing of the program's, and locks it for good: another application's database the user keeps
    // closed, which neither Lock nor Unlock touches. The test's own service hides what it holds while
    // locked (`hides`), or lists it, as the daemon does. Why not, when it can't; none when it did (or
    // had done so before).
    std::optional<std::string> LockAnother(bool hides = false);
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
    // The daemon's object path of a collection; the one beside the default one made on first use.
    std::string PathOf(Collection which) const;
    void Stop(pid_t& group);

    Kind kind_;
    TempDir folder_;
    std::optional<std::string> missing_;
    std::unique_ptr<HidingSecretService> hiding_;
    std::string address_;
    pid_t bus_ = -1;  // each is the leader of a process group of its own
    pid_t keyring_ = -1;
    bool anotherLocked_ = false;
    mutable std::string beside_;  // the daemon's collection beside the default one, once made
};

}  // namespace duvran::testing
