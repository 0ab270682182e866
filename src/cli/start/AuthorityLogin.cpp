/*
 * Decides whether a login pins the hub's own platform authority, and stops the login when that
 * can't be settled. TrustFor probes the server and returns an empty Trust when there is nothing to
 * pin. Otherwise it checks that the served authority really signed the server's certificate, and
 * then lets the first of three settle it: the typed fingerprint, the context's earlier pin, the
 * user's answer. Each refusal goes through Stop, so a caller has to look at Stopped before using
 * the other members.
 */
#include "cli/start/AuthorityLogin.h"

#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/client/Url.h"
#include "cli/output/Confirmation.h"
#include "cli/resolution/Invocation.h"
#include "cli/trust/PinnedAuthority.h"
#include "platform/crypto/Certificate.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kCheckIt = "Check the fingerprint on a machine that trusts the server with:";
constexpr std::string_view kAuthorityGet = "duvran platform authority get";

}  // namespace

AuthorityLogin::Trust AuthorityLogin::Stop(Shell& shell, const CliError& error) {
    // Certificate and Fingerprint stay empty, so a stopped login carries nothing that could be
    // pinned.
    Trust stopped;
    stopped.Stopped = shell.Fail(error);
    return stopped;
}

AuthorityLogin::Trust AuthorityLogin::TrustFor(Shell& shell, std::string_view server, std::string_view name,
                                               const std::optional<std::string>& fingerprint,
                                               const StoredContext* existing) {
    // An empty Trust from the check below is no failure: Stopped is unset and nothing has been
    // printed, so the login can go on without a pin.
    const auto probe = PinnedAuthority::ProbeServer(server, shell.Variables, shell.Stop());
    // Only a chain the machine doesn't trust, with nothing else wrong, is the platform authority's
    // to vouch for; anything else is for the machine's own trust (or plain http) to decide.
    if (!probe || probe->Errors != crypto::TlsPolicyErrors::ChainErrors || !probe->Presented) return {};

    const std::string shown = Url::ForDisplay(server);
    const auto& view = probe->Authority;
    // Stays empty when the server gave no authority certificate. The chain check below tests it
    // first, so that case ends in the same refusal as an authority that didn't sign.
    std::optional<crypto::Certificate> authority;
    if (view && view->certificate) authority = crypto::Certificate::FromPem(*view->certificate);
    // Most hubs serve their leaf with an intermediate of their authority: the path is built through
    // what the server sent, as every later check of the pinned authority builds it.
    if (!authority || !crypto::ChainsTo(*probe->Presented, probe->Intermediates, *authority)) {
        return Stop(
            shell, CliError(ExitCodes::kUnavailable,
                            "The certificate of " + shown +
                                " isn't trusted on this machine, and the platform authority didn't sign it.",
                            std::vector<std::string>{"Trust its issuer on this machine, or give the server a "
                                                     "certificate this machine trusts."}));
    }
    // The view and its certificate are present from here on, because `authority` is set only from
    // them and was just found to be set.
    const std::string& pem = *view->certificate;
    // Computed from the very certificate the chain was checked against, so the digest that is
    // compared, shown and pinned belongs to the PEM returned.
    const std::string actual = PinnedAuthority::Fingerprint(*authority);
    const std::string login = Invocation::LoginCommand(server, name);
    const std::string trustIt = login + " --authority-fingerprint " + actual;

    // A typed fingerprint settles the matter alone. A match asks no question, and a mismatch stops
    // the login even when the context already pins the authority served.
    if (fingerprint) {
        const std::string given = PinnedAuthority::Normalised(*fingerprint);
        if (given == actual) {
            // Newly is true without an earlier context, or with one that pinned nothing or another
            // authority, and false when the same fingerprint was pinned already.
            return {pem, actual, !existing || existing->AuthorityFingerprint != actual, std::nullopt};
        }
        return Stop(shell, CliError(ExitCodes::kAccess,
                                    "The platform authority of " + shown + " has SHA-256 fingerprint " +
                                        actual + ", not " + given + ".",
                                    std::nullopt,
                                    std::vector<Fix>{{std::string(kCheckIt), std::string(kAuthorityGet)}}));
    }

    // The earlier pin counts only for the same server text; a context that pointed elsewhere goes
    // on to the question. For the same server a changed authority stops without asking, so
    // replacing that pin takes --authority-fingerprint, handled above.
    if (existing && existing->AuthorityFingerprint && existing->Server == server) {
        if (*existing->AuthorityFingerprint == actual) return {pem, actual, false, std::nullopt};
        return Stop(
            shell, CliError(ExitCodes::kAccess,
                            "The platform authority of " + shown + " changed: SHA-256 fingerprint " + actual +
                                ", but context '" + std::string(name) + "' trusts " +
                                *existing->AuthorityFingerprint + ".",
                            std::vector<std::string>{"If Duvran was reinstalled, check the fingerprint on a "
                                                     "machine that trusts it."},
                            std::vector<Fix>{{"Then trust the new one with:", trustIt}}));
    }

    const std::string subject = view->subject.value_or(authority->Subject());
    // The subject can come from what the server sent, so the sentence that holds it goes through
    // Visible. The text after it is fixed apart from the computed digest. All of it comes before
    // the question, so the user has the fingerprint to compare when answering.
    shell.Out.Write(TerminalText::Visible("The certificate of " + shown +
                                          " is signed by the platform authority '" + subject +
                                          "', which this machine doesn't trust.") +
                    "\nSHA-256 fingerprint: " + actual +
                    "\nCompare it with the fingerprint on Settings > Certificates in the admin UI.\n");
    shell.Suggest(shell.Out, kCheckIt, {std::string(kAuthorityGet)});
    switch (Confirmation::Asked(shell, {}, "Trust it for context '" + std::string(name) + "'?", false)) {
        case Confirmation::Answer::Accepted:
            return {pem, actual, true, std::nullopt};
        case Confirmation::Answer::NoTerminal:
            // Having no terminal is never taken as consent. The error carries the full login
            // command with the fingerprint, so a run without a terminal can be repeated once the
            // value has been checked.
            return Stop(
                shell, CliError(ExitCodes::kUsage,
                                "The platform authority of " + shown + " (SHA-256 " + actual +
                                    ") isn't trusted on this machine, and there's no terminal to confirm it.",
                                std::vector<std::string>{"Check the fingerprint on a machine that trusts the "
                                                         "server."},
                                std::vector<Fix>{{"Then trust it with:", trustIt}}));
        case Confirmation::Answer::Declined:
            // Falls out of the switch to the cancelled login below, so only Accepted leads to a
            // pin here.
            break;
    }
    return Stop(shell, CliError(ExitCodes::kAccess, "Login cancelled."));
}

}  // namespace duvran::cli
