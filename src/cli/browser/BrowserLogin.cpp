/*
 * Runs one browser sign-in from start to finish. Key opens the loopback listener first, because
 * Start has to tell the hub its port, and then opens the approval page. After that it alternates
 * between Code, which serves connections until one brings the code for this sign-in, and Redeem,
 * which trades that code for a key. A refusal that another approval may mend leads back to Code;
 * any other failure leaves as an exception. Both steps work on one Exchange, whose expiry is fixed
 * by the hub's first reply.
 */
#include "cli/browser/BrowserLogin.h"

#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/trust/ServerCertificateCheck.h"
#include "contracts/api/CliLogin.h"
#include "platform/console/Environment.h"
#include "platform/json/JsonError.h"
#include "platform/net/LoopbackListener.h"
#include "platform/process/BrowserOpener.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace duvran::cli {
namespace {

using contracts::CliLoginStarted;
using SteadyClock = std::chrono::steady_clock;

// Everything a sign-in holds while it waits.
struct Exchange {
    // The references are to Key's parameters and locals, so an Exchange must not outlive that
    // call.
    Shell& shell;
    DuvranClient& client;
    net::LoopbackListener& listener;
    // Already checked by Start, so the request id and the secret are present here.
    const CliLoginStarted& started;
    const BrowserLoginOptions& options;
    std::stop_token cancel;
};

// For replies that must have a given shape: a body that can't be read as T becomes the error shown
// to the user instead of a JsonError.
template <class T>
T ReadOrUnreadable(std::string_view body) {
    try {
        return DuvranClient::Read<T>(body);
    } catch (const json::JsonError&) {
        throw CliException(ApiFailure::UnreadableReply());
    }
}

// Start and Redeem send the same headers. They are built at the first call and the reference stays
// valid until the program ends.
const RequestHeaders& SignInHeaders() {
    static const RequestHeaders headers{.FromProgram = true};
    return headers;
}

CliLoginStarted Start(DuvranClient& client, std::uint16_t port, std::stop_token cancel) {
    contracts::CliLoginStart start{"cli", port, console::MachineName()};
    ApiResponse reply = client.Send("POST", BrowserLogin::kStartRoute,
                                    DuvranClient::Json(DuvranClient::Write(start)), SignInHeaders(), cancel);
    // Relies on a reply that isn't Ok carrying an Error.
    if (!reply.Ok()) throw CliException(*reply.Error);
    auto started = ReadOrUnreadable<CliLoginStarted>(reply.Body);
    // Without these the browser's answer could never be told apart or redeemed; a reply without an
    // expiry reads as the zero time.
    auto missing = [](const std::optional<std::string>& text) { return !text || text->empty(); };
    // Later steps dereference these without looking again. The request id matters most: if it were
    // missing, an answer without a state would compare equal to it in Code.
    if (missing(started.requestId) || !started.redeemSecret || started.redeemSecret->Empty() ||
        missing(started.pageUrl) || started.expiresAt.utc == kMinMoment) {
        throw CliException(ApiFailure::UnreadableReply());
    }
    return started;
}

// Waits for a browser to come back with the code of this sign-in.
std::string Code(Exchange& exchange) {
    // The expiry is checked before each connection, not during one, so stray connections don't
    // restart the waiting time.
    const Moment expiresAt = exchange.started.expiresAt.utc;
    for (;;) {
        const Moment now = exchange.shell.Clock.Now();
        if (now >= expiresAt) throw CliException(BrowserLogin::ExpiredLogin());
        // The expiry is a calendar time, while the listener waits on the steady clock, so what
        // remains is carried over: with 90 seconds left, the wait ends 90 steady seconds from now.
        // It is worked out anew for each connection.
        const auto until =
            SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(expiresAt - now);
        net::WaitEnd end;
        auto connection = exchange.listener.Accept(until, exchange.cancel, end);
        if (!connection) {
            // Tells a cancelled run from a wait that ran out, since Accept returns no connection
            // for both.
            if (end == net::WaitEnd::Stopped) throw OperationCancelled();
            throw CliException(BrowserLogin::ExpiredLogin());
        }

        // One deadline covers reading the request and writing the page, so a slow browser can't
        // have AnswerWait twice.
        const auto answerDeadline = SteadyClock::now() + exchange.options.AnswerWait;
        std::string head;
        switch (connection->ReadHead(head, answerDeadline, exchange.cancel)) {
            case net::LoopbackConnection::ReadEnd::Head:
                break;
            case net::LoopbackConnection::ReadEnd::Stopped:
                throw OperationCancelled();
            default:
                continue;  // silent, cut short or too long: dropped without a reply
        }
        auto answer = BrowserLogin::Parse(head);
        // A request without a query, such as "GET /favicon.ico HTTP/1.1", is dropped and the wait
        // goes on.
        if (!answer) continue;
        // The state must be the id of this sign-in, so an answer left over from another one isn't
        // redeemed. It gets the mismatch page and the wait continues.
        const bool approved =
            answer->State == exchange.started.requestId && answer->Code && !answer->Code->empty();
        // A browser that closed the connection already doesn't need the page.
        connection->WriteAll(approved ? BrowserLogin::Content("200 OK", BrowserLogin::kApproved)
                                      : BrowserLogin::Content("400 Bad Request", BrowserLogin::kMismatch),
                             answerDeadline, exchange.cancel);
        // The result of the write isn't looked at, so a cancellation during it is noticed here,
        // before the code is handed on.
        ThrowIfCancelled(exchange.cancel);
        if (approved) return *answer->Code;
    }
}

// The new key of a redeem reply: its credential, or, from a hub that answers with the key text
// alone, the text under "key". Anything else is an unreadable reply.
std::string RedeemedKey(std::string_view body) {
    // Each way of failing, by exception or by a missing or empty key, ends at the throw below.
    try {
        json::Value reply = json::Parse(body);
        if (reply.IsObject()) {
            // Names match as a lenient read matches them: without regard to case, the last one winning.
            const json::Value* key = nullptr;
            // Tells a credential that is present from one that is null. With
            // {"key":"a","credential":null} the plain text "a" is the key.
            bool credential = false;
            for (const auto& [name, member] : reply.AsObject()) {
                if (text::EqualsIgnoreCase(name, "key")) key = &member;
                if (text::EqualsIgnoreCase(name, "credential")) credential = !member.IsNull();
            }
            // The pointer looks into the parsed reply, so it has to be used before the reply is
            // moved away below.
            if (!credential && key != nullptr && key->IsString() && !key->AsString().empty()) {
                return std::string(key->AsString());
            }
        }
        auto minted = contracts::DuvranJson::Read<contracts::MintedApiKey>(std::move(reply),
                                                                           contracts::DuvranJson::Lenient);
        if (minted.credential && !minted.credential->Empty()) return minted.credential->Reveal();
    } catch (const json::JsonError&) {
    }
    throw CliException(ApiFailure::UnreadableReply());
}

// The key for the code, or none when the hub refused it in a way that another approval may mend.
std::optional<SignedIn> Redeem(Exchange& exchange, const std::string& code) {
    // The code from the browser is joined with the secret that only the start reply held, so
    // neither is enough alone.
    contracts::CliLoginRedeem redeem{text::Secret(code), exchange.started.redeemSecret};
    ApiResponse reply = exchange.client.Send("POST", Routes::CliLoginRedeem(*exchange.started.requestId),
                                             DuvranClient::Json(DuvranClient::Write(redeem)), SignInHeaders(),
                                             exchange.cancel);
    if (reply.Ok()) {
        return SignedIn{RedeemedKey(reply.Body), DuvranClient::PositionOf(reply)};
    }
    // No reply at all, or a success that isn't the platform's API.
    const bool refused = reply.Status != 0 && (reply.Status < 200 || reply.Status > 299);
    if (!refused) throw CliException(*reply.Error);
    auto refusal = DuvranClient::Refusal(reply.Body);
    // A view into the refusal above, which must stay alive until Final has compared it.
    std::optional<std::string_view> hubCode;
    if (refusal && refusal->code) hubCode = *refusal->code;
    if (BrowserLogin::Final(reply.Status, hubCode)) throw CliException(*reply.Error);
    // Key goes back to waiting: a 409 with a code other than the one Final names leaves the
    // sign-in open.
    return std::nullopt;
}

}  // namespace

