// The api group run whole against the test hub: the bodies deploy, promote, set-gateways and
// set-rules send (the stored spec less what the hub manages, members in their stored order), the
// preconditions, the questions asked in production, and the refusals made before anything is
// written, with the commands they suggest.
#include "cli/apis/ApiDeployCommands.h"

#include <gtest/gtest.h>

#include "cli/apis/ApiRuleCommands.h"
#include "cli/kit/CommandsOnHub.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// The routes of one deployment, version 1 of orders in project p, in three environments. Tests
// both script the hub's replies with them and compare the requests sent against them, so the text
// must match the client's paths exactly.
const std::string kDev = "/api/v1/environments/dev/projects/p/api-deployments/orders/1";
const std::string kProd = "/api/v1/environments/prod/projects/p/api-deployments/orders/1";
const std::string kStaging = "/api/v1/environments/staging/projects/p/api-deployments/orders/1";

// A stored deployment with every member the hub manages, one this client doesn't know, rules and
// relays.
const std::string kStoredSpec =
    R"({"gateways":["a","b"],"definition":{"type":"rest","routes":[1]},"variableOverrides":{"A":"1"},)"
    R"("definitionDigest":"sha256:0123456789abcdef","previous":{"type":"rest"},)"
    R"("deployedAt":"2026-01-01T00:00:00Z","deployedBy":"user:u1","rules":{"a":{"networks":["10.0.0.0/8"]}},)"
    R"("apiUid":"u","versionUid":"v","gatewayUids":["g1","g2"],"zz":{"n":1.50},"via":{"a":"b"}})";
// What a change that keeps the definition sends of it, before its own changes.
const std::string kKept =
    R"({"gateways":["a","b"],"variableOverrides":{"A":"1"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
    R"("zz":{"n":1.50},"via":{"a":"b"},"definition":{"type":"rest","routes":[1]}})";

// Wraps a spec, given as raw JSON text, in the document the hub returns for a deployment. The
// environment is written as dev here; Deployed rewrites it to fit the route the document is stored
// under.
std::string Stored(const std::string& spec = kStoredSpec) {
    return R"({"kind":"api-deployment","environment":"dev","api":"orders","version":"1","spec":)" + spec +
           "}";
}

// The hub's answer to a write. The digest is unlike the one in kStoredSpec, so output showing
// fedcba987654, its first twelve digits, can only have come from this reply and not from the
// document read before it.
std::string Reply(const std::string& gateways) {
    return R"({"kind":"api-deployment","project":"p","api":"orders","version":"1","spec":{"gateways":)" + gateways +
           R"(,"definitionDigest":"sha256:fedcba9876543210ff"}})";
}

// A test hub and a shell already joined by a context and a key, with standing answers for the
// reads that are the same in most tests: environments, the api and the gateways. A test first adds
// the deployment's own replies with Deployed, NotDeployed or Writes, then runs a command and
// inspects what the hub recorded.
struct OnApis {
    TestHub hub;
    TestShell shell;

