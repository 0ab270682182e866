// The identity provider and claim mapping commands and the break-glass window, run whole against
// the test hub: what provider set merges, refuses and sends, the release checks and the kept role
// lifetime, the hub's two refusals, the describe rows and their secret lookups, the mapping bodies,
// listings and deletes, and the window that may not be open.
#include "cli/access/ProviderCommands.h"

#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The first list is taken by value, so the words are appended to a copy and the case tables stay
// as written. Options of a case come last on the command line.
Words Plus(Words words, const Words& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

struct OnProviders {
    TestHub hub;
    TestShell shell;

    OnProviders() { OnHub(shell, hub); }
    // For commands that ask: the typed text answers the question, the shell is told it has
    // terminals, and NO_COLOR keeps colour codes out of the text the tests compare. The typed text
    // needs its own line end.
    explicit OnProviders(const std::string& typed) {
        shell.Input(typed).Terminals(true, true, false).Variable("NO_COLOR", "1");
        OnHub(shell, hub);
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    // Without a version the route answers 404, which is how a hub that can't tell its release
    // looks to the commands. They then have to treat it as older than the settings they check for.
    void Release(const std::optional<std::string>& version) {
        hub.On("GET", "/api/v1/version",
               version ? HubReply::Json(200, R"({"productVersion":")" + *version + R"(","wireVersion":1})")
                       : HubReply::Status(404));
    }
    // The stored provider x; none: a new one.
    void Stored(const std::optional<std::string>& spec) {
        // A stored provider comes with revision 3, which an update must send back as If-Match. The
        // 404 has no ETag, so a create has no revision to send. The spec is pasted in as raw JSON
        // and has to be a complete object.
        hub.On(
            "GET", "/api/v1/providers/x",
            spec ? HubReply::Json(200, R"({"kind":"provider","name":"x","uid":"pu-1","spec":)" + *spec + "}")
                       .With("ETag", "\"3\"")
                 : HubReply::Json(404, R"({"code":"not_found","detail":"provider x not found"})"));
    }
    // Unlike the reply for a new member, a 201 here has an ETag too, so both the created and the
    // updated line end in revision 4.
    void Accepts(int status = 201) {
        hub.On("PUT", "/api/v1/providers/x",
               HubReply::Json(status, R"({"kind":"provider","name":"x"})").With("ETag", "\"4\""));
    }
    // Gives the body of the first PUT, or an empty string if there was none. A body the command
    // sends is a JSON object and so not empty, which lets the tests take an empty string as proof
    // that nothing was written.
    std::string PutBody() const {
        for (const auto& request : hub.Requests())
            if (request.method == "PUT") return request.body;
        return "";
    }
};

// A complete entra provider x, with the tenant and reference given.
Words Entra(std::string tenant = "t", std::string reference = "p.s") {
    // The words hold all that kind entra requires, so a test that changes the tenant or the
    // reference fails or passes for that value and not for a missing one.
    return {"provider",
            "set",
            "x",
            "--kind",
            "entra",
            "--tenant",
            std::move(tenant),
            "--client-id",
            "c",
            "--client-secret-ref",
            std::move(reference)};
}

TEST(ProviderCommands, SetCreatesANewProviderAndShowsWhereToRegisterIt) {
    OnProviders on;
    on.Stored(std::nullopt);
    on.Accepts(201);
    // The base URL ends in two slashes. Both have to go before the callback path is joined, or the
    // printed redirect URI would differ from the one to register.
    on.hub.On("GET", "/api/v1/settings/install",
              HubReply::Json(200, R"({"kind":"settings","spec":{"publicBaseUrl":"https://h.example//"}})"));

    const auto run = on.Run(Plus(Entra(), {"--reason", "sso"}));

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() + "provider x created (revision 4)\n" +
                           "Register this redirect URI at the provider: "
                           "https://h.example/api/v1/auth/callback/x\n");
    // The settings are read after the write, as they serve the hint about the redirect URI and not
    // the write. The version isn't read: a project secret and no lifetime need no release check.
    // The next lines rely on this order when they take request 1 as the PUT.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET /api/v1/providers/x", "PUT /api/v1/providers/x", "GET /api/v1/settings/install"}));
    const auto put = on.hub.Requests()[1];
    // Scopes and allowed tenants are sent as empty lists when not given, while a display name,
    // claim path or authority without a value is left out of the body.
    EXPECT_EQ(put.body, R"({"kind":"entra","tenant":"t","clientId":"c","clientSecretRef":"p.s","scopes":[],)"
                        R"("allowedTenants":[]})");
    EXPECT_EQ(put.Header("If-Match"), std::nullopt);
    EXPECT_EQ(put.Header("Duvran-Reason"), "sso");
}

// An option not given keeps the stored value, and an empty one clears it: an empty display name
// drops the member from the body, and a lone empty --allowed-tenant leaves an empty list. Among
// several scopes the empty ones are skipped, so a and an empty one give just a.
TEST(ProviderCommands, SetMergesTheGivenValuesOverTheStoredOnes) {
    // The member zz is one the command doesn't know. It is missing from the expected bodies,
    // because the command builds the body from the fields it knows and doesn't pass the stored
    // spec through.
    const std::string oidc =
        R"({"kind":"oidc","authority":"https://id.example","clientId":"c","clientSecretRef":"p.s",)"
        R"("scopes":["openid"],"claimPath":"groups","allowedTenants":["a1"],"displayName":"Corp","zz":1})";
    struct Case {
        const char* name;
        Words options;
        std::string body;
    };
    const Case cases[] = {
        {"display name emptied keeps the rest",
         {"--display-name", ""},
         R"({"kind":"oidc","authority":"https://id.example","clientId":"c","clientSecretRef":"p.s",)"
         R"("scopes":["openid"],"claimPath":"groups","allowedTenants":["a1"]})"},
        {"scopes replaced without the empty ones",
         {"--scope", "a", "--scope", "", "--allowed-tenant", ""},
         R"({"kind":"oidc","authority":"https://id.example","clientId":"c","clientSecretRef":"p.s",)"
         R"("scopes":["a"],"claimPath":"groups","allowedTenants":[],"displayName":"Corp"})"},
        {"a new kind drops the authority and allowed tenants only",
         {"--kind", "entra", "--tenant", "t2"},
         R"({"kind":"entra","tenant":"t2","clientId":"c","clientSecretRef":"p.s","scopes":["openid"],)"
         R"("claimPath":"groups","allowedTenants":[],"displayName":"Corp"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        on.Stored(oidc);
        on.Accepts(200);
        // Reading the settings may be denied to someone who may write providers. The write has
        // already succeeded by then, so the command leaves the redirect hint out and still exits
        // with 0.
        on.hub.On("GET", "/api/v1/settings/install", HubReply::Status(403));

        const auto run = on.Run(Plus({"provider", "set", "x"}, c.options));

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + "provider x updated (revision 4)\n");
        EXPECT_EQ(on.PutBody(), c.body);
        // Request 0 is the read and request 1 the write, which is tied to the revision whose
        // values were merged.
        EXPECT_EQ(on.hub.Requests()[1].Header("If-Match"), "\"3\"");
    }
}

// What counts is the merged result, so the stored provider is read first and the checks come after
// it. In the change from oidc to entra the client id and secret reference are there from the
// stored spec, and the missing tenant is what the error is about. The stored authority causes no
// complaint there, since it wasn't typed. A kind other than entra and oidc, such as saml, is
// passed to the hub once it has a client id and a secret reference.
TEST(ProviderCommands, SetRefusesIncompleteOrContradictoryValuesBeforeWriting) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        Words options;
        std::string error;  // empty: accepted and sent
    };
    const std::string oidc = R"({"kind":"oidc","authority":"https://id.example","clientId":"c",)"
                             R"("clientSecretRef":"p.s","allowedTenants":["a1"]})";
    const Case cases[] = {
        {"no kind", std::nullopt, {"--kind", "", "--client-id", "c"}, "--kind is required: entra or oidc."},
        {"tenant on oidc",
         std::nullopt,
         {"--kind", "oidc", "--tenant", "t", "--authority", "https://i", "--client-id", "c",
          "--client-secret-ref", "p.s"},
         "--tenant applies only to kind entra: give --authority <issuer URL> instead."},
        {"authority on entra",
         std::nullopt,
         {"--kind", "entra", "--authority", "https://i", "--tenant", "t", "--client-id", "c",
          "--client-secret-ref", "p.s"},
         "--authority applies only to kind oidc: give --tenant <tenant id> instead."},
        {"oidc changed to entra without a tenant",
         oidc,
         {"--kind", "entra"},
         "--tenant, --client-id and --client-secret-ref are required for kind entra."},
        {"oidc without an authority",
         std::nullopt,
         {"--kind", "oidc", "--client-id", "c", "--client-secret-ref", "p.s"},
         "--authority, --client-id and --client-secret-ref are required for kind oidc."},
        {"other kind incomplete",
         std::nullopt,
         {"--kind", "saml", "--client-id", "c"},
         "--client-id and --client-secret-ref are required."},
        {"empty authority counts as none",
         std::nullopt,
         {"--kind", "entra", "--authority", "", "--tenant", "t", "--client-id", "c", "--client-secret-ref",
          "p.s"},
         ""},
        {"other kind complete",
         std::nullopt,
         {"--kind", "saml", "--client-id", "c", "--client-secret-ref", "p.s"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        on.Stored(c.stored);
        // The write is served in the refused cases as well, so a command that went too far would
        // show up in the requests and not as a failure of the hub.
        on.Accepts();
        const auto run = on.Run(Plus({"provider", "set", "x"}, c.options));
        if (c.error.empty()) {
            EXPECT_EQ(run.ExitCode, 0) << run.Error;
            // The settings route isn't served in this test, and an accepted case must exit with 0
            // all the same.
            EXPECT_NE(on.PutBody(), "");
            continue;
        }
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Error, "error: " + c.error + "\n");
        // The one read is needed for the merge. The refusal comes before the target line, which is
        // why the output is empty too.
        EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/providers/x"});
    }
}

// Two settings have a release of their own: a platform secret needs 2026.2.2 and a lifetime
// 2026.2.3. What was typed on an older hub is refused with exit 2, as the user asked for it. A
// lifetime that was merely stored is dropped from the body with a note, and the write goes on with
// exit 0. If the hub doesn't tell its release, the note says it is one before 2026.2.3. A bare 0
// is sent as 0s.
TEST(ProviderCommands, SetChecksTheHubsReleaseForNewerSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> release;  // none: no version route
        std::optional<std::string> stored;
        Words options;
        int exitCode;
        std::string error;
        std::optional<std::string> sentLifetime;  // in the PUT body; none: no PUT
    };
    // The stored lifetime of 30d is carried into the body by the merge on a hub that knows it, and
    // named in the note on one that doesn't.
    const std::string withLifetime = R"({"kind":"entra","tenant":"t","clientId":"c","clientSecretRef":"p.s",)"
                                     R"("rolesCountFor":"30d"})";
    const std::string kUpgrade = "To compare the CLI and server versions, run:";
    const Case cases[] = {
        {"not a duration",
         "2026.2.3",
         std::nullopt,
         {"--roles-count-for", "5x"},
         2,
         "error: '5x' isn't a duration: write --roles-count-for as a number and a unit, such as 30s, 10m, "
         "12h or 7d.\n",
         std::nullopt},
        {"lifetime on an older hub",
         "2026.2.2",
         std::nullopt,
         {"--roles-count-for", "30d"},
         2,
         "error: duvran provider set --roles-count-for needs Duvran 2026.2.3 or later, and this "
         "installation runs 2026.2.2.\n",
         std::nullopt},
        {"zero lifetime",
         "2026.2.3",
         std::nullopt,
         {"--roles-count-for", "0"},
         0,
         "",
         R"("rolesCountFor":"0s")"},
        {"platform secret on an older hub",
         "2026.2.1",
         std::nullopt,
         {"platform-secret:s1"},
         2,
         "error: duvran provider set needs Duvran 2026.2.2 or later, and this installation runs 2026.2.1.\n",
         std::nullopt},
        {"stored lifetime dropped",
         "2026.2.1",
         withLifetime,
         {},
         0,
         "This installation runs 2026.2.1, which has no setting for how long a provider's roles count on a "
         "key, so the length 30d won't be saved.\n",
         ""},
        {"stored lifetime dropped, silent hub",
         std::nullopt,
         withLifetime,
         {},
         0,
         "This installation runs a release before 2026.2.3, which has no setting for how long a provider's "
         "roles count on a key, so the length 30d won't be saved.\n",
         ""},
        {"stored lifetime kept", "2026.2.3", withLifetime, {}, 0, "", R"("rolesCountFor":"30d")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        on.Release(c.release);
        on.Stored(c.stored);
        on.Accepts();
        // A lone word in the options is the reference to give in place of p.s.
        const bool reference = c.options.size() == 1;
        // With a stored provider the short command is enough, as the rest is merged in; a new one
        // needs the full set of words. Because one lone word is taken for the reference, a case
        // can't have a single flag without a value as its options.
        const Words base = c.stored ? Words{"provider", "set", "x"}
                                    : Entra("t", reference ? c.options[0] : std::string("p.s"));
        const auto run = on.Run(reference ? base : Plus(base, c.options));

        EXPECT_EQ(run.ExitCode, c.exitCode);
        // The beginning is compared because a refusal over the release goes on with the command
        // for comparing versions, which the next check looks for.
        EXPECT_TRUE(run.Error.starts_with(c.error)) << run.Error;
        // The word needs appears in the two refusals over the release and not in the other texts,
        // so it picks out the cases that must offer the version comparison.
        if (c.error.find(" needs ") != std::string::npos) {
            EXPECT_NE(run.Error.find(kUpgrade), std::string::npos) << run.Error;
        }
        const std::string body = on.PutBody();
        // Three outcomes are told apart: no value means that nothing was written, an empty one
        // that the write went out without a lifetime, and a text that the body has to contain it.
        if (!c.sentLifetime) {
            EXPECT_EQ(body, "");
        } else if (c.sentLifetime->empty()) {
            EXPECT_EQ(body.find("rolesCountFor"), std::string::npos) << body;
        } else {
            EXPECT_NE(body.find(*c.sentLifetime), std::string::npos) << body;
        }
    }
}

// The hub knows whether a secret exists or a tenant is too wide, so these come back as a 422 after
// the write was sent. The command reads the code and the reference it sent to choose the fix:
// platform secret set for a platform secret, secret set for a project's. The text in the hub's
// detail isn't shown.
TEST(ProviderCommands, SetTurnsTheHubsTwoRefusalsIntoFixes) {
    struct Case {
        const char* name;
        std::string tenant;
        std::string reference;
        std::string code;
        std::string error;
        bool readsVersion;
    };
    const Case cases[] = {
        {"platform secret missing", "t", "platform-secret:s1", "secret_missing",
         "error: Platform secret 's1' doesn't exist.\n       To set it, run:\n         duvran platform "
         "secret "
         "set s1\n",
         true},
        {"project secret missing", "t", "p.s", "secret_missing",
         "error: Secret 'p/s' doesn't exist.\n       To set it, run:\n         duvran secret set p/s\n",
         false},
        {"no reference form", "t", "platform-secret:-x", "secret_missing",
         "error: --client-secret-ref 'platform-secret:-x' isn't a secret reference: write "
         "platform-secret:NAME or PROJECT.NAME.\n",
         false},
        {"tenant required", "organizations", "p.s", "tenant_required",
         "error: Tenant 'organizations' lets accounts from any Entra ID tenant sign in.\n       Add "
         "--allowed-tenant <tenant id> for each tenant to allow, or set --tenant to one tenant ID.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        // This release is new enough for platform secrets, so the command gets past its own check
        // and the refusal comes from the hub.
        on.Release("2026.2.5");
        on.Stored(std::nullopt);
        on.hub.On("PUT", "/api/v1/providers/x",
                  HubReply::Json(422, R"({"code":")" + c.code + R"(","detail":"refused"})"));
        const auto run = on.Run(Entra(c.tenant, c.reference));

        // A refusal by the hub exits with 1 and after the target line, where the command's own
        // checks exit with 2.
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, on.Target());
        EXPECT_EQ(run.Error, c.error);
        const Words sent = Sent(on.hub);
        // Only a well-formed platform secret reference leads to the release check. The name -x
        // begins with a dash and isn't accepted as one, so that case neither reads the version nor
        // suggests a command to set the secret.
        EXPECT_EQ(std::find(sent.begin(), sent.end(), "GET /api/v1/version") != sent.end(), c.readsVersion);
    }
}

// The two forms of reference are looked up differently. A platform secret is asked for by name, so
// 404 means no. A project secret is searched in the project's list, and the id has to be the whole
// p.s: an item with id s doesn't count. A reference of neither form gives no without a request. A
// lookup that fails otherwise, as with 500, says it couldn't be checked and doesn't claim that the
// secret is missing.
TEST(ProviderCommands, DescribeShowsTheProviderAndWhetherItsSecretExists) {
    struct Case {
        const char* name;
        std::string reference;
        std::optional<std::pair<std::string, HubReply>> lookup;
        std::string found;
    };
    const Case cases[] = {
        {"platform secret there", "platform-secret:s1",
         std::pair{std::string("/api/v1/platform/secrets/s1"), HubReply::Json(200, R"({"name":"s1"})")},
         "yes"},
        {"platform secret missing", "platform-secret:s1",
         std::pair{std::string("/api/v1/platform/secrets/s1"), HubReply::Status(404)}, "no"},
        {"platform secret unreadable", "platform-secret:s1",
         std::pair{std::string("/api/v1/platform/secrets/s1"), HubReply::Status(500)}, "couldn't be checked"},
        {"project secret listed", "p.s",
         std::pair{std::string("/api/v1/projects/p/secrets"),
                   HubReply::Json(200, R"({"items":[{"id":"p.t"},{"id":"p.s"}]})")},
         "yes"},
        {"project secret not listed", "p.s",
         std::pair{std::string("/api/v1/projects/p/secrets"),
                   HubReply::Json(200, R"({"items":[{"id":"s"}]})")},
         "no"},
        {"no reference form", "a.b.c", std::nullopt, "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        on.Stored(R"({"kind":"entra","tenant":"t","clientId":"c","clientSecretRef":")" + c.reference +
                  R"(","scopes":["openid","email"],"rolesCountFor":"0s"})");
        // The base URL can't be read, so the redirect row says none and the command still
        // succeeds.
        on.hub.On("GET", "/api/v1/settings/install", HubReply::Status(403));
        if (c.lookup) on.hub.On("GET", c.lookup->first, c.lookup->second);

        const auto run = on.Run({"describe", "provider", "x"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // A missing display name and claim path print as none, while a lifetime of 0s is a value
        // and is printed. There is no authority row for this entra provider.
        EXPECT_EQ(run.Out,
                  "Provider:             x\n"
                  "ID:                   pu-1\n"
                  "Kind:                 entra\n"
                  "Tenant:               t\n"
                  "Client id:            c\n"
                  "Display name:         none\n"
                  "Redirect URI:         none\n"
                  "Client secret:        " +
                      c.reference +
                      "\n"
                      "Client secret found:  " +
                      c.found +
                      "\n"
                      "Scopes:               openid, email\n"
                      "Claim path:           none\n"
                      "Roles count for:      0s\n");
        // The provider and the settings are read in each case; the secret adds a third request
        // when its reference can be looked up.
        EXPECT_EQ(Sent(on.hub).size(), c.lookup ? 3u : 2u);
    }
}

TEST(ProviderCommands, ListAndDeleteProviders) {
    OnProviders none;
    none.hub.On("GET", "/api/v1/providers", HubReply::Json(200, R"({"items":[]})"));
    auto run = none.Run({"get", "providers"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error, "No identity providers.\n");

    OnProviders some;
    some.hub.On(
        "GET", "/api/v1/providers",
        HubReply::Json(200, R"({"items":[{"name":"corp","spec":{"kind":"entra","tenant":"organizations",)"
                            R"("clientId":"c","allowedTenants":["a","b"]}}]})"));
    run = some.Run({"get", "providers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The missing authority prints as a dash, and the allowed tenants share one cell.
    EXPECT_EQ(run.Out,
              "NAME   KIND    TENANT          AUTHORITY   CLIENT ID   ALLOWED TENANTS\n"
              "corp   entra   organizations   -           c           a, b\n");

    OnProviders asked("y\n");
    asked.hub.On("DELETE", "/api/v1/providers/x", HubReply::Status(204));
    run = asked.Run({"delete", "provider", "x", "--reason", "gone"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The result follows the question on the same line because the line end was typed and isn't
    // part of the output.
    EXPECT_EQ(run.Out, asked.Target() +
                           "Deleting identity provider 'x' also deletes its claim mappings. You can't undo "
                           "this.\nDelete it? [y/N] provider x deleted\n");
    // The provider isn't read before the delete: the command line already has its name, so there
    // is no revision to send and the delete carries no If-Match.
    EXPECT_EQ(Sent(asked.hub), Words{"DELETE /api/v1/providers/x"});
    EXPECT_EQ(asked.hub.Requests()[0].Header("If-Match"), std::nullopt);
}

// A grant is written as project/role with the environments after an @, and --integrations narrows
// that one grant: finance/deployer@devtest,production with a,b becomes one object with two
// environments, two integrations and an empty apis list. The body has platformAdmin and grants
// even when they are false and empty.
TEST(MappingCommands, AddSendsTheMappingAndNamesItsGrants) {
    struct Case {
        const char* name;
        Words options;
        std::string body;
        std::string line;
    };
    const Case cases[] = {
        {"platform admin only",
         {"--platform-admin"},
         R"({"provider":"corp","claim":"groups","value":"admins","platformAdmin":true,"grants":[]})",
         "mapping corp/groups/admins created (grants platform admin)"},
        {"one narrowed grant",
         {"--grant", "finance/deployer@devtest,production", "--integrations", "a,b"},
         R"({"provider":"corp","claim":"groups","value":"admins","platformAdmin":false,"grants":[)"
         R"({"project":"finance","role":"deployer","environments":["devtest","production"],)"
         R"("integrations":["a","b"],"apis":[]}]})",
         "mapping corp/groups/admins created (grants finance/deployer@devtest,production integrations=a,b)"},
        {"no grants",
         {},
         R"({"provider":"corp","claim":"groups","value":"admins","platformAdmin":false,"grants":[]})",
         "mapping corp/groups/admins created (grants none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        on.hub.On("POST", "/api/v1/mappings", HubReply::Json(201, R"({"kind":"mapping","uid":"m1"})"));
        const auto run = on.Run(Plus({"mapping", "add", "corp", "groups", "admins"}, c.options));
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target() + c.line + "\n");
        // One POST is all that is sent: the command doesn't ask the hub beforehand whether the
        // provider, project or role exists. The check is fatal because the next line takes the
        // first request.
        ASSERT_EQ(on.hub.Requests().size(), 1u);
        EXPECT_EQ(on.hub.Requests()[0].body, c.body);
    }
}

// The length limit counts bytes, not characters. The 200 letters pass, while the 67 euro signs,
// far fewer characters, are refused.
TEST(MappingCommands, AddRefusesBadValuesAndGrantsBeforeSending) {
    struct Case {
        std::string value;
        Words options;
        int exitCode;
        std::string error;
    };
    std::string euros;
    // The euro sign takes three bytes in UTF-8, so 67 of them make 201, one more than the longest
    // value accepted here.
    for (int i = 0; i < 67; ++i) euros += "\xE2\x82\xAC";
    const Case cases[] = {
        {std::string(200, 'v'), {}, 0, ""},
        {euros, {}, 2, "error: The claim value is too long.\n"},
        {"", {}, 2, "error: The claim value can't be empty.\n"},
        {"v",
         {"--integrations", "a"},
         2,
         "error: --integrations and --apis need exactly one --grant: this command line has none.\n       "
         "Give one "
         "--grant, or narrow one of several grants in Settings > Claim mappings in the admin UI.\n"},
        {"v",
         {"--grant", "finance/", "--grant", "f/d"},
         2,
         "error: 'finance/' isn't a grant: write it as project/role[@env,...], such as "
         "finance/deployer@devtest,production.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnProviders on;
        on.hub.On("POST", "/api/v1/mappings", HubReply::Json(201, "{}"));
        const auto run = on.Run(Plus({"mapping", "add", "corp", "groups", c.value}, c.options));
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // The whole text is compared, so an accepted value must leave standard error empty.
        EXPECT_EQ(run.Error, c.error);
        // A refused case has to end before the POST, though the route is served and would have
        // taken it.
        EXPECT_EQ(on.hub.Requests().size(), c.exitCode == 0 ? 1u : 0u);
    }
}

TEST(MappingCommands, ListShowsIdsGrantsAndTheEmptyTexts) {
    struct Case {
        Words options;
        std::string target;
        std::string error;
    };
    // An empty --provider counts as no filter: the request has no query, and the message names no
    // provider.
    const Case empty[] = {
        {{}, "/api/v1/mappings", "No claim mappings.\n"},
        {{"--provider", ""}, "/api/v1/mappings", "No claim mappings.\n"},
        {{"--provider", "corp"},
         "/api/v1/mappings?provider=corp",
         "No claim mappings for identity provider corp.\n"},
    };
    for (const Case& c : empty) {
        SCOPED_TRACE(c.target + c.error);
        OnProviders on;
        on.hub.On("GET", c.target, HubReply::Json(200, R"({"items":[]})"));
        const auto run = on.Run(Plus({"get", "mappings"}, c.options));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), Words{"GET " + c.target});
    }

    // Each call gets a fresh hub, so the two listings don't affect one another. The first mapping
    // still has the role's name, deployer, but its uid r1 is among the deleted ones. The second
    // gives platform admin and has no grants.
    const auto listed = [](const Words& words) {
        OnProviders on;
        on.hub.On(
            "GET", "/api/v1/mappings",
            HubReply::Json(
                200, R"({"items":[{"uid":"m1","spec":{"provider":"corp","claim":"groups","value":"devs",)"
                     R"("platformAdmin":false,"grants":[{"project":"finance","role":"deployer",)"
                     R"("roleUid":"r1"}]},"status":{"deleted":{"role":["r1"]}}},)"
                     R"({"uid":"m2","spec":{"provider":"corp","claim":"groups","value":"ops",)"
                     R"("platformAdmin":true,"grants":[]}}]})"));
        return on.Run(words);
    };
    // Mappings are identified by the uid the hub gave them, so -q prints those; they are what
    // delete mapping takes.
    EXPECT_EQ(listed({"get", "mappings", "-q"}).Out, "m1\nm2\n");
    const auto run = listed({"get", "mappings"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // Platform admin has a column of its own, so a mapping that gives nothing else shows a dash
    // for its grants.
    EXPECT_NE(run.Out.find("m2   corp       groups   ops     yes              -\n"), std::string::npos)
        << run.Out;
    // The name is kept and the deleted role added behind it, so the reader sees which grant no
    // longer works.
    EXPECT_NE(run.Out.find("finance/deployer (deleted role r1)"), std::string::npos) << run.Out;
}

TEST(MappingCommands, DeleteReadsFirstAsksAndDeletesThatRevision) {
    OnProviders missing;
    missing.hub.On("GET", "/api/v1/mappings/m9", HubReply::Json(404, R"({"code":"not_found"})"));
    auto run = missing.Run({"delete", "mapping", "m9"});
    EXPECT_EQ(run.ExitCode, 4);
    EXPECT_EQ(run.Out, "");
    // The command stops at the failed read: it has nothing to name in the question, and it sends
    // no DELETE.
    EXPECT_EQ(Sent(missing.hub), Words{"GET /api/v1/mappings/m9"});

    OnProviders on("yes\n");
    // The command line has just m1, so the read supplies the provider, claim and value that the
    // question and the result line show. Its ETag gives the revision to delete.
    on.hub.On(
        "GET", "/api/v1/mappings/m1",
        HubReply::Json(200, R"({"kind":"mapping","uid":"m1","spec":{"provider":"corp","claim":"groups",)"
                            R"("value":"admins"}})")
            .With("ETag", "\"9\""));
    on.hub.On("DELETE", "/api/v1/mappings/m1", HubReply::Status(204));
    run = on.Run({"delete", "mapping", "m1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "Access granted by claim mapping 'corp/groups/admins' ends within an hour.\n"
                           "Delete it? [y/N] mapping corp/groups/admins deleted\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/mappings/m1", "DELETE /api/v1/mappings/m1"}));
    // The delete is tied to the mapping the user was asked about. If it changed while the question
    // stood open, revision 9 no longer matches and the hub can refuse.
    EXPECT_EQ(on.hub.Requests()[1].Header("If-Match"), "\"9\"");
}

// No open window is a normal answer to this command, not an error, so the 404 gives exit 0 and its
// text goes to standard output, with -o json as well.
TEST(BreakGlassCommands, ShowsTheOpenWindowOrWhyThereIsNone) {
    for (const Words& format : {Words{}, Words{"-o", "json"}}) {
        SCOPED_TRACE(format.size());
        OnProviders on;
        on.hub.On("GET", "/api/v1/break-glass",
                  HubReply::Json(404, R"({"code":"not_found","detail":"No break-glass window is open."})"));
        const auto run = on.Run(Plus({"platform", "breakglass"}, format));
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Out.find("No break-glass window is open."), std::string::npos) << run.Out;
        // The first line end must be the last character, so the answer is a single line in both
        // formats. The check before it has to stay: without output both sides would be npos.
        EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1);
        EXPECT_EQ(run.Error, "");
    }

    struct Case {
        const char* name;
        std::string extra;
        std::string rows;
    };
    // An empty list of ranges and a missing one both mean any address, while an empty opener drops
    // its row.
    const Case cases[] = {
        {"no ranges, no opener", R"("cidrs":[],"openedBy":"")", "From:        any address\n"},
        {"ranges and opener", R"("cidrs":["10.0.0.0/8","192.168.1.0/24"],"openedBy":"ops")",
         "Opened by:   ops\nFrom:        10.0.0.0/8, 192.168.1.0/24\n"},
        {"no cidrs member", R"("openedBy":"")", "From:        any address\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnProviders on;
        // The extra members are pasted between two commas, so a case gives them without one at
        // either end.
        on.hub.On(
            "GET", "/api/v1/break-glass",
            HubReply::Json(200, R"({"openedAt":"2026-03-05T14:00:00Z","until":"2026-03-05T16:30:00Z",)" +
                                    c.extra + R"(,"uses":3})"));
        const auto run = on.Run({"platform", "breakglass"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Times are cut to the minute and marked as UTC, and the end of the window comes before
        // its opening.
        EXPECT_EQ(run.Out, "Open until:  2026-03-05 16:30 UTC\nOpened:      2026-03-05 14:00 UTC\n" + c.rows +
                               "Sign-ins:    3\n");
    }

    OnProviders yaml;
    // The document has neither time, which the YAML output can do without: it prints the hub's
    // members in the order they came, under their own names.
    yaml.hub.On("GET", "/api/v1/break-glass", HubReply::Json(200, R"({"uses":3,"openedBy":"ops"})"));
    const auto run = yaml.Run({"platform", "breakglass", "-o", "yaml"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "uses: 3\nopenedBy: ops\n");
}

}  // namespace
}  // namespace duvran::cli
