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
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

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

// Every way an option's name is typed or pasted in front of it: one or two hyphens, each typographic
// dash, two of them, and a hyphen before one.
Words DashSpellings() {
    Words spellings = {"-", "--"};
    spellings.insert(spellings.end(), kTypographicDashes.begin(), kTypographicDashes.end());
    spellings.push_back(kTypographicDashes[3] + kTypographicDashes[3]);
    spellings.push_back("-" + kTypographicDashes[4]);
    return spellings;
}

// The help's words, each of which runs it standing where an option may.
const Words kHelpWords = {"-h", "--help", "-?", "/h", "/?"};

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

// The program's option names, and which of them each place is given in every spelling: the walk
// can't afford every name in every spelling in each of its hundreds of places, so each place takes
// the names of its own command and the program-wide ones, each in a spelling that turns from name to
// name and from place to place, and two of the program's other names, turning with the place, in
// every spelling (so that every place meets every spelling);
// `EveryOptionNameInEveryDashIsRefusedInEveryKindOfPlace` types every name in every spelling in a
// place of each kind.
struct ProgramNames {
    std::set<std::string> bare;
    Words all;  // the same, in order, to turn through
    Words spellings = DashSpellings();
    static constexpr std::size_t kOthersPerPlace = 2;
    static constexpr std::size_t kSpellingsPerOwnName = 1;

    explicit ProgramNames(const cmdline::Command& root)
        : bare(BareNamesOf(root)), all(bare.begin(), bare.end()) {}
};

// The words made of the command's own letters: each single-letter option's letter followed by each
// other one and by a letter that is none ("-qy", "-oq", "-qa"), and the ones people type ("-hotfix",
// "-hold", "-ops", "-qy").
Words BundlesOf(const PlaceOf& at) {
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
    return {bundles.begin(), bundles.end()};
}

// The words made of the command's options: its letters (`BundlesOf`), and option names of the
// program after dashes, as `ProgramNames` chooses them for the place, but for those that are the
// command's own options as typed. The dashed ones come turned by the place, so that the first of
// them, which the walk runs whole, is another spelling from one place to the next.
struct Derived {
    Words bundles;
    Words dashed;
};
Derived DerivedWords(const PlaceOf& at, const ProgramNames& program, std::size_t place) {
    const Words& spellings = program.spellings;
    std::set<std::string> dashed;
    const auto add = [&](const std::string& word) {
        if (!at.optionNames.contains(word)) dashed.insert(word);
    };
    std::set<std::string> own;
    for (const auto& [name, option] : at.optionNames)
        if (const std::string bare = Bare(name); !bare.empty()) own.insert(bare);
    std::size_t index = 0;
    for (const std::string& bare : own) {
        for (std::size_t k = 0; k < ProgramNames::kSpellingsPerOwnName; ++k)
            add(spellings[(place + index * ProgramNames::kSpellingsPerOwnName + k) % spellings.size()] +
                bare);
        ++index;
    }
    for (std::size_t k = 0; k < ProgramNames::kOthersPerPlace; ++k) {
        const std::string& bare =
            program.all[(place * ProgramNames::kOthersPerPlace + k) % program.all.size()];
        for (const std::string& spelling : spellings) add(spelling + bare);
    }
    Words turned(dashed.begin(), dashed.end());
    if (!turned.empty())
        std::rotate(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(place % turned.size()),
                    turned.end());
    return {BundlesOf(at), std::move(turned)};
}

// A long option misspelt and typed with a typographic dash, as a document prints "--dryrun".
Words TypographicSlips() {
    Words slips;
    for (const std::string& dash : kTypographicDashes) slips.push_back(dash + "dryrun");
    slips.push_back(kTypographicDashes[4] + kTypographicDashes[4] + "no-wiat");
    return slips;
}

// Whether the help's word standing in the place is that place's slip, standing where a value is due
// rather than where an option may stand too: an option's first value, or an argument of free text or
// a number after an argument word (right after the command the help's word is the help, as the line
// each usage refusal suggests is).
bool HelpIsASlip(const PlaceOf& at) {
    if (at.option != nullptr) return true;
    return (at.Kind() == cmdline::Place::Value || at.Kind() == cmdline::Place::Number) && at.index > 0;
}

// The words each kind of place takes and refuses, typed on their own: taken as the place's own;
// refused, where the form that gives it as written takes it; refused as a slip that no form takes;
// read as the command's options. `derived` are those made of the command's options; `help` the
// help's words, which are slips where a value is due.
struct KindWords {
    Words taken;
    Words refused;
    Words slips;
    Words options;
    std::set<std::string> derived;
    std::set<std::string> help;
};

