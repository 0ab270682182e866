/*
 * Builds the commands that create, change, list, describe and delete a project, and runs them
 * against the hub. AddTo hangs them in the command tree, and create and set share one builder,
 * Writing, which binds their flags to CreateProject or SetProject. Create sends a fresh spec,
 * while set reads the stored document, lays the given flags over it and puts it back with the
 * revision it read. Describe and delete gather integrations and deployments through the same paged
 * readers, but describe leaves out what it can't read, while delete stops there, before its
 * question.
 */
#include "cli/configuration/ProjectCommands.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/EventSizes.h"
#include "cli/kit/Labels.h"
#include "cli/kit/MemberTable.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/api/Document.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/SizeGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

using contracts::DuvranJson;
using contracts::FleetDeployment;
using contracts::ProjectBudgets;
using contracts::ProjectSpec;

constexpr std::string_view kDeployments = "api/v1/deployments";
constexpr std::string_view kKind = "project";

// The options create and set share, in the order they are added.
struct ProjectFlags {
    std::shared_ptr<Verb::TextOption> DisplayName;
    std::shared_ptr<Verb::TextOption> Description;
    std::shared_ptr<Verb::TextsOption> Label;
    // Null on create, which has no stored labels to remove. Writing adds the option only when it
    // is there, and CreateProject must not read it.
    std::shared_ptr<Verb::TextsOption> Unlabel;
    // Kept as text, because the size is read by the size grammar in TryStoreBytes and not by the
    // option.
    std::shared_ptr<Verb::TextOption> StoreBytes;
};

// The caller keeps the returned pointer as well as adding it to its command: the same object is
// the key by which the parsed name is looked up when the command runs.
std::shared_ptr<Verb::TextArgument> ProjectArgument() {
    return Verb::Required("name", "Project name.", Verb::Place::Name);
}

// Null for a null node, a node that is no object, a missing member or a member of another type, so
// the result can go straight into the next lookup. The pointer leads into the node's own tree and
// is good only while that tree lives unchanged.
const json::Value* ObjectOf(const json::Value* node, std::string_view member) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    const json::Value* found = node->AsObject().Find(member);
    return found != nullptr && found->IsObject() ? found : nullptr;
}

// How many rows every page of a list holds, counted as the pages arrive, each read as the record it
// must be (a row of another record is the reply that doesn't read, json::JsonError); or the failed
// reply.
struct RowCount {
    std::int64_t Count = 0;
    // When this is set, Count is 0 and means nothing, so test this first.
    std::optional<ApiResponse> Error;
};

// Only the number is kept, so a long list costs no memory for its rows. When a later page fails,
// the rows counted so far are dropped and 0 goes back with the failed reply. A row that doesn't
// fit the shape throws through here: Describe catches that with Unless, Delete doesn't.
RowCount CountRows(Session& call, std::string_view route, const RecordShape& row) {
    std::int64_t count = 0;
    ApiResponse reply = Pages::EachRecord(call.HubClient, route, *call.Wait, call.Shell.Stop(), row,
                                          [&count](json::Value&) { ++count; });
    if (!reply.Ok()) return {0, std::move(reply)};
    return {count, std::nullopt};
}

// The project's integrations (of any kind of their family), APIs and subscriptions, as rows.
RecordShape IntegrationRow(std::string_view project) {
    return RecordShape::Integration({.project = std::string(project)}).WithoutSpec();
}

RecordShape RowOf(std::string_view kind, std::string_view project) {
    return RecordShape::Of(kind, {.project = std::string(project)}).WithoutSpec();
}

// In the detail of a project, a count whose rows don't read is left out, as one whose read failed.
template <class Read>
auto Unless(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const json::JsonError&) {
        // Fits a result that can be made empty and has an Error member, here RowCount and
        // DeploymentRows. The caller then has one thing to test, whether the reply failed or
        // didn't read.
        decltype(read()) failed;
        failed.Error = ApiResponse::Failed(ApiFailure::UnreadableReply());
        return failed;
    }
}

