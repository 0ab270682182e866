// get kamelets, describe kamelet and delete kamelet run whole against the test hub: the usage
// table, the YAML printed, the refusal for a platform kamelet, the arguments refused before any
// request, and the delete with its permission line.
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// The listing with sources and uses, asked by 'get kamelets' and also by 'describe kamelet' once
// the hub says a kamelet isn't found.
constexpr std::string_view kUsage = "/api/v1/projects/shop/kamelets/_usage";
constexpr std::string_view kMySource = "/api/v1/projects/shop/kamelets/my-source";

// One project kamelet that shadows the catalog and is used by two integrations, and one embedded
// kamelet with no usedBy field at all, which must be read as unused.
const std::string kUsageBody =
    R"({"items":[{"name":"my-source","source":"project","shadowsCatalog":true,)"
    R"("usedBy":[{"integration":"orders","versions":["1.2.0","1.3.0"]},{"integration":"billing","versions":["0.4.1"]}]},)"
    R"({"name":"duvran-log","source":"embedded","shadowsCatalog":false}]})";

// Hub and shell joined by a context with project shop. A test that needs a second, untouched hub
// makes another of these, so the requests of the two runs aren't mixed.
struct OnKameletHub {
    OnKameletHub() { OnHub(shell, hub, "shop"); }
    TestHub hub;
    TestShell shell;
};

TEST(KameletVerbs, GetKameletsShowsSourceShadowsAndUse) {
    OnKameletHub on;
    on.hub.On("GET", std::string(kUsage), HubReply::Json(200, kUsageBody));
    auto run = on.shell.Run({"get", "kamelets", "--project", "shop"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "NAME         SOURCE     SHADOWS   USED BY\n"
              "my-source    project    catalog   orders@1.2.0,1.3.0, billing@0.4.1\n"
              "duvran-log   embedded   -         -\n");
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kUsage)});
}

TEST(KameletVerbs, DescribePrintsTheYamlEndingInALineBreak) {
    struct Case {
        const char* name;
        std::string argument;
        std::string yaml;
        // What is printed: a line break is added where the text has none and not doubled where it
        // has one. An escape character comes out as the four visible characters \x1b, so a
        // kamelet's text can't drive the terminal, while line breaks stay as they are.
        std::string out;
    } cases[] = {
        {"qualified, without a final line break", "shop/my-source", R"(kind: Kamelet\nspec: {})",
         "kind: Kamelet\nspec: {}\n"},
        {"the resolved project, with one", "my-source", R"(a: 1\n)", "a: 1\n"},
        {"control characters written out", "my-source", R"(a: \u001b[31m\n)", "a: \\x1b[31m\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnKameletHub on;
        on.hub.On("GET", std::string(kMySource),
                  HubReply::Json(
                      200, R"({"kind":"kamelet","name":"my-source","spec":{"yaml":")" + c.yaml + "\"}}"));
        auto run = on.shell.Run({"describe", "kamelet", c.argument});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // The qualified and the bare name lead to the same single request, the project coming from
        // the argument or from the context.
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET " + std::string(kMySource)});
    }
}