KindWords WordsOf(const PlaceOf& at, const ProgramNames& program, std::size_t place) {
    KindWords words;
    const Derived derived = DerivedWords(at, program, place);
    const auto names = [&](const std::string& word) { return program.bare.contains(WithoutDashes(word)); };
    const Words slips = TypographicSlips();
    const auto refusedAs = [&](Words& into) {
        into.insert(into.end(), slips.begin(), slips.end());
        if (!HelpIsASlip(at)) return;
        into.insert(into.end(), kHelpWords.begin(), kHelpWords.end());
        words.help.insert(kHelpWords.begin(), kHelpWords.end());
    };
    switch (at.Kind()) {
        case cmdline::Place::Value:
        case cmdline::Place::Number: {
            const bool value = at.Kind() == cmdline::Place::Value;
            words.taken = value ? Words{"-Xmx1g", "-Xmx512m -Xms256m", "-1.5", "-1", "- text", "-x", "-"}
                                : Words{"-5", "-1", "-x", "-1.5"};
            // A dash, a blank and words; a dash and a number; a dash alone.
            for (const std::string& dash : {kTypographicDashes[3], kTypographicDashes[4]}) {
                if (value) words.taken.push_back(dash + " see ticket 42");
                words.taken.insert(words.taken.end(), {dash + "5", dash});
            }
            Words& refused = value ? words.refused : words.slips;
            refused.insert(refused.end(), {"--dryrun", "--no-such"});
            refusedAs(refused);
            // Where an argument is due a word of the command's letters is that argument; the value of
            // an option is one unless every letter is a switch of the command.
            // A word of letters that names an option of the program is that option's slip, whatever
            // its letters are.
            for (const std::string& word : derived.bundles) {
                if (names(word)) {
                    refused.push_back(word);
                } else if (at.option != nullptr && LettersOf(at, word) == Letters::Switches) {
                    words.options.push_back(word);
                } else {
                    words.taken.push_back(word);
                }
            }
            refused.insert(refused.end(), derived.dashed.begin(), derived.dashed.end());
            words.derived.insert(derived.bundles.begin(), derived.bundles.end());
            words.derived.insert(derived.dashed.begin(), derived.dashed.end());
            return words;
        }
        case cmdline::Place::Input:
            words.taken = {"-"};
            words.refused = {"-5", "-x", "--dryrun"};
            break;
        case cmdline::Place::Name:
            // Any word of one piece may be a name given as written, for its own grammar to read; a
            // lone "-" is a slip.
            words.refused = {"-5", "-x", "-hotfix", "---", "--dryrun"};
            words.slips = {"-"};
            break;
        case cmdline::Place::Path:
        case cmdline::Place::Undeclared:
            words.refused = {"-", "-5", "-x", "--dryrun"};
            break;
    }
    // A typographic dash begins a word as a hyphen does: a number or nothing after it is no name
    // and no file either.
    for (const std::string& dash : {kTypographicDashes[3], kTypographicDashes[4]})
        words.refused.insert(words.refused.end(), {dash + "5", dash});
    refusedAs(words.refused);
    for (const std::string& word : derived.dashed) {
        words.refused.push_back(word);
        words.derived.insert(word);
    }
    return words;
}

