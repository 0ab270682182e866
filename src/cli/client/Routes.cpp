/*
 * Builds the hub's request routes as strings from fixed path words and the names a caller passes;
 * it keeps no state and sends nothing. Longer routes grow out of shorter ones: Version appends to
 * Versions, that to Integration, and that to the project prefix, so a change to a shorter route
 * moves those built on it. Names are escaped one by one as they are joined, while kind and segment
 * words go in raw. Optional parameters go through OnePair or WithQuery, which drop what is unset;
 * DeploymentConfiguration writes its own query. Routes start without a '/', as they are joined to
 * a base address elsewhere; ProviderCallback starts with the address it is given.
 */
#include "cli/client/Routes.h"

#include "platform/text/PercentEncoding.h"

namespace duvran::cli {

namespace {

// Applied to each name before joining, never to a finished route: '/' is escaped too, so escaping
// the whole would destroy its separators. An empty name isn't refused; it leaves an empty segment,
// so Member("shop", "") ends in "/members/".
std::string E(std::string_view value) {
    return Routes::Escape(value);
}

// The prefix of routes that lie under a project alone. Routes for a project inside an environment
// don't start here but in InEnvironment, which spells its own "/projects/" part.
std::string P(std::string_view project) {
    return "api/v1/projects/" + E(project);
}

std::string Env(std::string_view environment) {
    return "api/v1/environments/" + E(environment);
}

// False becomes an unset value, which WithQuery skips, so "false" is never written: the parameter
// is either "true" or absent.
std::optional<std::string> Flag(bool set) {
    return set ? std::optional<std::string>("true") : std::nullopt;
}

// Copies the view because a QueryPair owns its text. Unset stays unset and empty stays empty here;
// WithQuery then treats the two alike.
std::optional<std::string> Value(std::optional<std::string_view> value) {
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

// The span points at a local pair, which is enough because WithQuery copies all it needs into its
// result before returning. The route may be a view of a caller's temporary string, which lives
// until the call's full expression ends.
std::string OnePair(std::string_view route, std::string key, std::optional<std::string> value) {
    QueryPair pair{std::move(key), std::move(value)};
    return Routes::WithQuery(route, std::span<const QueryPair>(&pair, 1));
}

}  // namespace

// With letters and digits, these four marks are the whole unreserved set. Adding '/', '?' or '&'
// would let a name open a new segment, a query or another pair. Path segments and query values
// share this rule, so a space is "%20" in both, never '+'.
std::string Routes::Escape(std::string_view value) {
    return text::PercentEncode(value, "-._~");
}

// The route must not hold a query yet, since the first pair written brings its own '?'. With logs
// "7d", metrics unset and traces "30d" the result ends in "?logs=7d&traces=30d".
std::string Routes::WithQuery(std::string_view route, std::span<const QueryPair> pairs) {
    std::string result(route);
    // Turns into '&' only after a pair has been written, so skipped pairs at the front can't leave
    // the query starting with '&'.
    char separator = '?';
    for (const auto& [key, value] : pairs) {
        // The test for a value must come first, as the second half dereferences it. A caller can't
        // send "key=" through here.
        if (!value || value->empty()) continue;
        result += separator;
        // The key goes in unescaped, so it must be a fixed word without characters that mean
        // something in a query.
        result += key;
        result += '=';
        result += Escape(*value);
        separator = '&';
    }
    return result;
}

std::string Routes::Project(std::string_view project) {
    return P(project);
}
std::string Routes::ProjectTelemetryPurge(std::string_view project) {
    return P(project) + "/telemetry/purge";
}
std::string Routes::Integrations(std::string_view project) {
    return P(project) + "/integrations";
}
std::string Routes::Integration(std::string_view project, std::string_view integration) {
    return P(project) + "/integrations/" + E(integration);
}
std::string Routes::Versions(std::string_view project, std::string_view integration) {
    return Integration(project, integration) + "/versions";
}
// The dots of a version are unreserved and stay: "shop", "orders" and "1.2.0" give
// "api/v1/projects/shop/integrations/orders/versions/1.2.0".
std::string Routes::Version(std::string_view project, std::string_view integration,
                            std::string_view version) {
    return Versions(project, integration) + "/" + E(version);
}
std::string Routes::IntegrationChannels(std::string_view project, std::string_view integration) {
    return Integration(project, integration) + "/channels";
}
std::string Routes::Source(std::string_view project, std::string_view integration) {
    return Integration(project, integration) + "/source";
}
std::string Routes::SourceMissing(std::string_view project, std::string_view integration) {
    return Source(project, integration) + "/missing";
}
// Only the name is escaped: kind "secrets" and name "db pass" end the route in
// "/secrets/db%20pass".
std::string Routes::IntegrationValue(std::string_view project, std::string_view integration,
                                     std::string_view kind, std::string_view name) {
    return Integration(project, integration) + "/" + std::string(kind) + "/" + E(name);
}
// Here the kind is part of a segment, not one of its own: "variables" gives
// "/integration-variables" directly under the project.
std::string Routes::ProjectIntegrationValues(std::string_view project, std::string_view kind) {
    return P(project) + "/integration-" + std::string(kind);
}
std::string Routes::Kamelets(std::string_view project) {
    return P(project) + "/kamelets";
}
std::string Routes::Kamelet(std::string_view project, std::string_view kamelet) {
    return Kamelets(project) + "/" + E(kamelet);
}
std::string Routes::KameletUsage(std::string_view project) {
    return Kamelets(project) + "/_usage";
}
std::string Routes::LocalKamelets(std::string_view project) {
    return Kamelets(project) + "/_local";
}
std::string Routes::EntityType(std::string_view project, std::string_view type) {
    return P(project) + "/entity-store/" + E(type);
}
std::string Routes::Channels(std::string_view project) {
    return P(project) + "/channels";
}
std::string Routes::Subscriptions(std::string_view project) {
    return P(project) + "/api-subscriptions";
}
std::string Routes::ProjectSecrets(std::string_view project) {
    return P(project) + "/secrets";
}
std::string Routes::ProjectSecret(std::string_view project, std::string_view secret) {
    return ProjectSecrets(project) + "/" + E(secret);
}
std::string Routes::Members(std::string_view project) {
    return P(project) + "/members";
}
std::string Routes::Member(std::string_view project, std::string_view member) {
    return Members(project) + "/" + E(member);
}
std::string Routes::Apis(std::string_view project) {
    return P(project) + "/apis";
}
std::string Routes::Api(std::string_view project, std::string_view api) {
    return Apis(project) + "/" + E(api);
}
// Names no environment. The route of a single deployment is ApiDeployment, which lies under an
// environment and takes the version as well.
std::string Routes::ApiDeploymentsOf(std::string_view project, std::string_view api) {
    return Api(project, api) + "/deployments";
}
std::string Routes::ApiVersions(std::string_view project, std::string_view api) {
    return Api(project, api) + "/versions";
}
std::string Routes::ApiVersion(std::string_view project, std::string_view api, std::string_view version) {
    return ApiVersions(project, api) + "/" + E(version);
}

std::string Routes::Environment(std::string_view environment) {
    return Env(environment);
}
// The stem of the routes for a project within an environment: "dev", "shop" and "secrets" give
// "api/v1/environments/dev/projects/shop/secrets". The environment comes first, and as all three
// arguments are string views, swapping them compiles and yields another route.
std::string Routes::InEnvironment(std::string_view environment, std::string_view project,
                                  std::string_view kind) {
    return Env(environment) + "/projects/" + E(project) + "/" + std::string(kind);
}
std::string Routes::Deployment(std::string_view environment, std::string_view project,
                               std::string_view deployment) {
    return InEnvironment(environment, project, "deployments") + "/" + E(deployment);
}
// Repeats one key and doesn't go through WithQuery, which would drop an empty name; here each name
// gives a pair, an empty one "name=". The names "a" and "b c" give "?name=a&name=b%20c".
std::string Routes::DeploymentConfiguration(std::string_view environment, std::string_view project,
                                            std::string_view deployment, std::span<const std::string> names) {
    std::string route = Deployment(environment, project, deployment) + "/configuration";
    char separator = '?';
    for (const std::string& name : names) {
        route += separator;
        route += "name=";
        route += E(name);
        separator = '&';
    }
    return route;
}
std::string Routes::Secret(std::string_view environment, std::string_view project, std::string_view secret) {
    return InEnvironment(environment, project, "secrets") + "/" + E(secret);
}
std::string Routes::IntegrationValuesIn(std::string_view environment, std::string_view project,
                                        std::string_view integration, std::string_view kind) {
    return InEnvironment(environment, project, "integrations") + "/" + E(integration) + "/" +
           std::string(kind);
}
// The policy lies under "entity-store", the word EntityType uses below a project, while the
// entities themselves lie under "entities"; the two words aren't interchangeable.
std::string Routes::EntityPolicy(std::string_view environment, std::string_view project,
                                 std::string_view type) {
    return InEnvironment(environment, project, "entity-store") + "/" + E(type) + "/policy";
}
std::string Routes::Entities(std::string_view environment, std::string_view project, std::string_view type) {
    return InEnvironment(environment, project, "entities") + "/" + E(type);
}
std::string Routes::Entity(std::string_view environment, std::string_view project, std::string_view type,
                           std::string_view id) {
    return Entities(environment, project, type) + "/" + E(id);
}
// API and version are two segments, escaped separately, so a '/' in either can't shift the border
// between them.
std::string Routes::ApiDeployment(std::string_view environment, std::string_view project,
                                  std::string_view api, std::string_view version) {
    return InEnvironment(environment, project, "api-deployments") + "/" + E(api) + "/" + E(version);
}
std::string Routes::ClientCertificateRenewal(std::string_view environment, std::string_view project,
                                             std::string_view api) {
    return InEnvironment(environment, project, "apis") + "/" + E(api) + "/client-certificate/renew";
}
std::string Routes::Subscription(std::string_view environment, std::string_view project,
                                 std::string_view subscription) {
    return InEnvironment(environment, project, "api-subscriptions") + "/" + E(subscription);
}
std::string Routes::EnvironmentDeployments(std::string_view environment) {
    return Env(environment) + "/deployments";
}
std::string Routes::Events(std::string_view environment) {
    return Env(environment) + "/events";
}
std::string Routes::DeadLetters(std::string_view environment) {
    return Env(environment) + "/dead-letters";
}
// The number needs no escaping, as its text is digits with at most a leading '-'. Its range isn't
// checked here.
std::string Routes::DeadLetter(std::string_view environment, std::int64_t id) {
    return DeadLetters(environment) + "/" + std::to_string(id);
}
// The segment stands where DeadLetter puts its number, so it must be a word: a numeric one would
// spell the route of a single dead letter.
std::string Routes::DeadLetterSet(std::string_view environment, std::string_view segment) {
    return DeadLetters(environment) + "/" + std::string(segment);
}
std::string Routes::EnvironmentReaders(std::string_view environment) {
    return Env(environment) + "/readers";
}
std::string Routes::Streams(std::string_view environment) {
    return Env(environment) + "/streams";
}
std::string Routes::StreamEvents(std::string_view environment, std::string_view stream) {
    return Streams(environment) + "/" + E(stream) + "/events";
}
// The sequence counts as a name within its stream: "dev", "orders" and 42 end the route in
// "/streams/orders/events/42".
std::string Routes::Event(std::string_view environment, std::string_view stream, std::int64_t sequence) {
    return StreamEvents(environment, stream) + "/" + std::to_string(sequence);
}
// Takes no project, whereas EntityType takes no environment; neither route is a prefix of the
// other.
std::string Routes::EntityTypes(std::string_view environment) {
    return Env(environment) + "/entity-store";
}

std::string Routes::Agent(std::string_view agent) {
    return "api/v1/agents/" + E(agent);
}
std::string Routes::Record(std::string_view record) {
    return "api/v1/records/" + E(record);
}
std::string Routes::ClusterJar(std::string_view line) {
    return "api/v1/camel-lines/" + E(line) + "/cluster-jar";
}
std::string Routes::Trace(std::string_view trace) {
    return "api/v1/traces/" + E(trace);
}
std::string Routes::Gateway(std::string_view gateway) {
    return "api/v1/gateways/" + E(gateway);
}
// The order of the arguments shows in the route: swapping the two gateways gives a different one.
std::string Routes::GatewayDiff(std::string_view gateway, std::string_view other) {
    return Gateway(gateway) + "/diff/" + E(other);
}
// An unset and an empty hostname both give the route without a query, so the request can't tell
// them apart.
std::string Routes::GatewayCertificateRenewal(std::string_view gateway,
                                              std::optional<std::string_view> hostname) {
    return OnePair(Gateway(gateway) + "/certificates/renew", "hostname", Value(hostname));
}
std::string Routes::User(std::string_view user) {
    return "api/v1/users/" + E(user);
}
std::string Routes::UserClaims(std::string_view user) {
    return User(user) + "/claims";
}
std::string Routes::Provider(std::string_view provider) {
    return "api/v1/providers/" + E(provider);
}
std::string Routes::PlatformSecret(std::string_view name) {
    return "api/v1/platform/secrets/" + E(name);
}
std::string Routes::ApiKey(std::string_view key) {
    return "api/v1/api-keys/" + E(key);
}
// Without a user this is exactly kApiKeys.
std::string Routes::ApiKeysOf(std::optional<std::string_view> user) {
    return OnePair(kApiKeys, "user", Value(user));
}
std::string Routes::Role(std::string_view role) {
    return "api/v1/roles/" + E(role);
}
std::string Routes::MappingsOf(std::optional<std::string_view> provider) {
    return OnePair("api/v1/mappings", "provider", Value(provider));
}
std::string Routes::Mapping(std::string_view mapping) {
    return "api/v1/mappings/" + E(mapping);
}
std::string Routes::ForwardingDocument(bool effective) {
    return OnePair("api/v1/forwarding", "effective", Flag(effective));
}
// A false flag leaves no trace in the route, so a caller that means a dry run must pass true.
std::string Routes::ForwardingAuditFrom(bool dryRun) {
    return OnePair("api/v1/forwarding/audit-from", "dryRun", Flag(dryRun));
}
// The path is the same as kSettings but spelled out again, so the two must be changed together.
std::string Routes::SettingsWrite(bool eraseOlder) {
    return OnePair("api/v1/settings/install", "eraseOlder", Flag(eraseOlder));
}
std::string Routes::TelemetryRetentionErasure(std::optional<std::string_view> logs,
                                              std::optional<std::string_view> metrics,
                                              std::optional<std::string_view> traces) {
    // The array owns the copied texts and outlives the call that reads them. Its order is the
    // order of the pairs in the query.
    const QueryPair pairs[] = {{"logs", Value(logs)}, {"metrics", Value(metrics)}, {"traces", Value(traces)}};
    return WithQuery("api/v1/settings/install/telemetry-retention/erasure", pairs);
}
std::string Routes::HubCertificateRenewal(std::optional<std::string_view> hostname) {
    return OnePair("api/v1/settings/install/certificates/renew", "hostname", Value(hostname));
}
std::string Routes::HubCertificate(std::string_view name) {
    return "api/v1/settings/install/certificates/hub-certificates/" + E(name);
}
std::string Routes::DnsConnection(std::string_view connection) {
    return "api/v1/settings/install/certificates/dns/" + E(connection);
}
std::string Routes::DnsConnectionTest(std::string_view connection) {
    return DnsConnection(connection) + "/test";
}
std::string Routes::CertificateAuthority(std::string_view authority) {
    return "api/v1/settings/install/certificates/authorities/" + E(authority);
}
std::string Routes::CliLoginRedeem(std::string_view code) {
    return "api/v1/auth/cli-login/" + E(code) + "/redeem";
}
// Trimming moves only the local view, not the caller's text. An address that is empty or all '/'
// stops at the empty check and leaves a route that starts with "/api/v1/auth/callback/". The
// address isn't escaped, since that would encode its own ':' and '/'; only the provider is.
std::string Routes::ProviderCallback(std::string_view publicAddress, std::string_view provider) {
    while (!publicAddress.empty() && publicAddress.back() == '/') publicAddress.remove_suffix(1);
    return std::string(publicAddress) + "/api/v1/auth/callback/" + E(provider);
}

}  // namespace duvran::cli
