/*
 * Turns one activity item into a plain sentence and into the text of its TARGET cell, using
 * constant tables indexed by kind, route or flow name. Of is the way in for sentences: it settles
 * sign-in attempts first, parses the target, and lets Done choose between OfRoute, for actions
 * shaped as a method and path, and OfFlow, for named actions. Both write in the past tense,
 * looking at the diff's "before" and "after" to say what changed. Of then rewrites the opening
 * verb when the outcome is a refusal or failure. TargetOf stands apart and works from the
 * reference and project alone.
 */
#include "cli/output/ActivityWords.h"

#include <unordered_map>
#include <vector>

#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/output/TextPatterns.h"
#include "contracts/grammars/Wording.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

using contracts::ActivityItem;
using contracts::RecordRef;
using json::Value;
using Target = ActivityWords::Target;
using Diff = ActivityWords::Diff;

namespace {

// ----- Kinds: the noun sentences use, the title the TARGET cell begins with, and three marks.

enum KindMark : unsigned {
    kNameInSentence = 1u << 0,  // a document sentence repeats the record's name
    kTitleOnly = 1u << 1,       // the TARGET cell is the title alone
    kWithProject = 1u << 2,     // the TARGET cell qualifies the record with the item's project
};

// The noun goes into sentences and the title opens the TARGET cell, so the two can differ: a
// provider is "provider" in one and "Identity provider" in the other. marks holds KindMark bits, 0
// for none.
struct KindWords {
    std::string_view kind;
    std::string_view noun;
    std::string_view title;  // empty: the kind has no title
    unsigned marks;
};

// clang-format off
constexpr KindWords kKinds[] = {
    {"project", "project", "Project", kNameInSentence},
    {"environment", "environment", "Environment", kNameInSentence},
    {"member", "member", "Member", 0},
    {"role", "role", "Role", kNameInSentence},
    {"integration", "integration", "Integration", kWithProject},
    {"integration-version", "version", "Integration version", kWithProject},
    {"deployment", "deployment", "Deployment", kWithProject},
    {"variable", "variable", "Variable", kWithProject},
    {"secret", "secret", "Secret", kWithProject},
    {"integration-variable", "variable", "Integration variable", 0},
    {"integration-secret", "secret", "Integration secret", 0},
    {"kamelet", "kamelet", "Kamelet", kWithProject},
    {"api", "API", "API", kWithProject},
    {"api-version", "API version", "API version", kWithProject},
    {"api-subscription", "subscription", "Subscription", kWithProject},
    {"agent", "agent", "Agent", 0},
    {"entity-store-policy", "entity store policy", "Entity store policy", kNameInSentence},
    {"user", "user", "User", 0},
    {"api-key", "API key", "API key", 0},
    {"provider", "provider", "Identity provider", kNameInSentence},
    {"mapping", "claim mapping", "Claim mapping", 0},
    {"signing-key", "signing key", "Signing key", 0},
    {"settings", "installation settings", "Installation settings", kTitleOnly},
    {"telemetry-forwarding", "telemetry forwarding", "Telemetry forwarding", kTitleOnly},
    {"gateway", "gateway", "Gateway", 0},
    {"api-deployment", "API deployment", "API deployment", kWithProject},
    {"server-certificate", "server certificate", "Server certificate", 0},
    {"acme-account", "certificate authority account", "Certificate authority account", 0},
    {"hub-certificate", "hub certificate", "Hub certificate", 0},
    {"hub-networks", "allowed networks check", "Allowed networks check", 0},
    {"authority", "certificate authority", "Certificate authority", 0},
    {"dns-connection", "DNS connection", "DNS connection", 0},
    {"site-certificate", "site certificate", "Site certificate", 0},
    {"client-certificate", "client certificate", "Client certificate", kWithProject},
    {"platform-secret", "platform secret", "Platform secret", 0},
    {"consumer-name-key", "reader name key", "Reader name key", kTitleOnly},
    {"upgrade-history", "upgrade history", "Upgrade history", kTitleOnly},
    {"telemetry-purge", "telemetry purge", "Telemetry purge", 0},
    {"applied-path", "prune list", "Prune list", 0},
    {"break-glass", "break-glass window", "Break-glass window", kTitleOnly},
    {"cli-login", "CLI sign-in", "CLI sign-in", 0},
    {"event", "event", "Event", 0},
    {"backup", "backup", "Backup", 0},
    {"entity", "entity", "", 0},
    {"notice", "notice", "Notice", kTitleOnly},
};
// clang-format on

// ----- Routes: the sentence of each method on a path under "/api/v1". An action route's sentence
// stands even when the item names a target.

constexpr bool kAction = true;

// Without the action mark a sentence serves items that have no target. A PUT on "/roles/{name}"
// with a role target and a null "before" is told as "Created role auditor" by OfDocumentRoute, not
// as the table's "Set role".
struct RouteCell {
    std::string_view sentence;  // empty: no sentence for this method
    bool action = false;
};

// The path is a route template compared as exact text, placeholders included, so "{id}" and
// "{name}" are different keys. If a route's placeholder is renamed, its row has to follow or it is
// no longer found.
struct RouteRow {
    std::string_view path;
    RouteCell put;
    RouteCell patch;
    RouteCell post;
    RouteCell del;
};

// clang-format off
constexpr RouteRow kRoutes[] = {
    {"/agents", {}, {}, {"Enrolled an agent", kAction}, {}},
    {"/agents/{id}", {}, {"Changed an agent"}, {}, {"Deleted an agent"}},
    {"/agents/{id}/credentials", {}, {}, {"Re-issued site bundle of an agent"}, {}},
    {"/agents/{id}/drain", {}, {}, {"Drained an agent", kAction}, {}},
    {"/agents/{id}/revoke", {}, {}, {"Revoked an agent", kAction}, {}},
    {"/agents/{id}/undrain", {}, {}, {"Stopped draining an agent", kAction}, {}},
    {"/api-keys", {}, {}, {"Created API key"}, {}},
    {"/api-keys/{keyId}", {}, {}, {}, {"Revoked API key"}},
    {"/auth/cli-login/{requestId}/approve", {}, {}, {"Approved a CLI sign-in", kAction}, {}},
    {"/auth/logout", {}, {}, {"Signed out", kAction}, {}},
    {"/configuration", {"Applied configuration", kAction}, {}, {}, {}},
    {"/configuration/prune", {}, {}, {"Pruned configuration", kAction}, {}},
    {"/environments/{environment}", {"Set environment"}, {"Renamed environment"}, {}, {"Deleted environment"}},
    {"/environments/{environment}/dead-letters/{seq}", {}, {}, {}, {"Discarded a dead letter", kAction}},
    {"/environments/{environment}/dead-letters/{seq}/resend", {}, {}, {"Resent a dead letter", kAction}, {}},
    {"/environments/{environment}/dead-letters/_discard", {}, {}, {"Discarded dead letters", kAction}, {}},
    {"/environments/{environment}/dead-letters/_resend", {}, {}, {"Resent dead letters", kAction}, {}},
    {"/environments/{environment}/projects/{project}/api-deployments/{api}/{version}", {"Deployed an API version"}, {}, {}, {"Undeployed an API version"}},
    {"/environments/{environment}/projects/{project}/api-deployments/{api}/{version}/rollback", {}, {}, {"Rolled back an API version"}, {}},
    {"/environments/{environment}/projects/{project}/apis/{api}/client-certificate/renew", {}, {}, {"Renewed client certificate"}, {}},
    {"/environments/{environment}/projects/{project}/api-subscriptions/{name}", {"Set subscription"}, {"Changed subscription"}, {}, {"Deleted subscription"}},
    {"/environments/{environment}/projects/{project}/api-subscriptions/{name}/credential", {}, {}, {"Created a subscription credential"}, {}},
    {"/environments/{environment}/projects/{project}/deployments/{name}", {}, {"Changed deployment"}, {}, {"Undeployed integration"}},
    {"/environments/{environment}/projects/{project}/deployments/{name}/invoke", {}, {}, {"Invoked an endpoint"}, {}},
    {"/environments/{environment}/projects/{project}/deployments/{name}/readers/rewind", {}, {}, {"Rewound to an earlier event", kAction}, {}},
    {"/environments/{environment}/projects/{project}/deployments/{name}/readers/skip", {}, {}, {"Skipped to the newest event", kAction}, {}},
    {"/environments/{environment}/projects/{project}/entities/{type}/{id}", {}, {}, {}, {"Deleted entity"}},
    {"/environments/{environment}/projects/{project}/entity-store/{type}/policy", {"Set entity store policy"}, {}, {}, {"Deleted entity store policy"}},
    {"/environments/{environment}/projects/{project}/integrations/{integration}/secrets/{name}", {"Set integration secret for an environment"}, {}, {}, {"Deleted integration secret for an environment"}},
    {"/environments/{environment}/projects/{project}/integrations/{integration}/variables/{name}", {"Set integration variable for an environment"}, {}, {}, {"Deleted integration variable for an environment"}},
    {"/environments/{environment}/projects/{project}/secrets/{name}", {"Set secret for an environment"}, {}, {}, {"Deleted secret for an environment"}},
    {"/environments/{environment}/projects/{project}/variables/{name}", {"Set variable for an environment"}, {}, {}, {"Deleted variable for an environment"}},
    {"/environments/{environment}/streams/{stream}/events/_purge", {}, {}, {"Purged events", kAction}, {}},
    {"/environments/{environment}/streams/{stream}/events/{seq}/resend", {}, {}, {"Resent an event", kAction}, {}},
    {"/forwarding", {}, {}, {}, {"Deleted telemetry forwarding"}},
    {"/forwarding/audit-from", {}, {}, {"Set audit forwarding start time", kAction}, {}},
    {"/gateways/{name}", {"Set gateway"}, {"Renamed gateway"}, {}, {"Deleted gateway"}},
    {"/gateways/{name}/server-certificates/{certificate}", {"Set gateway certificate"}, {}, {}, {"Deleted gateway certificate"}},
    {"/gateways/{name}/certificates/renew", {}, {}, {"Renewed gateway certificate", kAction}, {}},
    {"/mappings", {}, {}, {"Created claim mapping"}, {}},
    {"/mappings/{uid}", {"Set claim mapping"}, {}, {}, {"Deleted claim mapping"}},
    {"/platform/secrets/{name}", {"Set platform secret"}, {}, {}, {"Deleted platform secret"}},
    {"/projects/{project}/telemetry/purge", {}, {}, {"Purged a project's telemetry", kAction}, {}},
    {"/projects/{project}", {"Set project"}, {"Renamed project"}, {}, {"Deleted project"}},
    {"/projects/{project}/apis/{name}", {"Set API"}, {"Renamed API"}, {}, {"Deleted API"}},
    {"/projects/{project}/apis/{name}/versions/{version}", {"Set API version"}, {}, {}, {"Deleted API version"}},
    {"/projects/{project}/entity-store/{type}", {}, {"Renamed entity type"}, {}, {}},
    {"/projects/{project}/integrations/{integration}/secrets/{name}", {"Set integration secret"}, {}, {}, {"Deleted integration secret"}},
    {"/projects/{project}/integrations/{integration}/variables/{name}", {"Set integration variable"}, {}, {}, {"Deleted integration variable"}},
    {"/projects/{project}/integrations/{name}", {}, {"Renamed integration"}, {}, {"Deleted integration"}},
    {"/projects/{project}/integrations/{name}/editing", {"Set editing in the browser"}, {}, {}, {}},
    {"/projects/{project}/integrations/{name}/source", {"Uploaded source"}, {}, {}, {}},
    {"/projects/{project}/integrations/{name}/source/missing", {}, {}, {"Checked which source files to upload"}, {}},
    {"/projects/{project}/integrations/{name}/source/blobs/{sha256}", {"Uploaded a source file"}, {}, {}, {}},
    {"/projects/{project}/integrations/{name}/source/blobs/{sha256}/complete", {}, {}, {"Uploaded a source file in parts"}, {}},
    {"/projects/{project}/integrations/{name}/versions", {}, {}, {"Created integration version"}, {}},
    {"/projects/{project}/kamelets/{name}", {"Set kamelet"}, {}, {}, {"Deleted kamelet"}},
    {"/projects/{project}/members/{userId}", {"Granted access to a project"}, {}, {}, {"Removed access to a project"}},
    {"/projects/{project}/secrets/{name}", {"Set secret"}, {}, {}, {"Deleted secret"}},
    {"/projects/{project}/variables/{name}", {"Set variable"}, {}, {}, {"Deleted variable"}},
    {"/providers/{name}", {"Set provider"}, {}, {}, {"Deleted provider"}},
    {"/roles/{name}", {"Set role"}, {"Renamed role"}, {}, {"Deleted role"}},
    {"/settings/install", {"Set installation settings"}, {}, {}, {}},
    {"/settings/install/certificates/hub-certificates/{certificate}", {"Set hub certificate"}, {}, {}, {"Deleted hub certificate"}},
    {"/settings/install/certificates/authorities/{authority}", {"Set certificate authority"}, {}, {}, {"Deleted certificate authority"}},
    {"/settings/install/certificates/dns/{connection}", {"Set DNS connection"}, {}, {}, {"Deleted DNS connection"}},
    {"/settings/install/certificates/dns/{connection}/test", {}, {}, {"Tested DNS connection", kAction}, {}},
    {"/settings/install/certificates/renew", {}, {}, {"Renewed hub certificate", kAction}, {}},
    {"/users", {}, {}, {"Created user"}, {}},
    {"/users/{id}", {"Set user"}, {"Changed user"}, {}, {"Deleted user"}},
    {"/users/{id}/password", {}, {}, {"Changed password", kAction}, {}},
    {"/users/{id}/password-reset", {}, {}, {"Issued a set-password link", kAction}, {}},
    {"/users/{id}/totp", {}, {}, {}, {"Reset authenticator app", kAction}},
};
// clang-format on

// ----- Flows: actions the hub records under a name of their own.

struct FlowWords {
    // Matched exactly, case included. A flow without a row still gets a sentence from its name:
    // "BackupTaken" would read "Backup taken" instead of "Took a backup".
    std::string_view flow;
    std::string_view sentence;
};

// clang-format off
constexpr FlowWords kFlows[] = {
    {"AccountLocked", "Locked account after failed sign-ins"},
    {"AgentDrained", "Drained an agent"},
    {"AgentEnrolled", "Enrolled an agent"},
    {"AgentRepointed", "Pointed an agent at the hub's new address"},
    {"AgentResynced", "Resynced an agent after a restore"},
    {"AgentRevoked", "Revoked an agent"},
    {"AgentStoppedRemoved", "Stopped deployments removed while offline"},
    {"AgentUndrained", "Stopped draining an agent"},
    {"AllowedNetworksChanged", "Changed the hub's allowed networks"},
    {"AuditRead", "Read audit log"},
    {"BackupTaken", "Took a backup"},
    {"BreakGlassDisabled", "Closed a break-glass window"},
    {"BreakGlassEnabled", "Opened a break-glass window"},
    {"ConfigApplied", "Applied configuration"},
    {"DeadLettersDiscarded", "Discarded dead letters"},
    {"DeadLettersResent", "Resent dead letters"},
    {"DocumentApplied", "Applied document"},
    {"DocumentRestored", "Restored document"},
    {"EventResent", "Resent an event"},
    {"EventsPurged", "Purged events"},
    {"ForwardingAuditFrom", "Set audit forwarding start time"},
    {"ForwardingRevised", "Applied platform secret to telemetry forwarding"},
    {"LeafUrlsChanged", "Changed the hub addresses sites connect to"},
    {"MembershipMapped", "Changed access from claim mappings at sign-in"},
    {"PasswordChanged", "Changed password"},
    {"PasswordResetIssued", "Issued a set-password link"},
    {"PasswordSet", "Set password"},
    {"PlatformSecretWritten", "Set a secret for the platform's own connections"},
    {"ProjectTelemetryPurged", "Purged a project's telemetry"},
    {"ReaderRewound", "Rewound to an earlier event"},
    {"ReaderSkipped", "Skipped to the newest event"},
    {"RestoreRun", "Restored installation from backup"},
    {"SecretDelivered", "Delivered secrets to an agent"},
    {"SecretRevealed", "Revealed a secret"},
    {"SessionEnded", "Ended a session early"},
    {"SignedIn", "Signed in"},
    {"SignedOut", "Signed out"},
    {"SignInFailed", "Sign-in refused"},
    {"TotpEnrolled", "Set up an authenticator app"},
    {"TotpReset", "Reset authenticator app"},
    {"UpgradeStepApplied", "Applied an upgrade step"},
    {"UserCreatedAtSignIn", "Created a user at sign-in"},
    {"VariableSeeded", "Set a variable from an integration's default"},
};
// clang-format on

// ----- Targets: where each part of a parsed target, and of a TARGET cell, comes from by kind.

enum class From : std::uint8_t {
    // The part stays empty. Values beginning with Item are taken from the activity item and those
    // beginning with Ref from its record reference; Pick does the mapping.
    Nothing,
    ItemProject,
    ItemEnvironment,
    RefName,
    RefEnvironment,
    RefIntegration,
    RefApi,
    RefVersion,
};

// A project's or environment's own name goes into the project or environment part, not into name,
// and DocumentTitle reads it from there. For the API version kinds, name holds the API and version
// its version.
struct TargetShape {
    std::string_view kind;
    From environment;
    From project;
    From integration;
    From name;
    From version;
};

// Any other kind, or none, is named by the reference's name, else its id.
// clang-format off
constexpr TargetShape kTargetShapes[] = {
    //  kind                    environment            project               integration           name                version
    {"api",                   From::Nothing,         From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"kamelet",               From::Nothing,         From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"integration",           From::Nothing,         From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"event",                 From::ItemEnvironment, From::Nothing,        From::Nothing,        From::Nothing,      From::Nothing},
    {"member",                From::Nothing,         From::ItemProject,    From::Nothing,        From::Nothing,      From::Nothing},
    {"project",               From::Nothing,         From::RefName,        From::Nothing,        From::Nothing,      From::Nothing},
    {"environment",           From::RefName,         From::Nothing,        From::Nothing,        From::Nothing,      From::Nothing},
    {"secret",                From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"variable",              From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"deployment",            From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"api-subscription",      From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"entity-store-policy",   From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefName,      From::Nothing},
    {"api-version",           From::Nothing,         From::ItemProject,    From::Nothing,        From::RefApi,       From::RefVersion},
    {"api-deployment",        From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefApi,       From::RefVersion},
    {"client-certificate",    From::RefEnvironment,  From::ItemProject,    From::Nothing,        From::RefApi,       From::Nothing},
    {"integration-secret",    From::RefEnvironment,  From::ItemProject,    From::RefIntegration, From::RefName,      From::Nothing},
    {"integration-variable",  From::RefEnvironment,  From::ItemProject,    From::RefIntegration, From::RefName,      From::Nothing},
    {"integration-version",   From::Nothing,         From::ItemProject,    From::Nothing,        From::RefIntegration, From::RefVersion},
};
// clang-format on

// The TARGET cell of a kind with a title: "<title> <main>[ <extra>][ in <place>]". Any other kind
// with a title shows its name, else its id, without the item's project.
struct CellShape {
    // TargetOf takes the item's project only for kinds with a row here. A kind marked kWithProject
    // therefore needs a row too, or its cell shows no project.
    std::string_view kind;
    From main;
    From extra;
    From place;
};

// clang-format off
constexpr CellShape kCellShapes[] = {
    //  kind                    main                  extra             place
    {"api",                   From::RefName,        From::Nothing,    From::Nothing},
    {"kamelet",               From::RefName,        From::Nothing,    From::Nothing},
    {"integration",           From::RefName,        From::Nothing,    From::Nothing},
    {"secret",                From::RefName,        From::Nothing,    From::RefEnvironment},
    {"variable",              From::RefName,        From::Nothing,    From::RefEnvironment},
    {"deployment",            From::RefName,        From::Nothing,    From::RefEnvironment},
    {"api-subscription",      From::RefName,        From::Nothing,    From::RefEnvironment},
    {"entity-store-policy",   From::RefName,        From::Nothing,    From::RefEnvironment},
    {"integration-secret",    From::RefName,        From::Nothing,    From::RefEnvironment},
    {"integration-variable",  From::RefName,        From::Nothing,    From::RefEnvironment},
    {"client-certificate",    From::RefApi,         From::Nothing,    From::RefEnvironment},
    {"api-version",           From::RefApi,         From::RefVersion, From::Nothing},
    {"api-deployment",        From::RefApi,         From::RefVersion, From::RefEnvironment},
    {"integration-version",   From::RefIntegration, From::RefVersion, From::Nothing},
};
// clang-format on

// ----- Outcomes: the past form a sentence begins with and the infinitive that replaces it after a
// lead-in, tried in this order.

struct VerbPair {
    // The past form must match whole words at the start of the sentence, case included. A sentence
    // that begins with a verb not listed is merely lowercased: "Archived role" would become
    // "Failed to archived role", so a new opening verb needs a pair here.
    std::string_view past;
    std::string_view infinitive;
};

// clang-format off
constexpr VerbPair kVerbPairs[] = {
    {"Re-issued", "re-issue"},
    {"Renamed", "rename"},
    {"Revealed", "reveal"},
    {"Invoked", "invoke"},
    {"Resent", "resend"},
    {"Resynced", "resync"},
    {"Rolled back", "roll back"},
    {"Renewed", "renew"},
    {"Restored", "restore"},
    {"Skipped", "skip"},
    {"Rewound", "rewind"},
    {"Discarded", "discard"},
    {"Deployed", "deploy"},
    {"Undeployed", "undeploy"},
    {"Stopped", "stop"},
    {"Started", "start"},
    {"Restarted", "restart"},
    {"Created", "create"},
    {"Deleted", "delete"},
    {"Changed", "change"},
    {"Set", "set"},
    {"Read", "read"},
    {"Drained", "drain"},
    {"Revoked", "revoke"},
    {"Granted", "grant"},
    {"Removed", "remove"},
    {"Uploaded", "upload"},
    {"Purged", "purge"},
    {"Pruned", "prune"},
    {"Enrolled", "enrol"},
    {"Issued", "issue"},
    {"Applied", "apply"},
    {"Turned", "turn"},
    {"Signed out", "sign out"},
    {"Signed in", "sign in"},
    {"Approved", "approve"},
    {"Tested", "test"},
    {"Opened", "open"},
    {"Closed", "close"},
    {"Pointed", "point"},
    {"Took", "take"},
    {"Ended", "end"},
    {"Checked", "check"},
    {"Locked", "lock"},
    {"Delivered", "deliver"},
    {"Allowed", "allow"},
    {"Exported", "export"},
    {"Compared", "compare"},
    {"Followed", "follow"},
    {"Searched", "search"},
    {"Looked up", "look up"},
};
// clang-format on

struct LeadIn {
    // Compared exactly with the item's outcome. An outcome without a row, "ok" among them, leaves
    // the sentence in its past form.
    std::string_view outcome;
    std::string_view words;
};

constexpr LeadIn kLeadIns[] = {
    {"refused", "Refused to"}, {"denied", "Not allowed to"}, {"error", "Failed to"}};

// Actions told the same whatever their outcome.
constexpr std::string_view kNoLeadIn[] = {"SignInFailed", "AccountLocked"};

// A whole sentence for one action with the outcome "denied", used in place of the usual lead-in
// and verb.
struct DeniedText {
    std::string_view action;
    std::string_view sentence;
};

constexpr DeniedText kDeniedTexts[] = {{"PasswordChanged", "Password not changed: wrong current password"}};

// For an item with a target, each request of an upload reads "Uploaded source", whichever step it
// was. Without a target the route table answers first, with its own sentence for each step.
constexpr std::string_view kSourceUploadEndings[] = {
    "/integrations/{name}/source/missing",
    "/integrations/{name}/source/blobs/{sha256}",
    "/integrations/{name}/source/blobs/{sha256}/complete",
    "/integrations/{name}/source",
};

// ----- Lookups, each index built once on first use.

template <typename Row, std::size_t N, typename Key>
std::unordered_map<std::string_view, const Row*> IndexOf(const Row (&rows)[N], Key key) {
    // The keys are views of the rows' text and the values point at the rows, so the array must
    // outlive the index. The tables indexed here are namespace-scope constants, which do.
    std::unordered_map<std::string_view, const Row*> index(N);
    // emplace leaves an existing key alone, so if two rows share a key the first one wins and the
    // second is never found.
    for (const Row& row : rows) index.emplace(row.*key, &row);
    return index;
}

template <typename Row>
const Row* Lookup(const std::unordered_map<std::string_view, const Row*>& index, std::string_view key) {
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
}

// Gives null for a kind without a row; callers then fall back to the kind's own word or id. The
// static index is built on the first call, and the language makes that initialisation thread-safe.
const KindWords* KindOf(std::string_view kind) {
    static const auto index = IndexOf(kKinds, &KindWords::kind);
    return Lookup(index, kind);
}

// The sentence of a route key: the method and the path after "/api/v1"; none for a path outside it.
const RouteCell* RouteOf(std::string_view method, std::string_view path) {
    static const auto index = IndexOf(kRoutes, &RouteRow::path);
    constexpr std::string_view kPrefix = "/api/v1/";
    if (path.size() < kPrefix.size() || !path.starts_with(kPrefix)) return nullptr;
    // The prefix has 8 characters and 7 are cut, so its final slash stays: "/api/v1/agents" is
    // looked up as "/agents", the way the table writes it.
    const RouteRow* row = Lookup(index, path.substr(kPrefix.size() - 1));
    if (!row) return nullptr;
    // GET and other methods have no column, so they get no table sentence even on a listed path.
    const RouteCell* cell = method == "PUT"      ? &row->put
                            : method == "PATCH"  ? &row->patch
                            : method == "POST"   ? &row->post
                            : method == "DELETE" ? &row->del
                                                 : nullptr;
    // A cell left as {} in the table has an empty sentence and counts the same as a path that
    // isn't listed.
    return cell && !cell->sentence.empty() ? cell : nullptr;
}

const TargetShape* TargetShapeOf(std::string_view kind) {
    static const auto index = IndexOf(kTargetShapes, &TargetShape::kind);
    return Lookup(index, kind);
}

const CellShape* CellShapeOf(std::string_view kind) {
    static const auto index = IndexOf(kCellShapes, &CellShape::kind);
    return Lookup(index, kind);
}

std::optional<std::string_view> FlowSentenceOf(std::string_view flow) {
    static const auto index = IndexOf(kFlows, &FlowWords::flow);
    const FlowWords* row = Lookup(index, flow);
    return row ? std::optional(row->sentence) : std::nullopt;
}

// ----- Small helpers.

std::string_view Str(const std::optional<std::string>& text) {
    // Absent and empty text both come out as an empty view, so use the optional itself where the
    // difference matters. The view points into the argument, which must outlive it.
    return text ? std::string_view(*text) : "";
}
// Many parts are optional strings that may also be present but empty; this treats both as not
// given, so that a sentence isn't left with a gap.
bool Given(const std::optional<std::string>& text) {
    return text && !text->empty();
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words) {
        if (word == w) return true;
    }
    return false;
}

