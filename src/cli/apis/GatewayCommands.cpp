/*
 * Registers the gateway commands and carries out the ones that list, describe, compare and delete.
 * A describe in table format also reads the instance reports, and Print joins them to the gateway
 * by name and to its certificates by hostname. Documents stay JSON nodes throughout, read through
 * small helpers that take a missing member as absent, so an incomplete document still fills its
 * row or detail. For JSON and YAML the same documents are redacted before they are written.
 */
#include "cli/apis/GatewayCommands.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/apis/ApimInstanceCommands.h"
#include "cli/apis/GatewayRules.h"
#include "cli/apis/GatewayWrites.h"
#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/fleet/GatewayInstances.h"
#include "cli/kit/Api.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/resolution/DeletedRecords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/api/Document.h"
#include "contracts/api/Gateways.h"
#include "contracts/grammars/Wording.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {

namespace {

using GatewayDocument = contracts::Document<contracts::GatewaySpec>;

// Gives null for a null node, a node that isn't an object and a missing member alike, so calls can
// be nested, as in the lookup of a report's status and then its tables. The pointer leads into the
// given node and lasts no longer than it.
const json::Value* Member(const json::Value* node, std::string_view name) {
    return node != nullptr && node->IsObject() ? node->AsObject().Find(name) : nullptr;
}

// A member that is missing or isn't an array counts as 0.
std::size_t Count(const json::Value* node, std::string_view name) {
    const json::Value* list = Member(node, name);
    return list != nullptr && list->IsArray() ? list->AsArray().size() : 0;
}

// Puts a default word in the place of an empty text, which is how the readers below show a setting
// the document leaves out.
std::string Or(std::string text, std::string_view fallback) {
    return text.empty() ? std::string(fallback) : std::move(text);
}

std::vector<std::string> Items(const json::Value& node, std::string_view name) {
    return JsonRows::Items(node, name);
}

// Gateway documents are read as JSON nodes, as the table reads them, in every format: a member of
// another kind is none there, and refuses nothing.
constexpr contracts::Redaction kAsNodes = contracts::RedactNodes<GatewayDocument>;

// The gateway documents as the user reads them in JSON or YAML: never with a key. A body that is
// not a JSON object throws json::JsonError.
void PrintRedacted(Session& call, std::string_view body) {
    // Parsing comes first, so a bad body throws before output has begun. The redaction changes the
    // parsed value in place and has to run before Write.
    json::Value shown = JsonRows::Document(body);
    kAsNodes(shown);
    Records::Write(call.Shell.Out, shown, call.Invocation.Format);
}

// Builds the cells in the order of the column names in ListOf, which are matched by position.
std::vector<std::string> RowOf(const json::Value& document) {
    const json::Value& spec = JsonRows::Spec(document);
    const json::Value* status = Member(&document, "status");
    // Named as identity names a gateway: its id, else its name.
    static const RecordShape kNamed = RecordShape::Of("gateway", {});
    // The settings come from the spec and the two counts from the status, so a gateway without a
    // status shows 0 for both. An empty servedBy means the hub.
    return {kNamed.NameOf(document),
            JsonRows::Text(spec, "environment"),
            JsonRows::List(spec, "hostnames"),
            Or(JsonRows::Text(spec, "servedBy"), "hub"),
            JsonRows::Flag(spec, "default") ? "yes" : "no",
            GatewayRules::Reachable(spec),
            std::to_string(Count(status, "apis")),
            std::to_string(Count(status, "subscriptions"))};
}

// A missing date and one that doesn't parse both show as "-", so one odd certificate doesn't stop
// the rest from being listed.
std::string ExpiresOf(const json::Value& certificate) {
    const auto text = JsonRows::OptionalText(certificate, "expires");
    if (!text) return "-";
    const auto moment = ParseIsoMoment(*text);
    return moment ? Cells::Day(moment) : "-";
}

// One pass over the certificates fills the certificate table, the sentences and the table of what
// the instances hold. Output starts after the loop, which keeps the three parts whole and in
// order.
void WriteCertificates(Shell& shell, const json::Value& document, std::span<const json::Value> reports) {
    const auto certificates = GatewayInstances::Certificates(&document);
    if (certificates.empty()) return;
    Table table({"hostname", "state", "source", "expires"});
    std::vector<std::string> sentences;
    Table served({"instance", "hostname", "fingerprint"});
    for (const json::Value* certificate : certificates) {
        const std::string hostname = JsonRows::Text(certificate, "hostname");
        const auto state = JsonRows::OptionalText(certificate, "state");
        table.Add({hostname, Cells::Capitalized(contracts::CertificateStates::InWords(state)),
                   JsonRows::Text(certificate, "sourceLabel"), ExpiresOf(*certificate)});
        // Set aside here and written under the table, in the order of the certificates; one
        // without a sentence adds no line.
        if (std::string sentence = JsonRows::Text(certificate, "sentence"); !sentence.empty()) {
            sentences.push_back(TerminalText::VisibleLines(sentence));
        }
        for (const json::Value& report : reports) {
            const json::Value* list = Member(Member(&report, "status"), "certificates");
            if (list == nullptr || !list->IsArray()) continue;
            for (const json::Value& held : list->AsArray()) {
                // An absent hostname compares unequal to a text, even an empty one, so a held
                // certificate without a hostname is passed over.
                if (JsonRows::OptionalText(&held, "hostname") != hostname) continue;
                served.Add(
                    {GatewayInstances::NameOf(report), hostname, JsonRows::Text(&held, "fingerprint")});
                // The first match ends the search, so an instance gets at most one row per
                // certificate listed here.
                break;
            }
        }
    }
    shell.Out.WriteLine("");
    shell.Out.WriteLine("CERTIFICATES");
    table.Write(shell.Out, shell.Error, false, false);
    if (!sentences.empty()) {
        shell.Out.WriteLine("");
        for (const auto& sentence : sentences) shell.Out.WriteLine(sentence);
    }
    // When no instance reports a matching certificate, the section is left out, heading included.
    if (served.RowCount() == 0) return;
    shell.Out.WriteLine("");
    shell.Out.WriteLine("SERVED CERTIFICATES");
    served.Write(shell.Out, shell.Error, false, false);
}

// A failed reply is reported before its body is looked at, and the body has to read as a gateway
// before the output format is considered. Both formats therefore fail in the same way on a bad
// reply.
int DescribeOf(Session& call, const std::string& name) {
    const ApiResponse reply = call.HubClient.Get(Routes::Gateway(name), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    if (!RecordShape::Of("gateway", {.id = name}).WithoutSpec().Read(reply.Body))
        return call.Shell.Fail(ApiFailure::UnreadableReply());
    if (call.Invocation.Format != OutputFormat::Table) {
        // A reply that is not one gateway document is no reply to print: it fails as unreadable.
        PrintRedacted(call, reply.Body);
        return ExitCodes::kSuccess;
    }
    const json::Value document = JsonRows::Document(reply.Body);
    // Read for the table alone: JSON and YAML show the gateway document without the instances.
    const std::vector<json::Value> reports = GatewayInstances::Reports(call);
    GatewayCommands::Print(call.Shell, name, document, reports);
    return ExitCodes::kSuccess;
}

// Settles the environment filter first, then picks between writing documents and filling a table.
// Both use the same route, so each format lists the same gateways.
int ListOf(Session& call) {
    ResolvedEnvironment environment;
    std::optional<CliError> ignored;
    std::optional<std::string> filter;
    // An environment that can't be settled is no failure here. The error is dropped, the filter
    // stays empty and the gateways of all environments are asked for.
    if (call.TryEnvironment(environment, ignored)) filter = environment.Value.Value;
    std::string route(Routes::kGateways);
    if (filter) {
        const std::array<QueryPair, 1> query{QueryPair{"environment", *filter}};
        route = Routes::WithQuery(Routes::kGateways, query);
    }
    if (call.Invocation.Format != OutputFormat::Table) {
        // Each row written as its page arrives, without its secrets; the listing goes on past a row
        // that is no object, as the table does.
        return call.ReadRows(route, {}, kAsNodes, Session::NonObjectRows::LeftOut);
    }
    // The message for an empty list names the environment when a filter was sent, so that an empty
    // result isn't taken to mean there are no gateways at all. The lambda wraps RowOf in an
    // optional because that is what the listing takes; it gives a row for each item.
    return Api::List(
        call, route,
        {"name", "environment", "hostnames", "served by", "default", "reachable", "apis", "subscriptions"},
        [](const json::Value& item) -> std::optional<std::vector<std::string>> { return RowOf(item); },
        filter ? "No gateways found in environment " + *filter + "." : "No gateways found.", kAsNodes);
}

int DiffOf(Session& call, const std::string& gateway, const std::string& other) {
    // Prints the comparison for readers; call.Read gets it together with the redaction and the
    // kind of JSON value expected.
    const auto print = [&](std::string_view body) {
        // A comparison that does not read is no "no differences": it is the unreadable reply.
        const json::Value differences = json::Parse(body);
        // All entries are checked before a line is written, so a bad one can't leave half a table
        // behind.
        for (const json::Value& difference : differences.AsArray()) {
            if (!difference.IsObject()) throw json::JsonError("A difference must be a JSON object.");
        }
        if (differences.AsArray().empty()) {
            call.Shell.Out.WriteLine(
                TerminalText::Visible("No differences between " + gateway + " and " + other + "."));
            return ExitCodes::kSuccess;
        }
        // The headings follow the arguments, with "left" under the first gateway and "right" under
        // the other. The route below names them in the same order; swapping them in one place
        // would put the values under the wrong gateway.
        Table table({"field", gateway, other});
        for (const json::Value& difference : differences.AsArray()) {
            table.Add({JsonRows::Text(difference, "field"), JsonRows::Text(difference, "left"),
                       JsonRows::Text(difference, "right")});
        }
        table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, false);
        return ExitCodes::kSuccess;
    };
    return call.Read(Routes::GatewayDiff(gateway, other), print,
                     contracts::RedactEachAs<contracts::GatewayDifference>,
                     json::Value::Kind::Array);
}

// The server is printed before the question, so the user knows which one the answer applies to.
// The delete request is sent after Confirmation has let the run go on.
int DeleteOf(const TreeOptions& options, Session& call, const std::string& name) {
    TargetLine::PrintServer(call);
    const bool yes = CommonOptions::Read(call.Parse, *options.Common.Yes);
    const auto stop = Confirmation::Stopped(
        call.Shell,
        Confirmation::Ask(call.Shell, "Deleting gateway '" + name + "' stops serving its hostnames.",
                          "Delete it?", yes));
    if (stop.Stopped) return stop.ExitCode;
    WrittenAddress address;
    address.Name = name;
    return Api::Delete(call, Routes::Gateway(name), "gateway", name, address,
                       RecordShape::Of("gateway", {.id = name}));
}

// Gives a command its required name argument and passes the parsed name to a plain function. The
// lambda holds the argument by shared pointer, since it runs after this function has returned. A
// verb that needs TreeOptions as well, such as DeleteOf, doesn't fit this signature.
std::shared_ptr<cmdline::Command> NamedVerb(std::shared_ptr<cmdline::Command> command, TreeOptions& options,
                                            Shell& shell, int (*verb)(Session&, const std::string&)) {
    auto name = Verb::Required("name", "The gateway.", Verb::Place::Name);
    command->Add(name);
    return CommandActions::OnServer(command, options, shell,
                                    [name, verb](Session& call, const cmdline::ParseResult& parse) {
                                        return verb(call, parse.GetValue(*name));
                                    });
}

}  // namespace

void GatewayCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                            Shell& shell) {
    // Checked before the first Add, so a missing group throws while the command tree is still
    // unchanged.
    if (!groups.Get || !groups.Describe || !groups.Delete || !groups.Create)
        throw std::invalid_argument("groups");
    auto gateway = Verb::Named("gateway", "Create and change gateways.");
    gateway->Add(GatewayWrites::Create(options, shell, "create"));
    gateway->Add(GatewayWrites::Set(options, shell));
    gateway->Add(Diff(options, shell));
    root.Add(gateway);
    // Create is called a second time under another name, so "gateway create" and "create gateway"
    // are two command objects built by the same function.
    groups.Create->Add(GatewayWrites::Create(options, shell, "gateway"));
    groups.Get->Add(List(options, shell));
    groups.Get->Add(ApimInstanceCommands::List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
}

std::shared_ptr<cmdline::Command> GatewayCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("gateways", "List the gateways.", {"gateway"});
    return CommandActions::OnServer(command, options, shell,
                                    [](Session& call, const cmdline::ParseResult&) { return ListOf(call); });
}

std::shared_ptr<cmdline::Command> GatewayCommands::Describe(TreeOptions& options, Shell& shell) {
    return NamedVerb(
        Verb::Named("gateway", "Show a gateway with its rules, certificates and what uses it.", {"gateways"}),
        options, shell, DescribeOf);
}

