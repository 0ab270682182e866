/*
 * Turns fixed YAML layouts into the starter files for integrations, APIs and the other kinds,
 * filling in a caller's name, project, environment and version. The layouts are constants with
 * @word@ markers, and each public builder picks one, pairs markers with values and hands both to
 * Fill, which makes the substitution in a single pass. Nothing is read, written or kept between
 * calls, so the builders can be called in any order. Values go in exactly as given, without YAML
 * quoting or escaping, so they must already suit the place where their marker stands.
 */
#include "contracts/sources/IntegrationTemplates.h"

#include <array>

namespace duvran::contracts {

namespace {

// Apart from "integration", whose content comes from the route and manifest builders, each kind
// here has its own layout in Spec. A new kind needs a branch there too, or it gets the change
// tracking text.
constexpr std::array<std::string_view, 7> kIntegrationKinds = {
    "integration",    "mft", "schedule", "event-source", "event-channel", "event-subscription",
    "change-tracking"};

// These are the kinds above plus "http-endpoint", which is a second route layout and not a kind of
// its own, and "api", which ApiFile builds.
constexpr std::array<std::string_view, 9> kTemplateNames = {
    "integration",        "http-endpoint",   "mft", "schedule", "event-source", "event-channel",
    "event-subscription", "change-tracking", "api"};

// Harmless example addresses: the manifest's commented variable default, the commented SFTP
// source, an integration on a site, and where a new API proxies until its address variable is set.
constexpr std::string_view kErpAddress = "https://erp.example.com/api";
constexpr std::string_view kSftpHost = "sftp.example.com";
constexpr std::string_view kSiteAddress = "http://10.0.0.12:8080";
constexpr std::string_view kTestApiAddress = "https://httpbin.org/anything";

// The templates mark what is filled in with @word@; everything else is the text as written.

constexpr std::string_view kTimerFrom = R"(- route:
    id: @name@
    from:
      uri: timer
      parameters:
        timerName: tick
        period: 5000
)";

// This ends at the same depth as the timer version, with a newline, because the shared steps are
// appended directly and their six-space indent makes them a child of "from".
constexpr std::string_view kHttpEndpointFrom = R"(- route:
    id: @name@
    from:
      uri: platform-http
      parameters:
        path: /@name@
)";

// The steps both integration templates share: the message property logged under the route's name.
constexpr std::string_view kSteps = R"(      steps:
        - setBody:
            expression:
              constant:
                expression: "{{message}}"
        - to:
            uri: log
            parameters:
              loggerName: @name@
)";

// The version marker takes up a whole line because Manifest supplies the key as well as the value,
// and may supply a commented line instead. Double braces are not markers, so Fill leaves them for
// later.
constexpr std::string_view kManifest = R"(name: @name@
@camel-version@
# version: 0.1.0
# requirements: { os: linux }
# dependencies: [camel:sql, "mvn:org.postgresql:postgresql:42.7.13"]
# kamelets: [my-shared-kamelet]
# variableDefaults: { erp-url: "@erp-address@" }
# jvm: { options: ["-XX:MaxRAMPercentage=60"], telemetry: on }
)";

// The spec marker stands at column 0 with a newline after it. The spec layouts therefore carry
// their own two-space indent from the first line and end without a newline.
constexpr std::string_view kDocument = R"(apiVersion: duvran/v1
kind: @kind@
metadata:
  name: @name@
  project: @project@
spec:
@spec@
)";

constexpr std::string_view kMftSpec = R"(  # Every 15 minutes.
  schedule: "0 0/15 * * * ?"
  # An empty source: a run copies nothing until you replace it, such as with the SFTP line below.
  source: { remote: { type: memory }, path: "" }
  # source: { remote: { type: sftp, host: @sftp-host@, user: "{{sftp-user}}", pass: "{{sftp-password}}" }, path: /in }
  # A local path is on the site that runs the transfer, and the agent of a Linux site can write under /var/lib/duvran.
  destination: { remote: { type: local }, path: /var/lib/duvran/mft/@name@ }
  operation: copy
  # filters: ["*.csv"]
  # flags: []
  # retries: 5
  # retriesSleep: 30s)";

