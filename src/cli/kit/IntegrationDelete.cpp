#include "cli/kit/IntegrationDelete.h"

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/output/Records.h"
#include "cli/client/Routes.h"
#include "cli/kit/StoredRecord.h"
#include "cli/output/Confirmation.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/specs/IntegrationSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kChannel = "event-channel";

// The shape of the integration or channel the target names.
RecordShape NamedBy(const Target& target) {
    return RecordShape::Integration({.name = target.Name, .project = target.Project.Value});
}

// Whether the plan is the one of the integration the target names, by the names its integration
// carries.
bool PlanOf(const contracts::IntegrationDeletePlan& plan, const Target& target) {
    return plan.integration &&
           StoredRecord::Row(*plan.integration, RecordShape::Flat<contracts::PlannedIntegration>(
                                                    "integration", {.name = target.Name, .project = target.Project.Value}))
               .Found();
}

// The type of the integration read, empty when it names none; none when its spec doesn't bind.
std::optional<std::string> TypeOf(const StoredRecord& stored) {
    try {
        const auto document = stored.As<contracts::Document<contracts::IntegrationSpec>>();
        return document.spec ? document.spec->type.value_or("") : std::string();
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// A count with its noun: "1 <one>" or "<n> <many>".
std::string Counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::vector<std::string> IntegrationDelete::Consequence(std::string_view title,
                                                        const contracts::IntegrationDeletePlan& plan) {
    const contracts::PlannedIntegration integration =
        plan.integration.value_or(contracts::PlannedIntegration{});
    const contracts::PlannedDeletes deletes = plan.deletes.value_or(contracts::PlannedDeletes{});
    std::string versions;
    if (deletes.versions == 1) {
        versions = " and its version";
    } else if (deletes.versions > 1) {
        versions = " and its " + std::to_string(deletes.versions) + " versions";
    }
    std::vector<std::string> lines{std::string(title) + " '" + integration.project.value_or("") + "/" +
                                   integration.name.value_or("") + "'" + versions +
                                   " will be deleted. You can't undo this."};

    std::vector<std::string> values;
    for (const auto& value : contracts::Present(deletes.values)) {
        std::string item = value.kind.value_or("") + " '" + value.name.value_or("") + "'";
        if (value.environment) item += " in " + *value.environment;
        values.push_back(std::move(item));
    }
    if (deletes.valuesElsewhere > 0) {
        const std::string more = values.empty() ? "" : "more ";
        values.push_back(Counted(deletes.valuesElsewhere, more + "variable or secret you can't see",
                                 more + "variables or secrets you can't see"));
    }
    Listed(lines, "Also deleted:", values);

    std::vector<std::string> deployments;
    for (const auto& naming : contracts::Present(plan.namedBy)) {
        deployments.push_back("'" + naming.project.value_or("") + "/" + naming.deployment.value_or("") +
                              "' in " + naming.environment.value_or(""));
    }
    if (plan.namedByElsewhere > 0) {
        const bool more = !deployments.empty();
        deployments.push_back(
            Counted(plan.namedByElsewhere,
                    std::string(more ? "more" : "deployment") + " in an environment you can't see",
                    std::string(more ? "more" : "deployments") + " in environments you can't see"));
    }
    Listed(lines, "Running deployments that use it fail at their next start:", deployments);
    return lines;
}

std::optional<IntegrationDelete::Hint> IntegrationDelete::KeptReads(
    const contracts::IntegrationDeletePlan& plan, std::string_view kind) {
    const std::string uid = plan.integration && plan.integration->uid ? *plan.integration->uid : "";
    const std::string family = kind == "schedule" ? "schedule" : "mft";
    Hint hint;
    bool runRecords = false, events = false, deadLetters = false;
    // The uid and the environments are the hub's text: each goes into a command line as one word.
    for (const auto& kept : contracts::Present(plan.keeps)) {
        const std::string environment = kept.environment.value_or("");
        if (kept.runRecords > 0) {
            runRecords = true;
            hint.Commands.push_back(ShellWords::Line(
                {"duvran", "events", "list", "--env", environment, "--family", family, "--record-id", uid}));
        }
        if (kept.channelEvents && *kept.channelEvents > 0) {
            events = true;
            hint.Commands.push_back(ShellWords::Line(
                {"duvran", "events", "list", "--env", environment, "--family", "ev", "--record-id", uid}));
        }
        if (kept.deadLetters > 0) {
            deadLetters = true;
            hint.Commands.push_back(ShellWords::Line(
                {"duvran", "deadletters", "list", "--env", environment, "--record-id", uid}));
        }
    }
    if (hint.Commands.empty()) return std::nullopt;
    std::vector<std::string> words;
    if (runRecords) words.emplace_back("run records");
    if (events) words.emplace_back("events");
    if (deadLetters) words.emplace_back("dead letters");
    hint.LeadIn = "Its " + Joined(words) + " stay under ID " + uid + ". To read them, run:";
    return hint;
}

void IntegrationDelete::Listed(std::vector<std::string>& lines, std::string_view heading,
                               std::span<const std::string> items) {
    if (items.empty()) return;
    lines.emplace_back(heading);
    for (const auto& item : items) lines.push_back("  " + item);
}

std::string IntegrationDelete::Joined(std::span<const std::string> words) {
    if (words.empty()) return "";
    std::string joined = words.front();
    for (std::size_t i = 1; i < words.size(); ++i)
        joined += (i + 1 == words.size() ? " and " : ", ") + words[i];
    return joined;
}

int IntegrationDelete::Delete(Session& session, std::optional<std::string_view> integration, bool yes) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration, target, refusal)) return session.Shell.Fail(*refusal);
    return Delete(session, target, "integration", std::nullopt, yes);
}