std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(part);
    return text;
}

// A member of a side that holds a value: not missing, not JSON null.
const Value* MemberOf(const Value* side, std::string_view member) {
    // A null side is accepted, so the result of Side can be passed in without a check.
    if (!side || !side->IsObject()) return nullptr;
    const Value* value = side->AsObject().Find(member);
    return value && !value->IsNull() && !value->IsUndefined() ? value : nullptr;
}

// A JSON number written as an integer that fits 64 bits; nothing for any other value.
std::optional<std::int64_t> WholeNumber(const Value* value) {
    if (!value || !value->IsNumber()) return std::nullopt;
    return text::ParseInt64(value->AsNumberText());
}

// Pick returns a reference, so "no value" has to be an object that outlives the call; a local or
// temporary would dangle.
const std::optional<std::string> kNothing;

// One part of a target: from the record reference, or from the item that carries it.
const std::optional<std::string>& Pick(From from, const RecordRef& ref,
                                       const std::optional<std::string>& project,
                                       const std::optional<std::string>& environment) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new From value. Nothing leaves the switch and gets the empty value.
    switch (from) {
        case From::ItemProject:
            return project;
        case From::ItemEnvironment:
            return environment;
        case From::RefName:
            return ref.name;
        case From::RefEnvironment:
            return ref.environment;
        case From::RefIntegration:
            return ref.integration;
        case From::RefApi:
            return ref.api;
        case From::RefVersion:
            return ref.version;
        case From::Nothing:
            break;
    }
    return kNothing;
}

