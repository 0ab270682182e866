/*
 * Judges the name first and the value only when the name gives no match; one hit is enough. Names
 * are lower-cased with '.' and '_' turned into '-', so DB_PASSWORD and db.password are both tested
 * as db-password.
 */
#include "contracts/grammars/CredentialLikeValues.h"

#include <algorithm>
#include <string>

#include "contracts/grammars/ContractPatterns.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

bool CredentialLikeValues::LooksLikeCredential(std::string_view name, std::string_view value) {
    std::string normal = text::ToLowerInvariant(name);
    std::replace(normal.begin(), normal.end(), '.', '-');
    std::replace(normal.begin(), normal.end(), '_', '-');

    std::size_t dash = normal.rfind('-');
    std::string_view last = dash == std::string::npos ? std::string_view(normal) : std::string_view(normal).substr(dash + 1);
    if (std::find(Words.begin(), Words.end(), last) != Words.end()) return true;

    for (std::string_view suffix : Suffixes) {
        if (normal == suffix) return true;
        // The hyphen before the suffix makes it start at a word boundary: my-api-key matches,
        // myapi-key doesn't.
        if (normal.size() > suffix.size() && normal.ends_with(suffix) && normal[normal.size() - suffix.size() - 1] == '-')
            return true;
    }
    if (ContractPatterns::AddressWithPassword().IsMatch(value)) return true;
    return value.find("PRIVATE KEY-----") != std::string_view::npos;
}

}  // namespace duvran::contracts
