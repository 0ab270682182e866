// The agent document with its spec and presence, the runs tests, the enrolment, edit and re-issue
// bodies, the site bundle, and what printing any of them leaves out.
#include <gtest/gtest.h>

#include "contracts/api/AgentBodies.h"
#include "contracts/api/AgentRuns.h"
#include "contracts/api/AgentSpec.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/Page.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

using AgentPage = Page<Document<AgentSpec>>;

#define ZERO_TIME "0001-01-01T00:00:00+00:00"
// The two members a spec writes in any case. They are adjacent only while nothing declared between
// them is set: a case with runs, entrances or leafUrls has to spell both out.
#define SPEC_TAIL R"("issuedAt":")" ZERO_TIME R"(","draining":false)"

// Lenient reading lets through members the types do not declare and names in another case. Input
// that does not fit still throws json::JsonError.
AgentPage ReadPage(const char* json) {
    return DuvranJson::Read<AgentPage>(json, DuvranJson::Lenient);
}

TEST(AgentDocument, PageOfAgents) {
    // Holds two names in another case, Draining and LeafUrls, and one undeclared member at each of
    // two levels: zz in the spec and qq in the status. The checks below follow each to where it
    // ends up.
    const AgentPage page =
        ReadPage(R"({"items":[{"id":"a1","spec":{"name":"edge","Draining":true,"LeafUrls":["u"],"zz":1},)"
                 R"("status":{"online":true,"qq":2}}]})");
    // Both assertions guard the front() and the dereference that follow; a plain EXPECT would let
    // the test run on into an empty list.
    ASSERT_TRUE(page.items);
    ASSERT_EQ(page.items->size(), 1u);
    const Document<AgentSpec>& agent = *page.items->front();
    EXPECT_EQ(agent.id, "a1");
    ASSERT_TRUE(agent.spec);
    EXPECT_TRUE(agent.spec->draining);
    // List elements are optional themselves, so the expected vector needs the full type for the
    // comparison.
    EXPECT_EQ(agent.spec->leafUrls, std::vector<std::optional<std::string>>{"u"});
    // A missing issue time leaves the default value, while a null one throws, as the end of this
    // test shows.
    EXPECT_EQ(agent.spec->issuedAt, DateTimeOffset{});
    // An undeclared member of the spec is not lost on reading: it is kept in extra under its own
    // name.
    ASSERT_TRUE(agent.spec->extra);
    EXPECT_NE(agent.spec->extra->Find("zz"), nullptr);
    // Writing with Strict leaves out zz although extra still holds it, and gives LeafUrls and
    // Draining back in their declared spelling and order.
    EXPECT_EQ(DuvranJson::Write(*agent.spec, DuvranJson::Strict),
              R"({"name":"edge",)"
              R"("issuedAt":")" ZERO_TIME R"(","leafUrls":["u"],"draining":true})");

    // The document is not tied to one status type; the caller names the type it wants the status
    // read as and gets an empty result if that cannot be done.
    const auto presence = StatusAs<AgentPresenceStatus>(agent);
    ASSERT_TRUE(presence);
    // Compares every member that counts for equality, so the flags not named here must have stayed
    // unset.
    EXPECT_EQ(*presence, AgentPresenceStatus{.online = true});
    // Even a Lenient write shows no qq: unlike the spec, the presence does not keep what it does
    // not know.
    EXPECT_EQ(DuvranJson::Write(*presence, DuvranJson::Lenient), R"({"online":true})");

    // One null in a member that has no absent state fails the read of the whole page, not only of
    // the agent that holds it.
    EXPECT_THROW(ReadPage(R"({"items":[{"id":"a1","spec":{"draining":null}}]})"), json::JsonError);
    EXPECT_THROW(ReadPage(R"({"items":[{"spec":{"issuedAt":null}}]})"), json::JsonError);
}

TEST(AgentDocument, PresenceIsUnknownWithoutAnObjectStatus) {
    // A missing status, a null, an array and a text all mean that presence is unknown. That
    // differs from an empty object, which the next test reads as a presence with online false.
    for (const char* document :
         {R"({"id":"a1"})", R"({"status":null})", R"({"status":[]})", R"({"status":"on"})"}) {
        // Names the document in a failure message, since all four share one expectation.
        SCOPED_TRACE(document);
        EXPECT_FALSE(StatusAs<AgentPresenceStatus>(
            DuvranJson::Read<Document<AgentSpec>>(document, DuvranJson::Lenient)));
    }
}