// Both members are views and own no text, so a Route is meant to be used while the action it came
// from still exists.
struct Route {
    std::string_view method;
    std::string_view path;
};

// Decides which of the two vocabularies an action belongs to: a match is a method and a path, and
// no match means the action is treated as a flow name.
std::optional<Route> RouteFormOf(std::string_view action) {
    auto match = TextPatterns::RoutePattern().Find(action);
    if (!match) return std::nullopt;
    return Route{*match->Group(1), *match->Group(2)};
}

std::string LowerFirst(std::string_view text) {
    std::size_t end = 0;
    // Moves end past the first code point, so that a letter of several UTF-8 bytes is lowered
    // whole and not cut in the middle.
    text::NextCodePoint(text, end);
    std::string lowered = text::ToLowerInvariant(text.substr(0, end));
    lowered.append(text.substr(end));
    return lowered;
}

// ----- Route sentences.

// A table sentence written for any environment names the item's environment when it has one.
std::string InEnvironment(std::string_view sentence, std::string_view place) {
    // With the place "prod", "Set secret for an environment" becomes "Set secret in prod", and a
    // sentence without that ending just gains " in prod". Without a place the generic wording
    // stays.
    if (place.empty()) return std::string(sentence);
    constexpr std::string_view kAny = " for an environment";
    if (sentence.ends_with(kAny)) sentence.remove_suffix(kAny.size());
    return Join({sentence, " in ", place});
}

