// The role commands run whole against the test hub: the verbs split and sent, the precondition of
// set and the description it keeps, the refusal of a taken name, the built-in marks, where a role is
// granted (asked only for a platform admin), and the warning before a delete.
#include "cli/access/RoleCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The id and spec are pasted in unescaped, so spec has to be valid JSON and id must need no
// escaping. For "ops" the uid becomes "uid-ops", which lets the describe test tell the two apart
// in the ID line.
std::string RoleDocument(const std::string& id, const std::string& spec) {
    return R"({"v":1,"kind":"role","id":")" + id + R"(","uid":"uid-)" + id + R"(","spec":)" + spec + "}";
}

// Each case builds its own instance, so routes, recorded requests and shell input never carry over
// from one case to the next. The shell is declared after the hub and so is destroyed before it.
struct OnRoles {
    TestHub hub;
    TestShell shell;

    OnRoles() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // Create, set and delete open their output with this line. Get and describe are expected to
    // print without it.
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
};

TEST(RoleCommands, CreateSplitsTheVerbsAndSendsNoPrecondition) {
    // Both word orders must reach the same command with the same result.
    for (const Words& verb : {Words{"role", "create"}, Words{"create", "role"}}) {
        SCOPED_TRACE(verb.front());
        OnRoles on;
        on.hub.On(
            "PUT", "/api/v1/roles/ops",
            HubReply::Json(201, RoleDocument("ops", R"({"verbs":["read","author"]})")).With("ETag", "\"3\""));
        // The loop's list is const, so the verb is copied before the arguments are appended.
        Words words = verb;
        // The list is cut at commas and each piece trimmed; the empty piece after the last comma
        // is dropped. So " read , author ," gives read and author.
        for (const char* word : {"ops", "--verbs", " read , author ,", "--reason", "new team"})
            words.emplace_back(word);
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "role ops created (verbs read, author; revision 3)\n");
        // This asserts rather than expects because front() below needs at least one recorded
        // request.
        ASSERT_EQ(Sent(on.hub), Words{"PUT /api/v1/roles/ops"});
        const auto put = on.hub.Requests().front();
        EXPECT_EQ(put.body, R"({"verbs":["read","author"]})");
        // Create has read no revision it could name, and it must not replace a role that is
        // already there. A taken name comes back as a 409, which the next test covers.
        EXPECT_EQ(put.Header("If-Match"), std::nullopt);
        EXPECT_EQ(put.Header("Duvran-Reason"), "new team");
    }
}

