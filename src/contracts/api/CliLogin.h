// The bodies of a command-line sign-in through the browser: the start and its reply, the redeem of
// the browser's one-time code and the API key it mints. The redeem secret and the key are secrets.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct CliLoginStart {
    std::optional<std::string> client;  // always "cli"
    std::int32_t port = 0;              // where the browser comes back to on this machine
    std::optional<std::string> machineName;

    friend bool operator==(const CliLoginStart&, const CliLoginStart&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginStart, (), (client, port, machineName))

struct CliLoginStarted {
    // Names the sign-in in the redeem route, and is the state the browser must bring back.
    std::optional<std::string> requestId;
    std::optional<std::string> redeemSecret;
    // The end of the approval window.
    std::optional<DateTimeOffset> expiresAt;
    // The approval page to open in the browser.
    std::optional<std::string> pageUrl;

    friend bool operator==(const CliLoginStarted&, const CliLoginStarted&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginStarted, (), (requestId, redeemSecret, expiresAt, pageUrl))

struct CliLoginRedeem {
    std::optional<std::string> code;
    std::optional<std::string> secret;

    friend bool operator==(const CliLoginRedeem&, const CliLoginRedeem&) = default;
};
BOOST_DESCRIBE_STRUCT(CliLoginRedeem, (), (code, secret))

struct MintedApiKey {
    std::optional<std::string> key;

    friend bool operator==(const MintedApiKey&, const MintedApiKey&) = default;
};
BOOST_DESCRIBE_STRUCT(MintedApiKey, (), (key))

}  // namespace duvran::contracts