// A first guess from the method alone. OfDocumentRoute refines the one for PUT, since a PUT may
// create a record or change one.
std::string_view MethodVerb(std::string_view method) {
    if (method == "GET") return "Read";
    if (method == "PUT") return "Set";
    if (method == "PATCH") return "Changed";
    if (method == "POST") return "Created";
    if (method == "DELETE") return "Deleted";
    return {};
}

// A "before" that is null means the record didn't exist, so the PUT created it; one with a value
// means a change. With no diff, or no "before" member in it, nothing is returned and the caller
// keeps "Set".
std::optional<std::string_view> PutVerb(const Diff& diff) {
    if (!diff || !diff->IsObject()) return std::nullopt;
    const Value* before = diff->AsObject().Find("before");
    if (!before) return std::nullopt;
    return before->IsNull() ? "Created" : "Changed";
}

// The noun of a path's last fixed piece, made singular: "/dead-letters" reads "dead letter".
std::string RouteNoun(std::string_view path) {
    std::string_view piece;
    // The bound is <= so that the piece after the last slash is handled as well: there end becomes
    // path.size(), at moves one beyond it and the loop stops.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(at, end - at);
        // Placeholders and the empty piece before the first slash are skipped, so
        // "/projects/{project}/secrets/{name}" ends with "secrets".
        if (!part.empty() && part.front() != '{') piece = part;
        at = end + 1;
    }
    if (piece.empty()) return {};
    std::string singular(piece);
    // "policies" becomes "policy" and "secrets" becomes "secret", while words ending in "ss" or
    // "us", such as "access" and "status", keep their s.
    if (piece.ends_with("ies")) {
        singular.replace(singular.size() - 3, 3, "y");
    } else if (piece.size() >= 2 && piece.back() == 's' && piece[piece.size() - 2] != 's' &&
               piece[piece.size() - 2] != 'u') {
        singular.pop_back();
    }
    // The singular is tried first, then the piece as written, because some kinds are themselves
    // plural: "settings" is cut to "setting", which has no row, and is then found as "settings".
    if (const KindWords* words = KindOf(singular)) return std::string(words->noun);
    if (const KindWords* words = KindOf(piece)) return std::string(words->noun);
    // For a piece that is no known kind, the words of the path are shown with spaces for hyphens.
    for (char& c : singular) {
        if (c == '-') c = ' ';
    }
    return singular;
}

