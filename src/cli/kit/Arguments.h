// The small text grammars command groups read from their options (grants, moments, time windows,
// rate limits, headers, claim values, comma lists) and the lines they are written back as. Every
// refusal is a usage error (exit 2) made before anything is sent: the value in single quotes, what
// it is not, and how to write it with an example.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "contracts/records/Grant.h"
#include "contracts/records/RateLimit.h"
#include "platform/http/Headers.h"
#include "platform/json/Value.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

// Query pairs of a time window: at most one "from" and one "to", each a moment as query text.
using TimeWindow = std::vector<std::pair<std::string, std::string>>;

struct Arguments {
    // project/role[@env,...]; the grant's integration and API lists are left empty.
    static bool TryGrant(std::string_view text, contracts::Grant& grant, std::optional<CliError>& refusal);
    // The --grant values in order, each narrowed to the --integrations and --apis lists, which
    // need exactly one --grant (extra is the refusal's further line when they don't have it).
    static bool TryGrants(const std::vector<std::string>& grants, std::string_view integrations,
                          std::string_view apis, std::string_view extra,
                          std::vector<contracts::Grant>& result, std::optional<CliError>& refusal);
    // "finance/deployer@devtest,production integrations=orders apis=billing"
    static std::string Write(const contracts::Grant& grant);
    // The grants joined by blanks, after "platform admin" when that is set.
    static std::string Write(const std::vector<contracts::Grant>& grants, bool platformAdmin);

    // A duration from now (an expiry), or a date.
    static bool TryMoment(std::string_view text, std::string_view flag, duvran::Moment now,
                          duvran::Moment& moment, std::optional<CliError>& refusal);
    // A duration before now, or a date.
    static std::optional<duvran::Moment> Since(std::string_view text, duvran::Moment now);
    // An ISO 8601 date or date-time; one without an offset is UTC.
    static std::optional<duvran::Moment> Date(std::string_view text);
    static CliError NotAMoment(std::string_view text, std::string_view flag);
    // "2026-12-15T10:00:00.0000000Z": always seven fraction digits.
    static std::string Moment(duvran::Moment moment);
    static bool TryLength(std::string_view text, Ticks& duration);
    // --since (a duration only) or --from and --to (each a duration ago or a date); empty texts
    // count as not given.
    static bool TryWindow(std::string_view since, std::string_view from, std::string_view to,
                          duvran::Moment now, TimeWindow& pairs, std::optional<CliError>& refusal);

    // "600/1m": more than zero calls per window of at least a second.
    static bool TryRateLimit(std::string_view text, std::optional<contracts::RateLimit>& limit,
                             std::optional<CliError>& refusal);
    // {"permitLimit": 600, "window": "1m"}, merged into request bodies that take a rate limit.
    static json::Value Node(const contracts::RateLimit& limit);
    // "600/1m"; empty for no limit.
    static std::string Write(const std::optional<contracts::RateLimit>& limit);
    // A rate limit of a reply or a document as its record reads it ("permitLimit" a number or a
    // string holding one, "window" duration text); none unless the value is an object that reads so,
    // with a "permitLimit" and a window longer than zero.
    static std::optional<contracts::RateLimit> ReadRateLimit(const json::Value* node);

    // "Name: value" or name=value, names without regard to case (a later one replaces the value,
    // the first spelling stays).
    static bool TryHeaders(const std::vector<std::string>& values, http::HeaderList& headers,
                           std::optional<CliError>& refusal);
    // Whether the value can be a store key.
    static bool TryClaimValue(std::string_view text, std::optional<CliError>& refusal);

    // Split at commas, each part trimmed, empty parts dropped.
    static std::vector<std::string> Split(std::string_view text);
    static std::vector<std::string> Split(const std::vector<std::string>& values);
};

}  // namespace duvran::cli
