/*
 * Turns command-line arguments and files into deployment targets, then writes a version, a state
 * and any override changes to each one in a single environment. Deploy finds the targets, resolves
 * the environment, builds a Write whose body is made per target, passes Ask, and only then writes
 * and reports progress target by target. A Check bundles the targets with that Write, so that Ask
 * and Plan can try it against the hub before it is carried out. The promote and rollback verbs use
 * the same Ask, Plan and Check.
 */
#include "cli/deploy/DeploymentVerbs.h"

#include <filesystem>

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/documents/ApplySet.h"
#include "cli/documents/GeneratedDocuments.h"
#include "cli/fleet/DeploymentProgress.h"
#include "cli/fleet/DeploymentRefusal.h"
#include "cli/fleet/LatestVersion.h"
#include "cli/kit/StoredRecord.h"
#include "cli/output/Confirmation.h"
#include "cli/output/ShellWords.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/specs/IntegrationSpec.h"
#include "contracts/specs/SpecSource.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

namespace fs = std::filesystem;
using contracts::DeploymentSpec;
using contracts::DesiredState;
using DeploymentDocument = contracts::Document<DeploymentSpec>;

// The hub release that trial writes depend on. Ask and Plan both require it before their first
// trial, and a refusal ends the command with nothing written.
constexpr HubRelease kChecksFrom{2026, 2, 1};
constexpr std::string_view kDeployCommand = "duvran deploy";

using Check = DeploymentVerbs::Check;

}  // namespace

// Collects targets in a fixed order: named arguments, then integrations from files, then generated
// documents. Callers use the first one for the target line and for single-target messages, so the
// order shows. On a refusal the lists may be partly filled and must not be used.
std::optional<CliError> DeploymentVerbs::FindTargets(const TreeOptions& options, Session& session,
                                                     const cmdline::ParseResult& parse,
                                                     const std::vector<std::string>& integrations,
                                                     Found& found) {
    std::optional<CliError> refusal;
    for (const std::string& value : integrations) {
        Target target;
        if (!session.TryTarget(value, target, refusal)) return refusal;
        found.Runnable.push_back(std::move(target));
    }
    const std::vector<std::string> paths = parse.GetValue(*options.Common.File);
    if (!paths.empty()) {
        const ApplySet set = ApplySet::Read(session.Shell, paths, refusal);
        if (refusal) return refusal;
        for (const auto& source : set.Integrations) {
            Target target{{}, source->Name, std::nullopt};
            // A project declared in the file wins; otherwise it is looked up from the directory
            // the integration was read from, not from where the command runs. The second half of
            // the pair records where the value came from.
            if (auto declared = source->Project()) {
                target.Project = {*declared, "from integration.yaml"};
            } else if (!session.TryProjectNear(source->Directory, target.Project, refusal)) {
                return refusal;
            }
            found.Runnable.push_back(std::move(target));
        }
        for (const YamlDocument& document : set.Documents) {
            // Documents that aren't generated are skipped without a word. If nothing else was
            // given, the usage error below is the result.
            if (!GeneratedDocuments::IsGenerated(document)) continue;
            Target target{{}, document.Name().value_or(""), std::nullopt};
            if (auto project = document.Project()) {
                target.Project = {*project, "from " + fs::path(document.File).filename().string()};
            } else if (!session.TryProjectNear(fs::path(document.File).parent_path().string(), target.Project,
                                               refusal)) {
                return refusal;
            }
            (GeneratedDocuments::RunsNowhere(document) ? found.PassedOver : found.Runnable)
                .push_back(std::move(target));
        }
    }
    // Targets that were passed over count as input: a run that has only those isn't a usage error,
    // and Deploy ends it with 0.
    if (found.Runnable.empty() && found.PassedOver.empty()) {
        return CliError(ExitCodes::kUsage, "No integration given: use project/name or -f <path>.");
    }
    return std::nullopt;
}