std::string ApiVersionOf(const Target& target) {
    // The article is part of the fallback, so the result fits after a verb either way: "Deployed
    // API version 2" or "Deployed an API version".
    return Given(target.version) ? "API version " + *target.version : "an API version";
}

std::string ApiUndeployed(const Target& target, std::string_view place) {
    std::string sentence = "Undeployed " + ApiVersionOf(target);
    if (!place.empty()) sentence.append(" from ").append(place);
    return sentence;
}

// Names the most telling change and leaves out the rest: changed capabilities or projects come
// before a new name. If neither differs, or either side isn't an object, the sentence stays
// "Changed an agent".
std::string AgentChange(const Diff& diff) {
    const Value* before = ActivityWords::Side(diff, "before");
    const Value* after = ActivityWords::Side(diff, "after");
    if (before && after) {
        std::vector<std::string> changed;
        for (const char* member : {"capabilities", "projects"}) {
            // Compared as JSON text, so arrays are compared with their order: the same projects
            // listed in another order count as a change.
            if (ActivityWords::Raw(before, member) != ActivityWords::Raw(after, member))
                changed.emplace_back(member);
        }
        if (!changed.empty()) return "Changed " + contracts::SentenceList::Join(changed) + " of an agent";
        auto name = ActivityWords::Text(after, "name");
        if (ActivityWords::Text(before, "name") != name) return "Renamed an agent to " + name.value_or("");
    }
    return "Changed an agent";
}

// Tells the routes of deployments, versions, source uploads and revealed secrets, which need the
// diff, the version or the place. No result means the route belongs to another group, and OfRoute
// tries the next.
std::optional<std::string> OfDeliveryRoute(const ActivityItem& item, const Target& target,
                                           std::string_view place, std::string_view method,
                                           std::string_view path) {
    // The leading slash in the ending keeps "/api-deployments/" paths out; OfApiDeliveryRoute
    // handles those.
    if (path.ends_with("/deployments/{name}") && (method == "PATCH" || method == "DELETE")) {
        return method == "DELETE" ? ActivityWords::Undeployed(place)
                                  : ActivityWords::DeploymentChange(place, item.diff);
    }
    if (path.ends_with("/deployments/{name}/invoke")) return "Invoked an endpoint" + ActivityWords::In(place);
    if (method == "POST" && path.ends_with("/integrations/{name}/versions")) {
        // Only the version is named, so the sentence reads "Created version 3"; the integration it
        // belongs to is shown by the TARGET cell.
        return Given(target.version) ? "Created version " + *target.version : "Created a version";
    }
    if (ActivityWords::IsSourceUpload(method, path)) return "Uploaded source";
    if (path.ends_with("/secrets/{name}/reveal")) return "Revealed a secret" + ActivityWords::In(place);
    return std::nullopt;
}

// Does for API versions what OfDeliveryRoute does for integrations. A PUT is told from its diff,
// because it may deploy a version or change a deployment that exists.
std::optional<std::string> OfApiDeliveryRoute(const ActivityItem& item, const Target& target,
                                              std::string_view place, std::string_view method,
                                              std::string_view path) {
    if (path.ends_with("/api-deployments/{api}/{version}") && (method == "PUT" || method == "DELETE")) {
        return method == "DELETE" ? ApiUndeployed(target, place)
                                  : ActivityWords::ApiDeploymentChange(target, place, item.diff);
    }
    if (path.ends_with("/api-deployments/{api}/{version}/rollback")) {
        return "Rolled back " + ApiVersionOf(target) + ActivityWords::In(place);
    }
    if (path.ends_with("/client-certificate/renew"))
        return "Renewed client certificate" + ActivityWords::In(place);
    return std::nullopt;
}

// Only PATCH looks at the diff; the other agent routes have one fixed sentence each, which names
// neither the agent nor a place.
std::optional<std::string> OfAgentRoute(const ActivityItem& item, std::string_view method,
                                        std::string_view path) {
    if (path.ends_with("/agents/{id}")) {
        if (method == "PATCH") return AgentChange(item.diff);
        if (method == "DELETE") return "Deleted an agent";
        // Any other method on this path is left to the general sentence of OfDocumentRoute.
        return std::nullopt;
    }
    if (path.ends_with("/agents/{id}/drain")) return "Drained an agent";
    if (path.ends_with("/agents/{id}/undrain")) return "Stopped draining an agent";
    if (path.ends_with("/agents/{id}/credentials")) return "Re-issued site bundle of an agent";
    if (path.ends_with("/agents/{id}/revoke")) return "Revoked an agent";
    return std::nullopt;
}

// Project membership is told as access to the project, "Granted access to shop", in place of a
// sentence about a member record.
std::optional<std::string> OfAccessRoute(const Target& target, std::string_view place,
                                         std::string_view method, std::string_view path) {
    if (path.ends_with("/members/{userId}") && (method == "PUT" || method == "DELETE")) {
        return method == "PUT" ? ActivityWords::AccessGranted(target) : ActivityWords::MemberRemoved(target);
    }
    if (path.ends_with("/api-subscriptions/{name}/credential"))
        return "Created a credential" + ActivityWords::In(place);
    return std::nullopt;
}

// The last resort for a route: a verb from the method, a noun, and whatever name, version and
// place the target gives. A DELETE on a path ending in "/widgets/{id}", with neither a target nor
// a table row, reads "Deleted widget".
std::string OfDocumentRoute(const ActivityItem& item, const Target& target, std::string_view place,
                            std::string_view method, std::string_view path) {
    std::string_view verb = MethodVerb(method);
    // Only a PUT is ambiguous enough to need the diff. Without a usable "before" the verb stays
    // "Set".
    if (method == "PUT") verb = PutVerb(item.diff).value_or(verb);
    // A target knows its kind, which is surer than the path; the path supplies the noun only when
    // there is no target.
    std::string noun = target.IsText() ? RouteNoun(path) : ActivityWords::NounOf(Str(target.kind));
    return ActivityWords::DocumentTitle(verb, noun, target, place);
}

// ----- Flow sentences.

// An unknown flow name in words: "OrderPlacedTwice" reads "Order placed twice".
std::string FlowNameInWords(std::string_view action) {
    // An empty action gives an empty sentence, which Of passes on without a lead-in.
    if (action.empty()) return {};
    return Cells::Capitalized(text::ToLowerInvariant(TextPatterns::BreakFlowWords(action)));
}

// "<count> <one>" for a count of 1, "<count> <many>" otherwise; "<many>" without a count.
std::string Counted(std::optional<std::int64_t> count, std::string_view one, std::string_view many) {
    // The plural alone stands in for an unknown count: "Purged events" where "Purged 3 events"
    // can't be said. A count of 0 also takes the plural.
    if (!count) return std::string(many);
    return Join({text::FormatGrouped(*count), " ", *count == 1 ? one : many});
}

}  // namespace

// ----- Targets and change sides.

Target Target::Parse(const ActivityItem& item) {
    Target target;
    // An item without a target still gets a Target, of the kind "text" and with its other parts
    // empty, so later code has no missing target to handle.
    if (!item.target) {
        target.kind = "text";
        return target;
    }
    const RecordRef& ref = *item.target;
    target.kind = ref.kind;
    if (const TargetShape* shape = TargetShapeOf(Str(ref.kind))) {
        // The lambda returns by value, so each part is a copy and the Target doesn't depend on the
        // item staying alive.
        auto pick = [&](From from) { return Pick(from, ref, item.project, item.environment); };
        target.environment = pick(shape->environment);
        target.project = pick(shape->project);
        target.integration = pick(shape->integration);
        target.name = pick(shape->name);
        target.version = pick(shape->version);
    } else {
        // Kinds without a shape get a name and nothing else. The id stands in for a missing or
        // empty name, so an agent without a name still has something to be called by.
        target.name = Given(ref.name) ? ref.name : ref.id;
    }
    return target;
}