std::shared_ptr<cmdline::Command> GatewayCommands::Diff(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("diff", "Compare the rules of two gateways.");
    auto gateway = Verb::Required("gateway", "One gateway.", Verb::Place::Name);
    auto other = Verb::Required("other", "The gateway to compare it with.", Verb::Place::Name);
    command->Add(gateway);
    command->Add(other);
    return CommandActions::OnServer(command, options, shell,
                                    [gateway, other](Session& call, const cmdline::ParseResult& parse) {
                                        return DiffOf(call, parse.GetValue(*gateway), parse.GetValue(*other));
                                    });
}

std::shared_ptr<cmdline::Command> GatewayCommands::Delete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("gateway", "Delete a gateway.", {"gateways"});
    auto name = Verb::Required("name", "The gateway.", Verb::Place::Name);
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The handler keeps this address and uses it when the command runs, so the TreeOptions object
    // has to outlive the command.
    const TreeOptions* tree = &options;
    return CommandActions::OnServer(command, options, shell,
                                    [tree, name](Session& call, const cmdline::ParseResult& parse) {
                                        return DeleteOf(*tree, call, parse.GetValue(*name));
                                    });
}

// Gathers what the instances say about this gateway first, because the detail block has a line for
// it, then writes that block, the authorities and the certificates in turn. Absent settings appear
// as the words "hub", "none" or "automatic".
void GatewayCommands::Print(Shell& shell, std::string_view name, const json::Value& document,
                            std::span<const json::Value> reports) {
    const json::Value& spec = JsonRows::Spec(document);
    const json::Value* status = Member(&document, "status");
    std::vector<std::string> served;
    for (const json::Value& report : reports) {
        const json::Value* tables = Member(Member(&report, "status"), "tables");
        if (tables == nullptr || !tables->IsArray()) continue;
        for (const json::Value& table : tables->AsArray()) {
            // A report may list tables of several gateways. The first one for this gateway is
            // described and ends the search, so an instance appears once; a table without a
            // gateway name never matches.
            if (JsonRows::OptionalText(&table, "gateway") != name) continue;
            served.push_back(Served(report, table, name));
            break;
        }
    }
    std::string instances;
    for (const auto& text : served) instances += (instances.empty() ? "" : ", ") + text;
    // Stays null when the spec has no such member. The mode then reads as empty and shows "none",
    // and the same pointer goes on to WriteAuthorities.
    const json::Value* clientCertificate = Member(&spec, "clientCertificate");
    Detail detail;
    detail.Add("gateway", name)
        .Add("ID", JsonRows::Text(document, "uid"))
        .Add("display name", JsonRows::Text(spec, "displayName"))
        .Add("environment", JsonRows::Text(spec, "environment"))
        .Add("default", JsonRows::Flag(spec, "default") ? "yes" : "no")
        .Add("served by", Or(JsonRows::Text(spec, "servedBy"), "hub"))
        .Add("projects", ProjectsOf(document))
        .Add("entrances", std::span<const std::string>(Items(spec, "entrances")))
        .Add("networks", std::span<const std::string>(Items(spec, "networks")))
        .Add("client certificate", Or(JsonRows::Text(clientCertificate, "mode"), "none"))
        .Add("limits", GatewayRules::LimitsSentence(&spec))
        .Add("upstreams",
             std::span<const std::string>(JsonRows::Items(Member(&spec, "upstreams"), "networks")))
        .Add("max request size", JsonRows::Text(spec, "maxRequestSize"))
        .Add("certificate source", Or(JsonRows::Text(spec, "certificateSource"), "automatic"))
        .Add("relay from", std::span<const std::string>(Items(spec, "relayFrom")))
        .Add("reach", JsonRows::Text(status, "reach"))
        .Add("instances", Or(instances, "none"))
        .AddRows("APIs", JsonRows::Items(status, "apis"))
        .AddRows("subscriptions", JsonRows::Items(status, "subscriptions"));
    detail.Write(shell.Out);
    GatewayRules::WriteAuthorities(shell, clientCertificate);
    WriteCertificates(shell, document, reports);
}

