// The platform's traces as the hub sends them: a page of the trace list with the counts of its
// window and the store's retention, and one whole trace with its spans. Read from replies only;
// the page's continuation travels in the reply's "next" link, not here.
//
// Maps and lists keep the reply's order: the views name the first service of a failed trace other
// than the gateway, and take a failed step's reason from its last matching event.
#pragma once

#include "contracts/api/RelatedEntities.h"
#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct TraceRow {
    // W3C trace context: 32 lower-case hexadecimal digits.
    std::optional<std::string> traceId;
    DateTimeOffset start;
    double durationMs = 0;
    std::int32_t spans = 0;
    bool failed = false;
    // Not ended yet.
    bool underWay = false;
    std::optional<std::string> project;
    // Of the span that began the trace: "project/name" for an integration, "duvran-apim" for the
    // platform's API gateway.
    std::optional<std::string> service;
    std::optional<std::string> name;
    std::optional<std::string> route;
    // The URI the starting route reads from.
    std::optional<std::string> endpoint;
    // Set when the trace began with a call through the platform's API gateway.
    std::optional<std::string> api;
    std::optional<std::string> apiVersion;
    // Spans per service name.
    std::optional<json::OrderedMap<std::int32_t>> services;
    // An endpoint URI (it holds a colon) or a plain name, as the hub names it.
    std::optional<std::string> failedAt;
    std::optional<std::string> error;
    // The gateway's outcome word and HTTP status of the call that began the trace.
    std::optional<std::string> callOutcome;
    std::optional<std::int32_t> callStatus;
    // The integration in which the trace failed.
    std::optional<RelatedEntity> failedIn;

    friend bool operator==(const TraceRow&, const TraceRow&) = default;
};
BOOST_DESCRIBE_STRUCT(TraceRow, (),
                      (traceId, start, durationMs, spans, failed, underWay, project, service, name, route,
                       endpoint, api, apiVersion, services, failedAt, error, callOutcome, callStatus,
                       failedIn))
DUVRAN_JSON_BOUND_ONCE(TraceRow)

struct TracePage {
    // Newest first; fewer than `total` (or `failed`) when the hub cut the list at the read's limit.
    std::optional<std::vector<std::optional<TraceRow>>> items;
    // Every trace of the window that matches the filters, failed or not.
    std::int64_t total = 0;
    std::int64_t failed = 0;
    DateTimeOffset from;
    DateTimeOffset to;
    // How long the trace store keeps traces.
    Ticks retention{};
    // Start of the oldest trace the store still holds.
    std::optional<DateTimeOffset> keptFrom;
    // The store is full.
    bool capReached = false;
    // Keyed as the hub chooses; carried through unchanged.
    std::optional<json::OrderedMap<std::int64_t>> failedBy;

    friend bool operator==(const TracePage&, const TracePage&) = default;
};
BOOST_DESCRIBE_STRUCT(TracePage, (),
                      (items, total, failed, from, to, retention, keptFrom, capReached, failedBy))
DUVRAN_JSON_BOUND_ONCE(TracePage)

struct SpanRow {
    std::optional<std::string> spanId;
    // Absent, or naming no span of the trace, for a top step.
    std::optional<std::string> parentSpanId;
    std::optional<std::string> name;
    // Lower case; "client" marks an outgoing call.
    std::optional<std::string> kind;
    DateTimeOffset start;
    double durationMs = 0;
    bool failed = false;
    std::optional<std::string> statusMessage;
    std::optional<std::string> scope;
    std::optional<std::string> service;
    std::optional<std::string> project;
    std::optional<std::string> environment;
    std::optional<std::string> version;
    std::optional<std::string> agentId;
    std::optional<std::string> integrationUid;
    std::optional<json::OrderedMap<std::optional<std::string>>> attributes;
    // Each event as its map of attributes.
    std::optional<std::vector<std::optional<json::OrderedMap<std::optional<std::string>>>>> events;

    friend bool operator==(const SpanRow&, const SpanRow&) = default;
};
BOOST_DESCRIBE_STRUCT(SpanRow, (),
                      (spanId, parentSpanId, name, kind, start, durationMs, failed, statusMessage, scope,
                       service, project, environment, version, agentId, integrationUid, attributes, events))
DUVRAN_JSON_BOUND_ONCE(SpanRow)

struct TraceSpans {
    std::optional<std::string> traceId;
    // The earliest spans when the hub caps them; the waterfall orders them by parent and start.
    std::optional<std::vector<std::optional<SpanRow>>> spans;
    // Spans the hub hides from the answer.
    std::int32_t hidden = 0;
    // Spans beyond the hub's cap, not sent.
    std::int32_t leftOut = 0;

    friend bool operator==(const TraceSpans&, const TraceSpans&) = default;
};
BOOST_DESCRIBE_STRUCT(TraceSpans, (), (traceId, spans, hidden, leftOut))
DUVRAN_JSON_BOUND_ONCE(TraceSpans)

}  // namespace duvran::contracts
