// The rename verb run whole against the test hub: the new name checked before anything is sent, the
// one PATCH with the reason, the result line with the hub's references and warnings, the stored
// contexts that still name the old project or environment, taken names, channels that aren't, and
// entity types renamed in every environment.
#include "cli/start/RenameCommands.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/kit/CommandsOnHub.h"
#include "support/RawServer.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// A rename reply of one renamed record.
HubReply RenamedReply(std::string record, std::string rest = R"("references":[],"warnings":[])") {
    // Both arguments are pasted in as raw JSON: record becomes the sole element of the array, and
    // rest the members after it, so a caller who passes rest must give both "references" and
    // "warnings" if the reply is to have them.
    return HubReply::Json(200, R"({"records":[)" + record + "]," + rest + "}");
}

// The upper-case 'S' breaks the rule for names, and the message offers the lower-cased word. The
// target line is expected even so, which means the server is worked out and printed before the
// name is refused.
TEST(RenameCommands, AnInvalidNewNameIsRefusedBeforeAnythingIsSent) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);

    auto run = shell.Run({"rename", "project", "sales", "Sales"});

    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "Target: " + hub.Url() + "\n");
    EXPECT_EQ(
        run.Error,
        "error: 'Sales' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such "
        "as 'sales'.\n");
    // The hub has no route set here, so this check is what shows that the refusal came from the
    // words alone and not from a failed request.
    EXPECT_TRUE(hub.Requests().empty());
}

TEST(RenameCommands, ARenamedProjectPointsOutTheContextsOfThisServerThatStillNameIt) {
    TestHub hub;
    TestShell shell;
    // In file order: a context of this server, one of another, the current one, and one whose
    // environment (not project) has the old name.
    std::string typed = hub.Url();  // the same server written without its trailing '/'
    typed.pop_back();
    // Only 'ci' and 'local' may be pointed out. 'elsewhere' has the right project on the wrong
    // server, and 'ops' holds the old name as its environment, which a project rename leaves
    // valid.
    StoreContexts(shell,
                  {ContextOn("ci", typed, "sales"), ContextOn("elsewhere", "https://other.example", "sales"),
                   ContextOn("local", hub.Url(), "sales"), ContextOn("ops", hub.Url(), "ops", "sales")},
                  "local");
    // Only the current context gets a key, because only it makes the request. The hint about 'ci'
    // comes from the stored contexts and needs no key of its own.
    KeysIn(shell, {{"local", "k"}});
    // The result line takes its ID from the record's uid (01J9Z, not the id member) and its
    // revision from the ETag, with the quotes removed: "7" gives revision 7.
    hub.On("PATCH", "/api/v1/projects/sales",
           RenamedReply(R"({"id":"revenue","uid":"01J9Z","name":"revenue"})").With("ETag", "\"7\""));

    auto run = shell.Run({"rename", "project", "sales", "revenue", "--reason", "r"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    // The hints follow the order of the file, not the current context first. The command for 'ci'
    // has to name it, while the one for the current context leaves the name out, as context set
    // then changes the current one.
    EXPECT_EQ(run.Out, "Target: " + hub.Url() +
                           "\n"
                           "project sales renamed to revenue (ID 01J9Z, revision 7)\n"
                           "\n"
                           "Context 'ci' still uses project 'sales'. To switch it to the new name, run:\n"
                           "  duvran context set ci --project revenue\n"
                           "\n"
                           "Context 'local' still uses project 'sales'. To switch it to the new name, run:\n"
                           "  duvran context set --project revenue\n");
    EXPECT_EQ(run.Error, "");
    // ASSERT, not EXPECT: front() below needs a request to be there.
    ASSERT_EQ(Sent(hub), std::vector<std::string>{"PATCH /api/v1/projects/sales"});
    const auto request = hub.Requests().front();
    // The body holds the new name and nothing else; the reason travels as a header.
    EXPECT_EQ(request.body, R"({"name":"revenue"})");
    EXPECT_EQ(request.Header("Duvran-Reason"), "r");
    // The rename isn't tied to a revision, so it goes out without a GET to learn one first.
    EXPECT_EQ(request.Header("If-Match"), std::nullopt);
}

// The context uses 'dev' both as project and as environment, so each row that renames some other
// kind also shows that the kind is compared and not the bare name: the gateway 'dev' gets no hint.
TEST(RenameCommands, EachKindRenamesAtItsOwnRouteAndOnlyProjectsAndEnvironmentsNameContexts) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        // Method and path with one space between. It is both the route the hub answers and the
        // single request expected, so the two can't drift apart.
        std::string sent;
        std::string record;
        std::string out;  // after the target line's server
    };
    // The integration rows cover two choices. The project comes from the 'shop/' before the name
    // or from --project, and the target line says which. The noun of the result line is the type
    // in the reply ('mft'), or plain 'integration' when the reply has none. No reply here has an
    // ETag, so no line shows a revision.
    const Case cases[] = {
        {"the alias env",
         {"rename", "env", "dev", "development"},
         "PATCH /api/v1/environments/dev",
         R"({"uid":"u1","spec":{"isProduction":false}})",
         "\nenvironment dev renamed to development (ID u1)\n"
         "\nContext 'local' still uses environment 'dev'. To switch it to the new name, run:\n"
         "  duvran context set --env development\n"},
        {"a gateway named like the context's project",
         {"rename", "gateway", "dev", "edge"},
         "PATCH /api/v1/gateways/dev",
         R"({"uid":"g1"})",
         "\ngateway dev renamed to edge (ID g1)\n"},
        {"a role",
         {"rename", "role", "viewer", "reader"},
         "PATCH /api/v1/roles/viewer",
         R"({"uid":"r1"})",
         "\nrole viewer renamed to reader (ID r1)\n"},
        {"an integration of type mft",
         {"rename", "integration", "shop/files", "drops"},
         "PATCH /api/v1/projects/shop/integrations/files",
         R"({"uid":"i1","spec":{"type":"mft","flags":["x"]}})",
         ", project shop (argument)\nmft shop/files renamed to drops (ID i1)\n"},
        {"an integration without a type",
         {"rename", "integration", "files", "drops", "--project", "shop"},
         "PATCH /api/v1/projects/shop/integrations/files",
         R"({"uid":"i1","spec":{}})",
         ", project shop (--project)\nintegration shop/files renamed to drops (ID i1)\n"},
        {"an API",
         {"rename", "api", "shop/orders", "sales"},
         "PATCH /api/v1/projects/shop/apis/orders",
         R"({"uid":"a1"})",
         ", project shop (argument)\napi shop/orders renamed to sales (ID a1)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        StoreContexts(shell, {ContextOn("local", hub.Url(), "dev", "dev")}, "local");
        KeysIn(shell, {{"local", "k"}});
        // "PATCH /api/v1/roles/viewer" has its space at 5: the first five characters are the
        // method, and the path starts at 6.
        const auto space = c.sent.find(' ');
        hub.On(c.sent.substr(0, space), c.sent.substr(space + 1), RenamedReply(c.record));

        auto run = shell.Run(c.arguments);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // The expected text starts right after the URL, since rows with a project continue the
        // target line (", project shop ...") and the others end it at once with a line break.
        EXPECT_EQ(run.Out, "Target: " + hub.Url() + c.out);
        EXPECT_EQ(Sent(hub), std::vector<std::string>{c.sent});
    }
}

// A 409 comes in two shapes. A body that is the existing document leads to a describe command,
// with --env when the document names an environment. A body with only the code name_taken leads to
// the same refusal without a command, and the hub's own word 'taken' is not printed.
TEST(RenameCommands, ATakenNameIsRefusedInTheCommandLinesOwnWords) {
    struct Case {
        const char* name;
        std::string body;
        int exitCode;
        std::string error;
    };
    // In the oddly worded row the \n inside the raw string is a JSON escape, so the command gets a
    // real line break. It is printed as a visible backslash and n, which keeps the suggestion on
    // one line, and the value is put in single quotes because of its spaces and '&'. A plain 'dev'
    // stays unquoted.
    const Case cases[] = {
        {"the existing document of an environment", R"({"name":"revenue","environment":"dev","uid":"x"})", 5,
         "error: Project 'revenue' already exists.\n"
         "       Choose another name.\n"
         "       To see it, run:\n"
         "         duvran describe project revenue --env dev\n"},
        {"the existing document without an environment", R"({"name":"revenue"})", 5,
         "error: Project 'revenue' already exists.\n"
         "       Choose another name.\n"
         "       To see it, run:\n"
         "         duvran describe project revenue\n"},
        {"an environment the hub words oddly", R"({"name":"revenue","environment":"dev & echo\nhi"})", 5,
         "error: Project 'revenue' already exists.\n"
         "       Choose another name.\n"
         "       To see it, run:\n"
         "         duvran describe project revenue --env 'dev & echo\\nhi'\n"},
        {"the hub's name_taken code", R"({"code":"name_taken","detail":"taken"})", 5,
         "error: Project 'revenue' already exists.\n"
         "       Choose another name.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        // The context uses the very project being renamed, so a switch hint printed despite the
        // 409 would break the exact comparison of the output below.
        OnHub(shell, hub, "sales");
        hub.On("PATCH", "/api/v1/projects/sales", HubReply::Json(409, c.body));

        auto run = shell.Run({"rename", "project", "sales", "revenue"});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, "Target: " + hub.Url() + "\n");
        EXPECT_EQ(run.Error, c.error);
    }
}

// What bash -c 'printf "%s\n" <line>' prints: each word of the line as bash reads it, one a line.
std::string WordsBashReads(const std::string& line) {
    // The line is joined on unquoted, so that bash itself splits and expands it. printf repeats
    // its format for every word it is given, which puts each on its own line. A substitution left
    // open in the line would really run, and its output would stand where the word should be.
    const std::string script = "printf '%s\\n' " + line;
    int out[2];
    // The returned text matches no expected list of words, so the caller's comparison fails and
    // shows it.
    if (::pipe(out) != 0) return "pipe failed";
    const pid_t child = ::fork();
    // The child makes the pipe's write end its standard output and then becomes bash. execlp
    // returns only when it fails; _exit then ends the child without running the test program's
    // exit handlers or flushing its copy of buffered output.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execlp("bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its own write end by now. While that stayed open, read would wait for
    // more after bash had ended, and the loop below would never finish.
    std::string words;
    char buffer[512];
    // The buffer has no terminating zero, so exactly the bytes read are appended. Reading to the
    // end comes before waitpid: a child blocked on a full pipe would never exit.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        words.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    // waitpid reaps the child. Its status isn't part of the result: if bash can't be started,
    // nothing is printed, and the empty text fails the comparison.
    int status = 0;
    ::waitpid(child, &status, 0);
    return words;
}

// A name the hub words as a command substitution, pasted into a shell, gives the command that very
// word and runs nothing.
TEST(RenameCommands, ASuggestedCommandPastesIntoAShellAsTheWordsItShows) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "shop");
    // Both spellings of command substitution, the same text as the environment in the reply below.
    // Change the two together.
    const std::string hostile = "$(id)`id`";
    hub.On("PATCH", "/api/v1/projects/shop/integrations/q",
           HubReply::Json(409, R"({"name":"q2","environment":"$(id)`id`"})"));

    auto run = shell.Run({"rename", "integration", "q", "q2"});

    EXPECT_EQ(run.ExitCode, 5);
    // The lead includes the nine spaces of indent, so what follows it is the bare command.
    const std::string lead = "To see it, run:\n         ";
    const auto at = run.Error.find(lead);
    // Must stop the test when the lead is missing, because the substr below would start from a
    // position that means nothing.
    ASSERT_NE(at, std::string::npos) << run.Error;
    std::string fix = run.Error.substr(at + lead.size());
    fix.pop_back();  // the line end
    // Bash expands nothing between single quotes. The integration is written as shop/q2, with the
    // project of the context and the new name, since the one that already exists is the one to
    // look at.
    EXPECT_EQ(fix, "duvran describe integration shop/q2 --env '$(id)`id`'");
    // Six words come back: bash has removed the quotes and left the substitution as text. Had it
    // run, the output of id would be in the last place.
    EXPECT_EQ(WordsBashReads(fix), "duvran\ndescribe\nintegration\nshop/q2\n--env\n" + hostile + "\n");
}

