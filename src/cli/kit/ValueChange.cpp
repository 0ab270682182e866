/*
 * Finds the deployments that a changed value reaches, then reports them, restarts them, or tells
 * what they take once the value is deleted. A scan settles the environments first, reads the
 * deployment list of each one whole, turns its rows into ReachedDeployment entries and keeps those
 * that pass the caller's test. The resulting Reach carries the matches together with what couldn't
 * be read and the first failure met. Printing and restarting work from that Reach without scanning
 * again, so it has to be built first and is only as fresh as its scan. A list that can't be read
 * doesn't stop the scan: it becomes a warning, and makes a restart end as a failure.
 */
#include "cli/kit/ValueChange.h"

#include <algorithm>
#include <utility>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/kit/ReachRule.h"
#include "cli/kit/StoredRecord.h"
#include "cli/kit/ValueReaders.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/specs/DeploymentSpec.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kEnvironments = "api/v1/environments";

using DeploymentDocument = contracts::Document<contracts::DeploymentSpec>;
using EnvironmentDocument = contracts::Document<contracts::EnvironmentSpec>;

// Flattens a row of the list into what the reach test, the printed rows and the restart need.
// Environment and project come from the scan, not from the document, so they are the ones the list
// was asked for.
ReachedDeployment Deployment(const std::string& environment, std::string_view project,
                             const RecordShape& shape, const DeploymentDocument& document) {
    ReachedDeployment deployment;
    deployment.Environment = environment;
    deployment.Project = std::string(project);
    // Named as identity names it: its name, else its integration, else its own name inside its id.
    deployment.Name = shape.NameOf(document);
    // Without a spec the state, nonce, version and overrides keep their defaults.
    if (document.spec) {
        const contracts::DeploymentSpec& spec = *document.spec;
        deployment.State = spec.state;
        // Restart computes the nonce it sends from this one, so it has to be the value the hub
        // returned.
        deployment.RestartNonce = spec.restartNonce;
        deployment.Version = spec.version.value_or("");
        // An override stored as null is kept with an empty value rather than dropped: its name
        // still counts as overridden on this deployment.
        if (spec.variableOverrides) {
            for (const auto& [name, value] : *spec.variableOverrides)
                deployment.Overrides[name] = value.value_or("");
        }
    }
    return deployment;
}

// A list that is absent holds no name, and a null entry inside a list never equals one, so neither
// needs a test at the call.
bool NamesHold(const std::optional<std::vector<std::optional<std::string>>>& names, std::string_view name) {
    return names && std::find(names->begin(), names->end(), name) != names->end();
}

// Counts bytes, as Padded does, so the two agree on a column. Gives 0 for no deployments.
std::size_t EnvironmentWidth(std::span<const ReachedDeployment> deployments) {
    std::size_t width = 0;
    for (const ReachedDeployment& deployment : deployments)
        width = std::max(width, deployment.Environment.size());
    return width;
}

// Fills with spaces on the right and never cuts: "dev" at width 7 gets four spaces, while a text
// already at or over the width comes back unchanged.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void WriteLines(console::TextWriter& to, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) to.WriteLine(TerminalText::Visible(line));
}

}  // namespace

// Runs the general scan with the reach rule as its test, then adds what the rule learned. The
// lambda holds the rule by reference, which works because the scan finishes before this method
// returns.
Reach ValueChange::Reached(Session& session, std::string_view project, std::string_view name,
                           std::string_view kind, const std::optional<std::string>& environment,
                           const std::optional<std::string>& integration,
                           const std::optional<std::string>& setCommand) {
    ReachRule rule = ReachRule::Of(session, project, name, kind, environment, integration, setCommand);
    Reach reach = Reached(session, project, environment,
                          [&rule](const ReachedDeployment& deployment) { return rule.Reaches(deployment); });
    // Notes, unread versions and the version failure are taken after the scan, once the rule has
    // been asked about the listed deployments.
    rule.WriteNotes(session.Shell);
    reach.VersionUnread = rule.VersionUnread();
    // A failure of the scan itself is kept over one from reading versions: Unread holds a single
    // reason, the first.
    if (!reach.Unread) reach.Unread = rule.VersionFailure();
    // A change narrowed to one integration ends here, so its reach gets nothing from
    // ValueReaders::Add.
    if (integration) return reach;
    return ValueReaders::Add(session, std::move(reach), project, name, environment);
}

