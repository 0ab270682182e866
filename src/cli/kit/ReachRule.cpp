/*
 * Decides whether a value being written takes effect in a deployment by testing, in a fixed order,
 * the places that could give the deployment the same key. Of gathers once what is shared by all
 * deployments: the integrations' own values of that name and, for a project value, the transfers.
 * Reaches is then called per deployment and stops at the first rule that decides, reading
 * environment values and the project secret late and caching them. The two tables, kHeld and
 * kAbove, hold the precedence that both the reading and the judging go by. Notes pile up in notes_
 * during Reaches, so WriteNotes belongs after the last call.
 */
#include "cli/client/HttpStatus.h"
#include "cli/kit/ReachRule.h"

#include <array>

#include "cli/base/Shell.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/ValueReaders.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// These words do three jobs: they are compared with Written::Kind, passed to the routes, and
// printed in warnings and suggested "get" lines, so a changed spelling shows up in all three.
constexpr std::string_view kVariables = "variables";
constexpr std::string_view kSecrets = "secrets";
// The order in which an environment's values are read.
constexpr std::array<std::string_view, 2> kEnvironmentKinds{kSecrets, kVariables};

// The name of a value's row as identity names it: its name, else its own name inside its id; read in
// any case, as replies are bound.
std::string ValueName(const json::Value& row) {
    // One shape serves the rows of both kinds, secrets as well as variables.
    static const RecordShape kValue = RecordShape::Of("variable", {});
    return kValue.NameOf(row);
}

// Which integrations' own values a change must know of: an integration's own secret in an
// environment stands above everything else it could be given, so nothing held can hide it.
struct HeldRow {
    // Whether the written value belongs to an integration. When false, the environment column is
    // not looked at.
    bool integration;
    bool environment;
    std::string_view kind;  // empty: either
    // The kinds to read; an empty entry is padding that HeldKinds drops.
    std::array<std::string_view, 2> held;
};
// The first matching row wins. For example, an integration's default variable can be hidden by
// either kind, so both are read; its default secret only by a secret; its variable in an
// environment only by a secret; its secret in an environment by nothing, so no request is made.
constexpr std::array<HeldRow, 5> kHeld{{
    {false, false, "", {kVariables, kSecrets}},
    {true, false, kVariables, {kVariables, kSecrets}},
    {true, false, kSecrets, {kSecrets, ""}},
    {true, true, kVariables, {kSecrets, ""}},
    {true, true, kSecrets, {"", ""}},
}};

// Whether a value of the asked kind set for the deployment's environment stands above the written
// one: secrets stand above variables, and a value of the environment above a default of its kind.
struct AboveRow {
    // The kind of the value that might stand above, against the kind being written in the next
    // field.
    std::string_view asked;
    std::string_view written;
    // Whether the written value is itself set for an environment, not the one asked about.
    std::optional<bool> environment;  // none: either
    bool above;
};
// Written as a default variable, a value has both kinds above it in the environment; as a default
// secret or an environment's variable, only secrets; as an environment's secret, neither.
constexpr std::array<AboveRow, 6> kAbove{{
    {kSecrets, kVariables, std::nullopt, true},
    {kSecrets, kSecrets, false, true},
    {kSecrets, kSecrets, true, false},
    {kVariables, kVariables, false, true},
    {kVariables, kVariables, true, false},
    {kVariables, kSecrets, std::nullopt, false},
}};

// Gives "secrets" for one word and "variables and secrets" for two, for use inside a warning's
// sentence.
std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words) joined.append(joined.empty() ? "" : " and ").append(word);
    return joined;
}

}  // namespace

// Walks kHeld to the first row that fits this value. An empty result means that nothing an
// integration holds can matter, and Of then reads no values at all.
std::vector<std::string> ReachRule::Written::HeldKinds() const {
    for (const HeldRow& row : kHeld) {
        if (row.integration != Integration.has_value()) continue;
        if (row.integration && row.environment != Environment.has_value()) continue;
        if (!row.kind.empty() && row.kind != Kind) continue;
        std::vector<std::string> kinds;
        for (std::string_view kind : row.held) {
            if (!kind.empty()) kinds.emplace_back(kind);
        }
        return kinds;
    }
    return {};
}

