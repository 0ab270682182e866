// Where API keys live when a keyring may be used: the keyring interface, its outcomes, the Secret
// Service implementation (libsecret, loaded only when first asked) and the keyring of a machine
// without one. The credentials file that takes over when the keyring cannot is not here.
#pragma once

#include <string>
#include <string_view>

namespace duvran::keyring {

// The answer of one keyring operation.
enum class KeyringOutcome {
    Done,        // found (read) or removed (delete)
    NotFound,    // nothing stored under the name, or an empty secret
    Absent,      // this machine has no usable keyring: no library, or no keyring service
    OutOfReach,  // the keyring cannot be reached from this session: no session bus
    NoAnswer,    // the keyring failed otherwise: locked, refused, timed out
    NotAsked,    // the keyring was switched off (DUVRAN_KEYRING=off); never a keyring's own answer
};

// The entry a context's key is stored under, in the keyring and in the credentials file alike.
inline std::string EntryName(std::string_view contextName) { return "context:" + std::string(contextName); }

class IKeyring {
public:
    virtual ~IKeyring() = default;
    // Done with `key` set, or NotFound, Absent, OutOfReach, NoAnswer with `key` empty.
    virtual KeyringOutcome Read(std::string_view contextName, std::string& key) = 0;
    // Whether the key was stored.
    virtual bool TryWrite(std::string_view contextName, std::string_view key) = 0;
    // Done, NotFound, Absent, OutOfReach or NoAnswer.
    virtual KeyringOutcome Delete(std::string_view contextName) = 0;
};

// The Secret Service of the user's session (GNOME Keyring, KWallet and the like) over D-Bus,
// through libsecret loaded at run time, so that the program runs where neither is installed.
// Each key is one item of the default collection, labelled "duvran:" + entry name, with the
// attributes application = "duvran" and entry = the entry name.
class SecretServiceKeyring final : public IKeyring {
public:
    KeyringOutcome Read(std::string_view contextName, std::string& key) override;
    bool TryWrite(std::string_view contextName, std::string_view key) override;
    KeyringOutcome Delete(std::string_view contextName) override;
};

// The keyring of a machine that has none: reads and deletes are Absent, writes do not happen.
class NoKeyring final : public IKeyring {
public:
    KeyringOutcome Read(std::string_view, std::string& key) override {
        key.clear();
        return KeyringOutcome::Absent;
    }
    bool TryWrite(std::string_view, std::string_view) override { return false; }
    KeyringOutcome Delete(std::string_view) override { return KeyringOutcome::Absent; }
};

}  // namespace duvran::keyring