// Settles the environments and hands them on. A caller that already has them, say to ask about
// production first, can use the overload below and spare the second read.
Reach ValueChange::Reached(Session& session, std::string_view project,
                           const std::optional<std::string>& environment, const Receives& receives) {
    return Reached(session, project, Environments(session, environment), receives);
}

// Scans one environment at a time. A failure in one is recorded in the Reach and the next is still
// scanned, so the result can be partial: callers have to look at its unread fields as well as at
// Deployments.
Reach ValueChange::Reached(Session& session, std::string_view project, const EnvironmentEntries& environments,
                           const Receives& receives) {
    Reach reach;
    reach.Project = std::string(project);
    reach.EnvironmentsUnread = environments.Unread;
    // Set before the loop, so that a failed environment list stays the reported reason even when a
    // deployment list fails later.
    if (environments.Unread) reach.Unread = environments.Failure;
    for (const EnvironmentEntry& entry : environments.Entries) {
        // Recorded before the deployments are read, so a production environment counts even when
        // its list is unreadable or nothing in it is reached.
        if (entry.Production) reach.Production.insert(entry.Name);
        // The whole list first: a list that fails part way is unreadable, and none of it is tested.
        // A row without a name is left out alone (its route would be the collection's, and nothing
        // says which deployment it is); a row doesn't read without a spec (its restart would send a
        // guessed nonce), nor one of another project or environment (its restart would go to a
        // deployment of this one that holds another nonce).
        const RecordShape shape =
            RecordShape::Of("deployment", {.project = std::string(project), .environment = entry.Name});
        std::vector<ReachedDeployment> listed;
        bool unreadable = false;
        std::int64_t nameless = 0;
        // The names are told line by line: a key run over the names of several rows shows the mark in
        // each.
        contracts::KeyStream keys = Records::ListRuns(OutputFormat::Table);
        const ApiResponse reply = ValueReaders::EachRow(
            session, Routes::InEnvironment(entry.Name, project, "deployments"), [&](json::Value& each) {
                // The key run has to see the row before the next line moves it away.
                keys.Next(each);
                const StoredRecord row = StoredRecord::Row(std::move(each), shape);
                if (!row.Found()) {
                    // One bad row condemns the whole environment. Later rows may still be visited,
                    // but what they add to the list is thrown away below.
                    unreadable = true;
                    return;
                }
                ReachedDeployment deployment = Deployment(entry.Name, project, shape, row.As<DeploymentDocument>());
                if (deployment.Name.empty()) {
                    ++nameless;
                    return;
                }
                listed.push_back(std::move(deployment));
            });
        // With three rows of which the second has no spec, the reply is Ok but unreadable is set:
        // the environment is named once in Unreadable, and the other two rows are never tested. A
        // reply that failed has its own reason; one that came but didn't fit is given the
        // unreadable reply.
        if (!reply.Ok() || unreadable) {
            reach.Unreadable.push_back(entry.Name);
            if (!reach.Unread) reach.Unread = reply.Ok() ? ApiFailure::UnreadableReply() : session.Failure(reply);
            continue;
        }
        // Unlike an unreadable row, a nameless one doesn't discard its neighbours, which are still
        // tested below. It does set Unread, so a restart over this reach ends as a failure even
        // when each named deployment restarted.
        if (nameless > 0) {
            reach.Nameless.emplace_back(entry.Name, nameless);
            if (!reach.Unread) reach.Unread = ApiFailure::UnreadableReply();
        }
        for (ReachedDeployment& deployment : listed) {
            // The test runs before the move, so it sees the deployment whole. Matches keep the
            // order of the environments and, within each, of the list.
            if (receives(deployment)) reach.Deployments.push_back(std::move(deployment));
        }
    }
    return reach;
}