// Looks up kAbove by both kinds and by whether this value has an environment. A kind the table
// doesn't know counts as not above.
bool ReachRule::Written::AboveInTheEnvironment(std::string_view kind) const {
    for (const AboveRow& row : kAbove) {
        if (row.asked != kind || row.written != Kind) continue;
        if (row.environment && *row.environment != Environment.has_value()) continue;
        return row.above;
    }
    return false;
}

// The session is kept as a pointer and not owned, so it must outlive the rule: Reaches goes on
// reading through it.
ReachRule::ReachRule(Session& session, Written written, std::set<Held> held,
                     std::set<std::string, std::less<>> transfers, std::optional<std::string> setCommand)
    : session_(&session),
      written_(std::move(written)),
      held_(std::move(held)),
      transfers_(std::move(transfers)),
      setCommand_(std::move(setCommand)) {}

// Reads the values for each kind in HeldKinds, keeping only rows with the written name. A read
// that fails doesn't stop the change: it only makes the later answers less exact, which the
// warning says.
ReachRule ReachRule::Of(Session& session, std::string_view project, std::string_view name,
                        std::string_view kind, const std::optional<std::string>& environment,
                        const std::optional<std::string>& integration,
                        const std::optional<std::string>& setCommand) {
    Written written{std::string(project), std::string(name), std::string(kind), environment, integration};
    std::set<Held> held;
    std::vector<std::string> unreadable;
    std::vector<Fix> fixes;
    for (const std::string& heldKind : written.HeldKinds()) {
        const ApiResponse reply = ValueReaders::EachRow(
            session, Routes::ProjectIntegrationValues(project, heldKind), [&](json::Value& row) {
                // Rows of every integration are kept, even when one integration's value is
                // written; OwnAbove picks out the right one by name.
                if (ValueName(row) != name) return;
                std::string environment = RecordShape::MemberText(row, contracts::RecordName::environment);
                // A row with no environment text is stored as nullopt, the form in which Reaches
                // and OwnAbove look for a default value.
                held.insert(Held{RecordShape::MemberText(row, contracts::RecordName::integration), heldKind,
                                 environment.empty() ? std::nullopt : std::optional(std::move(environment))});
            });
        // Not found is taken as "holds none" and passes without a warning.
        if (reply.Ok() || reply.Status == HttpStatus::kNotFound) continue;
        unreadable.push_back(heldKind);
        fixes.push_back(
            Fix{"To see why, run:", ShellWords::Line({"duvran", "get", heldKind, written.Project})});
    }
    // One warning covers all the kinds that failed, with one suggested command for each.
    if (!fixes.empty()) {
        const std::string kinds = Joined(unreadable);
        session.Shell.Warn(
            integration ? "Couldn't read the " + kinds + " of integration '" + written.Project + "/" +
                              *integration + "': the list may show deployments this change doesn't reach."
                        : "Couldn't read the integrations' own " + kinds + " in project '" + written.Project +
                              "': the list may show deployments this change doesn't reach.",
            fixes);
    }
    // Reaches settles an integration's value before it looks at transfers, so that request is
    // spared. This must stay ahead of the moves in the return below.
    auto transfers = integration ? std::set<std::string, std::less<>>{} : Transfers(session, project, name);
    return ReachRule(session, std::move(written), std::move(held), std::move(transfers), setCommand);
}

// Collects the names of the project's integrations whose spec has type "mft". If the read fails,
// any names already gathered are dropped and the set is empty, so Reaches then judges transfers by
// their version alone.
std::set<std::string, std::less<>> ReachRule::Transfers(Session& session, std::string_view project,
                                                        std::string_view name) {
    std::set<std::string, std::less<>> transfers;
    const ApiResponse reply =
        ValueReaders::EachRow(session, Routes::Integrations(project), [&](json::Value& row) {
            if (JsonRows::OptionalText(JsonRows::Spec(row), "type") == "mft")
                transfers.insert(RecordShape::Integration({.project = std::string(project)}).NameOf(row));
        });
    if (reply.Ok()) return transfers;
    if (reply.Status != HttpStatus::kNotFound) {
        const std::string p(project);
        session.Shell.Warn(
            "Couldn't read the integrations of project '" + p +
                "': the list may leave out a deployment of a transfer whose remote reads '" +
                std::string(name) + "'.",
            {Fix{"See why with:", ShellWords::Line({"duvran", "get", "integrations", "--project", p})}});
    }
    return {};
}

