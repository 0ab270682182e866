// A mistyped option is never a name, a value or a write, and a text that begins with "-" is a value
// where a value is taken. Every place of the tree that takes words (the value of an option, each
// value of a list, an argument) says what it takes, and the walk below reads each by its kind: a value
// takes "-Xmx1g", "-1.5", "- text" and "-x" but refuses "--dryrun" and "--no-such" with the line that
// gives it as written; a name refuses "-", "-5" and "-x"; a file to read takes "-"; after "--" and
// joined by "=" every word is taken. A refused word is run whole against the test hub: exit 2, the
// word named, nothing sent, and the line it suggests gives that word to that place. A place made
// without its kind fails the walk. Every command that writes is run with a slip as its reason. The
// lists of the tree (an option that takes several words after one flag, or an argument of several
// words) keep their rows of good lines, each run with a word after its last value. Slips as they are
// typed follow, each run whole.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "cli/base/UsageRefusal.h"
#include "cli/core/CommandTree.h"
#include "cli/kit/CommandsOnHub.h"
#include "cli/kit/WritingCommands.h"
#include "cli/output/Paging.h"
#include "platform/cmdline/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"
#include "support/BashWords.h"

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
         {"settings", "set", "--launch-jvm-option=--enable-preview", "-Xmx1g"}},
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

// A place of the tree that takes words: an option's value, or an argument, of a command that runs.
struct PlaceOf {
    std::string name;  // the command's words, then the option's name or the argument's in <>
    Words path;        // the command's words, as typed
    const cmdline::Command* command = nullptr;
    const cmdline::OptionBase* option = nullptr;
    const cmdline::ArgumentBase* argument = nullptr;
    std::size_t index = 0;  // the argument's position among its command's

    cmdline::Place Kind() const { return option != nullptr ? option->GetPlace() : argument->GetPlace(); }
    // Every name the command reads as one of its options, its own and the recursive ones above it,
    // with the option it names.
    std::map<std::string, const cmdline::OptionBase*> optionNames;
    bool own = true;  // the option is the command's, not one of the root's
};

// The option's names, each naming it in place of an option further up.
void AddNames(std::map<std::string, const cmdline::OptionBase*>& names, const cmdline::OptionBase& option) {
    names.insert_or_assign(std::string(option.Name()), &option);
    for (const auto& alias : option.Aliases()) names.insert_or_assign(std::string(alias.View()), &option);
}

// Every place of the tree. The root's own options are valid on every command: they stand on the
// line of the first command that runs without an argument.
std::vector<PlaceOf> PlacesOf(const cmdline::Command& root) {
    std::vector<PlaceOf> places;
    std::vector<PlaceOf> rootOptions;
    const auto takesWords = [](const cmdline::OptionBase& option) {
        return option.Arity().Max > 0 && !option.IsTruthValue();
    };
    const auto walk = [&](const auto& self, const cmdline::Command& command, const Words& path,
                          std::map<std::string, const cmdline::OptionBase*> recursive) -> void {
        std::map<std::string, const cmdline::OptionBase*> names = recursive;
        for (const auto& option : command.Options()) {
            AddNames(names, *option);
            if (option->Recursive()) AddNames(recursive, *option);
        }
        if (command.GetAction() && !path.empty()) {
            std::string words;
            for (const auto& word : path) words += (words.empty() ? "" : " ") + word;
            const auto& arguments = command.Arguments();
            for (std::size_t a = 0; a < arguments.size(); ++a)
                places.push_back({words + " <" + std::string(arguments[a]->Name()) + ">", path, &command,
                                  nullptr, arguments[a].get(), a, names});
            for (const auto& option : command.Options()) {
                if (takesWords(*option))
                    places.push_back({words + " " + std::string(option->Name()), path, &command, option.get(),
                                      nullptr, 0, names});
            }
            if (rootOptions.empty() && arguments.empty()) {
                for (const auto& option : root.Options()) {
                    if (takesWords(*option))
                        rootOptions.push_back({"duvran " + std::string(option->Name()), path, &command,
                                               option.get(), nullptr, 0, names, false});
                }
            }
        }
        for (const auto& child : command.Subcommands()) {
            Words words = path;
            words.emplace_back(child->Name());
            self(self, *child, words, recursive);
        }
    };
    walk(walk, root, Words{}, {});
    places.insert(places.end(), rootOptions.begin(), rootOptions.end());
    return places;
}

// Every list of the tree by its name: an option of a command that takes several words after one flag,
// or an argument of several words.
std::map<std::string, PlaceOf> ListsOf(const cmdline::Command& root) {
    std::map<std::string, PlaceOf> lists;
    for (PlaceOf& at : PlacesOf(root)) {
        if (at.argument != nullptr ? at.argument->Arity().Max > 1
                                   : at.own && (at.option->ManyPerToken() || at.option->Arity().Max > 1))
            lists.emplace(at.name, std::move(at));
    }
    return lists;
}

// The words the option or the argument took on the line.
Words TakenBy(const cmdline::ParseResult& parse, const PlaceOf& at) {
    if (at.option != nullptr) {
        const auto* result = parse.Find(*at.option);
        return result == nullptr ? Words{} : result->Tokens();
    }
    const auto* result = parse.Find(*at.argument);
    return result == nullptr ? Words{} : result->Tokens();
}

std::vector<std::string> Messages(const cmdline::ParseResult& parse) {
    std::vector<std::string> messages;
    for (const auto& error : parse.Errors()) messages.push_back(error.Message);
    return messages;
}

