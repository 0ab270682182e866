// An event that a deployed integration's read could not deliver, set aside by the hub, and the
// filter by which dead letters are chosen in bulk. Read from replies; the discard command prints
// the letters back (copies with `body` reset). Headers and body may carry credentials: nothing
// here gives them a text form.
#pragma once

#include "contracts/api/RecordOwner.h"
#include "contracts/json/JsonRecord.h"
#include "contracts/json/RecordNames.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct DeadLetter {
    // The letter's own number in the environment.
    std::int64_t seq = 0;
    // The reading integration whose read failed.
    std::optional<RecordOwner> owner;
    // The channel, transfer, schedule or entity type the event came from.
    std::optional<RecordOwner> eventOwner;
    std::optional<std::string> stream;
    // The event's position within `stream`.
    std::int64_t eventSeq = 0;
    std::optional<std::string> subject;
    // When the event was set aside.
    DateTimeOffset at;
    std::int64_t deliveries = 0;
    // As the hub words it.
    std::optional<std::string> reason;
    // As a stored event carries them, names as the reply spells them.
    std::optional<json::OrderedMap<std::optional<std::string>>> headers;
    std::int64_t size = 0;
    // Absent when the reply or the copy carries no body; empty for a body of zero bytes.
    std::optional<Bytes> body;

    friend bool operator==(const DeadLetter&, const DeadLetter&) = default;
};
BOOST_DESCRIBE_STRUCT(DeadLetter, (),
                      (seq, owner, eventOwner, stream, eventSeq, subject, at, deliveries, reason, headers,
                       size, body))
DUVRAN_JSON_BOUND_ONCE(DeadLetter)

// A letter is named by its own number: its "stream" is the stream of the event it holds.
template <>
struct RecordNaming<DeadLetter> {
    static constexpr std::string_view others[] = {"stream"};
};

// Each member given narrows the choice; an empty filter chooses every letter.
struct DeadLetterFilter {
    // The reading integration's project and name.
    std::optional<std::string> project;
    std::optional<std::string> integration;
    // "project/name".
    std::optional<std::string> channel;
    std::optional<DateTimeOffset> from;
    std::optional<DateTimeOffset> to;
    // The reading integration by its record ID, in place of project and integration.
    std::optional<std::string> recordUid;

    friend bool operator==(const DeadLetterFilter&, const DeadLetterFilter&) = default;
};
BOOST_DESCRIBE_STRUCT(DeadLetterFilter, (), (project, integration, channel, from, to, recordUid))
DUVRAN_JSON_BOUND_ONCE(DeadLetterFilter)

}  // namespace duvran::contracts