// A kind without a row is returned unchanged, so a newly introduced kind appears in sentences
// under its raw word until it gets one.
std::string ActivityWords::NounOf(std::string_view kind) {
    const KindWords* words = KindOf(kind);
    return std::string(words ? words->noun : kind);
}

// Writes the TARGET cell from the title, a qualified name, and then a version and an environment.
// A deployment "orders" of project "shop" in "prod" reads "Deployment shop/orders in prod". No
// target gives an empty cell.
std::string ActivityWords::TargetOf(const std::optional<RecordRef>& target,
                                    const std::optional<std::string>& project) {
    if (!target) return {};
    const RecordRef& ref = *target;
    std::string_view kind = Str(ref.kind);
    // A reference without a kind is named by its id alone, not after a blank.
    std::string fallback = kind.empty() ? std::string(Str(ref.id)) : Join({kind, " ", Str(ref.id)});
    const KindWords* words = KindOf(kind);
    // Covers kinds without a row and kinds whose title is empty on purpose, such as "entity",
    // which reads "entity 42" for the id 42.
    if (!words || words->title.empty()) return fallback;
    // There is one such record, or its name adds nothing, so the title stands alone even when the
    // reference carries an id.
    if (words->marks & kTitleOnly) return std::string(words->title);
    // An event is shown by its id even if the reference has a name, unlike the general case below,
    // which prefers the name.
    if (kind == "event") return Join({words->title, " ", Str(ref.id)});
    if (kind == "environment" || kind == "project") return Join({words->title, " ", Str(ref.name)});

    // The item's project only qualifies records that live in one.
    std::string_view owner;
    std::string_view main;
    std::string_view extra;
    std::string_view place;
    if (const CellShape* shape = CellShapeOf(kind)) {
        // The last argument is kNothing because this function isn't given the item's environment;
        // the cell shapes take a place from the reference alone. The views stay valid because Pick
        // returns references into ref, project or kNothing.
        auto pick = [&](From from) { return Str(Pick(from, ref, project, kNothing)); };
        owner = Str(project);
        main = pick(shape->main);
        extra = pick(shape->extra);
        place = pick(shape->place);
    } else {
        // The owner is left empty here, so kinds without a cell shape, agents and members among
        // them, show a name or id without a project.
        main = Given(ref.name) ? Str(ref.name) : Str(ref.id);
    }

    std::string qualified;
    std::string_view integration = Str(ref.integration);
    // An owner without a main, or the reverse, isn't joined, so that the cell never shows a stray
    // slash such as "shop/".
    if ((words->marks & kWithProject) && !owner.empty() && !main.empty()) {
        qualified = Join({owner, "/", main});
    } else if (IsOneOf(kind, {"integration-variable", "integration-secret"}) && !owner.empty() &&
               !integration.empty() && !main.empty()) {
        // These two live in an integration, so their path has three parts: "Integration secret
        // shop/billing/token". If one part is missing, the branch below shows less instead of
        // leaving a gap.
        qualified = Join({owner, "/", integration, "/", main});
    } else {
        // A missing main leaves the project as the best thing to show; a main without a project,
        // or of a kind that isn't qualified, stands alone.
        qualified = main.empty() ? owner : main;
    }
    // With neither a name nor a project the title would be left bare, so the kind and id are shown
    // instead.
    if (qualified.empty()) return fallback;

    // The order is fixed: title, qualified name, version, place. An API deployment therefore reads
    // "API deployment shop/pets 1.2 in prod".
    std::string cell = Join({words->title, " ", qualified});
    if (!extra.empty()) cell.append(" ").append(extra);
    if (!place.empty()) cell.append(" in ").append(place);
    return cell;
}

// Needs both members to be present, though either may be null. That lets callers tell a creation,
// with a null "before", from a deletion, with a null "after". Use Side to look inside one.
std::optional<ActivityWords::SidePair> ActivityWords::Sides(const Diff& diff) {
    if (!diff || !diff->IsObject()) return std::nullopt;
    const Value* before = diff->AsObject().Find("before");
    const Value* after = diff->AsObject().Find("after");
    if (!before || !after) return std::nullopt;
    return SidePair{*before, *after};
}

// Gives an object to look members up in, or null when the side is missing, null or not an object.
// Unlike Sides, it doesn't distinguish those cases.
const Value* ActivityWords::Side(const Diff& diff, std::string_view name) {
    if (!diff || !diff->IsObject()) return nullptr;
    const Value* side = diff->AsObject().Find(name);
    if (!side || !side->IsObject()) return nullptr;
    // A side may be a whole document, with its settings under "spec", or the settings themselves.
    // Unwrapping here lets callers look up "version" or "state" the same way in both.
    const Value* spec = side->AsObject().Find("spec");
    return spec && spec->IsObject() ? spec : side;
}

// For showing a value: a string comes without quotes and anything else as JSON text. A missing
// member and a null one both give nothing, so a change from one to the other isn't seen.
std::optional<std::string> ActivityWords::Text(const Value* side, std::string_view member) {
    const Value* value = MemberOf(side, member);
    if (!value) return std::nullopt;
    return value->IsString() ? value->AsString() : Records::Compact(*value);
}

// For comparing values: a string keeps its quotes, so "1" as a string and 1 as a number differ
// here though Text gives the same characters for both.
std::optional<std::string> ActivityWords::Raw(const Value* side, std::string_view member) {
    const Value* value = MemberOf(side, member);
    if (!value) return std::nullopt;
    return Records::Compact(*value);
}

// ----- Route sentences.

bool ActivityWords::IsSourceUpload(std::string_view method, std::string_view path) {
    // The same paths with another method aren't uploads, so a GET on the source falls through to
    // the other sentences.
    if (method != "PUT" && method != "POST") return false;
    for (std::string_view ending : kSourceUploadEndings) {
        if (path.ends_with(ending)) return true;
    }
    return false;
}

std::string ActivityWords::In(std::string_view place) {
    return place.empty() ? std::string() : Join({" in ", place});
}

// Tries sentences from the most specific to the most general, and the first one found wins, so the
// order is part of the behaviour. For an item with a target the table comes late, because the diff
// and the target say more.
std::string ActivityWords::OfRoute(const ActivityItem& item, const Target& target, std::string_view place,
                                   std::string_view method, std::string_view path) {
    const RouteCell* cell = RouteOf(method, path);
    // With no target there is nothing to refine, so the table sentence is final. A path without a
    // table row goes on and may still match one of the groups below.
    if (target.IsText() && cell) return InEnvironment(cell->sentence, place);
    // If one settings change touches both two-factor sign-in and the allowed networks, only the
    // first is told, because this check returns before the next one.
    if (auto sentence = TwoFactorChange(target, item.diff)) return *sentence;
    if (auto sentence = AllowedNetworksChange(target, item.diff)) return *sentence;
    if (auto sentence = OfDeliveryRoute(item, target, place, method, path)) return *sentence;
    if (auto sentence = OfApiDeliveryRoute(item, target, place, method, path)) return *sentence;
    if (auto sentence = OfAgentRoute(item, method, path)) return *sentence;
    if (auto sentence = OfAccessRoute(target, place, method, path)) return *sentence;
    // Action sentences survive a target: resending dead letters with one still reads "Resent dead
    // letters in prod", where the document sentence would say "Created" for the POST. Other table
    // sentences are passed over here.
    if (!target.IsText() && cell && cell->action) return InEnvironment(cell->sentence, place);
    return OfDocumentRoute(item, target, place, method, path);
}