// The opening of a note's sentence, such as "The integration 'shop/orders' deployed in 'prod'";
// each caller goes on with a verb.
std::string ReachRule::InDeployment(const ReachedDeployment& deployment) const {
    return "The integration '" + deployment.Project + "/" + deployment.Name + "' deployed in '" +
           deployment.Environment + "'";
}

// The order of the checks is the precedence, and it also puts the checks that need no request
// first. A deployment that never takes the key is left out without a note; one that gets it from
// elsewhere gets exactly one note, as every noted case returns at once.
bool ReachRule::Reaches(const ReachedDeployment& deployment) {
    const Written& w = written_;
    if (w.Integration && *w.Integration != deployment.Name) return false;
    // An override beats project and integration values alike, so this stands before the two part
    // ways.
    if (deployment.Overrides.contains(w.Name)) return LeftOut(deployment, "a deployment override");
    // An integration's value is judged on its own values alone: the version isn't read, nor are
    // the project's values.
    if (w.Integration) {
        if (auto source = OwnAbove(*w.Integration, deployment.Environment))
            return LeftOut(deployment, *source);
        return true;
    }
    // Either kind held by the integration hides a project value, even its variable against a
    // project secret. A held default counts in all environments; one held for "prod" leaves a
    // deployment in "test" to the later checks.
    for (const Held& held : held_) {
        if (held.Integration == deployment.Name &&
            (!held.Environment || *held.Environment == deployment.Environment)) {
            notes_.push_back(Said{InDeployment(deployment) + " has its own '" + w.Name +
                                      "', so this project value doesn't reach it.",
                                  std::nullopt, std::nullopt});
            return false;
        }
    }
    std::optional<CliError> unread;
    const auto version = ValueReaders::VersionOf(*session_, deployment, &unread);
    // With no version and no error either, the deployment is left out silently. With an error it
    // is recorded, and only the first error is kept for the caller to report.
    if (!version) {
        // Whether it reads the value isn't known: it isn't listed, and what it left is said.
        if (unread) {
            versionUnread_.push_back(deployment);
            if (!versionFailure_) versionFailure_ = std::move(unread);
        }
        return false;
    }
    if (ValueReaders::DefinedByFile(*version, w.Name)) {
        Said said{InDeployment(deployment) + " defines '" + w.Name +
                      "' in a properties file of its own, so this project value doesn't reach it.",
                  std::nullopt, std::nullopt};
        // With a set command at hand the note offers a line to run, made by adding --integration
        // and the name. Without one, as for a delete, it only says in words what would reach the
        // deployment.
        if (setCommand_) {
            said.Fix = cli::Fix{"A deployment override or a value set for the integration reaches it:",
                                *setCommand_ + " --integration " + ShellWords::Word(deployment.Name)};
        } else {
            said.Extra =
                "A deployment override or a value set with --integration " + deployment.Name + " reaches it.";
        }
        notes_.push_back(std::move(said));
        return false;
    }
    // A transfer can read the key through its remote although its version doesn't receive it.
    // RemoteReads runs only for a known transfer whose version said no.
    if (!ValueReaders::Receives(*version, w.Name) &&
        !(transfers_.contains(deployment.Name) && ValueReaders::RemoteReads(*session_, deployment, w.Name)))
        return false;
    // Left to the end so that an environment's values are requested only for a deployment that
    // takes the key.
    if (auto source = ProjectAbove(deployment.Environment)) return LeftOut(deployment, *source);
    return true;
}

// Records the note and returns false each time, so that Reaches can return the call itself.
bool ReachRule::LeftOut(const ReachedDeployment& deployment, std::string_view source) {
    const char* scope = written_.Integration ? "integration value" : "project value";
    notes_.push_back(Said{InDeployment(deployment) + " takes '" + written_.Name + "' from " +
                              std::string(source) + ", so this " + scope + " doesn't reach it.",
                          std::nullopt, std::nullopt});
    return false;
}

