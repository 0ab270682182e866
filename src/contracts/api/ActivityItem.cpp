/*
 * Copies an audit record into the shape of a feed item, field by field.
 */
#include "contracts/api/ActivityItem.h"

namespace duvran::contracts {

ActivityItem ActivityItem::FromAudit(const AuditRecord& record) {
    // A record without a seq gets 0, the item's own default. The initialisers must stay in the
    // order the struct declares its members.
    return ActivityItem{
        .at = record.at,
        .actor = record.actor,
        .action = record.action,
        .target = record.target,
        .outcome = record.outcome,
        .project = record.project,
        .environment = record.environment,
        .reason = record.reason,
        .diff = record.diff,
        .correlationId = record.correlationId,
        .projectUid = record.projectUid,
        .owner = record.owner,
        .seq = record.seq.value_or(0),
        .targetExists = std::nullopt,
        .ownerExists = std::nullopt,
    };
}

}  // namespace duvran::contracts
