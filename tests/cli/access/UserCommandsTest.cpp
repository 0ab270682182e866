// The user commands run whole against the test hub: the bodies each write sends and the precondition
// it sends them under, the set-password link shown once, the sign-out notes that depend on the hub's
// release, the list's filters and cells, and no password hash or authenticator secret in any output.
#include "cli/access/UserCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "cli/kit/CommandsOnHub.h"
#include "cli/output/Records.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Neither secret holds a quote or a backslash, so both can be pasted into the JSON texts below as
// they are and then searched for in the output unchanged.
constexpr const char* kHash = "$argon2id$v=19$m=65536,t=3,p=4$c2FsdA$aGFzaA";
constexpr const char* kTotp = "JBSWY3DPEHPK3PXP";
// The hub's replies carry this address and the expected outputs repeat it, so a link that was
// altered or cut on its way to the output fails the comparison.
constexpr const char* kUrl = "https://hub.example/set-password?token=tok-123";

// A user document as the hub serves it, with both secrets in its spec.
std::string UserDocument(std::string spec = "", std::string locked = "null") {
    // `spec` lands inside the spec object right after its last member, so it must start with a
    // comma, as in `,"zz":{"n":1.50}`. `locked` is raw JSON: the default is a bare null, and a
    // time would have to bring its own quotes.
    return R"({"v":1,"kind":"user","id":"u1","uid":"uid-1","spec":{"kind":"local","email":"a@b.example",)"
           R"("displayName":"D","passwordHash":")" +
           std::string(kHash) +
           R"(","passwordResetRequired":true,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
           R"("externalLogins":[],"totp":")" +
           kTotp + R"(","mappedPlatformAdmin":false)" + spec + R"(},"lockedUntil":)" + locked + "}";
}

// The same document as the commands may print it.
std::string ShownDocument() {
    // It matches UserDocument() called with its defaults, with the passwordHash and totp members
    // gone altogether, not emptied. A member added to that document has to be added here too, in
    // the same place, because the outputs are compared as text.
    return R"({"v":1,"kind":"user","id":"u1","uid":"uid-1","spec":{"kind":"local","email":"a@b.example",)"
           R"("displayName":"D","passwordResetRequired":true,"platformAdmin":false,"breakGlass":false,)"
           R"("disabled":false,"externalLogins":[],"mappedPlatformAdmin":false},"lockedUntil":null})";
}

// The commands cut the expiry to the minute: 2026-03-05T14:07:00Z here becomes "2026-03-05 14:07
// UTC" in the expected text output, while json output repeats the reply's value untouched.
const std::string kLink = std::string(R"({"url":")") + kUrl + R"(","expiresAt":"2026-03-05T14:07:00Z"})";

// A shell on the hub: the current context "local" with its key.
struct OnUsers {
    // Members are built in the order they are declared, so the hub is up before the shell and
    // outlives it. The constructor then ties the two together.
    TestHub hub;
    TestShell shell;

    OnUsers() { OnHub(shell, hub); }
    // The words are the arguments alone, without the program's name.
    RunResult Run(const Words& words) { return shell.Run(words); }
    // The line that names the hub a write goes to. In text output it comes first on stdout; with
    // -o json or yaml it moves to stderr, so that stdout holds nothing but the record. The tests
    // of `get users` expect no such line.
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    // The address u1 stands for, as the directory gives it for an e-mail.
    void Finds(std::string typed = "a@b.example", std::string stored = "a@b.example") {
        // `typed` is what the command is given and so what the request's query carries; `stored`
        // is the address in the hub's answer. They differ where a test has to tell which of the
        // two a command prints. The row's ID is u1 in both cases.
        hub.On("GET", "/api/v1/users/_emails?email=" + Escaped(typed),
               HubReply::Json(200, R"([{"id":"u1","email":")" + stored + R"(","displayName":"D"}])"));
    }
    // The release the hub says it runs; none: a hub without the version route.
    void Release(const std::optional<std::string>& version) {
        // A version is answered as productVersion, and the 404 stands for a hub that lacks the
        // route. The two must lead to different outputs only through the notes, never through the
        // exit code.
        hub.On("GET", "/api/v1/version",
               version ? HubReply::Json(200, R"({"productVersion":")" + *version + R"(","wireVersion":1})")
                       : HubReply::Status(404));
    }
    static std::string Escaped(std::string text) {
        const auto at = text.find('@');
        return at == std::string::npos ? text : text.replace(at, 1, "%40");
    }
};

// The search goes on one character after each hit, so overlapping hits count as well: "aa" is
// found twice in "aaa".
std::size_t Occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// One entry for each path below the folder, with the size for a file and "dir" for a directory.
// Comparing two of these sets shows a file that was added, removed or changed in length; contents
// are not read. The folder has to exist, or the iterator throws.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        files.insert(entry.path().string() + ":" +
                     (entry.is_regular_file() ? std::to_string(entry.file_size()) : std::string("dir")));
    return files;
}