int IntegrationDelete::DeleteChannel(Session& session, std::optional<std::string_view> channel, bool yes) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(channel, target, refusal)) return shell.Fail(*refusal);
    ApiResponse read =
        session.HubClient.Get(Routes::Integration(target.Project.Value, target.Name), shell.Stop());
    if (!read.Ok()) {
        const CliError failure = session.Failure(read);
        if (failure.ExitCode != ExitCodes::kNotFound) return shell.Fail(failure);
        return shell.Fail(CliError(
            ExitCodes::kNotFound, "Channel '" + target.Qualified() + "' doesn't exist.", std::nullopt,
            std::vector<Fix>{
                {"To see the channels, run:", "duvran get channels --project " + target.Project.Value}}));
    }
    // A channel only when the reply is the record named: a reply that isn't it says nothing of its
    // type.
    const StoredRecord stored = StoredRecord::Of(session, read, NamedBy(target));
    if (stored.Refusal()) return shell.Fail(*stored.Refusal());
    const std::optional<std::string> type = TypeOf(stored);
    if (!type) return shell.Fail(ApiFailure::UnreadableReply());
    if (*type == kChannel) return Delete(session, target, kChannel, std::move(read), yes);
    return shell.Fail(CliError(
        ExitCodes::kRefused,
        "'" + target.Qualified() + "' isn't a channel: it's an integration of type '" + *type + "'.",
        std::nullopt,
        std::vector<Fix>{{"To delete it, run:", "duvran delete integration " + target.Qualified()}}));
}

int IntegrationDelete::Delete(Session& session, const Target& target, std::string_view noun,
                              std::optional<ApiResponse> read, bool yes) {
    Shell& shell = session.Shell;
    TargetLine::Print(session, TargetLine::Compose(session.Server(), target.Project, std::nullopt,
                                                   std::nullopt, std::nullopt));
    const std::string route = Routes::Integration(target.Project.Value, target.Name);
    const QueryPair dryRun[] = {{"dryRun", "true"}};
    const ApiResponse planned = session.HubClient.Send("DELETE", Routes::WithQuery(route, dryRun),
                                                       std::nullopt, session.PublishHeaders(), shell.Stop());
    if (!planned.Ok()) return session.Fail(planned);
    // A body that is no plan is an unreadable reply (the run's refusal); missing lists count as empty.
    // The plan is told in lines: a key written over one member of its lists shows the mark in each.
    const auto shownPlan = Records::ForTable(planned.Body);
    const auto plan = DuvranClient::Read<contracts::IntegrationDeletePlan>(shownPlan ? *shownPlan : planned.Body);
    // The question is worded from the plan: a plan of another integration, or of none, asks about
    // what the delete would not touch, and nothing is asked from it.
    if (!PlanOf(plan, target)) return shell.Fail(ApiFailure::UnreadableReply());

    const auto stop = Confirmation::Unless(
        shell, IntegrationDelete::Consequence(noun == kChannel ? "Channel" : "Integration", plan),
        "Delete it?", yes);
    if (stop.Stopped) return stop.ExitCode;

    if (!read) read = session.HubClient.Get(route, shell.Stop());
    // The record words the result line and is printed with it only when it is the one named.
    const StoredRecord stored = StoredRecord::Of(*read, NamedBy(target));
    const bool documentRead = stored.Found();
    std::string kind(noun);
    if (documentRead) {
        if (auto type = TypeOf(stored); type && !type->empty()) kind = std::move(*type);
    }

    const ApiResponse deleted = session.HubClient.Send(
        "DELETE", route, std::nullopt, session.PublishHeaders(StoredRecord::Planned(planned)), shell.Stop());
    if (!deleted.Ok()) return shell.Fail(session.Failure(deleted));

    Written::Line(session, kind, target.Qualified(), "deleted");
    if (documentRead) read->Revision = planned.Revision;
    Written::Record(session, kind, WrittenAddress{target.Name, target.Project.Value}, "deleted",
                    documentRead ? &*read : nullptr);
    if (session.Invocation.Format == OutputFormat::Table) {
        if (auto hint = IntegrationDelete::KeptReads(plan, kind))
            shell.Suggest(shell.Out, hint->LeadIn, hint->Commands);
    }
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli
