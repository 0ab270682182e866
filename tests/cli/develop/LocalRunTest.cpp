// dev run whole against the test hub and a fake launcher made by the test (a shell script that keeps
// its words, working directory, properties file and kamelet listing, then exits with a set code):
// the requests, the launcher's words and printed line, the properties file with and without
// secrets, the launcher's lookup, the offline fixes, the Camel version checks, the cluster jar and
// the real routes of the corpus. No run leaves its temporary folder behind.
#include "cli/develop/LocalRun.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/kit/CommandsOnHub.h"
#include "support/Corpus.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

namespace fs = std::filesystem;
using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

// Routes of the three requests an ordinary run makes, in this order: the Camel versions on offer,
// the project's kamelets, then the configuration.
constexpr std::string_view kLines = "/api/v1/camel-lines";
constexpr std::string_view kKamelets = "/api/v1/projects/shop/kamelets/_local";
// The configuration of orders in dev. A run adds the placeholder names it found as a query, such
// as "?name=db.url".
constexpr std::string_view kConfiguration =
    "/api/v1/environments/dev/projects/shop/deployments/orders/configuration";

// Stands in for the camel command. It copies the properties file and lists the kamelets while it
// runs, because the run's folder is gone by the time a test can look. 'words' is emptied at each
// start and holds the latest one, one word a line, while 'starts' grows by a line each time and so
// counts them. Only the joined form --properties=<path> is recognised, not a path given as a word
// of its own.
constexpr std::string_view kFake = R"(#!/bin/sh
out="$FAKE_OUT"
: > "$out/words"
echo started >> "$out/starts"
for w in "$@"; do
  printf '%s\n' "$w" >> "$out/words"
  case "$w" in
    --properties=*) cp "${w#--properties=}" "$out/properties" ;;
    --local-kamelet-dir=*) ls "${w#--local-kamelet-dir=}" > "$out/kamelets" ;;
  esac
done
pwd > "$out/cwd"
exit "${FAKE_CODE:-0}"
)";

// Splits at line breaks. The last line counts with or without its break, and blank lines in
// between are kept: "a\n\nb\n" gives "a", "" and "b". Empty text gives no lines, so a caller must
// check before taking the first or last.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Body of the versions reply. The first argument is one or more results of Line joined by commas,
// the second a bare version number.
std::string LinesBody(std::string_view versions, std::string_view fallback) {
    return R"({"lines":[)" + std::string(versions) + R"(],"default":")" + std::string(fallback) + R"("})";
}

// The kamelets version is 4.8.1 whatever the Camel version is, so that with 4.8.0 a test can tell
// which of the two ended up in which launcher word.
std::string Line(std::string_view version) {
    return R"({"version":")" + std::string(version) + R"(","kameletsVersion":"4.8.1","javaMin":17})";
}

// A working directory with one integration, and a hub that answers for versions and kamelets. Two
// things are left to each test: the configuration reply, and whether a launcher can be found.
// FAKE_CODE is 3, so a run that ends with 3 has reached the fake launcher and passed its code on.
struct OnDevRun {
    explicit OnDevRun(const std::string& lines = LinesBody(Line("4.8.0"), "4.8.0")) {
        fs::create_directories(out.Path() + "/bin");
        launcher = out.Write("bin/fake-camel", kFake);
        // The script is written as plain text and needs the execute bit before it can be started.
        fs::permissions(launcher, fs::perms::owner_all);
        fs::create_directories(temporary.Path());
        // PATH keeps the system's folders for the script's own cp and ls, and leaves out the
        // folder that holds the fakes. TMPDIR points at a folder of the test's own, so what a run
        // leaves there can be seen.
        shell.Variable("PATH", "/usr/bin:/bin")
            .Variable("TMPDIR", temporary.Path())
            .Variable("FAKE_OUT", out.Path())
            .Variable("FAKE_CODE", "3");
        OnHub(shell, hub, "shop");
        shell.WriteFile("orders/integration.yaml", "name: orders\n");
        // The {{db.url}} placeholder is the reason a run asks for the configuration with
        // "?name=db.url".
        shell.WriteFile(
            "orders/orders.camel.yaml",
            "- from:\n    uri: timer:tick\n    steps:\n      - to: \"sql:select 1?dataSource={{db.url}}\"\n");
        hub.On("GET", std::string(kLines), HubReply::Json(200, lines));
        hub.On("GET", std::string(kKamelets),
               HubReply::Json(200, R"({"items":[{"name":"my-source","source":"project","yaml":"a: 1\n"}]})"));
    }
    // Names the fake in DUVRAN_CAMEL_CLI. It is a separate step so that the lookup tests can leave
    // the variable unset or point it elsewhere.
    OnDevRun& Launcher() {
        shell.Variable("DUVRAN_CAMEL_CLI", launcher);
        return *this;
    }
    // Stubs the configuration for one exact query. The entries are JSON objects pasted as they
    // are; an empty string means the hub knows no value.
    void Configuration(std::string query, std::string entries) {
        hub.On("GET", std::string(kConfiguration) + query,
               HubReply::Json(200, R"({"entries":[)" + entries + "]}"));
    }
    // Reads one of the files the fake launcher kept: words, starts, properties, kamelets or cwd.
    std::string Read(std::string_view name) const { return testing::ReadFile(out / name); }
    // True when a run's own folder is still in the temporary folder. Secrets may have been written
    // there, so tests ask this after failed runs as well.
    bool LeftFolders() const {
        for (const auto& entry : fs::directory_iterator(temporary.Path())) {
            if (entry.path().filename().string().starts_with("duvran-dev-run-")) return true;
        }
        return false;
    }

