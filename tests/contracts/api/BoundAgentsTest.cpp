// The agent records, their documents and pages, checked against the rules all bindings share (see
// BoundTypes.h); their enumerations; and the lists of them, which replies carry as members, against
// the rules of a list.
// LaunchDefaults is on the specs' list, which checks it.
#include "contracts/BoundTypes.h"

#include "contracts/api/AgentBodies.h"
#include "contracts/api/AgentDesired.h"
#include "contracts/api/AgentDiff.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/AgentStatus.h"
#include "contracts/api/Document.h"
#include "contracts/api/FleetDeployment.h"
#include "contracts/api/Leadership.h"
#include "contracts/api/Page.h"
#include "contracts/api/RuntimeSpec.h"
#include "contracts/api/SiteTelemetry.h"

// clang-format off
DUVRAN_BOUND_TYPES(Agents,
    // The agent document, its page and its presence.
    AgentSpec, Document<AgentSpec>, Page<Document<AgentSpec>>, AgentEntrance, RuntimeInfo, AgentPresenceStatus,
    // Enrolment, edit and re-issue bodies and the site bundle.
    AgentEnrolment, AgentEdit, AgentReissue, AgentBundle,
    // Desired state and drift.
    AgentDesiredView, Desired, DesiredRuntimeDetail, RuntimeSpec, AgentDiff, AgentDiffRow,
    // Status reports.
    AgentStatus, RuntimeStatus, RuntimeMemory, SiteTelemetry, SiteTelemetrySignal,
    // Leadership and fleet rows.
    Leadership, LeadershipLock, LeadershipChange, LeaderChange, FleetDeployment, FleetRuntime,
    Page<FleetDeployment>)
// clang-format on

DUVRAN_BOUND_ENUMS(Agents, RuntimeState, StopDeadlineSource, LeadershipRole, LockStoreState,
                   LeadershipChangeKind)

namespace duvran::contracts {
namespace {

template <class L>
class BoundAgentList : public ::testing::Test {};
using AgentLists =
    ::testing::Types<ArrayOf<AgentDiffRow>, ArrayOf<AgentEntrance>, ArrayOf<DesiredRuntimeDetail>,
                     ArrayOf<FleetRuntime>, ArrayOf<LeaderChange>, ArrayOf<LeadershipChange>,
                     ArrayOf<LeadershipLock>, ArrayOf<RuntimeMemory>, ArrayOf<RuntimeSpec>,
                     ArrayOf<RuntimeStatus>, ArrayOf<SiteTelemetrySignal>>;
TYPED_TEST_SUITE(BoundAgentList, AgentLists);
[[maybe_unused]] const bool agentListsListed = ListBoundTypes(static_cast<AgentLists*>(nullptr));

TYPED_TEST(BoundAgentList, ElementsInOrderAndUnknownMembersRefusedStrictly) {
    using Element = typename TypeParam::value_type::value_type;
    EXPECT_TRUE(DuvranJson::Read<TypeParam>("[]", DuvranJson::Lenient).empty());
    EXPECT_EQ(DuvranJson::Write(TypeParam{}, DuvranJson::Strict), "[]");
    const std::string two = "[" + DuvranJson::Write(Element{}, DuvranJson::Strict) + "," +
                            DuvranJson::Write(Element{}, DuvranJson::Strict) + "]";
    if constexpr (kHasMustAppear<Element>) {
        // An element that lacks a member it must have fails the whole list.
        EXPECT_THROW(DuvranJson::Read<TypeParam>(two, DuvranJson::Lenient), json::JsonError);
    } else {
        EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<TypeParam>(two, DuvranJson::Strict), DuvranJson::Strict),
                  two);
    }
    EXPECT_THROW(DuvranJson::Read<TypeParam>(R"([{},{"zzUnknown":1}])", DuvranJson::Strict), json::JsonError);
    // A null element is an absent one, and is written back as null.
    const auto withNull = DuvranJson::Read<TypeParam>("[null]", DuvranJson::Lenient);
    ASSERT_EQ(withNull.size(), 1u);
    EXPECT_EQ(withNull[0], std::nullopt);
    EXPECT_EQ(DuvranJson::Write(withNull, DuvranJson::Strict), "[null]");
    for (const char* refused : {"{}", "[1]"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<TypeParam>(refused, DuvranJson::Lenient), json::JsonError);
    }
}

}  // namespace
}  // namespace duvran::contracts