// Joins verb, noun, name, version and place, skipping what is empty. The name appears only for
// kinds marked kNameInSentence; the others rely on the TARGET cell. An API version therefore reads
// "Created API version 1.2", without the API's name.
std::string ActivityWords::DocumentTitle(std::string_view verb, std::string_view noun, const Target& target,
                                         std::string_view place) {
    std::string sentence(verb);
    if (!noun.empty()) sentence.append(" ").append(noun);
    std::string_view kind = Str(target.kind);
    const KindWords* words = KindOf(kind);
    if (words && (words->marks & kNameInSentence)) {
        // Environments and projects keep their name in a part of their own, because that is where
        // their target shape puts it; name is empty for both.
        std::string_view name = kind == "environment" ? Str(target.environment)
                                : kind == "project"   ? Str(target.project)
                                                      : Str(target.name);
        if (!name.empty()) sentence.append(" ").append(name);
    }
    if (Given(target.version)) sentence.append(" ").append(*target.version);
    // For an environment the place is its own name, and adding it would give "Deleted environment
    // prod in prod".
    if (kind != "environment") sentence.append(In(place));
    return sentence;
}

// Several settings may change at once, but one sentence is told, so they are tried in order of
// weight: version, state, restart, overrides, JVM settings, then certificates. What matches none
// of them stays "Changed deployment".
std::string ActivityWords::DeploymentChange(std::string_view place, const Diff& diff) {
    const Value* before = Side(diff, "before");
    const Value* after = Side(diff, "after");
    auto beforeVersion = Text(before, "version");
    auto afterVersion = Text(after, "version");
    // A new version outranks the rest: if the state changed in the same write, only the version is
    // mentioned. An "after" without a version skips this step.
    if (afterVersion && (!before || beforeVersion != afterVersion)) {
        // Without an earlier version this is a first deployment, "Deployed 1.2 to prod"; otherwise
        // it is "Changed version from 1.1 to 1.2 in prod".
        if (!beforeVersion) {
            std::string sentence = "Deployed " + *afterVersion;
            if (!place.empty()) sentence.append(" to ").append(place);
            return sentence;
        }
        return Join({"Changed version from ", *beforeVersion, " to ", *afterVersion, In(place)});
    }
    std::string_view what = "Changed deployment";
    // The finer comparison needs both sides. With one missing, each member would look changed and
    // the first test would claim a start or stop.
    if (before && after) {
        auto differs = [&](std::string_view member) { return Raw(before, member) != Raw(after, member); };
        auto afterState = Text(after, "state");
        if (Text(before, "state") != afterState) {
            // Only "stopped", in any letter case, reads as stopped; any other new state, or a
            // state that was removed, reads as started.
            what = afterState && text::EqualsIgnoreCase(*afterState, "stopped") ? "Stopped" : "Started";
        } else if (differs("restartNonce")) {
            what = "Restarted";
        } else if (differs("variableOverrides")) {
            what = "Changed overrides";
        } else if (differs("jvm")) {
            what = "Changed JVM settings";
        } else if (differs("trustedCertificates")) {
            what = "Changed trusted certificates";
        }
    }
    return Join({what, In(place)});
}

std::string ActivityWords::Undeployed(std::string_view place) {
    return place.empty() ? "Undeployed" : Join({"Undeployed from ", place});
}

std::string ActivityWords::ApiDeploymentChange(const Target& target, std::string_view place,
                                               const Diff& diff) {
    // Null sides carry the meaning: a null "after" is an undeployment and a "before" with a value
    // is a change. A null "before", or a diff without both members, is told as a deployment.
    if (auto sides = Sides(diff)) {
        if (sides->after.IsNull()) return ApiUndeployed(target, place);
        if (!sides->before.IsNull()) return "Changed deployment of " + ApiVersionOf(target) + In(place);
    }
    std::string sentence = "Deployed " + ApiVersionOf(target);
    if (!place.empty()) sentence.append(" to ").append(place);
    return sentence;
}

std::string ActivityWords::AccessGranted(const Target& target) {
    return Given(target.project) ? "Granted access to " + *target.project : "Granted access";
}

std::string ActivityWords::MemberRemoved(const Target& target) {
    return Given(target.project) ? "Removed access to " + *target.project : "Removed access";
}

// Speaks only for the "settings" kind and only when the requirement flips. In other cases it
// returns nothing, so the caller can go on to a more general sentence.
std::optional<std::string> ActivityWords::TwoFactorChange(const Target& target, const Diff& diff) {
    if (target.kind != "settings") return std::nullopt;
    const Value* before = Side(diff, "before");
    const Value* after = Side(diff, "after");
    // Both sides must be there. Since a missing member counts as required, a missing side would
    // otherwise be taken for the setting being on.
    if (!before || !after) return std::nullopt;
    // A side without the member requires two-factor sign-in: only an explicit false turns it off.
    auto required = [](const Value* side) {
        const Value* value = side->AsObject().Find("twoFactorRequired");
        return !(value && value->IsBool() && !value->AsBool());
    };
    // The effective setting is compared, not the raw member: going from no member to an explicit
    // true changes nothing, and no sentence is given.
    if (required(before) == required(after)) return std::nullopt;
    return required(after) ? "Turned on two-factor sign-in for platform administrators"
                           : "Turned off two-factor sign-in for platform administrators";
}

std::optional<std::string> ActivityWords::AllowedNetworksChange(const Target& target, const Diff& diff) {
    if (target.kind != "settings") return std::nullopt;
    const Value* before = Side(diff, "before");
    const Value* after = Side(diff, "after");
    // Compared as JSON text, so reordering the list counts as a change. A missing member and a
    // null one count as equal.
    if (!before || !after || Raw(before, "allowedNetworks") == Raw(after, "allowedNetworks"))
        return std::nullopt;
    const Value* networks = after->AsObject().Find("allowedNetworks");
    // A list that is missing, not an array or empty is told as removed. The comparison above has
    // already established that something changed.
    if (!networks || !networks->IsArray() || networks->AsArray().empty())
        return "Removed the hub's allowed networks";
    std::vector<std::string> entries;
    entries.reserve(networks->AsArray().size());
    for (const Value& entry : networks->AsArray()) {
        // The hub sends strings; anything else is shown as its JSON text rather than dropped.
        entries.push_back(entry.IsNull()     ? std::string()
                          : entry.IsString() ? entry.AsString()
                                             : Records::Compact(entry));
    }
    return "Set the hub's allowed networks to " + contracts::SentenceList::Join(entries);
}

// ----- Flows and outcomes.

std::string ActivityWords::Of(const ActivityItem& item) {
    // Comes first because a failed sign-in route has wording of its own, which the verb and
    // lead-in steps below would spoil.
    if (auto sentence = SignInAttempt(item)) return *sentence;
    std::string_view action = Str(item.action);
    std::string_view outcome = Str(item.outcome);
    if (outcome == "denied") {
        // Checked before the usual sentence is built, because a denied password change has a known
        // cause to tell, which "Not allowed to change password" would hide.
        for (const DeniedText& denied : kDeniedTexts) {
            if (denied.action == action) return std::string(denied.sentence);
        }
    }
    std::string sentence = Done(item, Target::Parse(item));
    // An item with neither an action nor a route has nothing to tell, and a lead-in alone would
    // read "Failed to" with no verb.
    if (sentence.empty()) return sentence;
    // These sentences already describe a refusal, so a lead-in would say it twice.
    for (std::string_view never : kNoLeadIn) {
        if (action == never) return sentence;
    }
    const LeadIn* leadIn = nullptr;
    for (const LeadIn& candidate : kLeadIns) {
        if (candidate.outcome == outcome) leadIn = &candidate;
    }
    // Success, and any outcome the table doesn't know, keeps the plain past sentence.
    if (!leadIn) return sentence;
    std::string_view told = sentence;
    for (const VerbPair& pair : kVerbPairs) {
        // The past form must be the whole sentence or be followed by a space, so "Set" can't match
        // inside a longer word such as "Settings". The size test comes first to keep the index
        // inside the text.
        if (told == pair.past || (told.starts_with(pair.past) && told.size() > pair.past.size() &&
                                  told[pair.past.size()] == ' ')) {
            // The rest keeps its leading space: "Deleted secret in prod" with the outcome "denied"
            // becomes "Not allowed to delete secret in prod". Two-word forms work the same way,
            // from "Rolled back" to "roll back".
            return Join({leadIn->words, " ", pair.infinitive, told.substr(pair.past.size())});
        }
    }
    // No pair fits, so the words stay and only the first letter is lowered to suit the middle of a
    // sentence.
    return Join({leadIn->words, " ", LowerFirst(told)});
}

