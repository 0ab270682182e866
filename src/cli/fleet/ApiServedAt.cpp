/*
 * Works out the addresses at which gateways serve an API version. Urls reads the API for its path
 * and the environment's gateways for their hostnames, then joins each hostname with every origin
 * (scheme and port) that GatewayEntrances finds for its gateway. GatewayEntrances::Read must come
 * before OriginsOf: it fetches the installation's settings and the agents, each only when a
 * gateway needs them, and the lookups then work from what it stored. Without the settings or
 * agents an address falls back to https with no port, whereas a failed read of the API or the
 * gateways gives no addresses.
 */
#include "cli/fleet/ApiServedAt.h"

#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/fleet/ApiDeployments.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kSettings = "api/v1/settings/install";
constexpr std::string_view kAgents = "api/v1/agents";
// The entrance of a hub gateway that names none. AtHub answers it with port 443 without looking at
// the settings.
constexpr std::string_view kPublic = "public";
// Used in two roles: the "servedBy" value that marks a site gateway, and the entrance assumed for
// such a gateway when it names none.
constexpr std::string_view kServedBySite = "site";
constexpr int kHighestPort = 65535;

// The installation's named entrances: none when the settings can't be read, none listed when
// they name none.
std::optional<std::vector<std::optional<contracts::ApimEntrance>>> HubEntrances(Session& call) {
    // AtHub treats unreadable settings and settings without entrances alike: both end in https
    // with no port.
    const ApiResponse reply = call.HubClient.Get(kSettings, call.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    // Only the installation's settings name its entrances.
    const auto settings = RecordShape::Settings().Read(reply.Body);
    if (!settings) return std::nullopt;
    const json::Value::Object& spec = JsonRows::Spec(*settings).AsObject();
    const json::Value* entrances = spec.Find("apimEntrances");
    if (!entrances || entrances->IsNull()) return std::vector<std::optional<contracts::ApimEntrance>>{};
    // One entrance that doesn't fit the contract discards the whole list, not just that entry.
    try {
        return contracts::DuvranJson::Read<std::vector<std::optional<contracts::ApimEntrance>>>(
            *entrances, contracts::DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// The specs of every agent, or none when the list, or an agent in it, can't be read.
std::optional<std::vector<contracts::AgentSpec>> AgentSpecs(Session& call) {
    std::vector<contracts::AgentSpec> specs;
    try {
        const ApiResponse reply = Pages::EachRow(
            call.HubClient, kAgents, *call.Wait, call.Shell.Stop(), [&specs](json::Value& agent) {
                // An agent without a spec runs no gateway.
                json::Value* spec = agent.IsObject() ? agent.AsObject().Find("spec") : nullptr;
                if (!spec || !spec->IsObject()) return;
                // The spec is moved out of the row, which isn't used again. A spec that can't be
                // read throws, and the agents gathered so far are given up with it.
                specs.push_back(contracts::DuvranJson::Read<contracts::AgentSpec>(
                    std::move(*spec), contracts::DuvranJson::Lenient));
            });
        // Pages read before the failure may have filled `specs`; a partial list would pass for a
        // complete one and leave out origins, so it is dropped.
        if (!reply.Ok()) return std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    return specs;
}

bool Contains(const std::optional<std::vector<std::optional<std::string>>>& names, std::string_view name) {
    for (const std::string& each : contracts::Present(names)) {
        if (each == name) return true;
    }
    return false;
}

// The API's path on a gateway: its prefix without the slashes around it, after one '/'.
std::string PathOf(const std::optional<json::Value>& api) {
    // "/shop/v2/" becomes "/shop/v2". A missing prefix, or one of slashes alone, becomes "/".
    std::string_view prefix;
    const auto text = JsonRows::OptionalText(api ? &JsonRows::Spec(*api) : nullptr, "prefix");
    if (text) prefix = *text;
    while (prefix.starts_with('/')) prefix.remove_prefix(1);
    while (prefix.ends_with('/')) prefix.remove_suffix(1);
    return "/" + std::string(prefix);
}

}  // namespace

GatewayEntrances GatewayEntrances::Read(Session& call, std::span<const json::Value* const> gateways) {
    // This pass only finds out which reads are needed. Hub gateways that use just the "public"
    // entrance need neither.
    bool namesHubEntrance = false;
    bool hasSite = false;
    for (const json::Value* gateway : gateways) {
        const json::Value& spec = JsonRows::Spec(gateway);
        if (IsSite(spec)) {
            hasSite = true;
            // A site gateway's entrances are looked up in its agents, so their names don't call
            // for the installation's settings.
            continue;
        }
        for (const auto& entrance : Named(spec)) namesHubEntrance = namesHubEntrance || entrance != kPublic;
    }
    GatewayEntrances entrances;
    if (namesHubEntrance) entrances.Hub = HubEntrances(call);
    if (hasSite) entrances.Agents = AgentSpecs(call);
    return entrances;
}

std::vector<Origin> GatewayEntrances::OriginsOf(std::string_view gateway, const json::Value& spec) const {
    const bool site = IsSite(spec);
    std::vector<RawOrigin> raw;
    for (const auto& entrance : Named(spec)) {
        auto found = site ? AtSites(gateway, entrance) : AtHub(entrance);
        raw.insert(raw.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    // Nothing was found, for instance because no agent runs the site gateway. One plain https
    // origin keeps its hostnames from vanishing from the result.
    if (raw.empty()) raw.push_back({"https", std::nullopt});
    std::vector<Origin> origins;
    for (auto& each : raw) {
        Origin origin{std::move(each.Scheme), {}};
        // The scheme's own port is left out: https with 443 gets no suffix, https with 8443 gets
        // ":8443" and http with 443 gets ":443". The test reads origin.Scheme because each.Scheme
        // has been moved from.
        if (each.Port && *each.Port != DefaultPort(origin.Scheme))
            origin.PortSuffix = ":" + std::to_string(*each.Port);
        // Compared after the suffix is made, so https with 443 and https with no known port count
        // as one. The first stays, which keeps the order of the entrances.
        bool seen = false;
        for (const auto& earlier : origins) seen = seen || earlier == origin;
        if (!seen) origins.push_back(std::move(origin));
    }
    return origins;
}

std::vector<RawOrigin> GatewayEntrances::AtHub(std::string_view entrance) const {
    // Answered before the settings are looked at, so an entrance listed there under this name has
    // no effect.
    if (entrance == kPublic) return {{"https", 443}};
    if (Hub) {
        for (const auto& named : contracts::Present(*Hub)) {
            if (named.name != entrance) continue;
            // Without addresses the search ends at the first entrance of that name and the plain
            // https below is used. A list that is present but empty instead adds no origin, and
            // OriginsOf falls back only if the other entrances add none either.
            if (!named.addresses) break;
            std::vector<RawOrigin> origins;
            for (const auto& address : contracts::TextsOf(named.addresses))
                origins.push_back({"https", PortOf(address)});
            return origins;
        }
    }
    return {{"https", std::nullopt}};
}

std::vector<RawOrigin> GatewayEntrances::AtSites(std::string_view gateway, std::string_view entrance) const {
    // Agents that couldn't be read give plain https here; agents that were read but don't match
    // give an empty list, which OriginsOf turns into the same origin if no other entrance adds
    // one.
    if (!Agents) return {{"https", std::nullopt}};
    std::vector<RawOrigin> origins;
    for (const auto& agent : *Agents) {
        // An agent counts when it isn't revoked, lists this gateway and has entrances.
        if (agent.revokedAt || !Contains(agent.gateways, gateway) || !agent.entrances) continue;
        for (const auto& each : contracts::Present(agent.entrances)) {
            if (each.name != entrance) continue;
            // Any kind but "http" is taken as https. Every matching agent adds its own origin, so
            // two agents at ports 8443 and 9443 give two, while equal ones are merged by
            // OriginsOf.
            origins.push_back({each.kind == "http" ? "http" : "https", PortOf(each.address.value_or(""))});
        }
    }
    return origins;
}

std::vector<std::string> GatewayEntrances::Named(const json::Value& spec) {
    auto names = JsonRows::Items(spec, "entrances");
    // The list is never empty, so OriginsOf looks up at least one entrance for every gateway.
    if (names.empty()) names.emplace_back(IsSite(spec) ? kServedBySite : kPublic);
    return names;
}

bool GatewayEntrances::IsSite(const json::Value& spec) {
    // The match is exact: a missing "servedBy" or any other text makes it a hub gateway.
    return JsonRows::OptionalText(spec, "servedBy") == kServedBySite;
}

int GatewayEntrances::DefaultPort(std::string_view scheme) {
    return scheme == "http" ? 80 : 443;
}

std::optional<int> GatewayEntrances::PortOf(std::string_view address) {
    // The port of an IPv4 or a bracketed IPv6 end point is what follows its last ':' too.
    if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos)
        address.remove_prefix(colon + 1);
    // Without a ':' the whole text is read, so "8443" gives 8443 just as ":8443" does. 0 and 70000
    // lie outside 1 to 65535 and give no port.
    const auto port = text::ParseInt32(address, false);
    if (!port || *port < 1 || *port > kHighestPort) return std::nullopt;
    return *port;
}

std::vector<ServedAt> ApiDeployments::Urls(Session& call, std::string_view environment,
                                           const ApiVersionName& name,
                                           std::span<const std::string> gateways) {
    // A row of another kind is no gateway, whatever its id.
    static const RecordShape kGateway = RecordShape::Of("gateway", {});
    const ApiResponse api = call.HubClient.Get(Routes::Api(name.Project, name.Api), call.Shell.Stop());
    // Checked before the gateways are listed, so an API that can't be read costs no further reads.
    if (!api.Ok()) return {};
    const QueryPair query[] = {{"environment", std::string(environment)}};
    // Only the gateways asked about are kept, row by row; a key spread over their texts (the
    // hostnames the lines are worded from) shows the mark in each.
    std::vector<json::Value> documents;
    contracts::KeyStream keys = Records::ListRuns(OutputFormat::Table);
    const ApiResponse list =
        Pages::EachRow(call.HubClient, Routes::WithQuery(Routes::kGateways, query), *call.Wait, call.Shell.Stop(),
                       [&](json::Value& document) {
                           // Called for every row, kept or not, and before the row can be moved
                           // into `documents`.
                           keys.Next(document);
                           const std::string id = kGateway.NameOf(document);
                           if (!id.empty() &&
                               std::find(gateways.begin(), gateways.end(), id) != gateways.end() &&
                               kGateway.Holds(document))
                               documents.push_back(std::move(document));
                       });
    // Gateways kept from the pages before the failure are given up too: an incomplete list of
    // addresses would look complete.
    if (!list.Ok()) return {};
    // The addresses are worded from the API named: a reply that isn't it gives none.
    const auto document =
        RecordShape::Of("api", {.name = name.Api, .project = name.Project}).Read(api.Body);
    if (!document) return {};
    // PathOf gives at least "/", and the loop below strips that as well. The version is added
    // after a '/' of its own, so an empty prefix gives "/v1" and not "//v1", and "shop" gives
    // "/shop/v1".
    std::string path = PathOf(document);
    while (path.ends_with('/')) path.pop_back();

    std::vector<const json::Value*> kept;
    kept.reserve(documents.size());
    // These point into `documents`, which must not grow or change from here on.
    for (const json::Value& document : documents) kept.push_back(&document);
    // Read once for all the gateways, so the settings and the agents are fetched at most once,
    // however many gateways there are.
    const GatewayEntrances entrances = GatewayEntrances::Read(call, kept);
    std::vector<ServedAt> addresses;
    for (const json::Value* document : kept) {
        const std::string id = kGateway.NameOf(*document);
        const json::Value& spec = JsonRows::Spec(document);
        std::string servedBy = TerminalText::Visible(JsonRows::Text(spec, "servedBy"));
        // The same default as in IsSite: a gateway that doesn't say who serves it belongs to the
        // hub.
        if (servedBy.empty()) servedBy = "hub";
        const auto origins = entrances.OriginsOf(id, spec);
        for (const auto& hostname : JsonRows::Items(spec, "hostnames")) {
            // A hostname that starts with '*' stands for many hosts, so no single address can be
            // given for it.
            if (hostname.empty() || hostname.starts_with('*')) continue;
            // Two hostnames and two origins give four addresses. A gateway without hostnames gives
            // none.
            for (const auto& origin : origins) {
                addresses.push_back(
                    {origin.Scheme + "://" + hostname + origin.PortSuffix + path + "/" + name.Version, id,
                     servedBy});
            }
        }
    }
    return addresses;
}

}  // namespace duvran::cli
