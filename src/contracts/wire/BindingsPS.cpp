// The JSON bindings of the records declared in the headers below, compiled once here rather than
// in every file that reads or writes one of them.

#include "contracts/json/JsonBinding.h"
#include "contracts/wire/Presence.h"
#include "contracts/wire/RecordsAndEntityStore.h"
#include "contracts/wire/RunRecords.h"
#include "contracts/wire/RuntimeSpec.h"
#include "contracts/wire/SiteSync.h"

namespace duvran::contracts::wire {

DUVRAN_JSON_BINDING(PresenceValue)
DUVRAN_JSON_BINDING(FrontDoorFault)
DUVRAN_JSON_BINDING(NodePresence)
DUVRAN_JSON_BINDING(WithdrawalEntry)
DUVRAN_JSON_BINDING(RecordsPutRequest)
DUVRAN_JSON_BINDING(RecordsPutReply)
DUVRAN_JSON_BINDING(EsPut)
DUVRAN_JSON_BINDING(EsChange)
DUVRAN_JSON_BINDING(EsEntry)
DUVRAN_JSON_BINDING(StoreRetention)
DUVRAN_JSON_BINDING(MftRun)
DUVRAN_JSON_BINDING(ScheduleRun)
DUVRAN_JSON_BINDING(RuntimeSpec)
DUVRAN_JSON_BINDING(Desired)
DUVRAN_JSON_BINDING(SyncRequest)
DUVRAN_JSON_BINDING(SyncReply)
DUVRAN_JSON_BINDING(Poke)
DUVRAN_JSON_BINDING(Revoke)
DUVRAN_JSON_BINDING(RemovedDeployment)
DUVRAN_JSON_BINDING(LaunchDefaults)

}  // namespace duvran::contracts::wire
