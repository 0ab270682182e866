// Where API keys live when a keyring may be used: the keyring interface, its outcomes, the Secret
// Service implementation (libsecret, loaded only when first asked) and the keyring of a machine
// without one. Entries are named by the caller; the credentials file that takes over when the
// keyring cannot is not here.
#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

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
    // What a read found beside the key: where it lies, to put it back there after a removal, and
    // whether another item under the name holds another key.
    struct Found {
        // The keyring's own name of the place (a collection); empty where it has only one.
        std::string Place;
        // The keyring can't tell which of its keys is the entry's.
        bool Differs = false;
    };

    virtual ~IKeyring() = default;
    // Done with `key` set (the first key found), or NotFound, Absent, OutOfReach, NoAnswer with `key`
    // empty.
    virtual KeyringOutcome Read(std::string_view entry, std::string& key, std::stop_token stop) = 0;
    // Read, and what it found beside the key (empty unless Done).
    virtual KeyringOutcome ReadFound(std::string_view entry, std::string& key, Found& found,
                                     std::stop_token stop) {
        found = {};
        return Read(entry, key, std::move(stop));
    }
    // Whether the key was stored. It replaces what the entry holds in every place the keyring can
    // change; a place it can't (locked) keeps what it holds.
    virtual bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) = 0;
    // Puts a key back in the place a read found it (an empty place: where TryWrite stores), touching
    // nothing else; whether it was stored.
    virtual bool TryPutBack(std::string_view entry, std::string_view key, std::string_view place,
                            std::stop_token stop) {
        (void)place;
        return TryWrite(entry, key, std::move(stop));
    }
    // Done, NotFound, Absent, OutOfReach or NoAnswer.
    virtual KeyringOutcome Delete(std::string_view entry, std::stop_token stop) = 0;
};

// The Secret Service of the user's session (GNOME Keyring, KWallet and the like) over D-Bus,
// through libsecret loaded at run time, so that the program runs where neither is installed.
// Each key is one item of the default collection, labelled "duvran:" + entry name, with the
// attributes application = "duvran" and entry = the entry name; a write removes the entry's items
// from the other collections it can change. A store answers NotFound only when it can tell that it
// holds nothing under the name: a read or a removal that meets an item under the name still locked,
// or finds none while a locked collection lists no items at all (a service that lists nothing of a
// locked collection, as a password manager's locked database), answers NoAnswer; a locked
// collection that lists its items has answered. A removal that found the items and removed them is
// Done, whatever else is locked. A read first lets the service unlock the items it found (a desktop
// asks its user), a removal does not. A call that has no answer within the answer bound is ended as
// NoAnswer (or no write).
class SecretServiceKeyring final : public IKeyring {
  public:
    static constexpr std::chrono::milliseconds kAnswerBound = std::chrono::seconds(30);

    explicit SecretServiceKeyring(std::chrono::milliseconds answerBound = kAnswerBound)
        : answerBound_(answerBound) {}

    KeyringOutcome Read(std::string_view entry, std::string& key, std::stop_token stop) override;
    // The place is the collection's object path.
    KeyringOutcome ReadFound(std::string_view entry, std::string& key, Found& found,
                             std::stop_token stop) override;
    bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) override;
    bool TryPutBack(std::string_view entry, std::string_view key, std::string_view place,
                    std::stop_token stop) override;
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