// The fixes printed under a refusal, each its lead-in and its line, in order.
std::vector<Fix> FixesOf(const std::string& error) {
    std::vector<Fix> fixes;
    std::vector<std::string> lines;
    for (std::size_t start = error.find('\n'); start != std::string::npos && start + 1 < error.size();) {
        const std::size_t end = error.find('\n', start + 1);
        lines.push_back(
            error.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
        start = end;
    }
    for (std::size_t index = 0; index + 1 < lines.size(); index += 2) {
        const std::string& leadIn = lines[index];
        const std::string& command = lines[index + 1];
        fixes.push_back({leadIn.substr(std::min(leadIn.size(), leadIn.find_first_not_of(' '))),
                         command.substr(std::min(command.size(), command.find_first_not_of(' ')))});
    }
    return fixes;
}

// Whether the line runs its command's own action as it reads: every word taken, every flag of an
// option that needs a value followed by one, and no help.
bool RunsAsItReads(const cmdline::Command& root, const Words& words) {
    const auto parse = cmdline::Parser::Parse(root, words);
    if (!parse.Errors().empty() || parse.GetAction() == nullptr || parse.GetAction()->ClearsParseErrors())
        return false;
    std::map<std::string, const cmdline::OptionBase*> options;
    for (const cmdline::CommandResult* at = &parse.Innermost(); at != nullptr; at = at->Parent())
        for (const auto& option : at->GetCommand().Options()) AddNames(options, *option);
    const auto& tokens = parse.Tokens();
    for (std::size_t index = 0; index < tokens.size(); ++index) {
        const auto found = options.find(tokens[index].Text);
        if (tokens[index].Kind != cmdline::TokenKind::Option || found == options.end()) continue;
        const auto& option = *found->second;
        if (option.Arity().Min == 0 || option.IsTruthValue()) continue;
        if (index + 1 == tokens.size() || tokens[index + 1].Kind != cmdline::TokenKind::Argument ||
            parse.IsPositional(index + 1))
            return false;
    }
    return true;
}

// The word as the option of the place's command it names by its dashes, in the spelling the command
// has for it and with what follows an "=" in the word ("\u2014dry-run" is "--dry-run"); none for a
// word that names none of the command's options.
std::optional<std::string> AsTheOption(const PlaceOf& at, const std::string& word) {
    const std::string named = WithoutDashes(word);
    const std::string bare = named.substr(0, named.find('='));
    if (bare.empty()) return std::nullopt;
    for (const auto& [name, option] : at.optionNames)
        if (Bare(name) == bare && !name.starts_with('/')) return name + named.substr(bare.size());
    return std::nullopt;
}

// The lines refusals show to read a slip as the command's option, each with the words it must give:
// the line typed with the slip that option. Read by bash together.
struct OptionFixes {
    std::vector<std::pair<std::string, Words>> given;

    void ExpectEachGivesIt() const {
        std::vector<std::string> lines;
        for (const auto& [line, words] : given)
            lines.push_back(line.starts_with("duvran ") ? line : "duvran");
        const auto read = testing::BashWordsOfEach(lines);
        ASSERT_EQ(read.size(), given.size());
        for (std::size_t index = 0; index < given.size(); ++index)
            EXPECT_EQ(read[index], given[index].second) << given[index].first;
    }
};

// The line, with its last word that is the slip read as the option it names, when that line runs; the
// command then shows it first.
std::optional<Words> WithTheOption(const cmdline::Command& root, const PlaceOf& at, const Words& line,
                                   const std::string& word) {
    const auto option = AsTheOption(at, word);
    if (!option) return std::nullopt;
    Words replaced = line;
    *std::find(replaced.rbegin(), replaced.rend(), word) = *option;
    if (!RunsAsItReads(root, replaced)) return std::nullopt;
    return replaced;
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

// The lines refusals' fixes show, each with the place and the word it gives, read by bash together.
struct Fixes {
    struct Given {
        const PlaceOf* at;
        std::string word;
        std::string line;
    };
    std::vector<Given> given;

    void Add(const PlaceOf& at, const std::string& word, const std::string& line) {
        given.push_back({&at, word, line});
    }

    // Each line, read as bash reads it, gives its place the word, and no word of it is refused.
    void ExpectEachGivesIt(const cmdline::Command& root) const {
        std::vector<std::string> lines;
        for (const Given& fix : given) {
            EXPECT_TRUE(fix.line.starts_with("duvran ")) << fix.line;
            lines.push_back(fix.line.starts_with("duvran ") ? fix.line : "duvran");
        }
        const auto words = testing::BashWordsOfEach(lines);
        ASSERT_EQ(words.size(), given.size());
        for (std::size_t index = 0; index < given.size(); ++index) {
            const Given& fix = given[index];
            SCOPED_TRACE(fix.at->name + " " + fix.word + ": " + fix.line);
            const auto fixed = cmdline::Parser::Parse(root, words[index]);
            EXPECT_EQ(fixed.UnmatchedTokens(), Words{});
            EXPECT_TRUE(Holds(TakenBy(fixed, *fix.at), fix.word));
        }
    }
};

// Each place of the tree, given the words of its kind: the ones it takes are its own as typed, and
// after "--" or joined to the flag by "=" every one is; each one it refuses ends the run with exit 2,
// names the word, sends nothing, and where the place takes the word as written suggests the line
// that does, which pastes and gives that place the word. The words: texts that begin with dashes,
// option names of the program after every kind of dash (`ProgramNames`), long options misspelt
// after a typographic dash, the command's letters, and, where a value is due, the help's words.
TEST(MistypedOptions, EveryPlaceOfTheTreeReadsAWordByWhatItTakes) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const ProgramNames program(*tree.Root);
    const cmdline::Action* help = nullptr;
    for (const auto& option : tree.Root->Options())
        if (cmdline::IsHelpOption(*option)) help = option->GetAction().get();
    ASSERT_NE(help, nullptr);
    // One world for every run: each is a fresh shell's on a fresh hub.
    RowWorld world({}, "p");
    std::size_t runs = 0;
    std::size_t place = 0;
    std::set<std::string> spellingsRunWhole;
    Fixes fixes;
    OptionFixes optionFixes;
    const std::vector<PlaceOf> places = PlacesOf(*tree.Root);
    for (const PlaceOf& at : places) {
        const KindWords words = WordsOf(at, program, place++);
        // Per way of typing it, whether a word and whether a word made of the command's options has
        // run whole.
        bool ranWhole[2][2] = {{false, false}, {false, false}};
        Words all = words.taken;
        for (const Words* more : {&words.refused, &words.slips, &words.options})
            all.insert(all.end(), more->begin(), more->end());
        for (const std::string& word : all) {
            const bool isHelp = words.help.contains(word);
            if (at.optionNames.contains(word) && !isHelp) continue;
            SCOPED_TRACE(at.name + " " + word);
            const bool taken = Holds(words.taken, word);
            const bool derived = words.derived.contains(word);
            // Given as written, every word is the place's own; and where that line runs the refusal
            // shows it (a value the option's own check refuses has no such line).
            const auto written = cmdline::Parser::Parse(
                *tree.Root,
                Line(at, word,
                     at.option != nullptr ? LineOf{.joined = true} : LineOf{.afterDoubleDash = true}));
            EXPECT_TRUE(Holds(TakenBy(written, at), word));
            EXPECT_EQ(written.UnmatchedTokens(), Words{});
            const bool writtenRuns = written.Errors().empty();
            std::vector<LineOf> ways{{}};
            if (at.option != nullptr && at.option->ManyPerToken()) ways.push_back({.afterAValue = true});
            for (std::size_t way = 0; way < ways.size(); ++way) {
                const LineOf& how = ways[way];
                const Words line = Line(at, word, how);
                SCOPED_TRACE(::testing::PrintToString(line));
                const auto parse = cmdline::Parser::Parse(*tree.Root, line);
                // After a list's first value an option may stand: the help's word is the help there.
                if (isHelp && how.afterAValue) {
                    EXPECT_EQ(parse.GetAction(), help);
                    continue;
                }
                // The help runs only for the help standing as a word where an option may.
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
                const bool hasForm = Holds(words.refused, word) && writtenRuns;
                // A word that names an option of the command is shown as that option first, where the
                // line so read runs.
                const auto asOption = WithTheOption(*tree.Root, at, line, word);
                // The first word refused in each line, and the first made of the command's options, is
                // run whole; the refusal of the others is the same parse, so their message and fix are
                // read from it as the run reads them.
                if (ranWhole[way][derived]) {
                    EXPECT_EQ(UsageRefusal::Of(parse).Message, cmdline::Parser::Unrecognized(word));
                    const auto fix = Paging::AsWritten(parse);
                    EXPECT_EQ(fix.has_value(), hasForm);
                    if (fix) fixes.Add(at, word, fix->Command);
                    const auto option = Paging::AsOptions(parse);
                    EXPECT_EQ(option.has_value(), asOption.has_value());
                    if (option && asOption) optionFixes.given.emplace_back(option->Command, *asOption);
                    continue;
                }
                ranWhole[way][derived] = true;
                if (derived)
                    spellingsRunWhole.insert(word.substr(0, word.size() - WithoutDashes(word).size()));

                world.Fresh();
                const auto run = world.Run(line);
                const std::string& said = run.Error;
                ++runs;
                EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << said;
                EXPECT_TRUE(said.starts_with("error: " + cmdline::Parser::Unrecognized(word) + "\n")) << said;
                EXPECT_EQ(run.Out, "");
                EXPECT_EQ(world.Hub().Requests().size(), 0u);
                // The ways on, in order: the slip as the option it names, the word given as written,
                // the help.
                const std::vector<Fix> shown = FixesOf(said);
                ASSERT_FALSE(shown.empty()) << said;
                EXPECT_EQ(shown.back(), UsageRefusal::Help(parse));
                std::size_t next = 0;
                if (asOption) {
                    ASSERT_GT(shown.size(), next + 1) << said;
                    EXPECT_TRUE(shown[next].LeadIn.starts_with("To use '" + word + "' as the option "))
                        << said;
                    optionFixes.given.emplace_back(shown[next++].Command, *asOption);
                }
                ASSERT_EQ(shown.size(), next + (hasForm ? 2 : 1)) << said;
                if (!hasForm) continue;
                EXPECT_TRUE(shown[next].LeadIn.starts_with("To give '" + word + "' as ")) << said;
                fixes.Add(at, word, shown[next].Command);
            }
        }
    }
    EXPECT_GT(runs, 500u);
    fixes.ExpectEachGivesIt(*tree.Root);
    optionFixes.ExpectEachGivesIt();
    // Every spelling of a dash ran whole somewhere.
    std::set<std::string> spellings(program.spellings.begin(), program.spellings.end());
    EXPECT_EQ(spellingsRunWhole, spellings);
}

// Every option name of the program, in every spelling of its dashes, typed in a place of each kind
// of the tree (an option's value and a list's, first and after a value, and an argument of each
// kind): refused there as the option's name it is, with the line that gives it as written where the
// place takes it so. The walk above types the names its places are given; this one all of them.
TEST(MistypedOptions, EveryOptionNameInEveryDashIsRefusedInEveryKindOfPlace) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const ProgramNames program(*tree.Root);
    const std::vector<PlaceOf> places = PlacesOf(*tree.Root);
    // The first place of each kind, as an option's value or a list's or an argument.
    std::map<std::tuple<cmdline::Place, bool, bool>, const PlaceOf*> chosen;
    for (const PlaceOf& at : places) {
        if (!at.own) continue;
        const bool list = at.option != nullptr && at.option->ManyPerToken();
        chosen.try_emplace({at.Kind(), at.option != nullptr, list}, &at);
    }
    EXPECT_GE(chosen.size(), 9u);
    Fixes fixes;
    std::size_t turn = 0;
    for (const auto& [key, at] : chosen) {
        std::vector<LineOf> ways{{}};
        if (std::get<2>(key)) ways.push_back({.afterAValue = true});
        const bool hasForm = at->Kind() != cmdline::Place::Number;
        for (const LineOf& how : ways) {
            for (const std::string& bare : program.all) {
                for (const std::string& spelling : program.spellings) {
                    const std::string word = spelling + bare;
                    // The command's own options as typed are read as options.
                    if (at->optionNames.contains(word)) continue;
                    const Words line = Line(*at, word, how);
                    SCOPED_TRACE(at->name + " " + ::testing::PrintToString(line));
                    const auto parse = cmdline::Parser::Parse(*tree.Root, line);
                    ASSERT_FALSE(parse.UnmatchedWords().empty());
                    const auto& unmatched = parse.UnmatchedWords().front();
                    EXPECT_EQ(unmatched.Text, word);
                    EXPECT_TRUE(unmatched.Among == at->option && unmatched.In == at->argument);
                    EXPECT_EQ(UsageRefusal::Of(parse).Message, cmdline::Parser::Unrecognized(word));
                    const auto fix = Paging::AsWritten(parse);
                    EXPECT_EQ(fix.has_value(), hasForm);
                    // Bash reads one fix of each name, its spelling turning from name to name.
                    if (fix && spelling == program.spellings[turn % program.spellings.size()])
                        fixes.Add(*at, word, fix->Command);
                }
                ++turn;
            }
        }
    }
    fixes.ExpectEachGivesIt(*tree.Root);
}

