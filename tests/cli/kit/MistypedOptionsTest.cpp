// A mistyped option is never a name, a value or a write. Every list of the tree (an option that
// takes several words after one flag, or an argument of several words) has a row: its command line
// with good values up to the list's last one. Run whole against the test hub with a word after it
// that begins with "-" and names no option of the command ("--no-such-option", then "-z"), the line is
// refused as that unrecognized word with exit code 2 before anything is sent; "-y" after it is
// "--yes" where the command has it and refused where it has not. A list of another program's options
// (the JVM's) takes "-z" as one of them. The rows are checked against the tree: a command given such
// a list belongs here. Every argument of the tree, of one word too, refuses such a word in its place.
// Slips as they are typed follow, each run whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "platform/cmdline/Parser.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// One list of one command.
struct ListRow {
    const char* name;  // the command's words, then the option's name or the argument's in <>
    Words words;       // the line, ending with a value of the list
};

std::vector<ListRow> Rows() {
    const Words gateway = {"gateway", "create", "edge", "--env", "dev", "--served-by", "site"};
    const auto with = [](Words words, std::initializer_list<std::string> more) {
        words.insert(words.end(), more);
        return words;
    };
    return {
        // Getting started.
        {"get integrations -l", {"get", "integrations", "-l", "team=a"}},
        {"get projects -l", {"get", "projects", "-l", "team=a"}},
        {"create apikey --grant", {"create", "apikey", "--grant", "shop/deployer@dev"}},
        {"create channel --param", {"create", "channel", "shop/in", "--param", "k=v"}},
        {"create environment --trusted-certificates",
         {"create", "environment", "qa", "--trusted-certificates", "a.pem"}},
        {"create gateway --authority",
         with({"create", "gateway", "edge", "--env", "dev"}, {"--authority", "ca.pem"})},
        {"create gateway --entrance",
         with({"create", "gateway", "edge", "--env", "dev"}, {"--entrance", "site"})},
        {"create gateway --hostname",
         with({"create", "gateway", "edge", "--env", "dev"}, {"--hostname", "a.example.com"})},
        {"create gateway --server-certificate",
         with({"create", "gateway", "edge", "--env", "dev"}, {"--server-certificate", "tls.pem"})},
        {"create project --label", {"create", "project", "shop", "--label", "a=b"}},
        {"create subscription --header",
         {"create", "subscription", "p/gold", "--env", "dev", "--header", "X: y"}},
        // Develop.
        {"apply --file", {"apply", "-f", "a.yaml", "b.yaml"}},
        {"diff --file", {"diff", "-f", "a.yaml"}},
        {"validate --file", {"validate", "-f", "a.yaml"}},
        {"invoke --header", {"invoke", "shop/orders", "--env", "dev", "--header", "X: y"}},
        // Deploy and run.
        {"deploy <integrations>", {"deploy", "--project", "p", "--env", "dev", "hello", "world"}},
        {"deploy --file", {"deploy", "--env", "dev", "-f", "deploy.yaml"}},
        {"deploy --set", {"deploy", "hello", "--project", "p", "--env", "dev", "--set", "a=b"}},
        {"deploy --unset", {"deploy", "hello", "--project", "p", "--env", "dev", "--unset", "a"}},
        {"undeploy <integrations>", {"undeploy", "--project", "p", "--env", "dev", "hello"}},
        {"undeploy --file", {"undeploy", "--env", "dev", "-f", "deploy.yaml"}},
        // Configuration.
        {"project create --label", {"project", "create", "shop", "--label", "a=b", "c=d"}},
        {"project set --label", {"project", "set", "shop", "--label", "a=b"}},
        {"project set --unlabel", {"project", "set", "shop", "--unlabel", "a"}},
        {"env create --trusted-certificates", {"env", "create", "qa", "--trusted-certificates", "a.pem"}},
        {"env set --trusted-certificates", {"env", "set", "dev", "--trusted-certificates", "a.pem"}},
        {"env set --launch-property", {"env", "set", "dev", "--launch-property", "a=1"}},
        {"env set --launch-jvm-option", {"env", "set", "dev", "--launch-jvm-option", "-Xmx1g"}},
        // Events and data.
        {"channel create --param", {"channel", "create", "shop/in", "--param", "k=v"}},
        {"channel set --param", {"channel", "set", "shop/in", "--param", "k=v"}},
        {"events resend --seq", {"events", "resend", "shop/in", "--env", "dev", "--seq", "41", "-1"}},
        {"deadletters resend --seq", {"deadletters", "resend", "--env", "dev", "--seq", "7"}},
        {"deadletters discard --seq", {"deadletters", "discard", "--env", "dev", "--seq", "7"}},
        // APIs.
        {"api deploy --set", {"api", "deploy", "p/orders@1", "--env", "dev", "--set", "K=V"}},
        {"api deploy --unset", {"api", "deploy", "p/orders@1", "--env", "dev", "--unset", "K"}},
        {"api set-gateways --via", {"api", "set-gateways", "p/orders@1", "--env", "dev", "--via", "a"}},
        {"api set-rules --authority",
         {"api", "set-rules", "p/orders@1", "--env", "dev", "--authority", "ca.pem"}},
        {"subscription create --header",
         {"subscription", "create", "p/gold", "--env", "dev", "--header", "X: y"}},
        {"subscription set --header", {"subscription", "set", "p/gold", "--env", "dev", "--header", "X: y"}},
        {"gateway create --authority", with(gateway, {"--authority", "ca.pem"})},
        {"gateway create --entrance", with(gateway, {"--entrance", "site"})},
        {"gateway create --hostname", with(gateway, {"--hostname", "a.example.com"})},
        {"gateway create --server-certificate", with(gateway, {"--server-certificate", "tls.pem"})},
        {"gateway set --authority", {"gateway", "set", "edge", "--authority", "ca.pem"}},
        {"gateway set --entrance", {"gateway", "set", "edge", "--entrance", "site"}},
        {"gateway set --hostname", {"gateway", "set", "edge", "--hostname", "a.example.com"}},
        {"gateway set --remove-authority", {"gateway", "set", "edge", "--remove-authority", "ca"}},
        {"gateway set --remove-hostname", {"gateway", "set", "edge", "--remove-hostname", "a.example.com"}},
        {"gateway set --remove-server-certificate",
         {"gateway", "set", "edge", "--remove-server-certificate", "a.example.com"}},
        {"gateway set --revoke-certificate", {"gateway", "set", "edge", "--revoke-certificate", "01ab"}},
        {"gateway set --server-certificate", {"gateway", "set", "edge", "--server-certificate", "tls.pem"}},
        {"gateway set --unrevoke-certificate", {"gateway", "set", "edge", "--unrevoke-certificate", "01ab"}},
        // Agents.
        {"agent credentials --entrance", {"agent", "credentials", "edge", "--entrance", "site"}},
        {"agent enrol --entrance", {"agent", "enrol", "edge", "--entrance", "site"}},
        {"agent set-capabilities <capabilities>",
         {"agent", "set-capabilities", "edge", "os=linux", "environment=dev"}},
        // Access.
        {"apikey create --grant", {"apikey", "create", "--grant", "shop/deployer@dev"}},
        {"mapping add --grant", {"mapping", "add", "corp", "groups", "ops", "--grant", "shop/deployer"}},
        {"provider set --allowed-tenant", {"provider", "set", "corp", "--allowed-tenant", "t1"}},
        {"provider set --scope", {"provider", "set", "corp", "--scope", "openid"}},
        // Administration.
        {"settings set --hub-certificate", {"settings", "set", "--hub-certificate", "hub.pem"}},
        {"settings set --remove-hub-certificate", {"settings", "set", "--remove-hub-certificate", "ab12"}},
        {"settings set --launch-property", {"settings", "set", "--launch-property", "a=1"}},
        {"settings set --launch-jvm-option",
         {"settings", "set", "--launch-jvm-option", "--enable-preview", "-Xmx1g"}},
        {"certificates authority add --names",
         {"certificates", "authority", "add", "corp", "--names", "corp.example"}},
        {"certificates authority add --trust",
         {"certificates", "authority", "add", "corp", "--trust", "ca.pem"}},
        {"certificates authority set --names",
         {"certificates", "authority", "set", "corp", "--names", "corp.example"}},
        {"certificates authority set --trust",
         {"certificates", "authority", "set", "corp", "--trust", "ca.pem"}},
        {"certificates dns add --zone", {"certificates", "dns", "add", "cf", "--zone", "example.com"}},
        {"certificates dns set --zone", {"certificates", "dns", "set", "cf", "--zone", "example.com"}},
    };
}

