/*
 * Builds the words for trace rows and for single spans out of optional fields, trying the most
 * telling value first and falling back step by step. Endpoint addresses are all taken apart by
 * Parts and decoded by Unescaped; Rest, From and Call differ only in how they join the pieces. The
 * span functions climb from a span to its ancestors with Above, which needs an index of the same
 * trace, and RanIn uses that climb to name the route. No state is kept between calls.
 */
#include "cli/telemetry/TraceText.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "cli/views/ApiMetrics.h"
#include "contracts/grammars/LogVocabulary.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::SpanRow;
using contracts::TraceRow;

// The text when it is there and not empty.
const std::string* Given(const std::optional<std::string>& text) {
    // The pointer leads into the caller's optional and is good only as long as that is.
    return text && !text->empty() ? &*text : nullptr;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a UTF-8 sequence that starts with this byte; 0 for a byte no sequence starts with.
std::size_t SequenceLength(unsigned char lead) {
    // 0xC0 and 0xC1 could only start overlong forms, and lead bytes above 0xF4 lie beyond
    // U+10FFFF, so both give 0 as continuation bytes do.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// "project/integration" when the service names an integration of the project.
std::optional<std::string> IntegrationText(const std::optional<std::string>& service,
                                           const std::optional<std::string>& project) {
    if (!service || *service == TraceText::kGateway) return std::nullopt;
    const auto integration = contracts::LogResource::IntegrationOf(
        *service, project ? std::optional<std::string_view>(*project) : std::nullopt);
    if (!integration) return std::nullopt;
    return *project + "/" + *integration;
}

// A REST endpoint reads as method and path, any other address as scheme and path:
// "direct:orders?x=1" gives "direct:orders".
std::optional<std::string> RestOrFrom(const std::string* address) {
    if (!address) return std::nullopt;
    if (auto rest = TraceText::Rest(*address)) return rest;
    return TraceText::From(*address);
}

// Both attributes there and equal.
bool Same(const std::string* a, const std::string* b) {
    return a && b && *a == *b;
}

}  // namespace

std::optional<TraceText::Address> TraceText::Parts(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view path = address.substr(colon + 1);
    // Without a '?' find gives npos, and substr then keeps the whole path.
    path = path.substr(0, path.find('?'));
    if (path.starts_with("//")) path.remove_prefix(2);
    return Address{std::string(address.substr(0, colon)), std::string(path)};
}

std::optional<std::string> TraceText::From(std::string_view address) {
    auto parts = Parts(address);
    if (!parts) return std::nullopt;
    return parts->Scheme + ":" + Unescaped(parts->Path);
}

std::string TraceText::Call(std::string_view address) {
    auto parts = Parts(address);
    if (!parts) return std::string(address);
    return parts->Scheme + " " + Unescaped(parts->Path);
}

std::optional<std::string> TraceText::Rest(std::string_view address) {
    auto parts = Parts(address);
    if (!parts || parts->Scheme != "rest") return std::nullopt;
    const std::string_view path = parts->Path;
    // The path is split at its colons before anything is decoded, so an escaped colon (%3A) stays
    // inside its segment.
    const std::size_t first = path.find(':');
    const std::string_view method = path.substr(0, first);
    if (method.empty()) return std::nullopt;
    std::string words = text::ToUpperInvariant(Unescaped(method)) + " ";
    // Each round adds the piece between one colon and the next. For "get:/orders:/%7Bid%7D" the
    // colons are at 3 and 11, so "/orders" and then "/{id}" follow "GET ".
    for (std::size_t at = first; at != std::string_view::npos;) {
        const std::size_t next = path.find(':', at + 1);
        words += Unescaped(path.substr(at + 1, next == std::string_view::npos ? path.npos : next - at - 1));
        at = next;
    }
    return words;
}

// Decodes one whole character at a time, so that the result never gains half a UTF-8 sequence:
// "%C3%A9" becomes "é", while "%C3x" and "%FF" stay as written. The text is decoded once only, so
// "%2541" gives "%41".
std::string TraceText::Unescaped(std::string_view text) {
    if (text.find('%') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // One escaped character: as many "%XX" as its first byte says, all continuation bytes.
        const auto byteAt = [&text](std::size_t i) -> int {
            // An escape needs two more characters after the '%'; -1 stands for no complete escape
            // at this place.
            if (i + 2 >= text.size() || text[i] != '%') return -1;
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            return high < 0 || low < 0 ? -1 : high * 16 + low;
        };
        const int lead = byteAt(at);
        if (lead < 0) {
            // Plain characters pass through here, and so does the '%' of an incomplete escape; the
            // characters after it are then looked at on their own.
            out.push_back(text[at++]);
            continue;
        }
        const std::size_t length = SequenceLength(static_cast<unsigned char>(lead));
        std::string bytes(1, static_cast<char>(lead));
        for (std::size_t k = 1; k < length; ++k) {
            // Each escape takes three characters, so byte k of the sequence is at + 3 * k.
            const int next = byteAt(at + 3 * k);
            if (next < 0 || (next & 0xC0) != 0x80) break;
            bytes.push_back(static_cast<char>(next));
        }
        // The lead and continuation tests still let overlong forms and surrogates through, such as
        // E0 80 80 or ED A0 80; IsValidUtf8 stops those.
        if (length == 0 || bytes.size() != length || !text::IsValidUtf8(bytes)) {
            // Not a character: the escape stays as it was written.
            out.append(text.substr(at, 3));
            // Only the first escape is passed over, so the ones after it get their own chance to
            // start a character.
            at += 3;
            continue;
        }
        out += bytes;
        at += 3 * length;
    }
    return out;
}

std::string TraceText::Api(std::string_view name, std::optional<std::string_view> version) {
    std::string words = "API " + std::string(name);
    if (version && !version->empty()) words.append(" ").append(*version);
    return words;
}

// A failure outranks the rest: a trace that has failed and is still under way reads "failed".
std::string TraceText::Status(const TraceRow& row) {
    if (row.failed) return "failed";
    return row.underWay ? "running" : "ok";
}

// The API is tried before the service, because a gateway trace that knows its API should name it
// rather than read "gateway".
std::string TraceText::Source(const TraceRow& row) {
    if (const auto* api = Given(row.api)) return Api(*api, row.apiVersion);
    if (row.service == kGateway) return "gateway";
    if (auto integration = IntegrationText(row.service, row.project)) return *integration;
    return Given(row.service) ? *row.service : "-";
}

// A trace still under way says only that. For a call through the gateway the name tells enough;
// otherwise the route comes first, with its endpoint after the arrow, as in "orders ← GET
// /orders/{id}". Without a route the endpoint is shown as a call, and the name comes last.
std::string TraceText::StartedBy(const TraceRow& row) {
    if (row.underWay) return "still running";
    if (Given(row.api) || row.service == kGateway) return row.name.value_or("");
    const auto rest = RestOrFrom(Given(row.endpoint));
    if (const auto* route = Given(row.route)) return rest ? *route + " ← " + *rest : *route;
    if (const auto* endpoint = Given(row.endpoint)) return "→ " + Call(*endpoint);
    return row.name.value_or("");
}

std::string TraceText::WentThrough(const TraceRow& row) {
    if (!row.services) return "";
    std::vector<const std::pair<std::string, std::int32_t>*> entries;
    entries.reserve(row.services->size());
    for (const auto& entry : *row.services) entries.push_back(&entry);
    // The order is by service name and not by the words shown. The gateway therefore sorts as
    // "duvran-apim" even when it is printed as its API: "billing 3 steps, API orders v1 1 step".
    std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return text::CompareOrdinal(a->first, b->first) < 0;
    });
    std::string words;
    for (const auto* entry : entries) {
        if (!words.empty()) words += ", ";
        if (entry->first == kGateway) {
            words += Given(row.api) ? Api(*row.api, row.apiVersion) : "gateway";
        } else {
            words += entry->first;
        }
        words += entry->second == 1 ? " 1 step" : " " + std::to_string(entry->second) + " steps";
    }
    return words;
}

