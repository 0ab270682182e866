/*
 * Builds the commands that read, delete and watch the hub's telemetry forwarding document and that
 * choose where audit records start. AddTo assembles the command tree; each builder hands
 * CommandActions::OnServer a handler that looks up its parsed options and calls a function with
 * the Session, whose return value is the exit code. Those functions reach the hub through the
 * session's client and pass on the shell's stop signal. With JSON or YAML the hub's reply is
 * printed redacted, while the table format composes text of its own. Changes to the hub are sent
 * only after the question has been answered.
 */
#include "cli/administration/ForwardingCommands.h"

#include <utility>

#include "cli/administration/ForwardingStatusText.h"
#include "cli/base/Cancellation.h"
#include "cli/base/RunRefusals.h"
#include "cli/base/TerminalText.h"
#include "cli/base/Yaml.h"
#include "cli/base/YamlText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/HttpStatus.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/AuditFrom.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/json/PrivateKeyText.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::Document;
using contracts::TelemetryForwardingSpec;
using ForwardingDocument = Document<TelemetryForwardingSpec>;

constexpr std::string_view kForwardingKind = "telemetry-forwarding";
constexpr std::string_view kName = "installation";
constexpr std::string_view kApiVersion = "duvran/v1";
constexpr std::string_view kStatusRoute = "api/v1/forwarding/status";
// The same 5 seconds that the help text of --watch names, so the two change together.
constexpr std::int64_t kWatchMilliseconds = 5000;

// True for any format but the table: the caller then prints the hub's reply itself and skips the
// composed text.
bool Printed(const Session& call) {
    return call.Invocation.Format != OutputFormat::Table;
}

// The spec, its audit section and the exporter list can each be missing. All three cases give an
// empty list, for which Skips and Sends have their own wording.
std::vector<std::string> AuditExporters(const ForwardingDocument& document) {
    if (!document.spec || !document.spec->audit || !document.spec->audit->exporters) return {};
    return contracts::TextsOf(document.spec->audit->exporters);
}

// The hub's document as JSON or YAML, its copy token taken out.
void PrintRedacted(const Session& call, std::string_view body) {
    // Redaction works on the parsed value in place and has to come before the write, which prints
    // the value as it then stands.
    json::Value value = JsonRows::Document(body);
    contracts::RedactAs<ForwardingDocument>(value);
    Records::Write(call.Shell.Out, value, call.Invocation.Format);
}

// The reply's own "spec"."audit", members unknown to the record kept.
std::optional<json::Value> RawAudit(json::Value& reply) {
    // Each step down checks the type first, so a reply of another shape gives nothing instead of
    // failing. An audit member that is null counts as absent too.
    if (!reply.IsObject()) return std::nullopt;
    json::Value* spec = reply.AsObject().Find("spec");
    if (spec == nullptr || !spec->IsObject()) return std::nullopt;
    json::Value* audit = spec->AsObject().Find("audit");
    if (audit == nullptr || audit->IsNull()) return std::nullopt;
    // Moves the section out of the reply, so the caller must not read "audit" from that value
    // afterwards.
    return std::move(*audit);
}