// A list of the tree: the command, and the option or the argument that takes several words.
struct TreeList {
    const cmdline::Command* command = nullptr;
    const cmdline::OptionBase* option = nullptr;
    const cmdline::ArgumentBase* argument = nullptr;
};

// Every list of the tree by its row's name.
std::map<std::string, TreeList> ListsOf(const cmdline::Command& root) {
    std::map<std::string, TreeList> lists;
    const auto walk = [&](const auto& self, const cmdline::Command& command,
                          const std::string& words) -> void {
        if (command.GetAction() && !words.empty()) {
            for (const auto& argument : command.Arguments()) {
                if (argument->Arity().Max > 1)
                    lists[words + " <" + std::string(argument->Name()) + ">"] = {&command, nullptr,
                                                                                 argument.get()};
            }
            for (const auto& option : command.Options()) {
                if (option->ManyPerToken() || option->Arity().Max > 1)
                    lists[words + " " + std::string(option->Name())] = {&command, option.get(), nullptr};
            }
        }
        for (const auto& child : command.Subcommands())
            self(self, *child,
                 words.empty() ? std::string(child->Name()) : words + " " + std::string(child->Name()));
    };
    walk(walk, root, "");
    return lists;
}

// The words the list took on the line.
Words Taken(const cmdline::ParseResult& parse, const TreeList& list) {
    if (list.option != nullptr) {
        const auto* result = parse.Find(*list.option);
        return result == nullptr ? Words{} : result->Tokens();
    }
    const auto* result = parse.Find(*list.argument);
    return result == nullptr ? Words{} : result->Tokens();
}