    // Without interactive the shell has no terminal to ask on and the typed text is dropped. A
    // context value becomes the environment used when the command line names none.
    explicit OnApis(bool interactive = false, std::string typed = "",
                    std::optional<std::string> context = {}) {
        // The three environments differ in their mark: dev is marked false, staging carries no
        // mark and prod is marked true. Production questions hinge on this member.
        Always("/api/v1/environments/dev", R"({"id":"dev","spec":{"isProduction":false}})");
        Always("/api/v1/environments/staging", R"({"id":"staging","spec":{}})");
        Always("/api/v1/environments/prod", R"({"id":"prod","spec":{"isProduction":true}})");
        Always("/api/v1/projects/p/apis/orders", R"({"name":"orders","spec":{"prefix":"orders"}})");
        // Only dev and prod get a gateway listing, which supplies the host names for the "Served
        // at" lines. A test that expects those lines in another environment has to add a listing
        // for it.
        for (const char* env : {"dev", "prod"}) {
            Always(std::string("/api/v1/gateways?environment=") + env,
                   R"({"items":[{"id":"a","spec":{"hostnames":["a.example.com"]}},)"
                   R"({"id":"b","spec":{"hostnames":["b.example.com"]}}]})");
        }
        if (interactive) shell.Terminals(true, true, false).Input(std::move(typed));
        StoreContexts(shell, {ContextOn("local", hub.Url(), std::nullopt, std::move(context))}, "local");
        KeysIn(shell, {{"local", "k"}});
    }
    // Gives the same 200 reply to every GET of the route. The body is moved into the lambda
    // because the hub calls it long after this function has returned.
    void Always(std::string route, std::string body) {
        hub.Always("GET", std::move(route),
                   [body = std::move(body)](const RecordedRequest&) { return HubReply::Json(200, body); });
    }
    // The deployment as stored, naming the environment of its route, as the hub's does.
    void Deployed(const std::string& route, std::string document = Stored()) {
        // Cuts the environment out of the route: for kProd, the text between the fixed prefix and
        // the next slash is prod. It is taken as written, so a percent-encoded name would stay
        // encoded.
        const std::size_t from = std::string_view("/api/v1/environments/").size();
        const std::string environment = route.substr(from, route.find('/', from) - from);
        const std::string dev = R"("environment":"dev")";
        // Replaces the first match alone, which in a document from Stored is the top-level member,
        // as it comes before the spec. A document that doesn't name dev is served unchanged.
        if (const auto at = document.find(dev); at != std::string::npos)
            document.replace(at, dev.size(), R"("environment":")" + environment + "\"");
        // The ETag keeps its inner quotes because the client is expected to send it back verbatim:
        // tests look for "7" with quotes in If-Match, and for 7 without them as the revision in
        // output.
        hub.On("GET", route, HubReply::Json(200, document).With("ETag", "\"7\""));
    }
    // The 404 that means there is no deployment yet, so there is no ETag and nothing to set a
    // precondition on.
    void NotDeployed(const std::string& route) {
        hub.On("GET", route, HubReply::Json(404, R"({"code":"not_found"})"));
    }
    // The write's reply carries ETag 8 where the read carried 7, so "revision 8" in output shows
    // that the reply was used. The status matters too: 201 is reported as created and 200 as
    // updated. The gateways are raw JSON text.
    void Writes(const std::string& route, int status = 200, const std::string& gateways = R"(["a","b"])") {
        hub.On("PUT", route, HubReply::Json(status, Reply(gateways)).With("ETag", "\"8\""));
    }
    RunResult Run(const Words& words) { return shell.Run(words); }
    // "api <verb> p/orders@1 --env dev" and the options.
    RunResult Api(std::string_view verb, const Words& options) {
        Words words{"api", std::string(verb), "p/orders@1", "--env", "dev"};
        words.insert(words.end(), options.begin(), options.end());
        return shell.Run(words);
    }
    // The line a command prints first on standard output, or on standard error with json output.
    // The words in brackets say where the project and the environment came from, so they change
    // with the way a test names them.
    std::string Target(const std::string& env = "dev", const std::string& source = "--env",
                       const std::string& project = "argument") const {
        return "Target: " + hub.Url() + ", project p (" + project + "), environment " + env + " (" + source +
               ")\n";
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> methods;
        for (const auto& request : hub.Requests()) methods.push_back(request.method);
        return methods;
    }
    // Counts every method but GET as a write, so a POST from rollback or a DELETE from undeploy is
    // caught as well as a PUT.
    bool Wrote() const {
        for (const auto& request : hub.Requests()) {
            if (request.method != "GET") return true;
        }
        return false;
    }
    // Searches from the newest request back. If there is none, it records a failure and returns an
    // empty request, so the test goes on and its later checks on the body or headers may fail too.
    RecordedRequest Last(std::string_view method) const {
        const auto requests = hub.Requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == method) return *it;
        }
        ADD_FAILURE() << "no " << method;
        return {};
    }
};

TEST(ApiDeployCommands, TheGroupHoldsItsCommandsInOrder) {
    OnApis on;
    const auto run = on.Run({"api", "--help"});
    EXPECT_EQ(run.ExitCode, 0);
    std::size_t at = 0;
    for (const char* name : {"deploy", "promote", "rollback", "undeploy", "set-gateways", "set-rules"}) {
        // Each search starts where the previous name was found, which is what checks the order.
        // The spaces around the name make it a whole word: without them deploy would also match
        // inside undeploy.
        const std::size_t found = run.Out.find(std::string("  ") + name + " ", at);
        // Stops the test at once, since going on would start the next search from npos and fail
        // for every remaining name.
        ASSERT_NE(found, std::string::npos) << name << "\n" << run.Out;
        at = found;
    }
}

TEST(ApiDeployCommands, AFirstDeploymentSendsTheGatewaysAndOverridesWithoutPrecondition) {
    OnApis on;
    on.NotDeployed(kDev);
    on.Writes(kDev, 201);
    const auto run =
        on.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--gateways", "a,b", "--set", "K=V"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The definition is cut to the first twelve digits of the reply's digest, and the revision is
    // the reply's ETag. There is one "Served at" line for each gateway in the reply, joined with
    // its host name from the listing.
    EXPECT_EQ(run.Out, on.Target() +
                           "api-deployment dev/p/orders@1 created (gateways a, b; definition fedcba987654; "
                           "revision 8)\n"
                           "Served at https://a.example.com/orders/1 (gateway a).\n"
                           "Served at https://b.example.com/orders/1 (gateway b).\n");
    EXPECT_EQ(run.Error, "");
    // The order is part of what is checked: the deployment and the environment's mark are read
    // before the write, and the api and the gateways after it, as they only serve to print the
    // addresses.
    EXPECT_EQ(Sent(on.hub),
              (Words{"GET " + kDev, "GET /api/v1/environments/dev", "PUT " + kDev,
                     "GET /api/v1/projects/p/apis/orders", "GET /api/v1/gateways?environment=dev"}));
    const auto put = on.Last("PUT");
    EXPECT_EQ(put.body, R"({"gateways":["a","b"],"variableOverrides":{"K":"V"}})");
    // The deployment read gave 404 and so no ETag to send.
    EXPECT_EQ(put.Header("If-Match"), std::nullopt);
}