// A writing row's line run against a hub that answers the row's reads and takes every write: the
// run, the writes it sent (its planned reads left out) and every request, as "METHOD target".
struct WritingRun {
    testing::RunResult run;
    std::vector<RecordedRequest> writes;
    std::vector<std::string> sent;
};
WritingRun RunWritingRow(const WritingCommand& row, const Words& words, const std::string& answer = "{}") {
    static RowWorld world;
    TestHub& hub = world.Fresh();
    AnswerReads(hub, row.reads);
    TakeEveryWrite(hub, answer);
    WritingRun ran{world.Run(words), {}, {}};
    for (const auto& request : hub.Requests())
        if (request.method != "GET" && !IsPlannedRead(row, request)) ran.writes.push_back(request);
    ran.sent = Sent(hub);
    return ran;
}

// The line run whole is refused as the word it ends with, and sends nothing.
void ExpectRefused(const Words& words, const std::string& word) {
    static RowWorld world({}, "p");
    const TestHub& hub = world.Fresh();
    const auto run = world.Run(words);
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
        const PlaceOf& list = found->second;
        const auto with = [&row](const std::string& word) {
            Words words = row.words;
            words.push_back(word);
            return words;
        };

        // The row's line is good, and its last word is the list's.
        const auto good = cmdline::Parser::Parse(*tree.Root, row.words);
        EXPECT_EQ(Messages(good), std::vector<std::string>{});
        EXPECT_EQ(&good.Innermost().GetCommand(), list.command);
        const Words taken = TakenBy(good, list);
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back(), row.words.back());

        // A long word that names no option.
        ExpectRefused(with("--no-such-option"), "--no-such-option");

        // A short word that names no option: a value where the list takes free text or numbers (whose
        // command refuses what is no number in its own words).
        const cmdline::Place kind = list.Kind();
        if (kind == cmdline::Place::Value || kind == cmdline::Place::Number) {
            const auto parse = cmdline::Parser::Parse(*tree.Root, with("-z"));
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
            EXPECT_EQ(TakenBy(parse, list).back(), "-z");
        } else {
            ExpectRefused(with("-z"), "-z");
        }

        // The short form of --yes: that option where the command has it, else refused.
        bool hasYes = false;
        for (const auto& option : list.command->Options()) hasYes = hasYes || option->HasName("-y");
        if (hasYes) {
            const auto parse = cmdline::Parser::Parse(*tree.Root, with("-y"));
            EXPECT_EQ(Messages(parse), std::vector<std::string>{});
            EXPECT_EQ(TakenBy(parse, list), taken);
            bool yes = false;
            for (const auto& token : parse.Tokens())
                yes = yes || (token.Text == "-y" && token.Kind == cmdline::TokenKind::Option);
            EXPECT_TRUE(yes);
        } else {
            ExpectRefused(with("-y"), "-y");
        }
    }
}

// A good word for a place of the kind: the fillers of the other places of a line.
std::string Good(cmdline::Place kind) {
    return kind == cmdline::Place::Number ? "1" : "a";
}

// The line that puts the word in the place: the command, a good word in each argument before it and
// in each one after it that must have one, then for an option its flag (after a good value of its
// own, for a list given `afterAValue`) and the word; after "--" for an argument given `afterDoubleDash`,
// joined to the flag by "=" for an option given `joined`.
struct LineOf {
    bool afterDoubleDash = false;
    bool joined = false;
    bool afterAValue = false;
};

Words Line(const PlaceOf& at, const std::string& word, LineOf how = {}) {
    Words words = at.path;
    const auto& arguments = at.command->Arguments();
    if (at.argument != nullptr) {
        if (how.afterDoubleDash) words.emplace_back("--");
        for (std::size_t a = 0; a < at.index; ++a) words.push_back(Good(arguments[a]->GetPlace()));
        words.push_back(word);
        for (std::size_t a = at.index + 1; a < arguments.size(); ++a)
            if (arguments[a]->Arity().Min > 0) words.push_back(Good(arguments[a]->GetPlace()));
        return words;
    }
    for (const auto& argument : arguments)
        if (argument->Arity().Min > 0) words.push_back(Good(argument->GetPlace()));
    const std::string flag(at.option->Name());
    if (how.joined) {
        words.push_back(flag + "=" + word);
    } else if (how.afterAValue) {
        words.insert(words.end(), {flag, Good(at.Kind()), word});
    } else {
        words.insert(words.end(), {flag, word});
    }
    return words;
}

