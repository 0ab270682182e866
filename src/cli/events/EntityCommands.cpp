/*
 * Lists and describes entity types with their storage policies and usage, and places these
 * commands, with the entity and policy ones, in the command tree. A run first settles its
 * environment, and for one type its target, and ends with the refusal if either fails. The listing
 * gathers the rows of every page, joins them into one JSON body and prints from that; unless
 * quiet, a budget line follows, worked out from the caller's grants and the environment's streams.
 * The description is decided by the policy reply alone, with usage added when a second lookup
 * finds it.
 */
#include "cli/events/EntityCommands.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "cli/base/Durations.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/kit/StoredRecord.h"
#include "cli/client/Routes.h"
#include "cli/events/EventCommands.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/api/StreamState.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::EntityStorePolicySpec;
using contracts::EntityStorePolicyUsage;

// Serves both as the last part of a project's route and as the stream name that the budget sum
// matches, so a change here affects both.
constexpr std::string_view kEntityStore = "entity-store";

// A missing project or type becomes empty text, so a row with only the type "orders" reads
// "/orders" and still gets its line.
std::string TypeOf(const EntityStorePolicyUsage& row) {
    return row.project.value_or("") + "/" + row.type.value_or("");
}

int ListPolicies(Session& call) {
    Shell& shell = call.Shell;
    ResolvedEnvironment resolved;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(resolved, refusal)) return shell.Fail(*refusal);
    const std::string& environment = resolved.Value.Value;
    // Only the project typed on this line narrows the listing: one from the variable or the context
    // would hide the types of every other project the caller may read.
    std::optional<std::string> project = call.Invocation.ProjectOption;
    // An option given as empty text counts as not given; the route, the empty-table message and
    // the budget line all branch on whether this holds a value.
    if (project && project->empty()) project.reset();
    const std::string route = project ? Routes::InEnvironment(environment, *project, kEntityStore)
                                      : Routes::EntityTypes(environment);

    // A failed page arrives through the callback and not as a row, so the reply is kept here until
    // the loop has ended.
    std::optional<ApiResponse> failed;
    auto pages = Pages::ReadAll<EntityStorePolicyUsage>(
        call.HubClient, route, [&failed](const ApiResponse& reply) { failed = reply; }, *call.Wait,
        shell.Stop());
    std::vector<EntityStorePolicyUsage> rows;
    while (auto row = pages.Next(shell.Stop())) rows.push_back(std::move(*row));
    // Tested before anything is printed: a page can fail after others were read, and the rows
    // gathered so far would pass for the whole listing.
    if (failed) return call.Fail(*failed);

    const std::string empty =
        project ? "No entity types found in environment " + environment + " for project " + *project + "."
                : "No entity types found in environment " + environment + ".";
    // The pages become one body in the form of a single page, so what is printed doesn't depend on
    // how the hub split the rows.
    const std::string body = EntityCommands::BodyOf(rows);
    return call.Print(
        body,
        [&](std::string_view shown) {
            Table table({"TYPE", "MAX BYTES", "MAX AGE", "HISTORY", "MAX VALUE", "ENTITIES", "USED"});
            table.Empty = empty;
            // The rows as the table reads them: a key over one member of several shows the mark.
            for (const EntityStorePolicyUsage& row : Pages::RowsOf<EntityStorePolicyUsage>(shown)) {
                // A row without a policy is still listed, with the values of a default policy.
                const EntityStorePolicySpec policy = row.policy.value_or(EntityStorePolicySpec{});
                table.Add({TypeOf(row), EventCommands::Limit(policy.maxBytes),
                           Durations::Write(policy.maxAge), std::to_string(policy.history),
                           EventCommands::Limit(policy.maxValueBytes), std::to_string(row.entities),
                           EventCommands::Size(row.bytes)});
            }
            const Invocation& run = call.Invocation;
            table.Write(shell.Out, shell.Error, run.NoHeaders, run.Quiet);
            // Quiet also saves the requests this makes. It returns no result, so a failed reply
            // inside it leaves the exit code at success.
            if (!run.Quiet) EntityCommands::WriteBudget(call, environment, project);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<EntityStorePolicyUsage>>);
}

