/*
 * Turns unacceptable values in a collector configuration into refusals, each with a line and a
 * message, appended to the caller's list. One pass goes over the tree's entries and tests scalar
 * values with IsCredential, treating HTTP headers more strictly. The other goes over the
 * references that SecretReferences finds in the configuration's text and lets through just the
 * well-formed forwarding secrets. The two meet in IsCredential, which leaves a value holding a
 * reference to the second pass.
 */
#include "contracts/collector/CollectorValueRules.h"

#include <algorithm>
#include <vector>

#include "contracts/collector/SecretReferences.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/CredentialLikeValues.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {
namespace {

constexpr std::string_view kNameRule =
    "A variable or secret name can use only letters (A-Z, a-z), digits, '.', '_' and '-'. It must start with a letter "
    "or digit and have at most 200 characters";

// Names the line and the key but not the value, so the message does not repeat the credential.
std::string PlainCredential(std::int32_t line, std::string_view label) {
    return "Line " + std::to_string(line) + " of spec.collector has a credential as plain text under '" + std::string(label) +
           "'. Write ${secret:<name>} there. To store it, run: duvran platform secret set <name>";
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The path must not be empty; the caller makes sure of at least two parts first.
std::vector<std::string> Parent(const std::vector<std::string>& path) {
    return std::vector<std::string>(path.begin(), path.end() - 1);
}

// Whether the entry at the path exists and is a list (followed): headers written as a list of
// name and value pairs.
bool IsList(const CollectorTree& tree, const std::vector<std::string>& path) {
    // The tree adds a sequence before its items, which share its path, so this lookup finds the
    // list even when the path came from one of the items.
    const CollectorEntry* entry = tree.At(path);
    return entry != nullptr && entry->node->Followed().kind == CollectorNodeKind::Sequence;
}

// The shown form of a reference never repeats a value that may be sensitive.
std::string Shown(const ValueReference& reference) {
    if (std::find(CollectorValueRules::HiddenSchemes.begin(), CollectorValueRules::HiddenSchemes.end(), reference.scheme) !=
        CollectorValueRules::HiddenSchemes.end())
        return "${" + reference.scheme + ":...}";
    // Drops "${" and "}", three characters in all. The text after ":-" is a fallback value and is
    // cut too: "${env:KEY:-abc}" is shown as "${env:KEY}".
    std::string_view inside = std::string_view(reference.text).substr(2, reference.text.size() - 3);
    std::size_t fallback = inside.find(":-");
    if (fallback != std::string_view::npos) return "${" + std::string(inside.substr(0, fallback)) + "}";
    return reference.text;
}

}  // namespace

bool CollectorValueRules::IsCredential(std::string_view key, std::string_view value, bool header) {
    // One reference anywhere is enough to pass here, so "Bearer ${secret:x}" is not taken for a
    // plain credential.
    if (!SecretReferences::Scan(value).empty()) return false;
    std::string k = text::ToLowerInvariant(key);
    // Dots and underscores become hyphens so that one spelling covers them all:
    // "Db.Connection_String" turns into "db-connection-string" and matches the suffix below.
    std::replace(k.begin(), k.end(), '.', '-');
    std::replace(k.begin(), k.end(), '_', '-');
    if (CredentialLikeValues::LooksLikeCredential(key, value) || k == "connection-string" || k.ends_with("-connection-string"))
        return true;
    if (!header) return false;
    // Under these header names any value counts, whatever it looks like. For other headers the
    // value's prefix decides; the prefixes end in a space, so "Basic abc" matches and "Basically"
    // does not.
    if (std::any_of(CredentialHeaders.begin(), CredentialHeaders.end(), [&](std::string_view h) { return text::EqualsIgnoreCase(key, h); }))
        return true;
    return std::any_of(CredentialPrefixes.begin(), CredentialPrefixes.end(),
                       [&](std::string_view prefix) { return StartsWithIgnoringCase(value, prefix); });
}

void CollectorValueRules::PlainCredentialRefusals(const CollectorTree& tree, CollectorRefusals& out) {
    for (const CollectorEntry& entry : tree.Entries()) {
        // Items of a root sequence have an empty path, on which back() below would be undefined.
        if (entry.path.empty()) continue;
        const CollectorNode& node = entry.node->Followed();
        const std::string& last = entry.path.back();
        if (node.kind == CollectorNodeKind::Mapping && last == "headers" && IsList(tree, entry.path)) {
            // An item of a header list: {name: X-Token, value: "ApiKey abc"}.
            const CollectorNode* nameNode = node.Member("name");
            // Without a usable name the item is judged, and reported, under the key "value".
            std::string name = nameNode != nullptr && nameNode->value && !nameNode->value->empty() ? *nameNode->value : "value";
            const CollectorNode* value = node.Member("value");
            if (value == nullptr || !value->value || value->value->empty()) continue;
            if (IsCredential(name, *value->value, true)) {
                // Takes the value as written, so for an alias the line is where the alias stands
                // in this item.
                std::int32_t line = CollectorTree::Member(&node, "value")->start.line;
                out.push_back({line, PlainCredential(line, name)});
            }
            continue;
        }
        bool underHeaders = entry.path.size() >= 2 && entry.path[entry.path.size() - 2] == "headers";
        bool headerList = underHeaders && IsList(tree, Parent(entry.path));
        // These two were judged together as a pair when the item itself came by. Testing them
        // again would judge the value under the key "value" instead of its header name.
        if (headerList && (last == "name" || last == "value")) continue;
        const std::string* text = entry.Text();
        if (text == nullptr || text->empty()) continue;
        if (IsCredential(last, *text, underHeaders && !headerList))
            out.push_back({entry.node->start.line, PlainCredential(entry.node->start.line, last)});
    }
}

void CollectorValueRules::ReferenceRefusals(const CollectorConfiguration& configuration, CollectorRefusals& out) {
    for (const ValueReference& reference : SecretReferences::Find(configuration)) {
        std::string line = std::to_string(reference.line);
        // A valid secret name ends the checks here: it is refused when escapes or folding hide its
        // characters, and otherwise passes without a message.
        if (reference.scheme == "secret" && ContractPatterns::IsName(reference.name)) {
            if (!reference.asWritten)
                out.push_back({reference.line, "Line " + line + " of spec.collector: secret reference '" + reference.text +
                                                   "' has escape sequences. Write it in plain characters."});
        } else if (reference.scheme == "secret") {
            out.push_back({reference.line, "Line " + line + " of spec.collector refers to secret '" + reference.name +
                                               "', which isn't a valid name. " + std::string(kNameRule) + "."});
        } else {
            // Also reached by a reference without a colon, such as "${KEY}", whose scheme is
            // empty.
            out.push_back({reference.line, "Line " + line + " of spec.collector uses " + Shown(reference) +
                                               ": only forwarding secrets can be used. Store the value with duvran platform "
                                               "secret set <name>, and write ${secret:<name>}."});
        }
    }
}

}  // namespace duvran::contracts