    // The constructor's body uses these four, which are built before it runs; launcher is then
    // filled in with the path of the written script.
    TestHub hub;
    TestShell shell;
    testing::TempDir out;
    testing::TempDir temporary;
    std::string launcher;
};

TEST(LocalRun, RunsTheDirectoryWithTheLaunchersWordsAndEndsWithItsCode) {
    OnDevRun on;
    on.Launcher();
    // One plain value that begins with a space, to see it escaped, and one secret, which must stay
    // out because --with-secrets isn't given.
    on.Configuration("?name=db.url", R"({"name":"db.url","value":" a","secret":false,"source":"variable:dev"},
                                         {"name":"api.key","secret":true,"source":"secret:dev"})");
    auto run = on.shell.Run({"dev", "run", "./orders", "--env", "dev", "--project", "shop", "--reload"});
    EXPECT_EQ(run.ExitCode, 3) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET " + std::string(kLines), "GET " + std::string(kKamelets),
                                        "GET " + std::string(kConfiguration) + "?name=db.url"}));
    const auto words = LinesOf(on.Read("words"));
    // Stops here on another count, since the words are read by position below.
    ASSERT_EQ(words.size(), 7u);
    EXPECT_EQ(words[0], "run");
    EXPECT_EQ(words[1], "orders.camel.yaml");
    // The path is given relative to the integration's directory, where the launcher is started,
    // and so begins with a step up.
    EXPECT_TRUE(words[2].starts_with("--properties=../")) << words[2];
    EXPECT_TRUE(words[2].ends_with("/duvran-dev-run.properties")) << words[2];
    EXPECT_EQ(words[3], "--camel-version=4.8.0");
    // Taken from the chosen line's kameletsVersion, not from its Camel version.
    EXPECT_EQ(words[4], "--kamelets-version=4.8.1");
    EXPECT_TRUE(words[5].starts_with("--local-kamelet-dir=../")) << words[5];
    // The run's own --reload reaches the launcher as --dev.
    EXPECT_EQ(words[6], "--dev");
    EXPECT_EQ(on.Read("cwd"), on.shell.WorkingDirectory() + "/orders\n");
    EXPECT_EQ(on.Read("kamelets"), "my-source.kamelet.yaml\n");
    const auto lines = LinesOf(run.Out);
    ASSERT_FALSE(lines.empty());
    // The command is the last line of the output, as the fake prints nothing itself. It shows the
    // launcher's path and then the words it was given.
    EXPECT_TRUE(lines.back().starts_with(on.launcher + " run orders.camel.yaml ")) << lines.back();
    // A word with an equals sign is printed in quotes, though the launcher gets it without them.
    EXPECT_NE(lines.back().find(" \"--camel-version=4.8.0\" "), std::string::npos) << lines.back();

    const auto properties = LinesOf(on.Read("properties"));
    // Five properties of the platform's own, then the one plain value the hub gave.
    ASSERT_EQ(properties.size(), 6u);
    EXPECT_EQ(properties[0], "duvran.environment=dev");
    EXPECT_EQ(properties[1], "duvran.project=shop");
    EXPECT_EQ(properties[2], "duvran.integration=orders");
    // The uid isn't known beforehand, so only its length of 26 characters is checked.
    EXPECT_EQ(properties[3].size(), std::string("duvran.integration.uid=").size() + 26);
    EXPECT_EQ(properties[4],
              "camel.beans.duvranIdempotent=#class:org.apache.camel.support.processor.idempotent."
              "MemoryIdempotentRepository");
    // In a properties file the blanks before a value are dropped when it is read, so the leading
    // space of " a" has to be written with a backslash.
    EXPECT_EQ(properties[5], "db.url=\\ a");
    EXPECT_EQ(on.Read("properties").find("api.key"), std::string::npos);
    EXPECT_FALSE(on.LeftFolders());
}

