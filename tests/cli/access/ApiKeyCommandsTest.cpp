// The API key commands run whole against the test hub: the refusals made before anything is sent,
// the body a new key is asked for with (its kind, owner, grants and expiry), the minted key shown
// once and stored nowhere, the listing's filters, owners and quiet form, the description's grants
// with deleted targets, the revoke's question, and no stored hash in any output.
#include "cli/access/ApiKeyCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The tests count this text in the output and look for it in the shell's files, so it must not
// occur in any other canned reply member.
constexpr const char* kCredential = "dvk_live_0123456789abcdef";
// KeyDocument puts this into every stored key it builds, so a test that finds it in the output has
// caught a hash being passed through.
constexpr const char* kHash = "sha256:9f86d081884c7d659a2feaa0c55ad015";
// The email is what the target line shows when no --user is given. The id u0 isn't copied into the
// create request, which sends an empty userId for the caller.
constexpr const char* kWhoAmI = R"({"actor":{"kind":"user","id":"u0"},"email":"me@x.example"})";

// The expected expiry dates count from this day: 30 days on is 2026-03-31, 60 days is 2026-04-30
// and 90 days is 2026-05-30.
Moment March1st() {
    return Moment(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1));
}

// A stored key as the hub serves it, with its hash.
std::string KeyDocument(const std::string& id, const std::string& spec, const std::string& status = "null") {
    // The spec is a run of JSON members without its braces and can't be empty, since the hash is
    // joined to it with a comma. The status is pasted as raw JSON, so its default is the literal
    // null and not a string.
    return R"({"v":1,"kind":"api-key","id":")" + id + R"(","createdAt":"2026-02-01T10:00:00Z","spec":{)" +
           spec + R"(,"hash":")" + kHash + R"("},"uid":"uid-)" + id + R"(","status":)" + status + "}";
}

// An all-access key has followsOwner and no grants member; the narrow spec below is the other way
// round. Both expire 90 days after the test clock's date, as a key made with the default expiry
// does.
const std::string kAllAccessSpec =
    R"("name":"ci","userId":"u0","expiresAt":"2026-05-30T00:00:00+00:00","platformAdmin":false,)"
    R"("followsOwner":true)";
const std::string kNarrowSpec =
    R"("name":"ci","userId":"u1","expiresAt":"2026-05-30T00:00:00+00:00","platformAdmin":false,)"
    R"("grants":[{"project":"finance","role":"deployer","environments":["devtest","production"]}])";

// The reply describes key k1 whatever the command asked for, so the id in the output comes from
// here. What the command asked for has to be checked on the request body.
std::string Minted(const std::string& spec) {
    return R"({"key":)" + KeyDocument("k1", spec) + R"(,"credential":")" + kCredential + R"("})";
}

// A shell on the hub at 2026-03-01T00:00:00Z: the current context "local" with its key.
struct OnKeys {
    // Declared before the shell, which is pointed at it, so that it's destroyed after the shell.
    TestHub hub;
    TestShell shell;

    OnKeys() {
        OnHub(shell, hub);
        // Default and duration expiries are worked out from the current time, so the clock is
        // fixed to make them exact.
        shell.Clock().Set(March1st());
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url(); }
    void Release(const std::string& version) {
        // Needed by the tests that create an --all-access key, which asks for the hub's version
        // first. A narrow key is created without that request.
        hub.On("GET", "/api/v1/version",
               HubReply::Json(200, R"({"productVersion":")" + version + R"(","wireVersion":1})"));
    }
    void Finds() {
        // The address is matched in its encoded form, with %40 for the @. The id u1 found here is
        // what later requests carry in place of the email.
        hub.On("GET", "/api/v1/users/_emails?email=a%40b.example",
               HubReply::Json(200, R"([{"id":"u1","email":"a@b.example","displayName":"A"}])"));
    }
};

Words Create(std::initializer_list<const char*> options) {
    Words words{"apikey", "create"};
    words.insert(words.end(), options.begin(), options.end());
    return words;
}

