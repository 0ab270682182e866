/*
 * Builds the rename verb, whose subcommands all end in the one Rename template: check the new
 * name, send a PATCH to the record's route, word a taken name, then print the result. Kinds differ
 * in how the first argument becomes a route and a shown name: OfInstallation takes a bare name,
 * InProject resolves project/name, and EntityType and Channel add checks of their own before the
 * PATCH. Where a template takes both T and Spec, T is how the reply is read for the result line
 * and Spec is the shape whose secrets are redacted when the reply is printed as data.
 */
#include "cli/client/HttpStatus.h"
#include "cli/start/RenameCommands.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/context/ServerAddress.h"
#include "cli/kit/Api.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/Verb.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/Gateways.h"
#include "contracts/api/RecordRename.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/Roles.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/specs/EntityStorePolicySpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/ProjectSpec.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::Document;
using contracts::Renamed;


// The details of the result line drawn from the whole reply, when a kind words them its own way.
template <class T>
using DetailsOf = std::function<std::vector<std::string>(const Renamed<T>& reply)>;
// The kind word of the result line drawn from the renamed document; none keeps the kind's own.
template <class T>
using KindOf = std::function<std::optional<std::string>(const Document<T>& renamed)>;

using RouteOfName = std::string (*)(std::string_view name);
using RouteInProject = std::string (*)(std::string_view project, std::string_view name);

// A suggested command built from words that may come from outside (the hub, the context file, the
// command line): each word terminal-safe, then quoted.
std::string CommandLine(std::initializer_list<std::string_view> words) {
    std::vector<std::string> safe;
    safe.reserve(words.size());
    for (std::string_view word : words) safe.push_back(TerminalText::Visible(word));
    return ShellWords::Line(std::span<const std::string>(safe));
}

// Makes the Qualify of kinds inside a project: for project "shop", the new name "orders" becomes
// "shop/orders". The closure owns its copy of the project, so it doesn't depend on the Target it
// was made from.
std::function<std::string(std::string_view)> InProjectOf(std::string project) {
    return
        [project = std::move(project)](std::string_view name) { return project + "/" + std::string(name); };
}

// The Qualify of kinds outside any project, where the name is already the whole of what messages
// show.
std::string Itself(std::string_view name) {
    return std::string(name);
}

// The reply read as the rename's record, in every format, through the redaction of the record it
// renamed (`Spec`) and as the reply the line is made of: one that doesn't read ends the run as the
// reply that doesn't read, the change applied. With json or yaml it is printed as read; else the
// result line, the hub's references, the contexts that still name the old name and the warnings.
// The hub always sends the renamed record; a reply that reads without one took all the same, and
// its line is made of what was sent.
template <class T, class Spec>
void PrintRenamed(Session& call, const ApiResponse& reply, std::string_view kind, std::string_view shown,
                  std::string_view newName, const DetailsOf<T>& detailsOf, const KindOf<T>& kindOf) {
    // A rename answered without a body (204) took, and holds no document to print.
    const bool answered = !text::Trim(reply.Body).empty();
    // Stays default-constructed when there is no body, so the code below needs no separate path:
    // it finds no record, and the line falls back to what was sent.
    Renamed<T> renamed{};
    json::Value printed;
    if (answered) {
        printed = json::Parse(reply.Body);
        // The body is read twice, into a JSON tree for printing and into a typed reply for the
        // line. The redaction has to come before the tree is written, and it goes by Spec because
        // a T of raw JSON can't say which members are secret.
        contracts::RedactAs<Renamed<Spec>>(printed);
        renamed = DuvranClient::Read<Renamed<T>>(reply.Body);
    }
    if (call.Invocation.Format != OutputFormat::Table) {
        // With json or yaml, a rename answered without a body prints nothing at all, and the hints
        // about references and contexts below are left to the table format.
        if (answered) Records::Write(call.Shell.Out, printed, call.Invocation.Format);
        return;
    }

    std::string unexpected;
    const Document<T>* document = renamed.RenamedRecord(unexpected);
    // Without a document, or when kindOf gives nothing, the line keeps the kind that the caller
    // passed.
    std::optional<std::string> word = kindOf && document ? kindOf(*document) : std::nullopt;
    std::vector<std::optional<std::string>> details;
    // Details worded by the kind replace the ID and the revision together; they aren't added to
    // them.
    if (detailsOf && document) {
        for (auto& detail : detailsOf(renamed)) details.emplace_back(std::move(detail));
    } else {
        // The ID comes first and is dropped when missing or empty, so the line doesn't show a bare
        // "ID ". The revision is taken from the response and not from the document, which makes it
        // usable without one.
        if (document && document->uid && !document->uid->empty())
            details.emplace_back("ID " + *document->uid);
        details.push_back(Written::Revision(reply.Revision));
    }
    // The view points into word, which has to stay alive until the line is written.
    Written::Line(call, word ? std::string_view(*word) : kind, shown, "renamed to " + std::string(newName),
                  details);

    Shell& shell = call.Shell;
    for (const auto& reference : contracts::Present(renamed.references)) {
        const std::string detail = reference.detail.value_or("");
        // A reference with details is printed as a lead-in with those texts under it; one without
        // is a plain paragraph. That paragraph is written directly, so the hub's text is made
        // terminal-safe here.
        if (reference.details && !reference.details->empty()) {
            shell.Suggest(shell.Out, detail, contracts::TextsOf(reference.details));
        } else {
            shell.Out.Write("\n" + TerminalText::Visible(detail) + "\n");
        }
    }
    // Takes the caller's kind and not the word drawn from the document, since ContextsNaming
    // matches exactly "project" and "environment". For those two kinds the shown name is the bare
    // old name, which is the form the contexts are compared with.
    for (const Fix& fix : RenameCommands::ContextsNaming(call, kind, shown, newName))
        shell.Suggest(shell.Out, fix.LeadIn, {fix.Command});
    // Warnings come last, after the result line and the hints. Each text is split into its
    // message, commands and extra lines before it is labelled.
    for (const auto& warning : contracts::TextsOf(renamed.warnings)) {
        const Shell::SaidParts said = Shell::Said(warning);
        shell.Labelled(Shell::kWarning, said.Message, said.Commands, said.Extra, {});
    }
}