// A local run takes the project as run does: integration.yaml's own first, resolved near the
// directory when it names none, refused only when neither gives one; the target line names the
// project the requests go to.
TEST(LocalRun, TheProjectIsTakenAsRunTakesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string manifest;
        // 3 is the fake launcher's code, so the run went through; 2 is the refusal when no project
        // is found.
        int exitCode;
        std::string target;  // after the server
    };
    const Case cases[] = {
        {"named only in integration.yaml",
         {"dev", "run", "orders", "--env", "dev"},
         "name: orders\nproject: shop\n",
         3,
         ", project shop (document), environment dev (--env)"},
        {"named only in integration.yaml, run --local",
         {"run", "orders", "--local", "--env", "dev"},
         "name: orders\nproject: shop\n",
         3,
         ", project shop (document), environment dev (--env)"},
        {"integration.yaml over --project",
         {"dev", "run", "orders", "--env", "dev", "--project", "other"},
         "name: orders\nproject: shop\n",
         3,
         ", project shop (document), environment dev (--env)"},
        {"--project where integration.yaml names none",
         {"dev", "run", "orders", "--env", "dev", "--project", "shop"},
         "name: orders\n",
         3,
         ", project shop (--project), environment dev (--env)"},
        {"named nowhere", {"dev", "run", "orders", "--env", "dev"}, "name: orders\n", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        // Takes the place of the context set up by OnDevRun, whose project shop would otherwise
        // hide the case where none is named.
        OnHub(on.shell, on.hub);  // a context without a project
        on.Launcher();
        on.shell.WriteFile("orders/integration.yaml", c.manifest);
        on.Configuration("?name=db.url", "");
        auto run = on.shell.Run(c.words);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        // The refusal comes before the first request. There is no launcher output to look at, so
        // the remaining checks are passed over.
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.Error.starts_with("error: No project is set.\n")) << run.Error;
            EXPECT_TRUE(Sent(on.hub).empty());
            continue;
        }
        EXPECT_TRUE(run.Out.starts_with("Target: " + on.hub.Url() + c.target + "\n")) << run.Out;
        // The target line is only text; this shows that the requests really go to shop, also when
        // --project says other.
        EXPECT_EQ(Sent(on.hub),
                  (std::vector<std::string>{"GET " + std::string(kLines), "GET " + std::string(kKamelets),
                                            "GET " + std::string(kConfiguration) + "?name=db.url"}));
        EXPECT_NE(on.Read("properties").find("duvran.project=shop\n"), std::string::npos);
    }
}