// Joins the projects named in the spec with the deleted ones still recorded in the status, the
// deleted ones last. When neither gives a name, the gateway is shown as open to "any".
std::string GatewayCommands::ProjectsOf(const json::Value& document) {
    std::vector<std::string> projects = JsonRows::Items(JsonRows::Spec(document), "projects");
    const json::Value* status = Member(&document, "status");
    // DeletedRecords::Of is given an optional value, so the status is copied into one. It stays a
    // named local for the length of the loop.
    const std::optional<json::Value> held =
        status != nullptr ? std::optional<json::Value>(*status) : std::nullopt;
    for (const auto& [kind, uid] : DeletedRecords::Of(held)) {
        // Deleted records of other kinds may be in the same list and are left out of the projects.
        if (kind == "project") projects.push_back(contracts::DeletedBindings::Text(kind, uid));
    }
    std::string text;
    for (const auto& project : projects) {
        // Skipped so that no stray comma appears: "a", "" and "b" give "a, b". A list of nothing
        // but empty names ends as "any" too.
        if (project.empty()) continue;
        text += (text.empty() ? "" : ", ") + project;
    }
    return Or(text, "any");
}

// Describes one instance's table as the instance name and its state in brackets. An offline
// instance at revision 7 that also lags gives "(revision 7, offline, behind)" after its name.
std::string GatewayCommands::Served(const json::Value& report, const json::Value& table,
                                    std::string_view name) {
    std::string parts = "revision " + JsonRows::Text(table, "revision");
    if (!JsonRows::Flag(report, "online")) parts += ", offline";
    // The behind list belongs to the whole instance and can name other gateways, so the word is
    // added just for an entry of this gateway, and once even if it is listed twice.
    if (const json::Value* behind = Member(&report, "behind"); behind != nullptr && behind->IsArray()) {
        for (const json::Value& entry : behind->AsArray()) {
            if (JsonRows::OptionalText(&entry, "gateway") == name) {
                parts += ", behind";
                break;
            }
        }
    }
    // The reason goes last because it is free text and may hold commas of its own.
    if (std::string refused = JsonRows::Text(table, "refused"); !refused.empty())
        parts += ", refused: " + refused;
    return GatewayInstances::NameOf(report) + " (" + parts + ")";
}

}  // namespace duvran::cli