TEST(AgentPresenceStatus, ReadsAndWritesBack) {
    // A flag that may be absent has three states: false is written back as false, null is read as
    // absent and left out, and a missing one stays out too. The online flag has only two, so null
    // fails and a missing one is false. The full case lists its members in reverse, which shows
    // that the order written comes from the type. In the last case both expected texts are the
    // same, as qq is dropped either way.
    const SpecCase cases[] = {
        {"empty status is offline", "{}", R"({"online":false})"},
        {"every member in order",
         R"({"reachNarrows":"r","previousBundleTelemetryAccepted":true,"withdrawalPending":false,)"
         R"("deleted":{"project":["p1"]},"behind":["image"],"online":true})",
         R"({"online":true,"behind":["image"],"deleted":{"project":["p1"]},"withdrawalPending":false,)"
         R"("previousBundleTelemetryAccepted":true,"reachNarrows":"r"})"},
        {"null flags that may be absent",
         R"({"withdrawalPending":null,"previousBundleTelemetryAccepted":null})", R"({"online":false})"},
        {"null online fails", R"({"online":null})", nullptr},
        {"unknown member dropped", R"({"qq":2})", R"({"online":false})", R"({"online":false})"},
    };
    CheckSpecCases<AgentPresenceStatus>(cases);
}

TEST(AgentSpec, ReadsAndWritesBack) {
    // Null and empty lists must not be confused: null makes a list absent, while [] is written
    // back as []. Nested values gain their own defaults, so "reported":{} returns with container
    // and windowsService false, and a lastStatus with only cacheBytes gains the zero time. Times
    // keep their offset, as +01:00 does in issuedAt. Where a case has two expected texts they
    // differ only in the zz members, which sit inside reported and an entrance. The full case is
    // given in reverse to prove the declared order.
    const SpecCase cases[] = {
        {"empty spec", "{}", "{" SPEC_TAIL "}"},
        {"names in another case", R"({"NAME":"edge","projectUIDs":[],"Runs":["gateway"]})",
         R"({"name":"edge","projectUids":[],"issuedAt":")" ZERO_TIME
         R"(","runs":["gateway"],"draining":false})"},
        {"null draining fails", R"({"draining":null})", nullptr},
        {"null issue time fails", R"({"issuedAt":null})", nullptr},
        {"null lists and texts are absent", R"({"runs":null,"projects":null,"via":null,"lastStatus":null})",
         "{" SPEC_TAIL "}"},
        {"reported runtime and entrances",
         R"({"entrances":[{"kind":"HTTP","address":"0.0.0.0:8443","name":"lan","zz":1}],)"
         R"("reported":{"windowsService":true,"os":"linux","zz":2}})",
         R"({"reported":{"os":"linux","container":false,"windowsService":true},"issuedAt":")" ZERO_TIME
         R"(","entrances":[{"name":"lan","address":"0.0.0.0:8443","kind":"HTTP"}],"draining":false})",
         R"({"reported":{"os":"linux","container":false,"windowsService":true,"zz":2},"issuedAt":")" ZERO_TIME
         R"(","entrances":[{"name":"lan","address":"0.0.0.0:8443","kind":"HTTP","zz":1}],"draining":false})"},
        {"null container fails", R"({"reported":{"container":null}})", nullptr},
        {"every member in order",
         R"({"gateways":["g"],"environments":["dev"],"projects":["p"],"earlierIngestTokenHashes":["h0"],)"
         R"("previousIngestTokenHash":"h1","hubCredentialTags":["t"],"fetchedHubUserPublicKeys":["k0"],)"
         R"("drainingSince":"2026-01-05T10:00:00+00:00","draining":true,"previousHubUserPublicKey":"k1",)"
         R"("entrances":[],"runs":["integrations"],"bundleRenderedBy":"hub","leafUrls":["u1","u2"],"via":"public",)"
         R"("lastStatus":{"cacheBytes":1},"buildVersion":"1.2","revokedAt":"2026-01-06T10:00:00+00:00",)"
         R"("issuedAt":"2026-01-01T10:00:00+01:00","ingestTokenHash":"h2","hubUserPublicKey":"k2",)"
         R"("reported":{},"capabilities":[{"identifier":"os","value":"linux"}],"gatewayUids":["gu"],)"
         R"("environmentUids":["eu"],"projectUids":["pu"],"host":"windows","name":"edge"})",
         R"({"name":"edge","host":"windows","projectUids":["pu"],"environmentUids":["eu"],"gatewayUids":["gu"],)"
         R"("capabilities":[{"identifier":"os","value":"linux"}],"reported":{"container":false,"windowsService":false},)"
         R"("hubUserPublicKey":"k2","ingestTokenHash":"h2","issuedAt":"2026-01-01T10:00:00+01:00",)"
         R"("revokedAt":"2026-01-06T10:00:00+00:00","buildVersion":"1.2",)"
         R"("lastStatus":{"cacheBytes":1,"at":")" ZERO_TIME R"("},"via":"public","leafUrls":["u1","u2"],)"
         R"("bundleRenderedBy":"hub","runs":["integrations"],"entrances":[],"previousHubUserPublicKey":"k1",)"
         R"("draining":true,"drainingSince":"2026-01-05T10:00:00+00:00","fetchedHubUserPublicKeys":["k0"],)"
         R"("hubCredentialTags":["t"],"previousIngestTokenHash":"h1","earlierIngestTokenHashes":["h0"],)"
         R"("projects":["p"],"environments":["dev"],"gateways":["g"]})"},
        {"a hash that is not text fails", R"({"ingestTokenHash":1})", nullptr},
    };
    CheckSpecCases<AgentSpec>(cases);
}