TEST(ApiDeployCommands, DeployOverrides) {
    struct Case {
        const char* name;
        Words options;
        bool deployed;
        std::string body;
    };
    // A name both set and unset ends up unset, yet the member is still sent as an empty object;
    // with neither option it is left out. Values split at the first equals sign, so A=x=y gives A
    // the value x=y. A keeps its stored first place although B is given before it, and of B=2 and
    // B=3 the last wins. Overrides stored as an array can't be edited, so an empty object takes
    // their place.
    const Case cases[] = {
        {"set and unset the same name",
         {"--set", "K=V", "--unset", "K"},
         false,
         R"({"variableOverrides":{}})"},
        {"neither", {}, false, "{}"},
        {"a later value replaces, an existing name keeps its place",
         {"--set", "B=2", "A=x=y", "--set", "B=3"},
         true,
         R"({"gateways":["a","b"],"variableOverrides":{"A":"x=y","B":"3"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
         R"("zz":{"n":1.50},"via":{"a":"b"}})"},
        {"overrides that are no object are replaced in place",
         {"--unset", "A"},
         true,
         R"({"variableOverrides":{},"x":1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnApis on;
        if (!c.deployed) {
            on.NotDeployed(kDev);
        } else if (std::string_view(c.name).starts_with("overrides")) {
            // The case's name picks the stored document here, so renaming a case to or from a name
            // that starts with "overrides" changes what it tests.
            on.Deployed(kDev, Stored(R"({"variableOverrides":[1],"x":1})"));
        } else {
            on.Deployed(kDev);
        }
        on.Writes(kDev);
        const auto run = on.Api("deploy", c.options);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Last("PUT").body, c.body);
    }
}

TEST(ApiDeployCommands, ASetValueWithoutEqualsIsRefusedBeforeTheRead) {
    // One value has no equals sign and the other has nothing before it. The valid A=1 ahead of
    // them shows that one bad value refuses the whole command.
    for (const char* bad : {"K", "=V"}) {
        SCOPED_TRACE(bad);
        OnApis on;
        const auto run =
            on.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--set", "A=1", "--set", bad});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: '" + std::string(bad) + "' isn't a k=v value.\n");
        // Not even the target line is printed: the values are checked before anything else is
        // shown or sent.
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(on.hub.Requests().empty());
    }
}

TEST(ApiDeployCommands, ARedeploySendsTheStoredSpecLessWhatTheHubManagesOverTheRevisionRead) {
    OnApis on;
    on.Deployed(kDev);
    on.Writes(kDev);
    auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--reason", "again"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    const auto put = on.Last("PUT");
    // The digest, the previous definition, the deployment stamps and the uids are dropped, and so
    // is the definition itself, which deploy leaves to the hub. The unknown member zz stays, and
    // its 1.50 must come back with the trailing zero, so numbers are not to pass through a
    // floating-point type.
    EXPECT_EQ(
        put.body,
        R"({"gateways":["a","b"],"variableOverrides":{"A":"1"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
        R"("zz":{"n":1.50},"via":{"a":"b"}})");
    // The revision that was read goes back as the precondition, so the hub can refuse the write if
    // someone changed the deployment in between.
    EXPECT_EQ(put.Header("If-Match"), "\"7\"");
    EXPECT_EQ(put.Header("Duvran-Reason"), "again");

    // The hub refuses the write with 409: the command ends with exit code 5 and prints no outcome
    // after the target line.
    OnApis changed;
    changed.Deployed(kDev);
    changed.hub.On("PUT", kDev, HubReply::Json(409, R"({"detail":"The deployment changed."})"));
    run = changed.Run({"api", "deploy", "p/orders@1", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 5);
    EXPECT_EQ(run.Out, changed.Target());
}

TEST(ApiDeployCommands, ADryRunSaysWhatWouldBeDeployedAndSendsNothing) {
    OnApis on;
    on.NotDeployed(kDev);
    auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--dry-run"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // With no stored deployment and no --gateways there is no list to show, so the text falls back
    // to the default gateways.
    EXPECT_EQ(run.Out,
              on.Target() + "api-deployment dev/p/orders@1 would deploy (on the default gateways)\n");
    EXPECT_FALSE(on.Wrote());

    OnApis listed;
    listed.Deployed(kDev);
    // Here the project comes from --project and the target line must say so. The gateway list
    // shown is the one given, b, and not the stored a and b.
    run = listed.Run(
        {"api", "deploy", "orders@1", "--project", "p", "--env", "dev", "--dry-run", "--gateways", "b"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, listed.Target("dev", "--env", "--project") +
                           "api-deployment dev/p/orders@1 would deploy (on gateways b)\n");
    EXPECT_FALSE(listed.Wrote());
}

TEST(ApiDeployCommands, DeployAsksInProduction) {
    const std::string question =
        "This will deploy 'p/orders@1' to production environment 'prod' on gateways a, b.\n"
        "Continue? [y/N] ";
    // The empty string stands for the plain command. A dry run asks the same question in
    // production, so without a terminal both are refused with exit code 2.
    for (const char* dryRun : {"", "--dry-run"}) {
        SCOPED_TRACE(dryRun);
        OnApis on;
        on.Deployed(kProd);
        Words words{"api", "deploy", "p/orders@1", "--env", "prod"};
        if (*dryRun) words.push_back(dryRun);
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        EXPECT_FALSE(on.Wrote());
    }
    {
        OnApis on(true, "n\n");
        on.Deployed(kProd);
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "prod"});
        // Declining is an answer and not an error, hence exit code 0 with the note on standard
        // error.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, on.Target("prod") + question);
        EXPECT_EQ(run.Error, "Nothing was changed.\n");
        EXPECT_FALSE(on.Wrote());
    }
    {
        OnApis on(true, "y\n");
        on.Deployed(kProd);
        // The PUT has a reply ready, so if the dry run did write, the write would succeed and
        // Wrote would report it.
        on.Writes(kProd);
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "prod", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Out, on.Target("prod") + question +
                               "api-deployment prod/p/orders@1 would deploy (on gateways a, b)\n");
        EXPECT_FALSE(on.Wrote());
    }
    {
        // Nothing is typed: --yes has to do without the question altogether.
        OnApis on(true, "");
        on.Deployed(kProd);
        on.Writes(kProd);
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "prod", "--yes"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("Continue?"), std::string::npos);
        // The first two reads are the same as without --yes, so the environment's mark is read
        // even when the answer is already given.
        EXPECT_EQ(on.Methods(), (Words{"GET", "GET", "PUT", "GET", "GET"}));
    }
}