// Names the integration's own value that hides the written one, tried strongest first: secret in
// the environment, default secret, variable in the environment. A default variable faces all three
// tests, a default secret only the first. The written value's own entry, if held, is not among
// those tested, so it can't hide itself.
std::optional<std::string> ReachRule::OwnAbove(std::string_view integration,
                                               std::string_view environment) const {
    // With no environment given, this finds only a default value, not one set for some
    // environment.
    const auto holds = [&](std::string_view kind, std::optional<std::string_view> in) {
        return held_.contains(Held{std::string(integration), std::string(kind),
                                   in ? std::optional<std::string>(std::string(*in)) : std::nullopt});
    };
    if (written_.AboveInTheEnvironment(kSecrets) && holds(kSecrets, environment))
        return "its own secret in that environment";
    // A default secret beats even a variable set for the environment, so this test doesn't depend
    // on where the written variable is set.
    if (written_.Kind == kVariables && holds(kSecrets, std::nullopt)) return "its own default secret";
    if (written_.AboveInTheEnvironment(kVariables) && holds(kVariables, environment))
        return "its own variable in that environment";
    return std::nullopt;
}

// The same ranking as OwnAbove, for the project's values. The default secret is requested only if
// the environment has no secret of that name; the second EnvironmentValues call is answered from
// the cache.
std::optional<std::string> ReachRule::ProjectAbove(std::string_view environment) {
    if (EnvironmentValues(environment).contains(kSecrets)) return "the project's secret in that environment";
    if (written_.Kind == kVariables && ProjectSecret()) return "the project's default secret";
    if (EnvironmentValues(environment).contains(kVariables))
        return "the project's variable in that environment";
    return std::nullopt;
}

// Returns which kinds hold the written name in one environment, limited to kinds that stand above
// the written value. The reference points into a std::map, so it stays valid when other
// environments are added.
const std::set<std::string, std::less<>>& ReachRule::EnvironmentValues(std::string_view environment) {
    if (auto cached = environmentValues_.find(environment); cached != environmentValues_.end())
        return cached->second;
    std::set<std::string, std::less<>> found;
    std::vector<std::string> unreadable;
    std::vector<Fix> fixes;
    const std::string e(environment);
    for (std::string_view kind : kEnvironmentKinds) {
        // Skips requests that couldn't change the answer: for a secret written in an environment
        // both kinds are skipped and the set is empty.
        if (!written_.AboveInTheEnvironment(kind)) continue;
        bool named = false;
        const ApiResponse reply = ValueReaders::EachRow(
            *session_, Routes::InEnvironment(environment, written_.Project, kind),
            [&](json::Value& row) { named = named || ValueName(row) == written_.Name; });
        // A match counts only if the whole read succeeded; after a failure the kind is taken as
        // not set.
        if (reply.Ok()) {
            if (named) found.emplace(kind);
        } else if (reply.Status != HttpStatus::kNotFound) {
            unreadable.emplace_back(kind);
            fixes.push_back(Fix{"To see why, run:",
                                ShellWords::Line({"duvran", "get", kind, written_.Project, "--env", e})});
        }
    }
    if (!fixes.empty()) {
        session_->Shell.Warn("Couldn't read the " + Joined(unreadable) + " of project '" + written_.Project +
                                 "' in environment '" + e +
                                 "': the list may show deployments there that this change doesn't reach.",
                             fixes);
    }
    // The result is stored after a failure too, so each environment is read, and warned about,
    // once.
    return environmentValues_.emplace(e, std::move(found)).first->second;
}

// Whether the project has a default secret of the written name. A failed read is remembered as
// false, which keeps the warning from being repeated for each deployment.
bool ReachRule::ProjectSecret() {
    if (projectSecret_) return *projectSecret_;
    bool named = false;
    const ApiResponse reply =
        ValueReaders::EachRow(*session_, Routes::ProjectSecrets(written_.Project),
                              [&](json::Value& row) { named = named || ValueName(row) == written_.Name; });
    if (!reply.Ok() && reply.Status != HttpStatus::kNotFound) {
        session_->Shell.Warn(
            "Couldn't read the secrets of project '" + written_.Project +
                "': the list may show deployments this change doesn't reach.",
            {Fix{"To see why, run:", ShellWords::Line({"duvran", "get", "secrets", written_.Project})}});
    }
    projectSecret_ = reply.Ok() && named;
    return *projectSecret_;
}

// Prints the notes in the order Reaches made them. They aren't cleared, so a second call prints
// them again.
void ReachRule::WriteNotes(Shell& shell) const {
    for (const Said& said : notes_) {
        std::vector<std::string> extra;
        if (said.Extra) extra.push_back(*said.Extra);
        std::vector<cli::Fix> fixes;
        if (said.Fix) fixes.push_back(*said.Fix);
        shell.Labelled(Shell::kNote, said.Sentence, {}, extra, fixes);
    }
}

}  // namespace duvran::cli
