// One change in the hub's activity feed: when, by whom, by which request or flow and with what
// outcome, what it changed and where it stands in the feed. Read from the activity pages; the
// audit view makes items of audit records too, so that one sentence maker serves both.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Actor.h"
#include "contracts/records/AuditRecord.h"
#include "contracts/records/RecordRef.h"

namespace duvran::contracts {

struct ActivityItem {
    DateTimeOffset at;
    std::optional<Actor> actor;
    // An HTTP method, a space and the hub's route template under "/api/v1/", or a flow's name.
    std::optional<std::string> action;
    std::optional<RecordRef> target;
    // "ok", "refused", "denied" or "error".
    std::optional<std::string> outcome;
    std::optional<std::string> project;
    std::optional<std::string> environment;
    std::optional<std::string> reason;
    // The change as the hub sent it, held whole ("before" and "after" where it has two sides);
    // JSON null reads as absent.
    std::optional<json::Value> diff;
    std::optional<std::string> correlationId;
    std::optional<std::string> projectUid;
    std::optional<RecordRef> owner;
    // What the feed's "before" and "after" query members take.
    std::int64_t seq = 0;
    // Absent when the hub doesn't say.
    std::optional<bool> targetExists;
    std::optional<bool> ownerExists;

    // The item an audit record tells of. Its address, user agent, origin, dry-run mark and
    // environment uid have no place in an item; whether target and owner still exist is unknown.
    static ActivityItem FromAudit(const AuditRecord& record);

    friend bool operator==(const ActivityItem&, const ActivityItem&) = default;
};
BOOST_DESCRIBE_STRUCT(ActivityItem, (),
                      (at, actor, action, target, outcome, project, environment, reason, diff, correlationId,
                       projectUid, owner, seq, targetExists, ownerExists))
DUVRAN_JSON_BOUND_ONCE(ActivityItem)

}  // namespace duvran::contracts
