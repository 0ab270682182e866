// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/SourceDryRun.h"
#include "contracts/api/SourceListing.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/api/StreamState.h"
#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/api/TelemetryPurge.h"
#include "contracts/api/TelemetryRetention.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

// The purge records come in two families that are easy to confuse: those starting with
// ProjectTelemetryPurge and those starting with TelemetryPurge, each with a Store record of its
// own. Related records are bound elsewhere because other headers declare them: SiteTelemetry in
// BindingsPS.cpp, ApiSubscriptionSpec in BindingsAA.cpp, and AuditFromRequest, which picks the
// first audit record the forwarder sends, in BindingsAC.cpp. JsonBinding.h is included for these
// lines; the headers that declare records and are bound in BindingsAC.cpp need only JsonRecord.h.
DUVRAN_JSON_BINDING(FileChange)
DUVRAN_JSON_BINDING(SourceDryRun)
DUVRAN_JSON_BINDING(RouteFileText)
DUVRAN_JSON_BINDING(SourceListing)
DUVRAN_JSON_BINDING(BlobState)
DUVRAN_JSON_BINDING(BlobCommitted)
DUVRAN_JSON_BINDING(StoredEvent)
DUVRAN_JSON_BINDING(StreamOwner)
DUVRAN_JSON_BINDING(StreamState)
DUVRAN_JSON_BINDING(CredentialWrite)
DUVRAN_JSON_BINDING(SubscriptionCredentialRequest)
DUVRAN_JSON_BINDING(SubscriptionCredential)
DUVRAN_JSON_BINDING(SubscriptionStatus)
DUVRAN_JSON_BINDING(ForwardingAudit)
DUVRAN_JSON_BINDING(TelemetryForwardingSpec)
DUVRAN_JSON_BINDING(ForwardingEffective)
DUVRAN_JSON_BINDING(ForwardingCounter)
DUVRAN_JSON_BINDING(ForwardingStatus)
DUVRAN_JSON_BINDING(ForwarderReport)
DUVRAN_JSON_BINDING(ForwardingStatusReply)
DUVRAN_JSON_BINDING(ProjectTelemetryPurged)
DUVRAN_JSON_BINDING(ProjectTelemetryPurgeStore)
DUVRAN_JSON_BINDING(ProjectTelemetryPurge)
DUVRAN_JSON_BINDING(TelemetryPurgeStore)
DUVRAN_JSON_BINDING(TelemetryPurgeFault)
DUVRAN_JSON_BINDING(TelemetryPurgeErased)
DUVRAN_JSON_BINDING(TelemetryPurgeSpec)
DUVRAN_JSON_BINDING(TelemetryRetention)
DUVRAN_JSON_BINDING(TelemetryErasure)

}  // namespace duvran::contracts
