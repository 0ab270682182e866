// One entry of the hub's audit log: when, who, which action on which record, with what outcome.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/Actor.h"
#include "contracts/records/OriginRef.h"
#include "contracts/records/RecordRef.h"

namespace duvran::contracts {

struct AuditRecord {
    // Always written, the zero date-time when the reply had none.
    DateTimeOffset at;
    std::optional<Actor> actor;
    // As the hub names it, such as "SecretRevealed".
    std::optional<std::string> action;
    std::optional<RecordRef> target;
    // "ok", "denied", "refused" or "error".
    std::optional<std::string> outcome;
    std::optional<std::string> ip;
    std::optional<std::string> userAgent;
    std::optional<std::string> correlationId;
    // The change the action made, any JSON value; JSON null reads as absent.
    std::optional<json::Value> diff;
    std::optional<std::string> reason;
    std::optional<std::string> project;
    std::optional<std::string> environment;
    std::optional<OriginRef> origin;
    // Only true marks a dry run.
    std::optional<bool> dryRun;
    std::optional<std::string> projectUid;
    std::optional<RecordRef> owner;
    std::optional<std::string> environmentUid;
    // Older entries have lower numbers.
    std::optional<std::int64_t> seq;

    friend bool operator==(const AuditRecord&, const AuditRecord&) = default;
};
BOOST_DESCRIBE_STRUCT(AuditRecord, (),
                      (at, actor, action, target, outcome, ip, userAgent, correlationId, diff, reason,
                       project, environment, origin, dryRun, projectUid, owner, environmentUid, seq))
DUVRAN_JSON_BOUND_ONCE(AuditRecord)

}  // namespace duvran::contracts