// The flag picks the route for every format, but only the table branch turns the platform's part
// into comment lines. JSON and YAML print the redacted reply and return before any of that text is
// built.
int GetDocument(Session& call, bool effective) {
    const ApiResponse reply = call.HubClient.Get(Routes::ForwardingDocument(effective), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    if (Printed(call)) {
        PrintRedacted(call, reply.Body);
        return ExitCodes::kSuccess;
    }
    // The body is read twice: the typed document gives the collector text and the status, the raw
    // parse gives the audit section. Nothing else uses the raw value, so RawAudit is free to move
    // out of it.
    const auto document = DuvranClient::Read<ForwardingDocument>(reply.Body);
    json::Value raw = json::Parse(reply.Body);
    const auto audit = RawAudit(raw);
    const std::string collector =
        document.spec && document.spec->collector ? *document.spec->collector : std::string();
    // The pointer refers to the local optional, which lives until the function ends; a null
    // pointer makes the file say "audit" is null.
    std::string text = ForwardingCommands::ApplicableText(audit ? &*audit : nullptr, collector);
    if (effective) {
        // Without a status, or without a platform part in it, nothing is added and the output has
        // the same form as without the flag.
        const auto status = contracts::StatusAs<contracts::ForwardingEffective>(document);
        if (status && status->platformYaml) {
            // ApplicableText ends its text with a line end, so "---" starts a line of its own and
            // closes the document to apply. Only comment lines follow it.
            text +=
                "---\n# The platform's part of the collector configuration, which the collector reads "
                "beside spec.collector.\n";
            // Comment lines are read by a person and never applied back: a key in the platform's part
            // is withheld there, before its lines are cut from the marker they begin with.
            text += ForwardingCommands::Commented(contracts::WithholdKeysIn(*status->platformYaml));
        }
    }
    // The hub's collector text, kept byte for byte for a file; on a terminal it can't steer it.
    call.Shell.Out.Write(call.Shell.OutputIsTerminal ? TerminalText::VisibleLines(text) : text);
    return ExitCodes::kSuccess;
}

int DeleteDocument(Session& call, bool yes) {
    // The server is named before the question, so the user sees which installation the answer is
    // about.
    TargetLine::PrintServer(call);
    const auto answer = Confirmation::Ask(
        call.Shell,
        "Deleting the telemetry forwarding document stops forwarding telemetry and audit records.",
        "Delete it?", yes);
    // An answer that stops the command returns here, before the delete request is made.
    if (const auto stop = Confirmation::Stopped(call.Shell, answer); stop.Stopped) return stop.ExitCode;
    return Api::Delete(call, Routes::ForwardingDocument(false), kForwardingKind, "",
                       WrittenAddress{.Name = std::string(kName)}, RecordShape::Of(kForwardingKind, {}));
}

std::string NotATime(std::string_view text) {
    return "'" + std::string(text) +
           "' isn't a time. Give now, a date such as 2026-09-01, a date and time, or a length of time back "
           "such as 24h.";
}

// Turns the given word into one request body, explains its effect, asks, and then posts it. An
// empty `time` stands for "now" all the way down: it selects the Skips wording, leaves out the
// count and makes the final line say "from now".
int ChooseAuditStart(Session& call, std::string_view given, bool yes) {
    contracts::AuditFromRequest request;
    std::optional<Moment> time;
    if (given == "now") {
        request.now = true;
    } else {
        // Lengths of time are counted back from the shell's clock: 24h at noon on 2 September
        // means noon on 1 September. Text that can't be read ends with a usage error before any
        // request is sent.
        time = Arguments::Since(given, call.Shell.Clock.Now());
        if (!time) return call.Shell.Fail(CliError(ExitCodes::kUsage, NotATime(given)));
        request.time = DateTimeOffset{*time, 0};
    }

    // The question names the exporters the stored document sends audit records to: only that
    // document, read whole, can say which.
    const StoredRecord read =
        StoredRecord::Read(call, Routes::ForwardingDocument(false), RecordShape::Of("telemetry-forwarding", {}));
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    // An empty list is a valid result here; it changes the explanation but doesn't stop the
    // command.
    const auto exporters = AuditExporters(read.As<ForwardingDocument>());
    // Written once and sent for both posts. A length such as 24h is therefore resolved a single
    // time, and the start that gets set is the one that was counted, however long the question
    // stays open.
    const std::string body = DuvranClient::Write(request);

    std::string explanation;
    if (!time) {
        explanation = ForwardingCommands::Skips(exporters);
    } else {
        // A first post on the counting route asks how many records the chosen time covers. The
        // question can't be put without that number, so both a failure and a reply without a
        // readable count end the command here, with nothing changed.
        auto counted = ForwardingCommands::Post(call, Routes::ForwardingAuditFrom(true), body);
        if (auto* failure = std::get_if<CliError>(&counted)) return call.Shell.Fail(*failure);
        const std::optional<std::int64_t> count = std::get<std::optional<std::int64_t>>(counted);
        if (!count) return call.Shell.Fail(ApiFailure::UnreadableReply());
        explanation = ForwardingCommands::Sends(*time, *count, exporters);
    }
    TargetLine::PrintServer(call);
    // The exporters are the hub's names: shown raw above the question, one could rewrite it.
    call.Lines().WriteLine(TerminalText::Visible(explanation));
    const auto answer = Confirmation::Asked(call.Shell, {}, "Continue?", yes);
    // Declining leaves the start where it was, since only the post below sets it.
    if (const auto stop = Confirmation::Stopped(call.Shell, answer); stop.Stopped) return stop.ExitCode;

    // The same body again, now on the route that sets the start. It is sent for "now" as well,
    // which had no counting post before it.
    auto written = ForwardingCommands::Post(call, Routes::ForwardingAuditFrom(false), body);
    if (auto* failure = std::get_if<CliError>(&written)) return call.Shell.Fail(*failure);
    // The start was set whatever the reply holds; without its count the line says what was sent.
    const std::optional<std::int64_t> waiting = std::get<std::optional<std::int64_t>>(written);
    // With a count of 12 the detail reads "12 waiting"; without one the entry stays empty.
    const std::optional<std::string> details[] = {
        waiting ? std::optional<std::string>(text::FormatGrouped(*waiting) + " waiting") : std::nullopt};
    Written::Line(call, kForwardingKind, "",
                  "forwards audit records from " + (time ? Cells::Time(*time) : std::string("now")), details);
    return ExitCodes::kSuccess;
}

}  // namespace

