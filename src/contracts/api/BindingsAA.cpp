// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/ActivityItem.h"
#include "contracts/api/AgentBodies.h"
#include "contracts/api/AgentDesired.h"
#include "contracts/api/AgentDiff.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/AgentStatus.h"
#include "contracts/api/ApiDeployments.h"
#include "contracts/api/ApiError.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

DUVRAN_JSON_BINDING(ActivityItem)
DUVRAN_JSON_BINDING(AgentEnrolment)
DUVRAN_JSON_BINDING(AgentEdit)
DUVRAN_JSON_BINDING(AgentReissue)
DUVRAN_JSON_BINDING(AgentBundle)
DUVRAN_JSON_BINDING(Desired)
DUVRAN_JSON_BINDING(DesiredRuntimeDetail)
DUVRAN_JSON_BINDING(AgentDesiredView)
DUVRAN_JSON_BINDING(AgentDiffRow)
DUVRAN_JSON_BINDING(AgentDiff)
DUVRAN_JSON_BINDING(AgentEntrance)
DUVRAN_JSON_BINDING(RuntimeInfo)
DUVRAN_JSON_BINDING(AgentSpec)
DUVRAN_JSON_BINDING(AgentPresenceStatus)
DUVRAN_JSON_BINDING(RuntimeStatus)
DUVRAN_JSON_BINDING(RuntimeMemory)
DUVRAN_JSON_BINDING(AgentStatus)
DUVRAN_JSON_BINDING(ApiDeploymentSpec)
DUVRAN_JSON_BINDING(ApiDeploymentStatus)
DUVRAN_JSON_BINDING(ApiDeploymentWrite)
DUVRAN_JSON_BINDING(ApiError)
DUVRAN_JSON_BINDING(ApiKeySpec)
DUVRAN_JSON_BINDING(ApiKeyWrite)
DUVRAN_JSON_BINDING(ApiSpec)
DUVRAN_JSON_BINDING(ApiVersionSpec)
DUVRAN_JSON_BINDING(ApiDefinition)
DUVRAN_JSON_BINDING(ApiSubscriptionSpec)
DUVRAN_JSON_BINDING(ApiSubscriptionWrite)

}  // namespace duvran::contracts