std::optional<SignedIn> BrowserLogin::Key(Shell& shell, std::string_view server,
                                          std::string_view loginCommand,
                                          std::optional<std::string_view> authorityPem,
                                          std::stop_token cancel, const BrowserLoginOptions& options) {
    // Port 0 lets the system choose a free port, which Start then reads from the listener.
    net::LoopbackListener listener = net::LoopbackListener::Open(0);

    DuvranClientOptions clientOptions;
    clientOptions.server = std::string(server);
    clientOptions.loginCommand = std::string(loginCommand);
    clientOptions.environment = shell.Variables;
    clientOptions.clock = &shell.Clock;
    clientOptions.tlsCheck = ServerCertificateCheck::Handler(authorityPem);
    clientOptions.requestTimeout = options.RequestTimeout;
    clientOptions.trustedAuthoritiesPem = options.TrustedAuthoritiesPem;
    DuvranClient client(std::move(clientOptions));

    const CliLoginStarted started = Start(client, listener.Port(), cancel);
    const std::string& page = *started.pageUrl;
    const bool opened = process::BrowserOpener::Open(shell.Variables, page, cancel);
    // Before the test of opened: a cancelled run must not look like a machine without a browser,
    // for which the caller asks for a key.
    ThrowIfCancelled(cancel);
    if (!opened) return std::nullopt;
    // The address is text from the hub, so it goes through TerminalText::Visible before it is
    // printed.
    shell.Out.WriteLine("Approve this login in the browser at " + TerminalText::Visible(page) + ".");

    Exchange exchange{shell, client, listener, started, options, cancel};
    // Ends by returning a key or by an exception. Another round keeps the same expiry, so retries
    // don't lengthen the approval window.
    for (;;) {
        std::string code = Code(exchange);
        if (auto signedIn = Redeem(exchange, code)) return signedIn;
    }
}

