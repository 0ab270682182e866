// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/json/JsonBinding.h"
#include "contracts/wire/AgentHello.h"
#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/CredentialsAndMaterials.h"
#include "contracts/wire/EndpointInvocation.h"
#include "contracts/wire/ForwardingMessages.h"
#include "contracts/wire/GatewayAcme.h"

namespace duvran::contracts::wire {

// Gives each record that the included wire headers mark with DUVRAN_JSON_BOUND_ONCE its one
// matching binding. The list stands inside the wire namespace, so RuntimeInfo, AgentStatus and
// InvokeReply mean the wire records and not their twins among the transfer types. The headers also
// specialize JsonMarkings for members that must appear, and those specializations have to be seen
// before a binding uses them. Records nested here can be bound elsewhere: RuntimeStatus carries a
// Leadership, bound in BindingsGL.cpp, and MaterialsGetReply a LaunchDefaults, bound in
// BindingsPS.cpp.
DUVRAN_JSON_BINDING(RuntimeInfo)
DUVRAN_JSON_BINDING(HelloRequest)
DUVRAN_JSON_BINDING(AgentConfig)
DUVRAN_JSON_BINDING(HelloReply)
DUVRAN_JSON_BINDING(RuntimeStatus)
DUVRAN_JSON_BINDING(RuntimeMemory)
DUVRAN_JSON_BINDING(SiteTelemetrySignal)
DUVRAN_JSON_BINDING(SiteTelemetry)
DUVRAN_JSON_BINDING(AgentStatus)
DUVRAN_JSON_BINDING(CredentialsGetRequest)
DUVRAN_JSON_BINDING(CredentialsGetReply)
DUVRAN_JSON_BINDING(MaterialsGetRequest)
DUVRAN_JSON_BINDING(RcloneRemote)
DUVRAN_JSON_BINDING(MaterialsGetReply)
DUVRAN_JSON_BINDING(MaterialsFileGetRequest)
DUVRAN_JSON_BINDING(MaterialsFileGetReply)
DUVRAN_JSON_BINDING(InvokeRequest)
DUVRAN_JSON_BINDING(InvokeReply)
DUVRAN_JSON_BINDING(ForwardingCheckRequest)
DUVRAN_JSON_BINDING(ForwardingCheckAnswer)
DUVRAN_JSON_BINDING(ForwardingRevisionRequest)
DUVRAN_JSON_BINDING(ForwardingRevisionAnswer)
DUVRAN_JSON_BINDING(ForwardingNotice)
DUVRAN_JSON_BINDING(ForwardingCounter)
DUVRAN_JSON_BINDING(ForwardingStatus)
DUVRAN_JSON_BINDING(GatewayAcmeAccountRequest)
DUVRAN_JSON_BINDING(GatewayAcmeAccountReply)
DUVRAN_JSON_BINDING(GatewayDnsChallengeRequest)
DUVRAN_JSON_BINDING(GatewayDnsChallengeReply)
DUVRAN_JSON_BINDING(AcmeChallenge)

}  // namespace duvran::contracts::wire
