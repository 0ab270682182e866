// The leadership of a deployment that runs one copy at a time, as one copy reports it: the locks it
// knows with its role for each, the routes it holds back or runs everywhere, and the changes it went
// through; and a deployment's leader changes as the fleet rows list them. Replies only.
#pragma once

#include <cstddef>
#include <functional>

#include "contracts/json/JsonRecord.h"
#include "contracts/specs/WhenHubUnreachable.h"

namespace duvran::contracts {

enum class LeadershipRole : std::int32_t {
    leader = 0,
    // Leads, but the lock store has not confirmed it.
    leaderUnconfirmed = 1,
    standby = 2,
};
BOOST_DESCRIBE_ENUM(LeadershipRole, leader, leaderUnconfirmed, standby)

// Whether a copy reaches the lock store, which the hub keeps.
enum class LockStoreState : std::int32_t {
    reachable = 0,
    unreachable = 1,
};
BOOST_DESCRIBE_ENUM(LockStoreState, reachable, unreachable)

// A number outside these six is kept as it came; the views print it as its digits.
enum class LeadershipChangeKind : std::int32_t {
    claimed = 0,
    released = 1,
    stoodDown = 2,
    storeLost = 3,
    // Led while the hub could not be reached.
    ledFromMarker = 4,
    ledBesideAnother = 5,
};
BOOST_DESCRIBE_ENUM(LeadershipChangeKind, claimed, released, stoodDown, storeLost, ledFromMarker,
                    ledBesideAnother)

// One lock as one copy sees it.
struct LeadershipLock {
    // The copies of one deployment that report the same lock use the same name.
    std::optional<std::string> lock;
    // "duvran-singleton" for the deployment's own one-copy-at-a-time lock; any other belongs to
    // routes that run on one copy only.
    std::optional<std::string> namespace_;
    std::optional<std::string> service;
    LeadershipRole role = LeadershipRole::leader;
    DateTimeOffset since;
    std::optional<LockStoreState> store;
    std::optional<DateTimeOffset> storeSince;
    // The leader as the copy knows it; carried, never interpreted.
    std::optional<std::string> leader;
    ExtensionData extra;

    // The copy leads the lock, confirmed or not. Any number below standby's counts, as the hub
    // counts it.
    bool Led() const {
        return static_cast<std::int32_t>(role) < static_cast<std::int32_t>(LeadershipRole::standby);
    }

    friend bool operator==(const LeadershipLock&, const LeadershipLock&) = default;
};
BOOST_DESCRIBE_STRUCT(LeadershipLock, (),
                      (lock, namespace_, service, role, since, store, storeSince, leader, extra))
DUVRAN_JSON_BOUND_ONCE(LeadershipLock)

// One leadership change one copy went through.
struct LeadershipChange {
    DateTimeOffset at;
    std::optional<std::string> lock;
    LeadershipChangeKind change = LeadershipChangeKind::claimed;
    std::optional<std::string> reason;
    ExtensionData extra;

    friend bool operator==(const LeadershipChange&, const LeadershipChange&) = default;
};
BOOST_DESCRIBE_STRUCT(LeadershipChange, (), (at, lock, change, reason, extra))
DUVRAN_JSON_BOUND_ONCE(LeadershipChange)

// One leader change of a deployment: a copy's change with the agent it happened on in front.
// Members it does not know are dropped.
struct LeaderChange {
    // An agent id; the views name the fleet row's copy of that agent, or print the id.
    std::optional<std::string> agent;
    DateTimeOffset at;
    std::optional<std::string> lock;
    LeadershipChangeKind change = LeadershipChangeKind::claimed;
    std::optional<std::string> reason;

    friend bool operator==(const LeaderChange&, const LeaderChange&) = default;
};
BOOST_DESCRIBE_STRUCT(LeaderChange, (), (agent, at, lock, change, reason))
DUVRAN_JSON_BOUND_ONCE(LeaderChange)

// The leadership state of one copy, a member of its runtime status.
struct Leadership {
    // The runtime instance that reports it.
    std::optional<std::string> instance;
    std::optional<std::vector<std::optional<LeadershipLock>>> locks;
    bool singleton = false;
    WhenHubUnreachable whenHubUnreachable = WhenHubUnreachable::keepLeading;
    // Routes the copy holds back while it stands by.
    std::optional<std::vector<std::optional<std::string>>> held;
    // Routes that run on the copy whatever its role.
    std::optional<std::vector<std::optional<std::string>>> running;
    std::optional<std::vector<std::optional<LeadershipChange>>> changes;
    ExtensionData extra;

    // Unknown members never make two reports differ. Lists compare element by element in order,
    // and an absent list is never the same as an empty one.
    friend bool operator==(const Leadership& a, const Leadership& b) {
        return a.instance == b.instance && a.singleton == b.singleton &&
               a.whenHubUnreachable == b.whenHubUnreachable && a.locks == b.locks && a.held == b.held &&
               a.running == b.running && a.changes == b.changes;
    }

    // Only the lengths of the lists enter, so values that differ inside their lists collide; an
    // absent list hashes as an empty one.
    std::size_t Hash() const {
        auto length = [](const auto& list) { return list ? list->size() : std::size_t{0}; };
        std::size_t hash = std::hash<std::optional<std::string>>{}(instance);
        for (std::size_t part : {std::hash<bool>{}(singleton),
                                 std::hash<std::int32_t>{}(static_cast<std::int32_t>(whenHubUnreachable)),
                                 length(locks), length(held), length(running), length(changes)}) {
            hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
        }
        return hash;
    }
};
BOOST_DESCRIBE_STRUCT(Leadership, (),
                      (instance, locks, singleton, whenHubUnreachable, held, running, changes, extra))
DUVRAN_JSON_BOUND_ONCE(Leadership)

}  // namespace duvran::contracts

template <>
struct std::hash<duvran::contracts::Leadership> {
    std::size_t operator()(const duvran::contracts::Leadership& leadership) const {
        return leadership.Hash();
    }
};