bool Holds(const Words& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The dashes that documents and chat print for "--": U+2010 to U+2015 and U+2212, as UTF-8.
const Words kTypographicDashes = {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x92", "\xE2\x80\x93",
                                  "\xE2\x80\x94", "\xE2\x80\x95", "\xE2\x88\x92"};

// A name or alias of an option without the dashes or slashes it is typed with.
std::string Bare(std::string_view name) {
    const auto at = name.find_first_not_of("-/");
    return at == std::string_view::npos ? std::string() : std::string(name.substr(at));
}

// Every option name of the tree without its dashes: a word that is one of them after one hyphen or
// after typographic dashes is a slip for that option wherever it stands.
std::set<std::string> BareNamesOf(const cmdline::Command& command) {
    std::set<std::string> names;
    for (const auto& option : command.Options()) {
        names.insert(Bare(option->Name()));
        for (const auto& alias : option->Aliases()) names.insert(Bare(alias.View()));
    }
    for (const auto& subcommand : command.Subcommands()) names.merge(BareNamesOf(*subcommand));
    return names;
}

// The word after one or two leading dashes, each an ASCII hyphen or a typographic dash.
std::string WithoutDashes(const std::string& word) {
    std::size_t at = 0;
    for (int dashes = 0; dashes < 2; ++dashes) {
        if (word.compare(at, 1, "-") == 0) {
            at += 1;
            continue;
        }
        const auto typographic =
            std::find_if(kTypographicDashes.begin(), kTypographicDashes.end(),
                         [&](const std::string& dash) { return word.compare(at, dash.size(), dash) == 0; });
        if (typographic == kTypographicDashes.end()) break;
        at += typographic->size();
    }
    return at == 0 ? std::string() : word.substr(at);
}

// How the command reads a word of one hyphen and letters: as none of its options (a letter that
// names none, or the help, which runs only standing as a word), as switches, or as switches ending
// in an option that takes the rest of the word as its value.
enum class Letters { NoBundle, Switches, WithValue };
Letters LettersOf(const PlaceOf& at, const std::string& word) {
    if (word.size() < 3 || word[0] != '-' || word[1] == '-') return Letters::NoBundle;
    for (std::size_t i = 1; i < word.size(); ++i) {
        const auto found = at.optionNames.find(std::string{'-', word[i]});
        if (found == at.optionNames.end() || cmdline::IsHelpOption(*found->second)) return Letters::NoBundle;
        if (found->second->Arity().Max > 0 && !found->second->IsTruthValue()) return Letters::WithValue;
    }
    return Letters::Switches;
}

// The words made of the command's own options: each single-letter option's letter followed by each
// other one and by a letter that is none ("-qy", "-oq", "-qa"), the ones people type ("-hotfix",
// "-hold", "-ops", "-qy"); and each option's name after one hyphen (a long one) and after each
// typographic dash.
struct Derived {
    Words bundles;
    Words dashed;
};
Derived DerivedWords(const PlaceOf& at) {
    std::string letters;
    for (const auto& [name, option] : at.optionNames)
        if (name.size() == 2 && name[0] == '-' && name[1] != '-') letters.push_back(name[1]);
    char none = 'a';
    while (letters.find(none) != std::string::npos) ++none;
    std::set<std::string> bundles{"-hotfix", "-hold", "-ops", "-qy"};
    for (const char letter : letters) {
        for (const char other : letters)
            if (other != letter) bundles.insert(std::string{'-', letter, other});
        bundles.insert(std::string{'-', letter, none});
    }
    std::set<std::string> dashed;
    for (const auto& [name, option] : at.optionNames) {
        const std::string bare = Bare(name);
        if (bare.empty()) continue;
        if (bare.size() > 1) dashed.insert("-" + bare);
        for (const auto& dash : kTypographicDashes) dashed.insert(dash + bare);
    }
    return {{bundles.begin(), bundles.end()}, {dashed.begin(), dashed.end()}};
}

// The words each kind of place takes and refuses, typed on their own: taken as the place's own;
// refused, where the form that gives it as written takes it; refused as a slip that no form takes;
// read as the command's options. `derived` are those made of the command's options.
struct KindWords {
    Words taken;
    Words refused;
    Words slips;
    Words options;
    std::set<std::string> derived;
};

KindWords WordsOf(const PlaceOf& at, const std::set<std::string>& bareNames) {
    KindWords words;
    const Derived derived = DerivedWords(at);
    const auto names = [&](const std::string& word) { return bareNames.contains(WithoutDashes(word)); };
    switch (at.Kind()) {
        case cmdline::Place::Value:
        case cmdline::Place::Number: {
            const bool value = at.Kind() == cmdline::Place::Value;
            words.taken = value ? Words{"-Xmx1g", "-Xmx512m -Xms256m", "-1.5", "-1", "- text", "-x", "-"}
                                : Words{"-5", "-1", "-x", "-1.5"};
            (value ? words.refused : words.slips) = {"--dryrun", "--no-such"};
            // Where an argument is due a word of the command's letters is that argument; the value of
            // an option is one unless every letter is a switch of the command.
            for (const std::string& word : derived.bundles) {
                if (at.option != nullptr && LettersOf(at, word) == Letters::Switches) {
                    words.options.push_back(word);
                } else if (at.option == nullptr && names(word)) {
                    (value ? words.refused : words.slips).push_back(word);
                } else {
                    words.taken.push_back(word);
                }
            }
            for (const std::string& word : derived.dashed) {
                if (at.option != nullptr && LettersOf(at, word) != Letters::NoBundle) continue;
                (value ? words.refused : words.slips).push_back(word);
            }
            words.derived.insert(derived.bundles.begin(), derived.bundles.end());
            words.derived.insert(derived.dashed.begin(), derived.dashed.end());
            return words;
        }
        case cmdline::Place::Input:
            words.taken = {"-"};
            words.refused = {"-5", "-x", "--dryrun"};
            return words;
        case cmdline::Place::Name:
            // A name may begin with one hyphen; a dashed option's name is a slip for the option.
            words.refused = {"-5", "-x", "-hotfix"};
            words.slips = {"-", "--dryrun"};
            for (const std::string& word : derived.dashed) {
                if (word.starts_with("-") && LettersOf(at, word) == Letters::NoBundle) {
                    words.slips.push_back(word);
                    words.derived.insert(word);
                }
            }
            return words;
        case cmdline::Place::Path:
        case cmdline::Place::Undeclared:
            break;
    }
    words.refused = {"-", "-5", "-x", "--dryrun"};
    return words;
}

// The line of a fix printed under a refusal ("To give it ...:"), without its leading "duvran"; none
// when the refusal has no such fix.
std::optional<std::string> AsWrittenFix(const std::string& error) {
    const std::string lead = "\n       To give ";
    const auto at = error.find(lead);
    if (at == std::string::npos) return std::nullopt;
    const auto line = error.find('\n', at + 1);
    if (line == std::string::npos) return std::nullopt;
    const auto end = error.find('\n', line + 1);
    std::string command =
        error.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
    const auto first = command.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : command.substr(first);
}

TEST(MistypedOptions, EveryPlaceOfTheTreeSaysWhatItTakes) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto places = PlacesOf(*tree.Root);
    EXPECT_GT(places.size(), 400u);
    for (const PlaceOf& at : places) {
        SCOPED_TRACE(at.name);
        EXPECT_NE(at.Kind(), cmdline::Place::Undeclared);
        // The value of an option of one value is free text or a number: its own grammar refuses what
        // it must.
        if (at.option != nullptr && !at.option->ManyPerToken()) {
            EXPECT_TRUE(at.Kind() == cmdline::Place::Value || at.Kind() == cmdline::Place::Number);
        }
    }
}

