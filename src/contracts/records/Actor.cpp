/*
 * Joins an actor's kind and ID into one text and splits it back; "user:a:b" gives "user" and
 * "a:b", so only the ID may hold colons.
 */
#include "contracts/records/Actor.h"

namespace duvran::contracts {

std::string Actor::stored() const {
    std::string text;
    text.reserve(kind.value_or("").size() + 1 + id.value_or("").size());
    return text.append(kind.value_or("")).append(":").append(id.value_or(""));
}

bool Actor::TryParseStored(std::optional<std::string_view> text, std::string& kind, std::string& id) {
    kind.clear();
    id.clear();
    if (!text) return false;
    const std::size_t colon = text->find(':');
    // Refuses what stored() writes for an actor lacking either part, such as "user:" or ":7".
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text->size()) return false;
    kind.assign(text->substr(0, colon));
    id.assign(text->substr(colon + 1));
    return true;
}

}  // namespace duvran::contracts
