// channel create, create channel and channel set: an event-channel document composed from the
// options (over the stored channel for set), sent to the configuration route as one YAML document,
// the hub's rows printed, and the reach of a changed retention.
#include <algorithm>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/base/YamlText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/documents/Declarations.h"
#include "cli/events/ChannelCommands.h"
#include "cli/kit/Api.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::ApplyResult;

// Used in two roles that must stay the same text: the kind of the document sent, and the type by
// which TryStored and Exists recognise a stored integration as a channel.
constexpr std::string_view kChannelKind = "event-channel";

// Whether every row of a write's answer is the channel written, by identity's rule: a row of the
// integration family (or of the version it built) named by the channel's name, of its project and,
// for a version, of its integration, wherever the row says them. The hub always names the document a
// row answers: a row without its name answers no document of this write. A row's id is the hub's
// to carry through to the printed rows, whatever shape it has, and decides nothing.
bool AnswersChannel(std::string_view body, const Target& channel) {
    // The channel's name goes in twice: as the name an integration row must have, and as the
    // integration a version row must belong to. A channel sales/orders therefore accepts rows of
    // integration orders and of the version built from it, but not a row of integration invoices.
    RecordShape shape =
        RecordShape::Integration(
            {.name = channel.Name, .project = channel.Project.Value, .integration = channel.Name})
            .OrKind("integration-version")
            .WithoutSpec();
    shape.Members.Remove(contracts::RecordName::id);
    try {
        const json::Value rows = json::Parse(body);
        if (!rows.IsArray()) return false;
        // An empty array would pass this test, since all_of holds for no elements. Write has
        // turned an empty answer away before it calls here.
        return std::all_of(rows.AsArray().begin(), rows.AsArray().end(), [&shape](const json::Value& row) {
            return !RecordShape::MemberText(row, contracts::RecordName::name).empty() && shape.Holds(row);
        });
    } catch (const json::JsonError&) {
        // A body that isn't JSON answers no channel, so the caller reports it the same way as a
        // row that names another record.
        return false;
    }
}

// The first hub release that keeps a channel's CloudEvents content mode.
constexpr HubRelease kCloudEventsRelease{2026, 2, 2};
// Stands in for the version in messages when the hub's own isn't used. It spells out the release
// in kCloudEventsRelease, so the two change together.
constexpr std::string_view kBeforeCloudEvents = "a release before 2026.2.2";

