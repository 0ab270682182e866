// describe user run whole against the test hub: the account's detail block, the memberships, keys and
// claims sections with their cells, sections left out when their read is refused, and the JSON form
// that reads no section and shows no secret.
#include <gtest/gtest.h>

#include "cli/access/UserCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Planted in the user document as passwordHash, so the JSON test can search the output for the
// value itself as well as for the field's name.
constexpr const char* kHash = "$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$aGFzaA";
constexpr const char* kTotp = "JBSWY3DPEHPK3PXP";

// Builds the hub's reply for u1. Only platformAdmin varies; mappedPlatformAdmin stays true in both
// forms, which is what lets the tests see its line shown for an ordinary user and dropped for a
// platform admin. The document has no field for a last login, hence the "never" in the expected
// blocks.
std::string UserDocument(bool platformAdmin) {
    return std::string(R"({"v":1,"kind":"user","id":"u1","uid":"uid-1","spec":{"kind":"local",)") +
           R"("email":"a@b.example","displayName":"D","passwordHash":")" + kHash + R"(","platformAdmin":)" +
           (platformAdmin ? "true" : "false") + R"(,"breakGlass":false,"disabled":false,"totp":")" + kTotp +
           R"(","mappedPlatformAdmin":true},"lockedUntil":null})";
}

// A hub and shell already joined, with the two replies describe user needs first: the address
// resolved to u1, then u1's document. The replies for the sections are left to each test, which
// registers them before calling Run.
struct OnDetails {
    TestHub hub;
    TestShell shell;

    explicit OnDetails(bool platformAdmin = false) {
        OnHub(shell, hub);
        // The route is matched with its query, so the at sign has to stand here in its escaped
        // form, %40.
        hub.On("GET", "/api/v1/users/_emails?email=a%40b.example",
               HubReply::Json(200, R"([{"id":"u1","email":"a@b.example"}])"));
        hub.On("GET", "/api/v1/users/u1", HubReply::Json(200, UserDocument(platformAdmin)));
    }
    RunResult Run(Words more = {}) {
        Words words{"describe", "user", "a@b.example"};
        words.insert(words.end(), more.begin(), more.end());
        return shell.Run(words);
    }
    // Takes the list's items without their brackets, joined by commas; an empty string gives an
    // empty list. Members and Keys work the same way.
    void Projects(const std::string& items) {
        hub.On("GET", "/api/v1/projects", HubReply::Json(200, R"({"items":[)" + items + "]}"));
    }
    void Members(const std::string& project, const std::string& items) {
        hub.On("GET", "/api/v1/projects/" + project + "/members",
               HubReply::Json(200, R"({"items":[)" + items + "]}"));
    }
    void Keys(const std::string& items) {
        hub.On("GET", "/api/v1/api-keys?user=u1", HubReply::Json(200, R"({"items":[)" + items + "]}"));
    }
    // Unlike the other helpers this takes the whole body, because the claims reply is a bare array
    // and one test needs to send something that isn't an array.
    void Claims(const std::string& claims) {
        hub.On("GET", "/api/v1/users/u1/claims", HubReply::Json(200, claims));
    }
    // A user with a membership of p limited to APIs, one of q through claim mappings, a key that
    // never expires and was never used, and a claim with two values beside one without.
    void Everything() {
        // Project r is listed so that its members read can be refused below: the table then has
        // rows for p and q, none for r, and no message about it.
        Projects(R"({"id":"p"},{"id":"q"},{"id":"r"})");
        // Another user's row comes first, so the command has to find u1 by name; taking the first
        // row would show admin instead of viewer. The spec names no integrations, which the
        // limited membership shows as "none".
        Members("p", R"({"name":"u2","spec":{"role":"admin"}},)"
                     R"({"name":"u1","spec":{"role":"viewer","environments":["dev"],"apis":["x"]}})");
        // A membership with no role of its own: the role cell becomes "-", the mapped entry is
        // written as project/role, here "q/ops", and the three limit cells are "-" rather than
        // "none".
        Members("q", R"({"name":"u1","spec":{"mapped":[{"project":"q","role":"ops"}]}})");
        hub.On("GET", "/api/v1/projects/r/members", HubReply::Json(403, R"({"code":"forbidden"})"));
        // k1 has neither date, so both of its cells read "never". For k2 the expiry is cut to its
        // day, 2026-06-01, while the last use keeps the time to the minute, 10:15 UTC.
        Keys(R"({"id":"k1","spec":{"name":"ci"}},)"
             R"({"id":"k2","spec":{"name":"ops","expiresAt":"2026-06-01T00:00:00Z",)"
             R"("lastUsedAt":"2026-03-02T10:15:00Z"}})");
        // Each value gets a row of its own: groups gives two, the second with "-" because it has
        // no mappingUid. A claim with an empty value list still gets one row, with "none" as its
        // value.
        Claims(R"([{"provider":"corp","claim":"groups","values":[{"value":"eng","mappingUid":"m1"},)"
               R"({"value":"all"}]},{"provider":"corp","claim":"dept","values":[]}])");
    }
};

