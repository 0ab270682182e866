// The choice of the first audit record the platform's telemetry forwarder sends to its audit
// exporters, and the hub's count of the records that wait from there. The same request goes to the
// dry-run route, which only counts.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

// The program sets exactly one member; nothing here checks that, so a request with neither is
// written as {} and one with both carries both.
struct AuditFromRequest {
    // Send (again) every audit record written since then.
    std::optional<DateTimeOffset> time;
    // True: skip the records that wait and start with those written from now on.
    std::optional<bool> now;

    friend bool operator==(const AuditFromRequest&, const AuditFromRequest&) = default;
};
BOOST_DESCRIBE_STRUCT(AuditFromRequest, (), (time, now))
DUVRAN_JSON_BOUND_ONCE(AuditFromRequest)

struct AuditFromResult {
    // After a dry run, how many the change would send; after the change, how many now wait.
    std::int64_t count = 0;

    friend bool operator==(const AuditFromResult&, const AuditFromResult&) = default;
};
BOOST_DESCRIBE_STRUCT(AuditFromResult, (), (count))
DUVRAN_JSON_BOUND_ONCE(AuditFromResult)

}  // namespace duvran::contracts