// The name and the size are checked before the target line is printed, so a mistyped value ends
// with the usage exit code and without a request.
int CreateProject(Session& call, const cmdline::ParseResult& parse, const std::string& name,
                  const ProjectFlags& flags) {
    Shell& shell = call.Shell;
    if (!contracts::DocumentNames::IsValid(name)) {
        return shell.Fail(CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(name)));
    }
    ProjectSpec spec;
    std::optional<CliError> error;
    // There is no stored size on create, hence the nullopt: without --store-bytes the budgets stay
    // empty and no size is sent.
    if (!ProjectCommands::TryStoreBytes(CommonOptions::Read(parse, *flags.StoreBytes), std::nullopt,
                                        spec.budgets, error)) {
        return shell.Fail(*error);
    }
    TargetLine::PrintServer(call);
    // An empty --display-name counts as not given here. The description has no such test and is
    // taken as it was read.
    if (auto display = CommonOptions::Read(parse, *flags.DisplayName); display && !display->empty()) {
        spec.displayName = std::move(display);
    }
    spec.description = CommonOptions::Read(parse, *flags.Description);
    json::OrderedMap<std::optional<std::string>> labels;
    const LabelMap given = Labels::Read(CommonOptions::Read(parse, *flags.Label));
    for (const auto& [key, value] : given.Entries()) labels.Set(key, value);
    spec.labels = std::move(labels);
    return Api::Create(
        call, Routes::Project(name), RecordShape::Project(name), DuvranClient::Write(spec),
        contracts::RedactAs<contracts::Document<ProjectSpec>>, kKind, name, {},
        Api::ExistsRefusal("Project '" + name + "'", ShellWords::Line({"duvran", "project", "set", name})));
}

// A read, change and write of the whole spec. The labels travel beside the typed spec as raw JSON
// and are put back into the body at the end, because the typed spec holds only texts and nulls as
// label values.
int SetProject(Session& call, const cmdline::ParseResult& parse, const std::string& name,
               const ProjectFlags& flags) {
    Shell& shell = call.Shell;
    const auto storeBytes = CommonOptions::Read(parse, *flags.StoreBytes);
    std::optional<ProjectBudgets> budgets;
    std::optional<CliError> error;
    // A size that is none is refused before the first request.
    if (!ProjectCommands::TryStoreBytes(storeBytes, std::nullopt, budgets, error)) return shell.Fail(*error);
    const std::string route = Routes::Project(name);
    const StoredRecord current = StoredRecord::Read(call, route, RecordShape::Project(name));
    if (current.Refusal()) return shell.Fail(*current.Refusal());
    // The labels are read as cells below, whatever their values' types (a null stays null); the rest
    // of the spec is read whole, so that what this client doesn't know goes back as it came.
    json::Value storedSpec = current.Spec();
    // The labels are found as the binding finds them, in any case, and go back under the hub's own
    // spelling of them.
    std::string labelsMember = "labels";
    // Also stores the spelling that was found in labelsMember, which stays "labels" when the spec
    // has none. The body is written under that name below.
    const json::Value* storedLabels = JsonRows::AnyCase(storedSpec, "labels", &labelsMember);
    json::Object labels;
    // This must be a copy: storedLabels points into storedSpec, and the loop below removes that
    // member. Missing labels, or labels that are no object, start as an empty object.
    if (storedLabels != nullptr && storedLabels->IsObject()) labels = storedLabels->AsObject();
    // Takes out one spelling per round until none is left, so a spec with both "Labels" and
    // "labels" takes two rounds. The typed read that follows matches names in any case and would
    // otherwise meet the raw label values. The loop also ends if a removal does nothing, so it
    // can't spin.
    for (std::string spelled;
         JsonRows::AnyCase(storedSpec, "labels", &spelled) != nullptr && storedSpec.AsObject().Remove(spelled);) {
    }
    ProjectSpec spec = DuvranJson::Read<ProjectSpec>(storedSpec, DuvranJson::Lenient);

    // Only a size the hub stored goes back: a budgets object without one reads as 0.
    const std::optional<std::int64_t> storedSize =
        JsonRows::Number(ObjectOf(&storedSpec, "budgets"), "storeBytes");
    // The same text as in the check above, now with the stored size to fall back on, and this
    // result replaces the first. With 1073741824 stored and no flag, 1073741824 goes back; with
    // the flag, its size does; with neither, budgets stays empty.
    if (!ProjectCommands::TryStoreBytes(storeBytes, storedSize, budgets, error)) return shell.Fail(*error);
    // TryStoreBytes makes a new object that holds just the size, so the other stored budget
    // members are moved over to it. This has to come before the next line, which overwrites the
    // object they are taken from.
    if (budgets && spec.budgets) budgets->extra = std::move(spec.budgets->extra);
    spec.budgets = std::move(budgets);

    // A label the user didn't touch goes back as the hub sent it, whatever its JSON type: only the
    // labels given are texts. The stored order stays, a new key after them.
    const LabelMap given = Labels::Read(CommonOptions::Read(parse, *flags.Label));
    // A label read without a value is written as a JSON null, not as an empty text.
    for (const auto& [key, value] : given.Entries())
        labels.Set(key, value ? json::Value::String(*value) : json::Value::Null());
    // Runs after the given labels are set, so a key named by both --label and --unlabel ends up
    // removed.
    for (const std::string& key : CommonOptions::Read(parse, *flags.Unlabel)) labels.Remove(key);
    // Written where the spec writes its labels, the rest of the spec as it always is.
    spec.labels.emplace();

    TargetLine::PrintServer(call);
    // The given name replaces the stored one first and is tested for emptiness after that. So
    // --display-name "" removes the name, and a stored empty name is dropped as well.
    if (auto display = CommonOptions::Read(parse, *flags.DisplayName)) spec.displayName = std::move(display);
    if (spec.displayName && spec.displayName->empty()) spec.displayName.reset();
    // Unlike the display name, a given description goes out even when it is empty. Only a stored
    // empty one that the user didn't touch is left out.
    if (auto description = CommonOptions::Read(parse, *flags.Description)) {
        spec.description = std::move(description);
    } else if (spec.description && spec.description->empty()) {
        spec.description.reset();
    }
    // The written spec carries an empty "labels" object that marks the place, and Set fills it
    // with the raw labels. When the hub spells the member another way, such as "Labels", the
    // placeholder has to go first, or the body would hold both.
    json::Value body = json::Parse(DuvranJson::Write(spec, DuvranJson::Lenient));
    if (labelsMember != "labels") body.AsObject().Remove("labels");
    body.AsObject().Set(labelsMember, json::Value(std::move(labels)));
    // The revision is that of the document read at the start, which ties the write to the state
    // the changes were laid over.
    return Api::Put(call, route, RecordShape::Project(name), json::Write(body),
                    contracts::RedactAs<contracts::Document<ProjectSpec>>, kKind, name, current.Revision());
}