// The arguments that take text other than a name: values that may be any text, and the folders a
// command writes into or runs. Every other argument of the tree is a name.
const std::map<std::string, cmdline::Place> kArgumentsThatAreNoNames = {
    {"variable set <value>", cmdline::Place::Value},
    {"notice set <text>", cmdline::Place::Value},
    {"mapping add <value>", cmdline::Place::Value},
    {"entities get <id>", cmdline::Place::Value},
    {"entities delete <id>", cmdline::Place::Value},
    {"search <text>", cmdline::Place::Value},
    {"forwarding audit-from <time>", cmdline::Place::Value},
    {"kamelets pull <directory>", cmdline::Place::Path},
    {"run <directory>", cmdline::Place::Path},
    {"dev run <directory>", cmdline::Place::Path},
};

TEST(MistypedOptions, AnArgumentIsANameUnlessItTakesText) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    std::map<std::string, cmdline::Place> found;
    for (const PlaceOf& at : PlacesOf(*tree.Root)) {
        if (at.argument == nullptr) continue;
        if (at.Kind() != cmdline::Place::Name) found.emplace(at.name, at.Kind());
    }
    EXPECT_EQ(found, kArgumentsThatAreNoNames);
}

// Each place of the tree, given the words of its kind: the ones it takes are its own as typed, and
// after "--" or joined to the flag by "=" every one is; each one it refuses ends the run whole with
// exit 2, names the word, sends nothing, and where the place takes the word as written suggests the
// line that does, which gives that place the word.
TEST(MistypedOptions, EveryPlaceOfTheTreeReadsAWordByWhatItTakes) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const std::set<std::string> bareNames = BareNamesOf(*tree.Root);
    const cmdline::Action* help = nullptr;
    for (const auto& option : tree.Root->Options())
        if (cmdline::IsHelpOption(*option)) help = option->GetAction().get();
    ASSERT_NE(help, nullptr);
    // One world for every run: each is a fresh shell's on a fresh hub.
    RowWorld world({}, "p");
    std::size_t runs = 0;
    for (const PlaceOf& at : PlacesOf(*tree.Root)) {
        const KindWords words = WordsOf(at, bareNames);
        // Per way of typing it, whether a word and whether a word made of the command's options has
        // run whole.
        bool ranWhole[2][2] = {{false, false}, {false, false}};
        Words all = words.taken;
        for (const Words* more : {&words.refused, &words.slips, &words.options})
            all.insert(all.end(), more->begin(), more->end());
        for (const std::string& word : all) {
            if (at.optionNames.contains(word)) continue;
            SCOPED_TRACE(at.name + " " + word);
            const bool taken = Holds(words.taken, word);
            const bool derived = words.derived.contains(word);
            std::vector<LineOf> ways{{}};
            if (at.option != nullptr && at.option->ManyPerToken()) ways.push_back({.afterAValue = true});
            for (std::size_t way = 0; way < ways.size(); ++way) {
                const LineOf& how = ways[way];
                const Words line = Line(at, word, how);
                SCOPED_TRACE(::testing::PrintToString(line));
                const auto parse = cmdline::Parser::Parse(*tree.Root, line);
                // The help runs only for the help standing as a word.
                EXPECT_NE(parse.GetAction(), help);
                bool refusedHere = false;
                for (const auto& unmatched : parse.UnmatchedWords()) {
                    refusedHere = refusedHere || (unmatched.Text == word && unmatched.Among == at.option &&
                                                  unmatched.In == at.argument);
                }
                if (taken) {
                    EXPECT_TRUE(Holds(TakenBy(parse, at), word));
                    EXPECT_EQ(parse.UnmatchedTokens(), Words{});
                    continue;
                }
                EXPECT_FALSE(Holds(TakenBy(parse, at), word));
                if (Holds(words.options, word)) {
                    // Each letter is the command's switch, as if typed apart.
                    EXPECT_FALSE(refusedHere);
                    for (std::size_t letter = 1; letter < word.size(); ++letter) {
                        const std::string typed{'-', word[letter]};
                        EXPECT_TRUE(std::any_of(parse.Tokens().begin(), parse.Tokens().end(),
                                                [&typed](const cmdline::Token& token) {
                                                    return token.Text == typed &&
                                                           token.Kind == cmdline::TokenKind::Option;
                                                }))
                            << typed;
                    }
                    continue;
                }
                EXPECT_TRUE(refusedHere);
                const bool hasForm = Holds(words.refused, word);
                // The first word refused in each line, and the first made of the command's options, is
                // run whole; the refusal of the others is the same parse, so their message and fix are
                // read from it as the run reads them.
                if (ranWhole[way][derived]) {
                    EXPECT_EQ(UsageRefusal::Of(parse).Message, cmdline::Parser::Unrecognized(word));
                    EXPECT_EQ(Paging::AsWritten(parse).has_value(), hasForm);
                    continue;
                }
                ranWhole[way][derived] = true;

                world.Fresh();
                const auto run = world.Run(line);
                const std::string& said = run.Error;
                ++runs;
                EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << said;
                EXPECT_TRUE(said.starts_with("error: " + cmdline::Parser::Unrecognized(word) + "\n")) << said;
                EXPECT_EQ(run.Out, "");
                EXPECT_EQ(world.Hub().Requests().size(), 0u);
                const auto fix = AsWrittenFix(said);
                if (!hasForm) {
                    EXPECT_EQ(fix, std::nullopt) << said;
                    continue;
                }
                ASSERT_TRUE(fix.has_value()) << said;
                ASSERT_TRUE(fix->starts_with("duvran ")) << *fix;
                const auto fixed = cmdline::Parser::Parse(*tree.Root, testing::BashWords(*fix));
                EXPECT_EQ(fixed.UnmatchedTokens(), Words{}) << *fix;
                EXPECT_TRUE(Holds(TakenBy(fixed, at), word)) << *fix;
            }
            // Given as written, every word is the place's own.
            const auto written = cmdline::Parser::Parse(
                *tree.Root,
                Line(at, word,
                     at.option != nullptr ? LineOf{.joined = true} : LineOf{.afterDoubleDash = true}));
            EXPECT_TRUE(Holds(TakenBy(written, at), word));
            EXPECT_EQ(written.UnmatchedTokens(), Words{});
        }
    }
    EXPECT_GT(runs, 500u);
}

