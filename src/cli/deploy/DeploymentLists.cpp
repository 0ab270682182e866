// duvran get deployments: an environment's deployments with what they are to run and what their
// agents report.
#include <algorithm>

#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/deploy/DeploymentVerbs.h"
#include "cli/fleet/DeploymentProgress.h"
#include "cli/fleet/FleetRows.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

using DeploymentDocument = contracts::Document<contracts::DeploymentSpec>;

// Four wordings for the two optional filters, with the narrowest tested first. State "failed" and
// project "shop" in "prod" give "No failed deployment of project shop in environment prod.";
// without the state it becomes "Project shop has no deployment in environment prod."
std::string EmptyText(const std::string& project, const std::string& state, const std::string& environment) {
    if (!project.empty() && !state.empty()) {
        return "No " + state + " deployment of project " + project + " in environment " + environment + ".";
    }
    if (!project.empty())
        return "Project " + project + " has no deployment in environment " + environment + ".";
    if (!state.empty()) return "No " + state + " deployments found in environment " + environment + ".";
    return "No deployments found in environment " + environment + ".";
}

}  // namespace

// Checks the environment, the project and the state before any request, then joins two sources:
// the deployment documents, which make up the list, and the fleet rows, which help to tell each
// one's actual state.
int DeploymentVerbs::List(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse) {
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!session.TryEnvironment(environment, refusal)) return session.Shell.Fail(*refusal);
    const std::string& e = environment.Value.Value;
    // The context's project doesn't narrow the list: without a typed one it spans every project.
    std::string project =
        session.Invocation.ProjectOption.value_or(session.Shell.Variable("DUVRAN_PROJECT").value_or(""));
    // An option that is set wins over the variable, even when it is empty, and an empty project
    // means all projects. Only a project that was given needs checking; checked serves just that
    // test, and the route uses the text itself.
    if (!project.empty()) {
        Sourced checked;
        if (!session.TryProject(project, checked, refusal)) return session.Shell.Fail(*refusal);
    }
    const std::string state = parse.GetValue(*options.DeliveryFlags.State);
    // A mistyped state is refused here with the known ones listed; otherwise it would match
    // nothing and look like an empty environment.
    if (!state.empty() && std::find(DeploymentProgress::kStates.begin(), DeploymentProgress::kStates.end(),
                                    state) == DeploymentProgress::kStates.end()) {
        std::string states;
        for (std::string_view known : DeploymentProgress::kStates) {
            states += (states.empty() ? "" : ", ") + std::string(known);
        }
        return session.Shell.Fail(CliError(
            ExitCodes::kUsage, "'" + state + "' isn't a deployment state: use one of " + states + "."));
    }
    const std::string route = project.empty() ? Routes::EnvironmentDeployments(e)
                                              : Routes::InEnvironment(e, project, "deployments");
    // The fleet rows feed only the table, so other formats save the request. Without them each
    // document is judged with a null row.
    const std::optional<std::vector<FleetRows::Row>> rows = session.Invocation.Format == OutputFormat::Table
                                                                ? FleetRows::Read(session, e, project)
                                                                : std::nullopt;
    // Each row is named as identity names it: its name, else its integration, else its own name inside
    // its id.
    RecordShape::Asked asked{.environment = e};
    if (!project.empty()) asked.project = project;
    const RecordShape shape = RecordShape::Of("deployment", std::move(asked));
    return ListTable::Read<DeploymentDocument>(
        session, route, [&](std::vector<DeploymentDocument>& documents) {
            Table table({"project", "integration", "version", "desired", "actual", "agents", "since"});
            table.Empty = EmptyText(project, state, e);
            Table names({"name"});
            std::int64_t nameless = 0;
            for (const DeploymentDocument& document : documents) {
                const FleetRows::Row* row = nullptr;
                // Rows are matched by the deployment's uid, which tells deployments apart whatever
                // their names. A document without a uid or a match keeps a null row and is still
                // listed.
                if (rows && document.uid) {
                    for (const FleetRows::Row& candidate : *rows) {
                        if (candidate.deployment && candidate.deployment->uid == document.uid) {
                            row = &candidate;
                            break;
                        }
                    }
                }
                const std::string actual = DeploymentProgress::StateOf(document, row).value_or("");
                // The filter runs here, on the state worked out from both sources, and before the
                // name check, so a nameless row in another state is neither listed nor counted as
                // left out.
                if (!state.empty() && actual != state) continue;
                const std::string name = shape.NameOf(document);
                // A document that doesn't name its project gets the one the list was narrowed to;
                // in a list over all projects there is none to fall back on, and it counts as
                // nameless.
                const std::string owner = document.project.value_or(project);
                // A row without a name or a project is no deployment anyone could address: it is left
                // out, and the list doesn't end as whole.
                if (name.empty() || owner.empty()) {
                    ++nameless;
                    continue;
                }
                names.Add({owner + "/" + name});
                const auto status = DeploymentProgress::StatusOf(document);
                const auto& spec = document.spec;
                // Without a spec the version and time stay blank and the desired state shows the
                // word for unknown.
                table.Add(
                    {owner, name, spec ? spec->version.value_or("") : "",
                     spec ? FleetRows::Word(spec->state) : FleetRows::Word(contracts::DesiredState::unknown),
                     actual, status ? DeploymentProgress::Agents(*status) : "",
                     spec && spec->deployedAt.utc != kMinMoment ? Cells::Time(spec->deployedAt.utc) : ""});
            }
            // A list of nameless rows alone is no empty list.
            if (nameless == 0 || table.RowCount() > 0)
                (session.Invocation.Quiet ? names : table)
                    .Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                           session.Invocation.Quiet);
            // Of five rows with one nameless, four are printed, then the warning counts one and
            // the command ends with the failure's exit code, so a script doesn't take the short
            // list for the full one.
            if (nameless > 0) {
                session.Shell.Warn(ApiFailure::LeftOut(nameless, "deployment", "environment '" + e + "'",
                                                       "a name or project"));
                return session.Shell.Fail(ApiFailure::UnreadableReply());
            }
            return 0;
        });
}

}  // namespace duvran::cli