TEST(UserCommands, CreateNeedsADisplayNameBeforeAnythingIsSent) {
    // The option left out, given an empty word and given an empty value after the equals sign all
    // count as missing, and the check holds for both orders of the command's words.
    for (const Words& words : {Words{"user", "create", "a@b.example"},
                               Words{"user", "create", "a@b.example", "--display-name", ""},
                               Words{"create", "user", "a@b.example", "--display-name="}}) {
        SCOPED_TRACE(words.back());
        OnUsers on;
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "error: --display-name is required.\n");
        // The refusal has to come before the first request, because a user created without a
        // display name would already exist on the hub when the command failed.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(UserCommands, CreateSendsALocalUserAndShowsTheLinkOnce) {
    // Both word orders name the same command, so they must give the same output and the same
    // requests.
    for (const Words& verb : {Words{"user", "create"}, Words{"create", "user"}}) {
        SCOPED_TRACE(verb.front());
        OnUsers on;
        // The ID in this reply, u1, is what the path of the second request is built from.
        on.hub.On("POST", "/api/v1/users", HubReply::Json(201, UserDocument()));
        on.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(200, kLink));
        // Taken after the shell got its context and key, so any difference found later comes from
        // the command itself. It shows that the link is not kept in a file of the configuration
        // folder.
        const auto before = FilesUnder(on.shell.ConfigDirectory());
        Words words = verb;
        for (const char* word : {"a@b.example", "--display-name", "D", "--reason", "onboarding"})
            words.emplace_back(word);

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The created line names the address, the ID and the state of the account, and the link
        // comes last, after its expiry.
        EXPECT_EQ(run.Out, on.Target() +
                               "user a@b.example created (id u1, local account, password reset required)\n"
                               "Link valid until 2026-03-05 14:07 UTC\n"
                               "Set-password link (shown once): " +
                               kUrl + "\n");
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Occurrences(run.Out, kUrl), 1u);
        EXPECT_EQ(FilesUnder(on.shell.ConfigDirectory()), before);
        // An assertion that stops the test, since the lines below index the first and the second
        // request and would read past the end if one were missing.
        ASSERT_EQ(Sent(on.hub), (Words{"POST /api/v1/users", "POST /api/v1/users/u1/password-reset"}));
        const auto requests = on.hub.Requests();
        // Compared as text, so the order of the members counts too. The flags are written out as
        // false, and there is no passwordHash or totp member, since a new account has neither.
        EXPECT_EQ(requests[0].body,
                  R"({"kind":"local","email":"a@b.example","displayName":"D","passwordResetRequired":true,)"
                  R"("platformAdmin":false,"breakGlass":false,"disabled":false,"externalLogins":[],)"
                  R"("mappedPlatformAdmin":false})");
        EXPECT_EQ(requests[0].Header("Duvran-Reason"), "onboarding");
        // The reset request has nothing to send, so it must not announce a content type either.
        EXPECT_EQ(requests[1].body, "");
        EXPECT_EQ(requests[1].Header("Content-Type"), std::nullopt);
    }
}

TEST(UserCommands, CreateSendsBlanksAndThePlatformAdminFlagAsGiven) {
    OnUsers on;
    on.hub.On("POST", "/api/v1/users", HubReply::Json(201, UserDocument()));
    on.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(200, kLink));
    // Only an empty display name is refused: a single blank passes, and the address is not checked
    // for its form. Both reach the hub unaltered, which leaves the judgement to the hub.
    const auto run = on.Run({"user", "create", "not an address", "--display-name", " ", "--platform-admin"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.hub.Requests().front().body,
              R"({"kind":"local","email":"not an address","displayName":" ","passwordResetRequired":true,)"
              R"("platformAdmin":true,"breakGlass":false,"disabled":false,"externalLogins":[],)"
              R"("mappedPlatformAdmin":false})");
}

