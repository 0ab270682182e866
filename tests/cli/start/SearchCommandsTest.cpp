// The search command run whole against the test hub: the hits as rows, what remains unshown per
// kind, the escaped text, the empty text and the names-only mode.
#include "cli/start/SearchCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The values go into the JSON unescaped, so they must hold no quotes or backslashes. An empty
// project is sent as "" and shows as '-' in the table.
std::string Hit(const std::string& kind, const std::string& label, const std::string& project = "shop") {
    return R"({"kind":")" + kind + R"(","label":")" + label + R"(","project":")" + project + R"("})";
}

// Joined by commas without brackets, so that a row can add further hits. The remaining counts
// expected below rest on there being three.
const std::string kThreeIntegrations =
    Hit("integration", "orders") + "," + Hit("integration", "ordering") + "," + Hit("integration", "borders");

struct Case {
    const char* name;
    Words words;
    // The path with its query already encoded, so 'a b' reads a%20b. It sets the hub's route and
    // is also the request expected.
    std::string target;
    std::string reply;
    std::string out;
    std::string error;
};

TEST(SearchCommands, PrintsHitsAndWhatRemains) {
    // What remains is the matched count less the hits shown of that kind: 12 - 3 leaves 9
    // integrations, and 1 - 1 leaves no project to mention. In the second row 2 - 0 and 4 - 3
    // leave 2 and 1, listed by kind name and not in the reply's order. With -q only the names are
    // printed.
    const Case cases[] = {
        {"one kind remains",
         {"search", "or"},
         "/api/v1/search?q=or",
         R"({"hits":[)" + kThreeIntegrations + "," + Hit("project", "orx", "") +
             R"(],"matched":{"integration":12,"project":1}})",
         "TYPE          NAME       PROJECT   DETAIL\n"
         "integration   orders     shop      -\n"
         "integration   ordering   shop      -\n"
         "integration   borders    shop      -\n"
         "project       orx        -         -\n",
         "More matches remain: 9 of type 'integration'. Type more of the name to narrow the search.\n"},
        {"kinds in order",
         {"search", "-q", "or"},
         "/api/v1/search?q=or",
         R"({"hits":[)" + kThreeIntegrations + R"(],"matched":{"integration":4,"api":2}})",
         "orders\nordering\nborders\n",
         "More matches remain: 2 of type 'api', 1 of type 'integration'. Type more of the name to narrow "
         "the search.\n"},
        {"escaped",
         {"search", "a b"},
         "/api/v1/search?q=a%20b",
         R"({"hits":[],"matched":{}})",
         "",
         "No matches for 'a b'.\n"},
        {"no hits",
         {"search", "zz"},
         "/api/v1/search?q=zz",
         R"({"hits":[],"matched":{}})",
         "",
         "No matches for 'zz'.\n"},
        {"neither member", {"search", "zz"}, "/api/v1/search?q=zz", "{}", "", "No matches for 'zz'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        hub.On("GET", c.target, HubReply::Json(200, c.reply));
        const auto run = shell.Run(c.words);
        // Finding nothing is a success too: the notice goes to the error stream and standard
        // output stays empty.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(hub), Words{"GET " + c.target});
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
    }
}

}  // namespace
}  // namespace duvran::cli
