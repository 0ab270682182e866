// The one place where the paths of the hub's API are spelled. Every name a user gives is escaped
// here, so "a/b" stays one segment; {kind} and {segment} arguments are fixed words of the caller
// and go in as they are. Routes are relative to the server's base address, except the provider
// callback, which is absolute.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvran::cli {

// A query pair; a pair without a value, or with an empty one, is left out.
using QueryPair = std::pair<std::string, std::optional<std::string>>;

struct Routes {
    // RFC 3986 unreserved characters stay; every other byte of the UTF-8 text is written "%XX".
    static std::string Escape(std::string_view value);
    // The route, "?" and "key=escaped value" pairs joined by "&"; the route alone when no pair has
    // a value.
    static std::string WithQuery(std::string_view route, std::span<const QueryPair> pairs);

    // Projects: "api/v1/projects/{project}..."
    static std::string Project(std::string_view project);
    static std::string ProjectTelemetryPurge(std::string_view project);
    static std::string Integrations(std::string_view project);
    static std::string Integration(std::string_view project, std::string_view integration);
    static std::string Versions(std::string_view project, std::string_view integration);
    static std::string Version(std::string_view project, std::string_view integration,
                               std::string_view version);
    static std::string IntegrationChannels(std::string_view project, std::string_view integration);
    static std::string Source(std::string_view project, std::string_view integration);
    static std::string SourceMissing(std::string_view project, std::string_view integration);
    // An integration's own variable or secret; kind is "variables" or "secrets".
    static std::string IntegrationValue(std::string_view project, std::string_view integration,
                                        std::string_view kind, std::string_view name);
    static std::string ProjectIntegrationValues(std::string_view project, std::string_view kind);
    static std::string Kamelets(std::string_view project);
    static std::string Kamelet(std::string_view project, std::string_view kamelet);
    static std::string KameletUsage(std::string_view project);
    static std::string LocalKamelets(std::string_view project);
    static std::string EntityType(std::string_view project, std::string_view type);
    static std::string Channels(std::string_view project);
    static std::string Subscriptions(std::string_view project);
    static std::string ProjectSecrets(std::string_view project);
    static std::string ProjectSecret(std::string_view project, std::string_view secret);
    static std::string Members(std::string_view project);
    static std::string Member(std::string_view project, std::string_view member);
    static std::string Apis(std::string_view project);
    static std::string Api(std::string_view project, std::string_view api);
    static std::string ApiDeploymentsOf(std::string_view project, std::string_view api);
    static std::string ApiVersions(std::string_view project, std::string_view api);
    static std::string ApiVersion(std::string_view project, std::string_view api, std::string_view version);

    // Environments: "api/v1/environments/{environment}..."
    static std::string Environment(std::string_view environment);
    static std::string InEnvironment(std::string_view environment, std::string_view project,
                                     std::string_view kind);
    static std::string Deployment(std::string_view environment, std::string_view project,
                                  std::string_view deployment);
    // "?name=a&name=b" after the route, one pair per name in order; no query for no names.
    static std::string DeploymentConfiguration(std::string_view environment, std::string_view project,
                                               std::string_view deployment,
                                               std::span<const std::string> names);
    static std::string Secret(std::string_view environment, std::string_view project,
                              std::string_view secret);
    static std::string IntegrationValuesIn(std::string_view environment, std::string_view project,
                                           std::string_view integration, std::string_view kind);
    static std::string EntityPolicy(std::string_view environment, std::string_view project,
                                    std::string_view type);
    static std::string Entities(std::string_view environment, std::string_view project,
                                std::string_view type);
    static std::string Entity(std::string_view environment, std::string_view project, std::string_view type,
                              std::string_view id);
    static std::string ApiDeployment(std::string_view environment, std::string_view project,
                                     std::string_view api, std::string_view version);
    static std::string ClientCertificateRenewal(std::string_view environment, std::string_view project,
                                                std::string_view api);
    static std::string Subscription(std::string_view environment, std::string_view project,
                                    std::string_view subscription);
    static std::string EnvironmentDeployments(std::string_view environment);
    static std::string Events(std::string_view environment);
    static std::string DeadLetters(std::string_view environment);
    static std::string DeadLetter(std::string_view environment, std::int64_t id);
    static std::string DeadLetterSet(std::string_view environment, std::string_view segment);
    static std::string EnvironmentReaders(std::string_view environment);
    static std::string Streams(std::string_view environment);
    static std::string StreamEvents(std::string_view environment, std::string_view stream);
    static std::string Event(std::string_view environment, std::string_view stream, std::int64_t sequence);
    static std::string EntityTypes(std::string_view environment);

    // Installation-wide.
    static std::string Agent(std::string_view agent);
    static std::string Record(std::string_view record);
    static std::string ClusterJar(std::string_view line);
    static std::string Trace(std::string_view trace);
    static std::string Gateway(std::string_view gateway);
    static std::string GatewayDiff(std::string_view gateway, std::string_view other);
    static std::string GatewayCertificateRenewal(std::string_view gateway,
                                                 std::optional<std::string_view> hostname);
    static std::string User(std::string_view user);
    static std::string UserClaims(std::string_view user);
    static std::string Provider(std::string_view provider);
    static std::string PlatformSecret(std::string_view name);
    static std::string ApiKey(std::string_view key);
    static std::string ApiKeysOf(std::optional<std::string_view> user);
    static std::string Role(std::string_view role);
    static std::string MappingsOf(std::optional<std::string_view> provider);
    static std::string Mapping(std::string_view mapping);
    static std::string ForwardingDocument(bool effective);
    static std::string ForwardingAuditFrom(bool dryRun);
    static std::string SettingsWrite(bool eraseOlder);
    // The configuration route that takes resource documents as one YAML stream, and its prune.
    static std::string Configuration() { return "api/v1/configuration"; }
    static std::string ConfigurationPrune() { return "api/v1/configuration/prune"; }
    static std::string ConfigurationExport() { return "api/v1/configuration/export"; }
    static std::string TelemetryRetentionErasure(std::optional<std::string_view> logs,
                                                 std::optional<std::string_view> metrics,
                                                 std::optional<std::string_view> traces);
    static std::string HubCertificateRenewal(std::optional<std::string_view> hostname);
    static std::string HubCertificate(std::string_view name);
    static std::string DnsConnection(std::string_view connection);
    static std::string DnsConnectionTest(std::string_view connection);
    static std::string CertificateAuthority(std::string_view authority);
    static std::string CliLoginRedeem(std::string_view code);
    // Absolute: the public address without its trailing '/' characters, then the callback path.
    static std::string ProviderCallback(std::string_view publicAddress, std::string_view provider);

    // Fixed routes the callers send as they are.
    static constexpr std::string_view kVersion = "api/v1/version";
    static constexpr std::string_view kNotice = "api/v1/notice";
    static constexpr std::string_view kApiKeys = "api/v1/api-keys";
    static constexpr std::string_view kSettings = "api/v1/settings/install";
    static constexpr std::string_view kTelemetryRetention = "api/v1/telemetry/retention";
    static constexpr std::string_view kPlatformHealth = "api/v1/platform/health";
    static constexpr std::string_view kAgents = "api/v1/agents";
    static constexpr std::string_view kWhoAmI = "api/v1/whoami";
    static constexpr std::string_view kProjects = "api/v1/projects";
    static constexpr std::string_view kGateways = "api/v1/gateways";
    static constexpr std::string_view kCamelLines = "api/v1/camel-lines";
};

}  // namespace duvran::cli
