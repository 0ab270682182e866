// Small word lists and sentence rules that several command areas share to word their output.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duvran::contracts {

// Outcome words of API requests that count as failures; "ok" is in neither list.
struct TelemetryNames {
    static constexpr std::array<std::string_view, 4> ServerFailures{"server_error", "upstream_error",
                                                                    "upstream_blocked", "relay_unavailable"};
    static constexpr std::array<std::string_view, 15> CallerFailures{
        "client_error",        "no_credential",       "unknown_credential",    "inactive",
        "expired",             "not_granted",         "rate_limited",          "table_refused",
        "not_exposed",         "network_refused",     "caller_limited",        "certificate_missing",
        "certificate_untrusted", "certificate_expired", "certificate_revoked"};
};

struct Credential;

struct SubscriptionTypes {
    // Whether a subscription of this type issues a secret.
    static bool IsIssued(std::optional<std::string_view> type);
    // Whether the hub has issued the credential's secret (it set the issue time). Defined beside
    // the credential record.
    static bool HasIssuedSecret(const std::optional<Credential>& credential);
};

struct CertificateStates {
    static std::string InWords(std::optional<std::string_view> state);
};

struct DnsPublicView {
    static std::string InWords(std::optional<std::string_view> view);
};

struct DeletedBindings {
    static std::string NounOf(std::string_view kind);
    static std::string Text(std::string_view kind, std::string_view uid);
};

struct DeploymentDetails {
    static std::string AsSentence(std::string_view text);
    static std::string Sentences(const std::vector<std::string>& details);
};

struct SentenceList {
    // "a", "a and b", "a, b and c".
    static std::string Join(const std::vector<std::string>& items);
};

}  // namespace duvran::contracts
