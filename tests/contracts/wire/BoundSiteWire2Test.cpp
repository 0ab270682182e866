// The site wire messages of credentials and materials, endpoint invocation, record upload and the
// entity store, run records, forwarding and presence, checked against the rules all bindings share
// and named for the golden vectors; the lists of records they carry; and their two enumerations.
#include <type_traits>

#include "contracts/wire/CredentialsAndMaterials.h"
#include "contracts/wire/EndpointInvocation.h"
#include "contracts/wire/ForwardingMessages.h"
#include "contracts/wire/Presence.h"
#include "contracts/wire/RecordsAndEntityStore.h"
#include "contracts/wire/RunRecords.h"
#include "contracts/wire/WireTypes.h"

// clang-format off
DUVRAN_WIRE_TYPES(SiteWire2,
    // Credentials and materials.
    wire::CredentialsGetRequest, wire::CredentialsGetReply, wire::MaterialsGetRequest, wire::MaterialsGetReply,
    wire::MaterialsFileGetRequest, wire::MaterialsFileGetReply, wire::RcloneRemote,
    // Endpoint invocation.
    wire::InvokeRequest, wire::InvokeReply,
    // Record upload and the entity store.
    wire::RecordsPutRequest, wire::RecordsPutReply, wire::EsPut, wire::EsChange, wire::EsEntry,
    wire::StoreRetention,
    // Run records.
    wire::MftRun, wire::ScheduleRun,
    // Forwarding.
    wire::ForwardingCheckRequest, wire::ForwardingCheckAnswer, wire::ForwardingRevisionRequest,
    wire::ForwardingRevisionAnswer, wire::ForwardingNotice, wire::ForwardingStatus, wire::ForwardingCounter,
    // Presence.
    wire::PresenceValue, wire::NodePresence, wire::FrontDoorFault, wire::WithdrawalEntry)

DUVRAN_WIRE_LISTS(SiteWire2, wire::ForwardingCounter, wire::RcloneRemote)
// clang-format on

DUVRAN_BOUND_ENUMS(SiteWire2, wire::ForwardingState, wire::StoreRetentionState)

namespace duvran::contracts {

// The secrets travel as plain strings and have no text form, so no log or message can show them.
static_assert(std::is_same_v<decltype(wire::CredentialsGetReply::creds), std::optional<Secret>>);
static_assert(std::is_same_v<decltype(wire::MaterialsGetReply::ingestToken), std::optional<Secret>>);
static_assert(std::is_same_v<decltype(wire::ForwardingRevisionAnswer::copyToken), std::optional<Secret>>);

}  // namespace duvran::contracts