TEST(UserCommands, CreateWithJsonPrintsOneRecordWithoutTheSecrets) {
    OnUsers on;
    on.hub.On("POST", "/api/v1/users", HubReply::Json(201, UserDocument()));
    on.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(200, kLink));

    const auto run = on.Run({"user", "create", "a@b.example", "--display-name", "D", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The two replies are joined into one record, the user under "user" and the link under
    // "passwordReset", so a script gets a single JSON value from a command that sends two
    // requests.
    EXPECT_EQ(run.Out,
              Records::Indent(R"({"user":)" + ShownDocument() + R"(,"passwordReset":)" + kLink + "}"));
    // With json the target line is all that stderr holds; the created line of the text output is
    // left out, as the record says the same.
    EXPECT_EQ(run.Error, on.Target());
    EXPECT_EQ(Occurrences(run.Out, kUrl), 1u);
    // Both the values and the member names are looked for, so a member that was kept but blanked
    // out would fail as well.
    for (const char* secret : {kHash, kTotp, "passwordHash", "totp"}) {
        EXPECT_EQ(run.Out.find(secret), std::string::npos) << secret;
        EXPECT_EQ(run.Error.find(secret), std::string::npos) << secret;
    }
}

TEST(UserCommands, ARefusedLinkKeepsTheUserAndSaysHowToIssueItLater) {
    OnUsers on;
    on.hub.On("POST", "/api/v1/users", HubReply::Json(201, UserDocument()));
    on.hub.On("POST", "/api/v1/users/u1/password-reset",
              HubReply::Json(403, R"({"code":"forbidden","detail":"No public base URL is set."})"));

    const auto run = on.Run({"user", "create", "a@b.example", "--display-name", "D"});

    // The exit code follows the 403 of the second request, although the first one succeeded.
    EXPECT_EQ(run.ExitCode, 3);
    // The created line is still printed when the link fails. Without it the caller might take the
    // whole command as failed and create the user again.
    EXPECT_EQ(run.Out,
              on.Target() + "user a@b.example created (id u1, local account, password reset required)\n");
    // The start and the end of the message are checked and the wording in between is left open.
    EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    EXPECT_TRUE(
        run.Error.ends_with("       To issue the link later, run:\n"
                            "         duvran user reset-password a@b.example\n"))
        << run.Error;
}

TEST(UserCommands, AReplyThatIsNoUserRowIsUnreadableAfterTheUserWasCreated) {
    // The user exists: the link is asked for on the ID the hub has for the address, and when that
    // can't be found either, the way to the link is given. A directory that answers without the
    // user is the answer that doesn't read; a lookup the hub refused says why, as it failed.
    struct Case {
        const char* name;
        HubReply found;
        // The exit code follows the lookup, not the create, which succeeded: 6 for an answer that
        // doesn't read, 3 for a refused key and 1 for a failure on the hub's side.
        int code;
        std::string error;  // the failure's first line
    } const cases[] = {
        {"the directory knows no such user", HubReply::Json(200, "[]"), 6,
         "error: Unexpected reply from the server.\n"},
        {"a row without its ID", HubReply::Json(200, R"([{"email":"a@b.example"}])"), 6,
         "error: Unexpected reply from the server.\n"},
        {"the key refused", HubReply::Json(401, R"({"code":"unauthorized"})"), 3,
         "error: API key not accepted.\n"},
        {"the lookup failed", HubReply::Json(500, R"({"code":"down","detail":"Down."})"), 1, "error: Down.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnUsers on;
        // Every user row says whether the account is locked.
        on.hub.On("POST", "/api/v1/users",
                  HubReply::Json(201, R"({"id":"u1","spec":{"kind":"local","email":"a@b.example"}})"));
        // The lookup is by the address as it was typed. None of the answers gives an ID, so every
        // case ends in the advice on how to issue the link.
        on.hub.On("GET", "/api/v1/users/_emails?email=a%40b.example", c.found);
        const auto run = on.Run({"user", "create", "a@b.example", "--display-name", "D"});
        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        // Whatever the lookup's failure was, the message must say that the user was created, or
        // the caller would run the create again.
        EXPECT_NE(run.Error.find("The change was applied."), std::string::npos) << run.Error;
        EXPECT_TRUE(run.Error.ends_with("To issue the user's set-password link, run:\n"
                                        "         duvran user reset-password a@b.example\n"))
            << run.Error;
        // No password-reset request follows: without an ID read from the directory there is no
        // account to send it for, and the u1 of the create reply is not used, since that row
        // didn't read.
        EXPECT_EQ(Sent(on.hub), (Words{"POST /api/v1/users", "GET /api/v1/users/_emails?email=a%40b.example"}));
    }
}

TEST(UserCommands, SetWritesTheStoredSpecBackWithTheChangeUnderTheReadRevision) {
    // Read with secrets, a provider's confirmation and a member this program doesn't know.
    const std::string stored = UserDocument(
        R"(,"providerConfirmedAt":"2026-01-01T00:00:00Z","confirmingProviderUid":"p9","zz":{"n":1.50})");
    // This spec also lacks the four flags, mappedPlatformAdmin and externalLogins. In the body
    // expected for it the flags and mappedPlatformAdmin are written as false, while externalLogins
    // and totp stay out.
    const std::string withoutTotp = R"({"id":"u1","spec":{"kind":"local","email":"a@b.example",)"
                                    R"("displayName":"D","passwordHash":"h"},"lockedUntil":null})";
    const std::string base = R"("kind":"local","email":"a@b.example",)";
    const std::string secrets = std::string(R"("passwordHash":")") + kHash + R"(",)";
    // The end of the expected body. The two provider members of the stored spec are not sent back,
    // while the unknown member zz is. Its number keeps the form 1.50, so it must be carried as
    // text; read as a number and written again it could become 1.5.
    const std::string rest = R"("externalLogins":[],"totp":")" + std::string(kTotp) +
                             R"(","mappedPlatformAdmin":false,"zz":{"n":1.50}})";
    struct Case {
        const char* name;
        std::string stored;
        // Added after the address. With none, the spec is still written back, so the command
        // doesn't skip the PUT when there is nothing to change.
        Words options;
        // The whole spec and not just the change, secrets included: a PUT replaces what is stored,
        // so a member left out by mistake could be lost on the hub.
        std::string body;
    } cases[] = {
        {"a new display name",
         stored,
         {"--display-name", "E"},
         "{" + base + R"("displayName":"E",)" + secrets +
             R"("passwordResetRequired":true,"platformAdmin":false,"breakGlass":false,"disabled":false,)" +
             rest},
        {"no option still writes",
         stored,
         {},
         "{" + base + R"("displayName":"D",)" + secrets +
             R"("passwordResetRequired":true,"platformAdmin":false,"breakGlass":false,"disabled":false,)" +
             rest},
        {"an empty display name keeps the stored one; flags alone mean true",
         stored,
         {"--display-name", "", "--platform-admin", "--break-glass"},
         "{" + base + R"("displayName":"D",)" + secrets +
             R"("passwordResetRequired":true,"platformAdmin":true,"breakGlass":true,"disabled":false,)" +
             rest},
        {"false given",
         UserDocument(R"(,"zz":{"n":1.50})"),
         {"--platform-admin", "false", "--break-glass=false"},
         "{" + base + R"("displayName":"D",)" + secrets +
             R"("passwordResetRequired":true,"platformAdmin":false,"breakGlass":false,"disabled":false,)" +
             rest},
        {"a spec read without totp sends none",
         withoutTotp,
         {},
         R"({"kind":"local","email":"a@b.example","displayName":"D","passwordHash":"h",)"
         R"("passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
         R"("mappedPlatformAdmin":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnUsers on;
        on.Finds();
        // The tag of this read is the precondition of the write. It ties the change to the
        // revision the spec was taken from, so a change made by someone else in between is not
        // overwritten.
        on.hub.On("GET", "/api/v1/users/u1", HubReply::Json(200, c.stored).With("ETag", "\"4\""));
        // The printed revision comes from this tag: "5" gives "revision 5", and the document in
        // the body has no such member.
        on.hub.On("PUT", "/api/v1/users/u1", HubReply::Json(200, UserDocument()).With("ETag", "\"5\""));
        Words words{"user", "set", "a@b.example"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "user a@b.example updated (revision 5)\n");
        ASSERT_EQ(Sent(on.hub), (Words{"GET /api/v1/users/_emails?email=a%40b.example",
                                       "GET /api/v1/users/u1", "PUT /api/v1/users/u1"}));
        const auto put = on.hub.Requests().back();
        EXPECT_EQ(put.body, c.body);
        // The tag goes back with its quotes, exactly as it was read.
        EXPECT_EQ(put.Header("If-Match"), "\"4\"");
    }
}

TEST(UserCommands, SetPrintsThePutReplyWithoutSecretsAndFailsOnAChangedRevision) {
    OnUsers on;
    on.Finds();
    on.hub.On("GET", "/api/v1/users/u1", HubReply::Json(200, UserDocument()).With("ETag", "\"4\""));
    on.hub.On("PUT", "/api/v1/users/u1", HubReply::Json(200, UserDocument()).With("ETag", "\"5\""));
    // The PUT needs no option to be sent, and with json it is the hub's answer to it that is
    // printed, with the secrets taken out.
    const auto json = on.Run({"user", "set", "a@b.example", "-o", "json"});
    EXPECT_EQ(json.ExitCode, 0) << json.Error;
    EXPECT_EQ(json.Out, Records::Indent(ShownDocument()));
    EXPECT_EQ(json.Error, on.Target() + "user a@b.example updated (revision 5)\n");

    // A second hub and shell, so that the routes and requests of the first run play no part in
    // this one.
    OnUsers changed;
    changed.Finds();
    changed.hub.On("GET", "/api/v1/users/u1", HubReply::Json(200, UserDocument()).With("ETag", "\"4\""));
    // The hub refuses the write because the revision moved on after the read. That has its own
    // exit code, 5, so a script can tell it from other refusals and start again from a new read.
    changed.hub.On("PUT", "/api/v1/users/u1", HubReply::Json(409, R"({"code":"revision_changed"})"));
    const auto refused = changed.Run({"user", "set", "a@b.example", "--display-name", "E"});
    EXPECT_EQ(refused.ExitCode, 5);
    // Not even the target line is printed on stdout when the write fails.
    EXPECT_EQ(refused.Out, "");
}

TEST(UserCommands, DisableAndResetPasswordSayWhatTheyEndOnlyWhereTheHubDoesIt) {
    // The suggested command names the user by the ID the lookup found, u1, and not by the address
    // that was typed.
    const std::string disabledNotes =
        "Disabling a user signs them out of every browser and every CLI login, and deletes their all-access "
        "API "
        "keys. API keys of any other kind are refused until the user is enabled.\n"
        "The keys that are refused are listed with: duvran get apikeys --user u1\n";
    // The two notes differ in what becomes of the other API keys: disabling makes them refused, a
    // reset leaves them working. Neither text can stand in for the other.
    const std::string resetNotes =
        "A password reset signs the account out of every browser and every CLI login when the new password "
        "is "
        "set, and deletes its all-access API keys. API keys of any other kind keep working.\n"
        "The keys that keep working are listed with: duvran get apikeys --user u1\n";
    const std::string linkLines =
        std::string("Link valid until 2026-03-05 14:07 UTC\nSet-password link (shown once): ") + kUrl + "\n";
    struct Case {
        const char* name;
        std::optional<std::string> release;  // none: the hub has no version route
        // The notes start with release 2026.2.5, which itself counts: 2026.2.4 gives none, and
        // 2027.1.0-rc.1 does, as a later release even with its suffix. A hub that can't say its
        // release gets none, so nothing is promised that it may not do.
        bool notes;
    } cases[] = {
        {"2026.2.5", "2026.2.5", true},
        {"a later one", "2027.1.0-rc.1", true},
        {"2026.2.4", "2026.2.4", false},
        {"no version route", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnUsers disable;
        disable.Finds();
        disable.hub.On("PATCH", "/api/v1/users/u1", HubReply::Json(200, UserDocument()));
        disable.Release(c.release);
        const auto disabled = disable.Run({"user", "disable", "a@b.example"});
        EXPECT_EQ(disabled.ExitCode, 0) << disabled.Error;
        // For disable the notes follow the line that reports the change.
        EXPECT_EQ(disabled.Out,
                  disable.Target() + "user a@b.example disabled\n" + (c.notes ? disabledNotes : ""));
        const auto requests = disable.hub.Requests();
        // The address lookup, the change and the version read, in this order. The test stops here
        // if the count differs, since the lines below index into the list.
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[1].method + " " + requests[1].target, "PATCH /api/v1/users/u1");
        // A PATCH with the one member, so unlike `user set` there is no need to read the spec
        // first or to send the secrets back.
        EXPECT_EQ(requests[1].body, R"({"disabled":true})");
        // The version is asked for after the change, so a hub that fails on it can't keep the user
        // from being disabled.
        EXPECT_EQ(requests[2].target, "/api/v1/version");

        OnUsers reset;
        reset.Finds();
        reset.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(200, kLink));
        reset.Release(c.release);
        const auto resetRun = reset.Run({"user", "reset-password", "a@b.example"});
        EXPECT_EQ(resetRun.ExitCode, 0) << resetRun.Error;
        // For a reset the notes come before the link, which stays the last line of the output.
        EXPECT_EQ(resetRun.Out, reset.Target() + (c.notes ? resetNotes : "") + linkLines);
    }
}

