// Sending one message into a route of a running deployment and bringing its reply back: the
// endpoints a version reads from, the request and the reply. Headers and bodies may carry
// credentials: nothing here gives them a text form.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// Whether an endpoint's Camel component accepts a message sent to it. A number no member has is
// kept as it came; readers take it as unknown.
enum class ProducerSupport : std::int32_t {
    // The catalog does not list the component, or there is no catalog.
    unknown = 0,
    supported = 1,
    consumerOnly = 2,
};
BOOST_DESCRIBE_ENUM(ProducerSupport, unknown, supported, consumerOnly)

// The request.
struct InvokeBody {
    // An entry's `uri`, or the user's own.
    std::optional<std::string> endpoint;
    // Empty when the user gives none.
    std::optional<Bytes> body;
    // The invoke verb always sends a map, empty when no header is given.
    std::optional<json::OrderedMap<std::optional<std::string>>> headers;
    // Absent: the hub's own wait. A negative one cannot be written.
    std::optional<Ticks> timeout;

    friend bool operator==(const InvokeBody&, const InvokeBody&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeBody, (), (endpoint, body, headers, timeout))
DUVRAN_JSON_BOUND_ONCE(InvokeBody)

// One endpoint that a route of the version reads from.
struct InvokeEntry {
    std::optional<std::string> uri;
    // Such as "platform-http".
    std::optional<std::string> component;
    ProducerSupport producer = ProducerSupport::unknown;
    // The id of the reading route.
    std::optional<std::string> route;
    // The integration source file that declares it.
    std::optional<std::string> file;
    // The version's run-now endpoint, which always accepts a message.
    bool runNow = false;

    friend bool operator==(const InvokeEntry&, const InvokeEntry&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeEntry, (), (uri, component, producer, route, file, runNow))
DUVRAN_JSON_BOUND_ONCE(InvokeEntry)

// The endpoints of the running version of one deployment.
struct InvokeEntries {
    std::optional<std::string> version;
    // The agent whose running copy was asked, when there is one.
    std::optional<std::string> agent;
    std::optional<std::string> camelVersion;
    // The Camel catalog that judged the endpoints; absent when there is none for camelVersion.
    std::optional<std::string> catalog;
    // In the hub's order.
    std::optional<std::vector<std::optional<InvokeEntry>>> entries;

    friend bool operator==(const InvokeEntries&, const InvokeEntries&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeEntries, (), (version, agent, camelVersion, catalog, entries))
DUVRAN_JSON_BOUND_ONCE(InvokeEntries)

// What the route answered.
struct InvokeReply {
    // In HTTP numbers: 200 replied, 504 no reply in time, any other failed.
    std::int32_t status = 0;
    std::optional<Bytes> body;
    // A W3C "traceparent" names the exchange's trace.
    std::optional<json::OrderedMap<std::optional<std::string>>> headers;

    friend bool operator==(const InvokeReply&, const InvokeReply&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeReply, (), (status, body, headers))
DUVRAN_JSON_BOUND_ONCE(InvokeReply)

}  // namespace duvran::contracts