TEST(RoleCommands, CreateOfATakenNameSaysHowToChangeIt) {
    // The suggested command is rebuilt from the split verbs, not from the text typed: "read,
    // author" comes back as read,author, with no space and so no need of quotes.
    const struct {
        std::string verbs;
        std::string command;
    } cases[] = {
        {"read, author", "duvran role set ops --verbs read,author"},
        // Each verb is quoted as it needs; the shell joins the pieces back into the one list.
        {"read,$(id)", "duvran role set ops --verbs read,'$(id)'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verbs);
        OnRoles on;
        on.hub.On("PUT", "/api/v1/roles/ops", HubReply::Json(409, R"({"name":"ops"})"));
        const auto run = on.Run({"role", "create", "ops", "--verbs", c.verbs});
        EXPECT_EQ(run.ExitCode, 5);
        // The target line is already out when the hub refuses, so it stays on the output while the
        // error goes to the other stream.
        EXPECT_EQ(run.Out, on.Target());
        EXPECT_EQ(run.Error,
                  "error: Role 'ops' already exists.\n"
                  "       Choose another name.\n"
                  "       To change it instead, run:\n"
                  "         " +
                      c.command + "\n");
    }
}

// A missing option, an empty value and a set that only gives a description must all end in the
// same usage error.
TEST(RoleCommands, VerbsAreRequiredBeforeAnythingIsSent) {
    for (const Words& words : {Words{"role", "create", "ops"}, Words{"role", "create", "ops", "--verbs", ""},
                               Words{"role", "set", "ops", "--description", "x"}}) {
        SCOPED_TRACE(words.size());
        OnRoles on;
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error,
                  "error: --verbs is required, such as --verbs read,author.\n"
                  "       To see the roles and their verbs, run:\n"
                  "         duvran get roles\n");
        // For set this also rules out the GET of the stored role: the verbs are checked before the
        // read.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(RoleCommands, SetKeepsTheStoredDescriptionUnderTheReadRevision) {
    // An option left out differs from one given empty. Without --description the stored text is
    // sent back, and a stored empty text is left out of the body; with --description "" the empty
    // text is sent, which clears it. The verbs are replaced, not merged: in the first case the
    // stored author is gone after --verbs read.
    const struct {
        const char* name;
        Words options;
        std::string stored;
        std::string body;
    } cases[] = {
        {"kept",
         {},
         R"({"description":"Runs things.","verbs":["read","author"]})",
         R"({"description":"Runs things.","verbs":["read"]})"},
        {"emptied",
         {"--description", ""},
         R"({"description":"Runs things.","verbs":["read"]})",
         R"({"description":"","verbs":["read"]})"},
        {"given",
         {"--description", "New."},
         R"({"verbs":["read"]})",
         R"({"description":"New.","verbs":["read"]})"},
        {"none stored", {}, R"({"description":"","verbs":["read"]})", R"({"verbs":["read"]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnRoles on;
        on.hub.On("GET", "/api/v1/roles/ops",
                  HubReply::Json(200, RoleDocument("ops", c.stored)).With("ETag", "\"4\""));
        // The write answers with a newer revision than the read, 5 after 4, so the output shows
        // which reply the printed number was taken from.
        on.hub.On("PUT", "/api/v1/roles/ops",
                  HubReply::Json(200, RoleDocument("ops", c.body)).With("ETag", "\"5\""));
        Words words{"role", "set", "ops", "--verbs", "read"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "role ops updated (verbs read, revision 5)\n");
        // The inner parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        ASSERT_EQ(Sent(on.hub), (Words{"GET /api/v1/roles/ops", "PUT /api/v1/roles/ops"}));
        const auto put = on.hub.Requests().back();
        // The body is compared as text, so the order of the fields, description before verbs, is
        // part of what is checked.
        EXPECT_EQ(put.body, c.body);
        // The ETag of the read goes back unchanged, quotes included. This ties the write to the
        // revision the description came from, so a change made in between is not silently
        // overwritten.
        EXPECT_EQ(put.Header("If-Match"), "\"4\"");
    }
}

TEST(RoleCommands, SetOfAMissingRoleEndsWithTheRead) {
    OnRoles on;
    on.hub.On("GET", "/api/v1/roles/ops",
              HubReply::Json(404, R"({"code":"not_found","detail":"No role 'ops'."})"));
    const auto run = on.Run({"role", "set", "ops", "--verbs", "read"});
    EXPECT_EQ(run.ExitCode, 4);
    // Unlike a create that the hub refuses, set prints no target line when its read fails, because
    // it never gets as far as the write.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/roles/ops"});
}

TEST(RoleCommands, AnUnknownPlatformVerbSaysWherePlatformAdminIsSet) {
    OnRoles on;
    on.hub.On(
        "PUT", "/api/v1/roles/ops",
        HubReply::Json(422, R"({"code":"verb_unknown","detail":"Unknown verbs.","details":["platform"]})"));
    // The verb names are not checked before sending: the hub's 422 names the unknown verb in
    // details, and the message is made from that.
    const auto run = on.Run({"role", "create", "ops", "--verbs", "read,platform"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Error.starts_with(
        "error: Verb 'platform' doesn't exist: platform admin is set on a user or an API key.\n"))
        << run.Error;
}

// The documents carry no built-in field, so the mark comes from the name alone. The match is
// case-sensitive: admin is marked and Admin is not. An empty verb list prints as a dash.
TEST(RoleCommands, GetRolesMarksTheBuiltInOnes) {
    OnRoles on;
    on.hub.On("GET", "/api/v1/roles",
              HubReply::Json(200, R"({"items":[)" + RoleDocument("viewer", R"({"verbs":["read"]})") + "," +
                                      RoleDocument("editor", R"({"verbs":["read","author"]})") + "," +
                                      RoleDocument("deployer", R"({"verbs":["deploy"]})") + "," +
                                      RoleDocument("admin", R"({"verbs":["admin"]})") + "," +
                                      RoleDocument("Admin", R"({"verbs":[]})") + "]}"));
    const auto run = on.Run({"get", "roles"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME       VERBS          BUILT-IN\n"
              "viewer     read           yes\n"
              "editor     read, author   yes\n"
              "deployer   deploy         yes\n"
              "admin      admin          yes\n"
              "Admin      -              no\n");
    EXPECT_EQ(RoleCommands::Seeded("ops"), "no");
}

// The reads of a platform admin's describe: the caller, the projects, the keys, and each project's
// members.
void Grants(TestHub& hub, bool admin, std::string keyProject, std::string memberProject) {
    hub.On("GET", "/api/v1/whoami",
           HubReply::Json(200, std::string(R"({"email":"me@x.example","platformAdmin":)") +
                                   (admin ? "true" : "false") + "}"));
    // For anyone else no further routes are set, matching the two requests the test counts.
    if (!admin) return;
    // The projects are listed out of order so that "granted in p1, p2" shows the result is sorted.
    hub.On("GET", "/api/v1/projects",
           HubReply::Json(200, R"({"items":[{"id":"p2"},{"id":"p1"},{"id":"p3"}]})"));
    // A grant without a project counts nowhere.
    const std::string project = keyProject.empty() ? "" : R"("project":")" + keyProject + R"(",)";
    // The key holds two grants. The first gives editor in keyProject; the second gives viewer in
    // p3 and must never make p3 count for editor.
    hub.On("GET", "/api/v1/api-keys",
           HubReply::Json(200, R"({"items":[{"id":"k1","spec":{"grants":[{)" + project +
                                   R"("role":"editor"},{"project":"p3","role":"viewer"}]}}]})"));
    const std::string member = R"({"items":[{"name":"u1","spec":{"role":"editor"}}]})";
    // This member's own role is viewer, and editor comes only through the mapping. The expected
    // project is p3, from the members route, and not the "x" written in the mapping.
    const std::string mapped =
        R"({"items":[{"name":"u2","spec":{"role":"viewer","mapped":[{"project":"x","role":"editor"}]}}]})";
    for (const char* project : {"p2", "p1", "p3"}) {
        const std::string route = std::string("/api/v1/projects/") + project + "/members";
        if (memberProject == project) {
            // Since project is a plain char pointer, one side is made a std::string to compare the
            // text and not the addresses. An empty memberProject matches no project, so all three
            // lists stay empty.
            hub.On("GET", route, HubReply::Json(200, project == std::string("p3") ? mapped : member));
        } else {
            hub.On("GET", route, HubReply::Json(200, R"({"items":[]})"));
        }
    }
}

TEST(RoleCommands, DescribeRoleSaysWhereItIsGrantedOnlyToAPlatformAdmin) {
    // A project found through both a key and a member is listed once. No grants at all print a
    // dash, while a caller who is no platform admin gets no granted line.
    const struct {
        const char* name;
        bool admin;
        std::string keyProject;
        std::string memberProject;
        std::string granted;
    } cases[] = {
        {"no admin", false, "", "", ""},
        {"key and member", true, "p2", "p1", "granted in p1, p2\n"},
        {"key and member in one project", true, "p2", "p2", "granted in p2\n"},
        {"through a mapping", true, "", "p3", "granted in p3\n"},
        {"nowhere", true, "", "", "granted in -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnRoles on;
        on.hub.On("GET", "/api/v1/roles/editor",
                  HubReply::Json(200, RoleDocument("editor", R"({"verbs":["read","author"]})")));
        Grants(on.hub, c.admin, c.keyProject, c.memberProject);
        const auto run = on.Run({"describe", "role", "editor"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "role editor\n"
                  "ID: uid-editor\n"
                  "description -\n"
                  "verbs read, author\n"
                  "built in yes\n" +
                      c.granted);
        // Seven requests are the role, the caller, the projects, the keys and three member lists.
        // Without platform admin it ends after the role and the caller.
        EXPECT_EQ(on.hub.Requests().size(), c.admin ? 7u : 2u);
    }
}

// How much is left out depends on which read fails: one project's member list costs only that
// project, while the keys cost the whole granted line. The describe still succeeds in both cases.
TEST(RoleCommands, FailedReadsLeaveOutWhatTheyCouldNotTell) {
    OnRoles members;
    members.hub.On("GET", "/api/v1/roles/editor",
                   HubReply::Json(200, RoleDocument("editor", R"({"verbs":["read"]})")));
    members.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
    members.hub.On("GET", "/api/v1/projects", HubReply::Json(200, R"({"items":[{"id":"p1"},{"id":"p2"}]})"));
    members.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, R"({"items":[]})"));
    members.hub.On("GET", "/api/v1/projects/p1/members", HubReply::Json(500, R"({"code":"internal"})"));
    members.hub.On("GET", "/api/v1/projects/p2/members",
                   HubReply::Json(200, R"({"items":[{"spec":{"role":"editor"}}]})"));
    const auto some = members.Run({"describe", "role", "editor"});
    EXPECT_EQ(some.ExitCode, 0) << some.Error;
    EXPECT_TRUE(some.Out.ends_with("built in yes\ngranted in p2\n")) << some.Out;

    OnRoles keys;
    keys.hub.On("GET", "/api/v1/roles/editor",
                HubReply::Json(200, RoleDocument("editor", R"({"verbs":["read"]})")));
    keys.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, R"({"platformAdmin":true})"));
    keys.hub.On("GET", "/api/v1/projects", HubReply::Json(200, R"({"items":[{"id":"p1"}]})"));
    // A 200 whose body can't be parsed counts as a failed read, just like an error status.
    keys.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, "not json"));
    const auto none = keys.Run({"describe", "role", "editor"});
    EXPECT_EQ(none.ExitCode, 0) << none.Error;
    EXPECT_TRUE(none.Out.ends_with("built in yes\n")) << none.Out;
}

