// Signing in through the browser: the hub starts a command-line sign-in, the user approves it on
// the hub's page, and the browser comes back to a listener on 127.0.0.1 with a one-time code,
// which is redeemed for a new API key. The key and the redeem secret are never printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"

namespace duvran::cli {

// What a sign-in gives the login command to store.
struct SignedIn {
    std::string Key;
    // The write position of the redeem reply; 0 when it had none.
    std::int64_t Position = 0;
};

struct BrowserLoginOptions {
    // How long one connection to the listener may take to send its request.
    std::chrono::milliseconds AnswerWait = std::chrono::seconds(10);
    // The time allowed for the start and the redeem request each.
    std::chrono::milliseconds RequestTimeout = std::chrono::seconds(100);
    // When not empty, the only authorities trusted in place of the machine's own (for tests).
    std::string TrustedAuthoritiesPem;
};

struct BrowserLogin {
    // Signs in to the server: none when no browser could be opened for the approval page, so the
    // login asks for a key instead. `authorityPem` is the platform authority being pinned, if any.
    // Hub refusals, an untrusted or unreachable server and an expired approval window are thrown
    // as CliException; the run's cancellation as OperationCancelled.
    static std::optional<SignedIn> Key(Shell& shell, std::string_view server, std::string_view loginCommand,
                                       std::optional<std::string_view> authorityPem, std::stop_token cancel,
                                       const BrowserLoginOptions& options = {});

    // What the browser brought back in its request's query.
    struct Answer {
        std::optional<std::string> Code;
        std::optional<std::string> State;
        friend bool operator==(const Answer&, const Answer&) = default;
    };
    // The answer of a request head, or none when it is no HTTP request with a query.
    static std::optional<Answer> Parse(std::string_view head);

    // Whether a refused redeem ends the sign-in rather than waiting for another approval.
    static bool Final(int status, std::optional<std::string_view> code);

    // The whole HTTP reply of a page sent to the browser.
    static std::string Content(std::string_view status, std::string_view body);

    // Exit code 1: the approval window closed first.
    static CliError ExpiredLogin();

    static constexpr std::string_view kStartRoute = "api/v1/auth/cli-login/_start";
    static constexpr std::string_view kApproved =
        "<p>Successfully authenticated Duvran CLI. You may now close this tab and return to the "
        "terminal.</p>";
    static constexpr std::string_view kMismatch =
        "<p>This approval doesn't match the login the terminal started. Approve the one the terminal "
        "opened.</p>";
};

}  // namespace duvran::cli
