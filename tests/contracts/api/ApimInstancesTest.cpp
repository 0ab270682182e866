// The JSON forms of the reports on the platform's API-gateway instances and of the entrances of the
// hub's instances: values always written, the one member a table must have, and numbers given as
// text.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/ApimInstances.h"
#include "contracts/api/Page.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// The text of a time that was not given. It is a macro so that the compiler can join it with the
// raw literals around it.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

TEST(ApimInstanceReport, ReadsAndWritesBack) {
    // at and online are not optional: the empty object writes both, and null for either is
    // refused. The nested status behaves alike, since {} comes back with its flag and count filled
    // in. The unknown zz is dropped even when both sets are lenient. One table without gatewayUid
    // refuses the whole report, though the table before it is complete.
    Check({
        {"empty", Reread<ApimInstanceReport>, "{}", kLenient, kStrict,
         R"({"at":")" ZERO_TIME R"(","online":false})"},
        {"null online", Reread<ApimInstanceReport>, R"({"online":null})", kLenient, kStrict, kRefused},
        {"null time", Reread<ApimInstanceReport>, R"({"at":null})", kLenient, kStrict, kRefused},
        {"a hub instance", Reread<ApimInstanceReport>,
         R"({"zz":1,"status":{},"behind":[],"online":true,"at":"2026-01-05T10:00:00+01:00","node":"n1",)"
         R"("name":"hub-1"})",
         kLenient, kLenient,
         R"({"name":"hub-1","node":"n1","at":"2026-01-05T10:00:00+01:00","online":true,"behind":[],)"
         R"("status":{"limitsCountedAlone":false,"requestsWithoutCaller":0}})"},
        {"a site instance whose agent is gone", Reread<ApimInstanceReport>,
         R"({"agentId":"a1","behind":[{"hostname":"h","current":"3","revision":2,"gateway":"g"}]})", kLenient,
         kStrict,
         R"({"agentId":"a1","at":")" ZERO_TIME
         R"(","online":false,"behind":[{"gateway":"g","revision":2,"current":3,"hostname":"h"}]})"},
        {"table without the gateway's uid", Reread<ApimInstanceReport>,
         R"({"status":{"tables":[{"gateway":"g","gatewayUid":"gu"},{"gateway":"h","revision":1}]}})",
         kLenient, kStrict, kRefused},
        {"behind not a list", Reread<ApimInstanceReport>, R"({"behind":{}})", kLenient, kStrict, kRefused},
    });
}

TEST(ApimInstanceStatus, ReadsAndWritesBack) {
    // 9007199254740993 is 2 to the power of 53 plus 1, the first whole number a double cannot
    // hold; it would come back ending in 992. The row passes only if the count is read from its
    // text without that detour. In the full row a table's gatewayUid is null, which a strict read
    // accepts and the output leaves out.
    Check({
        {"without build time and site telemetry", Reread<ApimInstanceStatus>, R"({"buildVersion":"1.2"})",
         kLenient, kStrict, R"({"buildVersion":"1.2","limitsCountedAlone":false,"requestsWithoutCaller":0})"},
        {"null count", Reread<ApimInstanceStatus>, R"({"requestsWithoutCaller":null})", kLenient, kStrict,
         kRefused},
        {"count as text", Reread<ApimInstanceStatus>, R"({"requestsWithoutCaller":"9007199254740993"})",
         kLenient, kStrict, R"({"limitsCountedAlone":false,"requestsWithoutCaller":9007199254740993})"},
        {"count not a number", Reread<ApimInstanceStatus>, R"({"requestsWithoutCaller":"many"})", kLenient,
         kStrict, kRefused},
        {"every member in order", Reread<ApimInstanceStatus>,
         R"({"siteTelemetry":{"maxBytes":1},"buildTime":"2026-01-01T00:00:00+00:00","requestsWithoutCaller":4,)"
         R"("limitsCountedAlone":true,"lastErrorAt":"2026-01-05T10:00:00+00:00","lastError":"e",)"
         R"("certificates":[{"renewFrom":"2026-02-01T00:00:00+00:00","notAfter":"2026-03-01T00:00:00+00:00",)"
         R"("fingerprint":"f","hostname":"h"}],"tables":[{"refused":"r","revision":"12","gatewayUid":null,)"
         R"("gateway":"g"}],"entrances":[{"callerAddressKnown":true,"address":"0.0.0.0:443","name":"lan"}],)"
         R"("buildVersion":"1.2"})",
         kStrict, kStrict,
         R"({"buildVersion":"1.2","entrances":[{"name":"lan","address":"0.0.0.0:443","callerAddressKnown":true}],)"
         R"("tables":[{"gateway":"g","revision":12,"refused":"r"}],"certificates":[{"hostname":"h",)"
         R"("fingerprint":"f","notAfter":"2026-03-01T00:00:00+00:00","renewFrom":"2026-02-01T00:00:00+00:00"}],)"
         R"("lastError":"e","lastErrorAt":"2026-01-05T10:00:00+00:00","limitsCountedAlone":true,)"
         R"("requestsWithoutCaller":4,"buildTime":"2026-01-01T00:00:00+00:00","siteTelemetry":{"maxBytes":1}})"},
    });
}