// Takes the services in the order the row holds them, unlike WentThrough, which sorts. A service
// that is no integration keeps its full name, and "upstream" stands in when only the gateway is
// listed.
std::string TraceText::Behind(const TraceRow& row) {
    if (row.services) {
        for (const auto& [service, steps] : *row.services) {
            if (service == kGateway) continue;
            const auto project = row.project ? std::optional<std::string_view>(*row.project) : std::nullopt;
            return contracts::LogResource::IntegrationOf(service, project).value_or(service);
        }
    }
    return "upstream";
}

// The status matters only to tell a timeout (504) from other failures of the same outcome. An
// outcome not named here falls through to the last sentence.
std::string TraceText::Happened(std::string_view outcome, std::int32_t status, std::string_view behind) {
    const std::string who(behind);
    if (outcome == "upstream_error") return who + (status == 504 ? " timed out" : " couldn't be reached");
    if (outcome == "upstream_blocked") return who + " is at a blocked address";
    if (outcome == "relay_unavailable") {
        return status == 504 ? "the site gateway didn't respond in time"
                             : "no APIM instance of the site gateway accepted the call";
    }
    return who + " replied with an error";
}

// An outcome that ApiMetrics::Ours accepts gives the short form, such as "504: billing timed out".
// Otherwise the place and the error are joined as far as they are there: "http host/a in
// shop/orders: refused". A failed trace that tells neither gives none as well.
std::optional<std::string> TraceText::Failure(const TraceRow& row) {
    if (!row.failed) return std::nullopt;
    if (row.callOutcome && row.callStatus && ApiMetrics::Ours(*row.callOutcome)) {
        return std::to_string(*row.callStatus) + ": " +
               Happened(*row.callOutcome, *row.callStatus, Behind(row));
    }
    std::string where;
    // A colon marks an address, which is shown as a call; a plain step name stays as it is.
    if (const auto* at = Given(row.failedAt)) where = at->find(':') != std::string::npos ? Call(*at) : *at;
    if (row.failedIn) {
        if (!where.empty()) where += " ";
        where += "in " + row.failedIn->project.value_or("") + "/" + row.failedIn->name.value_or("");
        if (!row.failedIn->exists) where += " (deleted)";
    }
    const auto* error = Given(row.error);
    if (!where.empty() && error) return where + ": " + *error;
    if (!where.empty()) return where;
    if (error) return *error;
    return std::nullopt;
}