int ListProjects(Session& call, const cmdline::ParseResult& parse) {
    const auto given = CommonOptions::Read(parse, *call.Options.Common.Labels);
    const LabelMap wanted = Labels::Read(given);
    // Each row is named as identity names a project: its id, else its name.
    const RecordShape named = RecordShape::Of("project", {});
    // The label filter runs here on each row, as the route carries nothing of it: a row for which
    // the function returns nullopt is left out of the table. The cells must stay in the order of
    // the column names. The function holds wanted and named by reference, so both must outlive the
    // call.
    return Api::List(
        call, Routes::kProjects, {"name", "display name", "description", "labels"},
        [&wanted, &named](const json::Value& item) -> std::optional<std::vector<std::string>> {
            auto labels = Labels::Of(item);
            if (!Labels::Matches(labels, wanted)) return std::nullopt;
            const json::Value& spec = JsonRows::Spec(item);
            return std::vector<std::string>{named.NameOf(item), JsonRows::Text(spec, "displayName"),
                                            JsonRows::Text(spec, "description"), Labels::Text(labels)};
        },
        given.empty() ? "No projects found." : "No projects found with these labels.",
        contracts::RedactAs<contracts::Document<ProjectSpec>>);
}

std::string OrNone(std::string text) {
    return text.empty() ? "-" : text;
}