// Reads the first line alone. "GET /?code=a&state=b HTTP/1.1" splits at the blanks into three
// parts, and the second yields Code "a" and State "b". The method and path aren't checked.
std::optional<BrowserLogin::Answer> BrowserLogin::Parse(std::string_view head) {
    std::string_view line = head.substr(0, head.find("\r\n"));
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t space = line.find(' ', at);
        parts.push_back(
            line.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    if (parts.size() <= 2 || !parts[2].starts_with("HTTP/")) return std::nullopt;
    std::string_view target = parts[1];
    std::size_t question = target.find('?');
    if (question == std::string_view::npos) return std::nullopt;

    Answer answer;
    std::string_view query = target.substr(question + 1);
    // The last piece moves the position to size + 1, which ends the loop. An empty query is one
    // empty piece and gives an answer with neither value.
    for (std::size_t at = 0; at <= query.size();) {
        std::size_t amp = query.find('&', at);
        std::string_view piece =
            query.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at);
        at = amp == std::string_view::npos ? query.size() + 1 : amp + 1;
        std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos) continue;
        // Decoded after the split, so an encoded "&" or "=" stays part of its value.
        std::string name = text::PercentDecode(piece.substr(0, equals));
        // A repeated name overwrites the earlier value, and "code=" gives an empty text rather
        // than none, which is why Code tests for both.
        if (name == "code")
            answer.Code = text::PercentDecode(piece.substr(equals + 1));
        else if (name == "state")
            answer.State = text::PercentDecode(piece.substr(equals + 1));
    }
    return answer;
}

// A 404 is final whatever its code; 401 and 409 are final only with the code named here, so a
// refusal without a code is not.
bool BrowserLogin::Final(int status, std::optional<std::string_view> code) {
    return status == 404 || (status == 401 && code == "cli_login_expired") ||
           (status == 409 && code == "cli_login_already_redeemed");
}

// The body is inserted as markup without escaping; the callers here pass fixed pages. The length
// counts the bytes of the whole document: a body of 2 bytes gives 43 + 2 + 14 = 59.
std::string BrowserLogin::Content(std::string_view status, std::string_view body) {
    std::string document =
        "<html><body style=\"font-family: system-ui\">" + std::string(body) + "</body></html>";
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
           std::to_string(document.size()) + "\r\n\r\n" + document;
}

// Thrown by Code both when the window is already over and when it closes during a wait.
CliError BrowserLogin::ExpiredLogin() {
    return CliError(ExitCodes::kRefused, "The login expired before it was approved.",
                    std::vector<std::string>{"Run the command again to start a new login."});
}

}  // namespace duvran::cli