// The options of one channel write command; each command has its own.
struct WriteOptions {
    std::shared_ptr<Verb::TextArgument> Channel =
        Verb::Optional("channel", "The channel, as project/name.", Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> Type = Verb::Text(
        "--type", "The sink kamelet to deliver to, without its -sink suffix, such as http, or '' for none.");
    std::shared_ptr<Verb::TextsOption> Param = Verb::Values(
        "--param", "A sink parameter, as key=value. Repeat for each parameter.", Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> CloudEvents = Verb::Text(
        "--cloud-events",
        "The CloudEvents content mode the sink receives events in: binary (the default) or structured.");
    std::shared_ptr<Verb::TextOption> Description = Verb::Text("--description", "What the channel is for.");
    std::shared_ptr<Verb::TextOption> Retention = Verb::Text(
        "--retention", "How long events are kept: 30d (the environment's default) or 0 (not stored).");

    // Gathers the typed options without judging them. An option that wasn't typed stays unset,
    // which Overlay takes as "leave this member as it is"; an option typed as '' arrives as the
    // empty text and is written.
    ChannelCommands::ChannelWrite Read(const cmdline::ParseResult& parse) const {
        ChannelCommands::ChannelWrite write;
        write.Type = CommonOptions::Read(parse, *Type);
        // No --param leaves Parameters unset instead of holding an empty list, so a set that
        // doesn't mention parameters keeps the stored ones.
        if (auto values = CommonOptions::Read(parse, *Param); !values.empty())
            write.Parameters = std::move(values);
        write.Description = CommonOptions::Read(parse, *Description);
        write.Retention = CommonOptions::Read(parse, *Retention);
        write.CloudEvents = CommonOptions::Read(parse, *CloudEvents);
        return write;
    }
};

// An option typed as '' doesn't count as given here, although Overlay still writes it into the
// spec. The two tests differ on purpose of use: this one asks for a text worth acting on, Overlay
// asks whether the option was typed.
bool Given(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Missing, or the empty text.
bool HasNoSink(const json::Object& spec) {
    // Asked of the spec after Overlay, so it judges the channel as it would be saved, not the
    // options alone. A type that isn't text counts as a sink.
    const json::Value* type = spec.Find("type");
    return type == nullptr || (type->IsString() && type->AsString().empty());
}

CliError Refused(int code, std::string message, std::optional<std::vector<std::string>> extra = std::nullopt,
                 std::optional<Fix> fix = std::nullopt) {
    // CliError takes a list of fixes, while a refusal here has at most one; without a fix the list
    // stays unset instead of empty.
    std::optional<std::vector<Fix>> fixes;
    if (fix) fixes = std::vector<Fix>{std::move(*fix)};
    return CliError(code, std::move(message), std::move(extra), std::move(fixes));
}

// The refusal of a create whose name is taken, worded by what holds the name.
CliError Exists(const ApiResponse& reply, const Target& target) {
    const auto document = JsonRows::One(reply.Body);
    // A body without a readable record falls through to the integration wording, which suggests
    // describe. The set command is suggested only when the record is known to be a channel,
    // because TryStored refuses an integration of another type.
    const bool channel = document && JsonRows::Text(JsonRows::Spec(*document), "type") == kChannelKind;
    const std::string qualified = target.Qualified();
    if (channel) {
        return Api::ExistsRefusal("Channel '" + qualified + "'",
                                  ShellWords::Line({"duvran", "channel", "set", qualified}));
    }
    return Api::ExistsRefusal(
        "Integration '" + qualified + "'",
        Fix{"To see it, run:", ShellWords::Line({"duvran", "describe", "integration", qualified})});
}

}  // namespace

// Builds the command for both create and set; they differ in the word, the description and the
// flag that the handler passes on to the other Write. The handler holds the options by shared
// pointer because it runs after this function has returned, and the parse result is queried
// through those same option objects.
std::shared_ptr<cmdline::Command> ChannelCommands::Write(TreeOptions& options, Shell& shell,
                                                         cmdline::SymbolText word,
                                                         cmdline::SymbolText description, bool set) {
    auto command = Verb::Named(std::move(word), std::move(description));
    auto write = std::make_shared<const WriteOptions>();
    // The argument is made with Verb::Optional, so the arity has to be set here for the command to
    // require a channel.
    write->Channel->SetArity(cmdline::kExactlyOne);
    command->Add(write->Channel);
    command->Add(write->Type);
    command->Add(write->Param);
    command->Add(write->CloudEvents);
    command->Add(write->Description);
    command->Add(write->Retention);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [write, set](Session& call, const cmdline::ParseResult& parse) {
            return Write(call, parse.GetValue(*write->Channel), write->Read(parse), set);
        });
}

// Composes the channel, sends it with one PUT and returns the exit code. Refusals from the name,
// the options, the stored record and the hub's release come before the PUT, so they write nothing.
// After the PUT the checks run from a taken name through other failures and unreadable answers to
// a refused row; later steps rely on rows the earlier ones let through, so the order matters.
int ChannelCommands::Write(Session& session, std::string_view channel, const ChannelWrite& write, bool set) {
    Shell& shell = session.Shell;
    // Decides whether the reach is told at the end: '' typed for the retention doesn't ask for it.
    const bool retention = Given(write.Retention);
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(channel, target, refusal)) return shell.Fail(*refusal);
    std::optional<json::Object> parameters;
    if (!TryParameters(write, parameters, refusal)) return shell.Fail(*refusal);

    json::Object spec;
    // The document sent carries the whole spec, so set has to start from the stored one; starting
    // empty would send just the options typed. Create starts from the empty object.
    if (set && !TryStored(session, target.Project.Value, target.Name, write.Retention, spec, refusal))
        return shell.Fail(*refusal);
    // The options go on last so that they win over the stored members. With a stored type http and
    // retention 30d, a set with --retention 0 sends type http and retention 0.
    Overlay(spec, write, parameters, write.Description);
    // Checked after the overlay because the sink may come from either side: --cloud-events without
    // --type is accepted on a set whose stored channel has a sink, and refused on a create.
    if (HasNoSink(spec)) {
        if (write.CloudEvents) {
            return shell.Fail(Refused(ExitCodes::kUsage,
                                      "--cloud-events needs a sink: give --type too, such as --type http."));
        }
        // Parameters and the content mode describe a sink, so they leave together with it. This is
        // how --type '' on a set also clears the stored parameters; it removes the empty type that
        // Overlay wrote as well.
        for (const std::string_view member : {"type", "parameters", "cloudEvents"}) spec.Remove(member);
    }
    std::optional<std::string> note;
    // Runs on the finished spec, since a content mode can come from the stored channel as well as
    // from the option.
    if (!TryWithoutLaterMembers(session, spec, write, note, refusal)) return shell.Fail(*refusal);