// Get and Delete are each built twice, once under "forwarding" and once under the shared verb
// group, so both spellings run the same handler and differ only in their word.
void ForwardingCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                               Shell& shell) {
    auto forwarding = Verb::Named(
        "forwarding",
        "Read and delete the telemetry forwarding document, and show what the forwarder runs. Set its "
        "secrets with 'duvran platform secret set <name>'.");
    forwarding->Add(Get(options, shell, "get"));
    groups.Get->Add(Get(options, shell, "forwarding"));
    forwarding->Add(Delete(options, shell, "delete"));
    groups.Delete->Add(Delete(options, shell, "forwarding"));
    forwarding->Add(Status(options, shell));
    forwarding->Add(AuditFrom(options, shell));
    // The pointer is moved away here, so every subcommand has to be added before this line.
    root.Add(std::move(forwarding));
}

std::shared_ptr<cmdline::Command> ForwardingCommands::Get(TreeOptions& options, Shell& shell,
                                                          cmdline::SymbolText word) {
    auto command =
        Verb::Named(std::move(word), "Print the telemetry forwarding document as a file you can apply.");
    // The same option object is added to the command and captured by the handler, because the
    // handler looks the value up in the parse by that object.
    auto effective =
        Verb::Flag("--effective", "Add the platform's part of the collector configuration as comment lines.");
    command->Add(effective);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [effective](Session& call, const cmdline::ParseResult& parse) {
                                        return GetDocument(call, CommonOptions::Read(parse, *effective));
                                    });
}

std::shared_ptr<cmdline::Command> ForwardingCommands::Delete(TreeOptions& options, Shell& shell,
                                                             cmdline::SymbolText word) {
    auto command = Verb::Named(
        std::move(word),
        "Delete the telemetry forwarding document and stop forwarding telemetry and audit records.");
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The handler runs after this function has returned, so it captures its own copy of the option
    // handle and not the options reference.
    const auto yes = options.Common.Yes;
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [yes](Session& call, const cmdline::ParseResult& parse) {
                                        return DeleteDocument(call, CommonOptions::Read(parse, *yes));
                                    });
}

// Both flags are independent: --watch decides how often a pass runs, --lines what the text of each
// pass holds.
std::shared_ptr<cmdline::Command> ForwardingCommands::Status(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("status",
                    "Show the forwarder's revision, where each signal goes, and what each exporter "
                    "sent and dropped in the last hour.");
    auto watch = Verb::Flag("--watch", "Print the status again every 5 seconds until interrupted.");
    auto lines = Verb::Flag("--lines", "Add each forwarder's last log lines.");
    command->Add(watch);
    command->Add(lines);
    return CommandActions::OnServer(
        std::move(command), options, shell, [watch, lines](Session& call, const cmdline::ParseResult& parse) {
            return Watch(call, CommonOptions::Read(parse, *watch), CommonOptions::Read(parse, *lines));
        });
}