TEST(AgentRuns, LooksForItsWordExactly) {
    // Absent runs and an empty list are separate inputs with the same answer: the agent runs
    // neither.
    struct Case {
        const char* name;
        std::optional<std::vector<std::optional<std::string>>> runs;
        bool integrations;
        bool gateway;
    } cases[] = {
        {"both", std::vector<std::optional<std::string>>{"integrations", "gateway"}, true, true},
        {"a capital letter", std::vector<std::optional<std::string>>{"Gateway"}, false, false},
        {"integrations only", std::vector<std::optional<std::string>>{"integrations"}, true, false},
        {"empty list", std::vector<std::optional<std::string>>{}, false, false},
        {"no list", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only runs is set, so the answer cannot come from another member of the spec.
        const AgentSpec agent{.runs = c.runs};
        // The value is compared letter for letter: "Gateway" counts for neither question, though a
        // member name such as "Runs" is still recognised when a spec is read leniently.
        EXPECT_EQ(AgentRuns::RunsIntegrations(agent), c.integrations);
        EXPECT_EQ(AgentRuns::RunsGateway(agent), c.gateway);
    }
}

TEST(AgentBundle, FilesKeepTheReplysOrder) {
    // The files come as b.txt before a.txt, so a container that sorts by name would be caught.
    const auto bundle = DuvranJson::Read<AgentBundle>(R"({"agentId":"a1","files":{"b.txt":"B","a.txt":"A"}})",
                                                      DuvranJson::Lenient);
    EXPECT_EQ(bundle.agentId, "a1");
    EXPECT_FALSE(bundle.withdrawalPending);
    ASSERT_TRUE(bundle.files);
    // Copied into a vector of pairs because its equality depends on order, which is the point of
    // the check. The contents are reached through Reveal(), as a file's text is not held as a bare
    // string.
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, text] : *bundle.files) files.emplace_back(name, text->Reveal());
    EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{{"b.txt", "B"}, {"a.txt", "A"}}));

    // The declared members move to the type's order, with agentId first, but the entries inside
    // files keep the order they came in. The flag is written even when false; files and agentId
    // are left out when absent. A single entry that is not text fails the whole bundle.
    const SpecCase cases[] = {
        {"in order", R"({"withdrawalPending":true,"files":{"b.txt":"B","a.txt":"A"},"agentId":"a1"})",
         R"({"agentId":"a1","files":{"b.txt":"B","a.txt":"A"},"withdrawalPending":true})"},
        {"nothing but the flag", "{}", R"({"withdrawalPending":false})"},
        {"null flag fails", R"({"withdrawalPending":null})", nullptr},
        {"files that are not a map fail", R"({"files":["b.txt"]})", nullptr},
        {"a file that is not text fails", R"({"files":{"b.txt":1}})", nullptr},
        {"unknown member dropped", R"({"agentId":"a1","zz":1})",
         R"({"agentId":"a1","withdrawalPending":false})", R"({"agentId":"a1","withdrawalPending":false})"},
    };
    CheckSpecCases<AgentBundle>(cases);
}