    TargetLine::Print(session, TargetLine::Compose(session.Server(), target.Project, std::nullopt,
                                                   std::nullopt, std::nullopt));
    // Goes to standard error, after the target line, so that json or yaml on standard output stays
    // one document.
    if (note) shell.Error.WriteLine(TerminalText::Visible(*note));

    RequestHeaders headers = session.Headers();
    // A create asks for the write to happen only if nothing holds the name, which leaves the
    // decision to the hub instead of to an earlier read that could be outdated. Set replaces what
    // is there, so it doesn't ask.
    headers.IfNoneMatch = !set;
    const ApiResponse reply = session.HubClient.Send(
        "PUT", Routes::Configuration(), DuvranClient::Yaml(Document(target.Project.Value, target.Name, spec)),
        headers, shell.Stop());
    // Has to come before the general failure check, which would otherwise report a taken name
    // without the command that helps.
    if (!set && Api::NameExists(reply, target.Name)) return shell.Fail(Exists(reply, target));
    if (!reply.Ok()) return session.Fail(reply);

    // A reply that isn't an array of rows is no answer to the write, not an empty one; the hub took
    // the write all the same.
    const std::optional<std::vector<ApplyResult>> read = ApplyResult::RowsOf(reply.Body);
    if (!read || read->empty()) return shell.Fail(ApiFailure::UnreadableAfterWrite(shell.Writes));
    // Each row answers the one document sent: a row that names another record is no result of this
    // write, and neither its line nor the reach it would lead to is this channel's.
    if (!AnswersChannel(reply.Body, target))
        return shell.Fail(ApiFailure::UnreadableAfterWrite(shell.Writes));
    const std::vector<ApplyResult>& rows = *read;
    const auto refused =
        std::find_if(rows.begin(), rows.end(), [](const ApplyResult& row) { return Rows::IsRefused(row); });
    if (refused != rows.end()) {
        // The other rows are printed first, because the refusal ends the command. With three rows
        // of which the second is refused, the first and third are printed and the second becomes
        // the error.
        if (rows.size() > 1) {
            std::vector<ApplyResult> others;
            for (auto row = rows.begin(); row != rows.end(); ++row) {
                // Compares positions, not outcomes, so just the first refused row is left out; a
                // second refused row is still printed among the others.
                if (row != refused) others.push_back(*row);
            }
            WriteRows(session, others);
        }
        return shell.Fail(Rows::Refusal(*refused, rows));
    }
    WriteRows(session, rows);
    // The reach is told when a retention was typed and a row says that something was created or
    // updated. Saving the same channel again changes nothing and tells nothing.
    if (retention && Changed(rows)) {
        WriteRetentionReach(session, target.Project.Value, target.Name, BuiltVersion(rows),
                            set ? "the new retention" : "the retention");
    }
    return Rows::SingleDocumentCode(rows);
}

// Checks the options against each other before any request and turns key=value texts into an
// object. On true, an unset result means that no parameter was typed; on false, refusal says why.
bool ChannelCommands::TryParameters(const ChannelWrite& write, std::optional<json::Object>& parameters,
                                    std::optional<CliError>& refusal) {
    parameters.reset();
    // True for --type '' alone. A missing --type isn't a contradiction here, since on a set the
    // stored channel may supply the sink.
    const bool noSink = write.Type && write.Type->empty();
    if (write.CloudEvents && noSink) {
        refusal = Refused(ExitCodes::kUsage, "--cloud-events can't be used with --type ''.");
        return false;
    }
    if (!write.Parameters || write.Parameters->empty()) return true;
    if (noSink) {
        refusal = Refused(ExitCodes::kUsage, "--param can't be used with --type ''.");
        return false;
    }
    json::Object made;
    for (const std::string& parameter : *write.Parameters) {
        // Splits at the first equals sign, so a value may contain more of them: filter=a=b gives
        // the key filter and the value a=b. The text url= gives url the empty value, while =x and
        // url are refused.
        const std::size_t equals = parameter.find('=');
        if (equals == std::string::npos || equals == 0) {
            refusal = Refused(ExitCodes::kUsage,
                              "--param '" + parameter +
                                  "' must be key=value, such as url=" + std::string(kExampleWebhook) + ".");
            return false;
        }
        // Set keeps a repeated key where it first stood, with its last value.
        made.Set(std::string_view(parameter).substr(0, equals),
                 json::Value::String(std::string_view(parameter).substr(equals + 1)));
    }
    parameters = std::move(made);
    return true;
}

