// The telemetry transfer types, checked against the rules all bindings share (see BoundTypes.h),
// and the arrays of them that replies carry.
#include "contracts/BoundTypes.h"

#include "contracts/api/ActivityItem.h"
#include "contracts/api/AuditFrom.h"
#include "contracts/api/Metrics.h"
#include "contracts/api/Page.h"
#include "contracts/api/Problem.h"
#include "contracts/api/SearchResult.h"
#include "contracts/api/ShowingNotice.h"
#include "contracts/api/TopErrors.h"
#include "contracts/api/Traces.h"

// clang-format off
DUVRAN_BOUND_TYPES(Telemetry,
    // Metrics.
    MetricSummary, MetricSummaryRow, MetricChart, MetricSeries, MetricMetadata, MetricNames,
    // Traces and spans.
    TracePage, TraceRow, TraceSpans, SpanRow,
    // Problems, activity, search and top errors.
    Problem, ActivityItem, Page<ActivityItem>, SearchResult, SearchHit, TopErrors, TopError,
    // The start of audit forwarding and the shown notice.
    AuditFromRequest, AuditFromResult, ShowingNotice)
// clang-format on

DUVRAN_BOUND_ARRAYS(Telemetry, MetricMetadata, MetricSeries, MetricSummaryRow, Problem, SearchHit, SpanRow,
                    TopError, TraceRow)
