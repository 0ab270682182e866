/*
 * Checks that fleet rows, and the running copies listed inside them, come through a trip from JSON
 * to records and back. Tables pair each input with the text expected, or with nullptr where
 * reading must fail, and CheckSpecCases runs them; a few direct reads then look at the values
 * themselves. An empty row writes nothing, while a copy writes its online flag, state, restarts
 * and since even when none was given, which is why the expected texts are often longer than the
 * inputs.
 */
#include "contracts/api/FleetDeployment.h"

#include <gtest/gtest.h>

#include "contracts/api/Page.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// What a copy writes after its agentId when nothing else was given. The comma before it and the
// brace after it are left to the row that uses it.
#define COPY_TAIL R"("online":false,"state":"unknown","restarts":0,"since":")" ZERO_TIME R"(")"

TEST(FleetDeployment, ReadsAndWritesBack) {
    // The row with every member gives them in reverse, so the expected text proves the written
    // order at the top level. Its deployment spec gains deployedAt and restartNonce from their
    // defaults and loses zz. A presenceUnread of false is written but null counts as not given,
    // whereas a null online inside a copy is refused.
    const SpecCase cases[] = {
        {"empty row", "{}", "{}"},
        {"without leader changes", R"({"name":"orders","actual":[]})", R"({"name":"orders","actual":[]})"},
        {"presence unread with two copies",
         R"({"presenceUnread":true,"actual":[{"agentId":"g1"},{"agentId":"g2"}]})",
         R"({"actual":[{"agentId":"g1",)" COPY_TAIL R"(},{"agentId":"g2",)" COPY_TAIL
         R"(}],"presenceUnread":true})"},
        {"every member in order",
         R"({"presenceUnread":false,"leaderChanges":[{"agent":"g1","change":"claimed","at":"2026-01-05T10:00:00+00:00"}],)"
         R"("leaderSince":"2026-01-05T10:00:00+00:00","leader":"g1","health":"no-leader","actual":[],"desiredVersion":"1.1",)"
         R"("environmentUid":"eu","integrationUid":"iu","type":"schedule","name":"orders","project":"shop",)"
         R"("environment":"prod","deployment":{"uid":"d1","spec":{"version":"latest","state":"started","zz":1}}})",
         R"({"deployment":{"v":0,"createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME R"(",)"
         R"("spec":{"version":"latest","state":"started","deployedAt":")" ZERO_TIME
         R"(","restartNonce":0},"uid":"d1"},)"
         R"("environment":"prod","project":"shop","name":"orders","type":"schedule","integrationUid":"iu",)"
         R"("environmentUid":"eu","desiredVersion":"1.1","actual":[],"health":"no-leader","leader":"g1",)"
         R"("leaderSince":"2026-01-05T10:00:00+00:00","leaderChanges":[{"agent":"g1","at":"2026-01-05T10:00:00+00:00",)"
         R"("change":"claimed"}],"presenceUnread":false})"},
        {"unknown members dropped", R"({"name":"orders","zz":1,"actual":[{"agentId":"g1","yy":2}]})",
         R"({"name":"orders","actual":[{"agentId":"g1",)" COPY_TAIL "}]}",
         R"({"name":"orders","actual":[{"agentId":"g1",)" COPY_TAIL "}]}"},
        {"null presence flag is absent", R"({"presenceUnread":null})", "{}"},
        {"a copy's null online fails", R"({"actual":[{"online":null}]})", nullptr},
        {"a copy's state that names no member fails", R"({"actual":[{"state":"halted"}]})", nullptr},
        {"a leader change of the wrong shape fails", R"({"leaderChanges":[{"at":"soon"}]})", nullptr},
    };
    CheckSpecCases<FleetDeployment>(cases);
    // Missing leader changes must read as no list at all, not as an empty one.
    EXPECT_FALSE(
        DuvranJson::Read<FleetDeployment>(R"({"name":"orders"})", DuvranJson::Lenient).leaderChanges);
}

TEST(FleetRuntime, ReadsAndWritesBack) {
    // State and role may come as a number or a name but are written as names: state 9 becomes
    // stopped and a lock's role 1 becomes leaderUnconfirmed. Renumbering either enum would
    // therefore change what such input means. A lock without a since gets the zero time.
    const SpecCase cases[] = {
        {"pid from text, memory figures absent", R"({"pid":"123"})",
         R"({"online":false,"state":"unknown","restarts":0,"pid":123,"since":")" ZERO_TIME R"("})"},
        {"every member in order",
         R"({"heapMaxBytes":"4096","heapUsedBytes":2048,"memoryRssBytes":1024,"running":["r2"],"held":["r1"],)"
         R"("locks":[{"lock":"a","role":1}],"roleSince":"2026-01-05T10:00:00+00:00","role":"standby","detail":"d",)"
         R"("statusAt":"2026-01-05T11:00:00+00:00","since":"2026-01-05T09:00:00+00:00","lastExitCode":1,"pid":7,)"
         R"("restarts":2,"version":"1.0","state":9,"online":true,"agentName":"edge","agentId":"g1"})",
         R"({"agentId":"g1","agentName":"edge","online":true,"state":"stopped","version":"1.0","restarts":2,"pid":7,)"
         R"("lastExitCode":1,"since":"2026-01-05T09:00:00+00:00","statusAt":"2026-01-05T11:00:00+00:00","detail":"d",)"
         R"("role":"standby","roleSince":"2026-01-05T10:00:00+00:00",)"
         R"("locks":[{"lock":"a","role":"leaderUnconfirmed","since":")" ZERO_TIME
         R"("}],"held":["r1"],"running":["r2"],)"
         R"("memoryRssBytes":1024,"heapUsedBytes":2048,"heapMaxBytes":4096})"},
        {"a pid beyond 32 bits fails", R"({"pid":2147483648})", nullptr},
        {"null restarts fail", R"({"restarts":null})", nullptr},
    };
    CheckSpecCases<FleetRuntime>(cases);
    const auto copy = DuvranJson::Read<FleetRuntime>(R"({"pid":"123"})", DuvranJson::Lenient);
    EXPECT_EQ(copy.pid, 123);
    // None of the three memory figures may be set, which keeps them out of the written text
    // instead of showing them as 0.
    EXPECT_FALSE(copy.memoryRssBytes || copy.heapUsedBytes || copy.heapMaxBytes);
}

TEST(FleetDeployment, PageOfRows) {
    const auto page = DuvranJson::Read<Page<FleetDeployment>>(
        R"({"items":[{"name":"a"},{"name":"b","actual":null}]})", DuvranJson::Lenient);
    // These two checks end the test on failure, because the lines after them dereference the list
    // and index its second entry.
    ASSERT_TRUE(page.items);
    ASSERT_EQ(page.items->size(), 2u);
    EXPECT_EQ((*page.items)[1]->name, "b");
    EXPECT_FALSE((*page.items)[1]->actual);
}

#undef ZERO_TIME
#undef COPY_TAIL

}  // namespace
}  // namespace duvran::contracts
