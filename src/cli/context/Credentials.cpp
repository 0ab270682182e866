#include "cli/context/Credentials.h"

#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

#include "cli/base/AnimationTerminal.h"
#include "cli/base/CleanUps.h"
#include "cli/base/YamlText.h"
#include "cli/context/ConfigFiles.h"
#include "cli/context/ConfigLock.h"
#include "cli/context/LoginLine.h"
#include "cli/output/ShellWords.h"
#include "platform/files/Files.h"

namespace duvran::cli {

namespace {

constexpr unsigned kOwnerOnly = 0600;

json::Value::Object Entries(const std::string& directory) {
    auto root = ConfigFiles::Read(directory, CredentialFile::kFileName);
    if (!root || !root->IsObject()) return {};
    return std::move(root->AsObject());
}

void Save(const std::string& directory, json::Value::Object entries) {
    ConfigFiles::Replace(directory, CredentialFile::kFileName,
                         YamlText::Write(json::Value(std::move(entries))), kOwnerOnly);
}

// A keyring call the run's stop ended answers NoAnswer, which is no answer of the keyring's own: the
// command ends on the cancellation.
template <class Answer>
Answer Asked(const Shell& shell, Answer answer) {
    ThrowIfCancelled(shell.Stop());
    return answer;
}

// A change of the credentials file on the run's own way, with the abandon held off: an abandon that
// comes meanwhile waits for it, so that the copy of the keys a write names just before it takes the
// file's place is never left behind by a process ended at once. (The steps that take keys back run
// where no abandon can end them half way: they write the file as they are.)
template <class Change>
auto HeldOff(Shell& shell, const Change& change) {
    CleanUps::Held held = shell.OnAbandon.Add(
        [] { return CleanUps::Step([] {}); },
        "a change of '" + files::JoinPath(shell.ConfigDirectory, CredentialFile::kFileName) +
            "' under way, which may leave a copy of the keys beside it");
    using Result = decltype(change());
    if constexpr (std::is_void_v<Result>) {
        if (!held.While(change)) throw OperationCancelled();
    } else {
        std::optional<Result> result;
        if (!held.While([&] { result = change(); })) throw OperationCancelled();
        return *result;
    }
}

bool DeleteEntry(Shell& shell, const std::string& entry) {
    return HeldOff(shell, [&] { return CredentialFile::Delete(shell.ConfigDirectory, entry); });
}

void WriteEntry(Shell& shell, const std::string& entry, std::string_view key) {
    HeldOff(shell, [&] { CredentialFile::Write(shell.ConfigDirectory, entry, key); });
}

// A stop that comes by itself once the bound has passed, for a keyring call that the run's own stop
// must not end.
class Deadline {
  public:
    explicit Deadline(std::chrono::milliseconds bound)
        : timer_([this, bound](std::stop_token dropped) {
              animation::SteadyWaitClock::Instance().Delay(bound.count(), dropped);
              if (!dropped.stop_requested()) passed_.request_stop();
          }) {}
    std::stop_token Token() const { return passed_.get_token(); }

