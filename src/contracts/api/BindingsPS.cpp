// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/Problem.h"
#include "contracts/api/Providers.h"
#include "contracts/api/Readers.h"
#include "contracts/api/RecordAddress.h"
#include "contracts/api/RecordOwner.h"
#include "contracts/api/RecordRename.h"
#include "contracts/api/RelatedEntities.h"
#include "contracts/api/ResolvedConfiguration.h"
#include "contracts/api/Roles.h"
#include "contracts/api/RuntimeSpec.h"
#include "contracts/api/SearchResult.h"
#include "contracts/api/ShowingNotice.h"
#include "contracts/api/SignIn.h"
#include "contracts/api/SiteTelemetry.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

// Here too a record follows its header, so MappingSpec, EventPublisher and TotpSignIn stand among
// headers that start with P, R and S. Some have relatives in other files that are types of their
// own: SecretWrite is not PlatformSecretWrite (BindingsNP.cpp), and RuntimeSpec is neither
// RuntimeInfo nor RuntimeStatus (BindingsAA.cpp). A change to one leaves the JSON of the others as
// it was. The macro gets only the type's name, so a renamed record needs its line here changed as
// well.
DUVRAN_JSON_BINDING(Problem)
DUVRAN_JSON_BINDING(ProviderSpec)
DUVRAN_JSON_BINDING(MappingSpec)
DUVRAN_JSON_BINDING(MappingWrite)
DUVRAN_JSON_BINDING(MappedGrant)
DUVRAN_JSON_BINDING(ReaderRow)
DUVRAN_JSON_BINDING(ReaderReset)
DUVRAN_JSON_BINDING(RecordAddress)
DUVRAN_JSON_BINDING(RecordOwner)
DUVRAN_JSON_BINDING(EventPublisher)
DUVRAN_JSON_BINDING(RecordRename)
DUVRAN_JSON_BINDING(RelatedEntity)
DUVRAN_JSON_BINDING(RelatedEntities)
DUVRAN_JSON_BINDING(ResolvedEntry)
DUVRAN_JSON_BINDING(ResolvedConfiguration)
DUVRAN_JSON_BINDING(SecretWrite)
DUVRAN_JSON_BINDING(RoleSpec)
DUVRAN_JSON_BINDING(RuntimeSpec)
DUVRAN_JSON_BINDING(SearchHit)
DUVRAN_JSON_BINDING(SearchResult)
DUVRAN_JSON_BINDING(ShowingNotice)
DUVRAN_JSON_BINDING(SignInProvider)
DUVRAN_JSON_BINDING(SignInOptions)
DUVRAN_JSON_BINDING(PasswordSignIn)
DUVRAN_JSON_BINDING(TotpSignIn)
DUVRAN_JSON_BINDING(SignInResult)
DUVRAN_JSON_BINDING(SessionCheck)
DUVRAN_JSON_BINDING(SiteTelemetrySignal)
DUVRAN_JSON_BINDING(SiteTelemetry)

}  // namespace duvran::contracts