// Members are an extra to the detail already printed. When they can't be read, nothing is written,
// not even the heading, and the command still succeeds. The word "none" therefore means that the
// list was read and is empty.
void PrintMembers(Session& call, std::string_view name) {
    // The table sizes its columns and looks up the members' e-mails all at once: it needs every row.
    std::vector<MemberTable::MemberDocument> rows;
    try {
        const ApiResponse reply =
            Pages::CollectRows(call.HubClient, Routes::Members(name), *call.Wait, call.Shell.Stop(), rows);
        if (!reply.Ok()) return;
    } catch (const json::JsonError&) {
        return;
    }
    const cli::Table table = MemberTable::Table(call, name, rows);
    call.Shell.Out.WriteLine("");
    call.Shell.Out.WriteLine("MEMBERS");
    if (table.RowCount() == 0) {
        call.Shell.Out.WriteLine("none");
        return;
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, false);
}

// No gateways gives "its default gateways", one gives "gateway a", two give "gateways a, b". The
// text ends the sentence that Delete writes after "on".
std::string Gateways(const std::vector<std::string>& gateways) {
    if (gateways.empty()) return "its default gateways";
    if (gateways.size() == 1) return "gateway " + gateways.front();
    std::string text = "gateways ";
    for (std::size_t i = 0; i < gateways.size(); ++i) text += (i > 0 ? ", " : "") + gateways[i];
    return text;
}

// Writes one line for each environment, such as "Environment 'prod' stops running
// prod/shop/orders, prod/shop/billing." The map sorts the lines by environment, while the
// deployments within a line keep the order of the rows. Without started deployments nothing is
// written.
void WriteStopped(Session& call, std::string_view name, std::span<const FleetDeployment> rows) {
    std::map<std::string, std::vector<std::string>> running;
    for (const FleetDeployment& row : rows) {
        // Goes by the state the spec asks for, not by what is running at the moment. A row without
        // a deployment or a spec counts as not started.
        if (!row.deployment || !row.deployment->spec ||
            row.deployment->spec->state != contracts::DesiredState::started) {
            continue;
        }
        const std::string environment = row.environment.value_or("");
        // A row that doesn't name its project gets the name of the one being deleted, so the path
        // still has its three parts.
        running[environment].push_back(environment + "/" + row.project.value_or(std::string(name)) + "/" +
                                       row.name.value_or(""));
    }
    for (const auto& [environment, items] : running) {
        std::string line = "Environment '" + environment + "' stops running ";
        for (std::size_t i = 0; i < items.size(); ++i) line += (i > 0 ? ", " : "") + items[i];
        call.Lines().WriteLine(TerminalText::Visible(line + "."));
    }
}

using WriteVerb = int (*)(Session&, const cmdline::ParseResult&, const std::string&, const ProjectFlags&);

// The name, the flags that are present and --reason added to a write command, bound to its verb.
std::shared_ptr<cmdline::Command> Writing(std::shared_ptr<cmdline::Command> command, ProjectFlags flags,
                                          TreeOptions& options, Shell& shell, WriteVerb write) {
    auto name = ProjectArgument();
    command->Add(name);
    command->Add(flags.DisplayName);
    command->Add(flags.Description);
    command->Add(flags.Label);
    if (flags.Unlabel) command->Add(flags.Unlabel);
    command->Add(flags.StoreBytes);
    command->Add(options.Common.Reason);
    // The command runs long after this function has returned, so the name and the flags are
    // captured by value. The shared pointers keep the options alive, and they are the same objects
    // that were added above, which is what lets their parsed values be found.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [name, flags, write](Session& call, const cmdline::ParseResult& parse) {
                                        return write(call, parse, parse.GetValue(*name), flags);
                                    });
}

}  // namespace

void ProjectCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                            Shell& shell) {
    // Tested before anything is added, so a missing group leaves the command tree as it was.
    if (!groups.Get || !groups.Describe || !groups.Delete || !groups.Create)
        throw std::invalid_argument("groups");
    auto project = Verb::Named("project", "Create and change projects.");
    project->Add(Create(options, shell, "create"));
    project->Add(Set(options, shell));
    project->Add(Purge(options, shell));
    root.Add(project);
    // A second command object, built under another name, so "project create" and "create project"
    // take the same options and both run CreateProject.
    groups.Create->Add(Create(options, shell, "project"));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
}

