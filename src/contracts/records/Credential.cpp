/*
 * Tells by its issue time whether a credential's secret was issued; no credential gives false.
 */
#include "contracts/records/Credential.h"

#include "contracts/grammars/Wording.h"

namespace duvran::contracts {

bool SubscriptionTypes::HasIssuedSecret(const std::optional<Credential>& credential) {
    return credential && credential->issuedAt.has_value();
}

}  // namespace duvran::contracts
