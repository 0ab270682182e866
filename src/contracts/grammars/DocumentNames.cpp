/*
 * Decides which names are valid, derives a valid name from an invalid one and builds the refusal
 * sentences. Refusal and EnvironmentRefusal hand the result of Suggest to Refused, which picks the
 * wording. The refusal methods don't test validity first: a valid name passed to them is still
 * refused in words.
 */
#include "contracts/grammars/DocumentNames.h"

#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/Ulid.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

bool DocumentNames::IsValid(std::string_view name) {
    return ContractPatterns::IsResourceNameText(name) && !Ulid::IsOne(name);
}

// Works through code points and then trims hyphens from both ends: "MyApp 2" becomes "my-app-2".
// There is no suggestion when only hyphens or nothing remain, or when the result is itself a ULID.
std::optional<std::string> DocumentNames::Suggest(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    char32_t previous = 0;
    bool first = true;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = text::NextCodePoint(name, at);
        bool lower = c >= 'a' && c <= 'z';
        bool upper = c >= 'A' && c <= 'Z';
        bool digit = c >= '0' && c <= '9';
        if (!lower && !upper && !digit && c != '-') {
            // Looking at the last character written gives a run of other characters one hyphen at
            // most, and none at the start. Hyphens already in the name are copied, so "a--b" keeps
            // both.
            if (!out.empty() && out.back() != '-') out += '-';
        } else if (upper) {
            bool afterLowerOrDigit =
                !first && ((previous >= 'a' && previous <= 'z') || (previous >= '0' && previous <= '9'));
            // Only a lower-case letter or a digit before the capital splits a word: "orderAPI"
            // becomes "order-api", but "HTTPServer" becomes "httpserver".
            if (afterLowerOrDigit) out += '-';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            // Only ASCII reaches this branch, so narrowing the code point loses nothing.
            out += static_cast<char>(c);
        }
        // Keeps the character as it was written, not its lower-cased form; otherwise "AB" would
        // become "a-b".
        previous = c;
        first = false;
    }
    std::size_t start = out.find_first_not_of('-');
    if (start == std::string::npos) return std::nullopt;
    std::size_t end = out.find_last_not_of('-');
    out = out.substr(start, end - start + 1);
    if (Ulid::IsOne(out)) return std::nullopt;
    return out;
}

std::string DocumentNames::Refused(std::string_view quoted, std::string_view name,
                                   const std::optional<std::string>& suggestion) {
    std::string lead = std::string(quoted) + " isn't a valid name.";
    // This reason comes before the one about characters, because a name shaped like an ID can
    // consist of permitted characters only.
    if (Ulid::IsOne(name)) return lead + " A name can't look like an ID.";
    if (suggestion) {
        return lead + " A name can use only lower-case letters, digits and hyphens, such as '" + *suggestion + "'.";
    }
    return lead + " A name can use only lower-case letters, digits and hyphens.";
}

std::string DocumentNames::Refusal(std::string_view name) {
    return Refused("'" + std::string(name) + "'", name, Suggest(name));
}

std::string DocumentNames::EnvironmentRefusal(std::string_view name) {
    auto suggestion = Suggest(name);
    // Catches "default" and also names that would lead to it, such as "Default". The suggestion is
    // withheld, since following it would give the reserved name.
    if (suggestion && *suggestion == "default") {
        return Refused("'" + std::string(name) + "'", name, std::nullopt) +
               " 'default' is the name of the value every environment reads. Choose another name for the "
               "environment.";
    }
    return Refusal(name);
}

std::string DocumentNames::KameletNameRefusal(std::string_view name) {
    std::string n(name);
    if (name.find('.') != std::string_view::npos) {
        return "'" + n + "' can't name a kamelet: Camel reads a kamelet file name only up to its first '.', so kamelet:" +
               n + " fails at startup. Use ASCII letters, digits, '_' and '-'.";
    }
    return "'" + n + "' isn't a kamelet name. Use only ASCII letters (A-Z, a-z), digits, '_' and '-', with at most 200 "
           "characters.";
}

bool DocumentNames::IsApiVersionName(std::string_view name) {
    // The empty test must come first, because front() and back() need at least one character.
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        if (!text::IsAsciiLetter(c) && !text::IsAsciiDigit(c) && c != '-' && c != '.' && c != '/' && c != '=' &&
            c != '_')
            return false;
    }
    return true;
}

std::string DocumentNames::ApiVersionNameRefusal(std::string_view name) {
    return "'" + std::string(name) +
           "' is not a valid API version name. Use letters, digits and the characters '-', '_', '=', '/' and '.', "
           "with no '.' at either end and no two '.' together.";
}

}  // namespace duvran::contracts