// After each list's last value: an option's name of the program that the command lacks, in every
// spelling of its dashes, and a long option misspelt after a typographic dash, are refused there,
// with the line that gives them as written where the list takes them so (which pastes and gives the
// list the word); the help's words stand where an option may, and are the help. Each row's line
// runs whole once, with another spelling from row to row, against one hub that is sent nothing.
TEST(MistypedOptions, AnOptionsNameByAnyDashIsRefusedAfterEveryListsValue) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const ProgramNames program(*tree.Root);
    const auto lists = ListsOf(*tree.Root);
    const cmdline::Action* help = nullptr;
    for (const auto& option : tree.Root->Options())
        if (cmdline::IsHelpOption(*option)) help = option->GetAction().get();
    RowWorld world({}, "p");
    Fixes fixes;
    std::size_t row = 0;
    for (const ListRow& listRow : Rows()) {
        SCOPED_TRACE(listRow.name);
        const auto found = lists.find(listRow.name);
        ASSERT_NE(found, lists.end());
        const PlaceOf& list = found->second;
        // A name of the program's options that names none of the command's.
        std::string other;
        for (const std::string& bare : program.all) {
            if (bare.size() < 2) continue;
            bool own = false;
            for (const auto& [name, option] : list.optionNames) own = own || Bare(name) == bare;
            if (!own) {
                other = bare;
                break;
            }
        }
        ASSERT_FALSE(other.empty());
        Words slips;
        for (const std::string& spelling : program.spellings) slips.push_back(spelling + other);
        const Words typographic = TypographicSlips();
        slips.insert(slips.end(), typographic.begin(), typographic.end());
        const bool hasForm = list.Kind() != cmdline::Place::Number;
        const std::string whole = slips[row++ % program.spellings.size()];
        for (const std::string& slip : slips) {
            Words words = listRow.words;
            words.push_back(slip);
            SCOPED_TRACE(::testing::PrintToString(words));
            const auto parse = cmdline::Parser::Parse(*tree.Root, words);
            ASSERT_EQ(parse.UnmatchedWords().size(), 1u) << ::testing::PrintToString(Messages(parse));
            const auto& unmatched = parse.UnmatchedWords().front();
            EXPECT_EQ(unmatched.Text, slip);
            EXPECT_TRUE(unmatched.Among == list.option && unmatched.In == list.argument);
            EXPECT_EQ(UsageRefusal::Of(parse).Message, cmdline::Parser::Unrecognized(slip));
            const auto fix = Paging::AsWritten(parse);
            EXPECT_EQ(fix.has_value(), hasForm);
            if (fix) fixes.Add(list, slip, fix->Command);
            if (slip != whole) continue;
            world.Fresh();
            const auto run = world.Run(words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: " + cmdline::Parser::Unrecognized(slip))) << run.Error;
            EXPECT_EQ(world.Hub().Requests().size(), 0u);
        }
        for (const std::string& word : kHelpWords) {
            Words words = listRow.words;
            words.push_back(word);
            EXPECT_EQ(cmdline::Parser::Parse(*tree.Root, words).GetAction(), help) << word;
        }
    }
    fixes.ExpectEachGivesIt(*tree.Root);
}