TEST(ApiDeployCommands, AnEnvironmentWhoseMarkCantBeReadStopsUnlessYesAnswers) {
    {
        // The name stage is used because the fixture answers for staging with a standing reply.
        // With 403 on the environment the command can't tell whether it is production, so it stops
        // with exit code 3 and suggests the same command with -y.
        OnApis on;
        on.hub.On("GET", "/api/v1/environments/stage",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        on.NotDeployed("/api/v1/environments/stage/projects/p/api-deployments/orders/1");
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "stage"});
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_NE(run.Error.find("To confirm, run:\n"
                                 "         duvran api deploy p/orders@1 --env stage -y\n"),
                  std::string::npos)
            << run.Error;
        EXPECT_FALSE(on.Wrote());
    }
    {
        // The same 403, but -y has already answered the question that the unreadable mark would
        // raise, so the write goes ahead.
        OnApis on;
        on.hub.On("GET", "/api/v1/environments/stage",
                  HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
        const std::string stage = "/api/v1/environments/stage/projects/p/api-deployments/orders/1";
        on.NotDeployed(stage);
        on.Writes(stage, 201);
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "stage", "-y"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(on.Wrote());
    }
}

TEST(ApiDeployCommands, ProductionFromTheContextMustBeNamed) {
    // Production comes from the context and not from the command line. The --yes shows that
    // confirming doesn't replace naming the environment.
    OnApis on(false, "", "prod");
    const auto run = on.Run({"api", "deploy", "p/orders@1", "--yes"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(
        run.Error.starts_with("error: --env is required to write to production environment 'prod'.\n"))
        << run.Error;
    // The refusal follows from the environment's mark alone, so the deployment is never read.
    EXPECT_EQ(Sent(on.hub), Words{"GET /api/v1/environments/prod"});
}

TEST(ApiDeployCommands, PromoteRefusals) {
    {
        OnApis on;
        const auto run = on.Run({"api", "promote", "p/orders@1", "--to", "prod"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, "error: --from required: name the environment to promote from.\n");
        // A missing --from is found in the words, before any request.
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    {
        OnApis on;
        on.NotDeployed(kStaging);
        const auto run = on.Run({"api", "promote", "p/orders@1", "--from", "staging", "--to", "prod"});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, on.Target("prod", "--to"));
        EXPECT_EQ(run.Error,
                  "error: 'p/orders@1' isn't deployed in 'staging': nothing to promote.\n"
                  "       Deploy it there first:\n"
                  "         duvran api deploy p/orders@1 --env staging\n");
        // The source is read first and its 404 ends the command, so neither the target's
        // deployment nor its environment is read. The target line still names prod, the
        // environment that would have been written.
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kStaging});
    }
}

TEST(ApiDeployCommands, PromoteKeepsTheTargetsSettingsAndCopiesTheSourcesDefinition) {
    // Source and target differ in every member they share, so the body sent shows which side each
    // member was taken from.
    const std::string source = Stored(
        R"({"gateways":["s"],"definition":{"type":"rest","v":2},"definitionDigest":"sha256:aaaabbbbccccdddd"})");
    const std::string target =
        Stored(R"({"gateways":["x"],"definition":{"type":"rest","v":1},"variableOverrides":{"K":"prod"},)"
               R"("rules":{"x":{"networks":["n"]}},"zz":true})");
    {
        OnApis on(true, "y\n");
        on.Deployed(kStaging, source);
        on.Deployed(kProd, target);
        on.Writes(kProd, 200, R"(["a"])");
        // The target is named with --env here and with --to further down; promote takes either,
        // and the target line reports which one was used.
        const auto run =
            on.Run({"api", "promote", "p/orders@1", "--from", "staging", "--env", "prod", "--gateways", "a"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The outcome follows the prompt on the same line because the typed answer isn't part of
        // the captured output.
        EXPECT_TRUE(run.Out.starts_with(
            on.Target("prod") +
            "This will promote 'p/orders@1' (definition aaaabbbbcccc) from 'staging' into "
            "production environment 'prod' on gateways a in place of x.\n"
            "Continue? [y/N] api-deployment prod/p/orders@1 updated (gateways a, "))
            << run.Out;
        EXPECT_EQ(Sent(on.hub).front(), "GET " + kStaging);
        const auto put = on.Last("PUT");
        EXPECT_EQ(put.target, kProd);
        // The overrides and zz are the target's and the definition is the source's, placed last.
        // The new list drops gateway x, so its rules go with it and leave an empty object.
        EXPECT_EQ(put.body, R"({"gateways":["a"],"variableOverrides":{"K":"prod"},"rules":{},"zz":true,)"
                            R"("definition":{"type":"rest","v":2}})");
        EXPECT_EQ(put.Header("If-Match"), "\"7\"");
    }
    {
        // --to names the target, so production from the context isn't refused; it still asks.
        OnApis on(false, "", "prod");
        on.Deployed(kStaging, source);
        on.NotDeployed(kProd);
        const auto run = on.Run({"api", "promote", "p/orders@1", "--from", "staging", "--to", "prod"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        EXPECT_FALSE(on.Wrote());
    }
    {
        OnApis on;
        // This source has neither a definition nor a digest, so the dry run prints a dash for the
        // definition.
        on.Deployed(kStaging, Stored(R"({"gateways":["s"]})"));
        on.NotDeployed(kDev);
        const auto run = on.Run({"api", "promote", "p/orders@1", "--from", "staging", "--to", "dev",
                                 "--dry-run", "--gateways", "a"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Target("dev", "--to") +
                               "api-deployment dev/p/orders@1 would promote (definition -, on gateways a)\n");
    }
    {
        OnApis on;
        on.Deployed(kStaging, Stored(R"({"gateways":["s"]})"));
        on.NotDeployed(kDev);
        on.Writes(kDev, 201);
        const auto run = on.Run({"api", "promote", "p/orders@1", "--from", "staging", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // A source without a definition sends null: the hub judges it.
        EXPECT_EQ(on.Last("PUT").body, R"({"definition":null})");
        EXPECT_EQ(on.Last("PUT").Header("If-Match"), std::nullopt);
    }
}

TEST(ApiDeployCommands, AVersionNotDeployedIsRefusedWithTheDeployCommand) {
    for (const char* verb : {"rollback", "undeploy", "set-gateways", "set-rules"}) {
        SCOPED_TRACE(verb);
        OnApis on;
        on.NotDeployed(kDev);
        // The words of set-rules are checked before the read, so it needs a gateway and a rule to
        // get as far as the 404. The other verbs get there without options.
        const auto run =
            on.Api(verb, std::string_view(verb) == "set-rules" ? Words{"--gateway", "a", "--networks", "x"}
                                                               : Words{});
        EXPECT_EQ(run.ExitCode, 4);
        EXPECT_EQ(run.Out, on.Target());
        EXPECT_EQ(run.Error,
                  "error: 'p/orders@1' isn't deployed in 'dev'.\n"
                  "       To deploy it, run:\n"
                  "         duvran api deploy p/orders@1 --env dev\n");
        EXPECT_EQ(Sent(on.hub), Words{"GET " + kDev});
    }
}

TEST(ApiDeployCommands, SuggestedCommandsAreQuotedForTheShell) {
    OnApis on;
    // In the route the space becomes %20 and the dollar sign %24, while the command line and the
    // suggested command hold the plain characters.
    const std::string route = "/api/v1/environments/my%20env/projects/p/api-deployments/orders/1%24x";
    on.NotDeployed(route);
    const auto run = on.Run({"api", "rollback", "p/orders@1$x", "--env", "my env"});
    EXPECT_EQ(run.ExitCode, 4);
    // The reference gets single quotes because a shell would expand $x inside double quotes. For
    // the space in the environment's name double quotes are enough.
    EXPECT_NE(run.Error.find("duvran api deploy 'p/orders@1$x' --env \"my env\"\n"), std::string::npos)
        << run.Error;
}

TEST(ApiDeployCommands, RollbackPostsWithoutBodyOrPrecondition) {
    OnApis on;
    on.Deployed(kDev);
    // Revision 9 and the single gateway a are in this reply and not in the stored document, so the
    // output can be traced to the POST's answer.
    on.hub.On("POST", kDev + "/rollback", HubReply::Json(200, Reply(R"(["a"])")).With("ETag", "\"9\""));
    const auto run = on.Run({"api", "rollback", "p/orders@1", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() +
                           "api-deployment dev/p/orders@1 rolled back (gateways a, definition fedcba987654, "
                           "revision 9)\n"
                           "Served at https://a.example.com/orders/1 (gateway a).\n");
    const auto post = on.Last("POST");
    EXPECT_EQ(post.body, "");
    // Although the read gave ETag 7, rollback doesn't send it back; undeploy below leaves it out
    // as well.
    EXPECT_EQ(post.Header("If-Match"), std::nullopt);

    OnApis prod(true, "n\n");
    prod.Deployed(kProd);
    const auto declined = prod.Run({"api", "rollback", "p/orders@1", "--env", "prod"});
    EXPECT_EQ(declined.ExitCode, 0);
    // The gateways in the question are the stored ones, as rollback takes no list of its own.
    EXPECT_EQ(declined.Out,
              prod.Target("prod") +
                  "This will roll 'p/orders@1' back in production environment 'prod' on gateways a, "
                  "b.\nContinue? [y/N] ");
    EXPECT_FALSE(prod.Wrote());
}

TEST(ApiDeployCommands, UndeployDeletesTheDeployment) {
    OnApis on;
    on.Deployed(kDev);
    on.hub.On("DELETE", kDev, HubReply::Status(204));
    auto run = on.Run({"api", "undeploy", "p/orders@1", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Target() + "api-deployment dev/p/orders@1 deleted\n");
    EXPECT_EQ(on.Last("DELETE").Header("If-Match"), std::nullopt);

    // With json the record of what was deleted, from the document read again first.
    OnApis json;
    json.Deployed(kDev);
    // A second reply for the same GET, meant for the second read. The first document has no id or
    // uid, so those in the record below must come from this one.
    json.hub.On("GET", kDev,
                HubReply::Json(200, R"({"id":"d1","uid":"u1","version":"1","spec":{}})").With("ETag", "\"7\""));
    json.hub.On("DELETE", kDev, HubReply::Status(204));
    run = json.Api("undeploy", {"-o", "json"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The record's name is the version, and its revision is the ETag of the document that was
    // read, as the 204 reply carries none.
    EXPECT_EQ(run.Out,
              "{\n  \"kind\": \"api-deployment\",\n  \"name\": \"1\",\n  \"project\": \"p\",\n"
              "  \"environment\": \"dev\",\n  \"api\": \"orders\",\n  \"version\": \"1\",\n"
              "  \"outcome\": \"deleted\",\n  \"revision\": 7,\n  \"id\": \"d1\",\n  \"uid\": \"u1\"\n}\n");
    // With json the target and outcome lines move to standard error, so standard output holds
    // nothing but the record.
    EXPECT_EQ(run.Error, json.Target() + "api-deployment dev/p/orders@1 deleted\n");
    EXPECT_EQ(Sent(json.hub),
              (Words{"GET " + kDev, "GET /api/v1/environments/dev", "GET " + kDev, "DELETE " + kDev}));

    OnApis prod(true, "n\n");
    prod.Deployed(kProd);
    run = prod.Run({"api", "undeploy", "p/orders@1", "--env", "prod"});
    EXPECT_EQ(run.Out,
              prod.Target("prod") +
                  "This will undeploy 'p/orders@1' from production environment 'prod' (gateways a, b).\n"
                  "Continue? [y/N] ");
    EXPECT_FALSE(prod.Wrote());
}

TEST(ApiDeployCommands, SetGatewaysWritesTheNewListKeepingTheDefinition) {
    struct Case {
        const char* name;
        Words options;
        std::string body;
        // The whole of standard error, so an empty value means the change must not print any note.
        std::string notes;
    };
    // Removals come before additions: a and b less a is b, then adding a gives b, a. Since a is
    // still on the final list, its rules and relay stay; they are dropped, with a note for each,
    // when a is gone for good. The same relay given twice is written once. Unlike deploy, these
    // bodies carry the stored definition, moved to the end, so that it is kept.
    const Case cases[] = {
        {"add one",
         {"--add", "c"},
         R"({"gateways":["a","b","c"],"variableOverrides":{"A":"1"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
         R"("zz":{"n":1.50},"via":{"a":"b"},"definition":{"type":"rest","routes":[1]}})",
         ""},
        {"remove and add the same gateway moves it last",
         {"--remove", "a", "--add", "a"},
         R"({"gateways":["b","a"],"variableOverrides":{"A":"1"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
         R"("zz":{"n":1.50},"via":{"a":"b"},"definition":{"type":"rest","routes":[1]}})",
         ""},
        {"remove a gateway with rules and a relay",
         {"--remove", "a"},
         R"({"gateways":["b"],"variableOverrides":{"A":"1"},"rules":{},)"
         R"("zz":{"n":1.50},"via":{},"definition":{"type":"rest","routes":[1]}})",
         "note: 'p/orders@1' leaves gateway 'a' and loses its rules there.\n"
         "note: 'p/orders@1' leaves gateway 'a' and loses its relay from 'a' to 'b'.\n"},
        {"a new relay",
         {"--via", "b=a", "b=a"},
         R"({"gateways":["a","b"],"variableOverrides":{"A":"1"},"rules":{"a":{"networks":["10.0.0.0/8"]}},)"
         R"("zz":{"n":1.50},"via":{"a":"b","b":"a"},"definition":{"type":"rest","routes":[1]}})",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnApis on;
        on.Deployed(kDev);
        on.Writes(kDev);
        const auto run = on.Api("set-gateways", c.options);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Error, c.notes);
        EXPECT_EQ(on.Last("PUT").body, c.body);
        EXPECT_EQ(on.Last("PUT").Header("If-Match"), "\"7\"");
    }
}

TEST(ApiDeployCommands, SetGatewaysRefusals) {
    struct Case {
        const char* name;
        std::string spec;
        Words options;
        std::string error;
    };
    // Options that leave the spec as it was are refused and not written again. A relay needs text
    // on both sides of its equals sign, and one bad value refuses the command even when the value
    // before it is well formed.
    const Case cases[] = {
        {"an add of a gateway already there",
         kStoredSpec,
         {"--add", "a"},
         "error: Nothing to change on 'p/orders@1' in 'dev'.\n"
         "       Use --add, --remove or --via.\n"},
        {"a relay already there",
         kStoredSpec,
         {"--via", "a=b"},
         "error: Nothing to change on 'p/orders@1' in 'dev'.\n"
         "       Use --add, --remove or --via.\n"},
        {"every gateway removed",
         kStoredSpec,
         {"--remove", "a,b"},
         "error: Can't remove a, b: 'p/orders@1' would have no gateway in 'dev'.\n"
         "       Undeploy it instead with:\n"
         "         duvran api undeploy p/orders@1 --env dev\n"},
        {"no gateway to begin with",
         R"({"definition":{}})",
         {},
         "error: Can't remove : 'p/orders@1' would have no gateway in 'dev'.\n"
         "       Undeploy it instead with:\n"
         "         duvran api undeploy p/orders@1 --env dev\n"},
        {"no equals sign",
         kStoredSpec,
         {"--via", "partner"},
         "error: 'partner' isn't a relay: --via accepts HUB=SITE, such as --via partner=factory.\n"},
        {"equals first",
         kStoredSpec,
         {"--via", "a=b", "=b"},
         "error: '=b' isn't a relay: --via accepts HUB=SITE, such as --via partner=factory.\n"},
        {"equals last",
         kStoredSpec,
         {"--via", "a="},
         "error: 'a=' isn't a relay: --via accepts HUB=SITE, such as --via partner=factory.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnApis on;
        on.Deployed(kDev, Stored(c.spec));
        const auto run = on.Api("set-gateways", c.options);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error, c.error);
        // Checks for writes and not for requests, because whether a gateway or relay is already
        // there can only be known after the deployment was read.
        EXPECT_FALSE(on.Wrote());
    }
}

TEST(ApiDeployCommands, SetGatewaysNotesComeBeforeTheQuestion) {
    OnApis on(true, "n\n");
    on.Deployed(kProd);
    const auto run = on.Run({"api", "set-gateways", "p/orders@1", "--env", "prod", "--remove", "a"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, on.Target("prod") +
                           "This will serve 'p/orders@1' in production environment 'prod' on gateways b.\n"
                           "Continue? [y/N] ");
    // The note is printed although the answer is no, so the loss is known before deciding. Only
    // the start is compared, since more follows, such as the note on the relay from a to b.
    EXPECT_TRUE(run.Error.starts_with("note: 'p/orders@1' leaves gateway 'a' and loses its rules there.\n"))
        << run.Error;
    EXPECT_FALSE(on.Wrote());
}

TEST(ApiDeployCommands, TheRelaysOfOneValueAtATime) {
    // The stored via is a string and not an object, so it is replaced before the relays are added.
    json::Value body = json::Parse(R"({"via":"x"})");
    const Words values{"a=b", "c=d=e", "a=f"};
    EXPECT_EQ(ApiDeployCommands::Relays(body, values), std::nullopt);
    // Values are applied in turn: a=b adds a, c=d=e splits at the first equals sign into c and
    // d=e, and a=f overwrites a, which keeps its first place. The empty result above means no
    // value was refused.
    EXPECT_EQ(json::Write(body), R"({"via":{"a":"f","c":"d=e"}})");
}

// The rules are raw JSON, so a case can also store null. They are put after the definition here,
// while the body sent has the definition last.
std::string RulesSpec(const std::string& rules) {
    return R"({"gateways":["g","h"],"definition":{"type":"rest"},"rules":)" + rules + "}";
}

TEST(ApiDeployCommands, SetRulesWritesTheGatewaysRulesLast) {
    struct Case {
        const char* name;
        std::string rules;
        Words options;
        std::string written;
    };
    // An authority without a mode gives required, but a stored mode is kept; the new authorities
    // from repeated and comma-separated values replace the old ones, and the unknown x beside them
    // is dropped. The window 60s is written as 1m. Blank entries and spaces in a network list are
    // removed, and an empty value writes an empty list. With --clear the other rules are ignored.
    const Case cases[] = {
        {"an authority alone requires a certificate",
         "{}",
         {"--gateway", "g", "--authority", "ca1"},
         R"({"g":{"clientCertificate":{"mode":"required","authorities":["ca1"]}}})"},
        {"a stored mode is kept and the authorities replaced",
         R"({"g":{"clientCertificate":{"mode":"optional","authorities":["old"],"x":1}}})",
         {"--gateway", "g", "--authority", "ca1,ca2", "--authority", "ca3"},
         R"({"g":{"clientCertificate":{"mode":"optional","authorities":["ca1","ca2","ca3"]}}})"},
        {"a mode alone keeps the authorities",
         R"({"g":{"clientCertificate":{"mode":"required","authorities":["old"]}}})",
         {"--gateway", "g", "--client-certificate", "optional"},
         R"({"g":{"clientCertificate":{"mode":"optional","authorities":["old"]}}})"},
        {"seconds that make a minute are written in minutes",
         "null",
         {"--gateway", "g", "--caller-limit", "600/60s", "--subscription-limit", "10/1h"},
         R"({"g":{"callerLimit":{"permitLimit":600,"window":"1m"},"subscriptionLimit":{"permitLimit":10,"window":"1h"}}})"},
        {"setting a gateway again moves it last and keeps what isn't given",
         R"({"g":{"networks":["n"],"z":1},"h":{"networks":["m"]}})",
         {"--gateway", "g", "--networks", " 10.0.0.0/8, ,192.168.0.0/16"},
         R"({"h":{"networks":["m"]},"g":{"networks":["10.0.0.0/8","192.168.0.0/16"],"z":1}})"},
        {"empty networks", "{}", {"--gateway", "g", "--networks", ""}, R"({"g":{"networks":[]}})"},
        {"clear only clears",
         R"({"g":{"networks":["n"]},"h":{}})",
         {"--gateway", "g", "--clear", "--networks", "x"},
         R"({"h":{}})"},
        {"clear without rules writes again", R"({"h":{}})", {"--gateway", "g", "--clear"}, R"({"h":{}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnApis on;
        on.Deployed(kDev, Stored(RulesSpec(c.rules)));
        on.Writes(kDev);
        const auto run = on.Api("set-rules", c.options);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The whole spec is compared and not just the rules, so a change that disturbs the
        // gateways or the definition fails too. The PUT is expected even for clearing a gateway
        // that has no rules.
        EXPECT_EQ(on.Last("PUT").body,
                  R"({"gateways":["g","h"],"rules":)" + c.written + R"(,"definition":{"type":"rest"}})");
        EXPECT_EQ(on.Last("PUT").Header("If-Match"), "\"7\"");
    }
}

// Rules the words alone refuse are refused before the deployment is read; one the deployment
// decides, after.
TEST(ApiDeployCommands, SetRulesRefusals) {
    // The end shared by the rate limit messages; each case puts the refused text in quotes before
    // it.
    const std::string notALimit =
        "isn't a rate limit. Write the calls, a slash and the window, such as 600/1m.\n";
    struct Case {
        const char* name;
        Words options;
        int exitCode;
        std::string error;
        // Whether the deployment is read before the refusal: false expects no request at all, true
        // expects that single GET.
        bool read;
    };
    // The limits fail for a window below one second, for zero calls and for a missing window. In
    // the last case the rules are well formed, but the stored gateways are g and h, so G is
    // refused after the read, with the command that would add it.
    const Case cases[] = {
        {"no gateway", {"--networks", "x"}, 2, "error: Name the gateway with --gateway <gateway>.\n", false},
        {"a window under a second",
         {"--gateway", "g", "--caller-limit", "600/500ms"},
         2,
         "error: '600/500ms' " + notALimit,
         false},
        {"no calls",
         {"--gateway", "g", "--subscription-limit", "0/1m"},
         2,
         "error: '0/1m' " + notALimit,
         false},
        {"no window", {"--gateway", "g", "--caller-limit", "600"}, 2, "error: '600' " + notALimit, false},
        {"no rule",
         {"--gateway", "g"},
         2,
         "error: No rules given: use --networks, --client-certificate, --authority, --caller-limit, "
         "--subscription-limit or --clear.\n",
         false},
        {"a gateway the deployment isn't on (letter case counts)",
         {"--gateway", "G", "--networks", "x"},
         2,
         "error: 'p/orders@1' in 'dev' isn't on gateway 'G'.\n"
         "       Put it there with:\n"
         "         duvran api set-gateways p/orders@1 --env dev --add G\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnApis on;
        on.Deployed(kDev, Stored(RulesSpec("{}")));
        const auto run = on.Api("set-rules", c.options);
        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(Sent(on.hub), c.read ? Words{"GET " + kDev} : Words{});
    }
}

TEST(ApiDeployCommands, SetRulesAsksInProduction) {
    OnApis on(true, "n\n");
    on.Deployed(kProd, Stored(RulesSpec("{}")));
    const auto run =
        on.Run({"api", "set-rules", "p/orders@1", "--env", "prod", "--gateway", "g", "--networks", "x"});
    EXPECT_EQ(run.ExitCode, 0);
    // The question names the one gateway whose rules change, not the list the deployment is on,
    // which also holds h.
    EXPECT_EQ(run.Out,
              on.Target("prod") +
                  "The rules of 'p/orders@1' on gateway 'g' in production environment 'prod' will change.\n"
                  "Continue? [y/N] ");
    EXPECT_FALSE(on.Wrote());
}

TEST(ApiRuleCommands, NarrowingSendsAModeAsGiven) {
    // The stored certificate rule is a string and not an object, so there is nothing in it to
    // keep.
    const json::Value current = json::Parse(R"({"clientCertificate":"odd"})");
    auto rules =
        ApiRuleCommands::Narrowing(&current, std::nullopt, "sometimes", {}, std::nullopt, std::nullopt);
    // Asserted because std::get would throw if the variant held its other alternative.
    ASSERT_TRUE(std::holds_alternative<json::Value>(rules));
    // The mode is passed on without checking it against known modes, and with no authorities given
    // or stored that member is left out.
    EXPECT_EQ(json::Write(std::get<json::Value>(rules)), R"({"clientCertificate":{"mode":"sometimes"}})");
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

TEST(ApiDeployCommands, ADeploymentTheHubTookWithAReplyThatDoesNotReadSaysItWasApplied) {
    // Both bodies are valid JSON but not objects, so parsing succeeds and it is reading them as a
    // deployment that fails.
    for (const char* body : {"[]", "null"}) {
        SCOPED_TRACE(body);
        OnApis on;
        on.NotDeployed(kDev);
        on.hub.On("PUT", kDev, HubReply::Json(201, body));
        const auto run = on.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--gateways", "a"});
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, on.Target());
        // The first 71 characters are the two lines compared: 41 for the first with its line break
        // and 30 for the second. The user must learn that the 201 took effect, or they might take
        // the error for a failed deployment and send it again.
        EXPECT_EQ(run.Error.substr(0, 71),
                  "error: Unexpected reply from the server.\n       The change was applied.");
    }

    // A stored deployment that does not read is no missing one: nothing is built on it.
    OnApis stored;
    // If this 200 were treated like a 404, the command would send a first deployment without a
    // precondition over one that exists.
    stored.hub.On("GET", kDev, HubReply::Json(200, "[]"));
    const auto run = stored.Run({"api", "deploy", "p/orders@1", "--env", "dev", "--gateways", "a"});
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_FALSE(stored.Wrote());
}

}  // namespace
}  // namespace duvran::cli
