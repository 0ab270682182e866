// The record types of the envelopes, the shared value records and the transfer types of the command
// line's core, checked against the rules all bindings share (see BoundTypes.h); the arrays of shared
// value records that specs carry, and the bound enumerations.
#include "BoundTypes.h"

#include "contracts/api/ApiError.h"
#include "contracts/api/Document.h"
#include "contracts/api/FileRef.h"
#include "contracts/api/Invocation.h"
#include "contracts/api/NameReference.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/api/Renamed.h"
#include "contracts/api/SourceListing.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/records/Actor.h"
#include "contracts/records/AuditRecord.h"
#include "contracts/records/Capability.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/Credential.h"
#include "contracts/records/DeliverySettings.h"
#include "contracts/records/Grant.h"
#include "contracts/records/JvmSettings.h"
#include "contracts/records/LimitPartition.h"
#include "contracts/records/OriginRef.h"
#include "contracts/records/RateLimit.h"
#include "contracts/records/ReadStart.h"
#include "contracts/records/RecordRef.h"
#include "contracts/records/RouteUse.h"
#include "contracts/records/UpstreamAuth.h"
#include "contracts/specs/DesiredState.h"
#include "contracts/specs/NoticeLevel.h"
#include "contracts/specs/WhenHubUnreachable.h"

// clang-format off
DUVRAN_BOUND_TYPES(Core,
    // Envelopes and the error body.
    Document<json::Value>, Page<json::Value>, Page<AuditRecord>, Renamed<json::Value>, ApiError,
    NameReference, NamingDeployment,
    // Source uploads.
    BlobState, FileRef, RouteFileText, SourceListing,
    // The platform authority the login probes.
    PlatformAuthorityView,
    // Shared value records.
    Actor, AuditRecord, BoundGrant, Capability, CertificateCredential, ConnectionOptions, Credential,
    DeliverySettings, Grant, JvmSettings, LimitPartition, OidcCredential, OriginRef, RateLimit, ReadStart,
    RecordRef, RoutePublish, RouteRead, RouteStore, RouteUse, UpstreamAuth,
    // Transfer types the command line's core reads.
    VersionInfo)
// clang-format on

DUVRAN_BOUND_ARRAYS(Core, BoundGrant, Capability, Grant, ReadStart, RoutePublish, RouteRead, RouteStore,
                    Document<json::Value>)

DUVRAN_BOUND_ENUMS(Core, DesiredState, NoticeLevel, ProducerSupport, WhenHubUnreachable)