TEST(ApimInstanceTable, MustNameItsGatewaysUid) {
    // gatewayUid must be present, but its value may be null: the rule is about the name, not the
    // value. GatewayUid satisfies it in a lenient read and fails in a strict one. revision may
    // come as text, so "12" is written as 12, and it is written as 0 when left out.
    Check({
        {"revision as text", Reread<ApimInstanceTable>,
         R"({"gateway":"g","gatewayUid":"gu","revision":"12"})", kLenient, kStrict,
         R"({"gateway":"g","gatewayUid":"gu","revision":12})"},
        {"null uid counts as present", Reread<ApimInstanceTable>, R"({"gatewayUid":null})", kLenient, kStrict,
         R"({"revision":0})"},
        {"uid in capitals leniently", Reread<ApimInstanceTable>, R"({"GatewayUid":"gu"})", kLenient, kStrict,
         R"({"gatewayUid":"gu","revision":0})"},
        {"uid in capitals strictly", Reread<ApimInstanceTable>, R"({"GatewayUid":"gu"})", kStrict, kStrict,
         kRefused},
        {"without uid", Reread<ApimInstanceTable>, R"({"gateway":"g","refused":"r"})", kLenient, kStrict,
         kRefused},
    });
    const auto page = DuvranJson::Read<Page<ApimInstanceReport>>(
        R"({"items":[{"status":{"tables":[{"gateway":"g","gatewayUid":null,"revision":"12"}]}}]})", kLenient);
    ASSERT_TRUE(page.items);
    ASSERT_EQ(page.items->size(), 1u);
    // The input fills each level of this chain. The arrows do not check for an empty optional, so
    // a change to the JSON above has to keep the item, its status and the tables in place; only
    // value() would throw for a null table.
    const auto& table = page.items->front()->status->tables->front().value();
    EXPECT_EQ(table.gatewayUid, std::nullopt);
    EXPECT_EQ(table.revision, 12);
    // The table without a uid is in the second item, and the first item is readable. The read must
    // still fail as a whole and not return a page with the readable part.
    EXPECT_THROW(DuvranJson::Read<Page<ApimInstanceReport>>(
                     R"({"items":[{"name":"a"},{"status":{"tables":[{"gateway":"g"}]}}]})", kLenient),
                 json::JsonError);
}

TEST(ApimEntrance, ReadsAndWritesBack) {
    constexpr const char* other = R"({"zz":1,"name":"lan"})";
    // Unlike the instance report, an entrance keeps unknown members: zz survives a lenient read
    // and write and is placed after the declared members. A strict write drops it, and a strict
    // read refuses it. callerAddressKnown is written as false when it was left out, but null does
    // not count as left out and is refused.
    Check({
        {"name only", Reread<ApimEntrance>, R"({"name":"lan"})", kLenient, kStrict,
         R"({"name":"lan","callerAddressKnown":false})"},
        {"unknown member kept leniently", Reread<ApimEntrance>, other, kLenient, kLenient,
         R"({"name":"lan","callerAddressKnown":false,"zz":1})"},
        {"unknown member lost strictly", Reread<ApimEntrance>, other, kLenient, kStrict,
         R"({"name":"lan","callerAddressKnown":false})"},
        {"refused strictly", Reread<ApimEntrance>, other, kStrict, kStrict, kRefused},
        {"in order", Reread<ApimEntrance>,
         R"({"callerAddressKnown":true,"addresses":["0.0.0.0:8443"],"name":"lan"})", kStrict, kStrict,
         R"({"name":"lan","addresses":["0.0.0.0:8443"],"callerAddressKnown":true})"},
        {"null flag", Reread<ApimEntrance>, R"({"callerAddressKnown":null})", kLenient, kStrict, kRefused},
    });
}

#undef ZERO_TIME

}  // namespace
}  // namespace duvran::contracts
