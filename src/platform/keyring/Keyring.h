// Where API keys live when a keyring may be used: the keyring interface, its outcomes, the Secret
// Service implementation (libsecret, loaded only when first asked) and the keyring of a machine
// without one. Entries are named by the caller; the credentials file that takes over when the
// keyring cannot is not here.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

namespace duvran::keyring {

// The answer of one keyring operation.
enum class KeyringOutcome {
    Done,        // found (read) or removed (delete)
    NotFound,    // nothing stored under the name, or an empty secret
    Absent,      // this machine has no usable keyring: no library, or no keyring service
    OutOfReach,  // the keyring cannot be reached from this session: no session bus
    NoAnswer,    // the keyring failed otherwise: locked, refused, timed out, or stopped while it waited
    NotAsked,    // the keyring was switched off (DUVRAN_KEYRING=off); never a keyring's own answer
};

// Every call takes the run's stop: a call still waiting (on a locked keyring's unlock prompt, on a
// service that doesn't answer) when it is triggered ends at once as NoAnswer, or as no write, and a
// call whose stop came before it was asked is never sent. The caller tells that from a keyring's
// own answer by its stop token. Such an answer says nothing of what the service did: a request that
// had left may be carried out all the same, so a caller that must undo a change notes it before it
// asks.
class IKeyring {
  public:
    virtual ~IKeyring() = default;
    // Done with `key` set, or NotFound, Absent, OutOfReach, NoAnswer with `key` empty.
    virtual KeyringOutcome Read(std::string_view entry, std::string& key, std::stop_token stop) = 0;
    // Whether the key was stored.
    virtual bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) = 0;
    // Done, NotFound, Absent, OutOfReach or NoAnswer.
    virtual KeyringOutcome Delete(std::string_view entry, std::stop_token stop) = 0;
};

// The Secret Service of the user's session (GNOME Keyring, KWallet and the like) over D-Bus,
// through libsecret loaded at run time, so that the program runs where neither is installed.
// Each key is one item of the default collection, labelled "duvran:" + entry name, with the
// attributes application = "duvran" and entry = the entry name. A store answers NotFound only when
// it can tell that it holds nothing under the name: a read or a removal that meets an item under
// the name still locked, or finds none while the default collection is locked (a service that lists
// nothing of a locked collection, as a password manager's locked database), answers NoAnswer; a
// removal that found the items and removed them is Done, whatever else is locked. A read first lets
// the service unlock the items it found (a desktop asks its user), a removal does not. A call that
// has no answer within the answer bound is ended as NoAnswer (or no write).
class SecretServiceKeyring final : public IKeyring {
  public:
    static constexpr std::chrono::milliseconds kAnswerBound = std::chrono::seconds(30);

    explicit SecretServiceKeyring(std::chrono::milliseconds answerBound = kAnswerBound)
        : answerBound_(answerBound) {}

    KeyringOutcome Read(std::string_view entry, std::string& key, std::stop_token stop) override;
    bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) override;
    KeyringOutcome Delete(std::string_view entry, std::stop_token stop) override;

  private:
    std::chrono::milliseconds answerBound_;
};

// The keyring of a machine that has none: reads and deletes are Absent, writes do not happen.
class NoKeyring final : public IKeyring {
  public:
    KeyringOutcome Read(std::string_view, std::string& key, std::stop_token) override {
        key.clear();
        return KeyringOutcome::Absent;
    }
    bool TryWrite(std::string_view, std::string_view, std::stop_token) override { return false; }
    KeyringOutcome Delete(std::string_view, std::stop_token) override { return KeyringOutcome::Absent; }
};

}  // namespace duvran::keyring
