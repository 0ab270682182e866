// The events and data transfer types, checked against the rules all bindings share (see
// BoundTypes.h), and the arrays and maps of them that replies carry.
#include "contracts/BoundTypes.h"

#include "contracts/api/Channels.h"
#include "contracts/api/DeadLetter.h"
#include "contracts/api/EntityStore.h"
#include "contracts/api/EventPurge.h"
#include "contracts/api/Invocation.h"
#include "contracts/api/KeptHistory.h"
#include "contracts/api/Page.h"
#include "contracts/api/Readers.h"
#include "contracts/api/RecordAddress.h"
#include "contracts/api/RecordOwner.h"
#include "contracts/api/RecordRename.h"
#include "contracts/api/RelatedEntities.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/api/StreamState.h"

// clang-format off
DUVRAN_BOUND_TYPES(Events,
    // Channels and what an integration's routes touch.
    ChannelRow, Page<ChannelRow>, ChannelUse, IntegrationChannels,
    // Stored events, their owners and publishers, purges and record addresses.
    StoredEvent, Page<StoredEvent>, RecordOwner, EventPublisher, EventPurge, EventsPurged, RecordAddress,
    // Streams, dead letters and readers.
    StreamState, Page<StreamState>, StreamOwner, DeadLetter, Page<DeadLetter>, DeadLetterFilter, ReaderRow,
    Page<ReaderRow>, ReaderReset,
    // The entity store and retention previews.
    EsEntry, Page<EsEntry>, EsRevision, EntityStorePolicyUsage, Page<EntityStorePolicyUsage>, StoreErasure,
    // Invocations.
    InvokeBody, InvokeEntries, InvokeEntry, InvokeReply,
    // Kept history, related entities and the rename body.
    KeptHistory, RelatedEntities, RelatedEntity, RecordRename)
// clang-format on

DUVRAN_BOUND_ARRAYS(Events, DeadLetter, EsRevision, InvokeEntry, KeptHistory, ReaderReset, RelatedEntity,
                    StoredEvent, StoreErasure)

DUVRAN_BOUND_MAPS(Events, json::OrderedMap<std::optional<ChannelUse>>)

namespace duvran::contracts {
namespace {

// The environments of an integration's channel use: keys as the reply spells them, in its order.
TEST(BoundEvents, MapOfChannelUses) {
    constexpr const char* kTwo = R"({"Dev":{},"dev":{"version":"1.0.0"}})";
    const auto uses =
        DuvranJson::Read<json::OrderedMap<std::optional<ChannelUse>>>(kTwo, DuvranJson::Lenient);
    ASSERT_EQ(uses.size(), 2u);
    ASSERT_TRUE(uses.Find("dev") && *uses.Find("dev"));
    EXPECT_EQ((*uses.Find("dev"))->version, "1.0.0");
    EXPECT_EQ(DuvranJson::Write(uses, DuvranJson::Strict), kTwo);
    EXPECT_TRUE(
        DuvranJson::Read<json::OrderedMap<std::optional<ChannelUse>>>("{}", DuvranJson::Lenient).empty());
}

}  // namespace
}  // namespace duvran::contracts
