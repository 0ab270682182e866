// Where the API key of a stored context lives: the keyring when it can be used, else the
// "credentials" file of the configuration folder (owner-only, replaced whole). Reads, writes and
// deletes across both stores, and the sentences and refusals of what the keyring answered. A key
// is never printed, logged or written anywhere but these two stores.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/context/ApiKey.h"
#include "cli/context/ConfigFiles.h"
#include "cli/context/StoredContext.h"
#include "platform/keyring/Keyring.h"

namespace duvran::cli {

using keyring::KeyringOutcome;

// What deleting a context's key did in each store.
struct KeyRemoval {
    KeyringOutcome Keyring = KeyringOutcome::NotFound;
    // The credentials file held a key for the context, and it is gone.
    bool InFile = false;

    friend bool operator==(const KeyRemoval&, const KeyRemoval&) = default;
};

// The "credentials" file: a mapping from entry names ("context:" and a context name) to keys.
struct CredentialFile {
    static constexpr std::string_view kFileName = ConfigFiles::kCredentials;

    // The entry's key when the file exists, its root is a mapping and the value is a non-empty text.
    static std::optional<ApiKey> Read(const std::string& configurationDirectory, std::string_view entry);
    // Sets the entry, keeping the others; a root that isn't a mapping is replaced by one. Holds the
    // folder's lock from the read to the write, as Delete does.
    static void Write(const std::string& configurationDirectory, std::string_view entry,
                      std::string_view key);
    // Removes the entry; the file is written only when it held one. Whether it did.
    static bool Delete(const std::string& configurationDirectory, std::string_view entry);
};

struct Credentials {
    // The entry a context's key is stored under, in the keyring and in the credentials file alike:
    // "context:" and the context's name.
    static std::string EntryName(std::string_view contextName) {
        return "context:" + std::string(contextName);
    }

    // Every keyring call below watches the run's stop; a stop while the keyring is asked ends the
    // command as OperationCancelled.
    // The keyring's key, else the file's; none when neither has one. Throws the refusal
    // (CliException, exit 3) when neither has one and the keyring was out of reach or didn't
    // answer, and TwoKeys when the two (or the keyring alone) hold different keys for the context.
    static std::optional<ApiKey> Read(Shell& shell, const StoredContext& context);
    // Into the keyring, removing an older copy from the file; into the file when the keyring
    // can't take it.
    static void Write(Shell& shell, std::string_view contextName, std::string_view key);
    // From both stores, whatever the keyring answers.
    static KeyRemoval Delete(Shell& shell, std::string_view contextName);
    // Removes the key stored under a name that no context holds any more, from both stores. It runs
    // after the run's stop too, the keyring within kTakeBackBound (one that doesn't answer by then
    // is said to keep a key, as a warning with the command that removes it), and a failure of its
    // own is not raised over the one that ended the change it belongs to.
    static void TakeBack(Shell& shell, std::string_view contextName) noexcept;
    // How long a keyring is waited for when a cut change is taken back: a Secret Service answers in
    // milliseconds, and the user who stopped the run is waiting.
    static constexpr std::chrono::milliseconds kTakeBackBound{2000};
    // Before a context moves to another server: NotFound once no key for it is left in either
    // store (`removed` says whether one was there). A keyring not asked, out of reach, that kept
    // the key or that didn't answer (NotAsked, OutOfReach, Done, NoAnswer) leaves both stores as
    // they are, for the caller to refuse the move.
    static KeyringOutcome DeleteBeforeMove(Shell& shell, std::string_view contextName, bool& removed);

    // The sentence that a key may remain in the keyring after that answer; none when nothing can
    // remain there (the key was removed, none was stored, or the machine has no keyring).
    static std::optional<std::string> MayRemain(KeyringOutcome outcome, std::string_view contextName);
    static std::string KeptInTheStore(std::string_view contextName);
    static std::string DidNotAnswer(std::string_view contextName);
    static std::string NotAsked(std::string_view contextName);
    // A key a change took from the keyring and couldn't put back there: the file keeps it.
    static std::string KeptInTheFile(std::string_view contextName);
    // The way to remove what may remain after that answer (OutOfReach, NoAnswer, NotAsked): logout,
    // which takes a name no context holds too. Printed only where what may remain is no context's
    // key after the run: logout removes the file's key under the name as well.
    static Fix Removal(KeyringOutcome outcome, std::string_view contextName);
    // The way to replace a key the keyring may keep under a context's name (NoAnswer, NotAsked),
    // which would be read before the key the run stored in the file: the login of `loginLine`
    // again, where the keyring answers. None for a keyring out of reach, which no later run of this
    // session can read.
    static std::optional<Fix> Replacement(KeyringOutcome outcome, std::string_view loginLine);
    // The sentence that the keyring may keep a key under a context's name beside the one the run
    // stored in the file (after that answer: NoAnswer, NotAsked), and what becomes of it.
    static std::string BesideTheNewKey(KeyringOutcome outcome, std::string_view contextName);