namespace {

// For messages only: the version sent to the hub stays "latest". If the lookup gives 1.4.0 the
// text is "1.4.0 (latest)"; if it gives none, the refusal is dropped and plain "latest" is shown,
// since a label shouldn't stop a deployment.
std::string Shown(Session& session, const Target& target, const std::string& version) {
    if (version != "latest") return version;
    const LatestVersion::Resolved resolved = LatestVersion::Resolve(session, target);
    return resolved.Version ? *resolved.Version + " (latest)" : "latest";
}

// Whether the command stops before writing, and with which code. Production asks, not production
// goes on, and an environment whose mark couldn't be read stops unless --yes answers for it.
Confirmation::Stop Ask(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                       std::string_view environment, std::string_view question, const Check* check) {
    const bool yes = parse.GetValue(*options.Common.Yes);
    // When no question is needed, the screen's own verdict is returned, whether that is to go on
    // or to stop. The trial below is skipped in both cases.
    if (const auto marked = ProductionQuestion::Screen(session, environment, yes); !marked.Asks)
        return marked.Stop;
    // The write is tried first only if a question would really be shown, so nobody is asked to
    // confirm what the hub is going to refuse. With no question to come, the real write reports
    // its own refusal.
    if (check != nullptr && Confirmation::WouldAsk(session.Shell, yes)) {
        if (auto refused = session.RequireHub(kChecksFrom, check->Command))
            return {true, session.Shell.Fail(*refused)};
        // Every target is tried even after a failure, so all refusals are printed before stopping.
        // The first failing code is kept: results 0, 4, 5 end with 4.
        int first = 0;
        for (const Target& target : check->Targets) {
            // The last argument is true for the trials here and in Plan, and false where Deploy
            // means to write.
            const auto result = DeploymentVerbs::WriteOne(session, environment, target, check->Write,
                                                          check->Query, false, "updated", true);
            if (result.ExitCode != 0 && first == 0) first = result.ExitCode;
        }
        if (first != 0) return {true, first};
    }
    return Confirmation::Stopped(session.Shell, Confirmation::Ask(session.Shell, question, "Continue?", yes));
}

}  // namespace

// The dry run: sends each target's write as a trial and prints a "would run" line for those that
// pass. It goes on after a failure and keeps the last failing code, so results 4, 0, 5 end with 5,
// where the trial in Ask would give 4.
int DeploymentVerbs::Plan(Session& session, std::string_view environment, const Check& check,
                          std::initializer_list<std::optional<std::string>> details) {
    if (auto refused = session.RequireHub(kChecksFrom, check.Command)) return session.Shell.Fail(*refused);
    int code = 0;
    for (const Target& target : check.Targets) {
        const auto result = DeploymentVerbs::WriteOne(session, environment, target, check.Write, check.Query,
                                                      false, "updated", true);
        if (result.ExitCode != 0) {
            code = result.ExitCode;
            // Skips the "would run" line for a target whose trial failed.
            continue;
        }
        Written::Line(session, "deployment", std::string(environment) + "/" + target.Qualified(), "would run",
                      Written::Details(details.begin(), details.size()));
    }
    return code;
}

Confirmation::Stop DeploymentVerbs::Ask(const TreeOptions& options, Session& session,
                                        const cmdline::ParseResult& parse, std::string_view environment,
                                        std::string_view question, const Check* check) {
    // The namespace has to be spelled out. Inside this member a plain Ask would find the member
    // itself first, and the call would recurse without end.
    return duvran::cli::Ask(options, session, parse, environment, question, check);
}

// An empty result has two meanings, told apart by the refusal: set, the flags were wrong; unset,
// no override flag was given. Callers have to test the refusal before they take an empty result as
// "no change".
std::optional<DeploymentVerbs::OverrideChange> DeploymentVerbs::OverrideChange::Read(
    const TreeOptions& options, const cmdline::ParseResult& parse, std::optional<CliError>& refusal) {
    const Body::PairResult added = Body::Pairs(parse.GetValue(*options.DeliveryFlags.Set));
    if (!added.Map) {
        refusal = CliError(ExitCodes::kUsage, "'" + *added.Bad + "' isn't a k=v value.");
        return std::nullopt;
    }
    std::vector<std::string> removed = parse.GetValue(*options.DeliveryFlags.Unset);
    // Setting and removing one name in a single command has no clear outcome, so --set A=1 with
    // --unset A is refused before anything is sent.
    for (const std::string& name : removed) {
        if (added.Map->Find(name) != nullptr) {
            refusal = CliError(ExitCodes::kUsage,
                               "Override '" + name + "' is in both --set and --unset: use one of them.");
            return std::nullopt;
        }
    }
    if (added.Map->empty() && removed.empty()) return std::nullopt;
    return OverrideChange{std::move(*added.Map), std::move(removed)};
}

