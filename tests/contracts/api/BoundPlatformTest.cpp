// The platform settings and forwarding records, checked against the rules all bindings share (see
// BoundTypes.h); the lists of them that keep a null element; and their enumerations.
#include "contracts/BoundTypes.h"

#include <string>
#include <string_view>

#include "contracts/api/Document.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformHealth.h"
#include "contracts/api/PlatformSecrets.h"
#include "contracts/api/PlatformStorage.h"
#include "contracts/api/TelemetryForwarding.h"
#include "contracts/api/TelemetryPurge.h"
#include "contracts/api/TelemetryRetention.h"

// clang-format off
DUVRAN_BOUND_TYPES(Platform,
    // Installation settings and the allowed-networks check.
    SettingsSpec, SettingsStatus, SettingsWrite, SiteAddress, HubNetworksSpec,
    Document<SettingsSpec>, Document<HubNetworksSpec>,
    // The health report, storage figures, received batches and series.
    PlatformHealth, PlatformPart, PlatformMemory, PlatformDisk, PlatformLink, PlatformSummary, PlatformGateway,
    PlatformRouteTable, PlatformMessageStorage, PlatformDataServer, PlatformStoreUse, PlatformStore,
    PlatformReceived, PlatformBatches, PlatformSeries, PlatformSeriesCount,
    // Telemetry forwarding and its status.
    TelemetryForwardingSpec, ForwardingAudit, ForwardingEffective, ForwardingStatusReply, ForwarderReport,
    ForwardingStatus, ForwardingCounter, Document<TelemetryForwardingSpec>,
    // Platform secrets.
    PlatformSecretSpec, PlatformSecretStatus, PlatformSecretUse, PlatformSecretWrite,
    Document<PlatformSecretSpec>, Page<Document<PlatformSecretSpec>>,
    // Purges, retention and the erasure preview.
    ProjectTelemetryPurge, ProjectTelemetryPurgeStore, ProjectTelemetryPurged, TelemetryPurgeSpec,
    TelemetryPurgeStore, TelemetryPurgeFault, TelemetryPurgeErased, TelemetryErasure, TelemetryRetention,
    Document<TelemetryPurgeSpec>)
// clang-format on

DUVRAN_BOUND_ARRAYS(Platform, ForwarderReport, ForwardingCounter, SiteAddress)

DUVRAN_BOUND_ENUMS(Platform, ForwardingState, RetentionState, TelemetryPurgeFaultKind, TelemetryPurgeState,
                   TelemetryPurgeStoreState)

namespace duvran::contracts {
namespace {

template <class T>
using NullKeepingList = std::optional<std::vector<std::optional<T>>>;

// The records whose lists keep a null element as null, as the hub's arrays may hold one.
using NullKeepingElements =
    ::testing::Types<PlatformPart, PlatformLink, PlatformGateway, PlatformRouteTable, PlatformDataServer,
                     PlatformStore, PlatformStoreUse, PlatformBatches, PlatformSeriesCount,
                     ProjectTelemetryPurgeStore, TelemetryPurgeStore, PlatformSecretUse>;

template <class... T>
bool ListNullKeepingArrays(::testing::Types<T...>*) {
    (ListedBoundTypes().insert("array of " + BoundTypeName<T>::Get()), ...);
    return true;
}
[[maybe_unused]] const bool nullKeepingListed =
    ListNullKeepingArrays(static_cast<NullKeepingElements*>(nullptr));

template <class T>
class NullKeepingArray : public ::testing::Test {};
TYPED_TEST_SUITE(NullKeepingArray, NullKeepingElements);

TYPED_TEST(NullKeepingArray, NullElementsStayAndTheRestGoThroughTheRecordsBinding) {
    using List = NullKeepingList<TypeParam>;
    const auto empty = DuvranJson::Read<List>("[]", DuvranJson::Lenient);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(DuvranJson::Read<List>("null", DuvranJson::Lenient), std::nullopt);
    const auto two = DuvranJson::Read<List>("[null,{}]", DuvranJson::Lenient);
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[0], std::nullopt);
    EXPECT_EQ((*two)[1], TypeParam{});
    EXPECT_EQ(DuvranJson::Write(two, DuvranJson::Strict),
              "[null," + DuvranJson::Write(TypeParam{}, DuvranJson::Strict) + "]");
    for (const char* refused : {"{}", "[1]", "[[]]"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<List>(refused, DuvranJson::Lenient), json::JsonError);
    }
}

}  // namespace
}  // namespace duvran::contracts
