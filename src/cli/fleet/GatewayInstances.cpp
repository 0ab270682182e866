/*
 * Prints what follows a gateway write, working on the hub's JSON, and gathers the reports of the
 * hub's own gateway instances. WriteStatus works on the document it is given and asks the hub
 * nothing. WriteServed goes through Reports when the hub's instances serve the gateway, while a
 * site gateway gets one fixed sentence. WriteSiteServed lists the gateways of the given
 * environments and hands the site ones to WriteServed. A failed read yields less text rather than
 * an error.
 */
#include "cli/fleet/GatewayInstances.h"

#include <algorithm>
#include <array>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/output/JsonRows.h"
#include "cli/session/Session.h"
#include "contracts/api/Document.h"
#include "contracts/api/Gateways.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {
namespace {

constexpr std::string_view kSite = "site";

// A null or non-object node gives null, so calls can be nested to walk a path, and a gap at any
// step ends as null.
const json::Value* Member(const json::Value* node, std::string_view name) {
    return node != nullptr && node->IsObject() ? node->AsObject().Find(name) : nullptr;
}

}  // namespace

// Collects the pages in arrival order, then sorts positions by name and moves the reports into
// that order, so the JSON values themselves aren't shuffled during the sort.
std::vector<json::Value> GatewayInstances::Reports(Session& session) {
    // Sorted by name: every report is kept; a row that is no object is left out with a warning.
    std::vector<json::Value> reports;
    std::size_t leftOut = 0;
    const ApiResponse reply = Pages::EachRow(
        session.HubClient, kReportsRoute, *session.Wait, session.Shell.Stop(),
        [&reports](json::Value& row) { reports.push_back(std::move(row)); }, &leftOut);
    // A failure on a later page also discards the rows already collected, so callers don't mistake
    // a partial list for the full one.
    if (!reply.Ok()) return {};
    Pages::WarnLeftOut(session.Shell, leftOut);
    // Each name is worked out once and kept with its report's position. Reports named b, a, a at
    // 0, 1, 2 come out as positions 1, 2, 0: the stable sort keeps equal names in arrival order.
    std::vector<std::pair<std::string, std::size_t>> order;
    order.reserve(reports.size());
    for (std::size_t i = 0; i < reports.size(); ++i) order.emplace_back(NameOf(reports[i]), i);
    // std::string compares its bytes unsigned: UTF-8 byte order.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<json::Value> sorted;
    sorted.reserve(reports.size());
    // Each position occurs once in the order, so no report is moved from twice.
    for (const auto& entry : order) sorted.push_back(std::move(reports[entry.second]));
    return sorted;
}

std::string GatewayInstances::NameOf(const json::Value& report) {
    std::string name = JsonRows::Text(report, "name");
    if (!name.empty()) return name;
    return JsonRows::Text(report, "agentId") + " (no agent record)";
}

// The pointers refer into the document, which must outlive them and stay unchanged while they are
// used. Entries that are no objects are skipped.
std::vector<const json::Value*> GatewayInstances::Certificates(const json::Value* document) {
    std::vector<const json::Value*> certificates;
    const json::Value* list = Member(Member(document, "status"), "certificates");
    if (list == nullptr || !list->IsArray()) return certificates;
    for (const json::Value& certificate : list->AsArray()) {
        if (certificate.IsObject()) certificates.push_back(&certificate);
    }
    return certificates;
}

// Hostnames that are missing, no array or empty count as none. With one warning and an empty list
// the answer is true; with one hostname, or without warnings, it is false.
bool GatewayInstances::RepeatedByAWarning(const json::Value& document, const json::Value* warnings) {
    if (warnings == nullptr || !warnings->IsArray() || warnings->AsArray().empty()) return false;
    const json::Value* hostnames = Member(Member(&document, "spec"), "hostnames");
    return hostnames == nullptr || !hostnames->IsArray() || hostnames->AsArray().empty();
}

void GatewayInstances::WriteStatus(Shell& shell, const json::Value* document) {
    if (document == nullptr || !document->IsObject()) return;
    const json::Value* status = Member(document, "status");
    const json::Value* warnings = Member(status, "warnings");
    const std::string reach = JsonRows::Text(status, "reach");
    if (!reach.empty() && !RepeatedByAWarning(*document, warnings)) {
        shell.Out.WriteLine(TerminalText::Visible(reach));
    }
    for (const json::Value* certificate : Certificates(document)) {
        shell.Out.WriteLine(TerminalText::VisibleLines(JsonRows::Text(certificate, "sentence")));
    }
    // The reach and certificate lines are already out by now, so a status without a warnings array
    // ends here with those kept.
    if (warnings == nullptr || !warnings->IsArray()) return;
    for (const json::Value& warning : warnings->AsArray()) {
        if (!warning.IsString()) continue;
        const Shell::SaidParts said = Shell::Said(warning.AsString());
        shell.Labelled(Shell::kWarning, said.Message, said.Commands, said.Extra, {});
    }
}

void GatewayInstances::WriteServed(Session& session, std::string_view gateway, std::string_view servedBy) {
    // Any value but "site", the empty one included, counts as served by the hub. Returning early
    // also spares a site gateway the read of the reports.
    if (servedBy == kSite) {
        session.Shell.Out.WriteLine(TerminalText::Visible(
            "Connected site agents with the capability gateway=" + std::string(gateway) +
            " apply the change within 30 seconds."));
        return;
    }
    // The names are joined in the order Reports gives. With A and C online and B not, the line
    // ends in "Online: A, C."
    std::string online;
    for (const json::Value& report : Reports(session)) {
        if (!JsonRows::Flag(report, "online")) continue;
        if (!online.empty()) online += ", ";
        online += NameOf(report);
    }
    session.Shell.Out.WriteLine(TerminalText::Visible(
        "Hub APIM instances apply the change." +
        (online.empty() ? std::string(" None is online.") : " Online: " + online + ".")));
}

void GatewayInstances::WriteSiteServed(Session& session, std::span<const std::string> environments) {
    using GatewayDocument = contracts::Document<contracts::GatewaySpec>;
    for (const std::string& environment : environments) {
        const std::array<QueryPair, 1> query{QueryPair{"environment", environment}};
        // Only the names are kept, and said once every page has come, so that a page that fails part
        // way leaves this environment unsaid.
        std::vector<std::string> served;
        const ApiResponse reply =
            Pages::EachRow(session.HubClient, Routes::WithQuery(Routes::kGateways, query), *session.Wait,
                           session.Shell.Stop(), [&served](json::Value& item) {
                               // Declared outside the try so that the value is still there after
                               // it; the try covers the typed read alone.
                               std::optional<GatewayDocument> gateway;
                               try {
                                   gateway = contracts::DuvranJson::Read<GatewayDocument>(
                                       std::move(item), contracts::DuvranJson::Lenient);
                               } catch (const json::JsonError&) {
                                   return;  // a gateway that doesn't read serves nobody we can name
                               }
                               if (gateway->spec && gateway->spec->servedBy == kSite)
                                   served.push_back(gateway->id.value_or(""));
                           });
        if (!reply.Ok()) continue;
        // Passing kSite selects the sentence that needs no further request.
        for (const std::string& id : served) WriteServed(session, id, kSite);
    }
}

}  // namespace duvran::cli
