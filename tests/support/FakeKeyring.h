// A keyring for tests: keys kept in memory, answers that can be set per operation, and a count of
// every call, so a test shows both what was stored and whether the keyring was asked at all.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyring/Keyring.h"

namespace duvran::testing {

class FakeKeyring final : public keyring::IKeyring {
  public:
    using Outcome = keyring::KeyringOutcome;

    // Stored secrets by entry name; an empty one is read back as found and empty, as a raw keyring
    // may report it.
    std::map<std::string, std::string, std::less<>> Keys;
    // Given in place of what the stored keys say.
    std::optional<Outcome> ReadAnswer;
    std::optional<Outcome> DeleteAnswer;
    bool TakesWrites = true;
    // The deletes leave the key where it is (a keyring that says Done and keeps it).
    bool KeepsDeletedKeys = false;
    int Calls = 0;
    // Runs inside every call, as the user's Ctrl+C would while the keyring waits.
    std::function<void()> WhileAsked;

    Outcome Read(std::string_view entry, std::string& key, std::stop_token) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        key.clear();
        if (ReadAnswer) return *ReadAnswer;
        auto found = Keys.find(entry);
        if (found == Keys.end()) return Outcome::NotFound;
        key = found->second;
        return Outcome::Done;
    }
    bool TryWrite(std::string_view entry, std::string_view key, std::stop_token) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        if (!TakesWrites) return false;
        Keys.insert_or_assign(std::string(entry), std::string(key));
        return true;
    }
    Outcome Delete(std::string_view entry, std::stop_token) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        if (DeleteAnswer) return *DeleteAnswer;
        auto found = Keys.find(entry);
        if (found == Keys.end()) return Outcome::NotFound;
        if (!KeepsDeletedKeys) Keys.erase(found);
        return Outcome::Done;
    }
};

}  // namespace duvran::testing
