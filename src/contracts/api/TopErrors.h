// The hub's summary of the error lines in the logs of one window: per exception, message and
// route, how many lines and when the latest was written.
#pragma once

#include "contracts/json/JsonRecord.h"

namespace duvran::contracts {

struct TopError {
    std::optional<std::string> exception;
    // Possibly cut short by the hub; then `messageShortened` is true.
    std::optional<std::string> message;
    std::optional<std::string> route;
    std::int64_t count = 0;
    DateTimeOffset last;
    bool messageShortened = false;

    friend bool operator==(const TopError&, const TopError&) = default;
};
BOOST_DESCRIBE_STRUCT(TopError, (), (exception, message, route, count, last, messageShortened))
DUVRAN_JSON_BOUND_ONCE(TopError)

struct TopErrors {
    DateTimeOffset from;
    DateTimeOffset to;
    // In the hub's order.
    std::optional<std::vector<std::optional<TopError>>> rows;

    friend bool operator==(const TopErrors&, const TopErrors&) = default;
};
BOOST_DESCRIBE_STRUCT(TopErrors, (), (from, to, rows))
DUVRAN_JSON_BOUND_ONCE(TopErrors)

}  // namespace duvran::contracts
