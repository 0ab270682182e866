// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/HubKeys.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/api/IntegrationTemplate.h"
#include "contracts/api/Invocation.h"
#include "contracts/api/KameletUses.h"
#include "contracts/api/KeptHistory.h"
#include "contracts/api/Leadership.h"
#include "contracts/api/Members.h"
#include "contracts/api/Metrics.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

// Several names here differ by only a few letters yet are separate types, each with its own line:
// KameletUser and KameletUse, LeadershipChange and LeaderChange, InvokeEntry and InvokeEntries,
// MetricSummaryRow and MetricSummary. Check the full name when moving or removing a line, as a
// near match stays behind and is easily taken for the one that went. The certificate part of the
// installation settings, CertificateSettings and CertificateSettingsWrite, is bound in
// BindingsAC.cpp, because it has a header of its own.
DUVRAN_JSON_BINDING(SigningKeySpec)
DUVRAN_JSON_BINDING(ConsumerNameKeySpec)
DUVRAN_JSON_BINDING(SettingsSpec)
DUVRAN_JSON_BINDING(SettingsStatus)
DUVRAN_JSON_BINDING(SettingsWrite)
DUVRAN_JSON_BINDING(SiteAddress)
DUVRAN_JSON_BINDING(HubNetworksSpec)
DUVRAN_JSON_BINDING(IntegrationEditing)
DUVRAN_JSON_BINDING(IntegrationTemplateFile)
DUVRAN_JSON_BINDING(IntegrationTemplate)
DUVRAN_JSON_BINDING(InvokeBody)
DUVRAN_JSON_BINDING(InvokeEntry)
DUVRAN_JSON_BINDING(InvokeEntries)
DUVRAN_JSON_BINDING(InvokeReply)
DUVRAN_JSON_BINDING(KameletUser)
DUVRAN_JSON_BINDING(KameletUse)
DUVRAN_JSON_BINDING(LocalKamelet)
DUVRAN_JSON_BINDING(KeptHistory)
DUVRAN_JSON_BINDING(LeadershipLock)
DUVRAN_JSON_BINDING(LeadershipChange)
DUVRAN_JSON_BINDING(LeaderChange)
DUVRAN_JSON_BINDING(Leadership)
DUVRAN_JSON_BINDING(MemberSpec)
DUVRAN_JSON_BINDING(MemberWrite)
DUVRAN_JSON_BINDING(MetricSeries)
DUVRAN_JSON_BINDING(MetricSummaryRow)
DUVRAN_JSON_BINDING(MetricSummary)
DUVRAN_JSON_BINDING(MetricChart)
DUVRAN_JSON_BINDING(MetricMetadata)
DUVRAN_JSON_BINDING(MetricNames)

}  // namespace duvran::contracts