// The help's words where a value is due (an option's first value, an argument of free text or a
// number after an argument word) are that value's slip in every place of the tree: refused as the
// option's name they are, with exit 2, and nothing sent; standing where an option may (after a
// command's arguments, right after the command, whatever its first argument), each is the help,
// which prints the command's help and ends with 0, so the line every usage refusal suggests works.
// Each command runs whole once refused and, every few commands, once as the help, the words turning
// from one to the next, on one hub.
TEST(MistypedOptions, TheHelpRunsOnlyWhereAnOptionMayStand) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const cmdline::Action* help = nullptr;
    for (const auto& option : tree.Root->Options())
        if (cmdline::IsHelpOption(*option)) help = option->GetAction().get();
    ASSERT_NE(help, nullptr);
    RowWorld world({}, "p");
    std::set<const cmdline::Command*> refusedWhole;
    std::size_t turn = 0;
    for (const PlaceOf& at : PlacesOf(*tree.Root)) {
        if (!HelpIsASlip(at)) continue;
        for (const std::string& word : kHelpWords) {
            const Words line = Line(at, word);
            SCOPED_TRACE(at.name + " " + ::testing::PrintToString(line));
            const auto parse = cmdline::Parser::Parse(*tree.Root, line);
            EXPECT_NE(parse.GetAction(), help);
            ASSERT_FALSE(parse.UnmatchedWords().empty());
            EXPECT_EQ(parse.UnmatchedWords().front().Text, word);
            EXPECT_TRUE(parse.UnmatchedWords().front().Among == at.option &&
                        parse.UnmatchedWords().front().In == at.argument);
            if (word != kHelpWords[turn % kHelpWords.size()] || !refusedWhole.insert(at.command).second)
                continue;
            ++turn;
            world.Fresh();
            const auto run = world.Run(line);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: " + cmdline::Parser::Unrecognized(word))) << run.Error;
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(world.Hub().Requests().size(), 0u);
        }
    }
    EXPECT_GT(refusedWhole.size(), 100u);

    // Where an option may stand: after the arguments the command needs, and right after the command.
    std::set<const cmdline::Command*> commands;
    std::size_t helped = 0;
    for (const PlaceOf& at : PlacesOf(*tree.Root)) {
        if (!at.own || !commands.insert(at.command).second) continue;
        Words filled = at.path;
        const auto& arguments = at.command->Arguments();
        for (const auto& argument : arguments)
            if (argument->Arity().Min > 0) filled.push_back(Good(argument->GetPlace()));
        std::vector<Words> lines;
        for (const std::string& word : kHelpWords) {
            Words line = filled;
            line.push_back(word);
            lines.push_back(std::move(line));
            if (!arguments.empty()) {
                Words first = at.path;
                first.push_back(word);
                lines.push_back(std::move(first));
            }
        }
        for (const Words& line : lines) {
            SCOPED_TRACE(::testing::PrintToString(line));
            EXPECT_EQ(cmdline::Parser::Parse(*tree.Root, line).GetAction(), help);
        }
        if (commands.size() % 8 != 1) continue;
        const Words& line = lines[commands.size() % lines.size()];
        SCOPED_TRACE(::testing::PrintToString(line));
        world.Fresh();
        const auto run = world.Run(line);
        ++helped;
        EXPECT_EQ(run.ExitCode, ExitCodes::kSuccess);
        EXPECT_TRUE(run.Out.starts_with("Description:\n")) << run.Out;
        EXPECT_EQ(world.Hub().Requests().size(), 0u);
    }
    EXPECT_GT(helped, 20u);
}