    // The keyring out of reach and no key in the file: exit 3 and the login of this session.
    static CliError StoreOutOfReach(const StoredContext& context);
    // The keyring didn't answer and no key in the file: exit 3 and three ways on.
    static const CliError& NoAnswer();
    // The keyring and the file (or the keyring alone, `inTheKeyring`) hold different keys for the
    // context: exit 3 and the login that replaces both. The newer was written while the keyring kept
    // the other (a login it couldn't clear, or one kept out of it), so that one may be an old key or
    // another server's.
    static CliError TwoKeys(const StoredContext& context, bool inTheKeyring);
    // A change refused because the keyring keeps a key it can't remove, or can't tell whether it
    // keeps one (`message` says which): exit 3 and the way on, with the `more` ways given.
    static CliError KeptKey(std::string message, std::vector<Fix> more = {});
    // What to report without a keyring object: NotAsked when DUVRAN_KEYRING is "off", else Absent.
    static KeyringOutcome StoreAnswer(const Shell& shell);
    // DUVRAN_KEYRING=off keeps this run out of a keyring that may hold keys.
    static bool KeptOut(const Shell& shell);
};

// The key stored under a context's name by a change of "config.yaml", taken back unless the change
// is saved: each store it asked gets back what it held before (nothing, under a name no context
// holds), so that the stores and "config.yaml" are both as they were or both changed. A store is
// noted as changed before it is asked: a keyring whose answer the run's stop cut short may have
// stored or removed the key all the same. A name that no context holds is cleared first, in every
// store this run can reach: a context that takes it never inherits a key it did not bring.
class KeyChange {
  public:
    // `held`: a context holds the name now, and what the stores hold under it is its key, kept to
    // be put back. Reading it may fail as Credentials::Read does (OperationCancelled).
    KeyChange(Shell& shell, std::string_view contextName, bool held);
    KeyChange(const KeyChange&) = delete;
    KeyChange& operator=(const KeyChange&) = delete;

    // Whether the keyring can tell what it holds under a name no context holds, asked before
    // anything is made that would be stored under it: false when it doesn't answer (a locked item,
    // a locked collection that lists nothing). Changes nothing; true for a held name.
    [[nodiscard]] bool CanClear();
    // Credentials::DeleteBeforeMove for a held name, with both stores noted as changed first, so
    // that TakeBack puts back the key it removed when the move is not saved.
    KeyringOutcome RemoveBeforeMove(bool& removed);
    // Removes what a name no context holds has in either store; nothing for a held name. False when
    // the keyring answered that it couldn't (a locked item under the name, no answer within its
    // bound): a key it holds there would be read before the file's, and sent to the server of the
    // context that takes the name, so the change must not go on. Nothing is changed then.
    [[nodiscard]] bool Clear();
    // Clears the name, then stores the key as Credentials::Write does; false, with nothing stored,
    // when the name can't be cleared.
    [[nodiscard]] bool Store(std::string_view key);
    // Puts back, in each store this change asked, what it held before. Never throws, never ends on
    // the run's stop: it is what a stop or an abandon runs. The keyring is given kTakeBackBound, as
    // Credentials::TakeBack gives it. A key of the context's read from the keyring goes back to the
    // place it was read from; the credentials file keeps it (written first, so that a run that can't
    // wait for the keyring leaves it there) where the keyring doesn't take it, and the run says so.
    void TakeBack() noexcept;
    // Why the keyring may still keep a key under the name beside what this change stored: NotAsked
    // when DUVRAN_KEYRING=off kept it out (of a name no context held, or of a held one whose new
    // key went to the file), NoAnswer when a held name's old key was locked or hidden (wherever
    // the new key went) or the keyring took no new one. None otherwise, and for a keyring out of
    // reach.
    std::optional<KeyringOutcome> Stale() const;

  private:
    Shell& shell_;
    std::string name_;
    std::string entry_;
    bool held_;
    // What each store held before; none for nothing. The keyring's is known only when its read
    // answered (found or not found): what it didn't say is never put back, nor taken away.
    std::optional<ApiKey> inKeyring_;
    // Where the keyring keeps inKeyring_.
    std::string place_;
    bool keyringKnown_ = false;
    // What the keyring answered when a held name's key was read; none when it wasn't asked.
    std::optional<KeyringOutcome> read_;
    // Store put the key in the file, the keyring not taking it.
    bool storedInFile_ = false;
    std::optional<ApiKey> inFile_;
    bool keyringChanged_ = false;
    // The keyring was asked to store a key: it may hold this change's key.
    bool storedInKeyring_ = false;
    bool fileChanged_ = false;
    // What the keyring answered when the name was cleared there.
    std::optional<KeyringOutcome> cleared_;
};

}  // namespace duvran::cli