// Gives one entry for a named environment, without reading the list of all of them. An empty name
// is treated like none and leads to the whole list.
ValueChange::EnvironmentEntries ValueChange::Environments(Session& session,
                                                          const std::optional<std::string>& environment) {
    EnvironmentEntries entries;
    if (environment && !environment->empty()) {
        // An environment that can't be read may be production: the caller asks before it restarts.
        const auto& read = session.EnvironmentRead(*environment);
        entries.Entries.push_back({*environment, read.Spec ? read.Spec->isProduction : true});
        return entries;
    }
    // No identity is given, so this shape serves only to work out a row's name, not to check it
    // against something typed.
    const RecordShape named = RecordShape::Of("environment", {});
    // The names are told line by line: a key run over the names of several rows shows the mark in each.
    contracts::KeyStream keys = Records::ListRuns(OutputFormat::Table);
    const ApiResponse reply = ValueReaders::EachRow(session, kEnvironments, [&](json::Value& each) {
        keys.Next(each);
        const auto row =
            contracts::DuvranJson::Read<EnvironmentDocument>(std::move(each), contracts::DuvranJson::Lenient);
        // Named as identity names an environment (its id, else its name). A row without a name names
        // no environment to look in: it is left out, and the warning of environments that couldn't
        // be read covers it.
        std::string name = named.NameOf(row);
        if (name.empty()) {
            entries.Unread = true;
        } else {
            // A row without a spec is kept and counted as production, the same cautious answer as
            // for a single environment that can't be read.
            entries.Entries.push_back({std::move(name), row.spec ? row.spec->isProduction : true});
        }
    });
    if (!reply.Ok()) {
        // Rows may have been collected before the list failed. They are dropped, so that a partial
        // list isn't scanned as though it were all of them.
        entries.Entries.clear();
        entries.Unread = true;
        entries.Failure = session.Failure(reply);
    } else if (entries.Unread) {
        // The list came, but a row in it had no name: the named entries stay and are scanned,
        // while Unread and this failure mark the result as incomplete.
        entries.Failure = ApiFailure::UnreadableReply();
    }
    return entries;
}

// The warnings come first and are given even when nothing is reached, since an empty result may
// only mean that a list wasn't read. Without deployments the heading, the rows and the suggestion
// are all left out.
void ValueChange::Write(Session& session, const Reach& reach, std::string_view heading,
                        const std::optional<Fix>& suggestion) {
    WarnUnreadable(session.Shell, reach);
    console::TextWriter& lines = session.Lines();
    if (!reach.Deployments.empty()) {
        lines.WriteLine(TerminalText::Visible(heading));
        WriteLines(lines, Rows(reach.Deployments));
        if (suggestion) session.Shell.Suggest(lines, suggestion->LeadIn, {suggestion->Command});
    }
    ValueReaders::Write(lines, reach);
}

// Turns each kind of gap in the reach into its own warning with a command that shows the cause. It
// prints nothing for a complete reach, so callers don't test first. Warnings go through the shell,
// apart from the session's lines that carry the report.
void ValueChange::WarnUnreadable(Shell& shell, const Reach& reach) {
    if (reach.EnvironmentsUnread) {
        shell.Warn(
            "Couldn't read the environments: deployments of project '" + reach.Project + "' aren't listed.",
            {Fix{"To see why, run:", "duvran get environments"}});
    }
    for (const ReachedDeployment& deployment : reach.VersionUnread) {
        shell.Warn("Couldn't read the version deployment " + deployment.Id() +
                       " runs: whether the change reaches it isn't known, and it isn't listed.",
                   {Fix{"To see why, run:", ShellWords::Line({"duvran", "describe", "deployment",
                                                              deployment.Project + "/" + deployment.Name,
                                                              "--env", deployment.Environment})}});
    }
    for (const auto& [environment, count] : reach.Nameless) {
        shell.Warn(ApiFailure::LeftOut(count, "deployment",
                                       "project '" + reach.Project + "' in environment '" + environment + "'",
                                       "a name"),
                   {Fix{"To see them, run:", ShellWords::Line({"duvran", "get", "deployments", "--env", environment,
                                                               "--project", reach.Project})}});
    }
    for (const std::string& environment : reach.Unreadable) {
        shell.Warn("Couldn't read the deployments of project '" + reach.Project + "' in environment '" +
                       environment + "': they aren't listed.",
                   {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "deployments", "--env",
                                                              environment, "--project", reach.Project})}});
    }
}

// Pads to the longest environment among the deployments given, so rows made in separate calls may
// not line up. With "dev" and "staging" the width is 7, and "dev" is followed by four spaces of
// padding and the three that separate the columns.
std::vector<std::string> ValueChange::Rows(std::span<const ReachedDeployment> deployments) {
    const std::size_t width = EnvironmentWidth(deployments);
    std::vector<std::string> rows;
    rows.reserve(deployments.size());
    for (const ReachedDeployment& deployment : deployments) {
        rows.push_back("  " + Padded(deployment.Environment, width) + "   " + deployment.Project + "/" +
                       deployment.Name + "   (" + deployment.StateWord() + ")");
    }
    return rows;
}