// Channels and other integrations share one route, so the path can't tell them apart. The command
// first reads the integration and sends the PATCH only if its type is 'event-channel'.
TEST(RenameCommands, AChannelIsRenamedOnlyWhenItIsOne) {
    struct Case {
        const char* name;
        std::string newName;
        // The answer to the GET. The row whose new name is refused has one too, though it is never
        // asked for; its type would give another error, which shows that the name is checked
        // first.
        HubReply read;
        int exitCode;
        // What follows the URL of the target line; empty means that standard output stays empty,
        // without even that line.
        std::string out;
        std::string error;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"a channel",
         "orders",
         HubReply::Json(200, R"({"name":"router","spec":{"type":"event-channel"}})"),
         0,
         ", project shop (argument)\nevent-channel shop/router renamed to orders (ID c1, revision 3)\n",
         "",
         {"GET /api/v1/projects/shop/integrations/router",
          "PATCH /api/v1/projects/shop/integrations/router"}},
        {"an integration of another type",
         "router2",
         HubReply::Json(200, R"({"name":"router","spec":{"type":"integration"}})"),
         1,
         "",
         "error: 'shop/router' isn't a channel: it's an integration of type 'integration'.\n"
         "       To rename it, run:\n"
         "         duvran rename integration shop/router router2\n",
         {"GET /api/v1/projects/shop/integrations/router"}},
        // The new name is the words' own: refused before the channel is read.
        {"a new name that is none",
         "x y",
         HubReply::Json(200, R"({"name":"router","spec":{"type":"integration"}})"),
         2,
         "",
         "error: 'x y' isn't a valid name. A name can use only lower-case letters, digits and hyphens, such "
         "as 'x-y'.\n",
         {}},
        {"no such integration",
         "orders",
         HubReply::Json(404, R"({"code":"not_found"})"),
         4,
         "",
         "error: Channel 'shop/router' doesn't exist.\n"
         "       To see the channels, run:\n"
         "         duvran get channels --project shop\n",
         {"GET /api/v1/projects/shop/integrations/router"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("GET", "/api/v1/projects/shop/integrations/router", c.read);
        // Set for every row, also those that must not rename: a PATCH sent by mistake would
        // succeed and show up in the list of requests. The ID and revision of the result line come
        // from this reply, not from the GET.
        hub.On("PATCH", "/api/v1/projects/shop/integrations/router",
               RenamedReply(R"({"uid":"c1","spec":{"type":"event-channel"}})").With("ETag", "\"3\""));

        auto run = shell.Run({"rename", "channel", "shop/router", c.newName});

        EXPECT_EQ(run.ExitCode, c.exitCode);
        EXPECT_EQ(run.Out, c.out.empty() ? "" : "Target: " + hub.Url() + c.out);
        EXPECT_EQ(run.Error, c.error);
        // Compared in order, so the read has to come before the PATCH.
        EXPECT_EQ(Sent(hub), c.sent);
    }
}

// The blocks share one hub but each has a fresh shell. The refused run has to stay first, because
// its check that the hub saw no request would fail after the rename.
TEST(RenameCommands, AnEntityTypeIsRenamedInEveryEnvironmentAndRefusesEnv) {
    TestHub hub;
    {
        TestShell shell;
        OnHub(shell, hub);
        auto run = shell.Run({"rename", "entity-store-policy", "shop/orders", "sales", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error,
                  "error: --env isn't accepted: entity type 'shop/orders' is renamed in every environment of "
                  "project "
                  "'shop'.\n");
        EXPECT_TRUE(hub.Requests().empty());
    }
    {
        TestShell shell;
        OnHub(shell, hub);
        // One record for each environment, and the result line lists the ID of each with its
        // environment. The reply has an ETag, yet the expected line shows no revision, unlike the
        // renames of a single record.
        hub.On("PATCH", "/api/v1/projects/shop/entity-store/orders",
               HubReply::Json(200, R"({"records":[{"uid":"e1","environment":"dev"},)"
                                   R"({"uid":"e2","environment":"prod"}],"references":[],"warnings":[]})")
                   .With("ETag", "\"9\""));
        auto run = shell.Run({"rename", "entity-store-policy", "shop/orders", "sales"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out,
                  "Target: " + hub.Url() +
                      ", project shop (argument)\n"
                      "entity-store-policy shop/orders renamed to sales (ID e1 in dev, ID e2 in prod)\n");
    }
    {
        // No context is stored in this shell: the help has to print without a server to talk to.
        TestShell shell;
        auto run = shell.Run({"rename", "entity-store-policy", "--help"});
        EXPECT_NE(run.Out.find("Not accepted: the type is renamed in every environment."), std::string::npos)
            << run.Out;
    }
}

// References belong to the result and go to standard output, each after an empty line; warnings go
// to the error stream. A reference with details gets a colon and its details indented below, while
// one without is printed as its sentence alone.
TEST(RenameCommands, TheHubsReferencesAndWarningsFollowTheLine) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub);
    hub.On("PATCH", "/api/v1/gateways/edge",
           RenamedReply(
               R"({"uid":"g1"})",
               R"("references":[{"kind":"api","name":"shop/orders","detail":"API shop/orders still )"
               R"(names edge","details":["duvran api gateways shop/orders --gateway front"]},)"
               R"({"detail":"Dashboards\u001b[2J keep the old name."}],)"
               R"("warnings":["Redeploy these:\nduvran deploy a\nduvran deploy b","Slow\nIt took long."])"));

    auto run = shell.Run({"rename", "gateway", "edge", "front"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "Target: " + hub.Url() +
                           "\n"
                           "gateway edge renamed to front (ID g1)\n"
                           "\n"
                           "API shop/orders still names edge:\n"
                           "  duvran api gateways shop/orders --gateway front\n"
                           "\n"
                           "Dashboards\\x1b[2J keep the old name.\n");
    // Further lines of a warning are set under its text, nine spaces in, the width of "warning: ".
    // Those below a first line that ends in a colon go two deeper, which sets the commands apart
    // from the sentence.
    EXPECT_EQ(run.Error,
              "warning: Redeploy these:\n"
              "           duvran deploy a\n"
              "           duvran deploy b\n"
              "warning: Slow\n"
              "         It took long.\n");
}

