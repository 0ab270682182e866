// The grants line of keys, members and mappings: the names as granted, the markers of targets the
// status lists as deleted, and what the status may hold that marks nothing.
#include "cli/kit/HeldGrants.h"

#include <gtest/gtest.h>

#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using contracts::BoundGrant;
using Texts = std::vector<std::string>;
// A list as a record holds it.
using Names = std::vector<std::optional<std::string>>;

// An empty text stands for no status at all and never reaches the parser, so a row drops its
// status by leaving the text empty. Other text is parsed whatever its shape, which lets a row pass
// an array where an object is usual.
std::optional<json::Value> Status(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return json::Parse(text);
}

// Holds names and uids but no lists. Its role uid is r1, so a status that lists r9 names a role
// outside this grant, and the marker follows the grant instead of changing it.
const BoundGrant kDeployer{.project = "finance", .role = "deployer", .projectUid = "p1", .roleUid = "r1"};

TEST(HeldGrants, WritesTheGrantsWithTheirDeletedTargets) {
    // Two uids stand beside one name. A status that lists e9 and e5 as deleted adds a marker for
    // e9 only, after devtest, because e5 is not among these uids.
    const BoundGrant withEnvironments{.project = "finance",
                                      .role = "deployer",
                                      .environments = Names{"devtest"},
                                      .environmentUids = Names{"e1", "e9"}};
    // The same imbalance for APIs: a9 gets a marker behind billing, while a deleted integration i2
    // leaves none, since the grant holds only i1.
    const BoundGrant withApis{.project = "finance",
                              .role = "deployer",
                              .integrations = Names{"orders"},
                              .apis = Names{"billing"},
                              .integrationUids = Names{"i1"},
                              .apiUids = Names{"a1", "a9"}};
    struct Case {
        const char* name;
        // Both a missing list and an empty one occur in the rows, and neither adds any grant text
        // to the line.
        std::optional<std::vector<std::optional<BoundGrant>>> grants;
        bool platformAdmin;
        std::string status;
        // When set, it outweighs the rest: the row that uses it also has a grant, the admin flag
        // and a deleted role r1, yet expects only the owner's phrase.
        bool followsOwner;
        // The uid of a role to leave unmarked. With r9 here, the status that otherwise adds
        // "(deleted role r9)" adds nothing.
        std::optional<std::string_view> notReported;
        std::string line;
    } cases[] = {
        {"follows its owner", std::vector<std::optional<BoundGrant>>{kDeployer}, true, R"({"deleted":{"role":["r1"]}})", true,
         std::nullopt, "all the owner's access"},
        {"platform admin alone", std::nullopt, true, "", false, std::nullopt, "platform admin"},
        {"platform admin with a grant", std::vector<std::optional<BoundGrant>>{BoundGrant{.project = "p", .role = "r"}}, true, "", false,
         std::nullopt, "platform admin p/r"},
        {"nothing at all", std::vector<std::optional<BoundGrant>>{}, false, R"({"ready":true})", false, std::nullopt, ""},
        {"a deleted role", std::vector<std::optional<BoundGrant>>{kDeployer}, false, R"({"deleted":{"role":["r9"]}})", false,
         std::nullopt, "finance/deployer (deleted role r9)"},
        {"the role not to report", std::vector<std::optional<BoundGrant>>{kDeployer}, false, R"({"deleted":{"role":["r9"]}})", false,
         "r9", "finance/deployer"},
        {"a deleted project and role without grants", std::nullopt, false,
         R"({"deleted":{"project":["p9"],"environment":["e5"],"role":["r9"]}})", false, std::nullopt,
         "(deleted project p9) (deleted role r9)"},
        {"a deleted environment of the grant", std::vector<std::optional<BoundGrant>>{withEnvironments}, false,
         R"({"deleted":{"environment":["e9","e5"]}})", false, std::nullopt,
         "finance/deployer@devtest,(deleted environment e9)"},
        {"a deleted API", std::vector<std::optional<BoundGrant>>{withApis}, false, R"({"deleted":{"api":["a9"],"integration":["i2"]}})",
         false, std::nullopt, "finance/deployer integrations=orders apis=billing,(deleted API a9)"},
        {"what marks nothing", std::vector<std::optional<BoundGrant>>{kDeployer}, false,
         R"({"deleted":{"role":"r9","project":[7,null],"environment":{"x":["e9"]}}})", false, std::nullopt,
         "finance/deployer"},
        {"deleted not an object", std::vector<std::optional<BoundGrant>>{kDeployer}, false, R"({"deleted":["r1"]})", false, std::nullopt,
         "finance/deployer"},
        {"a status that is no object", std::vector<std::optional<BoundGrant>>{kDeployer}, false, R"(["deleted"])", false, std::nullopt,
         "finance/deployer"},
        {"APIs only", std::vector<std::optional<BoundGrant>>{BoundGrant{.project = "p", .role = "r", .apis = Names{"a", "b"}}}, false,
         "", false, std::nullopt, "p/r apis=a,b"},
        {"two grants, one without environments", std::vector<std::optional<BoundGrant>>{kDeployer, withEnvironments}, false, "", false,
         std::nullopt, "finance/deployer finance/deployer@devtest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole line is compared, so the order of its parts and the single spaces between them
        // count too.
        EXPECT_EQ(
            HeldGrants::Write(c.grants, c.platformAdmin, Status(c.status), c.followsOwner, c.notReported),
            c.line);
    }
}

TEST(HeldGrants, ListsAndRequestedGrants) {
    // The uid e9 is listed under both kinds, so the kind passed in each call decides which list is
    // searched and which word the marker carries.
    const auto status = Status(R"({"deleted":{"environment":["e9","e8"],"api":["e9"]}})");
    // Markers follow the uids' order, not the status's; names and uids are not matched.
    EXPECT_EQ(HeldGrants::WithDeleted(Names{"dev", "prod"}, Names{"e8", "e1", "e9"}, status, "environment"),
              (Texts{"dev", "prod", "(deleted environment e8)", "(deleted environment e9)"}));
    // Without names the marker stands alone. The kind is spelled "api" in the status but "API" in
    // the marker.
    EXPECT_EQ(HeldGrants::WithDeleted(std::nullopt, Names{"e9"}, status, "api"), Texts{"(deleted API e9)"});
    // Without uids there is nothing to match, so the two deleted environments of the status leave
    // no marker.
    EXPECT_EQ(HeldGrants::WithDeleted(Names{"dev"}, std::nullopt, status, "environment"), Texts{"dev"});
    // The role passed in, r1, is skipped and r2 stays. Markers come in the order of the status's
    // kinds: role first here, project first in the row above whose status begins with project.
    EXPECT_EQ(
        HeldGrants::DeletedOutside(Status(R"({"deleted":{"role":["r1","r2"],"project":["p1"]}})"), "r1"),
        (Texts{"(deleted role r2)", "(deleted project p1)"}));

    // A grant with one uid and no names at all: project and role come out as empty texts, the
    // environments hold just the marker, and the integrations are an empty list.
    const auto named = HeldGrants::Named(BoundGrant{.environmentUids = Names{"e9"}}, status);
    EXPECT_EQ(named.project, "");
    EXPECT_EQ(named.role, "");
    EXPECT_EQ(named.environments, Names{"(deleted environment e9)"});
    EXPECT_EQ(named.integrations, Names{});

    // The request's empty list of APIs must stay an empty list, while the integrations it doesn't
    // set stay unset in the expected grant.
    const auto requested = HeldGrants::Requested(
        contracts::Grant{.project = "p", .role = "r", .environments = Names{"dev"}, .apis = Names{}});
    EXPECT_EQ(requested,
              (BoundGrant{.project = "p", .role = "r", .environments = Names{"dev"}, .apis = Names{}}));
}

}  // namespace
}  // namespace duvran::cli
