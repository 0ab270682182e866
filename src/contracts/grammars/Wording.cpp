/*
 * Turns machine words into display text and joins fragments into sentences. The InWords functions
 * reword the values they know, pass others through unchanged and give empty text for an absent
 * one. Text builds on NounOf, and Sentences on AsSentence.
 */
#include "contracts/grammars/Wording.h"

#include "platform/text/Utf8.h"

namespace duvran::contracts {

bool SubscriptionTypes::IsIssued(std::optional<std::string_view> type) {
    return type && (*type == "apikey" || *type == "queryparameter" || *type == "basic");
}

std::string CertificateStates::InWords(std::optional<std::string_view> state) {
    if (!state) return {};
    if (*state == "waiting-for-dns") return "waiting for DNS";
    if (*state == "needs-upload") return "needs an uploaded certificate";
    if (*state == "not-ordered") return "not ordered";
    return std::string(*state);
}

std::string DnsPublicView::InWords(std::optional<std::string_view> view) {
    if (!view) return {};
    if (*view == "internal-only") return "internal only";
    if (*view == "not-checked") return "not checked";
    return std::string(*view);
}

std::string DeletedBindings::NounOf(std::string_view kind) { return kind == "api" ? "API" : std::string(kind); }

// Kind "api" with uid "x1" gives "(deleted API x1)"; kinds other than "api" appear as they are.
std::string DeletedBindings::Text(std::string_view kind, std::string_view uid) {
    return "(deleted " + NounOf(kind) + " " + std::string(uid) + ")";
}

// Trailing space is trimmed before the check, so "Done. " becomes "Done." and not "Done. .". Empty
// text becomes a lone ".".
std::string DeploymentDetails::AsSentence(std::string_view text) {
    std::string out(text::TrimEnd(text));
    if (out.empty() || out.back() != '.') out += '.';
    return out;
}

std::string DeploymentDetails::Sentences(const std::vector<std::string>& details) {
    std::string out;
    for (std::size_t i = 0; i < details.size(); ++i) {
        if (i) out += ' ';
        out += AsSentence(details[i]);
    }
    return out;
}

std::string SentenceList::Join(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string out = items[0];
    for (std::size_t i = 1; i < items.size(); ++i) {
        // With two items the first pass is already the last, so no comma appears.
        out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace duvran::contracts
