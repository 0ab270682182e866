// invoke: the hub relays one message to an agent that runs the integration and brings the reply back.
#include <algorithm>
#include <cctype>
#include <chrono>

#include "cli/base/Durations.h"
#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/base/UserFiles.h"
#include "cli/client/Routes.h"
#include "cli/develop/InvokeEntryText.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/documents/LocalPaths.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/fleet/DeploymentWrites.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/TextPatterns.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "platform/files/Files.h"
#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// Relays one message to a deployment's endpoint and shows the reply. Invoke settles the target,
// environment, flags and body first, so that a bad flag or a missing body file ends the run before
// any endpoint is looked up or any message is sent. Without an endpoint from the user, Entry asks
// the hub for the deployment's entries and picks one. The production question comes last, since it
// names the endpoint, and Send then posts the body. Both requests carry the same agent query, so
// the endpoint is picked from the entries of the agent that is to get the message.
std::string AgentQuery(const std::optional<std::string>& agent) {
    return agent ? "?agent=" + Routes::Escape(*agent) : std::string();
}

}  // namespace

int LoopVerbs::Invoke(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                      std::optional<std::string_view> integration) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (auto refused = session.EnvironmentForWrite("--env", environment)) return shell.Fail(*refused);
    const std::string& e = environment.Value.Value;
    const DeliveryFlags& flags = options.DeliveryFlags;
    std::optional<std::string> endpoint = parse.GetValue(*flags.Endpoint);
    // An empty value counts as no endpoint, so the lookup below picks one instead of the message
    // going to an empty address.
    if (endpoint && endpoint->empty()) endpoint.reset();

    const Body::PairResult headers = Body::Headers(parse.GetValue(*flags.Headers));
    if (headers.Bad) {
        return shell.Fail(
            CliError(ExitCodes::kUsage,
                     "'" + *headers.Bad + "' isn't a header: write it as \"Name: value\" or name=value."));
    }
    // Stays unset when the flag is missing or empty. A text that doesn't parse is refused rather
    // than dropped, so the message never goes out under another timeout than the one typed.
    std::optional<Ticks> timeout;
    if (const std::optional<std::string> text = parse.GetValue(*flags.Timeout); text && !text->empty()) {
        timeout = Durations::Parse(*text);
        if (!timeout) return shell.Fail(CliError(ExitCodes::kUsage, Durations::Refusal(*text, "--timeout")));
    }
    std::optional<std::string> agent = parse.GetValue(*flags.InvokeAgent);
    if (agent && agent->empty()) agent.reset();
    // Nothing here means a refusal was set; an empty string is a valid empty message. The test
    // must therefore stay on the optional and not on the length.
    const std::optional<std::string> bytes = BodyBytes(options, session, parse, refusal);
    if (!bytes) return shell.Fail(*refusal);

    DeploymentWrites::WriteTarget(session, target, environment, true);
    if (!endpoint) {
        endpoint = Entry(session, target, e, agent, refusal);
        if (!endpoint) return shell.Fail(*refusal);
    }
    // Asked even when --env names production: a message sent is not undone.
    const Confirmation::Stop stop =
        ProductionQuestion::Ask(session, e,
                                "This will send the message to '" + *endpoint + "' of '" +
                                    target.Qualified() + "' in production environment '" + e + "'.",
                                "Send it?", parse.GetValue(*options.Common.Yes));
    if (stop.Stopped) return stop.ExitCode;

    contracts::InvokeBody body;
    body.endpoint = *endpoint;
    body.body = contracts::Bytes(bytes->begin(), bytes->end());
    // The header map is present in the request even when no header was given.
    body.headers.emplace();
    if (headers.Map) {
        for (const auto& [name, value] : *headers.Map) body.headers->Set(name, value);
    }
    body.timeout = timeout;
    return Send(session, target, e, agent, body);
}

