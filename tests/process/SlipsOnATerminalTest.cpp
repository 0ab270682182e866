// The slips people make in a value's place, typed on a real terminal: the built program runs on a
// pseudo-terminal against the test hub. A value of the command's letters is stored and no help
// shows; a dashed option where a value is due, where a name is due or after a list's value, the
// help's word where a value is due, or a name that begins with a hyphen, ends the run with the line
// that gives it as written, the typographic dash shown as typed, and sends nothing; a slip that names
// an option of the command shows first the line that reads it as that option, and no line carries
// the confirmation typed with the slip; a value init would write where its place can't hold it makes
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process/TerminalProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TerminalProgram;
using testing::TestHub;

std::vector<std::string> OnTheHub(const TestHub& hub, const testing::TempDir& home) {
    return testing::OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                                      "NO_COLOR=1", "TERM=dumb", "DUVRAN_ANIMATION=off"});
}

void Serve(TestHub& hub, const std::string& method, const std::string& target, HubReply reply) {
    hub.Always(method, target, [reply](const RecordedRequest&) { return reply; });
}

// The variable FLAG of project shop, with nothing that reads it.
void VariableOfShop(TestHub& hub) {
    for (const char* route :
         {"/api/v1/projects/shop/integration-variables", "/api/v1/projects/shop/integration-secrets",
          "/api/v1/projects/shop/integrations", "/api/v1/projects/shop/apis",
          "/api/v1/projects/shop/api-subscriptions"})
        Serve(hub, "GET", route, HubReply::Json(200, R"({"items":[]})"));
    const std::string stored =
        R"({"kind":"variable","id":"FLAG","project":"shop","name":"FLAG","spec":{"value":"0"}})";
    Serve(hub, "GET", "/api/v1/projects/shop/variables/FLAG",
          HubReply::Json(200, stored).With("ETag", "\"1\""));
    Serve(
        hub, "PUT", "/api/v1/projects/shop/variables/FLAG",
        HubReply::Json(
            200,
            R"({"kind":"variable","id":"FLAG","project":"shop","name":"FLAG","spec":{"value":"-hotfix"}})"));
}

TEST(SlipsOnATerminal, EachSlipEndsAsItShouldOnATerminal) {
    const std::string enDash = "\xE2\x80\x93";
    const std::string em = "\xE2\x80\x94";
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int exitCode;
        std::string shown;   // a line the terminal shows
        std::string absent;  // what it never shows
    } const cases[] = {
        {"a value of the command's letters", {"variable", "set", "shop/FLAG", "-hotfix"}, 0, "", "Usage:"},
        {"a name that begins with a hyphen",
         {"project", "create", "-x"},
         2,
         "error: Unrecognized command or argument '-x'.\n"
         "       To give '-x' as <name>, put it after '--':\n"
         "         duvran project create -- -x\n",
         "Usage:"},
        {"an option typed with an en dash after --reason",
         {"deploy", "hello", "--env", "dev", "--no-wait", "--reason", enDash + "dry-run"},
         2,
         "error: Unrecognized command or argument '" + enDash +
             "dry-run'.\n"
             "       To give '" +
             enDash +
             "dry-run' as the value of --reason, join it to the flag with '=':\n"
             "         duvran deploy hello --env dev --no-wait \"--reason=" +
             enDash + "dry-run\"\n",
         "Usage:"},
        {"an option typed with an em dash where a name is due",
         {"user", "reset-totp", em + "o"},
         2,
         "error: Unrecognized command or argument '" + em +
             "o'.\n"
             "       To give '" +
             em +
             "o' as <user>, put it after '--':\n"
             "         duvran user reset-totp -- \"" +
             em + "o\"\n",
         "Usage:"},
        {"a dry run typed with an em dash after a list's value",
         {"settings", "set", "--remove-hub-certificate", "v1", em + "dry-run"},
         2,
         "error: Unrecognized command or argument '" + em +
             "dry-run'.\n"
             "       To use '" +
             em +
             "dry-run' as the option --dry-run, run:\n"
             "         duvran settings set --remove-hub-certificate v1 --dry-run\n"
             "       To give '" +
             em +
             "dry-run' as a value of --remove-hub-certificate, join it to the flag with '=':\n"
             "         duvran settings set --remove-hub-certificate v1 \"--remove-hub-certificate=" +
             em + "dry-run\"\n",
         "Usage:"},
        {"an option of another command where a name is due, with the confirmation",
         {"undeploy", "hello", "--env", "dev", "--dry-run", "-y"},
         2,
         "error: Unrecognized command or argument '--dry-run'.\n"
         "       To give '--dry-run' as one of <integrations>, put it after '--':\n"
         "         duvran undeploy hello --env dev -- --dry-run\n"
         "       To see options, run:\n",
         "-y"},
        {"an option's name after one hyphen where a letter of the command takes a value",
         {"get", "integrations", "--project", "shop", "-limit", "5"},
         2,
         "error: Unrecognized command or argument '-limit'.\n"
         "       To see options, run:\n"
         "         duvran get integrations --help\n",
         "Usage:"},
        {"the help's word where a value is due",
         {"variable", "set", "shop/FLAG", "/h"},
         2,
         "error: Unrecognized command or argument '/h'.\n"
         "       To give '/h' as <value>, put it after '--':\n"
         "         duvran variable set shop/FLAG -- /h\n",
         "Description:"},
        {"a name of hyphens alone",
         {"create", "project", "---"},
         2,
         "error: Unrecognized command or argument '---'.\n"
         "       To give '---' as <name>, put it after '--':\n"
         "         duvran create project -- ---\n",
         "Usage:"},
        {"a project init can't write",
         {"init", "a4", "--kind", "event-channel", "--project", "Shop X"},
         2,
         "error: 'Shop X' isn't a valid name.",
         "Created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        VariableOfShop(hub);
        testing::TempDir home;
        testing::TempDir work;
        TerminalProgram program(c.words, OnTheHub(hub, home), work.Path());
        const std::optional<int> exitCode = program.Wait();
        // The terminal ends each line with a carriage return too.
        std::string shown = program.Shown();
        std::erase(shown, '\r');
        EXPECT_EQ(exitCode, c.exitCode) << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        EXPECT_EQ(shown.find(c.absent), std::string::npos) << shown;
        const auto requests = hub.Requests();
        if (c.exitCode == 0) {
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.back().method, "PUT");
            EXPECT_NE(requests.back().body.find(R"("value":"-hotfix")"), std::string::npos)
                << requests.back().body;
        } else {
            EXPECT_TRUE(requests.empty()) << requests.front().method << " " << requests.front().target;
        }
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << c.name;
    }
}

}  // namespace
}  // namespace duvran
