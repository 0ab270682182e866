// A keyring for tests: keys kept in memory, answers that can be set per operation, and a count of
// every call, so a test shows both what was stored and whether the keyring was asked at all.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
    // Given for a delete of that entry alone, before DeleteAnswer.
    std::map<std::string, Outcome, std::less<>> DeleteAnswers;
    bool TakesWrites = true;
    // Entries whose read finds another key under the name beside the stored one.
    std::set<std::string, std::less<>> Differing;
    // A put back is taken (into Keys), and noted with its place.
    bool TakesPutBacks = true;
    std::vector<std::pair<std::string, std::string>> PutBacks;
    // The deletes leave the key where it is (a keyring that says Done and keeps it).
    bool KeepsDeletedKeys = false;
    int Calls = 0;
    // Runs inside every call, as the user's Ctrl+C would while the keyring waits.
    std::function<void()> WhileAsked;
    // A call whose stop came while it was asked does what it was asked all the same, and answers as
    // a call the stop cut short does (not written, no answer): a Secret Service whose answer the
    // run's stop cancelled.
    bool LosesCutAnswers = false;

    Outcome Read(std::string_view entry, std::string& key, std::stop_token stop) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        key.clear();
        if (Cut(stop)) return Outcome::NoAnswer;
        if (ReadAnswer) return *ReadAnswer;
        auto found = Keys.find(entry);
        if (found == Keys.end()) return Outcome::NotFound;
        key = found->second;
        return Outcome::Done;
    }
    // A key is found at "place of " and its entry.
    Outcome ReadFound(std::string_view entry, std::string& key, Found& found, std::stop_token stop) override {
        found = {};
        const Outcome outcome = Read(entry, key, std::move(stop));
        if (outcome == Outcome::Done) {
            found.Place = "place of " + std::string(entry);
            found.Differs = Differing.contains(entry);
        }
        return outcome;
    }
    bool TryPutBack(std::string_view entry, std::string_view key, std::string_view place,
                    std::stop_token stop) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        if (!TakesPutBacks) return false;
        PutBacks.emplace_back(entry, place);
        Keys.insert_or_assign(std::string(entry), std::string(key));
        return !Cut(stop);
    }
    bool TryWrite(std::string_view entry, std::string_view key, std::stop_token stop) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        if (!TakesWrites) return false;
        Keys.insert_or_assign(std::string(entry), std::string(key));
        return !Cut(stop);
    }
    Outcome Delete(std::string_view entry, std::stop_token stop) override {
        ++Calls;
        if (WhileAsked) WhileAsked();
        if (auto given = DeleteAnswers.find(entry); given != DeleteAnswers.end()) return given->second;
        if (DeleteAnswer) return *DeleteAnswer;
        auto found = Keys.find(entry);
        const Outcome outcome = found == Keys.end() ? Outcome::NotFound : Outcome::Done;
        if (found != Keys.end() && !KeepsDeletedKeys) Keys.erase(found);
        return Cut(stop) ? Outcome::NoAnswer : outcome;
    }

  private:
    bool Cut(const std::stop_token& stop) const { return LosesCutAnswers && stop.stop_requested(); }
};

}  // namespace duvran::testing