TEST(UserCommands, EnableAndAFailedVersionReadPrintNoNotesAndJsonPrintsTheReply) {
    OnUsers enable;
    enable.Finds();
    enable.hub.On("PATCH", "/api/v1/users/u1", HubReply::Json(200, UserDocument()));
    const auto enabled = enable.Run({"user", "enable", "a@b.example", "-o", "yaml"});
    EXPECT_EQ(enabled.ExitCode, 0) << enabled.Error;
    EXPECT_EQ(enabled.Error, enable.Target() + "user a@b.example enabled\n");
    EXPECT_EQ(enabled.Out, Records::Compose(ShownDocument(), OutputFormat::Yaml));
    // The request at index 0 is the address lookup, so the change is at index 1.
    EXPECT_EQ(enable.hub.Requests()[1].body, R"({"disabled":false})");

    OnUsers disable;
    disable.Finds();
    // A 204 has no body, so there is no record to print: stdout stays empty and the command still
    // succeeds.
    disable.hub.On("PATCH", "/api/v1/users/u1", HubReply::Status(204));
    disable.hub.On("GET", "/api/v1/version",
                   HubReply::Json(500, R"({"code":"internal","detail":"Broken."})"));
    const auto disabled = disable.Run({"user", "disable", "a@b.example", "-o", "json"});
    // The version route answers 500 here, yet the exit code stays 0 and stderr holds nothing about
    // it, because the change itself went through.
    EXPECT_EQ(disabled.ExitCode, 0) << disabled.Error;
    EXPECT_EQ(disabled.Out, "");
    EXPECT_EQ(disabled.Error, disable.Target() + "user a@b.example disabled\n");
}

