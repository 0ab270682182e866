// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/CertificateSpecs.h"
#include "contracts/api/Channels.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/ConfigurationPrune.h"
#include "contracts/api/DeadLetter.h"
#include "contracts/api/DeletePlans.h"
#include "contracts/api/DeploymentEdit.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

DUVRAN_JSON_BINDING(CertificateClaim)
DUVRAN_JSON_BINDING(AuthorityFault)
DUVRAN_JSON_BINDING(ServerCertificateSpec)
DUVRAN_JSON_BINDING(SiteCertificateSpec)
DUVRAN_JSON_BINDING(ClientCertificateSpec)
DUVRAN_JSON_BINDING(ChannelRow)
DUVRAN_JSON_BINDING(ChannelUse)
DUVRAN_JSON_BINDING(IntegrationChannels)
DUVRAN_JSON_BINDING(CliLoginStart)
DUVRAN_JSON_BINDING(CliLoginStarted)
DUVRAN_JSON_BINDING(CliLoginRedeem)
DUVRAN_JSON_BINDING(CliLoginDetails)
DUVRAN_JSON_BINDING(CliLoginApproved)
DUVRAN_JSON_BINDING(MintedApiKey)
DUVRAN_JSON_BINDING(PrunedIntegration)
DUVRAN_JSON_BINDING(PrunedPath)
DUVRAN_JSON_BINDING(ConfigurationPrune)
DUVRAN_JSON_BINDING(ConfigurationPruned)
DUVRAN_JSON_BINDING(DeadLetter)
DUVRAN_JSON_BINDING(DeadLetterFilter)
DUVRAN_JSON_BINDING(PlannedIntegration)
DUVRAN_JSON_BINDING(PlannedValue)
DUVRAN_JSON_BINDING(PlannedDeletes)
DUVRAN_JSON_BINDING(IntegrationDeletePlan)
DUVRAN_JSON_BINDING(EnvironmentDeletePlan)
DUVRAN_JSON_BINDING(DeploymentEdit)

}  // namespace duvran::contracts