// The values line up two spaces after the longest label: "Mapped platform admin:" has 22
// characters, so they start at column 24, counted from zero. Without that line the whole block
// narrows, as the platform admin test expects.
const std::string kDetail =
    "User:                   a@b.example\n"
    "ID:                     uid-1\n"
    "Kind:                   local\n"
    "Platform admin:         no\n"
    "Mapped platform admin:  yes\n"
    "Disabled:               no\n"
    "Last login:             never\n";

// The leading newline is the blank line between sections, so the pieces can be joined to kDetail
// as they are, and a missing section leaves no gap behind.
const std::string kMemberships =
    "\nMEMBERSHIPS\n"
    "PROJECT   ROLE     MAPPED   ENVIRONMENTS   INTEGRATIONS   APIS\n"
    "p         viewer   -        dev            none           x\n"
    "q         -        q/ops    -              -              -\n";

const std::string kKeysAndClaims =
    "\nAPI KEYS\n"
    "NAME   ID   EXPIRES      LAST USED\n"
    "ci     k1   never        never\n"
    "ops    k2   2026-06-01   2026-03-02 10:15 UTC\n"
    "\nSIGN-IN CLAIMS\n"
    "PROVIDER   CLAIM    VALUE   MAPPING\n"
    "corp       groups   eng     m1\n"
    "corp       groups   all     -\n"
    "corp       dept     none    -\n";

TEST(UserDetails, ShowsTheAccountThenItsMembershipsKeysAndClaims) {
    // Quiet mode changes nothing here: both passes expect the same text and the same requests.
    for (const Words& more : {Words{}, Words{"-q"}}) {
        SCOPED_TRACE(more.empty() ? "plain" : "quiet");
        // A new hub for each pass, since the request list is compared whole and would otherwise
        // still hold the first pass.
        OnDetails on;
        on.Everything();

        const auto run = on.Run(more);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(run.Out, kDetail + kMemberships + kKeysAndClaims);
        // Fixes the order as well as the set: the user first, then the members of each project in
        // the order of the project list, then keys and claims. The refused read of r in the middle
        // doesn't stop the later ones.
        EXPECT_EQ(Sent(on.hub),
                  (Words{"GET /api/v1/users/_emails?email=a%40b.example", "GET /api/v1/users/u1",
                         "GET /api/v1/projects", "GET /api/v1/projects/p/members",
                         "GET /api/v1/projects/q/members", "GET /api/v1/projects/r/members",
                         "GET /api/v1/api-keys?user=u1", "GET /api/v1/users/u1/claims"}));
    }
}

TEST(UserDetails, APlatformAdminWithoutMembershipsSaysSoInsteadOfNone) {
    OnDetails on(true);
    on.Projects(R"({"id":"p"})");
    // Only u2 is a member of p, so u1 ends up with no membership row although a project was read.
    on.Members("p", R"({"name":"u2","spec":{"role":"admin"}})");
    on.Keys("");
    on.Claims("[]");

    const auto run = on.Run();

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The mapped admin line is gone even though the document still has mappedPlatformAdmin true,
    // and the values move left to fit "Platform admin:". Keys and claims with nothing to list
    // still say "none".
    EXPECT_EQ(run.Out,
              "User:            a@b.example\n"
              "ID:              uid-1\n"
              "Kind:            local\n"
              "Platform admin:  yes\n"
              "Disabled:        no\n"
              "Last login:      never\n"
              "\nMEMBERSHIPS\nplatform admin\n"
              "\nAPI KEYS\nnone\n"
              "\nSIGN-IN CLAIMS\nnone\n");
}