const std::string* TraceText::Attribute(const SpanRow& span, std::string_view key) {
    return contracts::TextAt(span.attributes, key);
}

bool TraceText::Received(const SpanRow& span) {
    const auto* op = Attribute(span, "op");
    return op && *op == "EVENT_RECEIVED";
}

void TraceText::Above(const SpanRow& span, const SpanIndex& index,
                      const std::function<bool(const SpanRow&)>& visit) {
    // The span itself counts as visited from the start, so a chain of parents that leads back to
    // it ends there.
    std::unordered_set<const SpanRow*> visited{&span};
    const SpanRow* last = &span;
    while (last->parentSpanId) {
        const auto found = index.find(*last->parentSpanId);
        if (found == index.end()) return;
        const SpanRow* parent = found->second;
        // The service is compared with that of the starting span, so the climb never crosses into
        // another service and comes back.
        if (parent->service != span.service || !visited.insert(parent).second) return;
        if (!visit(*parent)) return;
        last = parent;
    }
}

// Finds the step by which the message entered the route: the span itself or its nearest receiving
// ancestor. That entry gives the route id and the endpoint. Without an entry the span's own route
// id is all there is to go by.
std::optional<StepRoute> TraceText::RanIn(const SpanRow& span, const SpanIndex& index) {
    const SpanRow* entry = Received(span) ? &span : nullptr;
    if (!entry) {
        Above(span, index, [&entry](const SpanRow& above) {
            if (!Received(above)) return true;
            // The pointer may outlive this callback, since the index leads to the spans of the
            // trace itself.
            entry = &above;
            return false;
        });
    }
    std::optional<std::string> route;
    std::optional<std::string> rest;
    if (entry) {
        rest = RestOrFrom(Attribute(*entry, "camel.uri"));
        const auto* id = Attribute(*entry, "camel.route.id");
        const auto* exchange = Attribute(*entry, "exchangeId");
        bool again = false;
        // An earlier entry with the same exchange or the same route id means the id here can't
        // tell the two apart, so it is dropped and the endpoint speaks instead: an entry at
        // "direct:b" then reads "the route from direct:b". A missing attribute never counts as a
        // match.
        Above(*entry, index, [&](const SpanRow& above) {
            again = Received(above) && (Same(exchange, Attribute(above, "exchangeId")) ||
                                        Same(id, Attribute(above, "camel.route.id")));
            return !again;
        });
        if (id && !again) route = *id;
    } else if (const auto* id = Attribute(span, "camel.route.id")) {
        route = *id;
    }
    if (!route && !rest) return std::nullopt;
    return StepRoute{route, rest.value_or("")};
}

// The "op" attribute decides the form; a span without a known one is worded as an outgoing HTTP
// call when its kind is "client", and by its name otherwise.
std::string TraceText::Step(const SpanRow& span, const SpanIndex& index) {
    const auto* op = Attribute(span, "op");
    const std::string name = span.name.value_or("");
    if (op && *op == "EVENT_RECEIVED") {
        const auto rest = RestOrFrom(Attribute(span, "camel.uri"));
        const auto ran = RanIn(span, index);
        // RanIn leaves the id out for a route entered before, and the step then shows only the
        // endpoint it received from.
        if (ran && ran->Id) return "route " + *ran->Id + (rest ? " ← " + *rest : "");
        return rest ? "← " + *rest : name;
    }
    if (op && *op == "EVENT_SENT") {
        const auto* uri = Attribute(span, "camel.uri");
        return "→ " + (uri ? Call(*uri) : name);
    }
    if (op && *op == "EVENT_PROCESS") {
        // The text after the last dash is cut off: "to-upper-3" reads "to-upper". A name whose
        // only dash comes first stays whole, as nothing would be left of it.
        const std::size_t dash = name.rfind('-');
        return dash == std::string::npos || dash == 0 ? name : name.substr(0, dash);
    }
    if (span.kind == "client") {
        const auto* method = Attribute(span, "http.request.method");
        const auto* server = Attribute(span, "server.address");
        return "→ " + (method ? *method : name) + (server ? " " + *server : "");
    }
    return name;
}

// Follows the same order as Source does for a row, but reads the API from the span's attributes.
std::string TraceText::Place(const SpanRow& span) {
    if (span.service == kGateway) {
        const auto* api = Attribute(span, "duvran.api.name");
        if (!api) return "gateway";
        const auto* version = Attribute(span, "duvran.api.version");
        return Api(*api, version ? std::optional<std::string_view>(*version) : std::nullopt);
    }
    if (auto integration = IntegrationText(span.service, span.project)) return *integration;
    return Given(span.service) ? *span.service : "-";
}

}  // namespace duvran::cli