std::vector<std::string> Messages(const cmdline::ParseResult& parse) {
    std::vector<std::string> messages;
    for (const auto& error : parse.Errors()) messages.push_back(error.Message);
    return messages;
}

// The line run whole is refused as the word it ends with, and sends nothing.
void ExpectRefused(const Words& words, const std::string& word) {
    TestHub hub;
    TestShell shell;
    OnHub(shell, hub, "p");
    const auto run = shell.Run(words);
    EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
    EXPECT_TRUE(run.Error.starts_with("error: " + cmdline::Parser::Unrecognized(word) + "\n")) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Sent(hub), std::vector<std::string>{});
}

TEST(MistypedOptions, EveryListOfTheTreeHasARow) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::set<std::string> inTree;
    for (const auto& [name, list] : ListsOf(*tree.Root)) inTree.insert(name);
    std::set<std::string> rows;
    for (const ListRow& row : Rows()) EXPECT_TRUE(rows.insert(row.name).second) << row.name << " twice";
    EXPECT_EQ(rows, inTree);
}

TEST(MistypedOptions, AWordThatNamesNoOptionIsRefusedAfterEveryListOfTheTree) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const auto lists = ListsOf(*tree.Root);
    for (const ListRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        const auto found = lists.find(row.name);
        ASSERT_NE(found, lists.end());
        const TreeList& list = found->second;
        const auto with = [&row](const std::string& word) {
            Words words = row.words;
            words.push_back(word);
            return words;
        };

        // The row's line is good, and its last word is the list's.
        const auto good = cmdline::Parser::Parse(*tree.Root, row.words);
        EXPECT_EQ(Messages(good), std::vector<std::string>{});
        EXPECT_EQ(&good.Innermost().GetCommand(), list.command);
        const Words taken = Taken(good, list);
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back(), row.words.back());

        // A long word that names no option.
        ExpectRefused(with("--no-such-option"), "--no-such-option");

        // A short word that names no option: a JVM option after --launch-jvm-option.
        if (list.option != nullptr && list.option->DashedValues()) {
            const auto parse = cmdline::Parser::Parse(*tree.Root, with("-z"));
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
            EXPECT_EQ(Taken(parse, list).back(), "-z");
        } else {
            ExpectRefused(with("-z"), "-z");
        }

        // The short form of --yes: that option where the command has it, else refused.
        bool hasYes = false;
        for (const auto& option : list.command->Options()) hasYes = hasYes || option->HasName("-y");
        if (hasYes) {
            const auto parse = cmdline::Parser::Parse(*tree.Root, with("-y"));
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
            EXPECT_EQ(Taken(parse, list), taken);
            bool yes = false;
            for (const auto& token : parse.Tokens())
                yes = yes || (token.Text == "-y" && token.Kind == cmdline::TokenKind::Option);
            EXPECT_TRUE(yes);
        } else {
            ExpectRefused(with("-y"), "-y");
        }
    }
}