TEST(LocalRun, OnlyASecretFlagSetTrueMakesASecret) {
    // A flag the hub left null says no secret: the value in the reply is passed on as a plain
    // variable, with --with-secrets or without, and no secret's route is asked for it. A flag set
    // true is revealed only with --with-secrets.
    struct Case {
        const char* name;
        // Pasted into the reply as bare JSON, so it can be null as well as true or false.
        const char* flag;
        bool withSecrets;
        bool revealed;
        std::optional<std::string> line;  // in the properties file
    } const cases[] = {
        {"null, without --with-secrets", "null", false, false, "db.url=x"},
        {"null, with --with-secrets", "null", true, false, "db.url=x"},
        {"false", "false", true, false, "db.url=x"},
        {"true, without --with-secrets", "true", false, false, std::nullopt},
        {"true, with --with-secrets", "true", true, true, "db.url=hunter2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        on.Launcher();
        on.Configuration("?name=db.url", std::string(R"({"name":"db.url","value":"x","secret":)") + c.flag +
                                             R"(,"source":"variable:dev"})");
        // Stubbed in each case, also where it mustn't be asked: a wrong request then shows up as a
        // reveal or as hunter2 in the file, not as some unrelated failure.
        on.hub.On("GET", "/api/v1/environments/dev/projects/shop/secrets/db.url/reveal",
                  HubReply::Json(200, R"({"value":"hunter2"})"));
        std::vector<std::string> words{"dev", "run", "orders", "--env", "dev"};
        if (c.withSecrets) words.push_back("--with-secrets");
        auto run = on.shell.Run(words);
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        bool revealed = false;
        for (const auto& sent : Sent(on.hub)) revealed = revealed || sent.find("/reveal") != std::string::npos;
        EXPECT_EQ(revealed, c.revealed);
        const auto properties = LinesOf(on.Read("properties"));
        // Looks for the name with whatever value, so a secret that mustn't be passed on is caught
        // even when its line holds the wrong text.
        const bool named = std::any_of(properties.begin(), properties.end(),
                                       [](const std::string& line) { return line.starts_with("db.url="); });
        EXPECT_EQ(named, c.line.has_value()) << on.Read("properties");
        if (c.line) {
            // In the last case the reply holds both x and the revealed hunter2, and the revealed
            // one must be the value written.
            EXPECT_NE(std::find(properties.begin(), properties.end(), *c.line), properties.end())
                << on.Read("properties");
        }
        EXPECT_FALSE(on.LeftFolders());
    }
}

TEST(LocalRun, FileSecretsAreRevealedOnlyWithWithSecrets) {
    // A secret marked as a file: the launcher is to be given the path of a file, not the value
    // itself.
    const std::string entry = R"({"name":"cert","secret":true,"file":true,"source":"secret:dev"})";
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::string revealed;  // the reveal's body; none asked when empty
        int exitCode;
        std::string error;
    } cases[] = {
        {"without the option", {}, "", 3, ""},
        {"with it", {"--with-secrets"}, R"({"value":"aGVsbG8="})", 3, ""},
        {"a value that isn't base64",
         {"--with-secrets"},
         R"({"value":"not base64!"})",
         8,
         "error: Secret 'cert' is stored as a file, but its value can't be read as file content.\n"
         "       Store it again with:\n"
         "         duvran secret set <project>/cert --from-file <path> --as-file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        on.Launcher();
        on.Configuration("?name=db.url", entry);
        on.hub.On("GET", "/api/v1/environments/dev/projects/shop/secrets/cert/reveal",
                  HubReply::Json(200, c.revealed.empty() ? "{}" : c.revealed));
        std::vector<std::string> arguments{"dev", "run", "orders", "--env", "dev"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        auto run = on.shell.Run(arguments);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        const auto sent = Sent(on.hub);
        // Versions, kamelets and configuration make three requests; the reveal is the fourth, and
        // it is sent in the failing case too.
        EXPECT_EQ(sent.size(), c.revealed.empty() ? 3u : 4u);
        // The value arrives but can't be decoded, and the run ends with 8, not with the launcher's
        // 3.
        if (c.exitCode == 8) {
            EXPECT_TRUE(run.Error.ends_with(c.error)) << run.Error;
        } else if (c.revealed.empty()) {
            EXPECT_EQ(on.Read("properties").find("cert"), std::string::npos);
        } else {
            // The entry follows the platform's own properties and is the only one, so it is the
            // last line. Its value is a path inside the run's folder, ending in the secret's name.
            const auto properties = LinesOf(on.Read("properties"));
            const std::string last = properties.back();
            ASSERT_TRUE(last.starts_with("cert=" + on.temporary.Path() + "/duvran-dev-run-")) << last;
            EXPECT_TRUE(last.ends_with("/secrets/cert")) << last;
        }
        // Holds for the undecodable secret too: a run that stops halfway must also remove its
        // folder.
        EXPECT_FALSE(on.LeftFolders());
    }
}

TEST(LocalRun, ProjectValuesTheIntegrationsPropertiesSetAreNotedAndLeftOut) {
    OnDevRun on;
    on.Launcher();
    // Sets two of the project's names, with b before a, and the platform's own idempotent bean.
    on.shell.WriteFile("orders/application.properties", "b=2\na=1\ncamel.beans.duvranIdempotent=#mine\n");
    // Besides a and b there is c, which nothing overrides, and a variable with the name of one of
    // the platform's own properties.
    on.Configuration("?name=db.url", R"({"name":"b","value":"x","source":"variable:dev"},
            {"name":"a","value":"y","source":"secret:default"},{"name":"c","value":"z","source":"variable:default"},
            {"name":"duvran.project","value":"mine","source":"integration-variable:dev"})");
    auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 3) << run.Error;
    // The note names the overridden values in sorted order, although both the file and the reply
    // have b first. The bean isn't mentioned, as it isn't one of the project's values.
    EXPECT_NE(run.Error.find("note: a and b in application.properties override the project's values.\n"),
              std::string::npos)
        << run.Error;
    const auto properties = LinesOf(on.Read("properties"));
    // Of the platform's five properties the bean gives way to the integration's own and
    // duvran.project to the hub's variable, which leaves three. With c and that variable there are
    // five lines, and the variable keeps its place among the hub's entries at the end.
    ASSERT_EQ(properties.size(), 5u);
    EXPECT_EQ(properties[0], "duvran.environment=dev");
    EXPECT_EQ(properties[1], "duvran.integration=orders");
    EXPECT_EQ(properties[3], "c=z");
    EXPECT_EQ(properties[4], "duvran.project=mine");
}

TEST(LocalRun, TheLauncherIsFoundByTheVariableThenJBang) {
    OnDevRun on;
    on.Configuration("?name=db.url", "");
    // The same script under the name jbang. DUVRAN_CAMEL_CLI stays unset in this test, so PATH is
    // what leads to it.
    const std::string jbang = on.out.Write("bin/jbang", kFake);
    fs::permissions(jbang, fs::perms::owner_all);
    on.shell.Variable("PATH", on.out.Path() + "/bin:/usr/bin:/bin");
    auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 3) << run.Error;
    const auto words = LinesOf(on.Read("words"));
    ASSERT_GE(words.size(), 4u);
    // JBang needs its own words first: its run, the launcher's version as a -D property, and the
    // alias of the Camel app. The second run is the first word for Camel itself.
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 4),
              (std::vector<std::string>{"run", "-Dcamel.jbang.version=4.8.0", "camel@apache/camel", "run"}));
    // The printed line says plain jbang, not the full path, and quotes the word with the equals
    // sign.
    EXPECT_TRUE(LinesOf(run.Out).back().starts_with(
        "jbang run \"-Dcamel.jbang.version=4.8.0\" camel@apache/camel run"))
        << run.Out;
}