// Lists only the deployments known to be reached, without their state. The heading is printed even
// for an empty reach, so the caller decides whether there is anything to list.
void ValueChange::WriteRestarting(Session& session, const Reach& reach, bool dryRun) {
    console::TextWriter& lines = session.Lines();
    lines.WriteLine(dryRun ? "Deployments that would restart:" : "Deployments that will restart:");
    const std::size_t width = EnvironmentWidth(reach.Deployments);
    for (const ReachedDeployment& deployment : reach.Deployments) {
        lines.WriteLine(TerminalText::Visible("  " + Padded(deployment.Environment, width) + "   " +
                                              deployment.Project + "/" + deployment.Name));
    }
}

void ValueChange::WriteReaders(Session& session, const Reach& reach) {
    WarnUnreadable(session.Shell, reach);
    ValueReaders::Write(session.Lines(), reach);
}

// Sends the restarts one after another and goes on past a failure, so one refusal doesn't keep the
// rest from restarting. Success is returned only when no restart failed and the reach has no
// Unread.
int ValueChange::Restart(Session& session, const Reach& reach) {
    // What couldn't be read is said as without --restart; what it lists isn't restarted, so the
    // restart asked for didn't happen there, and the run ends with why once the rest is restarted.
    WarnUnreadable(session.Shell, reach);
    // The value was written: whatever is left unrestarted ends the run as a failure that says so,
    // with the command for each deployment left.
    std::optional<CliError> failure;
    std::vector<const ReachedDeployment*> left;
    // Restarts whose answer never came whole, or didn't read as the API's: the hub may have made
    // them, so they are neither left nor said to be made.
    std::vector<const ReachedDeployment*> untold;
    for (const ReachedDeployment& deployment : reach.Deployments) {
        // No revision: a restart only raises the nonce, whatever else changed meanwhile.
        const ApiResponse reply = session.HubClient.Send(
            "PATCH", deployment.Route(),
            DuvranClient::Json(Body::Restart(Body::NextNonce(deployment.RestartNonce))), session.Headers(),
            session.Shell.Stop());
        if (!reply.Ok()) {
            // Only the first failure is kept as the reason; later ones add just their deployment's
            // line. A 409 puts the deployment in left, while a failed reply with status 200 puts
            // it in untold.
            if (!failure) failure = session.Failure(reply);
            // Only a refusal (a status outside 2xx) says the hub left it as it was.
            (reply.Status >= 300 ? left : untold).push_back(&deployment);
            continue;
        }
        session.Lines().WriteLine(TerminalText::Visible(deployment.Restarted()));
    }
    // These were never sent a restart, because whether the change reaches them isn't known. They
    // are listed with their commands so that the user can decide.
    for (const ReachedDeployment& deployment : reach.VersionUnread) left.push_back(&deployment);
    // A failed restart outranks a failed read as the reason. The lines for left are told only when
    // there is a failure, so a reach with VersionUnread has to carry Unread as well.
    if (!failure) failure = reach.Unread;
    if (!failure) return ExitCodes::kSuccess;
    // Extra is used below without a test, so this relies on Applied having filled it in. Fixes may
    // be absent and is created when first needed.
    CliError error = ApiFailure::Applied(std::move(*failure));
    // These get a line but no command: the restart may already have happened, and a suggested one
    // could restart the deployment twice.
    for (const ReachedDeployment* deployment : untold) error.Extra->push_back(deployment->MayHaveRestarted());
    for (const ReachedDeployment* deployment : left) {
        error.Extra->push_back(deployment->NotRestarted());
        if (!error.Fixes) error.Fixes.emplace();
        error.Fixes->push_back(deployment->RestartFix());
    }
    return session.Shell.Fail(error);
}

// Sends nothing. It covers the same two groups as Restart would leave if none of its requests were
// made: the reached deployments, then those whose version is unread.
void ValueChange::LeaveRestarts(WriteEnd& end, const Reach& reach) {
    for (const auto* deployments : {&reach.Deployments, &reach.VersionUnread}) {
        for (const ReachedDeployment& deployment : *deployments)
            end.Left(deployment.NotRestarted(), deployment.RestartFix());
    }
}