TEST(RoleCommands, DescribeRoleWithJsonPrintsTheDocumentAlone) {
    OnRoles on;
    const std::string document = RoleDocument("ops", R"({"description":"Ops.","verbs":["read"]})");
    on.hub.On("GET", "/api/v1/roles/ops", HubReply::Json(200, document));
    const auto run = on.Run({"describe", "role", "ops", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The expected text goes through the same indenting helper, so this checks which document is
    // printed and that nothing is added to it, not the layout itself.
    EXPECT_EQ(run.Out, Records::Indent(document));
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/roles/ops"});
}

TEST(RoleCommands, DeleteRoleWarnsBeforeDeleting) {
    OnRoles on;
    on.hub.On("DELETE", "/api/v1/roles/ops", HubReply::Status(204));
    // With --yes the question is skipped but the warning is still printed.
    const auto run = on.Run({"delete", "role", "ops", "--yes"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              on.Target() +
                  "Memberships, claim mappings and API keys with role 'ops' lose the access it grants.\n"
                  "role ops deleted\n");
    EXPECT_EQ(Sent(on.hub), Words{"DELETE /api/v1/roles/ops"});

    OnRoles asked;
    asked.shell.Terminals(true, true, false).Input("n\n");
    const auto declined = asked.Run({"delete", "role", "ops"});
    // Declining is not an error: the exit code is 0, and the note that nothing changed goes to the
    // error stream, apart from the warning and the question.
    EXPECT_EQ(declined.ExitCode, 0) << declined.Error;
    EXPECT_EQ(declined.Out, asked.Target() +
                                "Memberships, claim mappings and API keys with role 'ops' lose the access it "
                                "grants.\n"
                                "Delete role 'ops'? [y/N] ");
    EXPECT_EQ(declined.Error, "Nothing was changed.\n");
    EXPECT_TRUE(asked.hub.Requests().empty());
}

}  // namespace
}  // namespace duvran::cli
