/*
 * Tells the user which gateway changes connected site agents will apply. WriteSiteServed reads the
 * gateways of each environment from the hub and hands those served by a site to WriteServed, which
 * prints the sentence. A caller that already knows the gateway and who serves it can call
 * WriteServed directly.
 */
#include "cli/commands/GatewayInstances.h"

#include <array>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/output/JsonRows.h"
#include "cli/session/Session.h"

namespace duvran::cli {
namespace {

constexpr std::string_view kGateways = "api/v1/gateways";
constexpr std::string_view kSite = "site";

}  // namespace

void GatewayInstances::WriteServed(Session& session, std::string_view gateway, std::string_view servedBy) {
    // Any other server of the gateway prints nothing, so callers needn't check first.
    if (servedBy != kSite) return;
    session.Shell.Out.WriteLine(
        TerminalText::Visible("Connected site agents with the capability gateway=" + std::string(gateway) +
                              " apply the change within 30 seconds."));
}

void GatewayInstances::WriteSiteServed(Session& session, std::span<const std::string> environments) {
    for (const std::string& environment : environments) {
        const std::array<QueryPair, 1> query{QueryPair{"environment", environment}};
        // The whole list first, so that a page that fails part way leaves this environment unsaid.
        const ApiResponse reply = Pages::ReadAll(session.HubClient, Routes::WithQuery(kGateways, query),
                                                 *session.Wait, session.Shell.Stop());
        // A refused read skips just this environment; the command's outcome is untouched.
        if (!reply.Ok()) continue;
        // Held in a local so that the rows stay alive while the loop walks them.
        const json::Value gateways = JsonRows::Rows(reply.Body);
        for (const json::Value& gateway : gateways.AsArray()) {
            if (!gateway.IsObject()) continue;
            if (JsonRows::OptionalText(JsonRows::Spec(gateway), "servedBy") != kSite) continue;
            WriteServed(session, JsonRows::Text(gateway, "id"), kSite);
        }
    }
}

}  // namespace duvran::cli
