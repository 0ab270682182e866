// The user lookup through the commands that start with it: an e-mail address asked of the directory,
// an ID taken as it is and only named, the refusals before anything else is sent.
#include "cli/access/Users.h"

#include <gtest/gtest.h>

#include "cli/client/Routes.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// An empty directory answer for an address ends the command with exit code 4. The request list
// shows that the lookup was the last thing sent, so no DELETE followed.
TEST(Users, AnUnknownAddressDoesntExistAndNothingElseIsSent) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("GET", "/api/v1/users/_emails?email=x%40y.example", HubReply::Json(200, "[]"));

    const auto run = shell.Run({"user", "reset-totp", "x@y.example"});

    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: User 'x@y.example' doesn't exist.\n"
              "       A platform administrator creates one with:\n"
              "         duvran user create x@y.example --display-name <name>\n");
    EXPECT_EQ(Sent(hub), Words{"GET /api/v1/users/_emails?email=x%40y.example"});
}

// With an ID the directory serves only to find a name for the message: an empty answer and a 403
// both fall back to the word as typed, and the command still succeeds.
TEST(Users, AnIdIsTakenAsItIsAndShownByItsAddressWhenKnown) {
    struct Case {
        const char* name;
        std::string word;
        // Used twice: as the lookup's query, and from its fifth character on as the escaped ID in
        // the DELETE path.
        std::string query;
        HubReply directory;
        std::string shown;
    } cases[] = {
        {"unknown to the directory", "u7", "ids=u7", HubReply::Json(200, "[]"), "u7"},
        {"a refused directory read", "u7", "ids=u7", HubReply::Json(403, R"({"code":"forbidden"})"), "u7"},
        {"known", "u7", "ids=u7", HubReply::Json(200, R"([{"id":"u7","email":"g@h.example"}])"),
         "g@h.example"},
        {"escaped in the query", "u 7", "ids=u%207", HubReply::Json(200, "[]"), "u 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/users/_emails?" + c.query, c.directory);
        // Dropping the four characters of "ids=" leaves the escaped ID: "ids=u%207" becomes
        // "u%207", so the path is /api/v1/users/u%207/totp while the message still shows "u 7".
        hub.On("DELETE", "/api/v1/users/" + c.query.substr(4) + "/totp", HubReply::Status(204));

        const auto run = shell.Run({"user", "reset-totp", c.word});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // In the default format the target and result lines go to standard output; with -o json,
        // in the next test, they go to standard error.
        EXPECT_EQ(run.Out, "Target: " + hub.Url() + "\nuser " + c.shown + " authenticator app cleared\n");
        EXPECT_EQ(Sent(hub), (Words{"GET /api/v1/users/_emails?" + c.query,
                                    "DELETE /api/v1/users/" + c.query.substr(4) + "/totp"}));
    }
}

TEST(Users, AnAddressInOtherLettersShowsTheStoredOne) {
    // Any word with an at sign is looked up as an address; only the row of that address, in any
    // letters, is the user: a row that only looks like it is another account.
    struct Case {
        const char* word;
        bool found;
    } const cases[] = {
        {"A@B.EXAMPLE", true}, {"@", false}, {"not-an-address@", false}, {"a@b.example.org", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        // Answers the lookup whatever its query, since each case sends a different one, and gives
        // the same two rows every time. The command therefore has to compare addresses itself: u1
        // is the second row, so taking the first would reach the wrong account.
        hub.Always("GET", "/api/v1/users/_emails", [](const testing::RecordedRequest&) {
            return HubReply::Json(200,
                                  R"([{"id":"u2","email":"z@b.example"},{"id":"u1","email":"a@b.example"}])");
        });
        // Only u1 can be reset on this hub, so the successful case also shows that the matching
        // row's ID was used.
        hub.On("DELETE", "/api/v1/users/u1/totp", HubReply::Status(204));

        const auto run = shell.Run({"user", "reset-totp", c.word, "-o", "json"});

        // The word goes out as typed, in its own letters and escaped; the comparison that ignores
        // case happens on the rows that come back.
        EXPECT_EQ(hub.Requests().front().query, "email=" + Routes::Escape(c.word));
        EXPECT_EQ(run.Out, "");
        if (!c.found) {
            EXPECT_EQ(run.ExitCode, 4);
            EXPECT_TRUE(run.Error.starts_with("error: User '")) << run.Error;
            EXPECT_NE(run.Error.find("' doesn't exist."), std::string::npos) << run.Error;
            EXPECT_EQ(hub.Requests().size(), 1u);
            continue;
        }
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "Target: " + hub.Url() + "\nuser a@b.example authenticator app cleared\n");
    }
}

TEST(Users, RefusalsBeforeTheCommandsOwnRequest) {
    struct Case {
        const char* name;
        std::string word;
        HubReply directory;
        // The cases tell three failures apart: 2 for a word that can't name a user, 3 for a
        // refused lookup, and 6 for an answer that arrives with status 200 but lacks the expected
        // array or the row's ID.
        int exitCode;
        // Empty means the message isn't compared, only the exit code and the empty output.
        std::string error;
    } cases[] = {
        {"an empty word", "", HubReply::Status(500), 2,
         "error: The user can't be empty: name them by ID or e-mail.\n"},
        {"a key that may not read users", "a@b.example",
         HubReply::Json(403, R"({"code":"forbidden","detail":"Not allowed."})"), 3, ""},
        {"a directory row without an ID", "a@b.example", HubReply::Json(200, R"([{"email":"a@b.example"}])"),
         6, ""},
        {"no array", "a@b.example", HubReply::Json(200, R"({"id":"u1"})"), 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/users/_emails?email=a%40b.example", c.directory);

        const auto run = shell.Run({"user", "disable", c.word});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, "");
        if (!c.error.empty()) {
            EXPECT_EQ(run.Error, c.error);
        }
        // The lookup accounts for the one request allowed, so the disable itself was not sent. The
        // empty word must not get even that far, and the 500 set for it goes unused.
        EXPECT_LE(hub.Requests().size(), 1u);
        if (c.word.empty()) {
            EXPECT_TRUE(hub.Requests().empty());
        }
    }
}

}  // namespace
}  // namespace duvran::cli
