// A Secret Service of the test's own making, served from inside the test process on a session bus
// the test gives it, as a password manager serves its database: the default collection, which lists
// nothing while it is locked (no item in a search, none in its Items) and refuses to store, read or
// remove while it is, and, once asked for, another collection of another application's, locked.
// Unlock requests are answered with nothing unlocked, as a prompt no one answers would. GIO is
// loaded at run time, as the program loads libsecret, so neither is needed to build the tests; where
// it is missing the service says why, for the test to skip.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::testing {

class HidingSecretService {
  public:
    // Owns "org.freedesktop.secrets" on the bus at `address` and serves it until destroyed.
    explicit HidingSecretService(const std::string& address);
    ~HidingSecretService();
    HidingSecretService(const HidingSecretService&) = delete;
    HidingSecretService& operator=(const HidingSecretService&) = delete;

    // Why it does not serve: GIO missing, the bus unreachable, the name taken; none when it does.
    const std::optional<std::string>& Missing() const { return missing_; }

    // Every secret it holds under the program's items, by their "entry" attribute, locked or not.
    std::map<std::string, std::string> Keys() const;
    // Stores a secret as the program's keyring does (replacing one of the same entry).
    void Plant(std::string_view entry, std::string_view key);
    // Removes every item.
    void Clear();
    // Locks the default collection, or opens it again; the other collection stays as it is.
    void Lock();
    void Unlock();
    // Makes a collection beside the default one, holding nothing of the program's, and locks it for
    // good: another application's database the user keeps closed.
    void LockAnother();
    // Holds every call where it stands until Resume, and then answers it.
    void Pause();
    void Resume();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::optional<std::string> missing_;
};

// On the bus at `address`, where a keyring daemon serves the Secret Service: makes a collection beside
// its default one, with a password of its own that no later start of the daemon is given, and locks
// it. Why not, when it can't; none when it did.
std::optional<std::string> LockAnotherCollectionOfTheDaemon(const std::string& address);

}  // namespace duvran::testing