TEST(UserCommands, ResetPasswordWithJsonPrintsTheLinkReplyAlone) {
    OnUsers on;
    on.Finds();
    on.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(200, kLink));
    const auto run = on.Run({"user", "reset-password", "a@b.example", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The reply is printed as it is, without the user around it that `user create` adds under
    // "user".
    EXPECT_EQ(run.Out, Records::Indent(kLink));
    EXPECT_EQ(run.Error, on.Target());
    // No notes with json: the version isn't asked for.
    EXPECT_EQ(on.hub.Requests().size(), 2u);

    OnUsers refused;
    refused.Finds();
    refused.hub.On("POST", "/api/v1/users/u1/password-reset", HubReply::Json(403, R"({"code":"forbidden"})"));
    const auto failed = refused.Run({"user", "reset-password", "a@b.example"});
    EXPECT_EQ(failed.ExitCode, 3);
    // After a refused link `user create` advises running this very command. Here the advice would
    // lead in a circle, so it must not appear.
    EXPECT_EQ(failed.Error.find("reset-password"), std::string::npos) << failed.Error;
}

TEST(UserCommands, GetUsersKeepsTheRowsThatPassEveryFilter) {
    // The first row's last login has an offset, and 09:30+01:00 is shown as 08:30 UTC. Flags that
    // a row leaves out count as false, and a missing lastLoginAt is shown as "never".
    const std::string page =
        R"({"items":[)"
        R"({"id":"u1","spec":{"kind":"local","email":"ann@b.example","passwordHash":"h","totp":"t",)"
        R"("disabled":true,"breakGlass":true,"lastLoginAt":"2026-03-01T09:30:00+01:00"},"lockedUntil":null},)"
        R"({"id":"u2","spec":{"kind":"local","email":"bob@b.example","disabled":true,"mappedPlatformAdmin":true},)"
        R"("lockedUntil":"2026-03-05T14:07:00Z"},)"
        R"({"id":"u3","spec":{"kind":"oidc","email":"cy@b.example","platformAdmin":true,"breakGlass":true},)"
        R"("lockedUntil":null}]})";
    struct Case {
        const char* name;
        // Filters add up. With --disabled and --break-glass just u1 stays, as u2 has no breakGlass
        // and u3 is not disabled. With --platform-admin u2 drops out, since its right is mapped
        // and not set on the account, and u3 stays; adding --disabled then leaves nobody.
        Words options;
        std::string out;
        std::string error;
    } cases[] = {
        {"every row",
         {},
         "EMAIL           KIND                  PLATFORM ADMIN   DISABLED   LOCKED                       "
         "LAST LOGIN\n"
         "ann@b.example   local (break-glass)   no               yes        no                           "
         "2026-03-01 08:30 UTC\n"
         "bob@b.example   local                 mapped           yes        until 2026-03-05 14:07 UTC   "
         "never\n"
         "cy@b.example    oidc (break-glass)    yes              no         no                           "
         "never\n",
         ""},
        {"disabled and break-glass",
         {"--disabled", "--break-glass", "--no-headers"},
         "ann@b.example   local (break-glass)   no   yes   no   2026-03-01 08:30 UTC\n",
         ""},
        {"a mapped platform admin is none on the account", {"--platform-admin", "-q"}, "cy@b.example\n", ""},
        {"none kept", {"--disabled", "--platform-admin"}, "", "No users match the filters.\n"},
        {"none kept, names only", {"--disabled", "--platform-admin", "-q"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnUsers on;
        // The hub answers with all three rows in every case, so the rows missing from the output
        // were dropped by the command.
        on.hub.On("GET", "/api/v1/users", HubReply::Json(200, page));
        Words words{"get", "users"};
        words.insert(words.end(), c.options.begin(), c.options.end());
        const auto run = on.Run(words);
        // A filter that keeps no row is still a success.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.out);
        // The remark about no matches goes to stderr, which leaves stdout empty for a pipe, and -q
        // silences it.
        EXPECT_EQ(run.Error, c.error);
    }
}

TEST(UserCommands, GetUsersWithJsonWritesTheKeptRowsWithoutSecrets) {
    OnUsers on;
    on.hub.On("GET", "/api/v1/users",
              HubReply::Json(200, R"({"items":[{"id":"u1","spec":{"email":"a@b.example","passwordHash":"h",)"
                                  R"("totp":"t","disabled":true,"zz":1},"lockedUntil":null},)"
                                  R"({"id":"u2","spec":{"email":"c@b.example"},"lockedUntil":null}]})"));
    const auto run = on.Run({"get", "users", "--disabled", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // u2 has no disabled member and is dropped. In the row that stays, a missing v and missing
    // times are written with their default values, and the unknown member zz is left out, unlike
    // in the body `user set` sends.
    EXPECT_EQ(run.Out,
              Records::Indent(R"({"items":[{"v":0,"id":"u1","createdAt":"0001-01-01T00:00:00+00:00",)"
                              R"("updatedAt":"0001-01-01T00:00:00+00:00","spec":{"email":"a@b.example",)"
                              R"("passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,)"
                              R"("disabled":true,"mappedPlatformAdmin":false},"lockedUntil":null}]})"));

    OnUsers unreadable;
    // This row lacks lockedUntil. A row must say whether the account is locked, if only with null,
    // or the whole reply counts as unreadable.
    unreadable.hub.On("GET", "/api/v1/users", HubReply::Json(200, R"({"items":[{"id":"u1","spec":{}}]})"));
    EXPECT_EQ(unreadable.Run({"get", "users"}).ExitCode, 6);

    OnUsers refused;
    refused.hub.On("GET", "/api/v1/users", HubReply::Json(403, R"({"code":"forbidden"})"));
    EXPECT_EQ(refused.Run({"get", "users"}).ExitCode, 3);
}

TEST(UserCommands, GetUsersWithJsonWritesTheRowsOfEveryPageInTheHubsOrder) {
    // The pages give u2 before u1, so output sorted by ID would fail below. Each page also holds a
    // different secret, which makes the stripping count on the first page and on the next.
    constexpr std::string_view first =
        R"({"items":[{"id":"u2","spec":{"email":"c@b.example","passwordHash":"h"},"lockedUntil":null}]})";
    constexpr std::string_view second =
        R"({"items":[{"id":"u1","spec":{"email":"a@b.example","totp":"t"},"lockedUntil":null}]})";
    OnUsers on;
    // The link to the next page has no leading slash, so it must be resolved against the hub's
    // address to reach the route set below. The second page has no link, and that ends the
    // reading.
    on.hub.On("GET", "/api/v1/users",
              HubReply::Json(200, std::string(first)).With("Link", "<api/v1/users?after=u2>; rel=\"next\""));
    on.hub.On("GET", "/api/v1/users?after=u2", HubReply::Json(200, std::string(second)));
    const auto run = on.Run({"get", "users", "-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto u2 = run.Out.find("\"id\": \"u2\"");
    ASSERT_NE(u2, std::string::npos) << run.Out;
    // The search starts where u2 was found, so it succeeds only if u1 comes after it.
    EXPECT_NE(run.Out.find("\"id\": \"u1\"", u2), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("passwordHash"), std::string::npos);
    EXPECT_EQ(run.Out.find("totp"), std::string::npos);
    // The array and the object are closed after the last page, so the output is a complete JSON
    // text.
    EXPECT_TRUE(run.Out.ends_with("\n  ]\n}\n")) << run.Out;
}

TEST(UserCommands, DeleteAsksFirstAndReadsTheUserOnlyForItsRecord) {
    OnUsers unasked;
    unasked.Finds();
    // Neither --yes nor a terminal is there, so nobody can agree to the deletion and the command
    // gives up with the exit code for wrong usage.
    const auto refused = unasked.Run({"delete", "user", "a@b.example"});
    EXPECT_EQ(refused.ExitCode, 2);
    // The lookup comes before the question, which needs the stored address, and no DELETE is sent.
    EXPECT_EQ(Sent(unasked.hub), Words{"GET /api/v1/users/_emails?email=a%40b.example"});
    EXPECT_TRUE(refused.Error.starts_with("error: Can't ask for confirmation: no terminal.\n"))
        << refused.Error;

    OnUsers json;
    json.Finds();
    // The record printed for json needs the uid and the revision, which the lookup doesn't give.
    // They have to be read before the DELETE, while the user still exists: the tag "3" becomes
    // revision 3.
    json.hub.On("GET", "/api/v1/users/u1", HubReply::Json(200, UserDocument()).With("ETag", "\"3\""));
    json.hub.On("DELETE", "/api/v1/users/u1", HubReply::Status(204));
    const auto deleted = json.Run({"delete", "user", "a@b.example", "--yes", "-o", "json"});
    EXPECT_EQ(deleted.ExitCode, 0) << deleted.Error;
    EXPECT_EQ(Sent(json.hub), (Words{"GET /api/v1/users/_emails?email=a%40b.example", "GET /api/v1/users/u1",
                                     "DELETE /api/v1/users/u1"}));
    // The record's name is the ID u1, while the status line on stderr uses the address.
    EXPECT_EQ(deleted.Out,
              Records::Indent(
                  R"({"kind":"user","name":"u1","outcome":"deleted","revision":3,"id":"u1","uid":"uid-1"})"));
    EXPECT_EQ(deleted.Error, json.Target() + "user a@b.example deleted\n");

    OnUsers table;
    table.Finds();
    table.hub.On("DELETE", "/api/v1/users/u1", HubReply::Status(204));
    const auto tabled = table.Run({"delete", "user", "a@b.example", "-y", "--reason", "left"});
    EXPECT_EQ(tabled.ExitCode, 0) << tabled.Error;
    // Text output needs neither uid nor revision, so the read of the user is skipped and the
    // DELETE follows the lookup at once.
    EXPECT_EQ(Sent(table.hub),
              (Words{"GET /api/v1/users/_emails?email=a%40b.example", "DELETE /api/v1/users/u1"}));
    EXPECT_EQ(table.hub.Requests().back().Header("Duvran-Reason"), "left");
    EXPECT_EQ(tabled.Out, table.Target() + "user a@b.example deleted\n");
}

TEST(UserCommands, DeleteOnATerminalAsksWithTheStoredAddress) {
    for (const char* answer : {"y\n", "n\n"}) {
        SCOPED_TRACE(answer);
        OnUsers on;
        on.shell.Terminals(true, true, false).Input(answer);
        // The address is typed in another case than the hub has it. The question and the result
        // must show the stored one, so that the person confirms the account that will really go.
        on.Finds("A@B.example", "a@b.example");
        on.hub.On("DELETE", "/api/v1/users/u1", HubReply::Status(204));
        const auto run = on.Run({"delete", "user", "A@B.example"});
        // Answering no is a choice and not a failure, so both answers end with 0.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The question ends without a line break and the typed answer is not part of the captured
        // output, so the result follows on the same line.
        const std::string asked =
            on.Target() + "Delete user 'a@b.example' with their memberships and API keys? [y/N] ";
        if (answer[0] == 'y') {
            EXPECT_EQ(run.Out, asked + "user a@b.example deleted\n");
        } else {
            EXPECT_EQ(run.Out, asked);
            EXPECT_EQ(run.Error, "Nothing was changed.\n");
            // The DELETE route is set for this answer too, so the count proves that the command
            // stopped after the lookup.
            EXPECT_EQ(on.hub.Requests().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

TEST(UserCommands, ASetPasswordLinkIsShownEvenWhenTheRestOfItsReplyDoesNotRead) {
    OnUsers on;
    on.hub.On("POST", "/api/v1/users", HubReply::Json(201, UserDocument()));
    // The address reads, but "later" is no time, so the reply as a whole is unreadable.
    on.hub.On("POST", "/api/v1/users/u1/password-reset",
              HubReply::Json(200, std::string(R"({"url":")") + kUrl + R"(","expiresAt":"later"})"));
    const auto run = on.Run({"user", "create", "a@b.example", "--display-name", "D"});
    EXPECT_EQ(run.ExitCode, 6);
    // The link is shown once, so it has to be printed before the failure is reported; otherwise a
    // link that the hub has already issued would be lost.
    EXPECT_NE(run.Out.find(std::string("Set-password link (shown once): ") + kUrl + "\n"), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("Link valid until"), std::string::npos) << run.Out;
    // The first line takes 41 characters with its line break, and the second 30 with its indent of
    // 7, which makes the 71 compared here. What follows is left open.
    EXPECT_EQ(run.Error.substr(0, 71), "error: Unexpected reply from the server.\n       The change was applied.");
}

}  // namespace
}  // namespace duvran::cli