  private:
    std::stop_source passed_;
    std::jthread timer_;  // last: it stops before passed_ goes
};

// Whether a keyring call gave its answer within kTakeBackBound; a call that throws gave none.
template <class Call>
bool AnsweredWithin(const Call& call) noexcept {
    try {
        const Deadline bound(Credentials::kTakeBackBound);
        return call(bound.Token());
    } catch (...) {
        return false;
    }
}

// Reads the credentials file, refusing it as every reader does when it doesn't read, before a
// removal asks the keyring: a file that can't be changed must not leave the keyring changed alone.
void CheckFile(const Shell& shell) {
    ConfigFiles::Read(shell.ConfigDirectory, CredentialFile::kFileName);
}

// Whether nothing is left under the name in the keyring once it answered a removal.
bool Gone(KeyringOutcome outcome) {
    return outcome == KeyringOutcome::Done || outcome == KeyringOutcome::NotFound ||
           outcome == KeyringOutcome::Absent;
}

// What the keyring is asked to put back once the run is cut short, within a bound of its own: the
// user who stopped the run waits for it, and a keyring that doesn't answer (a locked collection's
// prompt, a service that hangs) is said to keep what it may hold, with the run ending all the same.
// A name no context holds is said with the command that removes what it may keep; a held name
// keeps its own context's key, which a later login replaces.
template <class Call>
void TakenBack(Shell& shell, std::string_view contextName, bool held, const Call& call) noexcept {
    if (AnsweredWithin(call)) return;
    try {
        std::vector<Fix> fixes;
        if (!held) fixes.push_back(Credentials::Removal(KeyringOutcome::NoAnswer, contextName));
        shell.Warn(Credentials::DidNotAnswer(contextName), fixes);
    } catch (...) {
    }
}

std::string Sentence(std::string_view lead, std::string_view contextName) {
    return std::string(lead) + ": a key for context '" + std::string(contextName) + "' may remain in it.";
}

}  // namespace

std::optional<ApiKey> CredentialFile::Read(const std::string& configurationDirectory,
                                           std::string_view entry) {
    auto root = ConfigFiles::Read(configurationDirectory, kFileName);
    if (!root) return std::nullopt;
    auto key = ConfigFiles::Text(*root, entry);
    if (!key) return std::nullopt;
    return ApiKey(std::move(*key));
}

void CredentialFile::Write(const std::string& configurationDirectory, std::string_view entry,
                           std::string_view key) {
    ConfigLock lock(configurationDirectory);
    json::Value::Object entries = Entries(configurationDirectory);
    entries.Set(std::string(entry), json::Value::String(std::string(key)));
    Save(configurationDirectory, std::move(entries));
}

bool CredentialFile::Delete(const std::string& configurationDirectory, std::string_view entry) {
    // Without the file there is nothing to remove, and no reason to make the folder for the lock.
    if (!ConfigFiles::Read(configurationDirectory, kFileName)) return false;
    ConfigLock lock(configurationDirectory);
    json::Value::Object entries = Entries(configurationDirectory);
    if (entries.Find(entry) == nullptr) return false;
    json::Value::Object kept;
    for (auto& [name, value] : entries) {
        if (name != entry) kept.Append(name, std::move(value));
    }
    Save(configurationDirectory, std::move(kept));
    return true;
}

std::optional<ApiKey> Credentials::Read(Shell& shell, const StoredContext& context) {
    KeyringOutcome outcome = KeyringOutcome::Absent;
    std::optional<ApiKey> inKeyring;
    if (shell.SecretStore != nullptr) {
        std::string key;
        keyring::IKeyring::Found found;
        outcome = Asked(shell, shell.SecretStore->ReadFound(EntryName(context.Name), key, found, shell.Stop()));
        // An empty secret is no key, whatever the keyring called it.
        if (outcome == KeyringOutcome::Done) {
            ApiKey read(std::move(key));
            // Two keys under one name in the keyring itself: an old one a login couldn't clear
            // (locked then) beside the new one.
            if (found.Differs) throw CliException(TwoKeys(context, true));
            if (!read.Empty()) inKeyring.emplace(std::move(read));
            outcome = KeyringOutcome::NotFound;
        }
    }
    auto inFile = CredentialFile::Read(shell.ConfigDirectory, EntryName(context.Name));
    if (inKeyring) {
        // A key the keyring takes leaves the file, so a different one there was written while the
        // keyring kept this one: a login it couldn't clear, or one kept out of it. The keyring's may
        // be an old key, or another server's; the run can't tell which is the context's.
        if (inFile && !(*inFile == *inKeyring)) throw CliException(TwoKeys(context, false));
        return inKeyring;
    }
    if (inFile) return inFile;
    if (outcome == KeyringOutcome::OutOfReach) throw CliException(StoreOutOfReach(context));
    if (outcome == KeyringOutcome::NoAnswer) throw CliException(NoAnswer());
    return std::nullopt;
}

void Credentials::Write(Shell& shell, std::string_view contextName, std::string_view key) {
    const std::string entry = EntryName(contextName);
    if (shell.SecretStore != nullptr && Asked(shell, shell.SecretStore->TryWrite(entry, key, shell.Stop()))) {
        DeleteEntry(shell, entry);
        return;
    }
    WriteEntry(shell, entry, key);
}

KeyRemoval Credentials::Delete(Shell& shell, std::string_view contextName) {
    KeyRemoval removal;
    const std::string entry = EntryName(contextName);
    CheckFile(shell);
    removal.Keyring = shell.SecretStore != nullptr
                          ? Asked(shell, shell.SecretStore->Delete(entry, shell.Stop()))
                          : StoreAnswer(shell);
    removal.InFile = DeleteEntry(shell, entry);
    return removal;
}

void Credentials::TakeBack(Shell& shell, std::string_view contextName) noexcept {
    const std::string entry = EntryName(contextName);
    if (shell.SecretStore != nullptr) {
        TakenBack(shell, contextName, false,
                  [&](std::stop_token bound) { return Gone(shell.SecretStore->Delete(entry, bound)); });
    }
    try {
        CredentialFile::Delete(shell.ConfigDirectory, entry);
    } catch (...) {
    }
}

KeyChange::KeyChange(Shell& shell, std::string_view contextName, bool held)
    : shell_(shell), name_(contextName), entry_(Credentials::EntryName(contextName)), held_(held) {
    if (!held_) return;
    if (shell_.SecretStore != nullptr) {
        std::string key;
        keyring::IKeyring::Found found;
        const KeyringOutcome read =
            Asked(shell_, shell_.SecretStore->ReadFound(entry_, key, found, shell_.Stop()));
        read_ = read;
        keyringKnown_ = read == KeyringOutcome::Done || read == KeyringOutcome::NotFound;
        if (read == KeyringOutcome::Done && !key.empty()) {
            inKeyring_.emplace(std::move(key));
            place_ = std::move(found.Place);
        }
    }
    inFile_ = CredentialFile::Read(shell_.ConfigDirectory, entry_);
}

bool KeyChange::Clear() {
    if (held_) return true;
    CheckFile(shell_);
    if (shell_.SecretStore == nullptr) {
        cleared_ = Credentials::StoreAnswer(shell_);
    } else {
        keyringChanged_ = true;
        cleared_ = shell_.SecretStore->Delete(entry_, shell_.Stop());
        ThrowIfCancelled(shell_.Stop());
        // The keyring's own answer: whatever it keeps under the name was there before this run,
        // so there is nothing of this run's to take back from it.
        if (*cleared_ == KeyringOutcome::NoAnswer) {
            keyringChanged_ = false;
            return false;
        }
    }
    fileChanged_ = true;
    DeleteEntry(shell_, entry_);
    return true;
}

bool KeyChange::CanClear() {
    if (held_ || shell_.SecretStore == nullptr) return true;
    std::string key;
    const KeyringOutcome read = Asked(shell_, shell_.SecretStore->Read(entry_, key, shell_.Stop()));
    const ApiKey dropped(std::move(key));
    return read != KeyringOutcome::NoAnswer;
}

KeyringOutcome KeyChange::RemoveBeforeMove(bool& removed) {
    // Noted before either store is asked: a removal the run's stop cut short may have been done.
    keyringChanged_ = shell_.SecretStore != nullptr;
    fileChanged_ = true;
    return Credentials::DeleteBeforeMove(shell_, name_, removed);
}

bool KeyChange::Store(std::string_view key) {
    if (!Clear()) return false;
    if (shell_.SecretStore != nullptr) {
        keyringChanged_ = true;
        storedInKeyring_ = true;
        const bool stored = shell_.SecretStore->TryWrite(entry_, key, shell_.Stop());
        ThrowIfCancelled(shell_.Stop());
        if (stored) {
            fileChanged_ = true;
            DeleteEntry(shell_, entry_);
            return true;
        }
    }
    ThrowIfCancelled(shell_.Stop());
    fileChanged_ = true;
    WriteEntry(shell_, entry_, key);
    storedInFile_ = true;
    return true;
}

void KeyChange::TakeBack() noexcept {
    const bool askKeyring = keyringChanged_ && shell_.SecretStore != nullptr && (!held_ || keyringKnown_);
    // The context's own key, which this change may have taken from the keyring: it goes to the file
    // first, where it stays if the keyring doesn't take it back (a run cut short can't wait long for
    // a slow keyring), then back where it was read. The same key in both stores reads as one.
    const bool putBack = askKeyring && inKeyring_.has_value();
    bool wroteFile = false;
    bool inFileNow = false;
    // A different key the file held for the context stays as it was: it is the newer of the two.
    if (putBack && (!inFile_ || *inFile_ == *inKeyring_)) {
        try {
            CredentialFile::Write(shell_.ConfigDirectory, entry_, inKeyring_->Reveal());
            wroteFile = true;
            inFileNow = true;
        } catch (...) {
        }
    }
    bool answered = true;
    if (putBack) {
        answered = AnsweredWithin([this](std::stop_token bound) {
            // A key this change stored goes first, wherever the old one lay.
            if (storedInKeyring_) shell_.SecretStore->Delete(entry_, bound);
            return shell_.SecretStore->TryPutBack(entry_, inKeyring_->Reveal(), place_, bound);
        });
    } else if (askKeyring && (storedInKeyring_ || !held_)) {
        // A name no context holds keeps nothing, whatever it held before the change cleared it.
        answered = AnsweredWithin(
            [this](std::stop_token bound) { return Gone(shell_.SecretStore->Delete(entry_, bound)); });
    }
    const bool keptInFile = putBack && !answered && inFileNow;
    if ((fileChanged_ || wroteFile) && !keptInFile) {
        try {
            if (inFile_) {
                CredentialFile::Write(shell_.ConfigDirectory, entry_, inFile_->Reveal());
            } else {
                CredentialFile::Delete(shell_.ConfigDirectory, entry_);
            }
        } catch (...) {
        }
    }
    if (answered) return;
    try {
        if (keptInFile) {
            shell_.Warn(Credentials::KeptInTheFile(name_));
        } else if (putBack && inFile_ && !(*inFile_ == *inKeyring_)) {
            shell_.Warn("Keyring didn't take the key of context '" + name_ +
                        "' back: the credentials file keeps the context's other key.");
        } else if (putBack) {
            shell_.Warn("Couldn't put back the key of context '" + name_ +
                        "': neither the keyring nor the credentials file took it.");
        } else {
            // What may remain is a key this change stored, never the context's own.
            std::vector<Fix> fixes;
            if (!held_) fixes.push_back(Credentials::Removal(KeyringOutcome::NoAnswer, name_));
            shell_.Warn(Credentials::DidNotAnswer(name_), fixes);
        }
    } catch (...) {
    }
}

std::optional<KeyringOutcome> KeyChange::Stale() const {
    if (held_) {
        if (shell_.SecretStore == nullptr) {
            if (storedInFile_ && Credentials::KeptOut(shell_)) return KeyringOutcome::NotAsked;
            return std::nullopt;
        }
        // The context's old key, which the new one stored in the file didn't replace; or one the
        // keyring couldn't tell of (locked, or in a locked collection that lists nothing), which
        // stays wherever the new key went.
        if (read_ == KeyringOutcome::NoAnswer || (storedInFile_ && read_ == KeyringOutcome::Done && inKeyring_))
            return KeyringOutcome::NoAnswer;
        return std::nullopt;
    }
    // A keyring out of reach is left unsaid: a session without a bus (a pipeline's) would hear it at
    // every login, and no later run of it can read what such a keyring holds.
    if (cleared_ == KeyringOutcome::NotAsked) return cleared_;
    return std::nullopt;
}

KeyringOutcome Credentials::DeleteBeforeMove(Shell& shell, std::string_view contextName, bool& removed) {
    removed = false;
    const std::string entry = EntryName(contextName);
    CheckFile(shell);
    // Whatever the keyring may still keep under the name would be read for the new server by a
    // later run that reaches it: unless it is known to be gone, nothing else is touched.
    if (shell.SecretStore != nullptr) {
        const KeyringOutcome deleted = Asked(shell, shell.SecretStore->Delete(entry, shell.Stop()));
        if (deleted == KeyringOutcome::NoAnswer || deleted == KeyringOutcome::OutOfReach) return deleted;
        std::string key;
        const KeyringOutcome after = Asked(shell, shell.SecretStore->Read(entry, key, shell.Stop()));
        if ((after == KeyringOutcome::Done && !key.empty()) || after == KeyringOutcome::NoAnswer ||
            after == KeyringOutcome::OutOfReach)
            return after;
        removed = deleted == KeyringOutcome::Done;
    } else if (StoreAnswer(shell) == KeyringOutcome::NotAsked) {
        return KeyringOutcome::NotAsked;
    }
    if (DeleteEntry(shell, entry)) removed = true;
    return KeyringOutcome::NotFound;
}

std::optional<std::string> Credentials::MayRemain(KeyringOutcome outcome, std::string_view contextName) {
    switch (outcome) {
        case KeyringOutcome::NoAnswer:
            return DidNotAnswer(contextName);
        case KeyringOutcome::NotAsked:
            return NotAsked(contextName);
        case KeyringOutcome::OutOfReach:
            return KeptInTheStore(contextName);
        case KeyringOutcome::Done:
        case KeyringOutcome::NotFound:
        case KeyringOutcome::Absent:
            break;
    }
    return std::nullopt;
}

std::string Credentials::KeptInTheStore(std::string_view contextName) {
    return Sentence("Keyring out of reach", contextName);
}

std::string Credentials::DidNotAnswer(std::string_view contextName) {
    return Sentence("Keyring didn't respond", contextName);
}

std::string Credentials::KeptInTheFile(std::string_view contextName) {
    return "Keyring didn't take the key of context '" + std::string(contextName) +
           "' back: it's kept in the credentials file.";
}

std::string Credentials::NotAsked(std::string_view contextName) {
    return Sentence("Keyring not asked (DUVRAN_KEYRING=off)", contextName);
}

Fix Credentials::Removal(KeyringOutcome outcome, std::string_view contextName) {
    std::string lead = "Unlock the keyring if it's locked, then remove it with:";
    if (outcome == KeyringOutcome::NotAsked) lead = "Remove it without DUVRAN_KEYRING=off with:";
    if (outcome == KeyringOutcome::OutOfReach) lead = "Remove it in a session that can use the keyring with:";
    return Fix{std::move(lead), ShellWords::Line({"duvran", "logout", std::string(contextName)})};
}

std::optional<Fix> Credentials::Replacement(KeyringOutcome outcome, std::string_view loginLine) {
    switch (outcome) {
        case KeyringOutcome::NoAnswer:
            return Fix{"Unlock the keyring if it's locked, then log in again to replace it:",
                       std::string(loginLine)};
        case KeyringOutcome::NotAsked:
            return Fix{"Log in again without DUVRAN_KEYRING=off to replace it:", std::string(loginLine)};
        default:
            return std::nullopt;
    }
}

CliError Credentials::StoreOutOfReach(const StoredContext& context) {
    return CliError(ExitCodes::kAccess,
                    "Couldn't read the key of context '" + context.Name +
                        "': this session can't use the keyring, and the credentials file has no key for it.",
                    std::nullopt,
                    std::vector<Fix>{
                        {"To log in from this session, run:", LoginLine::For(context.Server, context.Name)}});
}

CliError Credentials::TwoKeys(const StoredContext& context, bool inTheKeyring) {
    return CliError(ExitCodes::kAccess,
                    "Couldn't read the key of context '" + context.Name + "': " +
                        (inTheKeyring ? "the keyring holds different keys for it."
                                      : "the keyring and the credentials file hold different keys for it."),
                    std::nullopt,
                    std::vector<Fix>{{"To replace both with a new key, log in again:",
                                      LoginLine::For(context.Server, context.Name)}});
}

std::string Credentials::BesideTheNewKey(KeyringOutcome outcome, std::string_view contextName) {
    return MayRemain(outcome, contextName).value_or("") + " If it does, commands on context '" +
           std::string(contextName) + "' are refused until it's replaced.";
}

const CliError& Credentials::NoAnswer() {
    static const CliError refusal(
        ExitCodes::kAccess, "Couldn't read the API key: the keyring didn't respond.",
        std::vector<std::string>{
            "Unlock the keyring if it's locked, then run the command again.",
            "In a session that can't reach it, such as one over SSH, set DUVRAN_API_KEY instead.",
            "Or log in there with DUVRAN_KEYRING=off to keep the key in the credentials file."});
    return refusal;
}

CliError Credentials::KeptKey(std::string message, std::vector<Fix> more) {
    return CliError(
        ExitCodes::kAccess, std::move(message),
        std::vector<std::string>{"Unlock the keyring if it's locked, then run the command again."},
        more.empty() ? std::nullopt : std::optional<std::vector<Fix>>(std::move(more)));
}

bool Credentials::KeptOut(const Shell& shell) {
    return shell.SecretStore == nullptr && StoreAnswer(shell) == KeyringOutcome::NotAsked;
}

KeyringOutcome Credentials::StoreAnswer(const Shell& shell) {
    return Shell::SecretStoreAllowed(shell.Variables) ? KeyringOutcome::Absent : KeyringOutcome::NotAsked;
}

}  // namespace duvran::cli