// Every argument of the tree, of one word or several: a word in its place that begins with "-" and
// names no option of the command is refused, never taken as the name or the value; a negative number
// is no mistyped option, and the argument takes it (an optional argument then refuses it itself).
TEST(MistypedOptions, NoArgumentOfTheTreeTakesAWordThatNamesNoOption) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::size_t arguments = 0;
    const auto walk = [&](const auto& self, const cmdline::Command& command, const Words& path) -> void {
        if (command.GetAction() && !path.empty()) {
            const auto& all = command.Arguments();
            for (std::size_t a = 0; a < all.size(); ++a) {
                ++arguments;
                const TreeList list{&command, nullptr, all[a].get()};
                const auto at = [&](const std::string& word) {
                    Words words = path;
                    words.insert(words.end(), a, "a");
                    words.push_back(word);
                    return cmdline::Parser::Parse(*tree.Root, words);
                };
                for (const std::string word : {"--no-such-option", "-z"}) {
                    bool named = false;
                    for (const auto& option : command.Options()) named = named || option->HasName(word);
                    if (named) continue;
                    SCOPED_TRACE(::testing::PrintToString(path) + " <" + std::string(all[a]->Name()) + "> " + word);
                    const auto parse = at(word);
                    const auto messages = Messages(parse);
                    EXPECT_NE(std::find(messages.begin(), messages.end(), cmdline::Parser::Unrecognized(word)),
                              messages.end());
                    const Words taken = Taken(parse, list);
                    EXPECT_EQ(std::find(taken.begin(), taken.end(), word), taken.end());
                }
                SCOPED_TRACE(::testing::PrintToString(path) + " <" + std::string(all[a]->Name()) + "> -5");
                const Words taken = Taken(at("-5"), list);
                EXPECT_NE(std::find(taken.begin(), taken.end(), "-5"), taken.end());
            }
        }
        for (const auto& child : command.Subcommands()) {
            Words words = path;
            words.emplace_back(child->Name());
            self(self, *child, words);
        }
    };
    walk(walk, *tree.Root, Words{});
    EXPECT_GT(arguments, 100u);
}

// The named cases, each run whole against the test hub.
struct WholeRun {
    TestHub hub;
    TestShell shell;
    testing::RunResult result;