int DescribePolicy(Session& call, const std::optional<std::string>& text) {
    Shell& shell = call.Shell;
    Target target;
    ResolvedEnvironment resolved;
    std::optional<CliError> refusal;
    if (!EntityCommands::TryType(call, text, target, resolved, refusal)) return shell.Fail(*refusal);
    const std::string& environment = resolved.Value.Value;
    const ApiResponse reply = call.HubClient.Get(
        Routes::EntityPolicy(environment, target.Project.Value, target.Name), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    return call.PrintRead(
        reply,
        EntityCommands::PolicyShape(environment, target).WithoutSpec(),
        [&](std::string_view body) {
            const auto document = DuvranClient::Read<contracts::Document<EntityStorePolicySpec>>(body);
            const EntityStorePolicySpec policy = document.spec.value_or(EntityStorePolicySpec{});
            // Usage is an extra: when no row is found or the listing fails, the usage line is left
            // out and the policy is still shown.
            const auto usage = EntityCommands::Usage(call, environment, target);
            // Both texts are made before the fields are added because either can be empty, and the
            // field then says "none" or "server limit" in place of a blank.
            const std::string age = TerminalText::Visible(Durations::Write(policy.maxAge));
            const std::string valueBytes = TerminalText::Visible(JsonRows::Bytes(policy.maxValueBytes));
            Detail detail;
            detail.Add("entity type", environment + "/" + target.Qualified());
            detail.Add("ID", document.uid);
            detail.Add("revision", Cells::Revision(reply.Revision));
            detail.Add("max bytes", EventCommands::Limit(policy.maxBytes));
            detail.Add("max age", age.empty() ? std::string("none") : age);
            detail.Add("history", std::to_string(policy.history));
            detail.Add("max value bytes", valueBytes.empty() ? std::string("server limit") : valueBytes);
            if (usage)
                detail.Add("usage", EventCommands::Size(usage->bytes) + " in " +
                                        EntityCommands::Entities(usage->entities));
            detail.Write(shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<EntityStorePolicySpec>>);
}

}  // namespace

// Each parent is filled before it is moved into the one above it, as the local pointer must not be
// used after the move. The get and describe groups must already exist, since they are dereferenced
// here.
void EntityCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    auto entities = Verb::Named("entities", "Read and delete entities.");
    entities->Add(EntityList(options, shell));
    entities->Add(EntityGet(options, shell));
    entities->Add(EntityDelete(options, shell));
    root.Add(std::move(entities));
    auto store = Verb::Named("entitystore", "Manage the entity store.");
    auto policy = Verb::Named("policy", "Set and delete entity store policies.");
    policy->Add(PolicySet(options, shell));
    policy->Add(PolicyDelete(options, shell));
    store->Add(std::move(policy));
    root.Add(std::move(store));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
}

std::shared_ptr<cmdline::Command> EntityCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("entity-store-policies",
                               "List an environment's entity types with their policies and usage.");
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [](Session& call, const cmdline::ParseResult&) { return ListPolicies(call); });
}

std::shared_ptr<cmdline::Command> EntityCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("entity-store-policy", "Show an entity type's policy and usage.");
    auto type = EntityCommands::TypeArgument();
    command->Add(type);
    // The lambda holds the same argument object that was added to the command: the parsed value is
    // looked up by it, and the shared pointer keeps it alive after this method returns.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [type](Session& call, const cmdline::ParseResult& parse) {
                                        return DescribePolicy(call, parse.GetValue(*type));
                                    });
}

std::shared_ptr<Verb::TextArgument> EntityCommands::TypeArgument() {
    return Verb::Required("type", "The type, as project/type.", Verb::Place::Name);
}

// The target is checked first and a failure stops there, so a line with both a bad type and no
// usable environment reports only the type. Use the target and environment only when this returns
// true.
bool EntityCommands::TryType(Session& call, std::optional<std::string_view> text, Target& target,
                             ResolvedEnvironment& environment, std::optional<CliError>& refusal) {
    return call.TryTarget(text, target, refusal) && call.TryEnvironment(environment, refusal);
}

std::string EntityCommands::Entities(std::int64_t count) {
    return count == 1 ? "1 entity" : std::to_string(count) + " entities";
}

// Searches the project's listing for the one type and stops at the first match. The failure
// callback does nothing, so an empty result means either no such row or a listing that couldn't be
// read.
std::optional<EntityStorePolicyUsage> EntityCommands::Usage(Session& call, std::string_view environment,
                                                            const Target& target) {
    auto pages = Pages::ReadAll<EntityStorePolicyUsage>(
        call.HubClient, Routes::InEnvironment(environment, target.Project.Value, kEntityStore),
        [](const ApiResponse&) {}, *call.Wait, call.Shell.Stop());
    // A row of another project is no use of this type, whatever type it names.
    const RecordShape shape =
        RecordShape::Flat<EntityStorePolicyUsage>("entity-store-usage", {.project = target.Project.Value});
    while (auto row = pages.Next(call.Shell.Stop())) {
        // The type is tested for presence before it is compared, as a row may lack it.
        if (row->type && *row->type == target.Name && StoredRecord::Row(*row, shape).Found()) return std::move(*row);
    }
    return std::nullopt;
}

