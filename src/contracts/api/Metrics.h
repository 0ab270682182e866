// The hub's answers about metrics: the figures of a time window (whole and per grouped item), a
// metric drawn as series of points, the description of stored metrics and their names. Read from
// replies; the integration metrics report writes a summary back.
//
// Maps keep the reply's keys exactly and in its order: readers look figures up by exact name, and
// a figure missing from a map is simply not shown.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/RecordRef.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

struct MetricSeries {
    // One label per split the query asked for ("route", "agent", "status"...).
    std::optional<json::OrderedMap<std::optional<std::string>>> labels;
    std::optional<json::OrderedMap<std::optional<std::string>>> ids;
    // Whole seconds since 1970-01-01T00:00:00Z. Paired with `values` by index; the elements of the
    // longer list that have no partner are no points.
    std::optional<std::vector<std::int64_t>> times;
    std::optional<std::vector<double>> values;

    friend bool operator==(const MetricSeries&, const MetricSeries&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricSeries, (), (labels, ids, times, values))
DUVRAN_JSON_BOUND_ONCE(MetricSeries)

struct MetricSummaryRow {
    std::optional<std::string> project;
    // An integration, API, subscription, route id or counter, by the grouping asked for.
    std::optional<std::string> name;
    std::optional<std::string> uid;
    // False marks an item deleted since it was measured.
    bool exists = false;
    std::optional<std::string> version;
    std::optional<RecordRef> api;
    std::optional<std::string> environment;
    std::optional<std::string> environmentUid;
    std::optional<json::OrderedMap<double>> values;
    std::optional<json::OrderedMap<std::optional<std::string>>> labels;
    std::optional<MetricSeries> activity;
    std::optional<MetricSeries> memory;

    friend bool operator==(const MetricSummaryRow&, const MetricSummaryRow&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricSummaryRow, (),
                      (project, name, uid, exists, version, api, environment, environmentUid, values, labels,
                       activity, memory))
DUVRAN_JSON_BOUND_ONCE(MetricSummaryRow)

struct MetricSummary {
    DateTimeOffset from;
    DateTimeOffset to;
    // The earliest time the hub still keeps measurements from; absent when it doesn't say.
    std::optional<DateTimeOffset> keptFrom;
    // Counts, rates, milliseconds, bytes or Unix seconds: the unit follows from the figure's name.
    std::optional<json::OrderedMap<double>> values;
    std::optional<json::OrderedMap<std::optional<std::string>>> labels;
    // One per item of the grouping the query's "by" asked for, in the hub's order.
    std::optional<std::vector<std::optional<MetricSummaryRow>>> rows;

    friend bool operator==(const MetricSummary&, const MetricSummary&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricSummary, (), (from, to, keptFrom, values, labels, rows))
DUVRAN_JSON_BOUND_ONCE(MetricSummary)

struct MetricChart {
    std::optional<std::string> name;
    // "bytes", "unix seconds", "ratio", "ms", a count unit such as "messages", or another word.
    std::optional<std::string> unit;
    DateTimeOffset from;
    DateTimeOffset to;
    // The time each point covers.
    Ticks step{};
    std::optional<DateTimeOffset> keptFrom;
    std::optional<std::vector<std::optional<MetricSeries>>> series;

    friend bool operator==(const MetricChart&, const MetricChart&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricChart, (), (name, unit, from, to, step, keptFrom, series))
DUVRAN_JSON_BOUND_ONCE(MetricChart)

struct MetricMetadata {
    std::optional<std::string> name;
    std::optional<std::string> type;
    std::optional<std::string> unit;
    std::optional<std::string> description;

    friend bool operator==(const MetricMetadata&, const MetricMetadata&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricMetadata, (), (name, type, unit, description))
DUVRAN_JSON_BOUND_ONCE(MetricMetadata)

struct MetricNames {
    // Compared exactly: a dotted name is looked up in its stored form, with "_" for ".".
    std::optional<std::vector<std::optional<std::string>>> names;

    friend bool operator==(const MetricNames&, const MetricNames&) = default;
};
BOOST_DESCRIBE_STRUCT(MetricNames, (), (names))
DUVRAN_JSON_BOUND_ONCE(MetricNames)

}  // namespace duvran::contracts
