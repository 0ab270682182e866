// One counter of a rate limit on a gateway: whose calls are counted and under which limit.
#pragma once

#include "contracts/json/JsonRecord.h"
#include "contracts/records/RateLimit.h"

namespace duvran::contracts {

struct LimitPartition {
    std::optional<std::string> gatewayUid;
    std::optional<std::string> apiUid;
    std::optional<std::string> subscriptionUid;
    std::optional<RateLimit> limit;

    // "<gateway>/<api>:<subscription>", an absent uid counting as empty.
    static std::string NameOf(std::optional<std::string_view> gatewayUid,
                              std::optional<std::string_view> apiUid,
                              std::optional<std::string_view> subscriptionUid);
    std::string name() const { return NameOf(gatewayUid, apiUid, subscriptionUid); }

    // The gateway uid, ".", and the SHA-256 (hex) of the name, the permit limit and the window's
    // whole seconds, so a changed limit gives a new key. A partition read without "limit" has
    // none: the result is false and `error` says why.
    bool TryKey(std::string& key, std::string& error) const;

    friend bool operator==(const LimitPartition&, const LimitPartition&) = default;
};
BOOST_DESCRIBE_STRUCT(LimitPartition, (), (gatewayUid, apiUid, subscriptionUid, limit))
DUVRAN_JSON_BOUND_ONCE(LimitPartition)

template <>
struct JsonMarkings<LimitPartition> {
    static constexpr std::string_view ignored[] = {"name", "key"};
};

}  // namespace duvran::contracts