std::shared_ptr<cmdline::Command> ForwardingCommands::AuditFrom(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("audit-from", "Choose the first audit record the forwarder sends.");
    // Kept as plain text in the parse: "now" isn't a point in time, and a length such as 24h needs
    // the session's clock, so ChooseAuditStart does the reading.
    auto time = Verb::Required(
        "time",
        "The time to send audit records from, such as 2026-09-01 or 24h, or now to skip the records "
        "that wait.",
        Verb::Place::Value);
    command->Add(time);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    const auto yes = options.Common.Yes;
    return CommandActions::OnServer(
        std::move(command), options, shell, [time, yes](Session& call, const cmdline::ParseResult& parse) {
            return ChooseAuditStart(call, parse.GetValue(*time), CommonOptions::Read(parse, *yes));
        });
}

// Repeats PrintStatus until a pass fails or the stop signal ends it. "Not configured." returns
// success, so a watch goes on through it and shows the forwarder once a document is stored.
int ForwardingCommands::Watch(Session& call, bool watch, bool lines) {
    while (true) {
        const int code = PrintStatus(call, lines);
        if (!watch || code != ExitCodes::kSuccess) return code;
        call.Wait->Delay(kWatchMilliseconds, call.Shell.Stop());
        // Checked right after the wait, so a stop asked for in the meantime ends the command
        // before the empty line and another round of requests.
        ThrowIfCancelled(call.Shell.Stop());
        call.Shell.Out.WriteLine();
    }
}

int ForwardingCommands::PrintStatus(Session& call, bool lines) {
    // JSON and YAML need only the status route: the document isn't fetched, `lines` has no effect,
    // and a missing configuration isn't reworded as "Not configured." here. The reply passes
    // through the redaction for its type.
    if (Printed(call))
        return call.Read(
            kStatusRoute, [](std::string_view) { return ExitCodes::kSuccess; },
            contracts::RedactAs<contracts::ForwardingStatusReply>);
    // The text needs the document as well, for the applied revision and the destinations.
    const ApiResponse document = call.HubClient.Get(Routes::ForwardingDocument(false), call.Shell.Stop());
    std::optional<ApiResponse> status;
    // Asked for only when the document was read. `last` is then the reply that decides the
    // outcome, so one pair of checks covers both requests.
    if (document.Ok()) status = call.HubClient.Get(kStatusRoute, call.Shell.Stop());
    const ApiResponse& last = status ? *status : document;
    if (last.Status == HttpStatus::kNotFound) {
        call.Shell.Out.WriteLine("Not configured.");
        return ExitCodes::kSuccess;
    }
    // Past this line `status` holds a value: had the document request failed, `last` would be that
    // reply and the function would have returned.
    if (!last.Ok()) return call.Fail(last);
    std::string text;
    // Compose parses the collector text, which may not be valid YAML. The whole text is built
    // before anything is written, so a failure leaves no half-printed status behind.
    try {
        // The forwarders' last lines are told one a line: a key they wrote over several shows the mark.
        const auto shown = Records::ForTable(status->Body);
        // `shown` is empty when there is no replacement body to use; the reply is then read as it
        // came.
        text = ForwardingStatusText::Compose(
            DuvranClient::Read<ForwardingDocument>(document.Body),
            DuvranClient::Read<contracts::ForwardingStatusReply>(shown ? *shown : status->Body), lines);
    } catch (const YamlError& failure) {
        // The collector text is the hub's, not a file of the user's.
        return call.Shell.Fail(RunRefusals::UnreadableStoredYaml(failure, "the stored document's collector"));
    }
    call.Shell.Out.Write(text);
    return ExitCodes::kSuccess;
}

