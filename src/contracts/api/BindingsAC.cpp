// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/ApimInstances.h"
#include "contracts/api/ApplyResult.h"
#include "contracts/api/AuditFrom.h"
#include "contracts/api/BreakGlassWindow.h"
#include "contracts/api/CamelLines.h"
#include "contracts/api/CertificateAuthorities.h"
#include "contracts/api/CertificateList.h"
#include "contracts/api/CertificateSettings.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

// Every record here is described in its header by BOOST_DESCRIBE_STRUCT, which names its members,
// and marked DUVRAN_JSON_BOUND_ONCE; a new member goes into that description, while a new record
// also takes a line here. Only the records are listed, not wrappers such as the vector of optional
// rows that ApplyResult::RowsOf reads. Some hold records bound in other files: AcmeAccountSpec has
// a CertificateClaim (BindingsCD.cpp), CertificateList has DnsConnection rows (BindingsDH.cpp) and
// a PlatformAuthorityView (BindingsNP.cpp).
DUVRAN_JSON_BINDING(ApimEntrance)
DUVRAN_JSON_BINDING(ApimInstanceEntrance)
DUVRAN_JSON_BINDING(ApimInstanceTable)
DUVRAN_JSON_BINDING(ApimInstanceCertificate)
DUVRAN_JSON_BINDING(ApimInstanceBehind)
DUVRAN_JSON_BINDING(ApimInstanceStatus)
DUVRAN_JSON_BINDING(ApimInstanceReport)
DUVRAN_JSON_BINDING(NextStart)
DUVRAN_JSON_BINDING(ApplyResult)
DUVRAN_JSON_BINDING(AuditFromRequest)
DUVRAN_JSON_BINDING(AuditFromResult)
DUVRAN_JSON_BINDING(BreakGlassWindow)
DUVRAN_JSON_BINDING(CamelLine)
DUVRAN_JSON_BINDING(CamelLines)
DUVRAN_JSON_BINDING(VersionCreate)
DUVRAN_JSON_BINDING(AcmeAccountSpec)
DUVRAN_JSON_BINDING(ExternalAccountBinding)
DUVRAN_JSON_BINDING(CustomerAuthority)
DUVRAN_JSON_BINDING(CustomerAuthorityRequest)
DUVRAN_JSON_BINDING(CustomerAuthorityView)
DUVRAN_JSON_BINDING(ManagedCertificate)
DUVRAN_JSON_BINDING(HostnameCertificateState)
DUVRAN_JSON_BINDING(AffectedCertificate)
DUVRAN_JSON_BINDING(DnsConnectionRemovePlan)
DUVRAN_JSON_BINDING(CertificateList)
DUVRAN_JSON_BINDING(UploadedCertificate)
DUVRAN_JSON_BINDING(CertificateUpload)
DUVRAN_JSON_BINDING(ClientCertificateAuthority)
DUVRAN_JSON_BINDING(CertificateSettings)
DUVRAN_JSON_BINDING(CertificateSettingsWrite)

}  // namespace duvran::contracts