TEST(KameletVerbs, DescribingAPlatformKameletSaysHowToPullIt) {
    OnKameletHub on;
    const std::string notFound = R"({"code":"not_found","detail":"Kamelet not found."})";
    on.hub.On("GET", "/api/v1/projects/shop/kamelets/duvran-log", HubReply::Json(404, notFound));
    // After the 404 the usage listing tells the two cases apart: duvran-log is in it as embedded,
    // so the message can say where it comes from.
    on.hub.On("GET", std::string(kUsage), HubReply::Json(200, kUsageBody));
    auto run = on.shell.Run({"describe", "kamelet", "duvran-log"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error,
              "error: Kamelet 'duvran-log' comes with the platform and isn't a project kamelet.\n"
              "       Pull it with:\n"
              "         duvran kamelets pull <dir> --project shop\n");

    // The same two replies, but 'other' isn't in the listing, so the failure stays a plain one
    // with the same exit code.
    OnKameletHub neither;
    neither.hub.On("GET", "/api/v1/projects/shop/kamelets/other", HubReply::Json(404, notFound));
    neither.hub.On("GET", std::string(kUsage), HubReply::Json(200, kUsageBody));
    auto missing = neither.shell.Run({"describe", "kamelet", "shop/other"});
    EXPECT_EQ(missing.ExitCode, 4);
    EXPECT_EQ(missing.Error.find("comes with the platform"), std::string::npos) << missing.Error;
}

TEST(KameletVerbs, BadArgumentsAreRefusedBeforeAnyRequest) {
    // Project and kamelet names follow different rules, and both are checked before the hub is
    // asked.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    } cases[] = {
        {"a project name with a capital", {"describe", "kamelet", "Shop/x"}},
        {"a dot in the kamelet name", {"describe", "kamelet", "shop/x.y"}},
        {"a kamelet name of 201 characters", {"delete", "kamelet", "shop/" + std::string(201, 'a'), "--yes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnKameletHub on;
        auto run = on.shell.Run(c.arguments);
        EXPECT_EQ(run.ExitCode, 2);
        // Searching back from position 0 can match only there, so this asks that the error begins
        // with "error: ".
        EXPECT_EQ(run.Error.rfind("error: ", 0), 0u);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    // The other side of the rules: a capital, an underscore and a hyphen are fine in a kamelet's
    // name, though a capital in the project's name was refused above.
    OnKameletHub on;
    on.hub.On("GET", "/api/v1/projects/shop/kamelets/My_Source-1", HubReply::Json(200, R"({"name":"My_Source-1","spec":{}})"));
    auto accepted = on.shell.Run({"describe", "kamelet", "shop/My_Source-1"});
    EXPECT_EQ(accepted.ExitCode, 0) << accepted.Error;
    // The spec has no yaml, so the text is empty and the line break that ends the output is the
    // whole of it.
    EXPECT_EQ(accepted.Out, "\n");
}

TEST(KameletVerbs, DeleteSendsThePublishHeadersAndSaysSo) {
    OnKameletHub on;
    on.hub.On("DELETE", "/api/v1/projects/shop/kamelets/x", HubReply::Status(204));
    auto run = on.shell.Run({"delete", "kamelet", "shop/x", "--yes", "--reason", "unused"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The target line says where the project came from: "(argument)", because it was given as
    // shop/x, not taken from the context.
    EXPECT_EQ(run.Out, "Target: " + on.hub.Url() + ", project shop (argument)\nkamelet shop/x deleted\n");
    // Stops the test here when nothing was sent, since the next line reads the first request.
    ASSERT_EQ(on.hub.Requests().size(), 1u);
    EXPECT_EQ(on.hub.Requests()[0].Header("Duvran-Reason"), "unused");

    // Without --yes the delete ends with a usage error and sends nothing.
    OnKameletHub unasked;
    auto refused = unasked.shell.Run({"delete", "kamelet", "shop/x"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(unasked.hub.Requests().empty());
}

TEST(KameletVerbs, AForbiddenDeleteNamesThePermission) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        // Whether the permission line is expected. It takes both the status 403 and the code
        // "forbidden": an expired key is a 403 too, but a permission wouldn't help there.
        bool authorLine;
    } cases[] = {
        {"403 forbidden", 403, R"({"code":"forbidden","detail":"Not allowed."})", true},
        {"403 with another code", 403, R"({"code":"key_expired","detail":"Not allowed."})", false},
        {"409", 409, R"({"code":"kamelet_in_use","detail":"A version uses it."})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnKameletHub on;
        on.hub.On("DELETE", "/api/v1/projects/shop/kamelets/x", HubReply::Json(c.status, c.body));
        auto run = on.shell.Run({"delete", "kamelet", "shop/x", "-y"});
        EXPECT_NE(run.ExitCode, 0);
        const std::string line =
            "Project kamelets need author on the whole project 'shop', in every environment.";
        // One comparison covers both directions: the line must be there when expected and absent
        // otherwise.
        EXPECT_EQ(run.Error.find(line) != std::string::npos, c.authorLine) << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli
