// The bodies of a command-line sign-in through the browser: the start and its reply, what the hub's
// approval page shows of a pending sign-in and its answer to the approval, the redeem of the browser's
// one-time code, and the minted key that redeem and `apikey create` answer with. The redeem secret,
// the code and the key text are secrets; the key text alone is printed, once, by `apikey create`.
#pragma once

#include "contracts/api/ApiKeys.h"
#include "contracts/api/Document.h"
#include "contracts/api/Providers.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/records/Grant.h"

namespace duvran::contracts {

struct CliLoginStart {
    std::optional<std::string> client;  // always "cli"
    std::int32_t port = 0;              // where the browser comes back to on this machine
    std::optional<std::string> machineName;

    friend bool operator==(const CliLoginStart&, const CliLoginStart&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginStart, (), (client, port, machineName))
DUVRAN_JSON_BOUND_ONCE(CliLoginStart)

struct CliLoginStarted {
    // Names the sign-in in the redeem route, and is the state the browser must bring back.
    std::optional<std::string> requestId;
    // Proves at the redeem that the redeemer started the sign-in.
    std::optional<Secret> redeemSecret;
    // The end of the approval window; the zero time when the reply had none.
    DateTimeOffset expiresAt;
    // The approval page to open in the browser.
    std::optional<std::string> pageUrl;

    friend bool operator==(const CliLoginStarted&, const CliLoginStarted&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginStarted, (), (requestId, redeemSecret, expiresAt, pageUrl))
DUVRAN_JSON_BOUND_ONCE(CliLoginStarted)

struct CliLoginRedeem {
    // What the browser brought to this machine's port.
    std::optional<Secret> code;
    // The start reply's redeem secret.
    std::optional<Secret> secret;

    friend bool operator==(const CliLoginRedeem&, const CliLoginRedeem&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginRedeem, (), (code, secret))
DUVRAN_JSON_BOUND_ONCE(CliLoginRedeem)

// What the approval page shows of a pending sign-in.
struct CliLoginDetails {
    std::optional<std::string> machineName;
    // The network address the start came from.
    std::optional<std::string> requestedAddress;
    DateTimeOffset startedAt;
    // The name of the key the approval makes, and the grants it will hold.
    std::optional<std::string> keyName;
    DateTimeOffset expiresAt;
    std::optional<std::vector<std::optional<Grant>>> grants;
    std::optional<std::string> administratorWarning;
    std::optional<bool> noProjectAccess;
    // Grants the user holds through claim mappings: none in a value built here, absent in one read
    // without them.
    std::optional<std::vector<std::optional<MappedGrant>>> mapped = std::vector<std::optional<MappedGrant>>{};

    friend bool operator==(const CliLoginDetails&, const CliLoginDetails&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginDetails, (),
                      (machineName, requestedAddress, startedAt, keyName, expiresAt, grants,
                       administratorWarning, noProjectAccess, mapped))
DUVRAN_JSON_BOUND_ONCE(CliLoginDetails)

template <>
struct JsonMarkings<CliLoginDetails> {
    static constexpr std::string_view absentWhenMissing[] = {"mapped"};
};

// The hub's answer to an approval: where the approval page sends the browser next.
struct CliLoginApproved {
    std::optional<std::string> redirect;

    friend bool operator==(const CliLoginApproved&, const CliLoginApproved&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginApproved, (), (redirect))
DUVRAN_JSON_BOUND_ONCE(CliLoginApproved)

// A new API key: its stored document, whose ID is the key's, and the key text, which the hub gives
// only in this reply.
struct MintedApiKey {
    std::optional<Document<ApiKeySpec>> key;
    std::optional<Secret> credential;

    friend bool operator==(const MintedApiKey&, const MintedApiKey&) = default;
};
BOOST_DESCRIBE_STRUCT(MintedApiKey, (), (key, credential))
DUVRAN_JSON_BOUND_ONCE(MintedApiKey)

template <>
struct JsonMarkings<MintedApiKey> {
    static constexpr std::string_view revealed[] = {"credential"};
};

}  // namespace duvran::contracts