// Asks the hub, one deployment at a time, how the name resolves now, and sorts the answers into
// those that take it from elsewhere and those that will fail. It has to run after the delete, or
// the deleted value itself could be the answer. A deployment in neither group doesn't need the
// name and isn't mentioned.
void ValueDeletion::WriteWhatTheyTake(Session& session, const Reach& reach, std::string_view name,
                                      const Fix& fix) {
    std::vector<std::pair<ReachedDeployment, std::string>> taking;
    std::vector<ReachedDeployment> failing;
    const std::vector<std::string> names{std::string(name)};
    for (const ReachedDeployment& deployment : reach.Deployments) {
        const ApiResponse reply =
            session.HubClient.Get(Routes::DeploymentConfiguration(deployment.Environment, deployment.Project,
                                                                  deployment.Name, names),
                                  session.Shell.Stop());
        // Stays empty both when the request fails and when its body doesn't bind, so the two share
        // one warning. An Ok reply with an empty body is different: it counts as a configuration
        // without entries and goes on to the tests below.
        std::optional<contracts::ResolvedConfiguration> configuration;
        if (reply.Ok()) {
            try {
                configuration = reply.Body.empty()
                                    ? contracts::ResolvedConfiguration{}
                                    : DuvranClient::Read<contracts::ResolvedConfiguration>(reply.Body);
            } catch (const json::JsonError&) {
            }
        }
        if (!configuration) {
            session.Shell.Warn("Couldn't read what deployment " + deployment.Id() + " gets for '" +
                                   std::string(name) + "' at its next start.",
                               {Fix{"To see why, run:",
                                    ShellWords::Line({"duvran", "get", "variables", "--project",
                                                      deployment.Project, "--env", deployment.Environment,
                                                      "--resolved", "--integration", deployment.Name})}});
            // Without an answer the deployment is put in neither list, as either would be a guess.
            continue;
        }
        const auto& entries = configuration->entries;
        // When entries is null the iterator is a mere placeholder. It must not be compared, which
        // is why the condition below tests entries first.
        const auto entry =
            entries ? std::find_if(entries->begin(), entries->end(),
                                   [name](const std::optional<contracts::ResolvedEntry>& e) {
                                       return e && e->name == name;
                                   })
                    : std::vector<std::optional<contracts::ResolvedEntry>>::const_iterator{};
        // A resolved entry settles it, whatever the other lists say. An entry without a source is
        // still listed, with nothing after its row.
        if (entries && entry != entries->end()) {
            taking.emplace_back(deployment, (*entry)->source.value_or(""));
        } else if (NamesHold(configuration->remoteNames, name) ||
                   ValueDeletion::Needs(session, deployment, name)) {
            // Reached when the name is among the remote names, in which case the version isn't
            // read at all, or when the version needs it.
            failing.push_back(deployment);
        }
    }
    const std::string n(name);
    if (!taking.empty()) {
        // The deployments are copied out in the order of taking, so that row i belongs to source i
        // when the two are joined below.
        std::vector<ReachedDeployment> deployments;
        for (const auto& [deployment, source] : taking) deployments.push_back(deployment);
        const std::vector<std::string> rows = ValueChange::Rows(deployments);
        std::size_t width = 0;
        // Rows aligns only the environments; names and states still differ in length. This second
        // width pads whole rows so that the sources start in one column.
        for (const std::string& row : rows) width = std::max(width, row.size());
        console::TextWriter& lines = session.Lines();
        lines.WriteLine(TerminalText::Visible(taking.size() == 1
                                                  ? "At its next start, 1 deployment takes '" + n + "' from:"
                                                  : "At their next start, " + std::to_string(taking.size()) +
                                                        " deployments take '" + n + "' from:"));
        for (std::size_t i = 0; i < rows.size(); ++i)
            lines.WriteLine(TerminalText::Visible(Padded(rows[i], width) + "   " + taking[i].second));
    }
    if (!failing.empty()) {
        const std::string message =
            failing.size() == 1 ? "1 deployment has no value for '" + n + "' and fails at its next start:"
                                : std::to_string(failing.size()) + " deployments have no value for '" + n +
                                      "' and fail at their next start:";
        // All failing deployments share one warning and one fix, since it is the same name that
        // they lack.
        session.Shell.Labelled(Shell::kWarning, message, {}, ValueChange::Rows(failing), {fix});
    }
}

// An unread version counts as needing the name, so the user is warned of a possible failure rather
// than left unaware of it.
bool ValueDeletion::Needs(Session& session, const ReachedDeployment& deployment, std::string_view name) {
    const auto version = ValueReaders::VersionOf(session, deployment);
    if (!version) return true;
    // A local default lifts the need: a name listed in variableNames and also in localDefaults
    // gives false, and one listed only in secretNames gives true. A name the version doesn't list
    // at all gives false.
    return (NamesHold(version->variableNames, name) || NamesHold(version->secretNames, name)) &&
           !NamesHold(version->localDefaults, name);
}

}  // namespace duvran::cli