// Reads the stored integration and rebuilds from it the spec a document would hold, for Overlay to
// change. It writes nothing. On false, refusal is set and spec isn't to be used.
bool ChannelCommands::TryStored(Session& session, std::string_view project, std::string_view name,
                                const std::optional<std::string>& retention, json::Object& spec,
                                std::optional<CliError>& refusal) {
    const std::string qualified = std::string(project) + "/" + std::string(name);
    const ApiResponse reply = session.HubClient.Get(Routes::Integration(project, name), session.Shell.Stop());
    if (!reply.Ok()) {
        CliError failure = session.Failure(reply);
        // Only "not found" is reworded with a create command. Other failures, such as a refused
        // sign-in, don't show that the channel is missing and are passed on as they are.
        if (failure.ExitCode != ExitCodes::kNotFound) {
            refusal = std::move(failure);
            return false;
        }
        std::string create = ShellWords::Line({"duvran", "channel", "create", qualified});
        // A typed retention is carried into the suggested command, so that running it as printed
        // doesn't lose that choice.
        if (Given(retention)) create += " " + ShellWords::Line({"--retention", *retention});
        refusal = Refused(ExitCodes::kNotFound, "Channel '" + qualified + "' doesn't exist.", std::nullopt,
                          Fix{"To create it, run:", std::move(create)});
        return false;
    }
    const StoredRecord current = StoredRecord::Of(
        session, reply, RecordShape::Integration({.name = std::string(name), .project = std::string(project)}));
    if (current.Refusal()) {
        refusal = current.Refusal();
        return false;
    }
    const json::Value& stored = current.Spec();
    const std::string type = JsonRows::Text(stored, "type");
    // Without this check, the PUT would send an integration of another type as a channel document.
    if (type != kChannelKind) {
        refusal = Refused(
            ExitCodes::kRefused,
            "'" + qualified + "' isn't a channel: it's an integration of type '" + type + "'.", std::nullopt,
            Fix{"To see it, run:", ShellWords::Line({"duvran", "describe", "integration", qualified})});
        return false;
    }
    const json::Object& members = stored.AsObject();
    const json::Value* source = members.Find("source");
    // The spec starts as a copy of the stored source, or empty when there is none, and the
    // declared members are laid over it below. Its sourceDigest is dropped so that it isn't sent
    // back as part of the spec.
    spec = source && source->IsObject() ? source->AsObject() : json::Object();
    spec.Remove("sourceDigest");
    for (const std::string_view key : Declarations::Keys) {
        if (key == "version") continue;
        const json::Value* value = members.Find(key);
        // A missing or null member is skipped instead of written, so a value that came from source
        // under the same key stays. The same goes for values that DocumentValue leaves out.
        if (value == nullptr || value->IsNull() || value->IsUndefined()) continue;
        if (auto written = DocumentValue(key, *value)) spec.Set(key, std::move(*written));
    }
    return true;
}

// Turns one stored member into the form a document uses; no value means that the member is left
// out of the document. Empty objects and arrays are left out whatever their name.
std::optional<json::Value> ChannelCommands::DocumentValue(std::string_view name, const json::Value& value) {
    if ((value.IsObject() && value.AsObject().empty()) || (value.IsArray() && value.AsArray().empty()))
        return std::nullopt;
    if (name == "requirements") {
        // Stored as {identifier, value} items; a document names them as a map.
        if (!value.IsArray()) return std::nullopt;
        json::Object requirements;
        for (const json::Value& item : value.AsArray()) {
            if (!item.IsObject()) continue;
            const json::Value* given = item.AsObject().Find("value");
            // For example, the item with identifier memory and value 512 becomes the entry memory:
            // 512. An item without a value keeps its key with null, so the requirement itself
            // isn't lost.
            requirements.Set(JsonRows::Text(item, "identifier"),
                             given && !given->IsUndefined() ? *given : json::Value::Null());
        }
        return json::Value(std::move(requirements));
    }
    if (name == "description") {
        if (!value.IsString() || value.AsString().empty()) return std::nullopt;
        return value;
    }
    return value;
}