// The body can't be fixed in advance, because it merges the change into the overrides each target
// holds when it is written. The callback copies the change and the texts but keeps a reference to
// the session, so the Write must not outlive it.
DeploymentVerbs::Write DeploymentVerbs::OverrideChange::MakeWrite(const OverrideChange& change,
                                                                  Session& session, std::string environment,
                                                                  std::string version, std::string state,
                                                                  bool warn) {
    Write write;
    // The merged body is right only for the overrides it was computed from, so the write is marked
    // as bound to the revision that was read.
    write.AtRevision = true;
    write.Body = [change, &session, environment = std::move(environment), version = std::move(version),
                  state = std::move(state), warn](const Target& target, const Spec& current) {
        // A deployment without a spec, or with a spec that has no overrides, gives an empty
        // optional here; each removal then counts as having nothing to remove.
        const std::optional<Body::OverrideMap> overrides =
            current ? current->variableOverrides : std::nullopt;
        if (warn) {
            // Removing a name that isn't there is a warning, not a failure: the rest of the change
            // is still sent. The check's copy of this write has warn off, so a trial followed by
            // the real write doesn't say it twice.
            for (const std::string& name : change.Removed) {
                if (overrides && overrides->Find(name) != nullptr) continue;
                session.Shell.Labelled(Shell::kWarning,
                                       "Deployment '" + environment + "/" + target.Qualified() +
                                           "' has no override '" + name + "' to remove.",
                                       {}, {}, {});
            }
        }
        return Body::Deployment(version, state, Body::Overrides(overrides, change.Added, change.Removed));
    };
    return write;
}

// True when the overrides are the only one of the compared parts that differ and the deployment is
// started on both sides. Version 1.2 started with A=1, then 1.2 started with A=2, gives true;
// moving to 1.3 at the same time gives false. A missing spec on either side gives false, and a
// missing version compares as empty.
bool DeploymentVerbs::OverrideChange::LeavesProcessRunning(const Spec& before, const Spec& after) {
    return before && after && before->state == DesiredState::started &&
           after->state == DesiredState::started &&
           before->version.value_or("") == after->version.value_or("") &&
           !SameOverrides(before->variableOverrides, after->variableOverrides);
}

// Compares by name, whatever the order, and treats absent overrides as an empty map, so adding an
// empty map isn't a difference.
bool DeploymentVerbs::OverrideChange::SameOverrides(const std::optional<Body::OverrideMap>& a,
                                                    const std::optional<Body::OverrideMap>& b) {
    const Body::OverrideMap none;
    const Body::OverrideMap& left = a ? *a : none;
    const Body::OverrideMap& right = b ? *b : none;
    // The loop looks only at names on the left, so the sizes have to match first: without this,
    // {A=1} against {A=1, B=2} would pass as equal.
    if (left.size() != right.size()) return false;
    for (const auto& [name, value] : left) {
        const auto* other = right.Find(name);
        if (other == nullptr || *other != value) return false;
    }
    return true;
}

// Uses CliError, with code 0, just to carry a message and its suggested command; Deploy prints
// both as a note and the exit code stays as it was.
CliError DeploymentVerbs::OverrideChange::NoRestartNote(const OverrideChange& change,
                                                        std::string_view environment, const Target& target) {
    const std::string q = target.Qualified();
    const std::string e(environment);
    // "The override" fits only one added value and no removal. A single removal, or one of each,
    // reads "The change".
    const bool one = change.Added.size() == 1 && change.Removed.empty();
    return CliError(0,
                    std::string(one ? "The override" : "The change") + " takes effect when " + q +
                        " next starts in " + e + ".",
                    std::nullopt,
                    std::vector<Fix>{{"To restart it now, run:", "duvran restart " + q + " --env " + e}});
}