// The slips of lines pasted from documents and chat, each run whole on a hub that answers the
// command's reads and takes every write: an option typed with a typographic dash in a name's place,
// after a list's first value, or misspelt after --reason; the help's words where a value is due; a
// Camel setting that isn't KEY=VALUE. Each is refused with exit 2 before the first request, and
// nothing is written where a dry run was typed; no folder is made for a slip in a folder's place.
TEST(MistypedOptions, ALinePastedFromADocumentWritesNothing) {
    const std::string en = "\xE2\x80\x93", em = "\xE2\x80\x94";
    struct Case {
        const char* row;  // the writing row whose reads the hub answers
        Words words;
        std::string refused;  // the word named; empty: the first line of the error
        std::string error = {};
    } const cases[] = {
        {"settings set",
         {"settings", "set", "--remove-hub-certificate", "v1", em + "dry-run"},
         em + "dry-run",
         "error: Unrecognized command or argument '" + em + "dry-run'.\n" + "       To use '" + em +
             "dry-run' as the option --dry-run, run:\n" +
             "         duvran settings set --remove-hub-certificate v1 --dry-run\n" + "       To give '" +
             em + "dry-run' as a value of --remove-hub-certificate, join it to the flag " + "with '=':\n" +
             "         duvran settings set --remove-hub-certificate v1 \"--remove-hub-certificate=" + em +
             "dry-run\"\n" + "       To see options, run:\n" + "         duvran settings set --help\n"},
        // An option's name after one hyphen is no bundle of the command's letters ("-d ry-run").
        {"agent credentials", {"agent", "credentials", "a1", "-dry-run", "-y"}, "-dry-run"},
        {"agent enrol",
         {"agent", "enrol", "edge", "--host", "linux-compose", "--capabilities", "environment=dev",
          "-dry-run"},
         "-dry-run"},
        {"deploy",
         {"deploy", "shop/orders", "--env", "dev", "--version", "1.2.0", "--no-wait", "-force", "-y"},
         "-force"},
        // Nor with a value joined to it, which no Java option is.
        {"settings set",
         {"settings", "set", "--launch-jvm-option", "-Xmx1g", "-dry-run=true", "-y"},
         "-dry-run=true",
         "error: Unrecognized command or argument '-dry-run=true'.\n"
         "       To use '-dry-run=true' as the option --dry-run, run:\n"
         "         duvran settings set --launch-jvm-option -Xmx1g --dry-run=true -y\n"
         "       To give '-dry-run=true' as a value of --launch-jvm-option, join it to the flag with '=':\n"
         "         duvran settings set --launch-jvm-option -Xmx1g --launch-jvm-option=-dry-run=true\n"
         "       To see options, run:\n"
         "         duvran settings set --help\n"},
        {"deploy",
         {"deploy", "shop/hello", "--env", "dev", "--no-wait", "--unset", "FOO", en + "dry-run"},
         en + "dry-run"},
        {"api deploy",
         {"api", "deploy", "shop/orders@1.0.0", "--env", "dev", "--unset", "K", em + "dry-run", "-y"},
         em + "dry-run"},
        {"create project",
         {"create", "project", "shop2", "--label", "team=x", em + "dry-run"},
         em + "dry-run"},
        {"user reset-totp", {"user", "reset-totp", em + "o"}, em + "o"},
        {"undeploy",
         {"undeploy", "shop/hello", "--env", "dev", "--reason", en + "dryrun", "-y"},
         en + "dryrun"},
        {"undeploy", {"undeploy", "shop/hello", "--env", "dev", "--reason", "-h", "-y"}, "-h"},
        {"variable set", {"variable", "set", "shop/X", "/h"}, "/h"},
        {"variable set", {"variable", "set", "shop/X", "--help"}, "--help"},
        {"create project",
         {"create", "project", "---"},
         "---",
         "error: Unrecognized command or argument '---'.\n"
         "       To give '---' as <name>, put it after '--':\n"
         "         duvran create project -- ---\n"
         "       To see options, run:\n"
         "         duvran create project --help\n"},
        {"env set",
         {"env", "set", "dev", "--launch-property", "bad"},
         "",
         "error: 'bad' isn't KEY=VALUE. Write --launch-property as a Camel setting and its value, such as "
         "camel.main.shutdownTimeout=90.\n"},
    };
    const auto rows = WritingCommands();
    const auto rowNamed = [&rows](std::string_view name) -> const WritingCommand& {
        for (const WritingCommand& row : rows)
            if (name == row.name) return row;
        throw std::logic_error(std::string(name));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const auto [run, writes, sent] = RunWritingRow(rowNamed(c.row), c.words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
        EXPECT_EQ(run.Out.find("Usage:"), std::string::npos) << run.Out;
        EXPECT_EQ(sent, std::vector<std::string>{});
        if (!c.refused.empty()) {
            EXPECT_TRUE(run.Error.starts_with("error: " + cmdline::Parser::Unrecognized(c.refused) + "\n"))
                << run.Error;
        }
        if (!c.error.empty()) {
            EXPECT_EQ(run.Error, c.error);
        }
    }

    // The line shown creates the project of that name; the dry run typed as an option writes nothing.
    EXPECT_EQ(RunWritingRow(rowNamed("create project"), {"create", "project", "--", "---"}).sent,
              std::vector<std::string>{"PUT /api/v1/projects/---"});
    const auto dry = RunWritingRow(rowNamed("settings set"),
                                   {"settings", "set", "--remove-hub-certificate", "v1", "--dry-run"});
    EXPECT_EQ(dry.run.ExitCode, ExitCodes::kSuccess) << dry.run.Error;
    EXPECT_NE((dry.run.Out + dry.run.Error).find("Nothing was written: dry run."), std::string::npos)
        << dry.run.Out << dry.run.Error;
    EXPECT_TRUE(dry.writes.empty()) << ::testing::PrintToString(dry.sent);

    // A folder's place makes no folder of a slip, nor of a typographic dash before a number, as a
    // hyphen makes none.
    for (const std::string& folder : {en + "no-headers", em + "5", em}) {
        SCOPED_TRACE(folder);
        TestHub hub;
        TestShell shell;
        OnHub(shell, hub, "shop");
        const auto pulled = shell.Run({"kamelets", "pull", folder, "--project", "shop"});
        EXPECT_EQ(pulled.ExitCode, ExitCodes::kUsage) << pulled.Error;
        EXPECT_TRUE(pulled.Error.starts_with("error: " + cmdline::Parser::Unrecognized(folder) + "\n"))
            << pulled.Error;
        EXPECT_EQ(Sent(hub), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(shell.WorkingDirectory()) / folder));
    }
}

