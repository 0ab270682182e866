// One message sent to an endpoint of a deployment on a site, and the endpoint's reply: the hub asks
// the agent that runs the deployment, which answers. Bodies travel as bytes (standard Base64) and
// header names keep their case. Bodies and headers may carry credentials: nothing logs them, and
// the records have no text form.
#pragma once

#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

// From the hub to the agent.
struct InvokeRequest {
    // Must appear; a JSON null reads as absent.
    std::optional<std::string> deploymentUid;
    // The URI of the endpoint that receives the message.
    std::optional<std::string> endpoint;
    std::optional<Bytes> body;
    // "a" and "A" are two headers; a header may be null.
    TextMap headers;
    // How long to wait for the endpoint's reply; what zero or less means is the agent's business.
    std::int32_t timeoutMs = 0;

    friend bool operator==(const InvokeRequest&, const InvokeRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeRequest, (), (deploymentUid, endpoint, body, headers, timeoutMs))
DUVRAN_JSON_BOUND_ONCE(InvokeRequest)

// From the agent, with the endpoint's reply. Twin of the transfer types' InvokeReply, which the
// command line's invoke reads from the hub; a separate type.
struct InvokeReply {
    std::int32_t status = 0;
    std::optional<Bytes> body;
    TextMap headers;

    friend bool operator==(const InvokeReply&, const InvokeReply&) = default;
};
BOOST_DESCRIBE_STRUCT(InvokeReply, (), (status, body, headers))
DUVRAN_JSON_BOUND_ONCE(InvokeReply)

}  // namespace duvran::contracts::wire

namespace duvran::contracts {

template <>
struct JsonMarkings<wire::InvokeRequest> {
    static constexpr std::string_view mustAppear[] = {"deploymentUid"};
};

}  // namespace duvran::contracts