// Takes the message in one of three forms: no value gives an empty body, "hello" is sent as it
// stands, and "@order.json" sends the bytes of that file. A literal message that starts with '@'
// therefore has to come from a file. Whenever nothing is returned, refusal is set, which Invoke
// relies on when it dereferences it.
std::optional<std::string> LoopVerbs::BodyBytes(const TreeOptions& options, Session& session,
                                                const cmdline::ParseResult& parse,
                                                std::optional<CliError>& refusal) {
    const std::optional<std::string> value = parse.GetValue(*options.DeliveryFlags.MessageBody);
    if (!value || value->empty()) return std::string();
    if (!value->starts_with('@')) return *value;
    // Two forms of the path are kept: the typed one for messages, the full one for opening the
    // file.
    const std::string typed = value->substr(1);
    const std::string full = LocalPaths::Full(session.Shell.CurrentDirectory, typed);
    if (!files::IsFile(full)) {
        refusal = CliError(ExitCodes::kUsage, "Body file '" + typed + "' doesn't exist.");
        return std::nullopt;
    }
    try {
        return UserFiles::ReadAllBytes(full, typed, session.Shell.Stop());
    } catch (const CliException& failure) {
        refusal = failure.Error();
        return std::nullopt;
    }
}

// Asks the hub for the deployment's entries and leaves the choice to InvokeEntryText. Invoke
// dereferences the refusal when no endpoint comes back, so each way out without an endpoint must
// set one.
std::optional<std::string> LoopVerbs::Entry(Session& session, const Target& target,
                                            std::string_view environment,
                                            const std::optional<std::string>& agent,
                                            std::optional<CliError>& refusal) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::Deployment(environment, target.Project.Value, target.Name) + "/entries" + AgentQuery(agent),
        session.Shell.Stop());
    if (!reply.Ok()) {
        refusal = session.Failure(reply);
        return std::nullopt;
    }
    contracts::InvokeEntries entries;
    // A reply that can't be read still leaves the user a way on, as an endpoint given by flag
    // skips this lookup altogether.
    try {
        entries = DuvranClient::Read<contracts::InvokeEntries>(reply.Body);
    } catch (const json::JsonError&) {
        refusal = CliError(ExitCodes::kRefused,
                           "Couldn't read the deployment's endpoints. Set one with --endpoint <uri>.");
        return std::nullopt;
    }
    InvokeEntryText::Choice choice = InvokeEntryText::Pick(entries, target.Qualified(), environment);
    // The note is shown whether or not the choice ends in a refusal.
    if (choice.Note) session.Shell.Note(*choice.Note);
    if (choice.Refusal) refusal = std::move(choice.Refusal);
    return choice.Endpoint;
}