// A word of one hyphen that names an option of the program is that option's slip wherever it stands,
// never the command's first letter with the rest of the word as its value ("-limit" is no labels
// "imit", "-output" no format "utput"); nothing is sent. A word of the command's letters that names
// no option is read by them as before, and a value that only begins so is the value.
TEST(MistypedOptions, AnOptionsNameAfterOneHyphenIsNoBundle) {
    for (const Words& words : std::vector<Words>{
             {"get", "integrations", "--project", "shop", "-limit", "5"},
             {"get", "integrations", "-outcome"},
             {"get", "integrations", "-offline"},
             {"get", "integrations", "-output"},
             {"get", "integrations", "-output=json"},
             {"get", "integrations", "-project=shop"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const std::string slip = *std::find_if(words.begin() + 2, words.end(), [](const std::string& word) {
            return word.starts_with("-") && !word.starts_with("--");
        });
        ExpectRefused(words, slip);
    }

    TestShell shell;
    const auto tree = CommandTree::Build(shell.Shell());
    const auto& common = tree.Options->Common;
    const struct {
        Words words;
        std::optional<std::string> output;
        bool quiet;
        bool yes;
    } taken[] = {
        {{"get", "integrations", "--project", "shop", "-ojson"}, "json", false, false},
        {{"get", "integrations", "--project", "shop", "-qoyaml"}, "yaml", true, false},
        {{"undeploy", "shop/hello", "--env", "dev", "-qy"}, std::nullopt, true, true},
        {{"undeploy", "shop/hello", "--env", "dev", "-yojson"}, "json", false, true},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        const auto parse = cmdline::Parser::Parse(*tree.Root, c.words);
        EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        EXPECT_EQ(CommonOptions::Read(parse, *common.Output), c.output);
        EXPECT_EQ(CommonOptions::Read(parse, *common.Quiet), c.quiet);
        EXPECT_EQ(CommonOptions::Read(parse, *common.Yes), c.yes);
    }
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
                                          "       To give '--dryrun' as the value of --reason, join it to "
                                          "the flag with '=':\n"))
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

// Every command that writes and may ask first, typed with its confirmation and a dry run slipped in
// by a dash as documents print it, one hyphen, or a value joined: refused with exit 2, nothing sent,
// and no way on shown writes what the user did not plainly ask for. Where the command has the dry
// run, the first is the slip read as that option in its own spelling, the rest of the line kept,
// which run writes nothing; the line that gives the word as written never holds the confirmation,
// so the command asks before it writes. Each row runs whole, its slip's spelling turning from row to
// row; bash reads every line shown.
TEST(MistypedOptions, AWayOnFromASlipNeverSkipsTheQuestion) {
    TestShell treeShell;
    const auto tree = CommandTree::Build(treeShell.Shell());
    const auto& common = tree.Options->Common;
    const std::string em = "\xE2\x80\x94", en = "\xE2\x80\x93", minus = "\xE2\x88\x92";
    const Words slips = {em + "dry-run",  "-dry-run",          en + "dry-run=true", minus + minus + "dry-run",
                         "-dry-run=true", "-" + em + "dry-run"};
    struct Shown {
        const WritingCommand* row;
        Fix fix;
        std::optional<Words> asOption;  // the line typed with the slip as the option
    };
    std::vector<Shown> shown;
    std::set<std::string> rows;
    std::size_t turn = 0;
    std::size_t asking = 0;
    const auto all = WritingCommands();
    for (const WritingCommand& row : all) {
        if (!rows.insert(row.name).second) continue;
        const auto good = cmdline::Parser::Parse(*tree.Root, row.words);
        const auto& command = good.Innermost().GetCommand();
        if (!command.HasOption(*common.Yes)) continue;
        ++asking;
        const std::string slip = slips[turn++ % slips.size()];
        // The slip after the row's words, and in place of a reason.
        for (const Words& more : {Words{slip}, Words{"--reason", slip}}) {
            const auto doubleDash = std::find(row.words.begin(), row.words.end(), "--");
            Words words(row.words.begin(), doubleDash);
            if (good.Find(*common.Yes) == nullptr) words.emplace_back("-y");
            words.insert(words.end(), more.begin(), more.end());
            words.insert(words.end(), doubleDash, row.words.end());
            SCOPED_TRACE(::testing::PrintToString(words));
            const auto [run, writes, sent] = RunWritingRow(row, words);
            EXPECT_EQ(run.ExitCode, ExitCodes::kUsage) << run.Error;
            EXPECT_TRUE(run.Error.starts_with("error: " + cmdline::Parser::Unrecognized(slip) + "\n"))
                << run.Error;
            EXPECT_EQ(sent, std::vector<std::string>{});

            // The slip as the option it names, where the command has it and the line so read runs.
            std::optional<Words> asOption;
            if (command.HasOption(*common.DryRun)) {
                Words replaced = words;
                const std::string rest = slip.substr(std::min(slip.size(), slip.find('=')));
                *std::find(replaced.begin(), replaced.end(), slip) = "--dry-run" + rest;
                if (RunsAsItReads(*tree.Root, replaced)) asOption = std::move(replaced);
            }
            const std::vector<Fix> fixes = FixesOf(run.Error);
            ASSERT_FALSE(fixes.empty()) << run.Error;
            std::size_t next = 0;
            if (asOption) {
                ASSERT_GT(fixes.size(), 1u) << run.Error;
                EXPECT_EQ(fixes[0].LeadIn, "To use '" + slip + "' as the option --dry-run, run:")
                    << run.Error;
                shown.push_back({&row, fixes[next++], asOption});
            }
            // As the reason, the line that gives it as the reason is shown.
            if (more.size() > 1) {
                EXPECT_EQ(fixes.size(), next + 2) << run.Error;
            }
            for (; next + 1 < fixes.size(); ++next) {
                EXPECT_TRUE(fixes[next].LeadIn.starts_with("To give '" + slip + "' as ")) << run.Error;
                shown.push_back({&row, fixes[next], std::nullopt});
            }
        }
    }
    EXPECT_GT(asking, 50u);

    std::vector<std::string> lines;
    for (const Shown& each : shown) lines.push_back(each.fix.Command);
    const auto read = testing::BashWordsOfEach(lines);
    ASSERT_EQ(read.size(), shown.size());
    std::size_t asOptions = 0;
    std::size_t asWritten = 0;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const Shown& each = shown[index];
        SCOPED_TRACE(each.fix.LeadIn + " " + each.fix.Command);
        const auto parse = cmdline::Parser::Parse(*tree.Root, read[index]);
        EXPECT_EQ(Messages(parse), std::vector<std::string>{});
        if (each.asOption) {
            // The user's line with the dry run they typed: it writes nothing.
            ++asOptions;
            EXPECT_EQ(read[index], *each.asOption);
            const auto dry = RunWritingRow(*each.row, read[index]);
            for (const auto& request : dry.writes)
                EXPECT_NE(request.target.find("dryRun=true"), std::string::npos)
                    << request.method << " " << request.target;
            continue;
        }
        // The word given as written, and the command asks before it writes.
        ++asWritten;
        EXPECT_EQ(parse.Find(*common.Yes), nullptr);
    }
    EXPECT_GT(asOptions, 10u);
    EXPECT_GE(asWritten, asking);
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
              "       To give '--dry-run' as one of <integrations>, put it after '--':\n"
              "         duvran undeploy hello --env dev -- --dry-run\n"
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
         "       To give '--dry-run' as a value of --launch-jvm-option, join it to the flag with '=':\n"
         "         duvran env set dev --launch-jvm-option -Xmx1g --launch-jvm-option=--dry-run\n"
         "       To see options, run:\n"
         "         duvran env set --help\n"},
        {{"--launch-jvm-option", "--enable-preview", "-y"},
         "error: Unrecognized command or argument '--enable-preview'.\n"
         "       To give '--enable-preview' as a value of --launch-jvm-option, join it to the flag with "
         "'=':\n"
         "         duvran env set dev --launch-jvm-option=--enable-preview\n"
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
         "       To give '--dryrun' as the value of --reason, join it to the flag with '=':\n"
         "         duvran deploy hello --env dev --reason=--dryrun\n"
         "       To see options, run:\n"
         "         duvran deploy --help\n"},
        {{"undeploy", "hello", "--env", "dev", "--reason", "--dry-run", "-y"},
         "error: Unrecognized command or argument '--dry-run'.\n"
         "       To give '--dry-run' as the value of --reason, join it to the flag with '=':\n"
         "         duvran undeploy hello --env dev --reason=--dry-run\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
        {{"project", "create", "a", "--display-name", "--no-such"},
         "error: Unrecognized command or argument '--no-such'.\n"
         "       To give '--no-such' as the value of --display-name, join it to the flag with '=':\n"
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
         "       To give '-dry-run' as the value of --reason, join it to the flag with '=':\n"
         "         duvran undeploy hello --env dev --reason=-dry-run\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
        {{"env", "set", "dev", "--launch-jvm-option", "-Xmx1g", enDash + "dry-run", "-y"},
         "error: Unrecognized command or argument '" + enDash +
             "dry-run'.\n"
             "       To give '" +
             enDash +
             "dry-run' as a value of --launch-jvm-option, join it to the flag with '=':\n"
             "         duvran env set dev --launch-jvm-option -Xmx1g \"--launch-jvm-option=" +
             enDash +
             "dry-run\"\n"
             "       To see options, run:\n"
             "         duvran env set --help\n"},
        {{"variable", "set", "p/x", "-yes"},
         "error: Unrecognized command or argument '-yes'.\n"
         "       To give '-yes' as <value>, put it after '--':\n"
         "         duvran variable set p/x -- -yes\n"
         "       To see options, run:\n"
         "         duvran variable set --help\n"},
        // Where a name is due it is no name either; the line that gives it as a name says so.
        {{"undeploy", "hello", "-dry-run", "-y"},
         "error: Unrecognized command or argument '-dry-run'.\n"
         "       To give '-dry-run' as one of <integrations>, put it after '--':\n"
         "         duvran undeploy hello -- -dry-run\n"
         "       To see options, run:\n"
         "         duvran undeploy --help\n"},
    };
    for (const std::string dash : {"\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\x90", "\xE2\x88\x92"}) {
        cases.push_back({{"deploy", "hello", "--env", "dev", "--no-wait", "--reason", dash + "dry-run"},
                         "error: Unrecognized command or argument '" + dash +
                             "dry-run'.\n"
                             "       To give '" +
                             dash +
                             "dry-run' as the value of --reason, join it to the flag with '=':\n"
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
         "       To give '-x' as <name>, put it after '--':\n"
         "         duvran project create -- -x\n"
         "       To see options, run:\n"
         "         duvran project create --help\n"},
        {{"user", "create", "-bob@example.com"},
         "error: Unrecognized command or argument '-bob@example.com'.\n"
         "       To give '-bob@example.com' as <email>, put it after '--':\n"
         "         duvran user create -- \"-bob@example.com\"\n"
         "       To see options, run:\n"
         "         duvran user create --help\n"},
        {{"project", "create", "-hotfix", "--display-name", "Hot fix"},
         "error: Unrecognized command or argument '-hotfix'.\n"
         "       To give '-hotfix' as <name>, put it after '--':\n"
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
        const auto [run, writes, sent] =
            RunWritingRow(*variableSet, {"variable", "set", "shop/FLAG", value},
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
              "       To give '-x.yaml' as a value of --file, join it to the flag with '=':\n"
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
    for (const std::string& bundle : BundlesOf(at))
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

// A value the option can't take has no line that gives it as written: the fix would paste into
// the option's own refusal.
TEST(MistypedOptions, AFormatThatIsNoneHasNoLineThatGivesIt) {
    const std::string em = "\xE2\x80\x94";
    for (const Words& words :
         {Words{"get", "projects", "-o", em + "json"}, Words{"get", "projects", "-o", "--json"}}) {
        ExpectRefusal(words, "error: Unrecognized command or argument '" + words.back() +
                                 "'.\n"
                                 "       To see options, run:\n"
                                 "         duvran get projects --help\n");
    }
}

}  // namespace
}  // namespace duvran::cli