constexpr std::string_view kScheduleSpec = R"(  # Every night at 02:00 UTC.
  cron: "0 0 2 * * ?"
  command: bash
  # A script of the site runs the same way, such as args: ["/opt/scripts/nightly.sh"].
  args: ["-c", "echo The nightly run of @name@ started."])";

constexpr std::string_view kEventSourceSpec =
    R"(  # The timer publishes its message into the channel of this source's name once a period, given in milliseconds.
  type: timer
  parameters: { period: 60000, message: "hello from @name@" })";

constexpr std::string_view kEventChannelSpec =
    R"(  # Where each event is also delivered: log writes it to the log.
  # Leave type out to only keep the events for the integrations that read them.
  type: log
  retention: 30d)";

// For the name "orders" this reads from "orders-source" and publishes into "orders-channel", so
// the matching source and channel must be created under those longer names.
constexpr std::string_view kEventSubscriptionSpec =
    R"(  # The channel it reads, which the event source of that name publishes into.
  source: @name@-source
  # The channel it publishes into.
  channel: @name@-channel)";

// Host, port, database, user and password appear twice, in the plain fields and in the JDBC offset
// connection. Change both places together, or the offsets go to a different database from the one
// being tracked.
constexpr std::string_view kChangeTrackingSpec = R"(  type: sqlserver
  databaseHostname: "{{erp-db-host}}"
  databasePort: 1433
  databaseUser: "{{erp-db-user}}"
  databasePassword: "{{erp-db-password}}"
  parameters:
    databaseNames: erp
    tableIncludeList: dbo.Invoice
    # A server whose certificate is self-signed also needs ';trustServerCertificate=true' at the end of this URL
    # and the parameter 'additionalProperties.driver.trustServerCertificate: true'.
    additionalProperties.offset.storage.jdbc.connection.url: "jdbc:sqlserver://{{erp-db-host}}:1433;databaseName=erp"
    additionalProperties.offset.storage.jdbc.connection.user: "{{erp-db-user}}"
    additionalProperties.offset.storage.jdbc.connection.password: "{{erp-db-password}}"
  offsetTable: DuvranOffsets
  # The channel each change is published into, which the event channel scaffold of that name creates.
  channel: @name@-changes)";

constexpr std::string_view kApiFile = R"(apiVersion: duvran/v1
kind: api
metadata:
  name: @name@
  project: @project@
spec:
  description: "A REST API."
  prefix: /@name@
---
apiVersion: duvran/v1
kind: api-version
metadata:
  name: v1
  project: @project@
  api: @name@
spec:
  type: proxy
  routes:
    - RouteId: @name@
      Match:
        Path: "/{**rest}"
      ClusterId: @name@
  clusters:
    - ClusterId: @name@
      Destinations:
        @name@:
          # The environment's value @name@-url replaces the example address after the colon.
          # For an integration on a site, set it with: duvran variable set @project@/@name@-url @site-address@ --env @environment@
          Address: "{{@name@-url:@test-api-address@}}"
  rateLimit: null
  channel: null
  openApi: null
  # openApi:
  #   openapi: 3.0.0
  #   info:
  #     title: @name@
  #     version: v1
  #   paths: {}
  # The service's own sign-in, its values taken from the environment's variables and secrets:
  # authentication:
  #   type: basic
  #   parameters: { username: "{{upstream-user}}", password: "{{upstream-password}}" }
  openApiDigest: null
---
# A subscription admits callers to the API, which accepts no caller without one. The server mints its key and never writes it in a file, so create the subscription with:
#   duvran subscription create @project@/@name@ --env @environment@ --api @name@ --type apikey
# or uncomment this document, apply it, and mint its key with:
#   duvran subscription key @project@/@name@ --env @environment@
# apiVersion: duvran/v1
# kind: api-subscription
# metadata:
#   name: @name@
#   project: @project@
#   environment: @environment@
# spec:
#   owner: null
#   active: true
#   apis:
#     - @name@
#   type: apikey
#   additionalHeaders: {}
#   rateLimit: null
#   expiresAt: null
#   gateway: null
)";

// Both members are views, so the text behind them must outlive the call to Fill. The marker is
// written without its @ signs.
struct Value {
    std::string_view marker;
    std::string_view text;
};