// The refusal of a new name that isn't a valid name: the words' own, so refused before any request.
std::optional<CliError> NewNameRefusal(std::string_view newName) {
    if (contracts::DocumentNames::IsValid(newName)) return std::nullopt;
    return CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(newName));
}

// The rename itself: the new name checked, one PATCH, a taken name refused in our words. The reply
// is read with T as its spec, and printed with json or yaml through the redaction of the record it
// renamed (`Spec`), which may hold a secret where T is raw JSON.
template <class T, class Spec = T>
int Rename(Session& call, std::string_view kind, std::string_view route, std::string_view shown,
           std::string_view newName, const RenameCommands::Taken& taken, const DetailsOf<T>& detailsOf = {},
           const KindOf<T>& kindOf = {}) {
    // Repeated here although Channel checks earlier: for the other kinds this is the only check
    // before the PATCH.
    if (auto refusal = NewNameRefusal(newName)) return call.Shell.Fail(*refusal);
    const std::string body = DuvranClient::Write(contracts::RecordRename{std::string(newName)});
    const ApiResponse reply =
        call.HubClient.Send("PATCH", route, DuvranClient::Json(body), call.Headers(), call.Shell.Stop());

    // The refusals show the name in the form the user would type it: noun "API", project "shop"
    // and new name "orders" give "API 'shop/orders'". The PATCH body and the NameExists test use
    // the bare "orders".
    const std::string qualified = taken.Qualify(newName);
    const std::string what = taken.Noun + " '" + qualified + "'";
    // Two kinds of reply mean a taken name. This one can lead to the record that holds it, so the
    // refusal comes with a describe command; the test has to come before the general handling of
    // conflicts.
    if (Api::NameExists(reply, newName)) {
        const auto existing = JsonRows::One(reply.Body);
        // The body may hold the record that has the name. If that record names an environment, the
        // command gets --env with it; a body that can't be read, or one without an environment,
        // gives the shorter command.
        const std::string environment = JsonRows::Text(existing ? &*existing : nullptr, "environment");
        const std::string command =
            environment.empty()
                ? CommandLine({"duvran", "describe", taken.Kind, qualified})
                : CommandLine({"duvran", "describe", taken.Kind, qualified, "--env", environment});
        return call.Shell.Fail(Api::ExistsRefusal(what, Fix{"To see it, run:", command}));
    }
    // The other taken-name reply carries only a code, so there is nothing to describe and the
    // advice is to choose another name. A conflict with a different code falls through to the
    // handling of ordinary replies.
    if (reply.Status == HttpStatus::kConflict) {
        if (auto refusal = DuvranClient::Refusal(reply.Body); refusal && refusal->code == "name_taken") {
            return call.Shell.Fail(CliError(ExitCodes::kConflict, what + " already exists.",
                                            std::vector<std::string>{"Choose another name."}));
        }
    }
    // Replies not refused above end here, whether the rename took or failed. The printing is
    // passed as a callback holding references to this function's arguments and locals, so it must
    // not be kept beyond the call.
    WriteEnd end(call);
    end.Took(reply, [&] { PrintRenamed<T, Spec>(call, reply, kind, shown, newName, detailsOf, kindOf); });
    return end.End();
}