// Standard output must hold the JSON alone so that a program can parse it, hence the target line
// moves to the error stream. The references and warnings stay inside the body and aren't printed
// again as text.
TEST(RenameCommands, WithJsonOnlyTheHubsBodyIsPrinted) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "sales");
    hub.On(
        "PATCH", "/api/v1/projects/sales",
        HubReply::Json(200, R"({"records":[{"uid":"u1"}],"references":[{"detail":"d"}],"warnings":["w"]})"));

    auto run = shell.Run({"rename", "project", "sales", "revenue", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out,
              "{\n"
              "  \"records\": [\n"
              "    {\n"
              "      \"uid\": \"u1\"\n"
              "    }\n"
              "  ],\n"
              "  \"references\": [\n"
              "    {\n"
              "      \"detail\": \"d\"\n"
              "    }\n"
              "  ],\n"
              "  \"warnings\": [\n"
              "    \"w\"\n"
              "  ]\n"
              "}\n");
    // The exact match also rules out the switch hint, although the context uses the renamed
    // project 'sales'.
    EXPECT_EQ(run.Error, "Target: " + hub.Url() + "\n");
}

TEST(RenameCommands, ASuccessWithoutTheRenamedRecordSaysWhatWasRenamed) {
    // An empty list of records and a body with no members at all are separate cases: neither has a
    // first record to take an ID from.
    for (const char* body : {R"({"records":[],"references":[],"warnings":[]})", "{}"}) {
        SCOPED_TRACE(body);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub);
        hub.On("PATCH", "/api/v1/roles/viewer", HubReply::Json(200, body));

        auto run = shell.Run({"rename", "role", "viewer", "reader"});

        // The rename took: the line is made of what was sent.
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        // Only the part made from the command's own words is looked for, as there is no ID or
        // revision to print.
        EXPECT_NE(run.Out.find("role viewer renamed to reader"), std::string::npos) << run.Out;
        EXPECT_EQ(run.Error.find("error: "), std::string::npos) << run.Error;
    }
}

