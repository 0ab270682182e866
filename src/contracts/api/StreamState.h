// The streams of an environment and the buckets of its entity store, with what each holds and the
// limits that apply to it. Only ever read from replies.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct StreamOwner {
    std::optional<std::string> kind;
    std::optional<std::string> uid;
    std::optional<std::string> environment;
    std::optional<std::string> project;
    // The owning type within the project, such as an entity-store bucket's entity type.
    std::optional<std::string> type;

    friend bool operator==(const StreamOwner&, const StreamOwner&) = default;
};
BOOST_DESCRIBE_STRUCT(StreamOwner, (), (kind, uid, environment, project, type))
DUVRAN_JSON_BOUND_ONCE(StreamOwner)

struct StreamState {
    // One of KnownStreams, as a rule; "entity-store" rows are one per bucket.
    std::optional<std::string> stream;
    std::optional<StreamOwner> owner;
    std::int64_t messages = 0;
    std::int64_t bytes = 0;
    std::int32_t consumers = 0;
    std::int32_t replicas = 0;
    // 0 or less: no byte limit. A bucket's allocation for "entity-store".
    std::int64_t maxBytes = 0;
    // Absent: no age limit.
    std::optional<Ticks> maxAge;

    // The streams listings know, in the order they rank them.
    static constexpr std::array<std::string_view, 5> KnownStreams{"events", "entities", "runs",
                                                                  "dead-letters", "entity-store"};
    // A stream's place in KnownStreams; none for a name it does not hold.
    static constexpr std::optional<std::size_t> RankOf(std::string_view stream) {
        for (std::size_t rank = 0; rank < KnownStreams.size(); ++rank) {
            if (KnownStreams[rank] == stream) return rank;
        }
        return std::nullopt;
    }

    friend bool operator==(const StreamState&, const StreamState&) = default;
};
BOOST_DESCRIBE_STRUCT(StreamState, (),
                      (stream, owner, messages, bytes, consumers, replicas, maxBytes, maxAge))
DUVRAN_JSON_BOUND_ONCE(StreamState)

}  // namespace duvran::contracts
