// The member commands run whole against the test hub: the body and precondition of each write, the
// limits kept, refused or written again after a conflict, the notes after the result line, the
// members table with its e-mails and deleted targets, and the remove with its record.
#include "cli/access/MemberCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kFind = "GET /api/v1/users/_emails?email=u%40x.example";
// The path names the user by u1, the id that the lookup served in OnMembers gives for the e-mail
// address, so a command has to look the user up before it can read or write the member.
constexpr const char* kMember = "/api/v1/projects/p/members/u1";

std::string MemberDocument(const std::string& spec, const std::string& status = "{}",
                           const std::string& name = "u1") {
    return R"({"v":1,"kind":"member","project":"p","name":")" + name + R"(","spec":)" + spec +
           R"(,"status":)" + status + "}";
}

struct OnMembers {
    TestHub hub;
    TestShell shell;

    // The lookup by e-mail is served from the start. The member's own routes are left to the test,
    // since a 404 or a document on GET decides between a new and an existing member.
    OnMembers() {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/users/_emails?email=u%40x.example",
               HubReply::Json(200, R"([{"id":"u1","email":"u@x.example"}])"));
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url(); }
    // The member as stored, under revision 3.
    void Stored(const std::string& spec, const std::string& status = "{}") {
        hub.On("GET", kMember, HubReply::Json(200, MemberDocument(spec, status)).With("ETag", "\"3\""));
    }
    void Writes(int status = 200) {
        // The reply's spec is empty, so the role and limits in an expected result line can't have
        // come from it: they are the ones the command sent.
        HubReply reply = HubReply::Json(status, MemberDocument("{}"));
        // Revision 4 in the result lines comes from this ETag. A 201 goes without it, and the line
        // for a created member then has no revision.
        if (status != 201) reply.With("ETag", "\"4\"");
        hub.On("PUT", kMember, std::move(reply));
    }
    std::vector<RecordedRequest> Puts() const {
        std::vector<RecordedRequest> puts;
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") puts.push_back(request);
        return puts;
    }
};