// Every command that writes, run with its reason typed in each way a script may leave it: a text
// that begins with "-" is the reason sent, as is a mistyped option joined to the flag; a mistyped
// option after the flag, as an empty variable leaves it, writes nothing and shows the line that
// gives it as the reason.
TEST(MistypedOptions, AReasonIsNeverAMistypedOptionOfAWrite) {
    struct Case {
        const char* name;
        Words reason;
        std::optional<std::string> sent;  // the reason the writes carry; none: refused
    } const cases[] = {
        {"a text that begins with a dash", {"--reason", "-hotfix"}, "-hotfix"},
        {"an option's name joined to the flag", {"--reason=-y"}, "-y"},
        {"a mistyped option joined to the flag", {"--reason=--dry-run"}, "--dry-run"},
        {"a mistyped option after the flag", {"--reason", "--dryrun"}, std::nullopt},
    };
    std::set<std::string> rows;
    for (const WritingCommand& row : WritingCommands()) {
        if (!rows.insert(row.name).second) continue;
        const auto doubleDash = std::find(row.words.begin(), row.words.end(), "--");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(row.name) + ", " + c.name);
            Words words(row.words.begin(), doubleDash);
            words.insert(words.end(), c.reason.begin(), c.reason.end());
            words.insert(words.end(), doubleDash, row.words.end());
            const auto [run, writes, sent] = RunWritingRow(row, words);
            if (!c.sent) {
                EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
                EXPECT_EQ(sent, std::vector<std::string>{});
                EXPECT_TRUE(
                    run.Error.starts_with("error: Unrecognized command or argument '--dryrun'.\n"
                                          "       To give it to --reason, join it to the flag with '=':\n"))
                    << run.Error;
                EXPECT_NE(run.Error.find(" --reason=--dryrun"), std::string::npos) << run.Error;
                continue;
            }
            ASSERT_FALSE(writes.empty()) << run.Error;
            for (const auto& write : writes)
                EXPECT_EQ(write.Header("Duvran-Reason"), c.sent) << write.method << " " << write.target;
        }
    }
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