// Posts the message once and turns the reply into output and an exit code. A failure of the hub's
// own route ends at once; from there on, the status judged is the one inside the reply's body, not
// the HTTP status of the route. So a route that answers well while carrying a status of 500 still
// ends as refused.
int LoopVerbs::Send(Session& session, const Target& target, std::string_view environment,
                    const std::optional<std::string>& agent, const contracts::InvokeBody& body) {
    Shell& shell = session.Shell;
    const Moment started = shell.Clock.Now();
    const ApiResponse reply = session.HubClient.Send(
        "POST",
        Routes::Deployment(environment, target.Project.Value, target.Name) + "/invoke" + AgentQuery(agent),
        DuvranClient::Json(DuvranClient::Write(body)), session.PublishHeaders(), shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // A clock set back during the call would give a negative time, so the difference is held at
    // zero or above.
    const double seconds =
        std::chrono::duration<double>(std::max(Ticks::zero(), shell.Clock.Now() - started)).count();
    // The note travels percent-encoded in the header and is decoded before it is shown. A missing
    // or empty header shows nothing.
    if (const auto note = reply.Headers.find("Duvran-Invoke-Note");
        note != reply.Headers.end() && !note->second.empty()) {
        shell.Note(text::PercentDecode(note->second));
    }
    // The message went in whatever the reply holds: a reply that doesn't read as what the route
    // answered is no failure of the route, so it ends as the unreadable reply that says so.
    int code = ExitCodes::kSuccess;
    WriteEnd end(session);
    end.Took([&] {
        // One that doesn't read as the route's answer (no object, no status, a status null, of a
        // fraction or outside the statuses a route answers with, nothing) failed, with no status to
        // show. An answer that isn't the API's (said to be JSON and isn't) ends the run as such.
        std::optional<contracts::InvokeReply> read;
        try {
            Written::Holding(reply.Body, {"status"});
            read = DuvranClient::Read<contracts::InvokeReply>(reply.Body);
            // A status outside 100 to 599 makes the whole reply count as unread: 700 gives
            // "failed" with no number, and neither headers nor body are shown.
            if (read->status < 100 || read->status > 599) read.reset();
        } catch (const json::JsonError&) {
            if (shell.Writes.Unusable) throw;
        }
        const std::int32_t status = read ? read->status : 0;
        // Success is 200 alone. A 204 is shown as "204 failed" and ends as refused, a 504 as "504
        // no reply", and an unread reply as "failed" without a number.
        const std::string outcome = !read            ? "failed"
                                    : status == 200 ? "replied"
                                    : status == 504 ? "no reply"
                                                    : "failed";
        const std::optional<std::string> details[] = {agent ? std::optional<std::string>("agent " + *agent)
                                                            : std::nullopt};
        shell.Out.WriteLine(TerminalText::Visible((read ? std::to_string(status) + " " : std::string()) + outcome +
                                                  " in " + text::FormatFixed(seconds, 1) + " s" +
                                                  Written::DetailsOf(details)));
        // Points into the reply read above, and is null when there is no reply or it has no
        // headers.
        const auto* headers = read && read->headers ? &*read->headers : nullptr;
        if (headers) {
            for (const auto& [name, value] : *headers)
                shell.Out.WriteLine(TerminalText::Visible(name + ": " + value.value_or("")));
        }
        if (read && read->body && !read->body->empty()) {
            const std::string text(read->body->begin(), read->body->end());
            shell.Out.Write(TerminalText::VisibleLines(text));
            // Ends the body's last line only where the body didn't, so that what follows starts on
            // a line of its own.
            if (!text.ends_with('\n')) shell.Out.WriteLine();
        }
        WriteTrace(shell, read ? read->headers : std::nullopt, target, environment);
        code = read && status == 200 ? ExitCodes::kSuccess : ExitCodes::kRefused;
    });
    return end.End(code);
}

// Suggests the command that opens this message's trace, taking the id from the traceparent header.
// Without a usable id it suggests the integration's list of traces instead. Both go to the error
// stream, apart from the reply itself.
void LoopVerbs::WriteTrace(Shell& shell,
                           const std::optional<json::OrderedMap<std::optional<std::string>>>& headers,
                           const Target& target, std::string_view environment) {
    std::string traceparent;
    if (headers) {
        for (const auto& [name, value] : *headers) {
            // The length is compared first because std::equal reads as many characters of the
            // literal as the name has. Letter case is ignored, and a matching header without a
            // value is passed over while the search goes on.
            if (value && name.size() == 11 &&
                std::equal(name.begin(), name.end(), "traceparent",
                           [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
                traceparent = *value;
                break;
            }
        }
    }
    const std::size_t first = traceparent.find('-');
    if (first != std::string::npos) {
        const std::size_t second = traceparent.find('-', first + 1);
        // The id is the part between the first two dashes. In "00-<32 digits>-<16 digits>-01" the
        // dashes are at 2 and 35, so 35 - 2 - 1 = 32 characters are taken from position 3. Without
        // a second dash the rest of the text is taken, and the pattern below decides whether it is
        // an id.
        std::string id = traceparent.substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        // The id goes into a command line: only what a trace id can be, 32 hexadecimal digits.
        if (TextPatterns::TraceIdPattern().IsMatch(id)) {
            shell.Suggest(shell.Error, "To see this message's trace, run:", {"duvran trace " + text::AsciiLower(id)});
            return;
        }
    }
    // Reached with no header, with no dash in its value, and with an id that fails the pattern.
    shell.Suggest(shell.Error, "The reply has no trace ID. To list the integration's newest traces, run:",
                  {"duvran traces " + target.Qualified() + " --env " + std::string(environment)});
}

}  // namespace duvran::cli