TEST(LocalRun, AVariableNamingAMissingFileIsNotInstalledEvenWithJBangOnPath) {
    OnDevRun on;
    on.Configuration("?name=db.url", "");
    const std::string jbang = on.out.Write("bin/jbang", kFake);
    fs::permissions(jbang, fs::perms::owner_all);
    // A jbang that would work is on PATH, but the variable has the last word: when it names a
    // missing file, the run fails and doesn't fall back.
    on.shell.Variable("PATH", on.out.Path() + "/bin:/usr/bin:/bin")
        .Variable("DUVRAN_CAMEL_CLI", "/nowhere/camel");
    auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(
        run.Error.ends_with("error: Couldn't find Camel JBang on this machine.\n"
                            "       Install Camel JBang and run it again. See "
                            "https://camel.apache.org/manual/camel-jbang.html.\n"
                            "       Or set DUVRAN_CAMEL_CLI=<path> to the camel command.\n"))
        << run.Error;
    // The jbang fake writes this file when it starts, so its absence shows that it wasn't started.
    EXPECT_FALSE(fs::exists(on.out / "words"));
    EXPECT_FALSE(on.LeftFolders());
}

TEST(LocalRun, WithoutALauncherNothingIsRevealedOrWritten) {
    struct Case {
        const char* name;
        std::string variable;  // DUVRAN_CAMEL_CLI; unset when empty
    } cases[] = {
        {"nothing on PATH", ""},
        {"a variable naming a missing file", "/nowhere/camel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        if (!c.variable.empty()) on.shell.Variable("DUVRAN_CAMEL_CLI", c.variable);
        // Everything a reveal would need is in place: a secret, its route and --with-secrets. The
        // missing launcher is the one thing that holds it back.
        on.Configuration("?name=db.url", R"({"name":"db.url","secret":true,"source":"secret:dev"})");
        on.hub.On("GET", "/api/v1/environments/dev/projects/shop/secrets/db.url/reveal",
                  HubReply::Json(200, R"({"value":"hunter2"})"));
        auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev", "--with-secrets"});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Error.find("error: Couldn't find Camel JBang on this machine.\n"), std::string::npos)
            << run.Error;
        // A secret is not to leave the hub for a run that can't start, so the launcher must be
        // looked up before the reveals.
        for (const auto& sent : Sent(on.hub)) EXPECT_EQ(sent.find("/reveal"), std::string::npos) << sent;
        // Stricter than LeftFolders: nothing whatever may be in the temporary folder, under any
        // name.
        EXPECT_TRUE(fs::is_empty(on.temporary.Path()));
    }
}

TEST(LocalRun, PathsGivenToTheLauncherHoldThroughLinksAndARelativeTemporaryFolder) {
    struct Case {
        const char* name;
        bool linkedDirectory;
        // TMPDIR: "link" for a link to the test's folder, "relative" for a path relative to the
        // working directory, empty for the folder itself.
        std::string temporary;
    } cases[] = {
        {"the directory through a link", true, ""},
        {"the temporary folder through a link", false, "link"},
        {"both through links", true, "link"},
        {"a relative temporary folder", true, "relative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        on.Launcher();
        on.Configuration("?name=db.url",
                         R"({"name":"db.url","value":"x","secret":false,"source":"variable:dev"})");
        std::string directory = "orders";
        if (c.linkedDirectory) {
            // The real directory is deep/a/b/orders and the typed one link/orders. Two steps up
            // from the typed path lead to the working directory, but the launcher's process stands
            // in the real one, where two steps up lead to deep/a. A relative path counted on the
            // typed names would miss the files.
            fs::create_directories(on.shell.WorkingDirectory() + "/deep/a/b");
            fs::rename(on.shell.WorkingDirectory() + "/orders",
                       on.shell.WorkingDirectory() + "/deep/a/b/orders");
            // A link's relative target is read from the folder the link is in, here the working
            // directory.
            fs::create_directory_symlink("deep/a/b", on.shell.WorkingDirectory() + "/link");
            directory = "link/orders";
        }
        if (c.temporary == "link") {
            fs::create_directories(on.out / "x/y");
            // Puts the temporary folder behind a link at another depth than its real place, so the
            // typed and the real path have different numbers of steps.
            fs::create_directory_symlink(on.temporary.Path(), on.out / "x/y/tmp");
            on.shell.Variable("TMPDIR", on.out / "x/y/tmp");
        } else if (c.temporary == "relative") {
            // The value is relative to the shell's working directory, while the launcher starts
            // inside the integration's directory. Passed on unchanged, it would point somewhere
            // else.
            on.shell.Variable(
                "TMPDIR",
                fs::path(on.temporary.Path()).lexically_relative(on.shell.WorkingDirectory()).string());
        }
        auto run = on.shell.Run({"dev", "run", directory, "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        // The fake launcher copied and listed them from its own working directory.
        EXPECT_NE(on.Read("properties").find("db.url=x\n"), std::string::npos);
        EXPECT_EQ(on.Read("kamelets"), "my-source.kamelet.yaml\n");
        // Looks in the real folder, whichever way TMPDIR led there.
        EXPECT_FALSE(on.LeftFolders());
    }
}

// Built without OnDevRun, which would bring a hub that answers. The context points at a port
// nobody listens on.
TEST(LocalRun, AHubThatCantBeReachedGivesTheOfflineFixes) {
    TestShell shell;
    testing::TempDir temporary;
    StoreContexts(
        shell,
        {ContextOn("local", "http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/", "shop")},
        "local");
    KeysIn(shell, {{"local", "k"}});
    shell.Variable("TMPDIR", temporary.Path());
    // The version stands in the manifest, so the printed camel command can give
    // --camel-version=4.8.0 although the hub could never be asked for its versions.
    shell.WriteFile("orders/integration.yaml", "name: orders\ncamelVersion: 4.8.0\n");
    shell.WriteFile("orders/orders.camel.yaml", "- from:\n    uri: timer:tick\n");
    auto run = shell.Run({"dev", "run", "orders", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 6) << run.Error;
    // Only the end is compared: the steps for running offline, which come after the connection
    // failure itself.
    EXPECT_TRUE(run.Error.ends_with(
        "       To run it without the platform, first pull the kamelets while the platform is reachable:\n"
        "         duvran kamelets pull <dir>\n"
        "       Then, in the integration's directory, run:\n"
        "         camel run * --local-kamelet-dir <dir> --camel-version=4.8.0\n"))
        << run.Error;
}

TEST(LocalRun, TheDeclaredCamelVersionMustBeOffered) {
    struct Case {
        const char* name;
        std::string properties;
        int exitCode;
        std::string error;
        // How many requests the case gets to send: a range is refused from the file alone, while a
        // version not on offer is known only after the list has been read.
        std::size_t requests;
    } cases[] = {
        {"not offered", "camel.jbang.camel-version=4.9.0\n", 1,
         "error: '4.9.0' in application.properties isn't a Camel version this installation offers (offered: "
         "4.8.0 "
         "and 4.10.1).\n       To list the Camel versions, run:\n         duvran get camel-lines\n",
         1},
        {"a range", "x=1\ncamel.jbang.camel-version=4.8.x\n", 8, "error: application.properties:2: ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two versions on offer, so the message has to join them: "4.8.0 and 4.10.1".
        OnDevRun on(LinesBody(Line("4.8.0") + "," + Line("4.10.1"), "4.8.0"));
        on.Launcher();
        on.shell.WriteFile("orders/application.properties", c.properties);
        auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, c.exitCode);
        if (c.exitCode == 1) {
            EXPECT_TRUE(run.Error.ends_with(c.error)) << run.Error;
        } else {
            // The x=1 line above the key puts it on the second line, which the message must give
            // as application.properties:2.
            EXPECT_NE(run.Error.find(c.error + "camel.jbang.camel-version=4.8.x is a range"),
                      std::string::npos)
                << run.Error;
        }
        EXPECT_EQ(on.hub.Requests().size(), c.requests);
    }
}

TEST(LocalRun, AMissingDirectoryIsRefused) {
    OnDevRun on;
    auto run = on.shell.Run({"dev", "run", "nowhere", "--env", "dev"});
    EXPECT_EQ(run.ExitCode, 2);
    // The message gives the full path, although only "nowhere" was typed.
    EXPECT_EQ(run.Error, "error: Directory '" + on.shell.WorkingDirectory() + "/nowhere' doesn't exist.\n");
    EXPECT_TRUE(on.hub.Requests().empty());
}

TEST(LocalRun, AMasterEndpointFetchesTheClusterJar) {
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        // Whether the run should fetch the jar. It does so when a route uses a master: endpoint,
        // unless the integration sets a cluster key of its own. Files in dot folders don't count.
        bool jar;
    } cases[] = {
        {"a route", "lock.camel.yaml", "- from:\n    uri: master:lock:timer:tick\n", true},
        {"a cluster key set", "application.properties", "Camel.Cluster.file.enabled=true\n", false},
        {"only in a dot folder", ".hidden/lock.camel.yaml", "- from:\n    uri: master:lock:timer:tick\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnDevRun on;
        on.Launcher();
        on.shell.WriteFile("orders/" + c.file, c.text);
        // The master route is written here too; otherwise the case would pass for want of an
        // endpoint, and not because of the key. The key is spelled with capitals to show that case
        // doesn't matter.
        if (c.file == "application.properties")
            on.shell.WriteFile("orders/lock.camel.yaml", "- from:\n    uri: master:lock:timer:tick\n");
        on.Configuration("?name=db.url", "");
        // Stubbed in each case, so whether it was asked is decided by the run and not by a missing
        // reply.
        on.hub.On("GET", "/api/v1/camel-lines/4.8.0/cluster-jar",
                  HubReply::Text(200, "PK jar bytes", "application/java-archive"));
        auto run = on.shell.Run({"dev", "run", "orders", "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        const auto sent = Sent(on.hub);
        const bool asked =
            std::find(sent.begin(), sent.end(), "GET /api/v1/camel-lines/4.8.0/cluster-jar") != sent.end();
        EXPECT_EQ(asked, c.jar);
        const auto words = on.Read("words");
        if (c.jar) {
            // The fake writes one word a line, so this also fixes the place: the jar is the last
            // word before --properties=, among the files to run.
            EXPECT_NE(words.find("/duvran-camel-cluster-4.8.0.jar\n--properties="), std::string::npos)
                << words;
        } else {
            EXPECT_EQ(words.find("duvran-camel-cluster"), std::string::npos) << words;
        }
        // The property goes with the jar: it must be there when the jar is and absent when it
        // isn't.
        EXPECT_EQ(on.Read("properties").find("duvran.cluster.solo=true\n") != std::string::npos, c.jar);
        EXPECT_FALSE(on.LeftFolders());
    }
}

TEST(LocalRun, EachExampleOfTheCorpusStartsTheLauncherOnceWithItsOwnFiles) {
    const fs::path examples = testing::CorpusDir() / "camel-routes" / "camel-jbang-examples";
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.is_directory()) folders.push_back(entry.path());
    }
    // A directory listing has no fixed order; sorting makes the cases run in the same order on
    // each machine.
    std::sort(folders.begin(), folders.end());
    // Without this an empty examples folder would let the test pass with nothing run.
    ASSERT_FALSE(folders.empty());
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.filename().string());
        const auto source = IntegrationSource::Read(folder.string());
        std::string lines = Line("4.8.0");
        const auto declared = LauncherKeys::DeclaredCamelVersion(*source);
        // A folder may declare its own Camel version, and one the hub doesn't offer is refused. It
        // is added to the list here, except when it is 4.8.0, which is in the list already.
        if (declared && declared->Version != "4.8.0") lines += "," + Line(declared->Version);
        OnDevRun on(LinesBody(lines, "4.8.0"));
        on.Launcher();
        // The route carries the name read from the folder, since these integrations aren't called
        // orders.
        on.hub.On("GET",
                  "/api/v1/environments/dev/projects/shop/deployments/" + source->Name + "/configuration",
                  HubReply::Json(200, R"({"entries":[]})"));
        on.hub.On("GET", "/api/v1/camel-lines/4.8.0/cluster-jar",
                  HubReply::Text(200, "jar", "application/java-archive"));
        auto run = on.shell.Run({"dev", "run", folder.string(), "--env", "dev"});
        EXPECT_EQ(run.ExitCode, 3) << run.Error;
        // The script adds a line at each start, so a single line means it was started exactly
        // once.
        EXPECT_EQ(on.Read("starts"), "started\n");
        const auto words = LinesOf(on.Read("words"));
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.front(), "run");
        // The files stand between the word run and the first word that begins with "--".
        for (std::size_t i = 1; i < words.size() && !words[i].starts_with("--"); ++i) {
            // The cluster jar comes from the hub and lies in the run's folder, not in the example,
            // so the checks below don't hold for it.
            if (words[i].ends_with(".jar") && words[i].find("duvran-camel-cluster-") != std::string::npos)
                continue;
            // Each file word is relative to the example's folder, where the launcher is started,
            // and must name a real file there.
            EXPECT_TRUE(fs::is_regular_file(folder / words[i])) << words[i];
            EXPECT_FALSE(IntegrationFiles::InDotFolder(words[i])) << words[i];
        }
        EXPECT_FALSE(on.LeftFolders());
    }
}

}  // namespace
}  // namespace duvran::cli