// The line run whole is refused with exactly the error, and sends nothing.
void ExpectRefusal(const Words& words, const std::string& error, const HubReads& reads = {}) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const WholeRun run(words, reads);
    EXPECT_EQ(run.result.ExitCode, ExitCodes::kUsage);
    EXPECT_EQ(run.result.Error, error);
    EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
}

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
        {{"stop", "-y1", "--env", "dev"}, "-y1"},
        {{"undeploy", "hello", "-", "--env", "dev", "-y"}, "-"},
        {{"project", "create", "-"}, "-"},
        {{"user", "disable", "-"}, "-"},
        {{"delete", "integration", "-5"}, "-5"},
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

    // A negative number, and any text that begins with "-" but for a long option's shape, is a value
    // as it stands.
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    for (const char* value : {"-1", "-1.5", "-y1", "-Xmx1g"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(
            Messages(cmdline::Parser::Parse(*tree.Root, {"variable", "set", "p/x", value, "--env", "dev"})),
            std::vector<std::string>{});
    }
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

// A word shaped like a long option is no Java option, after a Java option or first after the flag:
// the line that gives it joined to the flag is shown, and nothing is sent.
TEST(MistypedOptions, AnOptionShapedWordIsNoJavaOption) {
    struct Case {
        Words words;  // after "env set dev"
        std::string error;
    } const cases[] = {
        {{"--launch-jvm-option", "-Xmx1g", "--dry-run"},
         "error: Unrecognized command or argument '--dry-run'.\n"
         "       To give it to --launch-jvm-option, join it to the flag with '=':\n"
         "         duvran env set dev --launch-jvm-option -Xmx1g --launch-jvm-option=--dry-run\n"
         "       To see options, run:\n"
         "         duvran env set --help\n"},
        {{"--launch-jvm-option", "--enable-preview", "-y"},
         "error: Unrecognized command or argument '--enable-preview'.\n"
         "       To give it to --launch-jvm-option, join it to the flag with '=':\n"
         "         duvran env set dev --launch-jvm-option=--enable-preview -y\n"
         "       To see options, run:\n"
         "         duvran env set --help\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        Words words{"env", "set", "dev"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const WholeRun run(words, kStoredDev);
        EXPECT_EQ(run.result.ExitCode, 2) << run.result.Error;
        EXPECT_EQ(run.result.Error, c.error);
        EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
    }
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
        {"one that begins with two dashes, joined to the flag",
         {"--launch-jvm-option=--enable-preview", "-Xmx1g", "-y"},
         R"(["--enable-preview","-Xmx1g"])"},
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
    EXPECT_EQ(TakenBy(parse, lists.at("env set --trusted-certificates")), Words{"a.pem"});
}

TEST(MistypedOptions, AfterADoubleDashEveryWordIsAName) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto lists = ListsOf(*tree.Root);
    const auto parse = cmdline::Parser::Parse(*tree.Root, {"deploy", "--env", "dev", "--", "--x", "-y"});
    EXPECT_EQ(Messages(parse), std::vector<std::string>{});
    EXPECT_EQ(TakenBy(parse, lists.at("deploy <integrations>")), (Words{"--x", "-y"}));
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

// A reason left empty by a script: the option after it is no reason, and nothing is deployed or
// deleted; the line that gives it as the reason is shown.
TEST(MistypedOptions, AReasonLeftEmptyWritesNothing) {
    struct Case {
        Words words;
        std::string error;
    } const cases[] = {
        {{"deploy", "hello", "--env", "dev", "--reason", "--dryrun"},
         "error: Unrecognized command or argument '--dryrun'.\n"
         "       To give it to --reason, join it to the flag with '=':\n"
         "         duvran deploy hello --env dev --reason=--dryrun\n"
         "       To see options, run:\n"
         "         duvran deploy --help\n"},
        {{"undeploy", "hello", "--env", "dev", "--reason", "--dry-run", "-y"},
         "error: Unrecognized command or argument '--dry-run'.\n"
         "       To give it to --reason, join it to the flag with '=':\n"
         "         duvran undeploy hello --env dev --reason=--dry-run -y\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
        {{"project", "create", "a", "--display-name", "--no-such"},
         "error: Unrecognized command or argument '--no-such'.\n"
         "       To give it to --display-name, join it to the flag with '=':\n"
         "         duvran project create a --display-name=--no-such\n"
         "       To see options, run:\n"
         "         duvran project create --help\n"},
        // An option the command has is never the value: the reason is missing.
        {{"undeploy", "hello", "--env", "dev", "--reason", "-y"},
         "error: Option '--reason' needs a value.\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
    };
    for (const Case& c : cases) ExpectRefusal(c.words, c.error);
}

// A long option typed with one hyphen or with a typographic dash, as documents and chat print "--",
// where a value is due: no value, and nothing is written; the line that gives it as the value is
// shown. One that names an option of another command is as much a slip.
TEST(MistypedOptions, ADashedOptionIsNoValue) {
    const std::string enDash = "\xE2\x80\x93";
    struct Case {
        Words words;
        std::string error;
    };
    std::vector<Case> cases = {
        {{"undeploy", "hello", "--env", "dev", "--reason", "-dry-run", "-y"},
         "error: Unrecognized command or argument '-dry-run'.\n"
         "       To give it to --reason, join it to the flag with '=':\n"
         "         duvran undeploy hello --env dev --reason=-dry-run -y\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
        {{"env", "set", "dev", "--launch-jvm-option", "-Xmx1g", enDash + "dry-run", "-y"},
         "error: Unrecognized command or argument '" + enDash +
             "dry-run'.\n"
             "       To give it to --launch-jvm-option, join it to the flag with '=':\n"
             "         duvran env set dev --launch-jvm-option -Xmx1g \"--launch-jvm-option=" +
             enDash +
             "dry-run\" -y\n"
             "       To see options, run:\n"
             "         duvran env set --help\n"},
        {{"variable", "set", "p/x", "-yes"},
         "error: Unrecognized command or argument '-yes'.\n"
         "       To give it as <value>, put it after '--':\n"
         "         duvran variable set p/x -- -yes\n"
         "       To see options, run:\n"
         "         duvran variable set --help\n"},
        // Where a name is due it is no name either, and no line is shown that would go on without it.
        {{"undeploy", "hello", "-dry-run", "-y"},
         "error: Unrecognized command or argument '-dry-run'.\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
    };
    for (const std::string dash : {"\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\x90", "\xE2\x88\x92"}) {
        cases.push_back({{"deploy", "hello", "--env", "dev", "--no-wait", "--reason", dash + "dry-run"},
                         "error: Unrecognized command or argument '" + dash +
                             "dry-run'.\n"
                             "       To give it to --reason, join it to the flag with '=':\n"
                             "         duvran deploy hello --env dev --no-wait \"--reason=" +
                             dash +
                             "dry-run\"\n"
                             "       To see options, run:\n"
                             "         duvran deploy --help\n"});
    }
    for (const Case& c : cases) ExpectRefusal(c.words, c.error, kStoredDev);
}

// A name refused where it stands is shown in the form that takes it, after "--", where a name may
// be it.
TEST(MistypedOptions, ARefusedNameShowsTheLineThatTakesIt) {
    struct Case {
        Words words;
        std::string error;
    } const cases[] = {
        {{"project", "create", "-x"},
         "error: Unrecognized command or argument '-x'.\n"
         "       To give it as <name>, put it after '--':\n"
         "         duvran project create -- -x\n"
         "       To see options, run:\n"
         "         duvran project create --help\n"},
        {{"user", "create", "-bob@example.com"},
         "error: Unrecognized command or argument '-bob@example.com'.\n"
         "       To give it as <email>, put it after '--':\n"
         "         duvran user create -- \"-bob@example.com\"\n"
         "       To see options, run:\n"
         "         duvran user create --help\n"},
        {{"project", "create", "-hotfix", "--display-name", "Hot fix"},
         "error: Unrecognized command or argument '-hotfix'.\n"
         "       To give it as <name>, put it after '--':\n"
         "         duvran project create --display-name \"Hot fix\" -- -hotfix\n"
         "       To see options, run:\n"
         "         duvran project create --help\n"},
    };
    for (const Case& c : cases) ExpectRefusal(c.words, c.error);
    // The line shown asks for it.
    const WholeRun created({"project", "create", "--", "-x"});
    EXPECT_EQ(Sent(created.hub), std::vector<std::string>{"PUT /api/v1/projects/-x"});
}

// The values of the slips people make with a value argument's letters, each stored as typed: never
// the help and an exit of 0 with nothing set.
TEST(MistypedOptions, AValueOfTheCommandsLettersIsStored) {
    const auto rows = WritingCommands();
    const auto variableSet = std::find_if(rows.begin(), rows.end(), [](const WritingCommand& row) {
        return std::string_view(row.name) == "variable set";
    });
    ASSERT_NE(variableSet, rows.end());
    for (const char* value : {"-hotfix", "-ops", "-qy", "-hold"}) {
        SCOPED_TRACE(value);
        // Answered as the variable written, as the hub answers a write.
        const auto [run, writes, sent] = RunWritingRow(*variableSet, {"variable", "set", "shop/FLAG", value},
                                                       R"({"kind":"variable","project":"shop","name":"FLAG"})");
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out.find("Usage:"), std::string::npos) << run.Out;
        ASSERT_EQ(writes.size(), 1u) << ::testing::PrintToString(sent);
        EXPECT_NE(writes[0].body.find(std::string("\"value\":\"") + value + "\""), std::string::npos)
            << writes[0].body;
    }
}

// A value that begins with "-" is the value typed, given on its own, joined or after "--".
TEST(MistypedOptions, AValueIsTheTextTyped) {
    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto places = PlacesOf(*tree.Root);
    const auto place = [&places](const std::string& name) -> const PlaceOf& {
        for (const PlaceOf& at : places)
            if (at.name == name) return at;
        throw std::logic_error(name);
    };
    struct Case {
        Words words;
        std::string place;
        std::string value;
    } const cases[] = {
        {{"variable", "set", "shop/JAVA_OPTS", "-Xmx1g"}, "variable set <value>", "-Xmx1g"},
        {{"variable", "set", "shop/JAVA_OPTS", "-Xmx512m -Xms256m"},
         "variable set <value>",
         "-Xmx512m -Xms256m"},
        {{"variable", "set", "shop/ratio", "-1.5"}, "variable set <value>", "-1.5"},
        {{"variable", "set", "shop/ratio", "--", "--x"}, "variable set <value>", "--x"},
        {{"notice", "set", "- Maintenance tonight"}, "notice set <text>", "- Maintenance tonight"},
        {{"notice", "set", "-maintenance"}, "notice set <text>", "-maintenance"},
        {{"mapping", "add", "corp", "groups", "-admins"}, "mapping add <value>", "-admins"},
        {{"entities", "get", "p/t", "-AbC"}, "entities get <id>", "-AbC"},
        {{"undeploy", "p/hello", "--reason=-y"}, "undeploy --reason", "-y"},
        {{"deploy", "p/hello", "--set=--yes"}, "deploy --set", "--yes"},
        {{"validate", "-f=-x.yaml"}, "validate --file", "-x.yaml"},
        {{"traces", "--", "-x"}, "traces <integration>", "-x"},
        {{"metrics", "--", "-x"}, "metrics <integration>", "-x"},
        {{"context", "show", "--", "-x"}, "context show <name>", "-x"},
        {{"get", "variables", "--", "-5"}, "get variables <project>", "-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const auto parse = cmdline::Parser::Parse(*tree.Root, c.words);
        EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        EXPECT_EQ(TakenBy(parse, place(c.place)), Words{c.value});
    }
}

// A file named as an option would be is refused as the word it is, with the line that names it.
TEST(MistypedOptions, AFileThatBeginsWithADashIsGivenJoinedToTheFlag) {
    const WholeRun run({"validate", "-f", "-x.yaml"});
    EXPECT_EQ(run.result.ExitCode, ExitCodes::kUsage);
    EXPECT_EQ(run.result.Error,
              "error: Unrecognized command or argument '-x.yaml'.\n"
              "       To give it to --file, join it to the flag with '=':\n"
              "         duvran validate \"-f=-x.yaml\"\n"
              "       To see options, run:\n"
              "         duvran validate --help\n");
}

// A value as the address of a request holds it: every byte but a letter, a digit and "-._~" escaped.
std::string Addressed(const std::string& value) {
    std::string addressed;
    for (const char c : value) {
        if (text::IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
            c == '~') {
            addressed.push_back(c);
        } else {
            addressed += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return addressed;
}

// The words a value argument takes that begin with "-": texts of other programs, numbers, and the
// words made of the command's own letters, but those that are a dashed option's name.
Words DashedValues(const PlaceOf& at, const std::set<std::string>& bareNames) {
    Words values{"-Xmx1g", "-Xmx512m -Xms256m", "-1.5", "- text", "-x"};
    for (const std::string& bundle : DerivedWords(at).bundles)
        if (!bareNames.contains(WithoutDashes(bundle))) values.push_back(bundle);
    return values;
}

// The value arguments of commands that only read, each with a line that sends it ("{}" stands for
// the value).
const std::map<std::string, Words> kValueReads = {
    {"search <text>", {"search", "{}"}},
    {"entities get <id>", {"entities", "get", "shop/orders", "{}", "--env", "dev"}},
};
// A value argument of a grammar of its own, which refuses such words in its own words.
const std::map<std::string, Words> kValuesOfTheirOwnGrammar = {
    {"forwarding audit-from <time>", {"forwarding", "audit-from", "{}", "-y"}},
};

Words WithValue(Words words, const std::string& value) {
    std::replace(words.begin(), words.end(), std::string("{}"), value);
    return words;
}

// Every value argument of the tree, run whole with each text that begins with "-", the letters of
// the command's options among them: a write sends it as typed, in the body or in the address; a
// read asks for it as typed; a value of its own grammar is refused in that grammar's words. The
// help is never printed, and every value argument has its row: a writing command's, or one here.
TEST(MistypedOptions, AValueThatBeginsWithADashIsWritten) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const auto places = PlacesOf(*tree.Root);
    const auto bareNames = BareNamesOf(*tree.Root);
    const auto placeOf = [&places](const cmdline::ArgumentBase* argument) -> const PlaceOf& {
        for (const PlaceOf& at : places)
            if (at.argument == argument) return at;
        throw std::logic_error("no place");
    };
    const auto placeNamed = [&places](const std::string& name) -> const PlaceOf& {
        for (const PlaceOf& at : places)
            if (at.name == name) return at;
        throw std::logic_error(name);
    };
    std::set<std::string> inTree;
    for (const PlaceOf& at : places)
        if (at.argument != nullptr && at.Kind() == cmdline::Place::Value) inTree.insert(at.name);
    std::set<std::string> covered;
    for (const auto& [name, words] : kValueReads) covered.insert(name);
    for (const auto& [name, words] : kValuesOfTheirOwnGrammar) covered.insert(name);

    std::set<std::string> rows;
    for (const WritingCommand& row : WritingCommands()) {
        if (!rows.insert(row.name).second) continue;
        const auto parse = cmdline::Parser::Parse(*tree.Root, row.words);
        for (const auto& argument : parse.Innermost().GetCommand().Arguments()) {
            if (argument->GetPlace() != cmdline::Place::Value) continue;
            const PlaceOf& at = placeOf(argument.get());
            if (kValuesOfTheirOwnGrammar.contains(at.name)) continue;
            const auto* result = parse.Find(*argument);
            if (result == nullptr || result->Tokens().size() != 1) continue;
            const auto word = std::find(row.words.begin(), row.words.end(), result->Tokens().front());
            ASSERT_NE(word, row.words.end());
            covered.insert(at.name);
            for (const std::string& value : DashedValues(at, bareNames)) {
                SCOPED_TRACE(std::string(row.name) + " " + value);
                Words words = row.words;
                words[static_cast<std::size_t>(word - row.words.begin())] = value;
                const auto [run, writes, sent] = RunWritingRow(row, words);
                EXPECT_EQ(run.Out.find("Usage:"), std::string::npos) << run.Out;
                const bool given =
                    std::any_of(writes.begin(), writes.end(), [&](const RecordedRequest& write) {
                        return write.body.find(json::Write(json::Value::String(value))) !=
                                   std::string::npos ||
                               write.target.ends_with("/" + Addressed(value));
                    });
                EXPECT_TRUE(given) << run.Error << ::testing::PrintToString(sent);
            }
        }
    }
    EXPECT_EQ(covered, inTree);

    for (const auto& [name, line] : kValueReads) {
        for (const std::string& value : DashedValues(placeNamed(name), bareNames)) {
            SCOPED_TRACE(name + " " + value);
            TestHub hub;
            TestShell shell;
            OnHub(shell, hub, "shop");
            const auto run = shell.Run(WithValue(line, value));
            EXPECT_EQ(run.Out.find("Usage:"), std::string::npos) << run.Out;
            const auto requests = hub.Requests();
            EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                    [&](const RecordedRequest& request) {
                                        return request.target.find(Addressed(value)) != std::string::npos;
                                    }))
                << run.Error << ::testing::PrintToString(Sent(hub));
        }
    }
    for (const auto& [name, line] : kValuesOfTheirOwnGrammar) {
        for (const std::string& value : DashedValues(placeNamed(name), bareNames)) {
            SCOPED_TRACE(name + " " + value);
            const WholeRun run(WithValue(line, value));
            EXPECT_EQ(run.result.ExitCode, ExitCodes::kUsage) << run.result.Error;
            EXPECT_EQ(run.result.Out, "");
            EXPECT_FALSE(run.result.Error.starts_with("error: " + cmdline::Parser::Unrecognized(value)))
                << run.result.Error;
            EXPECT_EQ(Sent(run.hub), std::vector<std::string>{});
        }
    }
}

}  // namespace
}  // namespace duvran::cli
