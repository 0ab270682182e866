// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/NameReference.h"
#include "contracts/api/Passwords.h"
#include "contracts/api/PlatformAuthority.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/api/PlatformHealth.h"
#include "contracts/api/PlatformSecrets.h"
#include "contracts/api/PlatformStorage.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

// Two of these records appear elsewhere under the same member name, platformAuthority:
// CertificateList holds a PlatformAuthorityView there, while CertificateSettings and
// CertificateSettingsWrite both hold PlatformAuthoritySettings. The list and the settings can thus
// change apart, but a change to PlatformAuthoritySettings alters the stored and the write shape of
// the certificate settings together. The records that contain them are bound in BindingsAC.cpp.
// The lines stand inside duvran::contracts because they pass bare type names, which are looked up
// from there.
DUVRAN_JSON_BINDING(NameReference)
DUVRAN_JSON_BINDING(NamingDeployment)
DUVRAN_JSON_BINDING(PasswordSet)
DUVRAN_JSON_BINDING(PasswordLinkTest)
DUVRAN_JSON_BINDING(PasswordResetLink)
DUVRAN_JSON_BINDING(PlatformAuthorityIssuedCertificate)
DUVRAN_JSON_BINDING(PlatformAuthorityRevokedCertificate)
DUVRAN_JSON_BINDING(PlatformAuthoritySpec)
DUVRAN_JSON_BINDING(PlatformAuthoritySettings)
DUVRAN_JSON_BINDING(PlatformAuthorityView)
DUVRAN_JSON_BINDING(PlatformMemory)
DUVRAN_JSON_BINDING(PlatformDisk)
DUVRAN_JSON_BINDING(PlatformLink)
DUVRAN_JSON_BINDING(PlatformPart)
DUVRAN_JSON_BINDING(PlatformSummary)
DUVRAN_JSON_BINDING(PlatformRouteTable)
DUVRAN_JSON_BINDING(PlatformGateway)
DUVRAN_JSON_BINDING(PlatformHealth)
DUVRAN_JSON_BINDING(PlatformSecretSpec)
DUVRAN_JSON_BINDING(PlatformSecretUse)
DUVRAN_JSON_BINDING(PlatformSecretStatus)
DUVRAN_JSON_BINDING(PlatformSecretWrite)
DUVRAN_JSON_BINDING(PlatformDataServer)
DUVRAN_JSON_BINDING(PlatformStoreUse)
DUVRAN_JSON_BINDING(PlatformMessageStorage)
DUVRAN_JSON_BINDING(PlatformStore)
DUVRAN_JSON_BINDING(PlatformBatches)
DUVRAN_JSON_BINDING(PlatformReceived)
DUVRAN_JSON_BINDING(PlatformSeriesCount)
DUVRAN_JSON_BINDING(PlatformSeries)

}  // namespace duvran::contracts