std::shared_ptr<cmdline::Command> ProjectCommands::Create(TreeOptions& options, Shell& shell,
                                                          cmdline::SymbolText word) {
    // The braces fill ProjectFlags by position, so a new or moved field there has to be matched
    // here and in Set.
    return Writing(Verb::Named(std::move(word), "Create a project."),
                   {Verb::Text("--display-name", "The project's display name."),
                    Verb::Text("--description", "Project description."),
                    Verb::Values("--label", "Label in k=v form (may be repeated).", Verb::Place::Name),
                    nullptr, StoreBytesFlag("Defaults to 1GiB.")},
                   options, shell, &CreateProject);
}

std::shared_ptr<cmdline::Command> ProjectCommands::Set(TreeOptions& options, Shell& shell) {
    return Writing(
        Verb::Named("set", "Change a project."),
        {Verb::Text("--display-name", "The project's display name. \"\" removes it."),
         Verb::Text("--description", "Project description."),
         Verb::Values("--label", "Label in k=v form to add or replace (may be repeated).", Verb::Place::Name),
         Verb::Values("--unlabel", "Label key to remove (may be repeated).", Verb::Place::Name),
         StoreBytesFlag("Must be above what the store uses.")},
        options, shell, &SetProject);
}

std::shared_ptr<cmdline::Command> ProjectCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("projects", "List projects.");
    command->Add(options.Common.Labels);
    // Nothing is captured, because --labels is a shared option that ListProjects reaches through
    // the session's own options.
    return CommandActions::OnServer(
        command, options, shell,
        [](Session& call, const cmdline::ParseResult& parse) { return ListProjects(call, parse); });
}

std::shared_ptr<cmdline::Command> ProjectCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("project", "Show a project with its members and counts.");
    auto name = ProjectArgument();
    command->Add(name);
    return CommandActions::OnServer(command, options, shell,
                                    [name](Session& call, const cmdline::ParseResult& parse) {
                                        return Describe(call, parse.GetValue(*name));
                                    });
}

std::shared_ptr<cmdline::Command> ProjectCommands::Delete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("project", "Delete a project and everything in it.");
    auto name = ProjectArgument();
    command->Add(name);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        command, options, shell, [name](Session& call, const cmdline::ParseResult& parse) {
            return Delete(call, parse.GetValue(*name), CommonOptions::Read(parse, *call.Options.Common.Yes));
        });
}

