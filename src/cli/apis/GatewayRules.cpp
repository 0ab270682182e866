/*
 * Puts the rules of a gateway, as JSON from the hub, into words and tables for the terminal. The
 * methods keep no state and don't depend on each other's order; they share the small readers at
 * the top, which treat a value of the wrong kind as missing, so an odd reply shortens the text
 * instead of failing the command. Rate limits go through StoredLimit wherever they are shown, so
 * the sentence, the short form and the narrowing text agree on when a limit exists and how its
 * window is written. WriteAuthorities is the one that prints; the others give their text back.
 */
#include "cli/apis/GatewayRules.h"

#include <algorithm>
#include <vector>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Table.h"
#include "contracts/grammars/DurationGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Hub replies may hold anything where an object belongs: anything else reads as missing.
const json::Value* AsObject(const json::Value* value) {
    return value != nullptr && value->IsObject() ? value : nullptr;
}

// Matches the name exactly, unlike MemberOf, and gives null both for a missing member and for one
// that is no object.
const json::Value* ObjectMember(const json::Value* node, std::string_view name) {
    node = AsObject(node);
    return node ? AsObject(node->AsObject().Find(name)) : nullptr;
}

bool Contains(const std::vector<std::string>& items, std::string_view item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

// The member whatever the letter case of its name, as replies are read.
const json::Value* MemberOf(const json::Value* node, std::string_view name) {
    // If two members differ only in letter case, the first in the object's order wins.
    node = AsObject(node);
    if (node == nullptr) return nullptr;
    for (const auto& [member, value] : node->AsObject())
        if (text::EqualsIgnoreCase(member.View(), name)) return &value;
    return nullptr;
}

// A rate limit as users read it: the calls, and the window as every rate limit is written when it
// reads as one, else as the hub stored it.
struct StoredRate {
    // The number of calls allowed within one window.
    std::int32_t permits = 0;
    std::string window;
};

// None without a whole number of calls (a count written as a JSON text is none) or without a window.
std::optional<StoredRate> StoredLimit(const json::Value* limit) {
    const json::Value* permits = MemberOf(limit, "permitLimit");
    const json::Value* window = MemberOf(limit, "window");
    if (permits == nullptr || !permits->IsNumber() || window == nullptr) return std::nullopt;
    std::int32_t calls = 0;
    try {
        calls = contracts::DuvranJson::Read<std::int32_t>(*permits, contracts::DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        // A number that can't be read as a 32-bit whole number means no limit to show, not an
        // error for the user.
        return std::nullopt;
    }
    std::string stored = JsonRows::ValueText(*window);
    if (stored.empty()) return std::nullopt;
    // A window that doesn't read as a duration, or reads as zero or less, keeps its stored text,
    // so the user still sees what the hub holds.
    if (const auto read = contracts::DurationGrammar::Read(stored); read && *read > Ticks::zero())
        stored = contracts::DurationGrammar::Write(*read);
    return StoredRate{calls, std::move(stored)};
}

// Takes the object that holds the limit, where StoredLimit takes the limit itself. Either may be
// null, which gives no limit.
std::optional<StoredRate> LimitOf(const json::Value* node, std::string_view member) {
    return StoredLimit(MemberOf(node, member));
}

// "600 calls per 1m".
std::string Calls(const StoredRate& limit) {
    return std::to_string(limit.permits) + " calls per " + limit.window;
}

std::string Slashed(const StoredRate& limit) {
    return std::to_string(limit.permits) + "/" + limit.window;
}

}  // namespace

// Gives the short form, such as 600/1m, for the limit object itself rather than for the spec
// around it. An unreadable limit gives nothing, so the caller chooses what to show instead.
std::optional<std::string> GatewayRules::Limit(const json::Value* limit) {
    const auto read = StoredLimit(limit);
    if (!read) return std::nullopt;
    return Slashed(*read);
}

// Gives "none", "private" or "internet". The internet answer needs two things at once: the
// networks must admit it, and the gateway must be served by a site or have a public entrance. With
// the network "internet" but only a "private" entrance and no site, the answer is "private".
std::string GatewayRules::Reachable(const json::Value& spec) {
    const json::Value* node = AsObject(&spec);
    // Comes first because without a hostname the gateway counts as unreachable whatever its
    // networks and entrances say.
    if (JsonRows::Items(node, "hostnames").empty()) return "none";
    const bool internet = Contains(JsonRows::Items(node, "networks"), "internet");
    const bool open =
        JsonRows::Text(node, "servedBy") == "site" || Contains(JsonRows::Items(node, "entrances"), "public");
    return internet && open ? "internet" : "private";
}

// The caller part is always there, as "No caller limit." when none reads, while a missing
// subscription limit isn't mentioned. A caller limit of 600 per 1m alone gives "600 calls per 1m
// from one caller address, counted by each APIM instance." A null spec reads as one without
// limits.
std::string GatewayRules::LimitsSentence(const json::Value* spec) {
    const auto caller = LimitOf(spec, "callerLimit");
    std::string sentence = caller
                               ? Calls(*caller) + " from one caller address, counted by each APIM instance."
                               : "No caller limit.";
    if (const auto subscription = LimitOf(spec, "subscriptionLimit")) {
        sentence += " " + Calls(*subscription) +
                    " per subscription without its own limit, counted across all APIM instances.";
    }
    return sentence;
}

// Lists only the rules that are present, in a fixed order joined by "; ", and gives an empty text
// when there are none. Networks ["internet"] and an empty clientCertificate object give "callers
// on the internet; client certificate required".
std::string GatewayRules::Narrowing(const json::Value& rules) {
    const json::Value* node = AsObject(&rules);
    std::vector<std::string> parts;
    // One "internet" entry decides the wording even when other ranges stand beside it, since they
    // add nothing to it.
    if (const auto networks = JsonRows::Items(node, "networks"); !networks.empty()) {
        parts.push_back(Contains(networks, "internet") ? "callers on the internet"
                                                       : "callers in " + Cells::Joined(networks));
    }
    if (const json::Value* certificate = ObjectMember(node, "clientCertificate")) {
        // A rule without a mode is shown as required, the same mode the gateway options write when
        // they create the rule. Any other mode is shown as it came, made visible for the terminal,
        // because the hub may send one this code doesn't know.
        const std::string mode = JsonRows::Text(certificate, "mode");
        std::string part =
            "client certificate " + (mode.empty() ? std::string("required") : TerminalText::Visible(mode));
        // The authorities are read as a list of plain texts here, unlike the objects that
        // WriteAuthorities walks.
        if (const auto authorities = JsonRows::Items(certificate, "authorities"); !authorities.empty()) {
            part += " from " + Cells::Joined(authorities);
        }
        parts.push_back(std::move(part));
    }
    if (const auto limit = LimitOf(node, "callerLimit")) parts.push_back("caller limit " + Slashed(*limit));
    if (const auto limit = LimitOf(node, "subscriptionLimit"))
        parts.push_back("subscription limit " + Slashed(*limit));

    std::string text;
    for (const auto& part : parts) {
        // The separator goes in front of each part but the first, so the text neither starts nor
        // ends with one.
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

// Takes the clientCertificate value, not the spec, and prints nothing at all when it is missing or
// has no authorities, so callers needn't check first.
void GatewayRules::WriteAuthorities(Shell& shell, const json::Value* clientCertificate) {
    clientCertificate = AsObject(clientCertificate);
    const json::Value* authorities =
        clientCertificate ? clientCertificate->AsObject().Find("authorities") : nullptr;
    if (authorities == nullptr || !authorities->IsArray() || authorities->AsArray().empty()) return;

    Table certificates({"authority", "subject", "fingerprint", "expires"});
    Table revoked({"authority", "fingerprint"});
    // Each certificate gets its own row with the authority's name repeated, so an authority with
    // two certificates takes two rows and one without any takes none. Entries that are no objects
    // are skipped.
    for (const json::Value& entry : authorities->AsArray()) {
        const json::Value* authority = AsObject(&entry);
        if (authority == nullptr) continue;
        const std::string name = JsonRows::Text(authority, "name");
        for (const auto& pem : JsonRows::Items(authority, "certificates")) {
            auto [subject, fingerprint, day] = Described(pem);
            certificates.Add({name, std::move(subject), std::move(fingerprint), std::move(day)});
        }
        for (auto& fingerprint : JsonRows::Items(authority, "revoked"))
            revoked.Add({name, std::move(fingerprint)});
    }

    std::string text = "\nAUTHORITIES\n" + certificates.Compose(false, false);
    // The second heading appears only when at least one fingerprint is revoked.
    if (revoked.RowCount() > 0) text += "\nREVOKED\n" + revoked.Compose(false, false);
    shell.Out.Write(text);
}

// The three texts are subject, fingerprint and last day of validity, in the order of the columns
// WriteAuthorities fills. Only the first certificate in the text is described. One that can't be
// read still gives a row, marked "unreadable", so the user sees that the entry exists.
std::array<std::string, 3> GatewayRules::Described(std::string_view pem) {
    const auto certificate = CertificateFiles::First(pem);
    if (!certificate) return {"unreadable", "", ""};
    return {certificate->Subject(), certificate->Fingerprint(), Cells::Day(certificate->NotAfter())};
}

}  // namespace duvran::cli
