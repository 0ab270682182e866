// The notice commands run whole against the test hub: the release every verb needs, the spec the set
// sends with its level and window from one "now", the notice printed, and the missing notice.
#include "cli/administration/NoticeCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr const char* kNotice = "/api/v1/notice";

// Pairs a shell with a hub that answers the version request the notice verbs send first. A test
// makes a new one per case, so the recorded requests belong to that case alone.
struct OnNoticeHub {
    // The default is the earliest release that the notice verbs accept; the refusal test passes
    // the one just before it.
    explicit OnNoticeHub(const std::string& version = "2026.2.3") {
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":")" + version + R"("})"));
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    // Returns the body of the first PUT, or an empty string when none was sent, so that a missing
    // PUT shows up as a failed comparison.
    std::string Put() const {
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") return request.body;
        return "";
    }

    // The hub is declared before the shell, so it is built first and destroyed last and outlives
    // the shell connected to it.
    TestHub hub;
    TestShell shell;
};

TEST(NoticeCommands, AnOlderHubIsRefusedAfterTheVersionAlone) {
    // Both word orders, "notice get" and "get notice", have to end in the same message, which
    // names the command as "duvran notice" plus the verb.
    const std::pair<Words, std::string> cases[] = {
        {{"notice", "set", "x"}, "set"},
        {{"notice", "get"}, "get"},
        {{"get", "notice"}, "get"},
        {{"notice", "delete", "--yes"}, "delete"},
        {{"delete", "notice", "--yes"}, "delete"},
    };
    for (const auto& [words, verb] : cases) {
        SCOPED_TRACE(words[0] + " " + words[1]);
        OnNoticeHub on("2026.2.2");
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        // Compares the first line and leaves whatever follows it open. Without a newline, find
        // gives npos and substr takes the whole text.
        EXPECT_EQ(run.Error.substr(0, run.Error.find('\n')),
                  "error: duvran notice " + verb +
                      " needs Duvran 2026.2.3 or later, and this installation runs 2026.2.2.");
        // The version request is the sole one: the notice is neither read nor changed on a hub
        // that is too old.
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/version"});
    }
}

TEST(NoticeCommands, SetSendsTheLevelAndTheWindowFromOneNow) {
    struct Case {
        Words more;
        std::string body;
    };
    // WARN is sent in lower case. An empty option counts as not given, so the level falls back to
    // info and no from is sent. With the clock at 10:00, 2h and 4h become 12:00 and 14:00: the end
    // is counted from now, not from the start of the window. A time without seconds is sent with
    // them and with +00:00.
    const Case cases[] = {
        {{"--level", "WARN"}, R"({"text":"Maintenance tonight","level":"warn"})"},
        {{"--from", "", "--level", ""}, R"({"text":"Maintenance tonight","level":"info"})"},
        {{"--from", "2h", "--until", "4h"},
         R"({"text":"Maintenance tonight","level":"info","from":"2026-01-05T12:00:00+00:00","until":"2026-01-05T14:00:00+00:00"})"},
        {{"--until", "2026-11-14T10:00Z"},
         R"({"text":"Maintenance tonight","level":"info","until":"2026-11-14T10:00:00+00:00"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        OnNoticeHub on;
        // Fixes "now", without which the bodies with relative times would differ from run to run.
        on.shell.Clock().Set(*ParseIsoMoment("2026-01-05T10:00:00Z"));
        // The 404 tells the set that there is no notice yet. The PUT's ETag then supplies the
        // revision in "notice created (revision 1)".
        on.hub.On("GET", kNotice, HubReply::Json(404, "{}"));
        on.hub.On("PUT", kNotice, HubReply::Json(201, "{}").With("ETag", "\"1\""));
        Words words{"notice", "set", "Maintenance tonight"};
        words.insert(words.end(), c.more.begin(), c.more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "notice created (revision 1)\n");
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/version", "GET /api/v1/notice", "PUT /api/v1/notice"}));
        // Compared as text, so the order of the keys and the absence of unset ones are checked as
        // well.
        EXPECT_EQ(on.Put(), c.body);
    }
}

// The ETag of the notice that was read goes back as If-Match, so the PUT applies to revision 4 and
// not to a later change. The revision printed, 5, comes from the PUT's own ETag.
TEST(NoticeCommands, SetOverANoticeUsesItsRevision) {
    OnNoticeHub on;
    on.hub.On("GET", kNotice, HubReply::Json(200, R"({"spec":{"text":"old"}})").With("ETag", "\"4\""));
    on.hub.On("PUT", kNotice, HubReply::Json(200, "{}").With("ETag", "\"5\""));
    const auto run = on.Run({"notice", "set", "new"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() + "notice updated (revision 5)\n");
    // The PUT is the last request. The quotes are part of the ETag and are sent back unchanged.
    EXPECT_EQ(on.hub.Requests().back().Header("If-Match"), "\"4\"");
}

// The level and the times are the words' own: refused before the first request, the hub's release
// included.
TEST(NoticeCommands, SetRefusesALevelOrMomentBeforeSending) {
    // The level's message is checked in full, the time's just for the option it names.
    const std::pair<Words, std::string> cases[] = {
        {{"--level", "error"}, "error: 'error' isn't a level: write --level as info or warn.\n"},
        {{"--until", "soon"}, "--until"},
    };
    for (const auto& [more, error] : cases) {
        SCOPED_TRACE(error);
        OnNoticeHub on;
        Words words{"notice", "set", "x"};
        words.insert(words.end(), more.begin(), more.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find(error), std::string::npos) << run.Error;
        // Not even the Target line is printed, as the words are refused before the hub comes into
        // play.
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Sent(on.hub), Words{});
    }
}

TEST(NoticeCommands, NoNoticeIsExitFourWithOneLine) {
    for (const Words& words :
         {Words{"notice", "get"}, Words{"get", "notice"}, Words{"notice", "delete", "--yes"}}) {
        SCOPED_TRACE(words[1]);
        OnNoticeHub on;
        // Both methods answer 404 so that one setup serves get and delete, whichever request the
        // command sends first.
        on.hub.On("GET", kNotice, HubReply::Json(404, "{}"));
        on.hub.On("DELETE", kNotice, HubReply::Json(404, "{}"));
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 4);
        // The whole error output is compared, so a second line, such as a general "not found"
        // message, would fail the test.
        EXPECT_EQ(run.Error, "No notice is set.\n");
    }
}

