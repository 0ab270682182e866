/*
 * Carries a change to a deployment from the stored record to the printed result. The stored spec
 * becomes the body to send through BodyFrom, LeftWith tells what a new gateway list would drop,
 * OnGateways applies that list, and Write sends the whole body and hands the reply to Print.
 * Nothing is kept between calls: the spec a caller passes along is the one piece of state. Print
 * works from the hub's answer, not from the body sent, so the gateways, digest and addresses it
 * shows are those the hub answered with.
 */
#include "cli/fleet/ApiDeployments.h"

#include <array>
#include <stdexcept>
#include <unordered_set>

#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/session/Session.h"
#include "cli/session/Written.h"
#include "contracts/api/ApiDeployments.h"
#include "contracts/api/Document.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// The one status that Write words as "created"; with any other the verb is "updated".
constexpr int kCreated = 201;
// Counted in characters, not bytes, by ShortDigest.
constexpr std::size_t kShortDigest = 12;

// Static storage, so the span that ServerManaged gives out stays valid for the whole run.
constexpr std::array<std::string_view, 8> kServerManaged{
    "definition", "definitionDigest", "previous",   "deployedAt",
    "deployedBy", "apiUid",           "versionUid", "gatewayUids",
};

// The match is exact and case-sensitive. BodyFrom asks it about the spec's own members, not nested
// ones, so a "previous" inside a rule set stays.
bool IsServerManaged(std::string_view member) {
    for (std::string_view managed : kServerManaged) {
        if (managed == member) return true;
    }
    return false;
}

// Gateway names as typed: compared ordinally, so names differing in case are different gateways.
class Names {
  public:
    // Copies no text: the strings behind the span must outlive this object. Names given twice
    // collapse into one.
    explicit Names(std::span<const std::string> names) : names_(names.begin(), names.end()) {}
    bool Has(std::string_view name) const { return names_.contains(name); }

  private:
    std::unordered_set<std::string_view> names_;
};

// The object less the members `keep` turns down, the others in their order.
template <class Keep>
json::Value Kept(json::Value::Object&& members, const Keep& keep) {
    // Built anew rather than erased from, which keeps the order. `keep` sees each name and value
    // before they are moved, and the source is left moved from, so callers assign the result back
    // over it.
    json::Value::Object kept;
    for (auto& [name, value] : members) {
        if (keep(name, value)) kept.Append(std::move(name), std::move(value));
    }
    return json::Value(std::move(kept));
}

// Null covers a node that is no object, a missing member and a member of another kind, such as
// "rules": null, so callers need one test to skip them all.
const json::Value* ObjectMember(const json::Value& node, std::string_view name) {
    if (!node.IsObject()) return nullptr;
    const json::Value* member = node.AsObject().Find(name);
    return member && member->IsObject() ? member : nullptr;
}

// Read and Write share this route, so a body goes back to the place it was read from.
std::string Route(std::string_view environment, const ApiVersionName& name) {
    return Routes::ApiDeployment(environment, name.Project, name.Api, name.Version);
}

// A warning's first line, then its further lines: indented when the first line leads in to them
// with ':', as it does for the commands that fix what the warning says.
void AddWarning(std::string& lines, std::string_view warning) {
    const Shell::SaidParts said = Shell::Said(warning);
    lines += TerminalText::Visible(said.Message) + "\n";
    for (const auto& command : said.Commands) lines += "  " + TerminalText::Visible(command) + "\n";
    for (const auto& extra : said.Extra) lines += TerminalText::Visible(extra) + "\n";
}

}  // namespace

std::span<const std::string_view> ApiDeployments::ServerManaged() {
    return kServerManaged;
}

RecordShape ApiDeployments::Shape(std::string_view environment, const ApiVersionName& name) {
    return RecordShape::Of("api-deployment", {.project = name.Project,
                                              .environment = std::string(environment),
                                              .api = name.Api,
                                              .version = name.Version});
}

StoredRecord ApiDeployments::Read(Session& call, std::string_view environment, const ApiVersionName& name) {
    return StoredRecord::Read(call, Route(environment, name), Shape(environment, name),
                              StoredRecord::Absent::NotFound);
}

json::Value ApiDeployments::BodyFrom(const json::Value* document) {
    json::Value::Object body;
    if (!document || !document->IsObject()) return json::Value(std::move(body));
    // Members are copied, so the stored document stays as it was read. A spec of "gateways",
    // "definitionDigest" and "rules" gives a body of "gateways" and "rules", in that order.
    const json::Value::Object& spec = JsonRows::Spec(*document).AsObject();
    body.Reserve(spec.size());
    for (const auto& [name, value] : spec) {
        if (!IsServerManaged(name)) body.Append(name, value);
    }
    return json::Value(std::move(body));
}

void ApiDeployments::OnGateways(json::Value& spec, std::span<const std::string> names) {
    if (!spec.IsObject()) throw std::invalid_argument("spec");
    json::Value::Object& members = spec.AsObject();
    // Set may add a member, so "rules" and "via" are looked up after it. With no names the list is
    // empty, and every rule set and relay goes; the emptied objects themselves stay in the spec as
    // {}.
    members.Set("gateways", JsonRows::Strings(names));
    const Names named(names);
    if (json::Value* rules = members.Find("rules"); rules && rules->IsObject()) {
        *rules = Kept(std::move(rules->AsObject()), [&named](const std::string& gateway, const json::Value&) {
            return named.Has(gateway);
        });
    }
    if (json::Value* via = members.Find("via"); via && via->IsObject()) {
        // A relay goes from a hub gateway to a site gateway: it stays only with both ends.
        *via = Kept(std::move(via->AsObject()), [&named](const std::string& hub, const json::Value& site) {
            // With hub-a and site-1 named, the relay hub-a to site-1 stays and hub-a to site-2
            // goes. A site that is no text can't match a name, so its relay goes too.
            return named.Has(hub) && site.IsString() && named.Has(site.AsString());
        });
    }
}

std::vector<std::string> ApiDeployments::LeftWith(const json::Value& spec, std::span<const std::string> names,
                                                  std::string_view qualified) {
    std::vector<std::string> notes;
    const Names named(names);
    const std::string leaves = "note: '" + std::string(qualified) + "' leaves gateway '";
    if (const json::Value* rules = ObjectMember(spec, "rules")) {
        for (const auto& [gateway, value] : rules->AsObject()) {
            // A gateway that has both rules and a relay gets a note for each.
            if (!named.Has(gateway)) notes.push_back(leaves + gateway + "' and loses its rules there.");
        }
    }
    if (const json::Value* via = ObjectMember(spec, "via")) {
        for (const auto& [hub, value] : via->AsObject()) {
            const std::string site = JsonRows::ValueText(value);
            if (named.Has(hub) && named.Has(site)) continue;
            // The note names the end that is missing: the site when the hub stays, otherwise the
            // hub, also when both ends go. With only hub-a named, its relay to site-2 is reported
            // as leaving site-2.
            const std::string& left = named.Has(hub) ? site : hub;
            notes.push_back(leaves + left + "' and loses its relay from '" + hub + "' to '" + site + "'.");
        }
    }
    return notes;
}

std::string ApiDeployments::ShortDigest(std::optional<std::string_view> digest) {
    std::string_view part = digest.value_or("");
    // "sha256:0123456789abcdef" is cut to "0123456789ab". A digest with nothing after its ':' ends
    // up empty and shows as "-", like a missing one.
    if (const std::size_t colon = part.find(':'); colon != std::string_view::npos)
        part.remove_prefix(colon + 1);
    if (part.empty()) return "-";
    // Cut between characters, never inside one.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        // In UTF-8 the bytes of the form 10xxxxxx continue a character, so they aren't counted and
        // `i` stands on a character's first byte below.
        if ((static_cast<unsigned char>(part[i]) & 0xC0) == 0x80) continue;
        // Reached at the first byte of the 13th character, so the 12 before it are whole. A text
        // of exactly 12 characters runs through the loop and is returned uncut.
        if (characters == kShortDigest) return std::string(part.substr(0, i));
        ++characters;
    }
    return TerminalText::Visible(part);
}

int ApiDeployments::Write(Session& call, std::string_view environment, const ApiVersionName& name,
                          const json::Value& body, std::optional<Precondition> revision) {
    const ApiResponse reply =
        Api::Send(call, Route(environment, name), json::Write(body), std::move(revision));
    // The verb is chosen from the status before anything is known of the reply's success; Print
    // uses it just in the result line.
    return Print(call, environment, name, reply, reply.Status == kCreated ? "created" : "updated");
}

int ApiDeployments::Print(Session& call, std::string_view environment, const ApiVersionName& name,
                          const ApiResponse& answer, std::string_view verb) {
    // The result is the deployment the hub answers with, in every format: an answer that holds none
    // (204, an empty 200) is the unreadable reply that says the change was applied, with json and
    // yaml as in the table.
    if (answer.Ok() && text::Trim(answer.Body).empty())
        return Written::Answered(call, [] { Written::Unreadable("holds no deployment"); });
    return call.PrintWritten(
        answer, Shape(environment, name),
        [&](const ApiResponse& reply) {
            const json::Value document = json::Parse(reply.Body);
            // Thrown before the result line is written, so an answer of the wrong kind leaves no
            // half-printed outcome.
            if (!document.IsObject()) throw json::JsonError("An API deployment must be a JSON object.");
            const json::Value& spec = JsonRows::Spec(document);
            // Taken from the answer, these serve twice: for the "gateways" detail and to choose
            // the gateways whose addresses are looked up below.
            const std::vector<std::string> gateways = JsonRows::Items(spec, "gateways");
            const std::optional<std::string> details[] = {
                "gateways " + Cells::Joined(gateways),
                "definition " + ShortDigest(JsonRows::Text(spec, "definitionDigest")),
                Written::Revision(reply.Revision),
            };
            // Written before Urls goes back to the hub, so the outcome is already shown while
            // those reads run, whatever they bring.
            Written::Line(call, "api-deployment", std::string(environment) + "/" + name.Qualified(), verb,
                          details);

            // Warnings and then addresses are gathered here and written in one go, or not at all
            // when there are neither.
            std::string lines;
            if (const json::Value* status = ObjectMember(document, "status")) {
                if (const json::Value* warnings = status->AsObject().Find("warnings");
                    warnings && warnings->IsArray()) {
                    for (const json::Value& warning : warnings->AsArray()) {
                        // An entry that is no text is passed over, and the others still show.
                        if (warning.IsString()) AddWarning(lines, warning.AsString());
                    }
                }
            }
            // Urls gives an empty list when its reads fail, so the change is still reported as a
            // success, just without addresses.
            for (const ServedAt& address : Urls(call, environment, name, gateways)) {
                lines += "Served at " + TerminalText::Visible(address.Url) + " (gateway " +
                         TerminalText::Visible(address.Gateway) + ").\n";
            }
            if (!lines.empty()) call.Shell.Out.Write(lines);
            return ExitCodes::kSuccess;
        },
        // Read as JSON nodes, as the lines above read it, in every format.
        contracts::RedactNodes<contracts::Document<contracts::ApiDeploymentSpec>>);
}

}  // namespace duvran::cli