int DeploymentVerbs::Deploy(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse,
                            const std::vector<std::string>& integrations) {
    Found found;
    if (auto refusal = FindTargets(options, session, parse, integrations, found))
        return session.Shell.Fail(*refusal);
    ResolvedEnvironment resolved;
    if (auto refusal = session.EnvironmentForWrite("--env", resolved)) return session.Shell.Fail(*refusal);
    const std::string environment = resolved.Value.Value;
    // Nothing here can run, so the command ends well before the override and version flags are
    // read. The front element exists because FindTargets refuses when both lists are empty.
    if (found.Runnable.empty()) {
        WriteTarget(session, found.PassedOver.front(), resolved, true);
        WritePassedOver(session, found.PassedOver);
        return 0;
    }
    std::optional<CliError> refusal;
    const std::optional<OverrideChange> change = OverrideChange::Read(options, parse, refusal);
    if (refusal) return session.Shell.Fail(*refusal);
    const std::string given = parse.GetValue(*options.DeliveryFlags.RunVersion);
    // Without a version flag the word "latest" itself is what the body carries; Promote, by
    // contrast, replaces it with a concrete version.
    const std::string version = given.empty() ? "latest" : given;
    if (session.Invocation.Format == OutputFormat::Table) {
        WriteTarget(session, found.Runnable.front(), resolved);
        WritePassedOver(session, found.PassedOver);
    }
    // Asked for all targets at once and before the first write, so a refusal here leaves none of
    // them deployed.
    if (version == "latest") {
        if (auto refused = LatestRefusal(session, environment, found.Runnable, false))
            return session.Shell.Fail(*refused);
    }
    const std::string state = parse.GetValue(*options.DeliveryFlags.Stopped) ? "stopped" : "started";
    // The force entry is in the list either way; without the flag it has no value.
    const std::vector<QueryPair> query{{"force", parse.GetValue(*options.DeliveryFlags.Force)
                                                     ? std::optional<std::string>("true")
                                                     : std::nullopt}};
    Write write;
    // With override flags the body depends on each target's current spec. Without them it is the
    // same for every target and passes no overrides at all.
    if (change) {
        write = OverrideChange::MakeWrite(*change, session, environment, version, state, true);
    } else {
        write.Body = [version, state](const Target&, const Spec&) {
            return Body::Deployment(version, state, std::nullopt);
        };
    }
    // Looks up the first target's version only, which is enough because the text is used just for
    // single-target runs. Several targets may each have a different latest version, so those are
    // looked up one by one in the notes below.
    const std::string shown = Shown(session, found.Runnable.front(), version);
    const std::string subject =
        found.Runnable.size() == 1
            ? "'" + found.Runnable.front().Qualified() + "' " + shown
            : std::to_string(found.Runnable.size()) + " integrations at version " + version;
    // The check gets its own override write with warnings off; the real write further down is the
    // one that warns.
    Check check{
        std::string(kDeployCommand), found.Runnable,
        change ? OverrideChange::MakeWrite(*change, session, environment, version, state, false) : write,
        query};
    // As in Promote, a dry run leaves the trial to Plan, which runs once Ask lets the command go
    // on.
    const bool dryRun = parse.GetValue(*options.Common.DryRun);
    const Confirmation::Stop stop =
        duvran::cli::Ask(options, session, parse, environment,
                         "This will deploy " + subject + " to production environment '" + environment + "'.",
                         dryRun ? nullptr : &check);
    if (stop.Stopped) return stop.ExitCode;
    if (dryRun) return Plan(session, environment, check, {Written::Version(version), state});

    if (found.Runnable.size() == 1) {
        session.Shell.Note("Deploying " + found.Runnable.front().Qualified() + " " + shown + " to " +
                           environment + "...");
    } else if (version != "latest") {
        session.Shell.Note("Deploying " + version + " of " + std::to_string(found.Runnable.size()) +
                           " integrations to " + environment + "...");
    } else {
        for (const Target& target : found.Runnable) {
            session.Shell.Note("Deploying " + target.Qualified() + " " + Shown(session, target, version) +
                               " to " + environment + "...");
        }
    }
    // Progress is still reported when this is false; the flag is only passed on to the report,
    // which runs after each successful write.
    const bool follow = session.Shell.Interactive && !parse.GetValue(*options.DeliveryFlags.NoWait);
    const bool several = found.Runnable.size() > 1;
    int code = 0;
    const bool forced = parse.GetValue(*options.DeliveryFlags.Force);
    // What a stop before the target at `from` leaves undeployed, with the command that deploys it
    // (none for an override change, whose flags the line can't carry).
    const auto leaves = [&](std::size_t from) {
        // With a single target there is never a rest to list.
        if (!several) return;
        std::vector<std::string> lines;
        std::vector<std::string> words{"duvran", "deploy"};
        for (std::size_t at = from; at < found.Runnable.size(); ++at) {
            lines.push_back("Deployment '" + environment + "/" + found.Runnable[at].Qualified() +
                            "' was not deployed.");
            words.push_back(found.Runnable[at].Qualified());
        }
        std::vector<Fix> rest;
        if (from < found.Runnable.size() && !change) {
            // For targets p/a, p/b and p/c at version 1.4.0 in staging, a stop during p/a
            // suggests: duvran deploy p/b p/c --env staging --version 1.4.0 --no-wait. State and
            // force are added only when they differ from the defaults, so the rest is deployed the
            // way this run would have done it.
            for (std::string_view word : {"--env", environment.c_str(), "--version", version.c_str()})
                words.emplace_back(word);
            if (state == "stopped") words.emplace_back("--stopped");
            if (forced) words.emplace_back("--force");
            words.emplace_back("--no-wait");
            rest.push_back({"To deploy the rest, run:", ShellWords::Line(words)});
        }
        session.Shell.StopLeaves(std::move(lines), std::move(rest));
    };
    for (std::size_t at = 0; at < found.Runnable.size(); ++at) {
        const Target& target = found.Runnable[at];
        // Registered before the write starts, and from the next target on: if the run is stopped
        // during this one, its write may already have been sent, so it can't be listed as not
        // deployed.
        leaves(at + 1);
        int result = 0;
        try {
            const WriteResult written =
                WriteOne(session, environment, target, write, query, false, "updated", false);
            result = written.ExitCode;
            // The report runs only after a successful write, and its code then becomes the
            // target's result.
            if (result == 0)
                result = DeploymentProgress::Report(session, environment, target, follow, several);
            // Needs both specs from the write, and comes after the report so that a failed start
            // isn't followed by advice to restart.
            if (result == 0 && change && OverrideChange::LeavesProcessRunning(written.Before, written.After)) {
                const CliError note = OverrideChange::NoRestartNote(*change, environment, target);
                session.Shell.Labelled(Shell::kNote, note.Message, {}, {}, *note.Fixes);
            }
        } catch (const json::JsonError&) {
            // With several targets an answer that doesn't read is said for its target, as a refusal
            // is, and the others are still deployed.
            if (!several) throw;
            CliError unreadable = ApiFailure::UnreadableAfterWrite(session.Shell.Writes);
            unreadable.Extra->insert(unreadable.Extra->begin(), "That was the answer for deployment '" +
                                                                    environment + "/" + target.Qualified() + "'.");
            result = session.Shell.Fail(unreadable);
        }
        // A failure doesn't end the loop. The last non-zero result becomes the exit code, and a
        // later success doesn't clear it: 0, 5, 0 ends with 5.
        if (result != 0) code = result;
    }
    // Clears the list once the loop is done, so that a stop after this point doesn't print
    // leftovers from it.
    session.Shell.StopLeaves({}, {});
    return code;
}

}  // namespace duvran::cli
