/*
 * Names a rate limit's counter and derives its key, which changes with the counted caller or the
 * limit.
 */
#include "contracts/records/LimitPartition.h"

#include "contracts/grammars/Digests.h"

namespace duvran::contracts {

std::string LimitPartition::NameOf(std::optional<std::string_view> gatewayUid,
                                   std::optional<std::string_view> apiUid,
                                   std::optional<std::string_view> subscriptionUid) {
    std::string name;
    name.append(gatewayUid.value_or("")).append("/").append(apiUid.value_or("")).append(":");
    return name.append(subscriptionUid.value_or(""));
}

// Both outputs are cleared first, so a failure leaves no earlier key and a success no earlier
// error.
bool LimitPartition::TryKey(std::string& key, std::string& error) const {
    key.clear();
    error.clear();
    if (!limit) {
        error = "The limit partition '" + name() + "' has no limit, so it has no key.";
        return false;
    }
    // Fractions of a second are dropped: windows of 1.2 s and 1.9 s count as one.
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(limit->window).count();
    // For 600 calls a minute on "g1/a1:s1", the hashed text is "g1/a1:s1@600/60" and the key
    // starts with "g1.".
    const std::string limitText =
        name() + "@" + std::to_string(limit->permitLimit) + "/" + std::to_string(seconds);
    key = gatewayUid.value_or("") + "." + SecretHash::Sha256Hex(limitText);
    return true;
}

}  // namespace duvran::contracts
