// A listed trace or one of its steps in the short words of a table cell: where the trace came from,
// what started it, which services it went through and why it failed; what a step did, where it ran
// and in which route. Nothing here refuses: a missing value falls back to a plainer word.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "contracts/api/Traces.h"

namespace duvran::cli {

// The route a trace step ran in: by its id, or by the endpoint it starts from when the id would
// name a route the message had already entered above.
struct StepRoute {
    std::optional<std::string> Id;
    std::string From;

    // "route <id>", or "the route from <endpoint>" without an id.
    std::string Text() const { return Id ? "route " + *Id : "the route from " + From; }

    friend bool operator==(const StepRoute&, const StepRoute&) = default;
};

struct TraceText {
    // The spans of one trace by their id; when two share an id the first in the reply is kept.
    // Points into the trace, which must outlive it.
    using SpanIndex = std::unordered_map<std::string_view, const contracts::SpanRow*>;

    struct Address {
        std::string Scheme;
        std::string Path;
    };

    // The scheme (the text before the first ':', at least one character) and the path (after it up
    // to the first '?', without a leading "//"); none without such a ':'.
    static std::optional<Address> Parts(std::string_view address);
    // "scheme:path" with the path unescaped; none without parts.
    static std::optional<std::string> From(std::string_view address);
    // "scheme path" with the path unescaped; the address itself without parts.
    static std::string Call(std::string_view address);
    // A REST endpoint "rest:get:/orders:/%7Bid%7D" as "GET /orders/{id}"; none for any other.
    static std::optional<std::string> Rest(std::string_view address);
    // Percent-decoded; an escape that is incomplete, invalid or no UTF-8 stays as it is.
    static std::string Unescaped(std::string_view text);

    // "failed", "running" or "ok".
    static std::string Status(const contracts::TraceRow& row);
    static std::string Source(const contracts::TraceRow& row);
    static std::string StartedBy(const contracts::TraceRow& row);
    static std::string WentThrough(const contracts::TraceRow& row);
    // None when the trace did not fail.
    static std::optional<std::string> Failure(const contracts::TraceRow& row);
    // What stood behind the gateway: the first service other than the gateway, without its project.
    static std::string Behind(const contracts::TraceRow& row);
    static std::string Happened(std::string_view outcome, std::int32_t status, std::string_view behind);
    // "API name", with " version" when there is one.
    static std::string Api(std::string_view name, std::optional<std::string_view> version);

    static std::string Step(const contracts::SpanRow& span, const SpanIndex& index);
    static std::string Place(const contracts::SpanRow& span);
    static std::optional<StepRoute> RanIn(const contracts::SpanRow& span, const SpanIndex& index);
    // The step by which a route received the message.
    static bool Received(const contracts::SpanRow& span);
    // The span's ancestors in its own service, nearest first, until `visit` says stop (false). The
    // walk ends at a missing parent, one met before, or another service, so it always ends.
    static void Above(const contracts::SpanRow& span, const SpanIndex& index,
                      const std::function<bool(const contracts::SpanRow&)>& visit);

    // The attribute, when the span has it.
    static const std::string* Attribute(const contracts::SpanRow& span, std::string_view key);

    static constexpr std::string_view kGateway = "duvran-apim";
};

}  // namespace duvran::cli
