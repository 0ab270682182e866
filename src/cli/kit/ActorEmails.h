// Records name who acted by stored actor texts ("user:<id>", "api-key:<id>", ...); this turns them
// into e-mail addresses and key names for display, read from the hub's directory in batches. A
// name the directory doesn't give is shown as the stored text: e-mails never fail a command.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "contracts/api/UserEmail.h"
#include "contracts/records/Actor.h"

namespace duvran::cli {

class Session;

class ActorEmails {
  public:
    // The most IDs one directory read asks for.
    static constexpr std::size_t kBatch = 100;

    // User ID to e-mail address.
    std::map<std::string, std::string, std::less<>> Users;
    // Key ID to the directory's record of the key (its owner's address and its name).
    std::map<std::string, contracts::UserEmail, std::less<>> Keys;

    // The e-mails behind stored actor texts; those the directory doesn't know are left out.
    static ActorEmails Read(Session& call, std::span<const std::string> actors);
    // The e-mails of directory IDs, each asked once, one batch after another; a refused batch
    // gives none.
    static ActorEmails ReadIds(Session& call, std::span<const std::string> ids);
    // The ID to ask the directory for: the ID of a user or the break-glass account, the whole text
    // of an API key; none for other kinds and for texts that are no stored actor.
    static std::optional<std::string> DirectoryIdOf(std::optional<std::string_view> stored);
    // The stored text of an actor.
    static std::string Written(const contracts::Actor& actor);

    // "nobody signed in", a known user's address, a known key as "<owner> (key '<name>' <id>)";
    // anything else as it is.
    std::string Of(std::optional<std::string_view> stored) const;
    // The same for an actor record; an agent as "Agent <display or ID>", none as the empty text.
    std::string Of(const contracts::Actor* actor) const;
    // The user's address, or the ID.
    std::string OfUser(std::string_view userId) const;

  private:
    static std::string KeyText(std::string_view owner, std::string_view keyName, std::string_view keyId);
};

}  // namespace duvran::cli
