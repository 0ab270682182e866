// The site wire messages of an agent's hello, sync, runtime specs, status and leadership reports,
// checked against the rules all bindings share and named for the golden vectors; and the lists of
// records they carry, against the rules of a wire list.
#include "contracts/wire/WireTypes.h"

#include "contracts/wire/AgentHello.h"
#include "contracts/wire/AgentStatus.h"
#include "contracts/wire/Leadership.h"
#include "contracts/wire/RuntimeSpec.h"
#include "contracts/wire/SiteSync.h"

// clang-format off
DUVRAN_WIRE_TYPES(SiteWire,
    // Hello.
    wire::HelloRequest, wire::HelloReply, wire::AgentConfig, wire::RuntimeInfo,
    // Sync and the notices beside it.
    wire::SyncRequest, wire::SyncReply, wire::Desired, wire::LaunchDefaults, wire::Poke, wire::Revoke,
    wire::RemovedDeployment,
    // Runtime specs.
    wire::RuntimeSpec,
    // Status reports.
    wire::AgentStatus, wire::RuntimeStatus, wire::RuntimeMemory, wire::SiteTelemetry, wire::SiteTelemetrySignal,
    // Leadership.
    wire::Leadership, wire::LeadershipLock, wire::LeadershipChange)

DUVRAN_WIRE_LISTS(SiteWire,
    wire::LeadershipChange, wire::LeadershipLock, wire::RuntimeMemory, wire::RuntimeSpec, wire::RuntimeStatus,
    wire::SiteTelemetrySignal)
// clang-format on