Words AddWords(std::initializer_list<const char*> more) {
    Words words{"member", "add", "p", "u@x.example"};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// Two sources could narrow the member unasked: the current context with environment dev, and
// DUVRAN_ENV with prod. Neither may reach the hub, or a limit nobody typed would be stored with
// the member.
TEST(MemberCommands, ANewMemberCoversTheWholeProjectAndNoEnvironmentIsRead) {
    OnMembers on;
    StoreContexts(on.shell, {ContextOn("local", on.hub.Url(), "p", "dev")}, "local");
    on.shell.Variable("DUVRAN_ENV", "prod");
    on.hub.On("GET", kMember, HubReply::Json(404, R"({"code":"not_found"})"));
    on.Writes(201);

    const auto run = on.Run(AddWords({"--role", "viewer", "--reason", "onboarding"}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           ", project p, user u@x.example\n"
                           "member p/u@x.example created (role viewer, environments all, integrations all, "
                           "APIs all)\n");
    EXPECT_EQ(Sent(on.hub), (Words{kFind, std::string("GET ") + kMember, std::string("PUT ") + kMember}));
    const auto put = on.Puts().at(0);
    // Empty lists mean no limit here, which the result line prints as all.
    EXPECT_EQ(put.body,
              R"({"role":"viewer","environments":[],"integrations":[],"apis":[],"source":"local"})");
    EXPECT_EQ(put.Header("If-Match"), std::nullopt);
    EXPECT_EQ(put.Header("Duvran-Reason"), "onboarding");
    // The word environment is looked for in the targets alone, since the body has an environments
    // member of its own. A hit would mean that the command looked environments up.
    for (const auto& request : on.hub.Requests()) {
        EXPECT_EQ(request.target.find("environment"), std::string::npos) << request.target;
        EXPECT_EQ(request.target.find("prod"), std::string::npos) << request.target;
        EXPECT_EQ(request.body.find("prod"), std::string::npos) << request.body;
        EXPECT_EQ(request.body.find("dev"), std::string::npos) << request.body;
    }
}

// In the body an empty list can stand for everything, so an option that is given but lists nothing
// must not be sent as one: --env with an empty value or a lone comma would open every environment.
// The APIs value of blanks around a comma trims down to nothing and is refused the same way.
TEST(MemberCommands, RefusalsBeforeAnyLookup) {
    const std::string env =
        "--env lists no environment. Give it a list of environments, or '*' for every "
        "environment.";
    const struct {
        const char* name;
        Words words;
        std::string error;
    } cases[] = {
        {"no role", AddWords({}),
         "error: --role is required.\n       To list the roles, run:\n         duvran get roles\n"},
        {"an empty role", AddWords({"--role", ""}),
         "error: --role is required.\n       To list the roles, run:\n         duvran get roles\n"},
        {"an empty --env", AddWords({"--role", "viewer", "--env", ""}), "error: " + env + "\n"},
        {"a comma", AddWords({"--role", "viewer", "--env", ","}), "error: " + env + "\n"},
        {"empty integrations", AddWords({"--role", "viewer", "--integrations", ""}),
         "error: --integrations lists no integration. Give it a list of integrations, or --integrations '*' "
         "--apis '*' for the whole project.\n"},
        {"blank APIs", AddWords({"--role", "viewer", "--apis", " , "}),
         "error: --apis lists no API. Give it a list of APIs, or --integrations '*' --apis '*' for the whole "
         "project.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnMembers on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// An option left out keeps the stored limit and adds a note; an option given replaces the limit
// without one. The empty APIs limit gets no note. The body carries names alone: roleUid and the
// other uids of the stored spec aren't sent back.
TEST(MemberCommands, AnExistingMemberKeepsTheLimitsNotGiven) {
    // Integrations and APIs are read as a pair. With integrations a beside it, the empty apis list
    // means no API and prints as none; with both lists empty, as in the whole-project case, the
    // two print as all. An empty environments list means all by itself.
    const std::string stored =
        R"({"role":"viewer","environments":["dev","prod"],"integrations":["a"],"apis":[],"source":"local",)"
        R"("roleUid":"r1","environmentUids":["e1","e2"],"integrationUids":["i1"]})";
    const std::string envNote =
        "Kept their environments: dev, prod. To change them, give --env, or --env '*' for every "
        "environment.\n";
    const std::string integrationsNote =
        "Kept their integrations: a. To change them, give --integrations, or --integrations '*' --apis '*' "
        "for "
        "the whole project.\n";
    // The result line parts its items with commas unless a list inside it has a comma of its own:
    // with environments dev, prod the items are parted by semicolons, with dev alone by commas.
    // The star with blanks around it is trimmed and sent as an empty list.
    const struct {
        const char* name;
        Words words;
        std::string body;
        std::string out;
    } cases[] = {
        {"a role alone", AddWords({"--role", "editor"}),
         R"({"role":"editor","environments":["dev","prod"],"integrations":["a"],"apis":[],"source":"local"})",
         "member p/u@x.example updated (role editor; environments dev, prod; integrations a; APIs none; "
         "revision 4)\n" +
             envNote + integrationsNote},
        {"every environment", AddWords({"--role", "editor", "--env", " * "}),
         R"({"role":"editor","environments":[],"integrations":["a"],"apis":[],"source":"local"})",
         "member p/u@x.example updated (role editor, environments all, integrations a, APIs none, revision "
         "4)\n" +
             integrationsNote},
        {"no API", AddWords({"--role", "editor", "--env", "dev", "--integrations", "a", "--apis", "*"}),
         R"({"role":"editor","environments":["dev"],"integrations":["a"],"apis":[],"source":"local"})",
         "member p/u@x.example updated (role editor, environments dev, integrations a, APIs none, revision "
         "4)\n"},
        {"the whole project", AddWords({"--role", "editor", "--integrations", "*", "--apis", "*"}),
         R"({"role":"editor","environments":["dev","prod"],"integrations":[],"apis":[],"source":"local"})",
         "member p/u@x.example updated (role editor; environments dev, prod; integrations all; APIs all; "
         "revision 4)\n" +
             envNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnMembers on;
        on.Stored(stored);
        on.Writes();
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + ", project p, user u@x.example\n" + c.out);
        const auto puts = on.Puts();
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].body, c.body);
        // Matching the revision that was read keeps the command from writing its kept limits over
        // a change made between the read and the write.
        EXPECT_EQ(puts[0].Header("If-Match"), "\"3\"");
    }
}

TEST(MemberCommands, JsonPrintsTheHubsReplyWithTheNotesOnStandardError) {
    OnMembers on;
    // The spec has no environments or integrations member. Missing reads like empty, so the APIs
    // alone have something to keep and give a note.
    on.Stored(R"({"role":"viewer","apis":["x"],"roleUid":"r1"})");
    on.Writes();
    const auto run = on.Run(AddWords({"--role", "editor", "-o", "json"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Standard output holds just the indented reply, so it can be parsed. The target line and the
    // notes, part of the output in text form, move to standard error.
    EXPECT_EQ(run.Out, Records::Indent(MemberDocument("{}")));
    EXPECT_EQ(run.Error,
              on.Target() +
                  ", project p, user u@x.example\n"
                  "Kept their APIs: x. To change them, give --apis, or --integrations '*' --apis '*' for "
                  "the whole project.\n");
}

// The stored spec has mapped grants but no role or roleUid of its own. The document exists, so the
// line says updated and has a revision, yet the limits start empty as for a new member. Had they
// been kept, dev and a would be in the body and in two notes.
TEST(MemberCommands, AMemberOnlyThroughMappingsGetsTheWholeProjectWithoutNotes) {
    OnMembers on;
    // Limits of the mapped grants are the mapping's, not the member's.
    on.Stored(R"({"environments":["dev"],"integrations":["a"],"mapped":[{"project":"p","role":"viewer"}]})");
    on.Writes();
    const auto run = on.Run(AddWords({"--role", "viewer"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target() +
                  ", project p, user u@x.example\n"
                  "member p/u@x.example updated (role viewer, environments all, integrations all, APIs "
                  "all, revision 4)\n");
    EXPECT_EQ(on.Puts().at(0).body,
              R"({"role":"viewer","environments":[],"integrations":[],"apis":[],"source":"local"})");
}

// The uids show what the names no longer do. Here environments is empty but environmentUids still
// has e9, so the member is limited to an environment that is gone. Sent as it stands, the empty
// list would mean every environment, so the command refuses until --env names one.
TEST(MemberCommands, ALimitWhoseTargetsWereDeletedIsNotWidenedSilently) {
    const std::string stored =
        R"({"role":"viewer","environments":[],"environmentUids":["e9"],"integrations":["a","b"],)"
        R"("integrationUids":["i1","i2"],"roleUid":"r1"})";
    // e8 was deleted too, but it isn't among the member's environmentUids, so the errors name e9
    // alone.
    const std::string status = R"({"deleted":{"environment":["e9","e8"]}})";
    const std::string advice =
        "Give --env a list of environments, or remove the member and add them again, which gives them every "
        "environment.";
    // The command to add the member again repeats the role, the integrations still stored and, in
    // the second case, the --apis x that was typed. It leaves --env out, which is what gives every
    // environment.
    const std::string fixes =
        "       To remove the member, run:\n"
        "         duvran member remove p u@x.example\n"
        "       Then to add them again, run:\n";
    const struct {
        const char* name;
        Words words;
        std::string error;
    } cases[] = {
        {"the role alone", AddWords({"--role", "viewer"}),
         "error: Their environments were deleted: (deleted environment e9). " + advice + "\n" + fixes +
             "         duvran member add p u@x.example --role viewer --integrations a,b\n"},
        {"the star", AddWords({"--role", "viewer", "--env", "*", "--apis", "x"}),
         "error: --env '*' can't lift a limit to environments that were deleted: (deleted environment e9). " +
             advice + "\n" + fixes +
             "         duvran member add p u@x.example --role viewer --integrations a,b --apis x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnMembers on;
        on.Stored(stored, status);
        // A write would be accepted, so the empty list of PUTs below shows that the command itself
        // held back.
        on.Writes();
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, on.Target() + ", project p, user u@x.example\n");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.Puts().empty());
    }

    // Naming an environment puts a new limit in place of the lost one, so nothing is widened and
    // the write goes out with the integrations kept.
    OnMembers named;
    named.Stored(stored, status);
    named.Writes();
    const auto run = named.Run(AddWords({"--role", "viewer", "--env", "dev"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        named.Puts().at(0).body,
        R"({"role":"viewer","environments":["dev"],"integrations":["a","b"],"apis":[],"source":"local"})");
}

TEST(MemberCommands, TwoWidenedLimitsShareOneMessage) {
    OnMembers on;
    // Neither list of names is there at all; the uids alone show that both limits existed.
    on.Stored(R"({"role":"viewer","environmentUids":["e9"],"apiUids":["a9"]})",
              R"({"deleted":{"environment":["e9"],"api":["a9"]}})");
    const auto run = on.Run(AddWords({"--role", "viewer"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(
        run.Error.starts_with("error: Their environments were deleted: (deleted environment e9). Give --env "
                              "a list of environments, "
                              "or remove the member and add them again, which gives them every environment. "
                              "Their APIs were deleted: "
                              "(deleted API a9). Give --apis a list of APIs, or remove"))
        << run.Error;
}

TEST(MemberCommands, AConflictIsWrittenOnceMoreOverTheHubsDocument) {
    OnMembers on;
    on.Stored(R"({"role":"viewer","environments":["dev"],"roleUid":"r1"})");
    // Replies to one route are served in the order they are registered, so the first PUT meets the
    // conflict. The 409 carries the member as it now stands, with environment test and revision 7.
    on.hub.On(
        "PUT", kMember,
        HubReply::Json(409, MemberDocument(R"({"role":"viewer","environments":["test"],"roleUid":"r1"})"))
            .With("ETag", "\"7\""));
    on.hub.On("PUT", kMember, HubReply::Json(200, MemberDocument("{}")).With("ETag", "\"8\""));

    const auto run = on.Run(AddWords({"--role", "editor"}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto sent = on.Puts();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Header("If-Match"), "\"3\"");
    // Revision 7 is found in the ETag of the 409 alone; reading the member again would have given
    // 3.
    EXPECT_EQ(sent[1].Header("If-Match"), "\"7\"");
    // The options are applied afresh to the document from the 409: editor from the command line,
    // test from the hub. Sending the first body again would have put dev back over the other
    // change.
    EXPECT_EQ(sent[1].body,
              R"({"role":"editor","environments":["test"],"integrations":[],"apis":[],"source":"local"})");
    EXPECT_EQ(run.Out,
              on.Target() +
                  ", project p, user u@x.example\n"
                  "member p/u@x.example updated (role editor, environments test, integrations all, APIs "
                  "all, revision 8)\n"
                  "Kept their environments: test. To change them, give --env, or --env '*' for every "
                  "environment.\n");
}

// Three members: a direct one with a deleted environment, one whose role was deleted, and one only
// through claim mappings; the directory knows two of them.
void ServeMembers(TestHub& hub) {
    // The first member has two uids but one name, because e9 is gone. The second has a roleUid
    // without a role name. The third has neither, so it holds no direct role.
    hub.On("GET", "/api/v1/projects/p/members",
           HubReply::Json(
               200,
               "{\"items\":[" +
                   MemberDocument(R"({"role":"viewer","environments":["dev"],"environmentUids":["e1","e9"]})",
                                  R"({"deleted":{"environment":["e9"]}})") +
                   "," +
                   MemberDocument(R"({"roleUid":"r9","apis":["x"],"mapped":[{"project":"p","role":"ops",)"
                                  R"("roleUid":"r9"}]})",
                                  R"({"deleted":{"role":["r9"]}})", "u2") +
                   "," + MemberDocument(R"({"mapped":[{"project":"p","role":"ops"}]})", "{}", "u3") + "]}"));
    hub.On("GET", "/api/v1/users/_emails?ids=u1%2Cu2%2Cu3",
           HubReply::Json(200, R"([{"id":"u1","email":"u@x.example"},{"id":"u2","email":"w@x.example"}])"));
}

TEST(MemberCommands, ListShowsEMailsAndDeletedTargets) {
    OnMembers on;
    ServeMembers(on.hub);
    const auto run = on.Run({"member", "list", "p"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/projects/p/members", "GET /api/v1/users/_emails?ids=u1%2Cu2%2Cu3"}));
    // A user missing from the directory's answer is shown by id. The second member has APIs x, so
    // its empty integrations print as none, where the first with both empty prints all. The third
    // has no role of its own, so its limits print as dashes.
    EXPECT_EQ(
        run.Out,
        "USER          ROLE                MAPPED   ENVIRONMENTS                    INTEGRATIONS   APIS\n"
        "u@x.example   viewer              -        dev, (deleted environment e9)   all            all\n"
        "w@x.example   (deleted role r9)   p/ops    all                             none           x\n"
        "u3            -                   p/ops    -                               -              -\n");

    OnMembers names;
    ServeMembers(names.hub);
    const auto quiet = names.Run({"get", "members", "p", "-q"});
    EXPECT_EQ(quiet.ExitCode, 0) << quiet.Error;
    EXPECT_EQ(quiet.Out, "u@x.example\nw@x.example\nu3\n");
}

TEST(MemberCommands, AProjectWithoutMembersSaysSoOnStandardError) {
    OnMembers on;
    on.hub.On("GET", "/api/v1/projects/p/members", HubReply::Json(200, R"({"items":[]})"));
    const auto run = on.Run({"member", "list", "p"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "No members in project p.\n");
    // Without members there are no ids to ask about, so the e-mail lookup is left out. The message
    // goes to standard error and leaves the output empty for scripts.
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/projects/p/members"});
}

TEST(MemberCommands, RemoveLooksTheUserUpFirstAndPrintsTheRecord) {
    OnMembers unknown;
    unknown.hub.On("GET", "/api/v1/users/_emails?email=nobody%40x.example", HubReply::Json(200, "[]"));
    const auto missing = unknown.Run({"member", "remove", "p", "nobody@x.example"});
    EXPECT_EQ(missing.ExitCode, 4);
    EXPECT_EQ(missing.Out, "");
    EXPECT_TRUE(missing.Error.starts_with("error: User 'nobody@x.example' doesn't exist.\n"))
        << missing.Error;
    EXPECT_EQ(unknown.hub.Requests().size(), 1u);

    OnMembers json;
    // The member is read for its revision: the 3 in the record below comes from this ETag, as the
    // 204 to the DELETE brings none.
    json.Stored(R"({"role":"viewer"})");
    json.hub.On("DELETE", kMember, HubReply::Status(204));
    const auto removed = json.Run({"member", "remove", "p", "u@x.example", "--yes", "-o", "json"});
    EXPECT_EQ(removed.ExitCode, 0) << removed.Error;
    EXPECT_EQ(Sent(json.hub),
              (Words{kFind, std::string("GET ") + kMember, std::string("DELETE ") + kMember}));
    // The revision is reported but isn't a condition, so a change made after the read doesn't stop
    // the remove.
    EXPECT_EQ(json.hub.Requests().back().Header("If-Match"), std::nullopt);
    EXPECT_EQ(
        removed.Out,
        Records::Indent(R"({"kind":"member","name":"u1","project":"p","outcome":"deleted","revision":3})"));
    EXPECT_EQ(removed.Error, json.Target() + ", project p\nmember p/u@x.example deleted\n");

    OnMembers asked;
    asked.shell.Terminals(true, true, false).Input("n\n");
    const auto declined = asked.Run({"member", "remove", "p", "u@x.example"});
    EXPECT_EQ(declined.ExitCode, 0);
    EXPECT_EQ(declined.Out, asked.Target() + ", project p\nRemove member 'p/u@x.example'? [y/N] ");
    // The question comes after the lookup and before the member is read, so declining leaves the
    // lookup as the one request.
    EXPECT_EQ(Sent(asked.hub), Words{kFind});
}

}  // namespace
}  // namespace duvran::cli