TEST(AgentBodies, WrittenMemberByMember) {
    // A body must tell "leave alone" from "make empty": an unset list is left out, while an empty
    // one is written as [], as in the edit that empties the projects. Elements turns a vector of
    // plain values into the list of optional elements these bodies hold. The texts are written
    // while this array is built, so an exception from Write would come before the loop and carry
    // no case name.
    struct Case {
        const char* name;
        std::string written;
        const char* expected;
    } cases[] = {
        {"edit with one capability",
         DuvranJson::Write(AgentEdit{.capabilities = Elements(
                                         std::vector<Capability>{{.identifier = "os", .value = "linux"}})},
                           DuvranJson::Strict),
         R"({"capabilities":[{"identifier":"os","value":"linux"}]})"},
        {"edit emptying the projects",
         DuvranJson::Write(AgentEdit{.projects = std::vector<std::optional<std::string>>{}},
                           DuvranJson::Strict),
         R"({"projects":[]})"},
        {"enrolment in declaration order",
         DuvranJson::Write(AgentEnrolment{.name = "edge",
                                          .host = "linux-compose",
                                          .projects = std::vector<std::optional<std::string>>{},
                                          .capabilities = std::vector<std::optional<Capability>>{},
                                          .environments = std::vector<std::optional<std::string>>{"dev"},
                                          .gateways = std::vector<std::optional<std::string>>{},
                                          .via = "public",
                                          .entrances = Elements(std::vector<AgentEntrance>{
                                              {.name = "lan", .address = "0.0.0.0:8443"}})},
                           DuvranJson::Strict),
         R"({"name":"edge","host":"linux-compose","projects":[],"capabilities":[],"environments":["dev"],)"
         R"("gateways":[],"via":"public","entrances":[{"name":"lan","address":"0.0.0.0:8443"}]})"},
        {"empty re-issue", DuvranJson::Write(AgentReissue{}, DuvranJson::Strict), "{}"},
        {"re-issue",
         DuvranJson::Write(
             AgentReissue{.via = "hub-network", .runs = std::vector<std::optional<std::string>>{"gateway"}},
             DuvranJson::Strict),
         R"({"via":"hub-network","runs":["gateway"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
    // Strict reading refuses a member the body does not declare.
    EXPECT_THROW(DuvranJson::Read<AgentEnrolment>(R"({"name":"edge","zz":1})", DuvranJson::Strict),
                 json::JsonError);
    // Strict also holds names to their exact case: "Projects" is refused here, whereas Lenient
    // reads accept a name in another case.
    EXPECT_THROW(DuvranJson::Read<AgentEdit>(R"({"Projects":[]})", DuvranJson::Strict), json::JsonError);
}

// Parses the text, redacts it as T and writes it back as it was read otherwise.
template <class T>
std::string Redacted(std::string_view text) {
    // Works on the parsed tree and never builds a T, so no defaults are added: the lastStatus
    // below comes back without the "at" that reading it as a status would give it.
    json::Value raw = json::Parse(text);
    // Changes the tree in place; T only tells which members may stay.
    RedactAs<T>(raw);
    return json::Write(raw);
}

TEST(AgentRedaction, TokenHashesAndBundleFilesAreNotPrinted) {
    // The three token hash members go, PreviousIngestTokenHash among them despite its capital, and
    // so does weight, which the spec does not declare. The public keys stay. Redaction reaches the
    // spec through the page, its items and the document.
    EXPECT_EQ(
        Redacted<AgentPage>(
            R"({"items":[{"id":"a1","spec":{"name":"edge","ingestTokenHash":"h2","hubUserPublicKey":"k2",)"
            R"("PreviousIngestTokenHash":"h1","weight":1.50,"earlierIngestTokenHashes":["h0"],)"
            R"("previousHubUserPublicKey":"k1","lastStatus":{"cacheBytes":1500}},"status":{"online":true}}]})"),
        R"({"items":[{"id":"a1","spec":{"name":"edge","hubUserPublicKey":"k2",)"
        R"("previousHubUserPublicKey":"k1","lastStatus":{"cacheBytes":1500}},"status":{"online":true}}]})");
    // Only the member is removed, so a spec that held nothing else remains as an empty object.
    EXPECT_EQ(Redacted<Document<AgentSpec>>(R"({"id":"a1","spec":{"ingestTokenHash":"h"}})"),
              R"({"id":"a1","spec":{}})");
    // The whole files member goes, names as well as contents, because a file such as agent.env can
    // carry a token.
    EXPECT_EQ(Redacted<AgentBundle>(
                  R"({"agentId":"a1","files":{"agent.env":"TOKEN=t"},"withdrawalPending":false})"),
              R"({"agentId":"a1","withdrawalPending":false})");
}

#undef ZERO_TIME
#undef SPEC_TAIL

}  // namespace
}  // namespace duvran::contracts
