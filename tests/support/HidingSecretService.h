// A Secret Service of the test's own making, served from inside the test process on a session bus
// the test gives it, as a password manager serves its databases: the default collection, which lists
// nothing while it is locked (no item in a search, none in its Items) and refuses to store, read or
// remove while it is; a second one beside it, which the program's keys may lie in too, locked as a
// test asks, hiding its items or listing them; and, once asked for, another collection of another
// application's, locked.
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
    // The default collection, the one beside it, another application's.
    enum class Collection { Default, Beside, Another };

    // Owns "org.freedesktop.secrets" on the bus at `address` and serves it until destroyed.
    explicit HidingSecretService(const std::string& address);
    ~HidingSecretService();
    HidingSecretService(const HidingSecretService&) = delete;
    HidingSecretService& operator=(const HidingSecretService&) = delete;

    // Why it does not serve: GIO missing, the bus unreachable, the name taken; none when it does.
    const std::optional<std::string>& Missing() const { return missing_; }

    // Every secret it holds under the program's items (in one collection, or all), by their "entry"
    // attribute, locked or not.
    std::map<std::string, std::string> Keys(std::optional<Collection> in = std::nullopt) const;
    // Stores a secret as the program's keyring does (replacing one of the same entry there).
    void Plant(std::string_view entry, std::string_view key, Collection in = Collection::Default);
    // Removes every item of the program's.
    void Clear();
    // Locks a collection (hiding its items while it is, or listing them), or opens it again; the
    // others stay as they are.
    void Lock(Collection which = Collection::Default, bool hides = true);
    void Unlock(Collection which = Collection::Default);
    // Makes the collection of another application's, holding one password of its own and nothing
    // of the program's, and locks it for good: a database the user keeps closed, which hides what
    // it holds or lists it.
    void LockAnother(bool hides);
    // Holds every call where it stands until Resume, and then answers it.
    void Pause();
    void Resume();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::optional<std::string> missing_;
};

// On the bus at `address`, where a keyring daemon serves the Secret Service (each says why not, when
// it can't; none when it did):
// - makes a collection beside its default one, with a password of its own that no later start of
//   the daemon is given, stores a password of another application's in it, and locks it;
std::optional<std::string> LockAnotherCollectionOfTheDaemon(const std::string& address);
// - makes a collection labelled `label`, opened by `password`, and gives its object path;
std::optional<std::string> MakeCollectionOfTheDaemon(const std::string& address, std::string_view label,
                                                     std::string_view password, std::string& path);
// - unlocks the collection at `path` with its password, as its owner's login would, or locks it.
std::optional<std::string> UnlockCollectionOfTheDaemon(const std::string& address, const std::string& path,
                                                       std::string_view password);
std::optional<std::string> LockCollectionOfTheDaemon(const std::string& address, const std::string& path);
// The program's keys the collection at `path` gives, by entry name: none of a locked one.
std::map<std::string, std::string> KeysInCollectionOfTheDaemon(const std::string& address,
                                                               const std::string& path);

}  // namespace duvran::testing
