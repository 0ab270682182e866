// One event the hub keeps in a stream of an environment: its position, envelope, headers and,
// when asked for, its body. Read from replies; the resend commands print the new events back.
// Headers and body may carry credentials: nothing here gives them a text form.
#pragma once

#include "contracts/api/RecordOwner.h"
#include "contracts/json/JsonRecord.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct StoredEvent {
    // "events", "entities" or "runs".
    std::optional<std::string> stream;
    // The position within the stream, shown as "stream.seq".
    std::int64_t seq = 0;
    // Dotted: "duvran", "data", the environment, the family and its parts.
    std::optional<std::string> subject;
    DateTimeOffset time;
    // "ev", "hook", "mft", "schedule" or "es".
    std::optional<std::string> family;
    // The channel, transfer, schedule or entity type.
    std::optional<RecordOwner> owner;
    std::optional<EventPublisher> source;
    // Names as the reply spells them, looked up exactly: the CloudEvents attribute headers and the
    // hub's own, such as "Duvran-Agent-Id" and "Duvran-Resend-Of".
    std::optional<json::OrderedMap<std::optional<std::string>>> headers;
    // Of the body, in bytes.
    std::int64_t size = 0;
    // Absent when the reply carries no body; empty for a body of zero bytes.
    std::optional<Bytes> body;
    std::optional<std::string> agent;

    friend bool operator==(const StoredEvent&, const StoredEvent&) = default;
};
BOOST_DESCRIBE_STRUCT(StoredEvent, (),
                      (stream, seq, subject, time, family, owner, source, headers, size, body, agent))
DUVRAN_JSON_BOUND_ONCE(StoredEvent)

}  // namespace duvran::contracts
