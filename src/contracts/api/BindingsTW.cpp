// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/api/TopErrors.h"
#include "contracts/api/Traces.h"
#include "contracts/api/UserEmail.h"
#include "contracts/api/Users.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/json/JsonBinding.h"

namespace duvran::contracts {

DUVRAN_JSON_BINDING(TopError)
DUVRAN_JSON_BINDING(TopErrors)
DUVRAN_JSON_BINDING(TraceRow)
DUVRAN_JSON_BINDING(TracePage)
DUVRAN_JSON_BINDING(SpanRow)
DUVRAN_JSON_BINDING(TraceSpans)
DUVRAN_JSON_BINDING(UserEmail)
DUVRAN_JSON_BINDING(ExternalLogin)
DUVRAN_JSON_BINDING(UserSpec)
DUVRAN_JSON_BINDING(UserRow)
DUVRAN_JSON_BINDING(UserWrite)
DUVRAN_JSON_BINDING(UserEdit)
DUVRAN_JSON_BINDING(UserClaimValue)
DUVRAN_JSON_BINDING(UserClaims)
DUVRAN_JSON_BINDING(VersionInfo)
DUVRAN_JSON_BINDING(SessionView)
DUVRAN_JSON_BINDING(WhoAmI)

}  // namespace duvran::contracts