    explicit WholeRun(const Words& words, const HubReads& reads = {}) {
        OnHub(shell, hub, "p");
        WriteRowFiles(shell);
        shell.WriteFile("a.pem", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        AnswerReads(hub, reads);
        hub.Always("PUT", "/api/v1/environments/dev", [](const RecordedRequest&) {
            return HubReply::Json(200, R"({"id":"dev","spec":{}})").With("ETag", "\"4\"");
        });
        result = shell.Run(words);
    }

    std::vector<RecordedRequest> Writes() const {
        std::vector<RecordedRequest> writes;
        for (const auto& request : hub.Requests()) {
            if (request.method != "GET") writes.push_back(request);
        }
        return writes;
    }
};

const HubReads kStoredDev = {
    {"/api/v1/environments/dev", R"({"id":"dev","spec":{"order":1,"isProduction":false}})"},
    {"/api/v1/environments/dev/streams", R"({"items":[]})"},
};

TEST(MistypedOptions, ASlipAfterTheIntegrationsDeploysNothing) {
    for (const char* slip : {"--dryrun", "--no-wiat"}) {
        SCOPED_TRACE(slip);
        const WholeRun run({"deploy", "hello", "--project", "p", "--env", "dev", slip});
        EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
        EXPECT_TRUE(run.result.Error.starts_with("error: Unrecognized command or argument '" +
                                                 std::string(slip) + "'.\n"))
            << run.result.Error;
        EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
    }
}

TEST(MistypedOptions, ASlipInPlaceOfANameOrAValueSendsNothing) {
    struct Case {
        Words words;
        const char* slip;
    } const cases[] = {
        {{"stop", "--bogus", "--env", "dev"}, "--bogus"},
        {{"variable", "set", "p/x", "--bogus"}, "--bogus"},
        {{"variable", "set", "p/x", "-y1", "--env", "dev"}, "-y1"},
        {{"describe", "integration", "--nmae"}, "--nmae"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slip);
        const WholeRun run(c.words);
        EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
        EXPECT_TRUE(run.result.Error.starts_with("error: " + cmdline::Parser::Unrecognized(c.slip) + "\n"))
            << run.result.Error;
        EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
    }

    // A negative number is a value as it stands.
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    EXPECT_EQ(Messages(cmdline::Parser::Parse(*tree.Root, {"variable", "set", "p/x", "-1", "--env", "dev"})),
              std::vector<std::string>{});
}

TEST(MistypedOptions, AnOptionUndeployLacksDeletesNothing) {
    const WholeRun run({"undeploy", "hello", "--env", "dev", "--dry-run", "-y"});
    EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
    EXPECT_EQ(run.result.Error,
              "error: Unrecognized command or argument '--dry-run'.\n"
              "       To see options, run:\n"
              "         duvran undeploy --help\n");
    EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
}

TEST(MistypedOptions, AnOptionAfterAJavaOptionIsNoJavaOption) {
    const WholeRun run({"env", "set", "dev", "--launch-jvm-option", "-Xmx1g", "--dry-run"}, kStoredDev);
    EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
    EXPECT_EQ(run.result.Error,
              "error: Unrecognized command or argument '--dry-run'.\n"
              "       To give it to --launch-jvm-option, join it to the flag with '=':\n"
              "         duvran env set dev --launch-jvm-option -Xmx1g --launch-jvm-option=--dry-run\n"
              "       To see options, run:\n"
              "         duvran env set --help\n");
    EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
}

TEST(MistypedOptions, JavaOptionsAreStoredAsGiven) {
    struct Case {
        const char* name;
        Words words;  // after "env set dev"
        std::string stored;
    } const cases[] = {
        {"several after one flag",
         {"--launch-jvm-option", "-Xmx1g", "-Xms256m", "-y"},
         R"(["-Xmx1g","-Xms256m"])"},
        {"one that begins with two dashes, first after the flag",
         {"--launch-jvm-option", "--enable-preview", "-y"},
         R"(["--enable-preview"])"},
        {"one joined to the flag",
         {"--launch-jvm-option=--add-opens=java.base/java.lang=ALL-UNNAMED", "-y"},
         R"(["--add-opens=java.base/java.lang=ALL-UNNAMED"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Words words{"env", "set", "dev"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const WholeRun run(words, kStoredDev);
        EXPECT_EQ(run.result.ExitCode, 0) << run.result.Error;
        const auto writes = run.Writes();
        ASSERT_EQ(writes.size(), 1u) << run.result.Error;
        EXPECT_EQ(writes[0].method + " " + writes[0].target, "PUT /api/v1/environments/dev");
        EXPECT_NE(writes[0].body.find(R"("launchDefaults":{"jvmOptions":)" + c.stored + "}"),
                  std::string::npos)
            << writes[0].body;
    }
}

TEST(MistypedOptions, TheShortFormOfAnOptionIsNeverAFile) {
    // env create has no --yes: -y is refused, never read as a certificate file.
    const WholeRun run({"env", "create", "qa", "--trusted-certificates", "a.pem", "-y"});
    EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
    EXPECT_TRUE(run.result.Error.starts_with("error: Unrecognized command or argument '-y'.\n"))
        << run.result.Error;
    EXPECT_EQ(run.result.Error.find("doesn't exist"), std::string::npos) << run.result.Error;
    EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});

    // env set has it: -y is --yes, and the files are the ones named.
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto parse =
        cmdline::Parser::Parse(*tree.Root, {"env", "set", "dev", "--trusted-certificates", "a.pem", "-y"});
    EXPECT_EQ(Messages(parse), std::vector<std::string>{});
    EXPECT_EQ(parse.GetValue(*tree.Options->Common.Yes), true);
    const auto lists = ListsOf(*tree.Root);
    EXPECT_EQ(Taken(parse, lists.at("env set --trusted-certificates")), Words{"a.pem"});
}

TEST(MistypedOptions, AfterADoubleDashEveryWordIsAName) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto lists = ListsOf(*tree.Root);
    const auto parse = cmdline::Parser::Parse(*tree.Root, {"deploy", "--env", "dev", "--", "--x", "-y"});
    EXPECT_EQ(Messages(parse), std::vector<std::string>{});
    EXPECT_EQ(Taken(parse, lists.at("deploy <integrations>")), (Words{"--x", "-y"}));
    EXPECT_EQ(parse.Find(*tree.Options->Common.Yes), nullptr);
}

// The suggested line adds its -y where the parser reads it as an option: before the "--" after which
// -y is one more name.
TEST(MistypedOptions, TheConfirmationIsAddedBeforeTheDoubleDash) {
    const WholeRun run({"undeploy", "--env", "dev", "--", "--x", "-y"});
    EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
    EXPECT_EQ(run.result.Error,
              "error: Can't ask for confirmation: no terminal.\n"
              "       To confirm, run:\n"
              "         duvran undeploy --env dev -y -- --x -y\n");
    EXPECT_TRUE(run.Writes().empty());
}

}  // namespace
}  // namespace duvran::cli