// One pass over the template: inserted values are never scanned again, so a name that happens to
// hold a marker stays as it is.
std::string Fill(std::string_view layout, std::initializer_list<Value> values) {
    std::string out;
    out.reserve(layout.size() + 256);
    std::size_t at = 0;
    while (at < layout.size()) {
        std::size_t open = layout.find('@', at);
        if (open == std::string_view::npos) break;
        std::size_t close = layout.find('@', open + 1);
        // A last @ with no partner is ordinary text, and the append after the loop copies it with
        // the rest.
        if (close == std::string_view::npos) break;
        std::string_view marker = layout.substr(open + 1, close - open - 1);
        const Value* value = nullptr;
        for (const Value& v : values) {
            // There is no early exit, so if a marker were listed twice the later value would win.
            if (v.marker == marker) value = &v;
        }
        // For an unknown word only the text up to and including the opening @ is copied, since the
        // closing @ may open a real marker. With name "x", "a@b@name@" gives "a@", then "b" and
        // "x", so "a@bx"; skipping past the second @ would have missed the name.
        if (value == nullptr) {
            out.append(layout.substr(at, open + 1 - at));
            at = open + 1;
            continue;
        }
        // In "id: @name@" the signs are at 4 and 9, so "id: " is copied, then the value, and
        // scanning resumes at 10.
        out.append(layout.substr(at, open - at));
        out.append(value->text);
        at = close + 1;
    }
    // After a marker at the very end this offset equals the layout's size, which substr accepts
    // and answers with an empty view.
    out.append(layout.substr(at));
    return out;
}

}  // namespace

// The span points at a constant with static storage, so it stays valid for the whole run.
std::span<const std::string_view> IntegrationTemplates::IntegrationKinds() {
    return kIntegrationKinds;
}

std::span<const std::string_view> IntegrationTemplates::TemplateNames() {
    return kTemplateNames;
}

std::string IntegrationTemplates::Route(std::string_view name) {
    return Fill(std::string(kTimerFrom).append(kSteps), {{"name", name}});
}

std::string IntegrationTemplates::HttpEndpointRoute(std::string_view name) {
    return Fill(std::string(kHttpEndpointFrom).append(kSteps), {{"name", name}});
}

std::string IntegrationTemplates::Manifest(std::string_view name, std::string_view camelVersion,
                                           std::string_view fallbackLine) {
    // An empty camelVersion means none was chosen: the fallback then appears only as a commented
    // hint, and the manifest sets no version. The line is kept in a local because Fill receives
    // just a view of it.
    std::string versionLine = camelVersion.empty() ? "# camelVersion: \"" + std::string(fallbackLine) + "\""
                                                   : "camelVersion: \"" + std::string(camelVersion) + "\"";
    return Fill(kManifest, {{"name", name}, {"camel-version", versionLine}, {"erp-address", kErpAddress}});
}

std::string IntegrationTemplates::Document(std::string_view kind, std::string_view name,
                                           std::string_view project) {
    // The spec is filled first and then inserted as a finished value. Since Fill does not scan
    // inserted text again, a name holding "@project@" comes through both passes unchanged.
    std::string spec = Spec(kind, name);
    return Fill(kDocument, {{"kind", kind}, {"name", name}, {"project", project}, {"spec", spec}});
}

std::string IntegrationTemplates::Spec(std::string_view kind, std::string_view name) {
    // Change tracking is the fallback for every kind not matched below, so callers must pass a
    // kind that has a spec layout.
    std::string_view layout = kChangeTrackingSpec;
    if (kind == "mft")
        layout = kMftSpec;
    else if (kind == "schedule")
        layout = kScheduleSpec;
    else if (kind == "event-source")
        layout = kEventSourceSpec;
    else if (kind == "event-channel")
        layout = kEventChannelSpec;
    else if (kind == "event-subscription")
        layout = kEventSubscriptionSpec;
    // The host marker occurs only in the mft layout; a value whose marker is absent has no effect.
    return Fill(layout, {{"name", name}, {"sftp-host", kSftpHost}});
}

std::string IntegrationTemplates::ApiFile(std::string_view name, std::string_view project,
                                          std::string_view environment) {
    // The environment and the site address appear only in commented lines of the layout, so they
    // change the instructions shown to the user and not what the file declares.
    return Fill(kApiFile, {{"name", name},
                           {"project", project},
                           {"environment", environment},
                           {"site-address", kSiteAddress},
                           {"test-api-address", kTestApiAddress}});
}

}  // namespace duvran::contracts
