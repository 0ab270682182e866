/*
 * Splits a version's endpoints into those that may take a message and those known to refuse one,
 * then turns that split into one endpoint with a note or into a refusal. Pick drives this: it
 * sorts the entries by their producer value and hands them to the builders for rows, quotes and
 * sentences. The functions share no state, so each sentence follows from the arguments alone. An
 * entry whose producer support isn't known counts as accepting, and OnlyEntryNote words that doubt
 * when it is the one chosen.
 */
#include "cli/develop/InvokeEntryText.h"

#include <algorithm>

namespace duvran::cli {

namespace {

using contracts::ProducerSupport;

std::string Uri(const InvokeEntryText::Entry& entry) {
    return entry.uri.value_or("");
}

// The run-now label wins over a route when an entry has both.
std::string Label(const InvokeEntryText::Entry& entry) {
    if (entry.runNow) return "Run now endpoint";
    if (entry.route) return "route " + *entry.route;
    return "";
}

// Width counts bytes, and text that is already wide enough comes back uncut.
std::string PadRight(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

}  // namespace

bool InvokeEntryText::IsHttp(const Entry& entry) {
    return entry.component == "platform-http";
}

// Looking at the text so far is enough to place the commas: the quotes are added even for a
// missing URI, so the text is never empty after the first entry.
std::string InvokeEntryText::Quoted(std::span<const Entry> entries) {
    std::string text;
    for (const Entry& entry : entries) {
        if (!text.empty()) text += ", ";
        text += "'" + Uri(entry) + "'";
    }
    return text;
}

// Callers pass at least one entry; an empty span would give the plural sentence with no subject.
std::string InvokeEntryText::TakesNoMessage(std::span<const Entry> entries) {
    return Quoted(entries) +
           (entries.size() == 1 ? " doesn't accept a message." : " don't accept a message.");
}

std::string InvokeEntryText::CalledOverHttp(std::span<const Entry> entries) {
    return Quoted(entries) + (entries.size() == 1 ? " is an HTTP endpoint, which invoke can't send to. Call "
                                                    "it on its agent's host (port 8080 by "
                                                    "default), or through an API routed to it."
                                                  : " are HTTP endpoints, which invoke can't send to. Call "
                                                    "them on their agent's host (port 8080 by "
                                                    "default), or through an API routed to them.");
}

// The wording follows how much is known: support confirmed, then a catalog that lacks the
// component, then no catalog at all. Pick passes only entries that aren't consumerOnly, so the
// last two cases mean unknown support and not a known refusal.
std::string InvokeEntryText::OnlyEntryNote(const contracts::InvokeEntries& entries, const Entry& entry) {
    const std::string lead = "Sending to '" + Uri(entry) + "', the only endpoint of version '" +
                             entries.version.value_or("") + "'";
    if (entry.runNow || entry.producer == ProducerSupport::supported)
        return lead + " that accepts a message.";
    if (entries.catalog) {
        return lead + " that may accept a message (the Camel " + *entries.catalog +
               " catalog doesn't list its component).";
    }
    return lead + ". It may not accept a message (no Camel catalog for " + entries.camelVersion.value_or("") +
           ").";
}

std::vector<std::string> InvokeEntryText::Rows(std::span<const Entry> entries) {
    // The widths need a pass of their own, because the first row can't be padded before the
    // longest URI and label are known. With a longest URI of 12 bytes and a longest label of 16,
    // the columns are 14 and 19 wide, so after the indent of 2 each file starts at offset 35.
    std::size_t uriWidth = 0;
    std::size_t labelWidth = 0;
    for (const Entry& entry : entries) {
        uriWidth = std::max(uriWidth, Uri(entry).size());
        labelWidth = std::max(labelWidth, Label(entry).size());
    }
    std::vector<std::string> rows;
    rows.reserve(entries.size());
    for (const Entry& entry : entries) {
        rows.push_back("  " + PadRight(Uri(entry), uriWidth + 2) + PadRight(Label(entry), labelWidth + 3) +
                       entry.file.value_or(""));
    }
    return rows;
}

std::vector<std::string> InvokeEntryText::LeftOut(const contracts::InvokeEntries& entries,
                                                  std::span<const Entry> refusing) {
    // Without a catalog this single line takes the place of both "Not listed" lines.
    if (!entries.catalog) {
        return {"All endpoints are listed: without a Camel catalog for " + entries.camelVersion.value_or("") +
                ", some may not accept a message."};
    }
    std::vector<Entry> plain;
    std::vector<Entry> http;
    for (const Entry& entry : refusing) (IsHttp(entry) ? http : plain).push_back(entry);
    std::vector<std::string> lines;
    if (!plain.empty()) lines.push_back("Not listed: " + TakesNoMessage(plain));
    if (!http.empty()) lines.push_back("Not listed: " + CalledOverHttp(http));
    return lines;
}

InvokeEntryText::Choice InvokeEntryText::Pick(const contracts::InvokeEntries& entries,
                                              std::string_view qualified, std::string_view environment) {
    std::vector<Entry> accepting;
    std::vector<Entry> refusing;
    if (entries.entries) {
        // Only consumerOnly refuses; unknown support goes to the accepting side, so that the user
        // can still try it.
        for (const Entry& entry : contracts::Present(*entries.entries))
            (entry.producer == ProducerSupport::consumerOnly ? refusing : accepting).push_back(entry);
    }
    const std::string version = entries.version.value_or("");
    const std::string q(qualified);
    Choice choice;
    if (accepting.size() == 1) {
        choice.Endpoint = Uri(accepting.front());
        choice.Note = OnlyEntryNote(entries, accepting.front());
        return choice;
    }
    if (accepting.size() > 1) {
        std::vector<std::string> extra = Rows(accepting);
        for (std::string& line : LeftOut(entries, refusing)) extra.push_back(std::move(line));
        choice.Refusal =
            CliError(ExitCodes::kUsage,
                     "Version '" + version + "' of '" + q + "' has " + std::to_string(accepting.size()) +
                         " endpoints that accept a message. Choose one with --endpoint:",
                     std::move(extra));
        return choice;
    }
    // Reached when the version has no entries at all, or the reply has no list of them.
    if (refusing.empty()) {
        choice.Refusal = CliError(ExitCodes::kUsage, "No endpoint found in version '" + version + "' of '" +
                                                         q + "'. Set one with --endpoint <uri>.");
        return choice;
    }
    std::vector<std::string> extra;
    // Points into refusing, which must not change before the suggested route below has used it.
    const Entry* plain = nullptr;
    for (const Entry& entry : refusing) {
        // A span of one entry gives each endpoint its own sentence, in the singular.
        const std::span<const Entry> one(&entry, 1);
        extra.push_back(IsHttp(entry) ? CalledOverHttp(one) : TakesNoMessage(one));
        if (!IsHttp(entry) && plain == nullptr) plain = &entry;
    }
    const std::string message = "No endpoint of version '" + version + "' of '" + q + "' accepts a message.";
    // With HTTP endpoints only, there is no route to build the direct: suggestion on, so the
    // sentences on calling them stand alone.
    if (plain == nullptr) {
        choice.Refusal = CliError(ExitCodes::kUsage, message, std::move(extra));
        return choice;
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is kept:
    // "shop/orders" and "orders" both give "direct:run-orders".
    const std::string direct = "direct:run-" + q.substr(q.rfind('/') + 1);
    extra.push_back("Add a direct: route that this route calls:");
    extra.push_back("  - from: uri: " + Uri(*plain) + "    steps: [{ to: \"" + direct + "\" }]");
    extra.push_back("  - from: uri: " + direct + "  steps: [ ... ]");
    choice.Refusal = CliError(ExitCodes::kUsage, message, std::move(extra),
                              std::vector<Fix>{{"Then invoke that route with:",
                                                "duvran invoke " + q + " --env " + std::string(environment) +
                                                    " --endpoint " + direct}});
    return choice;
}

}  // namespace duvran::cli
