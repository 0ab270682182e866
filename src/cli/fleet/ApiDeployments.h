// The deployment of one API version in one environment, as the commands that change it use it:
// read as a JSON tree, sent back whole (less what the hub manages) so members this client doesn't
// know survive, with notes on what a new gateway list leaves behind, the write, and its outcome
// with the addresses the version is served at.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/client/ApiResponse.h"
#include "cli/fleet/ApiServedAt.h"
#include "cli/fleet/ApiVersionName.h"
#include "cli/kit/StoredRecord.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

struct ApiDeployments {
    // The spec members a body never carries, in the order they are dropped.
    static std::span<const std::string_view> ServerManaged();

    // The deployment as stored, missing when the version isn't deployed there (404), or the read's
    // refusal, unprinted (a reply that isn't this version's deployment in this environment is the
    // unexpected reply).
    static StoredRecord Read(Session& call, std::string_view environment, const ApiVersionName& name);
    // What that deployment is, by its names: a read or a write's answer of another is none of it.
    static RecordShape Shape(std::string_view environment, const ApiVersionName& name);
    // A copy of the document's spec (an empty object without one) less the server-managed members,
    // every other member where it stood.
    static json::Value BodyFrom(const json::Value* document);
    // Sets "gateways" (in place, or appended) and drops the rules of gateways not named and every
    // relay whose two ends aren't both named. The spec must be an object.
    static void OnGateways(json::Value& spec, std::span<const std::string> names);
    // One note per rule set and per relay that the names would drop, rules first: take them before
    // OnGateways changes the spec.
    static std::vector<std::string> LeftWith(const json::Value& spec, std::span<const std::string> names,
                                             std::string_view qualified);
    // What follows the digest's first ':' (all of it without one): its first 12 characters, or "-".
    static std::string ShortDigest(std::optional<std::string_view> digest);

    // PUT of the body as compact JSON, with the revision as precondition when there is one (a first
    // deployment has none); the outcome printed. Gives the exit code.
    static int Write(Session& call, std::string_view environment, const ApiVersionName& name,
                     const json::Value& body, std::optional<Precondition> revision);
    // A refusal through the session; in the table format the result line, the hub's warnings and the
    // served-at addresses; with json or yaml the reply alone.
    static int Print(Session& call, std::string_view environment, const ApiVersionName& name,
                     const ApiResponse& answer, std::string_view verb);

    // The addresses at which the named gateways of the environment serve the version, in the
    // gateway list's order. Never fails: a failed read gives none, and prints nothing.
    static std::vector<ServedAt> Urls(Session& call, std::string_view environment, const ApiVersionName& name,
                                      std::span<const std::string> gateways);
};

}  // namespace duvran::cli
