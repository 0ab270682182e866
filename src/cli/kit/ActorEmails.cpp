/*
 * Turns stored actor texts into directory lookups, and the answers into display text.
 * DirectoryIdOf picks what to ask for, ReadIds fetches it in batches and files the records into
 * Users and Keys, and the Of overloads look there without a further request. The maps must
 * therefore be filled by Read or ReadIds before names are shown; an absent entry falls back to
 * text the caller already has.
 */
#include "cli/kit/ActorEmails.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kEmails = "api/v1/users/_emails";
constexpr std::string_view kApiKey = "api-key";

// Users and the break-glass account share one lookup: both are asked for by bare ID and found in
// Users.
bool IsPerson(std::string_view kind) {
    return kind == "user" || kind == "break-glass";
}

// The batch's records, or none when the directory's answer doesn't read: the actors are shown by
// their stored texts then, as for a refused batch.
std::vector<contracts::UserEmail> RecordsOf(const ApiResponse& reply) {
    if (!reply.Ok()) return {};
    try {
        return DuvranClient::ReadArray<contracts::UserEmail>(reply.Body);
    } catch (const json::JsonError&) {
        return {};
    }
}

}  // namespace

ActorEmails ActorEmails::Read(Session& call, std::span<const std::string> actors) {
    std::vector<std::string> ids;
    ids.reserve(actors.size());
    for (const auto& actor : actors) {
        if (auto id = DirectoryIdOf(actor)) ids.push_back(std::move(*id));
    }
    return ReadIds(call, ids);
}

ActorEmails ActorEmails::ReadIds(Session& call, std::span<const std::string> ids) {
    std::vector<std::string_view> distinct;
    // The views point into the caller's strings, so no ID is copied here. The set drops repeats,
    // while the vector keeps the order of first appearance.
    std::unordered_set<std::string_view> seen;
    for (const auto& id : ids) {
        if (seen.insert(id).second) distinct.push_back(id);
    }
    ActorEmails emails;
    // With 250 distinct IDs the batches start at 0, 100 and 200, and the min ends the last one
    // after 50. No IDs means no request.
    for (std::size_t start = 0; start < distinct.size(); start += kBatch) {
        std::string joined;
        for (std::size_t i = start; i < std::min(start + kBatch, distinct.size()); ++i) {
            if (i > start) joined += ',';
            joined.append(distinct[i]);
        }
        const QueryPair query[] = {{"ids", std::move(joined)}};
        const ApiResponse reply = call.HubClient.Get(Routes::WithQuery(kEmails, query), call.Shell.Stop());
        // A batch that failed yields no records here, and the loop still goes on to the next one.
        for (auto& record : RecordsOf(reply)) {
            if (!record.id) continue;
            std::string kind;
            std::string keyId;
            // A record whose ID parses as an API key's stored text is filed under the bare key ID,
            // which is what Of looks up. Other records are filed under their ID as it stands, and
            // only when they have an address.
            if (contracts::Actor::TryParseStored(*record.id, kind, keyId) && kind == kApiKey) {
                emails.Keys.insert_or_assign(std::move(keyId), std::move(record));
            } else if (record.email) {
                emails.Users.insert_or_assign(*record.id, *record.email);
            }
        }
    }
    return emails;
}

std::optional<std::string> ActorEmails::DirectoryIdOf(std::optional<std::string_view> stored) {
    std::string kind;
    std::string id;
    if (!contracts::Actor::TryParseStored(stored, kind, id)) return std::nullopt;
    if (IsPerson(kind)) return id;
    // The prefix stays on, because ReadIds tells a key's record from a user's by it.
    if (kind == kApiKey) return std::string(*stored);
    return std::nullopt;
}

std::string ActorEmails::Written(const contracts::Actor& actor) {
    return actor.stored();
}

std::string ActorEmails::Of(std::optional<std::string_view> stored) const {
    std::string kind;
    std::string id;
    if (!contracts::Actor::TryParseStored(stored, kind, id)) return std::string(stored.value_or(""));
    if (kind == "anonymous") return "nobody signed in";
    if (IsPerson(kind)) {
        // A miss falls through to the end, which returns the stored text.
        if (auto user = Users.find(id); user != Users.end()) return user->second;
    } else if (kind == kApiKey) {
        if (auto key = Keys.find(id); key != Keys.end())
            return KeyText(key->second.email.value_or(""), key->second.keyName.value_or(""), id);
    }
    return std::string(*stored);
}

std::string ActorEmails::Of(const contracts::Actor* actor) const {
    if (actor == nullptr) return {};
    if (actor->kind == "agent") return "Agent " + actor->display.value_or(actor->id.value_or(""));
    // The actor's own key name is shown rather than the directory's, which supplies just the owner
    // here. A key it doesn't know goes on to the stored text below.
    if (actor->kind == kApiKey && actor->keyName && actor->id) {
        if (auto key = Keys.find(*actor->id); key != Keys.end())
            return KeyText(key->second.email.value_or(""), *actor->keyName, *actor->id);
    }
    return Of(Written(*actor));
}

std::string ActorEmails::OfUser(std::string_view userId) const {
    if (auto user = Users.find(userId); user != Users.end()) return user->second;
    return std::string(userId);
}

// An owner O with key 7 named ci gives "O (key 'ci' 7)"; without a name it is "O (key 7)".
std::string ActorEmails::KeyText(std::string_view owner, std::string_view keyName, std::string_view keyId) {
    std::string text(owner);
    text.append(" (key ");
    if (!keyName.empty()) text.append("'").append(keyName).append("' ");
    return text.append(keyId).append(")");
}

}  // namespace duvran::cli