namespace duvran::cli {
namespace {

// The source decides the route. "default" gives the project's route without an environment. A
// named environment is used even though the run is for dev, and a source without one, such as
// dapr, takes the run's own. The prefix "integration-" adds the integration to the path.
TEST(LocalRunParts, RevealRoutesFollowTheValuesSource) {
    struct Case {
        const char* source;
        std::string route;
        bool isDefault;
    } cases[] = {
        {"secret:default", "api/v1/projects/shop/secrets/s", true},
        {"secret:prod", "api/v1/environments/prod/projects/shop/secrets/s", false},
        {"dapr", "api/v1/environments/dev/projects/shop/secrets/s", false},
        {"integration-secret:prod", "api/v1/environments/prod/projects/shop/integrations/orders/secrets/s",
         false},
        {"integration-secret:default", "api/v1/projects/shop/integrations/orders/secrets/s", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        contracts::ResolvedEntry entry;
        entry.name = "s";
        entry.secret = true;
        entry.source = c.source;
        const auto route = LocalRun::RevealRoute("shop", "dev", "orders", entry);
        EXPECT_EQ(route.Route, c.route);
        EXPECT_EQ(route.Default, c.isDefault);
    }
}

// The route asks for x.y and uses a-source, whose text gives from.a and leads to b-sink. That one
// gives from.b and leads back to a-source, so the walk must visit each kamelet once or it wouldn't
// end.
TEST(LocalRunParts, NamesReachProjectKameletsOnceAndSkipWhatTheyDeclare) {
    testing::TempDir folder;
    folder.Write("integration.yaml", "name: orders\n");
    folder.Write("orders.camel.yaml",
                 "- from:\n    uri: kamelet:a-source\n    steps:\n      - to: \"log:{{x.y}}\"\n");
    // A kamelet file in the integration's own folder. Its placeholder counts, and it stands in for
    // the project's kamelet of the same name below.
    folder.Write("shadow.kamelet.yaml", "spec:\n  template:\n    from:\n      uri: \"{{local.value}}\"\n");
    // Fills in the contract's fields by name, so the list below stays readable.
    const auto kamelet = [](std::string name, std::string source, std::string yaml) {
        contracts::LocalKamelet k;
        k.name = std::move(name);
        k.source = std::move(source);
        k.yaml = std::move(yaml);
        return k;
    };
    // What must be left out: own, which a-source declares as its property; never.asked, from the
    // project's shadow; and platform.twin, as no kamelet: address leads to log-sink.
    const std::vector<contracts::LocalKamelet> kamelets{
        kamelet("a-source", "project",
                "spec:\n  definition:\n    properties:\n      own: {}\n  template:\n    from:\n"
                "      uri: \"kamelet:b-sink?x={{own}}&y={{from.a}}\"\n"),
        kamelet("b-sink", "project",
                "spec:\n  template:\n    from:\n      uri: \"kamelet:a-source?z={{from.b}}\"\n"),
        kamelet("shadow", "project", "spec:\n  template:\n    from:\n      uri: \"{{never.asked}}\"\n"),
        kamelet("log-sink", "project", "x: \"{{platform.twin}}\"\n"),
        kamelet("log-sink", "embedded", "x: 1\n"),
    };
    const auto source = IntegrationSource::Read(folder.Path());
    // The names come out sorted, not in the order in which the walk finds them.
    EXPECT_EQ(LocalRun::Names(*source, kamelets),
              (std::vector<std::string>{"from.a", "from.b", "local.value", "x.y"}));
}

// The run's folder goes with the files that hold the values the run read first, whatever order its
// listing has: a removal cut short leaves none of them. Told by the order in which the system says
// each file went.
TEST(LocalRun, TheRunsFolderLosesTheFilesThatHoldSecretsFirst) {
    testing::TempDir root;
    const std::string folder = root / "duvran-dev-run-x";
    // Fifty harmless files make it unlikely that the listing happens to give the secret ones
    // first, so the order seen below is the code's own.
    for (int i = 0; i < 50; ++i)
        root.Write("duvran-dev-run-x/kamelets/k" + std::to_string(i) + ".kamelet.yaml", "x");
    root.Write("duvran-dev-run-x/cluster.jar", "jar");
    root.Write("duvran-dev-run-x/secrets/tls.key", "secret file");
    root.Write("duvran-dev-run-x/" + std::string(LocalRun::kPropertiesFile), "a=secret value\n");
    // Nonblocking, so that the read loop ends when the queue is empty and doesn't wait for another
    // event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A watch covers one directory and not those below it, so each gets its own. They must be in
    // place before the delete. The one on the top folder reports the secrets folder itself going.
    for (const std::string under : {"", "/kamelets", "/secrets"})
        ASSERT_GE(::inotify_add_watch(watch, (folder + under).c_str(), IN_DELETE), 0);
    TestShell shell;

    LocalRun::Delete(shell.Shell(), folder);

    EXPECT_FALSE(fs::exists(folder));
    std::vector<std::string> gone;
    // Aligned because the bytes are read as event records in place. The size leaves ample room for
    // the 55 or so names expected.
    alignas(inotify_event) char events[64 * 1024];
    for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Some events carry no name, such as the notice that a watch ended because its
            // directory is gone; they say nothing about the order.
            if (event->len > 0) gone.emplace_back(event->name);
            // Records differ in size: a fixed head and then len bytes for the name, its padding
            // included. Stepping by the head alone would land inside a name.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    // The copy of the first three below needs at least that many entries.
    ASSERT_GE(gone.size(), 3u);
    // The secret file goes with its folder, before it: in either order, the two come first.
    const std::vector<std::string> first(gone.begin(), gone.begin() + 3);
    // Counted, not compared by position: the properties file may go before or after the secrets
    // folder, as long as no kamelet and no jar comes between them.
    EXPECT_EQ(std::count(first.begin(), first.end(), std::string(LocalRun::kPropertiesFile)), 1) << first[0];
    EXPECT_EQ(std::count(first.begin(), first.end(), "tls.key"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "secrets"), 1);
}

}  // namespace
}  // namespace duvran::cli
