// The leadership report of one copy of a deployment, carried by its runtime status: the locks the
// copy contends for with its role in each, the routes it holds on standby or runs everywhere, and
// its leadership changes. Twins of the transfer types' records of the same names, separate types.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

#include "contracts/api/Leadership.h"
#include "contracts/specs/WhenHubUnreachable.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::contracts::wire {

struct LeadershipLock {
    std::optional<std::string> lock;
    // "duvran-singleton" for the lock through which a deployment runs one copy at a time.
    std::optional<std::string> namespace_;
    std::optional<std::string> service;
    LeadershipRole role = LeadershipRole::leader;
    DateTimeOffset since;
    std::optional<LockStoreState> store;
    std::optional<DateTimeOffset> storeSince;
    std::optional<std::string> leader;

    friend bool operator==(const LeadershipLock&, const LeadershipLock&) = default;
};
BOOST_DESCRIBE_STRUCT(LeadershipLock, (), (lock, namespace_, service, role, since, store, storeSince, leader))
DUVRAN_JSON_BOUND_ONCE(LeadershipLock)

struct LeadershipChange {
    DateTimeOffset at;
    std::optional<std::string> lock;
    LeadershipChangeKind change = LeadershipChangeKind::claimed;
    std::optional<std::string> reason;

    friend bool operator==(const LeadershipChange&, const LeadershipChange&) = default;
};
BOOST_DESCRIBE_STRUCT(LeadershipChange, (), (at, lock, change, reason))
DUVRAN_JSON_BOUND_ONCE(LeadershipChange)

struct Leadership {
    // The reporting copy.
    std::optional<std::string> instance;
    ListOf<LeadershipLock> locks;
    bool singleton = false;
    WhenHubUnreachable whenHubUnreachable = WhenHubUnreachable::keepLeading;
    // Routes the copy holds on standby.
    TextList held;
    // Routes that run on every copy.
    TextList running;
    ListOf<LeadershipChange> changes;

    // The lists compare element by element in order, and an absent list is never the same as an
    // empty one: what the defaulted comparison does.
    friend bool operator==(const Leadership&, const Leadership&) = default;

    // Only the lengths of the lists enter, an absent list counting as empty: equal reports hash
    // alike, and so do reports whose lists differ only inside.
    std::size_t Hash() const {
        const auto length = [](const auto& list) { return list ? list->size() : std::size_t{0}; };
        const std::array<std::size_t, 7> parts{
            std::hash<std::optional<std::string>>{}(instance),
            std::hash<bool>{}(singleton),
            std::hash<std::int32_t>{}(static_cast<std::int32_t>(whenHubUnreachable)),
            length(locks),
            length(held),
            length(running),
            length(changes),
        };
        std::size_t combined = 0;
        for (std::size_t part : parts) combined = combined * 31 + part;
        return combined;
    }
};
BOOST_DESCRIBE_STRUCT(Leadership, (),
                      (instance, locks, singleton, whenHubUnreachable, held, running, changes))
DUVRAN_JSON_BOUND_ONCE(Leadership)

}  // namespace duvran::contracts::wire

template <>
struct std::hash<duvran::contracts::wire::Leadership> {
    std::size_t operator()(const duvran::contracts::wire::Leadership& leadership) const {
        return leadership.Hash();
    }
};
