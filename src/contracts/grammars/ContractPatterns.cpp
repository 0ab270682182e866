/*
 * Supplies shared regular expressions and hand-written character checks. Each expression is a
 * function-local static, so its construction is thread-safe and callers get a reference to the
 * same object. The checks read bytes and accept only ASCII, so a length limit in bytes is also one
 * in characters.
 */
#include "contracts/grammars/ContractPatterns.h"

#include "platform/text/Utf8.h"

namespace duvran::contracts {

using text::Regex;
using text::RegexFlags;

const Regex& ContractPatterns::AddressWithPassword() {
    static const Regex re(R"([a-z][a-z0-9+.-]*://[^/\s:@]+:[^/\s@]+@)", RegexFlags::IgnoreCase);
    return re;
}

const Regex& ContractPatterns::GoDuration() {
    // Both the micro sign U+00B5 and the Greek mu U+03BC are accepted. An amount may begin or end
    // with its point, as in .5s or 1.s, but needs a unit.
    static const Regex re(
        "^(?<sign>[-+]?)(?:(?<amount>[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?<unit>ns|us|\u00B5s|\u03BCs|ms|s|m|h))+"
        "\\z");
    return re;
}

const Regex& ContractPatterns::SimplePropertyFunction() {
    static const Regex re(R"(\$\{(?<function>properties|propertiesExist):(?<reference>[^}]*)\})");
    return re;
}

const Regex& ContractPatterns::ResolvePropertyCall() {
    // The literal and its closing parenthesis are optional together. resolveProperty("a") captures
    // a, while resolveProperty(key) or resolveProperty("a" + b) still matches with the group
    // unset, so a caller can see a call whose key isn't a plain literal.
    static const Regex re(R"re(\bresolveProperty\s*\(\s*(?:"(?<literal>[^"\\]*)"\s*\))?)re");
    return re;
}

const Regex& ContractPatterns::PropertyInjectAnnotation() {
    static const Regex re(R"(@PropertyInject\s*\((?<arguments>[^)]*)\))");
    return re;
}

const Regex& ContractPatterns::PropertyInjectValue() {
    // The first alternative takes a literal that opens the arguments, with or without 'value =';
    // the second finds 'value =' after other arguments.
    static const Regex re(R"re(^\s*(?:value\s*=\s*)?"(?<name>[^"\\]*)"|\bvalue\s*=\s*"(?<name>[^"\\]*)")re");
    return re;
}

const Regex& ContractPatterns::JavaTemplateParameter() {
    static const Regex re(R"re(\btemplateParameter\s*\(\s*"(?<name>[^"\\]*)")re");
    return re;
}

const Regex& ContractPatterns::XmlTemplateParameter() {
    static const Regex re(R"re(<templateParameter\b[^>]*?\bname\s*=\s*["'](?<name>[^"']*)["'])re");
    return re;
}

const Regex& ContractPatterns::SemVer() {
    // Numeric parts refuse leading zeros, so 1.02.0 and 1.0.0-01 fail, while build metadata such
    // as +01 may have them.
    static const Regex re(
        R"(^(?<major>0|[1-9]\d*)\.(?<minor>0|[1-9]\d*)\.(?<patch>0|[1-9]\d*))"
        R"((?:-(?<pre>(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*)(?:\.(?:0|[1-9]\d*|\d*[A-Za-z-][0-9A-Za-z-]*))*))?)"
        R"((?:\+(?<build>[0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$)");
    return re;
}

bool ContractPatterns::IsResourceNameText(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!text::IsAsciiLower(c) && !text::IsAsciiDigit(c) && c != '-') return false;
    }
    return true;
}

bool ContractPatterns::IsKameletName(std::string_view text) {
    if (text.empty() || text.size() > 200) return false;
    for (char c : text) {
        if (!text::IsAsciiLetter(c) && !text::IsAsciiDigit(c) && c != '_' && c != '-') return false;
    }
    return true;
}

bool ContractPatterns::IsName(std::string_view text) {
    if (text.empty() || text.size() > 200) return false;
    if (!text::IsAsciiLetter(text[0]) && !text::IsAsciiDigit(text[0])) return false;
    for (char c : text.substr(1)) {
        if (!text::IsAsciiLetter(c) && !text::IsAsciiDigit(c) && c != '.' && c != '_' && c != '-')
            return false;
    }
    return true;
}

bool ContractPatterns::IsJsonNumber(std::string_view text) {
    std::size_t at = 0;
    // Moves the shared position past a run of digits and returns its length; zero means a required
    // digit is missing.
    auto digits = [&] {
        std::size_t start = at;
        while (at < text.size() && text::IsAsciiDigit(text[at])) ++at;
        return at - start;
    };
    if (at < text.size() && text[at] == '-') ++at;
    if (at >= text.size()) return false;
    // A leading 0 must stand alone: for "01" the position stops at 1, and the final comparison
    // with the length fails.
    if (text[at] == '0') {
        ++at;
    } else if (digits() == 0) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (digits() == 0) return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (digits() == 0) return false;
    }
    return at == text.size();
}

}  // namespace duvran::contracts