using Body = std::function<int(Session& call, const std::string& name, const std::string& newName)>;

// A subcommand of rename: its two arguments, --reason, and the body run on the hub.
std::shared_ptr<cmdline::Command> Subcommand(TreeOptions& options, Shell& shell, cmdline::SymbolText name,
                                             cmdline::SymbolText description,
                                             std::initializer_list<cmdline::SymbolText> aliases,
                                             cmdline::SymbolText argument, std::string argumentDescription,
                                             std::string newNameDescription, Body body) {
    auto command = Verb::Named(std::move(name), std::move(description), aliases);
    // The parse result looks values up by the argument objects themselves, which is why the action
    // captures the same two pointers that are added to the command.
    auto first = Verb::Required(std::move(argument), std::move(argumentDescription), Verb::Place::Name);
    auto second = Verb::Required("new-name", std::move(newNameDescription), Verb::Place::Name);
    command->Add(first);
    command->Add(second);
    // The option object is the shared one from the common options, so the code that reads --reason
    // finds it here as it does on other commands.
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell,
        [first, second, body = std::move(body)](Session& call, const cmdline::ParseResult& parse) {
            return body(call, parse.GetValue(*first), parse.GetValue(*second));
        });
}

// Shows which server, and which project if there is one, the rename is about to act on. Callers
// print it before the PATCH, so it is on screen even when the rename is then refused.
void PrintTarget(const Session& call, const std::optional<Sourced>& project) {
    TargetLine::Print(call,
                      TargetLine::Compose(call.Server(), project, std::nullopt, std::nullopt, std::nullopt));
}

// For kinds addressed by a bare name. The same kind string serves as the subcommand's name, the
// word on the result line and the kind in the suggested describe command, so changing it changes
// all three.
template <class T, class Spec = T>
std::shared_ptr<cmdline::Command> OfInstallation(TreeOptions& options, Shell& shell, std::string kind,
                                                 std::string noun, cmdline::SymbolText description,
                                                 RouteOfName routeOf,
                                                 std::initializer_list<cmdline::SymbolText> aliases = {}) {
    std::string argumentDescription = "The " + kind + ".";
    return Subcommand(
        options, shell, cmdline::SymbolText(kind), std::move(description), aliases, "name",
        std::move(argumentDescription), "The new name.",
        [kind, noun, routeOf](Session& call, const std::string& name, const std::string& newName) {
            PrintTarget(call, std::nullopt);
            // The old name is both the route's parameter and the shown name. It must stay
            // unqualified for ContextsNaming to match it against the stored contexts.
            return Rename<T, Spec>(call, kind, routeOf(name), name, newName, {noun, kind, &Itself});
        });
}

// For kinds addressed as project/name. The new name stays inside the same project: the route is
// made from the old project and name, and the new name is sent alone in the body.
template <class T, class Spec = T>
std::shared_ptr<cmdline::Command> InProject(TreeOptions& options, Shell& shell, std::string kind,
                                            std::string noun, cmdline::SymbolText description,
                                            RouteInProject routeOf, KindOf<T> kindOf = {}) {
    std::string argumentDescription = "The " + kind + ", as project/name.";
    return Subcommand(
        options, shell, cmdline::SymbolText(kind), std::move(description), {}, "name",
        std::move(argumentDescription), "New name in the same project.",
        [kind, noun, routeOf, kindOf](Session& call, const std::string& name, const std::string& newName) {
            Target target;
            std::optional<CliError> refusal;
            // TryTarget either fills the target or returns false with a refusal, which is read
            // without a further test.
            if (!call.TryTarget(name, target, refusal)) return call.Shell.Fail(*refusal);
            PrintTarget(call, target.Project);
            // The empty braces pass no detailsOf, which keeps the usual ID and revision; kindOf
            // may still change the kind word.
            return Rename<T, Spec>(call, kind, routeOf(target.Project.Value, target.Name), target.Qualified(),
                                   newName, {noun, kind, InProjectOf(target.Project.Value)}, {}, kindOf);
        });
}

// Separate from InProject because one rename touches a record in each environment that has the
// type, so --env has to be refused and the details have to list several IDs. The action keeps a
// reference into the options, which must therefore outlive the command.
std::shared_ptr<cmdline::Command> EntityType(TreeOptions& options, Shell& shell) {
    const CommonOptions& common = options.Common;
    auto command = Subcommand(
        options, shell, "entity-store-policy", "Rename an entity type in every environment that has it.", {},
        "type", "The type, as project/type.", "The new name.",
        [&common](Session& call, const std::string& type, const std::string& newName) {
            Target target;
            std::optional<CliError> refusal;
            if (!call.TryTarget(type, target, refusal)) return call.Shell.Fail(*refusal);
            // Refused before any request, so that nobody takes the rename for limited to one
            // environment. An empty value counts as not given.
            if (auto env = CommonOptions::Read(call.Parse, *common.Env); env && !env->empty()) {
                return call.Shell.Fail(CliError(ExitCodes::kUsage, "--env isn't accepted: entity type '" +
                                                                       target.Qualified() +
                                                                       "' is renamed in every environment of "
                                                                       "project '" +
                                                                       target.Project.Value + "'."));
            }
            PrintTarget(call, target.Project);
            // Joins the renamed records into a single detail: e1 in dev and e2 in prod give "ID e1
            // in dev, ID e2 in prod". It takes the place of the single ID and revision.
            const DetailsOf<json::Value> everyEnvironment = [](const Renamed<json::Value>& reply) {
                std::string each;
                for (const auto& record : contracts::Present(reply.records)) {
                    if (!each.empty()) each += ", ";
                    each += "ID " + record.uid.value_or("") + " in " + record.environment.value_or("");
                }
                return std::vector<std::string>{std::move(each)};
            };
            // T is raw JSON because the details need only the list of records, while the policy
            // spec still steers the redaction.
            return Rename<json::Value, contracts::EntityStorePolicySpec>(
                call, "entity-store-policy", Routes::EntityType(target.Project.Value, target.Name),
                target.Qualified(), newName,
                {"Entity type", "entity-store-policy", InProjectOf(target.Project.Value)}, everyEnvironment);
        });
    // Replaces the usual help of --env on this command, to agree with the refusal above.
    options.Common.DescribeEnv(*command, "Not accepted: the type is renamed in every environment.");
    return command;
}

// A channel is an integration of type "event-channel" and has the same route, so the record is
// read first to learn its type. That makes two requests, a GET and then the PATCH.
std::shared_ptr<cmdline::Command> Channel(TreeOptions& options, Shell& shell) {
    return Subcommand(
        options, shell, "channel", "Rename an event channel.", {}, "channel", "The channel, as project/name.",
        "New name in the same project.",
        [](Session& call, const std::string& channel, const std::string& newName) {
            Target target;
            std::optional<CliError> refusal;
            if (!call.TryTarget(channel, target, refusal)) return call.Shell.Fail(*refusal);
            // Rename makes the same check, but only after the GET below; checking here refuses a
            // bad name with no request sent.
            if (auto refused = NewNameRefusal(newName)) return call.Shell.Fail(*refused);
            const std::string route = Routes::Integration(target.Project.Value, target.Name);
            const ApiResponse read = call.HubClient.Get(route, call.Shell.Stop());
            if (!read.Ok()) {
                // Only a missing record is reworded in terms of channels. Other failures keep the
                // hub's own error.
                if (read.Error->ExitCode != ExitCodes::kNotFound) return call.Fail(read);
                return call.Shell.Fail(CliError(
                    ExitCodes::kNotFound, "Channel '" + target.Qualified() + "' doesn't exist.", std::nullopt,
                    std::vector<Fix>{
                        {"To see the channels, run:",
                         CommandLine({"duvran", "get", "channels", "--project", target.Project.Value})}}));
            }
            // Renamed only when the record read is this channel: a reply that isn't it says nothing of
            // its type.
            const StoredRecord stored = StoredRecord::Of(
                call, read, RecordShape::Integration({.name = target.Name, .project = target.Project.Value}));
            if (stored.Refusal()) return call.Shell.Fail(*stored.Refusal());
            const auto integration = stored.As<Document<contracts::IntegrationSpec>>();
            // A record without a spec or type gives an empty type, which is refused below like any
            // other that isn't a channel.
            const std::string type = integration.spec ? integration.spec->type.value_or("") : "";
            if (type != "event-channel") {
                // The command offered is the generic rename with both names filled in, so the user
                // can go on without looking anything up.
                return call.Shell.Fail(CliError(
                    ExitCodes::kRefused,
                    "'" + target.Qualified() + "' isn't a channel: it's an integration of type '" + type +
                        "'.",
                    std::nullopt,
                    std::vector<Fix>{{"To rename it, run:", CommandLine({"duvran", "rename", "integration",
                                                                         target.Qualified(), newName})}}));
            }
            PrintTarget(call, target.Project);
            // The result line says "event-channel", but a taken name is worded as an integration,
            // since the name may be held by an integration of another type and describe is asked
            // for that kind.
            return Rename<contracts::IntegrationSpec>(
                call, "event-channel", route, target.Qualified(), newName,
                {"Integration", "integration", InProjectOf(target.Project.Value)});
        });
}

}  // namespace

void RenameCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    using contracts::IntegrationSpec;
    auto rename = Verb::Named("rename", "Rename a record.");
    // A single type argument means that the spec is read as typed and also steers the redaction.
    // With two, the reply is read as raw JSON, since the result line needs nothing from the spec.
    rename->Add(OfInstallation<json::Value, contracts::ProjectSpec>(options, shell, "project", "Project",
                                                                    "Rename a project.", &Routes::Project));
    rename->Add(OfInstallation<contracts::EnvironmentSpec>(options, shell, "environment", "Environment",
                                                           "Rename an environment.", &Routes::Environment,
                                                           {"env", "envs", "environments"}));
    rename->Add(InProject<IntegrationSpec>(
        options, shell, "integration", "Integration", "Rename an integration of any type.",
        &Routes::Integration, [](const Document<IntegrationSpec>& renamed) -> std::optional<std::string> {
            // The result line names the integration's own type, such as "event-channel", when the
            // reply gives one. Without it the word stays "integration".
            if (!renamed.spec || !renamed.spec->type || renamed.spec->type->empty()) return std::nullopt;
            return renamed.spec->type;
        }));
    rename->Add(InProject<json::Value, contracts::ApiSpec>(options, shell, "api", "API", "Rename an API.",
                                                           &Routes::Api));
    rename->Add(OfInstallation<json::Value, contracts::GatewaySpec>(options, shell, "gateway", "Gateway",
                                                                    "Rename a gateway.", &Routes::Gateway));
    rename->Add(OfInstallation<json::Value, contracts::RoleSpec>(options, shell, "role", "Role",
                                                                 "Rename a custom role.", &Routes::Role));
    // These two have builders of their own because they check more than the target before
    // renaming.
    rename->Add(EntityType(options, shell));
    rename->Add(Channel(options, shell));
    root.Add(std::move(rename));
}

std::vector<Fix> RenameCommands::ContextsNaming(const Session& call, std::string_view kind,
                                                std::string_view oldName, std::string_view newName) {
    // A pointer to member lets one loop serve both kinds: it selects the field to compare, and
    // flag is the option that sets the same field.
    std::optional<std::string> StoredContext::*member = nullptr;
    std::string_view flag;
    if (kind == "project") {
        member = &StoredContext::Project;
        flag = "--project";
    } else if (kind == "environment") {
        member = &StoredContext::Environment;
        flag = "--env";
    } else {
        // Contexts are searched only for projects and environments, so the other kinds give no
        // hints.
        return {};
    }
    std::vector<Fix> fixes;
    const ContextFile& file = call.Invocation.Contexts;
    const std::string server = call.Server();
    for (const StoredContext& context : file.Contexts) {
        // Servers are compared as addresses and not as plain text. A context that has no project
        // or environment differs from any old name and is skipped.
        if (!ServerAddress::Same(context.Server, server) || context.*member != oldName) continue;
        std::string leadIn = "Context '" + context.Name + "' still uses " + std::string(kind) + " '" +
                             std::string(oldName) + "'. To switch it to the new name, run:";
        // The current context is changed without being named: "duvran context set --project
        // shop2". Another one, say "work", needs its name: "duvran context set work --project
        // shop2".
        std::string command = file.Current == context.Name
                                  ? CommandLine({"duvran", "context", "set", flag, newName})
                                  : CommandLine({"duvran", "context", "set", context.Name, flag, newName});
        fixes.push_back(Fix{std::move(leadIn), std::move(command)});
    }
    return fixes;
}

}  // namespace duvran::cli