// Collects the projects whose whole entity store the grants open in this environment. A grant for
// shop limited to environment prod, with no integrations or APIs listed, yields shop for prod and
// nothing for test.
std::set<std::string, std::less<>> EntityCommands::StoresReadBy(const contracts::WhoAmI& whoAmI,
                                                                std::string_view environment) {
    std::set<std::string, std::less<>> projects;
    if (!whoAmI.grants) return projects;
    // An absent list and an empty one both mean that the grant isn't narrowed in that respect.
    const auto none = [](const std::optional<std::vector<std::optional<std::string>>>& list) {
        return !list || list->empty();
    };
    for (const contracts::Grant& grant : contracts::Present(whoAmI.grants)) {
        // A grant narrowed to integrations or APIs covers only part of a project, so it doesn't
        // count. One without a project is skipped too, which the dereference at the insert relies
        // on.
        if (!grant.project || !none(grant.integrations) || !none(grant.apis)) continue;
        // The emptiness test comes first because the search dereferences the list. A null entry in
        // the list matches no environment.
        if (!none(grant.environments) && std::find(grant.environments->begin(), grant.environments->end(),
                                                   environment) == grant.environments->end())
            continue;
        projects.insert(*grant.project);
    }
    return projects;
}

void EntityCommands::WriteBudget(Session& call, std::string_view environment,
                                 const std::optional<std::string>& project) {
    Shell& shell = call.Shell;
    // Stays empty when the request fails or its body can't be read; the caller then counts as no
    // admin and as having no readable projects.
    std::optional<contracts::WhoAmI> whoAmI;
    const ApiResponse who = call.HubClient.Get(Routes::kWhoAmI, shell.Stop());
    if (who.Ok()) {
        try {
            whoAmI = DuvranClient::Read<contracts::WhoAmI>(who.Body);
        } catch (const json::JsonError&) {
        }
    }
    const bool admin = whoAmI && whoAmI->platformAdmin;
    if (!admin) {
        const auto readable =
            whoAmI ? StoresReadBy(*whoAmI, environment) : std::set<std::string, std::less<>>{};
        // Only a project named by the caller earns a note. Without one, a caller who can read no
        // store gets no budget line and no message.
        if (project && !readable.contains(*project)) {
            shell.Note("You can't read the entity store of project '" + *project +
                       "': it needs a grant that covers the whole project.");
            return;
        }
        if (readable.empty()) return;
    }
    // The rows are not used: reading every page proves the caller sees the whole entity store.
    const ApiResponse types = Pages::EachRow(call.HubClient, Routes::EntityTypes(environment), *call.Wait,
                                             shell.Stop(), [](json::Value&) {});
    // Adds up the streams' limits, not the bytes in use. Rows of zero or less add nothing, so the
    // sum never goes negative and the subtraction in the overflow test can't itself overflow. With
    // the sum 10 below the maximum, a row of 20 sets it to the maximum.
    std::int64_t allocated = 0;
    ApiResponse streams;
    try {
        streams = Pages::EachRowOf<contracts::StreamState>(
            call.HubClient, Routes::Streams(environment), *call.Wait, shell.Stop(),
            [&allocated](const contracts::StreamState& row) {
                // Saturates: a hostile hub must not make the sum wrap into a small figure.
                if (row.stream == kEntityStore && row.maxBytes > 0)
                    allocated = row.maxBytes > INT64_MAX - allocated ? INT64_MAX : allocated + row.maxBytes;
            });
    } catch (const json::JsonError&) {
        // The sum may hold only some of the rows by now, so it is dropped without a message.
        return;
    }
    const auto& spec = call.Environment(environment);
    // Both listings must have succeeded and the environment must have budgets; a sum from a
    // partial listing would look like the real figure.
    if (!types.Ok() || !streams.Ok() || !spec || !spec->budgets) return;
    const std::int64_t budget = spec->budgets->entityStoreBytes;
    const std::string name(environment);
    // An admin's sum is set against the budget as a whole, while anyone else's is named as the
    // share of their own projects. With 3 of 10 allocated, the first ends "3 of 10 allocated" and
    // the second "10, 3 allocated to your projects", before units.
    shell.Out.WriteLine(admin ? name + " entity store budget: " + EventCommands::Size(allocated) + " of " +
                                    EventCommands::Limit(budget) + " allocated"
                              : name + " entity store budget: " + EventCommands::Limit(budget) + ", " +
                                    EventCommands::Size(allocated) + " allocated to your projects");
}

// Writes the rows as the items of one page, with a comma before each but the first. No rows give
// an empty items array, which is still a valid body.
std::string EntityCommands::BodyOf(std::span<const EntityStorePolicyUsage> rows) {
    std::string text = "{\"items\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += ',';
        text += contracts::DuvranJson::Write(rows[i], contracts::DuvranJson::Lenient);
    }
    return text + "]}";
}

}  // namespace duvran::cli