// Writes over the spec those members whose option was typed and leaves the rest. The test is
// whether the option is set, not whether it has text, so --description '' replaces a stored
// description with the empty text.
void ChannelCommands::Overlay(json::Object& spec, const ChannelWrite& write,
                              const std::optional<json::Object>& parameters,
                              const std::optional<std::string>& description) {
    if (write.Type) spec.Set("type", json::Value::String(*write.Type));
    // Replaces the whole stored map and doesn't merge: with url and method stored, a set with
    // --param url=x leaves url alone.
    if (parameters) spec.Set("parameters", json::Value(*parameters));
    if (write.CloudEvents) spec.Set("cloudEvents", json::Value::String(*write.CloudEvents));
    if (description) spec.Set("description", json::Value::String(*description));
    if (write.Retention) spec.Set("retention", json::Value::String(*write.Retention));
}

// Keeps the content mode away from a hub too old for it. A mode asked for on the command line is
// refused, while one that was merely stored is removed with a note, so an unrelated change can
// still be saved.
bool ChannelCommands::TryWithoutLaterMembers(Session& session, json::Object& spec, const ChannelWrite& write,
                                             std::optional<std::string>& note,
                                             std::optional<CliError>& refusal) {
    note.reset();
    // Returns before the hub's release is read when the spec has no content mode, so other writes
    // don't depend on that reading.
    if (!Given(write.CloudEvents) && spec.Find("cloudEvents") == nullptr) return true;
    Session::HubReleaseReply hub = session.ReadHubRelease();
    if (hub.Error) {
        refusal = std::move(hub.Error);
        return false;
    }
    // A hub that reports no release falls through and is treated as an older one.
    if (hub.Release && *hub.Release >= kCloudEventsRelease) return true;
    if (Given(write.CloudEvents)) {
        refusal = Refused(ExitCodes::kUsage,
                          "The CloudEvents content mode can't be set: this installation runs " +
                              std::string(kBeforeCloudEvents) + ".",
                          std::vector<std::string>{"Upgrade Duvran to set it."});
        return false;
    }
    spec.Remove("cloudEvents");
    note = "This installation runs " + (hub.Version ? *hub.Version : std::string(kBeforeCloudEvents)) +
           ", which has no CloudEvents content mode, so the channel will be saved without it.";
    return true;
}

// Builds the document in a fixed member order. The metadata comes from the target the user typed,
// not from the stored record, so the document names the same channel that AnswersChannel later
// looks for in the reply.
std::string ChannelCommands::Document(std::string_view project, std::string_view name,
                                      const json::Object& spec) {
    json::Object document;
    document.Append("apiVersion", json::Value::String("duvran/v1"));
    document.Append("kind", json::Value::String(kChannelKind));
    document.Append("metadata", json::Value(json::Object{{"name", json::Value::String(name)},
                                                         {"project", json::Value::String(project)}}));
    document.Append("spec", json::Value(spec));
    return YamlText::Write(json::Value(std::move(document)));
}

// Prints the told rows as lines in every format, then for json and yaml one record on standard
// output.
void ChannelCommands::WriteRows(Session& session, std::span<const ApplyResult> rows) {
    console::TextWriter& lines = session.Lines();
    for (const ApplyResult& row : Rows::Told(rows)) lines.WriteLine(Rows::Line(row, false));
    const OutputFormat format = session.Invocation.Format;
    if (format == OutputFormat::Table) return;
    for (const ApplyResult& row : rows) {
        // Warnings have been told as lines, so the record is the first row that isn't one.
        // Returning after it keeps the output a single document; if the rows are all warnings, no
        // record is printed.
        if (row.outcome == "warning") continue;
        Records::Write(session.Shell.Out, DuvranClient::Write(row), format, contracts::RedactAs<ApplyResult>);
        return;
    }
}

// Any other outcome counts as no change, including one this code doesn't know.
bool ChannelCommands::Changed(std::span<const ApplyResult> rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ApplyResult& row) {
        return row.outcome == "created" || row.outcome == "updated";
    });
}

// Takes the first version that isn't empty, in the order the hub sent the rows. None means the
// reach is told without a built version.
std::optional<std::string> ChannelCommands::BuiltVersion(std::span<const ApplyResult> rows) {
    for (const ApplyResult& row : rows) {
        if (row.version && !row.version->empty()) return row.version;
    }
    return std::nullopt;
}

}  // namespace duvran::cli
