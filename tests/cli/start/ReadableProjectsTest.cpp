// The projects a key can read: from its grants, or for a platform administrator every project the
// hub lists, read by a client of its own that keeps no write position.
#include "cli/start/ReadableProjects.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestHub.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Builds a viewer grant, on one project or, given std::nullopt, on none. The form without a
// project lets a test check that such a grant adds no name to the list.
contracts::Grant On(std::optional<std::string> project) {
    return contracts::Grant{std::move(project), "viewer", std::nullopt, std::nullopt, std::nullopt};
}

TEST(ReadableProjects, AKeysGrantsNameItsProjects) {
    TestHub hub;
    TestShell shell;
    const ApiKey key("k");
    // With no identity at all the answer is an empty list, not std::nullopt, which is kept for a
    // hub list that could not be read.
    EXPECT_EQ(ReadableProjects::List(shell.Shell(), hub.Url(), "duvran login", key, nullptr, nullptr),
              std::vector<std::string>{});
    contracts::WhoAmI whoAmI;
    // Five grants give three names: the second "b" is dropped, the grant without a project is
    // skipped, and "B" (0x42) sorts before "a" (0x61) because order goes by byte, not by alphabet.
    whoAmI.grants = std::vector<std::optional<contracts::Grant>>{On("b"), On("a"), On(std::nullopt), On("b"), On("B")};
    EXPECT_EQ(ReadableProjects::List(shell.Shell(), hub.Url(), "duvran login", key, nullptr, &whoAmI),
              (std::vector<std::string>{"B", "a", "b"}));
    whoAmI.grants.reset();
    EXPECT_EQ(ReadableProjects::List(shell.Shell(), hub.Url(), "duvran login", key, nullptr, &whoAmI),
              std::vector<std::string>{});
    // The hub has no routes set here, and none is asked for: grants alone answer for a caller who
    // is not a platform administrator.
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(ReadableProjects, APlatformAdministratorReadsEveryProjectOfTheHub) {
    TestHub hub;
    // The first page comes out of order and links to the next by a relative address, which must be
    // followed for "mid" and "x" to appear. It also carries a position, so the check for
    // positions.yaml below has something to catch.
    hub.On("GET", "/api/v1/projects",
           HubReply::Json(200, R"({"items":[{"id":"zeta"},{"id":"alpha"}]})")
               .With("Link", "<api/v1/projects?after=alpha>; rel=next")
               .With("Duvran-Position", "77"));
    // The last row has only a uid, which is not used as a name, so it is missing from the expected
    // list.
    hub.On("GET", "/api/v1/projects?after=alpha",
           HubReply::Json(200, R"({"items":[{"id":"mid"},{"name":"x"},{"uid":"7f3a9c"}]})"));
    TestShell shell;
    contracts::WhoAmI whoAmI;
    whoAmI.platformAdmin = true;
    // This grant must not show up in the result: an administrator's list comes from the hub alone,
    // not merged with the grants.
    whoAmI.grants = std::vector<std::optional<contracts::Grant>>{On("only-this")};

    auto projects =
        ReadableProjects::List(shell.Shell(), hub.Url(), "duvran login", ApiKey("key1"), nullptr, &whoAmI);

    // A row is named as identity names a project: its id, else its name.
    EXPECT_EQ(projects, (std::vector<std::string>{"alpha", "mid", "x", "zeta"}));
    const auto requests = hub.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer key1");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shell.ConfigDirectory()) / "positions.yaml"));
}

// Names held for the login's line, in memory or in a scratch file: in order as they come, once each,
// sorted when one came out of order.
TEST(ReadableProjects, NamesComeOnceEachInOrdinalOrder) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> listed;
    };
    // An empty string is a name like any other, so it makes the list non-empty. The rows starting
    // with "b" and with "a", "c", "b" repeat names that are not neighbours, so comparing with the
    // last name added is not enough. The last row needs bytes compared as unsigned: 0xC3 comes
    // after "z" (0x7A), where a signed comparison would put it first.
    const Case cases[] = {
        {{}, {}},
        {{"a", "b", "b", "c"}, {"a", "b", "c"}},
        {{"", "a"}, {"", "a"}},
        {{"b", "a", "b", "a"}, {"a", "b"}},
        {{"a", "c", "b", "c", "a"}, {"a", "b", "c"}},
        {{"\xc3\xa9", "z", "Z"}, {"Z", "z", "\xc3\xa9"}},
    };
    testing::TempDir folder;
    for (const auto& scratch : {std::optional<std::string>(), std::optional<std::string>(folder.Path())}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.added) + (scratch ? " in a scratch file" : " in memory"));
            ProjectNames names(scratch);
            for (const std::string& name : c.added) names.Add(name);
            EXPECT_EQ(names.Empty(), c.added.empty());
            EXPECT_EQ(names.List(), c.listed);
        }
    }
}

// Covers a refusal and a 200 whose item is a number, not an object. Both must give std::nullopt,
// so a caller can tell them from an empty list, and neither writes to the error stream.
TEST(ReadableProjects, AListThatCannotBeReadGivesNone) {
    for (HubReply reply :
         {HubReply::Json(403, R"({"code":"forbidden"})"), HubReply::Json(200, R"({"items":[1]})")}) {
        TestHub hub;
        hub.On("GET", "/api/v1/projects", reply);
        TestShell shell;
        contracts::WhoAmI whoAmI;
        whoAmI.platformAdmin = true;

        EXPECT_EQ(
            ReadableProjects::List(shell.Shell(), hub.Url(), "duvran login", ApiKey("k"), nullptr, &whoAmI),
            std::nullopt);
        EXPECT_EQ(shell.Error(), "");
    }
}

}  // namespace
}  // namespace duvran::cli