// Bytes that are no HTTP answer a PATCH only after the hub read it whole, so the rename may have
// happened; only a server that could not be reached at all wrote nothing.
TEST(RenameCommands, AnAnswerThatIsNoHttpMayHaveRenamedAndOnlyNoConnectionWroteNothing) {
    struct Case {
        const char* name;
        // The random bytes contain a zero, so that row gives its length explicitly; built from the
        // literal alone, the string would end after three bytes.
        std::string reply;
    } cases[] = {
        {"random bytes", std::string("\x9c\x01\xfe\x00 \x13\x37", 8)},
        {"a bare body", R"({"records":[]})"},
        {"a status line that doesn't read", "HTTP/1.1 abc\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RawServer server(c.reply);
        TestShell shell;
        StoreContexts(shell, {ContextOn("local", server.Url())}, "local");
        KeysIn(shell, {{"local", "k"}});

        auto run = shell.Run({"rename", "project", "a", "b"});

        // Both kinds of failure exit with 6, so only the message tells a caller whether the rename
        // may have happened.
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Error, "error: The server at " + server.Url() +
                                 " closed the connection before its reply was complete.\n"
                                 "       The request may have been applied. Check it before you run the "
                                 "command again.\n");
        // Exactly one request: a PATCH that may have been applied must not be sent again by the
        // command itself. The indexing below also relies on it.
        ASSERT_EQ(server.Requests().size(), 1u);
        EXPECT_TRUE(server.Requests()[0].starts_with("PATCH /api/v1/projects/a HTTP/1.1\r\n"));
        // The server got the body to its last byte, which is why the message can't promise that
        // nothing changed.
        EXPECT_TRUE(server.Requests()[0].ends_with(R"({"name":"b"})"));
    }

    // Nothing listens on this port, so the connection fails before any byte of the request is
    // sent. Only then may the message say that nothing was written.
    const std::string closed = "http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/";
    TestShell shell;
    StoreContexts(shell, {ContextOn("local", closed)}, "local");
    KeysIn(shell, {{"local", "k"}});
    auto run = shell.Run({"rename", "project", "a", "b"});
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(run.Error, "error: The server at " + closed +
                             " could not be reached. Nothing was written.\n"
                             "       To check the address, run:\n"
                             "         duvran context show\n");
}

}  // namespace
}  // namespace duvran::cli