TEST(UserDetails, ARefusedSectionIsLeftOutWhole) {
    OnDetails on;
    // Two kinds of failed section are covered: a 403 for projects and keys, and for claims a 200
    // whose body is an object where a list is expected. Each drops the title too, so the reader
    // isn't told "none" about something that couldn't be read.
    on.hub.On("GET", "/api/v1/projects", HubReply::Json(403, R"({"code":"forbidden"})"));
    on.hub.On("GET", "/api/v1/api-keys?user=u1", HubReply::Json(403, R"({"code":"forbidden"})"));
    on.Claims(R"({"not":"a list"})");

    const auto run = on.Run();

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // An exact match, so a leftover title or blank line after the detail block would fail it.
    EXPECT_EQ(run.Out, kDetail);
    EXPECT_EQ(run.Error, "");
}

TEST(UserDetails, NoHeadersDropsTheTablesHeaderRows) {
    OnDetails on;
    on.Everything();
    const auto run = on.Run({"--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Only the column header rows go; the section titles stay. The widths are then worked out from
    // the cells alone, so the project column shrinks from the width of "PROJECT" to that of "p".
    EXPECT_EQ(run.Out, kDetail +
                           "\nMEMBERSHIPS\n"
                           "p   viewer   -       dev   none   x\n"
                           "q   -        q/ops   -     -      -\n"
                           "\nAPI KEYS\n"
                           "ci    k1   never        never\n"
                           "ops   k2   2026-06-01   2026-03-02 10:15 UTC\n"
                           "\nSIGN-IN CLAIMS\n"
                           "corp   groups   eng    m1\n"
                           "corp   groups   all    -\n"
                           "corp   dept     none   -\n");
}

TEST(UserDetails, JsonPrintsOnlyTheDocumentWithoutItsSecrets) {
    OnDetails on;
    const auto run = on.Run({"-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The expected text is the hub's document in its own field order with passwordHash and totp
    // taken out, then indented by the same helper the output is compared with.
    EXPECT_EQ(run.Out,
              Records::Indent(R"({"v":1,"kind":"user","id":"u1","uid":"uid-1","spec":{"kind":"local",)"
                              R"("email":"a@b.example","displayName":"D","platformAdmin":false,)"
                              R"("breakGlass":false,"disabled":false,"mappedPlatformAdmin":true},)"
                              R"("lockedUntil":null})"));
    // Looks for the values and for the field names, so neither a secret under another name nor an
    // emptied field gets through.
    for (const char* secret : {kHash, kTotp, "passwordHash", "totp"}) {
        EXPECT_EQ(run.Out.find(secret), std::string::npos) << secret;
    }
    // No section is read for JSON: after the lookup and the document nothing else is sent.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/users/_emails?email=a%40b.example", "GET /api/v1/users/u1"}));
}

TEST(UserDetails, TheUsersOwnFailuresEndTheCommand) {
    OnDetails missing;
    missing.hub.On("GET", "/api/v1/users/_emails?email=nobody%40b.example", HubReply::Json(200, "[]"));
    const auto unknown = missing.shell.Run({"describe", "user", "nobody@b.example"});
    EXPECT_EQ(unknown.ExitCode, 4);
    EXPECT_EQ(unknown.Out, "");
    EXPECT_EQ(Sent(missing.hub), Words{"GET /api/v1/users/_emails?email=nobody%40b.example"});

    // A bare hub here, because OnDetails already answers u1's route with a readable document.
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    // An ID the directory doesn't know is still used to read the document. The 403 on that read
    // ends the command with exit code 3, whereas a 403 on a section merely leaves the section out.
    hub.On("GET", "/api/v1/users/_emails?ids=u1", HubReply::Json(200, "[]"));
    hub.On("GET", "/api/v1/users/u1", HubReply::Json(403, R"({"code":"forbidden"})"));
    const auto refused = shell.Run({"describe", "user", "u1"});
    EXPECT_EQ(refused.ExitCode, 3);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(Sent(hub), (Words{"GET /api/v1/users/_emails?ids=u1", "GET /api/v1/users/u1"}));
}

}  // namespace
}  // namespace duvran::cli