// Writes the head with the YAML writer and the collector by hand, since a writer would reformat
// the hub's text. The collector "a: 1\n" becomes the line "    a: 1" and then an empty line,
// because its last line end starts one more, empty piece. An empty collector gives a single empty
// line below the key.
std::string ForwardingCommands::ApplicableText(const json::Value* audit, std::string_view collector) {
    json::Value::Object spec;
    spec.Append("audit", audit != nullptr ? WithoutNulls(*audit) : json::Value::Null());
    json::Value::Object document;
    document.Append("apiVersion", json::Value::String(std::string(kApiVersion)));
    document.Append("kind", json::Value::String(std::string(kForwardingKind)));
    // "spec" has to stay the last member: the collector key is added to the end of the text with
    // two spaces before it, and only there does it fall inside "spec".
    document.Append("spec", json::Value(std::move(spec)));
    std::string text = YamlText::Write(json::Value(std::move(document)));
    text += "  collector:\n";
    // The collector's own lines, one level below its key; a "\r" before a line end stays, so the
    // file reads back as the text the hub holds.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = collector.find('\n', start);
        const std::string_view piece =
            collector.substr(start, end == std::string_view::npos ? end : end - start);
        // Empty lines get no indentation, so no spaces are added that the hub's text doesn't have.
        if (!piece.empty()) text.append("    ").append(piece);
        text += '\n';
        // Tested after the line is written, so the piece behind the last "\n" is kept too.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return text;
}

// Works on one level only: {"a": null, "b": {"c": null}} becomes {"b": {"c": null}}.
json::Value ForwardingCommands::WithoutNulls(json::Value node) {
    if (!node.IsObject()) return node;
    // The names are collected first, because removing members while the loop walks the same object
    // would disturb the walk.
    std::vector<std::string> nulls;
    for (const auto& [name, value] : node.AsObject())
        if (value.IsNull()) nulls.push_back(name);
    for (const auto& name : nulls) node.AsObject().Remove(name);
    return node;
}

// Puts "# " before each line and a bare "#" for an empty one: "a\n\nb\n" becomes "# a", "#", "#
// b". Empty text still gives one "#" line. Every line has to carry the mark, or the rest of the
// file would no longer be only comments.
std::string ForwardingCommands::Commented(std::string_view text) {
    while (text.ends_with('\n')) text.remove_suffix(1);
    std::string comments;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        const std::string_view piece = text.substr(start, end == std::string_view::npos ? end : end - start);
        comments += piece.empty() ? std::string("#") : "# " + std::string(piece);
        comments += '\n';
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return comments;
}

// Keeps three outcomes apart: a refused request is a CliError, an accepted one gives its count,
// and an accepted one whose body can't be read gives an empty optional. ChooseAuditStart treats
// the last as an error while counting but as success once the start is set.
std::variant<CliError, std::optional<std::int64_t>> ForwardingCommands::Post(Session& call,
                                                                             std::string_view route,
                                                                             std::string body) {
    const ApiResponse reply = call.HubClient.Send("POST", route, DuvranClient::Json(std::move(body)),
                                                  call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Failure(reply);
    try {
        return std::optional<std::int64_t>(DuvranClient::Read<contracts::AuditFromResult>(reply.Body).count);
    } catch (const json::JsonError&) {
        // The hub has already accepted the request, so an unreadable body must not be reported as
        // a refusal.
        return std::optional<std::int64_t>();
    }
}

// With no exporter listed there is nobody to send to, so the sentence speaks of records that wait
// instead of records that are sent.
std::string ForwardingCommands::Skips(const std::vector<std::string>& exporters) {
    if (exporters.empty())
        return "This skips the waiting audit records: only records written from now on wait for an exporter "
               "in "
               "spec.audit.exporters.";
    return "This skips the waiting audit records: only records written from now on are sent to " +
           Cells::Joined(exporters) + ".";
}

std::string ForwardingCommands::Sends(Moment time, std::int64_t count,
                                      const std::vector<std::string>& exporters) {
    // Shared by both sentences below. A count of 1 reads "1 audit record"; 0 and the rest take the
    // plural.
    const std::string phrase = text::FormatGrouped(count) + " audit " + (count == 1 ? "record" : "records") +
                               " written since " + Cells::Time(time);
    if (exporters.empty())
        return "This leaves " + phrase + " waiting until spec.audit.exporters lists an exporter.";
    return "Sends " + phrase + " to " + Cells::Joined(exporters) + ". Records already sent arrive again.";
}

}  // namespace duvran::cli
