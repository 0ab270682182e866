// The platform's own API-gateway instances as the gateway commands show them: the reports the
// instances send the hub, the lines printed after a gateway write (the gateway's status, and who
// applies the change), and the site lines the apply pipeline prints after an apply that changed the
// gateways of environments. Reports are read as JSON objects: the detail of a gateway only picks
// members out of them, and an odd report must not cost the detail.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;

struct GatewayInstances {
    static constexpr std::string_view kReportsRoute = "api/v1/apim/instances";

    // Every instance report, ordered by NameOf (UTF-8 byte order, stable); none when the read fails,
    // which is not said: the reports only add to what a command shows.
    static std::vector<json::Value> Reports(Session& session);
    // The report's "name"; without one, "<agentId> (no agent record)".
    static std::string NameOf(const json::Value& report);
    // The objects of the document's "status.certificates"; none when any step is missing.
    static std::vector<const json::Value*> Certificates(const json::Value* document);
    // After a write, on standard output: the reach sentence (unless a warning says it better) and each
    // certificate's sentence; then each warning on standard error. Nothing for a non-object.
    static void WriteStatus(Shell& shell, const json::Value* document);
    // Whether the reach line is left out: there are warnings and the gateway has no hostname yet.
    static bool RepeatedByAWarning(const json::Value& document, const json::Value* warnings);
    // Who applies a change: the connected site agents for a site gateway, else the hub's instances
    // with those online.
    static void WriteServed(Session& session, std::string_view gateway, std::string_view servedBy);
    // For each environment in order, the sentence of each of its site gateways. An environment whose
    // gateways can't be read prints nothing and the next one follows; nothing here fails the command.
    static void WriteSiteServed(Session& session, std::span<const std::string> environments);
};

}  // namespace duvran::cli
