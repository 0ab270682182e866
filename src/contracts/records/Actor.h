// Whoever acted on the hub: a user, the break-glass account, an API key, an agent or nobody.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct Actor {
    // "user", "break-glass", "api-key", "agent", "anonymous"; other kinds are carried as they are.
    std::optional<std::string> kind;
    std::optional<std::string> id;
    std::optional<std::string> display;
    std::optional<std::string> provider;
    std::optional<std::string> keyName;

    // The actor's identity as the hub's filters write it: kind and ID joined by a colon, an absent
    // part counting as empty. Computed, so never read or written.
    std::string stored() const;

    // Splits a stored text at its first colon; false, with both parts empty, when the colon is
    // missing, first or last.
    static bool TryParseStored(std::optional<std::string_view> text, std::string& kind, std::string& id);

    friend bool operator==(const Actor&, const Actor&) = default;
};
BOOST_DESCRIBE_STRUCT(Actor, (), (kind, id, display, provider, keyName))
DUVRAN_JSON_BOUND_ONCE(Actor)

template <>
struct JsonMarkings<Actor> {
    static constexpr std::string_view ignored[] = {"stored"};
};

}  // namespace duvran::contracts