// The notice has no from, which is told as "when it was set" instead of an empty value. Times are
// cut to the minute.
TEST(NoticeCommands, GetShowsTheNoticeAndItsWindow) {
    OnNoticeHub on;
    on.hub.On("GET", kNotice,
              HubReply::Json(
                  200, R"({"updatedAt":"2026-01-05T09:00:00Z","updatedBy":"user:u1",)"
                       R"("spec":{"text":"Back soon","level":"warn","until":"2026-01-05T14:00:00+00:00"},)"
                       R"("status":{"showing":true}})"));
    // updatedBy holds "user:u1"; the command looks up the id behind the prefix, and "Set by" shows
    // the email from this answer.
    on.hub.Always("GET", "/api/v1/users/_emails?ids=u1", [](const testing::RecordedRequest&) {
        return HubReply::Json(200, R"([{"id":"u1","email":"u@x.example"}])");
    });
    const auto run = on.Run({"notice", "get"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "Text:     Back soon\n"
              "Level:    warn\n"
              "From:     when it was set\n"
              "Until:    2026-01-05 14:00 UTC\n"
              "Showing:  yes\n"
              "Set by:   u@x.example\n"
              "Updated:  2026-01-05 09:00 UTC\n");
}

TEST(NoticeCommands, DeleteAsksThenDeletesAndRecordsWhatWent) {
    OnNoticeHub on;
    on.hub.On("GET", kNotice, HubReply::Json(200, R"({"id":"install","uid":"n1"})").With("ETag", "\"3\""));
    on.hub.On("DELETE", kNotice, HubReply::Status(204));
    // --yes stands in for the confirmation, since a test run has no terminal. With -o json the
    // record goes to the standard output and "notice deleted" to the error output, so that a
    // script reading the JSON isn't disturbed.
    const auto run = on.Run({"delete", "notice", "--yes", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("\"kind\": \"notice\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"name\": \"install\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Error.find("notice deleted"), std::string::npos) << run.Error;
    // Unlike the set, the delete sends no If-Match, even though the GET is set up to return
    // revision 3.
    EXPECT_EQ(on.hub.Requests().back().Header("If-Match"), std::nullopt);

    // Without --yes and without a terminal the command refuses with exit code 2 instead of
    // deleting unasked.
    OnNoticeHub bare;
    const auto refused = bare.Run({"notice", "delete"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_NE(refused.Error.find("Can't ask for confirmation: no terminal."), std::string::npos);
}

}  // namespace
}  // namespace duvran::cli