std::size_t Occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    // The search moves on by one character, so overlapping matches count too. The tests expect
    // exactly 1, which catches both a missing key and one printed twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Every file under the folder with its contents.
std::string FilesUnder(const std::string& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // The path goes in along with the contents, so a new file changes the result even when
        // it's empty, and so does a new folder.
        all += entry.path().string() + "\n";
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps the bytes as they are on platforms that would translate line ends.
        std::ifstream file(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return all;
}

// These are usage errors found from the command line alone: exit code 2, nothing on standard
// output and no request. An empty --name counts as a missing one, and "Never" is refused because
// the accepted word is the lower-case "never".
TEST(ApiKeyCommands, RefusalsSendNothing) {
    // In the second case --all-access is typed last and still named first, followed by the other
    // flags given. The two --integrations and --apis cases differ in the number of grants, 2 and
    // 0, which the message tells apart as "several" and "none".
    const struct {
        const char* name;
        Words words;
        std::string error;
    } cases[] = {
        {"both kinds", Create({"--name", "ci", "--all-access", "--platform-admin"}),
         "error: --all-access and --platform-admin can't be used together. One kind of key holds all its "
         "owner's access, and the other holds only what you give it.\n"},
        {"both kinds, several flags",
         Create({"--name", "ci", "--grant", "a/b", "--apis", "x", "--platform-admin", "--all-access"}),
         "error: --all-access and --grant, --apis and --platform-admin can't be used together. One kind of "
         "key holds all its owner's access, and the other holds only what you give it.\n"},
        {"no name", Create({"--all-access"}), "error: --name is required.\n"},
        {"empty name", Create({"--name", "", "--grant", "a/b"}), "error: --name is required.\n"},
        {"expiry", Create({"--name", "ci", "--expires", "Never"}),
         "error: 'Never' isn't a duration or a date: write --expires as a duration such as 90d or a date "
         "such as 2026-12-15.\n"},
        {"several grants",
         Create({"--name", "ci", "--grant", "a/b", "--grant", "c/d", "--integrations", "x"}),
         "error: --integrations and --apis need exactly one --grant: this command line has several.\n"
         "       Give one --grant per command.\n"},
        {"no grant", Create({"--name", "ci", "--apis", "x"}),
         "error: --integrations and --apis need exactly one --grant: this command line has none.\n"
         "       Give one --grant per command.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hub for each case, so the empty request list below speaks for this command alone.
        OnKeys on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.error);
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

// 2026.2.2 is one step below the first release that will do, so this pins the boundary from below;
// the next test creates a key on 2026.2.3 itself.
TEST(ApiKeyCommands, AnAllAccessKeyNeedsARecentHub) {
    OnKeys on;
    on.Release("2026.2.2");
    const auto run = on.Run(Create({"--name", "ci", "--all-access"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(
        run.Error,
        "error: duvran apikey create --all-access needs Duvran 2026.2.3 or later, and this installation "
        "runs 2026.2.2.\n"
        "       To compare the CLI and server versions, run:\n"
        "         duvran version\n");
    // The version is the sole request: the command stops before it asks who the caller is or posts
    // anything.
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/version"});
}

TEST(ApiKeyCommands, AnAllAccessKeyIsShownOnceAndStoredNowhere) {
    OnKeys on;
    on.Release("2026.2.3");
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
    on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, Minted(kAllAccessSpec)));
    // Taken before the command runs, so that the comparison afterwards shows any file it added or
    // changed.
    const std::string before = FilesUnder(on.shell.ConfigDirectory());

    const auto run = on.Run(Create({"--name", "ci", "--all-access", "--reason", "pipeline"}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           ", user me@x.example (caller)\n"
                           "api-key ci created (id k1, expires 2026-05-30, grants all the owner's access)\n"
                           "API key (shown once): " +
                           kCredential + "\n");
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(Occurrences(run.Out + run.Error, kCredential), 1u);
    const std::string after = FilesUnder(on.shell.ConfigDirectory());
    EXPECT_EQ(after, before);
    // Equal snapshots alone wouldn't show this if the key text had been in the folder from the
    // start.
    EXPECT_EQ(after.find(kCredential), std::string::npos);
    // The order matters: the version is checked before the key is asked for. The inner parentheses
    // keep the commas of the list from splitting the macro's arguments; a list of one needs none.
    ASSERT_EQ(Sent(on.hub), (Words{"GET /api/v1/version", "GET /api/v1/whoami", "POST /api/v1/api-keys"}));
    const auto post = on.hub.Requests().back();
    // The userId is empty because the key is for the caller. With no --expires the date is 90 days
    // after the clock's, and followsOwner takes the place of a grants member.
    EXPECT_EQ(post.body,
              R"({"name":"ci","userId":"","expiresAt":"2026-05-30T00:00:00+00:00","platformAdmin":false,)"
              R"("followsOwner":true})");
    // The reason travels as a request header and isn't part of the body.
    EXPECT_EQ(post.Header("Duvran-Reason"), "pipeline");
}

// With --user the owner is looked up by email, so whoami isn't asked, and a key with grants needs
// no version check either: two requests in all.
TEST(ApiKeyCommands, ANarrowKeyForAUserCarriesItsGrants) {
    OnKeys on;
    on.Finds();
    on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, Minted(kNarrowSpec)));

    const auto run = on.Run(
        Create({"--name", "ci", "--user", "a@b.example", "--grant", "finance/deployer@devtest,production"}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The target line names the user and where that choice came from, --user here and the caller
    // elsewhere. The parts in the brackets are set off by semicolons, as the environments within
    // the grant are joined by a comma.
    EXPECT_EQ(run.Out, on.Target() +
                           ", user a@b.example (--user)\n"
                           "api-key ci created (id k1; expires 2026-05-30; grants "
                           "finance/deployer@devtest,production)\n"
                           "API key (shown once): " +
                           kCredential + "\n");
    ASSERT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/users/_emails?email=a%40b.example", "POST /api/v1/api-keys"}));
    // The option finance/deployer@devtest,production splits into project, role and a list of
    // environments. The integrations and apis that weren't given are sent as empty lists, not left
    // out.
    EXPECT_EQ(on.hub.Requests().back().body,
              R"({"name":"ci","userId":"u1","expiresAt":"2026-05-30T00:00:00+00:00","platformAdmin":false,)"
              R"("grants":[{"project":"finance","role":"deployer","environments":["devtest","production"],)"
              R"("integrations":[],"apis":[]}]})");
}

// The hub's reply is the same in each case, so the request body is what tells the cases apart. A
// key with --platform-admin gets 30 days by default and any other key 90; an --expires value
// overrides both.
TEST(ApiKeyCommands, TheExpiryIsADefaultADurationADateOrNever) {
    // An empty --expires counts as not given. A date alone means midnight UTC, and one in the past
    // is sent as written rather than refused by the command. "never" sends no expiresAt member at
    // all.
    const struct {
        const char* name;
        Words options;
        std::string expiry;  // the member as sent, or empty for none
    } cases[] = {
        {"default", {}, R"("expiresAt":"2026-05-30T00:00:00+00:00",)"},
        {"platform admin", {"--platform-admin"}, R"("expiresAt":"2026-03-31T00:00:00+00:00",)"},
        {"empty keeps the default", {"--expires", ""}, R"("expiresAt":"2026-05-30T00:00:00+00:00",)"},
        {"duration", {"--expires", "60d", "--platform-admin"}, R"("expiresAt":"2026-04-30T00:00:00+00:00",)"},
        {"date", {"--expires", "2026-12-15"}, R"("expiresAt":"2026-12-15T00:00:00+00:00",)"},
        {"past", {"--expires", "2025-01-01T08:30:00"}, R"("expiresAt":"2025-01-01T08:30:00+00:00",)"},
        {"never", {"--expires", "never"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnKeys on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
        on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, Minted(kNarrowSpec)));
        // The words come in the order "create apikey" here and "apikey create" in the other tests;
        // both must reach the same command.
        Words words{"create", "apikey", "--name", "ci"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const bool admin =
            std::find(c.options.begin(), c.options.end(), "--platform-admin") != c.options.end();
        // Each expiry text brings its own trailing comma, so the empty one for "never" still
        // leaves valid JSON. The grants are empty because no case passes --grant.
        EXPECT_EQ(on.hub.Requests().back().body, R"({"name":"ci","userId":"",)" + c.expiry +
                                                     R"("platformAdmin":)" + (admin ? "true" : "false") +
                                                     R"(,"grants":[]})");
    }
}

TEST(ApiKeyCommands, CreateWithJsonPrintsTheKeyOnceAndNoHash) {
    for (const char* format : {"json", "yaml"}) {
        SCOPED_TRACE(format);
        OnKeys on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
        on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, Minted(kNarrowSpec)));
        const auto run = on.Run(Create({"--name", "ci", "-o", format}));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // With a structured format the target line goes to standard error, which leaves standard
        // output as one document that a program can read.
        EXPECT_EQ(run.Error, on.Target() + ", user me@x.example (caller)\n");
        // The key text must survive in the document while the hash is dropped from it, and the
        // "shown once" label of the plain form must not appear.
        EXPECT_EQ(Occurrences(run.Out, kCredential), 1u);
        EXPECT_EQ(run.Out.find(kHash), std::string::npos);
        EXPECT_EQ(run.Out.find("shown once"), std::string::npos);
        // The exact text is compared for JSON alone; the YAML form is covered by the checks above.
        // The expected document is the one served, less its hash member.
        if (std::string_view(format) == "json") {
            EXPECT_EQ(run.Out,
                      Records::Indent(R"({"key":{"v":1,"kind":"api-key","id":"k1",)"
                                      R"("createdAt":"2026-02-01T10:00:00Z","spec":{)" +
                                      kNarrowSpec + R"(},"uid":"uid-k1","status":null},"credential":")" +
                                      kCredential + R"("})"));
        }
    }
}

TEST(ApiKeyCommands, ARefusedCreateShowsNoKeyAndAnUnknownOwnerSendsNothing) {
    OnKeys refused;
    refused.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
    refused.hub.On("POST", "/api/v1/api-keys",
                   HubReply::Json(422, R"({"code":"invalid","detail":"Role 'b' doesn't exist."})"));
    const auto run = refused.Run(Create({"--name", "ci", "--grant", "a/b"}));
    EXPECT_EQ(run.ExitCode, 1);
    // The target line is already out when the hub refuses, so it stays on standard output, with no
    // key line after it. A refusal by the hub ends with exit code 1, unlike the 2 of a usage
    // error.
    EXPECT_EQ(run.Out, refused.Target() + ", user me@x.example (caller)\n");
    EXPECT_EQ(run.Error.find("shown once"), std::string::npos);

    OnKeys unknown;
    // An empty list means that no user has this email. The command then ends with exit code 4
    // before posting anything.
    unknown.hub.On("GET", "/api/v1/users/_emails?email=a%40b.example", HubReply::Json(200, "[]"));
    const auto missing = unknown.Run(Create({"--name", "ci", "--user", "a@b.example"}));
    EXPECT_EQ(missing.ExitCode, 4);
    EXPECT_TRUE(missing.Error.starts_with("error: User 'a@b.example' doesn't exist.\n")) << missing.Error;
    EXPECT_EQ(Sent(unknown.hub), Words{"GET /api/v1/users/_emails?email=a%40b.example"});
}

// Three keys of two owners: one expired, one current, one that never expires.
std::string ThreeKeys() {
    // With the clock at 2026-03-01, k1 ran out a month before, k2 has 90 days left and k3 has no
    // expiry. They also cover the three kinds of grants text: platform admin, a project with a
    // role, and all the owner's access. Just k1 has been used.
    return R"({"items":[)" +
           KeyDocument("k1", R"("name":"old","userId":"u1","expiresAt":"2026-02-01T00:00:00Z",)"
                             R"("lastUsedAt":"2026-01-20T08:15:00Z","platformAdmin":true)") +
           "," +
           KeyDocument("k2", R"("name":"ci","userId":"u2","expiresAt":"2026-05-30T00:00:00Z",)"
                             R"("platformAdmin":false,"grants":[{"project":"p","role":"r"}])") +
           "," +
           KeyDocument("k3", R"("name":"all","userId":"u1","platformAdmin":false,"followsOwner":true)") +
           "]}";
}

void OwnersKnown(TestHub& hub) {
    // The ids are joined by an encoded comma, and u1 is named once although it owns two of the
    // three keys.
    hub.On("GET", "/api/v1/users/_emails?ids=u1%2Cu2",
           HubReply::Json(200, R"([{"id":"u1","email":"a@b.example"},{"id":"u2","email":"c@d.example"}])"));
}

TEST(ApiKeyCommands, GetApiKeysReadsTheOwnersOnce) {
    OnKeys on;
    on.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, ThreeKeys()));
    OwnersKnown(on.hub);
    const auto run = on.Run({"get", "apikeys"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // A missing lastUsedAt or expiresAt reads as "never". The expiry is cut to its date, while the
    // last use keeps the time to the minute.
    EXPECT_EQ(run.Out,
              "NAME   ID   OWNER         EXPIRES      LAST USED              GRANTS\n"
              "old    k1   a@b.example   2026-02-01   2026-01-20 08:15 UTC   platform admin\n"
              "ci     k2   c@d.example   2026-05-30   never                  p/r\n"
              "all    k3   a@b.example   never        never                  all the owner's access\n");
    // Two requests serve the whole table: the owners are read together and not row by row.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/api-keys", "GET /api/v1/users/_emails?ids=u1%2Cu2"}));
}

TEST(ApiKeyCommands, GetApiKeysFiltersAndPrintsQuietlyOrAsJson) {
    OnKeys expired;
    expired.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, ThreeKeys()));
    // The ids hold u1 alone because the keys are filtered before their owners are looked up; u2
    // owns no expired key.
    expired.hub.On("GET", "/api/v1/users/_emails?ids=u1",
                   HubReply::Json(200, R"([{"id":"u1","email":"a@b.example"}])"));
    const auto only = expired.Run({"get", "apikeys", "--expired", "--no-headers"});
    EXPECT_EQ(only.ExitCode, 0) << only.Error;
    EXPECT_EQ(only.Out, "old   k1   a@b.example   2026-02-01   2026-01-20 08:15 UTC   platform admin\n");

    OnKeys quiet;
    quiet.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, ThreeKeys()));
    OwnersKnown(quiet.hub);
    const auto ids = quiet.Run({"get", "apikeys", "-q"});
    // The quiet form prints one id to a line without headers, which suits feeding them to another
    // command.
    EXPECT_EQ(ids.Out, "k1\nk2\nk3\n");

    OnKeys json;
    json.hub.On("GET", "/api/v1/api-keys", HubReply::Json(200, ThreeKeys()));
    // The --expired filter applies to JSON as well: the hub serves all three keys, and k2 must be
    // gone from the output.
    const auto page = json.Run({"get", "apikeys", "--expired", "-o", "json"});
    EXPECT_EQ(page.ExitCode, 0) << page.Error;
    EXPECT_TRUE(page.Out.starts_with("{\n  \"items\": [\n")) << page.Out;
    EXPECT_NE(page.Out.find("\"id\": \"k1\""), std::string::npos);
    EXPECT_EQ(page.Out.find("\"id\": \"k2\""), std::string::npos);
    EXPECT_EQ(page.Out.find("hash"), std::string::npos);
    EXPECT_EQ(page.Out.find(kHash), std::string::npos);
    // The list is asked for without a filter in its address, so the command itself picks out the
    // expired keys. No owners are read, as the JSON shows the keys as served.
    EXPECT_EQ(Sent(json.hub), Words{"GET /api/v1/api-keys"});
}

TEST(ApiKeyCommands, GetApiKeysOfAUserWithNoneSaysSo) {
    const struct {
        Words extra;
        std::string said;
    } cases[] = {
        {{}, "No API keys for user a@b.example.\n"},
        {{"--expired"}, "No expired API keys for user a@b.example.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        OnKeys on;
        on.Finds();
        // The user filter is sent to the hub as an id, while --expired isn't part of the address,
        // so one stub serves both cases.
        on.hub.On("GET", "/api/v1/api-keys?user=u1", HubReply::Json(200, R"({"items":[]})"));
        Words words{"get", "apikeys", "--user", "a@b.example"};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // An empty list is a success: exit code 0, nothing on standard output and the sentence on
        // standard error, so a script reading the output gets no rows.
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, c.said);
    }
    // Called directly for the wording without a user. The text has no line end here; the command's
    // output above has one.
    EXPECT_EQ(ApiKeyCommands::NoKeys(std::nullopt, false), "No API keys.");
    EXPECT_EQ(ApiKeyCommands::NoKeys(std::nullopt, true), "No expired API keys.");
}

TEST(ApiKeyCommands, DescribeAnAllAccessKey) {
    OnKeys on;
    on.hub.On("GET", "/api/v1/api-keys/k1", HubReply::Json(200, KeyDocument("k1", kAllAccessSpec)));
    on.hub.On("GET", "/api/v1/users/_emails?ids=u0",
              HubReply::Json(200, R"([{"id":"u0","email":"me@x.example"}])"));
    const auto run = on.Run({"describe", "apikey", "k1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // An all-access key has no "Platform admin" line, and a single sentence stands where the
    // grants table would be.
    EXPECT_EQ(run.Out,
              "API key:    ci\n"
              "ID:         k1\n"
              "Owner:      me@x.example\n"
              "Created:    2026-02-01\n"
              "Expires:    2026-05-30\n"
              "Last used:  never\n"
              "\n"
              "GRANTS\n"
              "all the owner's access\n");
}

TEST(ApiKeyCommands, DescribeMarksDeletedTargets) {
    // The spec names one environment but holds two uids, and the status lists e9 and r9 as
    // deleted. So e9 must show beside "devtest" as a deleted environment, and r9 on a line of its
    // own under the row.
    const std::string spec =
        R"("name":"ci","userId":"u1","platformAdmin":false,"grants":[{"project":"finance","role":"deployer",)"
        R"("environments":["devtest"],"environmentUids":["e1","e9"],"apis":["billing"],"roleUid":"r9"}])";
    const std::string status = R"({"deleted":{"environment":["e9"],"role":["r9"]}})";
    OnKeys on;
    on.hub.On("GET", "/api/v1/api-keys/k1", HubReply::Json(200, KeyDocument("k1", spec, status)));
    // No user is found for u1, so the owner is shown by id and the command still succeeds.
    on.hub.On("GET", "/api/v1/users/_emails?ids=u1", HubReply::Json(200, "[]"));
    const auto run = on.Run({"describe", "apikey", "k1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "API key:         ci\n"
              "ID:              k1\n"
              "Owner:           u1\n"
              "Created:         2026-02-01\n"
              "Expires:         never\n"
              "Last used:       never\n"
              "Platform admin:  no\n"
              "\n"
              "GRANTS\n"
              "PROJECT   ROLE       ENVIRONMENTS                        INTEGRATIONS   APIS\n"
              "finance   deployer   devtest, (deleted environment e9)   none           billing\n"
              "(deleted role r9)\n");

    OnKeys json;
    json.hub.On("GET", "/api/v1/api-keys/k1", HubReply::Json(200, KeyDocument("k1", spec, status)));
    const auto printed = json.Run({"describe", "apikey", "k1", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    EXPECT_EQ(printed.Out.find("hash"), std::string::npos);
    // The uids stay in the JSON form, where the deleted targets can be matched against the status;
    // just the hash is taken out.
    EXPECT_NE(printed.Out.find("\"environmentUids\""), std::string::npos);
    // The JSON form needs no owner's email, so the key is the sole request.
    EXPECT_EQ(Sent(json.hub), Words{"GET /api/v1/api-keys/k1"});
}

TEST(ApiKeyCommands, DescribeAKeyWithoutGrants) {
    const struct {
        const char* name;
        std::string spec;
        std::string grants;
    } cases[] = {
        {"nothing", R"("name":"ci","platformAdmin":false)", "none\n"},
        {"platform admin", R"("name":"ci","platformAdmin":true)", "platform admin\n"},
    };
    // Neither spec has a userId, so no owner is looked up and the key is the one request. A key
    // that grants nothing must say "none" rather than leave the section empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnKeys on;
        on.hub.On("GET", "/api/v1/api-keys/k1", HubReply::Json(200, KeyDocument("k1", c.spec)));
        const auto run = on.Run({"describe", "apikey", "k1"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(run.Out.ends_with("\nGRANTS\n" + c.grants)) << run.Out;
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/api-keys/k1"});
    }
}

TEST(ApiKeyCommands, RevokeAsksOnATerminalAndRefusesWithoutOne) {
    for (const char* answer : {"y\n", "n\n"}) {
        SCOPED_TRACE(answer);
        OnKeys on;
        on.shell.Terminals(true, true, false).Input(answer);
        // Set up for both answers, so that after "n" it's the empty request list, and not a
        // missing reply, that shows nothing was sent.
        on.hub.On("DELETE", "/api/v1/api-keys/k1", HubReply::Status(204));
        const auto run = on.Run({"apikey", "revoke", "k1"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string asked = on.Target() +
                                  "\nAnything that uses API key 'k1' stops working.\n"
                                  "Revoke it? [y/N] ";
        if (answer[0] == 'y') {
            EXPECT_EQ(run.Out, asked + "api-key k1 revoked\n");
            // Revoking goes straight to the DELETE without reading the key first, which is why the
            // question names the key by the id typed.
            EXPECT_EQ(Sent(on.hub), Words{"DELETE /api/v1/api-keys/k1"});
        } else {
            EXPECT_EQ(run.Out, asked);
            // Declining isn't an error: the exit code stays 0, and the note goes to standard
            // error.
            EXPECT_EQ(run.Error, "Nothing was changed.\n");
            EXPECT_TRUE(on.hub.Requests().empty());
        }
    }

    // No terminal is set up here and --yes isn't given, so the question can't be asked; the
    // command must refuse with exit code 2 and not go ahead unasked.
    OnKeys off;
    const auto refused = off.Run({"apikey", "revoke", "k1"});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_TRUE(off.hub.Requests().empty());
}

TEST(ApiKeyCommands, DeleteApiKeyWithJsonPrintsTheDeletedRecord) {
    OnKeys on;
    // The printed record needs what the DELETE's empty 204 can't give, so the key is read first:
    // revision 4 comes from the quoted ETag and uid-k1 from the document.
    on.hub.On("GET", "/api/v1/api-keys/k1",
              HubReply::Json(200, KeyDocument("k1", kAllAccessSpec)).With("ETag", "\"4\""));
    on.hub.On("DELETE", "/api/v1/api-keys/k1", HubReply::Status(204));
    const auto run = on.Run({"delete", "apikey", "k1", "--yes", "-o", "json", "--reason", "leaked"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/api-keys/k1", "DELETE /api/v1/api-keys/k1"}));
    // The reason has to be on the DELETE, the last request, as that is the one that makes the
    // change.
    EXPECT_EQ(on.hub.Requests().back().Header("Duvran-Reason"), "leaked");
    EXPECT_EQ(run.Error, on.Target() + "\napi-key k1 revoked\n");
    // The name in the record is k1, the word given on the command line, and not "ci" from the
    // key's spec.
    EXPECT_EQ(
        run.Out,
        Records::Indent(
            R"({"kind":"api-key","name":"k1","outcome":"deleted","revision":4,"id":"k1","uid":"uid-k1"})"));
    EXPECT_EQ(run.Out.find(kHash), std::string::npos);
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

TEST(ApiKeyCommands, AMintedKeyIsShownEvenWhenTheRestOfItsReplyDoesNotRead) {
    OnKeys on;
    on.Release("2026.2.3");
    on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
    // "someday" isn't a date, so the document fails to read after the hub has already made the
    // key.
    const std::string spec = R"("name":"ci","userId":"u0","expiresAt":"someday","followsOwner":true)";
    on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, Minted(spec)));
    const auto run = on.Run(Create({"--name", "ci", "--all-access", "--reason", "r"}));
    // Exit code 6 marks a reply that can't be used, as against the 1 of a refusal. The key text
    // must be printed all the same, since it isn't stored and the label promises no second
    // showing.
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    EXPECT_NE(run.Out.find(std::string("API key (shown once): ") + kCredential + "\n"), std::string::npos)
        << run.Out;
    EXPECT_EQ(Occurrences(run.Out + run.Error, kCredential), 1u);
    // 71 characters cover exactly the first line, its line end and the indented sentence after it;
    // what follows is left unchecked.
    EXPECT_EQ(run.Error.substr(0, 71),
              "error: Unexpected reply from the server.\n       The change was applied.");
}

// A 201 whose reply holds no key document to make the line of, or no key text: the write took, so the
// command ends as every accepted write whose answer can't be used, the key text it did send is shown
// once, and no line says a key was created beside no key.
TEST(ApiKeyCommands, AReplyWithoutTheKeyDocumentSaysTheChangeWasApplied) {
    struct Case {
        const char* name;
        std::string reply;
        bool shown;
    };
    // The first three replies carry the key text but no usable document, so the text must be
    // shown. The last three have no key text, with or without a good document; an empty text
    // counts as none, so no label may stand there with nothing after it.
    const Case cases[] = {
        {"no key document", R"({"credential":")" + std::string(kCredential) + R"("})", true},
        {"a null one", R"({"key":null,"credential":")" + std::string(kCredential) + R"("})", true},
        {"one without its ID",
         R"({"key":{"spec":{"name":"ci"}},"credential":")" + std::string(kCredential) + R"("})", true},
        {"nothing at all", "{}", false},
        {"the key document without its key text", R"({"key":)" + KeyDocument("k1", kAllAccessSpec) + "}", false},
        {"the key document with an empty key text",
         R"({"key":)" + KeyDocument("k1", kAllAccessSpec) + R"(,"credential":""})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnKeys on;
        on.hub.On("GET", "/api/v1/whoami", HubReply::Json(200, kWhoAmI));
        on.hub.On("POST", "/api/v1/api-keys", HubReply::Json(201, c.reply));
        // A key without --all-access asks for no version, so whoami and the POST are the two
        // replies the hub needs.
        const auto run = on.Run(Create({"--name", "ci", "--expires", "90d", "--reason", "r"}));
        EXPECT_EQ(run.ExitCode, 6) << run.Out;
        // Holds also for the cases with a full document: without a key text, a line saying the key
        // was created would hide that the text is lost.
        EXPECT_EQ(run.Out.find("created"), std::string::npos) << run.Out;
        // The match includes the label and the line end, so the key text must stand whole on its
        // own labelled line, once or not at all.
        EXPECT_EQ(Occurrences(run.Out, std::string("API key (shown once): ") + kCredential + "\n"),
                  c.shown ? 1u : 0u)
            << run.Out;
        EXPECT_NE(run.Error.find("error: Unexpected reply from the server.\n       The change was applied."),
                  std::string::npos)
            << run.Error;
    }
}

}  // namespace
}  // namespace duvran::cli
