// Version names read from their argument: refused without a version before anything is sent, the
// project taken from the text or the command's sources, split at the first '@', and the names
// checked as any target's.
#include "cli/fleet/ApiVersionName.h"

#include <gtest/gtest.h>

#include "cli/client/Routes.h"
#include "cli/kit/ApiOnHub.h"

namespace duvran::cli {
namespace {

using testing::TestHub;
using testing::TestShell;

// Prints the name's parts, its qualified form and its version route, or fails with the refusal.
int ReadName(Session& call, const std::string& written) {
    // Both are filled by TryRead, which returns false with a refusal set or true with the name
    // set, not a mix of the two.
    ApiVersionName name;
    std::optional<CliError> refusal;
    if (!ApiVersionName::TryRead(call, written, name, refusal)) {
        // A refused text must leave the name empty, even when a part of it was good, as in
        // 'Shop/orders@1' with its valid version.
        EXPECT_EQ(name, ApiVersionName{});
        return call.Shell.Fail(*refusal);
    }
    EXPECT_FALSE(refusal);
    // Prints the route beside the plain parts to show that escaping belongs to the route alone:
    // the version 'v@2' stays as it is in the name and becomes 'v%402' in the path.
    call.Shell.Out.WriteLine(name.Project + " " + name.Api + " " + name.Version + " " + name.Qualified() +
                             " " + Routes::ApiVersion(name.Project, name.Api, name.Version));
    return 0;
}

TEST(ApiVersionName, TryRead) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string error;
    };
    // An '@' with nothing before or after it is refused just like a missing one. Splitting at the
    // first means that 'p/orders@v@2' has the version 'v@2'; a split at the last would put an '@'
    // into the API name. A refused name is quoted with its project but without the version, and
    // the suggestion is that text in lower case with a hyphen for the slash.
    const Case cases[] = {
        {"no '@'",
         {"p/orders"},
         2,
         "",
         "error: 'p/orders' has no version: write it as project/api@version.\n"},
        {"'@' first", {"@v1"}, 2, "", "error: '@v1' has no version: write it as project/api@version.\n"},
        {"'@' last",
         {"p/orders@"},
         2,
         "",
         "error: 'p/orders@' has no version: write it as project/api@version.\n"},
        {"the project from --project",
         {"orders@1.0", "--project", "shop"},
         0,
         "shop orders 1.0 shop/orders@1.0 api/v1/projects/shop/apis/orders/versions/1.0\n",
         ""},
        {"the project in the text wins",
         {"p/orders@1.0", "--project", "shop"},
         0,
         "p orders 1.0 p/orders@1.0 api/v1/projects/p/apis/orders/versions/1.0\n",
         ""},
        {"split at the first '@'",
         {"p/orders@v@2"},
         0,
         "p orders v@2 p/orders@v@2 api/v1/projects/p/apis/orders/versions/v%402\n",
         ""},
        {"a bad project although the version is good",
         {"Shop/orders@1"},
         2,
         "",
         "error: 'Shop/orders' isn't a valid name. A name can use only lower-case letters, digits and "
         "hyphens, such as 'shop-orders'.\n"},
        {"a bad API name",
         {"p/Orders@1"},
         2,
         "",
         "error: 'p/Orders' isn't a valid name. A name can use only lower-case letters, digits and hyphens, "
         "such as 'p-orders'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        std::vector<std::string> arguments{"call"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

        auto run = shell.Run(arguments, Calls(ReadName));

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(run.Error, c.error);
        // Holds for the good names too: reading a name asks the hub nothing, so whether the
        // version exists shows up later.
        EXPECT_TRUE(hub.Requests().empty());
    }
}

// The version is good and the project is missing, so the refusal must speak of the project and not
// of how to write a version. The first line of the message is compared, which leaves room for text
// after it.
TEST(ApiVersionName, WithoutAProjectAnywhereTheProjectRefusalComesBackUnchanged) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"call", "orders@1"}, Calls(ReadName));

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Error.starts_with("error: No project is set.\n")) << run.Error;
    EXPECT_TRUE(hub.Requests().empty());
}

// Names are compared exactly, with no folding of case, so 'v1' and 'V1' can be two versions of one
// API.
TEST(ApiVersionName, NamesDifferingInTheCaseOfALetterAreDifferent) {
    EXPECT_EQ((ApiVersionName{"p", "orders", "v1"}), (ApiVersionName{"p", "orders", "v1"}));
    EXPECT_NE((ApiVersionName{"p", "orders", "v1"}), (ApiVersionName{"p", "orders", "V1"}));
}

}  // namespace
}  // namespace duvran::cli