// The counts are fetched before the first detail line is written, and the members after the last.
// Only the project itself has to be readable: a failure in the others costs its own lines and
// leaves the exit code at success.
int ProjectCommands::Describe(Session& session, std::string_view name) {
    return session.Read(
        Routes::Project(name), RecordShape::Project(name).WithoutSpec(),
        [&session, name](std::string_view body) {
            const json::Value document = JsonRows::Document(body);
            const RowCount integrations =
                Unless([&] { return CountRows(session, Routes::Integrations(name), IntegrationRow(name)); });
            const DeploymentRows deployments = Unless([&] { return Deployments(session, name); });

            const json::Value& spec = JsonRows::Spec(document);
            const json::Value* status = ObjectOf(&document, "status");
            const auto size = JsonRows::Number(ObjectOf(&spec, "budgets"), "storeBytes");
            const auto used = JsonRows::Number(status, "storeUsedBytes");
            Detail detail;
            detail.Add("project", RecordShape::Of("project", {}).NameOf(document));
            detail.Add("ID", RecordShape::MemberText(document, contracts::RecordName::uid));
            detail.Add("display name", JsonRows::Text(spec, "displayName"));
            detail.Add("description", OrNone(JsonRows::Text(spec, "description")));
            detail.Add("labels", OrNone(Labels::Text(document)));
            // A stored size of 0 shows as "-", the same as none. The used bytes are treated
            // differently: 0 is shown, and the line is missing only when the status has no such
            // number.
            detail.Add("store size", size && *size != 0 ? JsonRows::Bytes(size) : "-");
            if (used) detail.Add("store used", EventSizes::Size(*used));
            // A count that failed loses its line instead of showing a wrong 0. Deployments that
            // were read but are none show as "-".
            if (!integrations.Error) detail.Add("integrations", std::to_string(integrations.Count));
            if (!deployments.Error) detail.Add("deployments", OrNone(PerEnvironment(deployments.Rows)));
            detail.Write(session.Shell.Out);
            PrintMembers(session, name);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<ProjectSpec>>);
}

// Reads what goes with the project, prints it, asks, and only then sends the delete. The reads
// have to come first, because the question relies on the list printed above it.
int ProjectCommands::Delete(Session& session, std::string_view name, bool yes) {
    TargetLine::PrintServer(session);
    // What the question says goes with the project is read as the project's own rows: a row of
    // another project or kind ends the run before the question, as a reply that doesn't read.
    const RowCount integrations = CountRows(session, Routes::Integrations(name), IntegrationRow(name));
    if (integrations.Error) return session.Fail(*integrations.Error);
    const DeploymentRows deployments = Deployments(session, name);
    if (deployments.Error) return session.Fail(*deployments.Error);

    std::vector<std::string> phrases;
    Count(phrases, integrations.Count, "integration", "integrations");
    // The inner Count fetches the rows and counts them, the outer one turns the number into a
    // phrase. A list whose reply fails counts as 0 and so adds no phrase, unlike the integrations
    // and deployments above, which end the run.
    Count(phrases, Count(session, Routes::Apis(name), RowOf("api", name)), "API", "APIs");
    Count(phrases, Count(session, Routes::Subscriptions(name), RowOf("api-subscription", name)), "subscription",
          "subscriptions");

    console::TextWriter& lines = session.Lines();
    lines.WriteLine(TerminalText::Visible("Deleting project '" + std::string(name) + "' also deletes:"));
    // Joined throws on an empty list, so a project in which nothing was counted must skip this
    // line.
    if (!phrases.empty()) {
        lines.WriteLine(
            TerminalText::Visible("  - " + Joined(phrases) + ", with every version and deployment"));
    }
    lines.WriteLine("  - its variables, secrets, built versions and entities");
    lines.WriteLine("  - its stored events and dead letters");
    WriteStopped(session, name, deployments.Rows);
    const auto served = ApiDeploymentListing::Read(session, name, std::nullopt);
    // One line for each environment and set of gateways, such as "Environment 'prod' stops serving
    // shop/orders@v1 and shop/billing@v2 on gateway edge."
    for (const ServedEntry& entry : Served(name, served)) {
        lines.WriteLine(TerminalText::Visible("Environment '" + entry.Environment + "' stops serving " +
                                              Joined(entry.Apis) + " on " + Gateways(entry.Gateways) + "."));
    }

    const auto stop = Confirmation::UnlessNameTyped(session.Shell, "You can't undo this.",
                                                    "Type the project's name to delete it:", name, yes);
    // Returning here is what keeps a refused question from reaching the delete below, and the exit
    // code is the confirmation's own.
    if (stop.Stopped) return stop.ExitCode;
    return Api::Delete(session, Routes::Project(name), kKind, name, WrittenAddress{std::string(name)},
                       RecordShape::Project(name));
}

// The project is named twice on purpose: the query asks the hub for its rows only, and the record
// shape holds each row to it. A row that doesn't fit throws, which Describe turns into a missing
// line and Delete lets end the run. On a failed reply the rows already collected are dropped.
ProjectCommands::DeploymentRows ProjectCommands::Deployments(Session& session, std::string_view project) {
    const QueryPair query[] = {{"project", std::string(project)}};
    // Kept as typed rows: the counts per environment and the stopped integrations group them.
    std::vector<FleetDeployment> rows;
    ApiResponse reply = Pages::CollectRecords(
        session.HubClient, Routes::WithQuery(kDeployments, query), *session.Wait, session.Shell.Stop(),
        RecordShape::Flat<FleetDeployment>("deployment", {.project = std::string(project)}), rows);
    if (!reply.Ok()) return {{}, std::move(reply)};
    return {std::move(rows), std::nullopt};
}

// Environments stand in the order they first appear: rows in prod, test, prod give "prod 2, test
// 1". No rows give an empty text, which Describe shows as "-".
std::string ProjectCommands::PerEnvironment(std::span<const FleetDeployment> rows) {
    json::OrderedMap<std::int64_t> counts;
    for (const FleetDeployment& row : rows) {
        const std::string environment = row.environment.value_or("");
        if (std::int64_t* count = counts.Find(environment)) {
            ++*count;
        } else {
            counts.Append(environment, 1);
        }
    }
    std::string text;
    for (const auto& [environment, count] : counts) {
        text += (text.empty() ? "" : ", ") + environment + " " + std::to_string(count);
    }
    return text;
}

// Groups the served APIs by environment and gateway list, in the order each pair first appears.
// The gateways are compared in their listed order, so "a, b" and "b, a" make two entries.
std::vector<ProjectCommands::ServedEntry> ProjectCommands::Served(
    std::string_view project, std::span<const ApiDeploymentListing::Row> rows) {
    std::vector<ServedEntry> entries;
    json::OrderedMap<std::size_t> index;  // the key (environment, gateways) to its entry
    for (const ApiDeploymentListing::Row& row : rows) {
        // A row without a document gets an empty list and so falls into the same group as rows
        // that name no gateways.
        std::vector<std::string> gateways = row.Document
                                                ? JsonRows::Items(JsonRows::Spec(*row.Document), "gateways")
                                                : std::vector<std::string>{};
        std::string key = row.Environment;
        // The null character keeps the two parts of the key apart. Without it, environment "a"
        // with gateway "b" would share a key with environment "ab" without gateways.
        key.push_back('\0');
        for (std::size_t i = 0; i < gateways.size(); ++i) key += (i > 0 ? ", " : "") + gateways[i];
        std::string api = std::string(project) + "/" + row.Api + "@" + row.Version;
        // The index holds positions, not pointers, because entries may move its elements as it
        // grows.
        if (const std::size_t* at = index.Find(key)) {
            entries[*at].Apis.push_back(std::move(api));
            continue;
        }
        // The size is taken before the entry is pushed, so it is the position the new entry will
        // have. The key is already built by now, so the gateways can be moved into the entry.
        index.Append(std::move(key), entries.size());
        entries.push_back({row.Environment, {std::move(api)}, std::move(gateways)});
    }
    return entries;
}

std::int64_t ProjectCommands::Count(Session& session, std::string_view route, const RecordShape& row) {
    const RowCount rows = CountRows(session, route, row);
    return rows.Error ? 0 : rows.Count;
}

// Adds nothing for 0, "1 API" for 1 and "3 APIs" for 3. The plural is passed in, as "entity" and
// the like don't just take an s.
void ProjectCommands::Count(std::vector<std::string>& phrases, std::int64_t n, std::string_view singular,
                            std::string_view plural) {
    if (n <= 0) return;
    phrases.push_back(n == 1 ? "1 " + std::string(singular) : std::to_string(n) + " " + std::string(plural));
}

// One phrase stays as it is, and three give "2 integrations, 1 API and 3 subscriptions". An empty
// list is the caller's mistake and throws.
std::string ProjectCommands::Joined(std::span<const std::string> phrases) {
    if (phrases.empty()) throw std::invalid_argument("phrases");
    std::string text = phrases.front();
    for (std::size_t i = 1; i < phrases.size(); ++i) {
        text += (i + 1 == phrases.size() ? " and " : ", ") + phrases[i];
    }
    return text;
}

std::shared_ptr<Verb::TextOption> ProjectCommands::StoreBytesFlag(std::string_view tail) {
    return Verb::Text("--store-bytes", std::string("Store size for integration versions and build output. ") +
                                           std::string(tail));
}

// Picks the size to send: the given text if there is one, else the current size, else none. It
// tests only that the text reads as a size, not whether the size is above what the store uses.
bool ProjectCommands::TryStoreBytes(const std::optional<std::string>& text,
                                    std::optional<std::int64_t> current,
                                    std::optional<ProjectBudgets>& budgets, std::optional<CliError>& error) {
    // Cleared first, so a value left from an earlier call can't pass for this one's result.
    // SetProject relies on that when it calls twice with the same variable.
    budgets.reset();
    if (current) budgets = ProjectBudgets{.storeBytes = *current};
    if (!text) return true;
    std::int64_t bytes = 0;
    if (!contracts::SizeGrammar::TryRead(*text, bytes)) {
        error = CliError(ExitCodes::kUsage, contracts::SizeGrammar::FlagRefusal(*text, "--store-bytes"));
        return false;
    }
    // A whole new object, so nothing but the size is set in it. A caller that wants to keep other
    // stored members has to carry them over itself.
    budgets = ProjectBudgets{.storeBytes = bytes};
    return true;
}

}  // namespace duvran::cli