// A flow such as "SignedIn" isn't a route and gives false, though it too is about signing in.
bool ActivityWords::IsSignInRoute(std::string_view action) {
    auto route = RouteFormOf(action);
    return route && route->path.starts_with("/api/v1/auth/");
}

// Tells unsuccessful requests below "/api/v1/auth/" by what was attempted. Successful ones, and
// other actions, return nothing and take the normal path through Done.
std::optional<std::string> ActivityWords::SignInAttempt(const ActivityItem& item) {
    // An absent outcome isn't equal to "ok", so such an item is also treated as an attempt and
    // reads as refused.
    if (item.outcome == "ok") return std::nullopt;
    std::string_view action = Str(item.action);
    if (!IsSignInRoute(action)) return std::nullopt;
    // The dereference relies on IsSignInRoute, which has just found a route in the same action.
    std::string_view path = RouteFormOf(action)->path;
    // An auth path with none of these endings counts as a sign-in, including the approval of a CLI
    // sign-in.
    std::string_view subject = path.ends_with("/password")        ? "Password change"
                               : path.ends_with("/password/test") ? "Set-password link check"
                               : path.ends_with("/logout")        ? "Sign-out"
                                                                  : "Sign-in";
    // "error" means the request broke, so a logout reads "Sign-out failed"; any other unsuccessful
    // outcome reads "refused".
    return Join({subject, item.outcome == "error" ? " failed" : " refused"});
}

// Gives the sentence as if the action had succeeded; Of adjusts it to the outcome afterwards. New
// sentences should therefore begin with a past verb that has a row in kVerbPairs.
std::string ActivityWords::Done(const ActivityItem& item, const Target& target) {
    // The target's environment wins over the item's, since the record itself says more exactly
    // where it lives. Empty means no place is mentioned.
    std::string_view place = Given(target.environment) ? Str(target.environment) : Str(item.environment);
    if (auto route = RouteFormOf(Str(item.action)))
        return OfRoute(item, target, place, route->method, route->path);
    return OfFlow(item, target, place);
}

// Most flows take their table sentence. The branches cover those that can add a count, a place, a
// channel or the changed record, and they fall back to the table when the item lacks that detail.
std::string ActivityWords::OfFlow(const ActivityItem& item, const Target& target, std::string_view place) {
    std::string_view action = Str(item.action);
    // Captures by reference and is called only within this function. For a flow without a table
    // row it spells out the name, so the result is empty only for an empty action.
    auto table = [&] {
        auto sentence = FlowSentenceOf(action);
        return sentence ? std::string(*sentence) : FlowNameInWords(action);
    };
    if (action == "EventResent") {
        // An item without a usable subject gives no channel, and one whose channel is empty counts
        // the same, so the sentence doesn't end in "to".
        auto channel = ChannelOf(item.diff);
        return channel && !channel->empty() ? "Resent an event to " + *channel : table();
    }
    if (action == "EventsPurged") {
        // The count sits on the "after" side. A count of 1 gives "Purged 1 event", and a missing
        // one gives "Purged events", each followed by the place if there is one.
        auto count = WholeNumber(MemberOf(Side(item.diff, "after"), "purged"));
        return Join({"Purged ", Counted(count, "event", "events"), In(place)});
    }
    // For these the table sentence is right but lacks the environment, as in "Revealed a secret in
    // prod".
    if (IsOneOf(action, {"ReaderSkipped", "ReaderRewound", "SecretRevealed", "VariableSeeded"})) {
        return table() + In(place);
    }
    if (action == "DocumentApplied") {
        // Follows the same order as OfRoute, so a settings change reads alike whether it came
        // through its route or as an applied document.
        if (target.IsText()) return table();
        if (auto sentence = TwoFactorChange(target, item.diff)) return *sentence;
        if (auto sentence = AllowedNetworksChange(target, item.diff)) return *sentence;
        return AppliedDocument(item, target, place);
    }
    if (action == "DocumentRestored") {
        return target.IsText() ? table() : DocumentTitle("Restored", NounOf(Str(target.kind)), target, place);
    }
    if (action == "DeadLettersResent") return DeadLetters("Resent", item.diff, place);
    if (action == "DeadLettersDiscarded") return DeadLetters("Discarded", item.diff, place);
    if (action == "AgentStoppedRemoved") {
        // Here the count is on the "before" side, unlike the purge above.
        auto count = WholeNumber(MemberOf(Side(item.diff, "before"), "removedDeploymentsCount"));
        if (!count) return table();
        return Join({"Stopped ", Counted(count, "deployment", "deployments"), " removed while offline"});
    }
    if (action == "AllowedNetworksChanged") {
        // Without a difference to tell, control falls out of the block to the general table
        // sentence.
        if (auto sentence = AllowedNetworksChange(target, item.diff)) return *sentence;
    }
    return table();
}

// Deployments, API deployments and members have wording of their own, shared with the route
// sentences. Other kinds get a verb from the two sides and the general document sentence.
std::string ActivityWords::AppliedDocument(const ActivityItem& item, const Target& target,
                                           std::string_view place) {
    std::string_view kind = Str(target.kind);
    std::string_view verb = "Applied";
    // Without both members in the diff it can't be known whether the record was created, changed
    // or deleted, so the neutral "Applied" stays, for the three special kinds as well.
    if (auto sides = Sides(item.diff)) {
        if (kind == "deployment") {
            // DeploymentChange has no wording for a removal, so a null "after" is dealt with
            // before calling it.
            return sides->after.IsNull() ? Undeployed(place) : DeploymentChange(place, item.diff);
        }
        if (kind == "api-deployment") return ApiDeploymentChange(target, place, item.diff);
        // A membership that was changed is also told as access granted; only its removal is told
        // differently.
        if (kind == "member") return sides->after.IsNull() ? MemberRemoved(target) : AccessGranted(target);
        // "before" is tested first, so a diff with two null sides would read as "Created".
        verb = sides->before.IsNull() ? "Created" : sides->after.IsNull() ? "Deleted" : "Changed";
    }
    return DocumentTitle(verb, NounOf(kind), target, place);
}

std::string ActivityWords::DeadLetters(std::string_view verb, const Diff& diff, std::string_view place) {
    return Join({verb, " ", Counted(DeadLetterCount(diff), "dead letter", "dead letters"), In(place)});
}

// The count comes from one of two forms: an array under "before", where each element counts as one
// letter, or a "count" number under "after". An array of 3 gives "Resent 3 dead letters"; with
// neither, Counted leaves the number out.
std::optional<std::int64_t> ActivityWords::DeadLetterCount(const Diff& diff) {
    if (diff && diff->IsObject()) {
        const Value* before = diff->AsObject().Find("before");
        // An empty array is a count of 0, not an unknown one, so the "after" side isn't consulted.
        if (before && before->IsArray()) return static_cast<std::int64_t>(before->AsArray().size());
    }
    return WholeNumber(MemberOf(Side(diff, "after"), "count"));
}

// Takes the channel from the event's subject by dropping its first five dot-separated parts:
// "a.b.c.d.e.orders.new" gives "orders.new". Dots after the fifth belong to the channel.
std::optional<std::string> ActivityWords::ChannelOf(const Diff& diff) {
    const Value* subject = MemberOf(Side(diff, "after"), "subject");
    if (!subject || !subject->IsString()) return std::nullopt;
    std::string_view text = subject->AsString();
    std::size_t at = 0;
    for (int dot = 0; dot < 5; ++dot) {
        at = text.find('.', at);
        // Fewer than five dots means the subject hasn't the expected form, so there is no channel
        // to name.
        if (at == std::string_view::npos) return std::nullopt;
        // Steps over the dot, so the next search starts at the following part and, after the fifth
        // round, at marks the channel's first character.
        ++at;
    }
    // A subject that ends with its fifth dot gives an empty string here, not a missing value,
    // which is why OfFlow tests for both.
    return std::string(text.substr(at));
}

}  // namespace duvran::cli
