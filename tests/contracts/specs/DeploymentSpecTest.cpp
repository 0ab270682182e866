/*
 * Checks the deployment record, the running status attached to its document, and the record of
 * deleted ids. Tables of JSON cases cover reading and writing back, and smaller tests look into
 * the parsed objects where the written text alone could hide a difference. A status is read as
 * part of its document and then fetched through StatusAs, so a bad status object fails the
 * document read, while a status of another JSON type gives no record.
 */
#include "contracts/specs/DeploymentSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"
#include "StatusCases.h"
#include "contracts/specs/DeletedRecordsStatus.h"

namespace duvran::contracts {
namespace {

// What a spec without the three always-written members writes them as.
#define ZERO_MOMENT "0001-01-01T00:00:00+00:00"
// These macros are string literals, so the compiler joins them with the raw strings next to them
// into one expected text.
#define UNKNOWN_HEAD R"("state":"unknown")"
// Kept apart from the state because variableOverrides and previousVersion are written between the
// two. Where deployedBy is present it comes between these two members, so that case spells them
// out instead.
#define BOOKKEEPING R"("deployedAt":")" ZERO_MOMENT R"(","restartNonce":0)"

TEST(DeploymentSpec, ReadsAndWritesBack) {
    // The three members that are written without being given refuse null; the others read null as
    // absent. The nonce 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold,
    // so it would come back changed if it passed through one. Numbers also select named choices:
    // state 2 is "stopped" and whenHubUnreachable 1 is "standDown". In the stored spec the members
    // arrive in reverse and leave in declaration order.
    const SpecCase cases[] = {
        {"empty object wants an unknown state", "{}", "{" UNKNOWN_HEAD "," BOOKKEEPING "}"},
        {"state as its number", R"({"state":2})",
         R"({"state":"stopped","deployedAt":"0001-01-01T00:00:00+00:00","restartNonce":0})"},
        {"state as a word in any case", R"({"STATE":" Started "})", R"({"state":"started",)" BOOKKEEPING "}"},
        {"a word that names no state fails", R"({"state":"paused"})", nullptr},
        {"null state fails", R"({"state":null})", nullptr},
        {"null restart nonce fails", R"({"restartNonce":null})", nullptr},
        {"null deployment moment fails", R"({"deployedAt":null})", nullptr},
        {"a word that names no choice fails", R"({"whenHubUnreachable":"wait"})", nullptr},
        {"nonce from its text", R"({"restartNonce":"9007199254740993"})",
         "{" UNKNOWN_HEAD R"(,"deployedAt":")" ZERO_MOMENT R"(","restartNonce":9007199254740993})"},
        {"false singleton is a choice", R"({"singleton":false})",
         "{" UNKNOWN_HEAD "," BOOKKEEPING R"(,"singleton":false})"},
        {"overrides keep keys without values", R"({"variableOverrides":{"a":null,"b":"1"}})",
         "{" UNKNOWN_HEAD R"(,"variableOverrides":{"a":null,"b":"1"},)" BOOKKEEPING "}"},
        {"nulls elsewhere read as absent",
         R"({"version":null,"variableOverrides":null,"previousVersion":null,"deployedBy":null,"jvm":null,)"
         R"("trustedCertificates":null,"singleton":null,"whenHubUnreachable":null,"delivery":null,"reads":null})",
         "{" UNKNOWN_HEAD "," BOOKKEEPING "}"},
        {"stored spec in declaration order",
         R"({"reads":[{"consumer":"c","address":null}],"delivery":{"retries":3},"whenHubUnreachable":1,)"
         R"("singleton":true,"trustedCertificates":[],"jvm":{"options":["-Xmx1g"]},"restartNonce":"4",)"
         R"("deployedBy":"user:u1","deployedAt":"2024-05-01T12:15:00+02:00","previousVersion":"1.0.0",)"
         R"("variableOverrides":{},"state":"started","version":"1.1.0"})",
         R"({"version":"1.1.0","state":"started","variableOverrides":{},"previousVersion":"1.0.0",)"
         R"("deployedAt":"2024-05-01T12:15:00+02:00","deployedBy":"user:u1","restartNonce":4,)"
         R"("jvm":{"options":["-Xmx1g"]},"trustedCertificates":[],"singleton":true,)"
         R"("whenHubUnreachable":"standDown","delivery":{"retries":3},)"
         R"("reads":[{"consumer":"c","startSequence":0,"startTime":")" ZERO_MOMENT R"("}]})"},
        {"unknown member", R"({"zz":{"a":1.50},"version":"2.0.0"})",
         R"({"version":"2.0.0",)" UNKNOWN_HEAD "," BOOKKEEPING "}",
         R"({"version":"2.0.0",)" UNKNOWN_HEAD "," BOOKKEEPING R"(,"zz":{"a":1.50}})"},
    };
    CheckSpecCases<DeploymentSpec>(cases);
}

TEST(DeploymentSpec, UnknownMemberIsKeptByNameAndRefusedStrictly) {
    // The placement member stands for one added by a newer writer: the lenient read keeps it under
    // its name, the strict read throws on the same text.
    constexpr const char* newer = R"({"version":"1.0.0","placement":{"zone":"b"}})";
    const auto spec = DuvranJson::Read<DeploymentSpec>(newer, DuvranJson::Lenient);
    ASSERT_TRUE(spec.extra);
    ASSERT_EQ(spec.extra->size(), 1u);
    const json::Value* placement = spec.extra->Find("placement");
    ASSERT_NE(placement, nullptr);
    // The nested object is held as a JSON value, so it can be written again without this record
    // knowing its shape.
    EXPECT_EQ(json::Write(*placement), R"({"zone":"b"})");
    EXPECT_THROW(DuvranJson::Read<DeploymentSpec>(newer, DuvranJson::Strict), json::JsonError);
}

TEST(DeploymentSpec, AbsentAndFalseSingletonStayApart) {
    // This tests whether a value is present, not what it is. The next check compares with false,
    // and an empty optional is not equal to false, so the two together tell absent from given.
    EXPECT_FALSE(DuvranJson::Read<DeploymentSpec>("{}", DuvranJson::Lenient).singleton);
    EXPECT_EQ(DuvranJson::Read<DeploymentSpec>(R"({"singleton":false})", DuvranJson::Lenient).singleton,
              false);
}

TEST(DeploymentStatus, ReadFromTheDocumentsStatusOnlyWhenItIsAnObject) {
    // Here a null expectation means that the document reads but has no status of this type. Counts
    // that are not given are 0, the text "1" reads as the count 1, and the unknown zz is not
    // written back.
    const StatusCase cases[] = {
        {"two of three running", R"({"status":{"running":2,"total":3}})",
         R"({"running":2,"failed":0,"stopped":0,"total":3,"offline":0})"},
        {"empty status object", R"({"status":{}})",
         R"({"running":0,"failed":0,"stopped":0,"total":0,"offline":0})"},
        {"texts, warnings and an unknown member",
         R"({"status":{"Warnings":["w1","w2"],"detail":"pending","agent":"a1","offline":"1","zz":1}})",
         R"({"running":0,"failed":0,"stopped":0,"total":0,"offline":1,"agent":"a1","detail":"pending",)"
         R"("warnings":["w1","w2"]})"},
        {"no status", "{}", nullptr},
        {"null status", R"({"status":null})", nullptr},
        {"array status", R"({"status":[]})", nullptr},
        {"text status", R"({"status":"ok"})", nullptr},
    };
    CheckStatusCases<DeploymentStatus, DeploymentSpec>(cases);
    const auto counted = StatusAs<DeploymentStatus>(DuvranJson::Read<Document<DeploymentSpec>>(
        R"({"status":{"running":2,"total":3}})", DuvranJson::Lenient));
    // The counts left out of the initializer take their defaults, so this also checks that failed,
    // stopped and offline were not set by the read.
    EXPECT_EQ(counted, (DeploymentStatus{.running = 2, .total = 3}));
}

// The status is the kind's record: one that doesn't read as it fails the document's read, so that
// every reader of the document refuses it alike.
TEST(DeploymentStatus, NullCountFailsTheRead) {
    // Takes the counts one at a time, so that a single null is enough to fail the read and no
    // other member can be the cause.
    for (const char* count : {"running", "failed", "stopped", "total", "offline"}) {
        SCOPED_TRACE(count);
        EXPECT_THROW(DuvranJson::Read<Document<DeploymentSpec>>(
                         std::string(R"({"status":{")") + count + R"(":null}})", DuvranJson::Lenient),
                     json::JsonError);
    }
    // A status that is no object names nothing of the record, and the document reads.
    const auto raw = DuvranJson::Read<Document<DeploymentSpec>>(R"({"status":"ok"})", DuvranJson::Lenient);
    EXPECT_EQ(StatusAs<DeploymentStatus>(raw), std::nullopt);
}

TEST(DeletedRecordsStatus, ReadsAndWritesBack) {
    // The member name deleted matches in any case, but the kinds inside it are map keys and keep
    // their spelling, so "Project" stays as written. Null has three outcomes: a null map is
    // absent, a null list stays under its kind, and a null id stays in its list. An unknown member
    // is gone from both expected texts, since this record does not keep it.
    const SpecCase cases[] = {
        {"two kinds in their order", R"({"deleted":{"project":["u1","u2"],"role":[]}})",
         R"({"deleted":{"project":["u1","u2"],"role":[]}})"},
        {"nothing deleted", "{}", "{}"},
        {"empty map", R"({"deleted":{}})", R"({"deleted":{}})"},
        {"kind words kept as written", R"({"DELETED":{"Project":["u1"],"api-key":["k"]}})",
         R"({"deleted":{"Project":["u1"],"api-key":["k"]}})"},
        {"a kind without ids", R"({"deleted":{"role":null}})", R"({"deleted":{"role":null}})"},
        {"null map", R"({"deleted":null})", "{}"},
        {"an array of kinds fails", R"({"deleted":[]})", nullptr},
        {"an id that is not text fails", R"({"deleted":{"role":[1]}})", nullptr},
        {"a null id stays null", R"({"deleted":{"role":[null,"u"]}})", R"({"deleted":{"role":[null,"u"]}})"},
        {"unknown member is dropped", R"({"zz":1})", "{}", "{}"},
    };
    CheckSpecCases<DeletedRecordsStatus>(cases);
}

TEST(DeletedRecordsStatus, KindsHoldTheirIdsInOrder) {
    const auto status = DuvranJson::Read<DeletedRecordsStatus>(
        R"({"deleted":{"project":["u1","u2"],"role":[]}})", DuvranJson::Lenient);
    ASSERT_TRUE(status.deleted);
    ASSERT_EQ(status.deleted->size(), 2u);
    // Walks the map with an iterator instead of looking kinds up, so that their order is checked
    // along with their ids.
    auto kind = status.deleted->begin();
    EXPECT_EQ(kind->first, "project");
    // Ids are optional strings because a null id is kept in its place rather than dropped.
    EXPECT_EQ(kind->second, (std::vector<std::optional<std::string>>{"u1", "u2"}));
    ++kind;
    EXPECT_EQ(kind->first, "role");
    EXPECT_EQ(kind->second, std::vector<std::optional<std::string>>{});
}

#undef ZERO_MOMENT
#undef UNKNOWN_HEAD
#undef BOOKKEEPING

}  // namespace
}  // namespace duvran::contracts
