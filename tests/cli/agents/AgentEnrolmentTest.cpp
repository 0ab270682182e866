// Enrolment and credentials re-issue run whole against the test hub, each in a fresh current folder:
// what is refused before anything is sent, the bodies sent, the way to the hub, and the site bundle
// written owner-only, all or nothing, never outside its folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/agents/AgentCommands.h"
#include "cli/agents/SiteBundle.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RunResult;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

// Runs enrolment and credentials re-issue whole and checks three things after each run: the
// requests the hub recorded, the two output streams and the files left on disk. A test registers
// the hub's replies first, then runs the words, often built by Enrol, and looks into the run's
// current folder with Path, Contents, ModeOf and Exists. The bundle here is the usual reply, with
// two files whose short contents are easy to look for in the output. Two tests near the end call
// the grouping of capabilities and the search for the installer's name directly, without a hub.
constexpr const char* kBundle = R"({"agentId":"a1","files":{"b.txt":"B","setup.sh":"S\n"}})";

// One hub with one shell connected to it. The program writes to relative folders such as ./edge1,
// so Path puts the shell's working directory in front to find the same file from the test. The hub
// is declared first and so outlives the shell.
struct OnHubHere {
    OnHubHere() { OnHub(shell, hub); }
    RunResult Run(const Words& words) { return shell.Run(words); }
    std::string Path(const std::string& name) const { return shell.WorkingDirectory() + "/" + name; }
    TestHub hub;
    TestShell shell;
};

// Ends every line with a line feed, the last one too, so an empty word stands for a blank line in
// the expected output.
std::string Lines(const Words& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Reads in binary mode to compare the exact bytes. A file that can't be opened gives an empty
// text, so a missing file fails each comparison with real contents.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The mask drops the file type and keeps the permissions with the setuid, setgid and sticky bits,
// so 0600 must match exactly. lstat looks at the name itself and doesn't follow a link.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// With lstat a link counts as existing even when its target is missing, so a link left behind is
// noticed as well.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The extra words go after the complete command, so a test adds only the options it is about. The
// default capability is there because an enrolment without an environment is refused unless the
// agent runs only the gateway.
Words Enrol(Words more, std::string capabilities = "environment=dev") {
    Words words{"agent", "enrol", "edge1", "--host", "linux-compose", "--capabilities", capabilities};
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The steps as printed for the default folder ./edge1, which needs no quotes. The script is
// started through sh because the bundle's files are written without the execute bit.
const Words kLinuxSteps{
    "Next steps:",
    "  1. Copy the folder to the site host:",
    "       scp -r ./edge1 <site-host>:",
    "  2. On the site host, run the setup script to install and start the agent:",
    "       cd edge1 && sudo sh ./setup.sh",
    "  3. Check that the agent is online:",
    "       duvran get agents",
    "  4. Delete the folder on both machines once the agent is online: it contains the agent's credential.",
    "  5. To upgrade the site to a later release, run in the agent's installation folder:",
    "       sudo sh ./setup.sh --upgrade <the release's images.env>",
};

TEST(AgentEnrol, RefusesBadInputBeforeAnythingIsSent) {
    struct Case {
        Words words;
        std::string error;
    };
    const std::string example = "\n  Example:\n    ";
    // The host is matched with its case, so Windows is refused. A pair needs both a key and a
    // value here: os= is refused, although set-capabilities offers it to clear a list. The name
    // ../x would become the bundle's folder and lead out of the current one.
    const Case cases[] = {
        {{"agent", "enrol", "edge1", "--host", "Windows", "--capabilities", "environment=dev"},
         "error: --host must be 'linux-compose' or 'windows'.\n"},
        {{"agent", "enrol", "edge1", "--host", "windows", "--capabilities", "os=linux"},
         "error: At least one environment= capability is required."},
        {Enrol({}, "os=,environment=dev"),
         "error: 'os=' isn't a capability: write it as k=v, such as os=linux.\n"},
        {Enrol({}, "=x"), "error: '=x' isn't a capability: write it as k=v, such as os=linux.\n"},
        {Enrol({}, "os"), "error: 'os' isn't a capability: write it as k=v, such as os=linux.\n"},
        {Enrol({"--entrance", "lan="}), "error: 'lan=' isn't an entrance: write it as NAME=ADDRESS:PORT."},
        {{"agent", "enrol", "../x", "--host", "windows", "--capabilities", "environment=dev"},
         "error: Agent name '../x' can't be used as the bundle folder. Choose the folder with --out-dir "
         "<directory>.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        OnHubHere on;
        const auto run = on.Run(c.words);
        EXPECT_EQ(run.ExitCode, 2);
        // Finding the text at position 0 means the error starts with it; some of these messages go
        // on with an example that isn't compared here.
        EXPECT_EQ(run.Error.rfind(c.error, 0), 0u) << run.Error;
        EXPECT_TRUE(on.hub.Requests().empty());
    }
    OnHubHere on;
    const auto run = on.Run({"agent", "enrol", "edge1", "--host", "windows", "--capabilities", "os=linux"});
    EXPECT_NE(run.Error.find("Example:"), std::string::npos) << run.Error;
    // The example is built from the words given: it keeps os=linux and adds the environment that
    // was missing.
    EXPECT_NE(run.Error.find("--capabilities os=linux,environment=devtest"), std::string::npos) << run.Error;

    OnHubHere gateway;
    // The same capabilities without an environment are accepted when the agent runs only the
    // gateway. The command is also spelled enroll here, which works like enrol.
    gateway.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
    EXPECT_EQ(gateway
                  .Run({"agent", "enroll", "edge1", "--host", "windows", "--capabilities", "os=linux",
                        "--runs", "gateway"})
                  .ExitCode,
              0);
}

TEST(AgentEnrol, SendsTheBodyAndWritesTheBundleOwnerOnly) {
    OnHubHere on;
    // A version reply without a refusal member leaves the public way open, and the body below then
    // ends with "via":"public".
    on.hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"productVersion":"1.2.3"})"));
    on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));

    // The pairs are mixed on purpose: the two environments stand on both sides of the gateway, and
    // the body has to sort them into their own lists in the order given.
    const auto run =
        on.Run({"agent", "enrol", "edge1", "--host", "linux-compose", "--runs", "integrations,gateway",
                "--reason", "r", "--capabilities", "os=linux,environment=dev,gateway=edge,environment=test",
                "--entrance", "lan=0.0.0.0:8443", "--entrance", "wan=1.2.3.4:443"});

    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    // The way has to be settled before the body can be built, so the version is read first, and
    // the enrolment is sent exactly once.
    EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/version", "POST /api/v1/agents"}));
    const auto requests = on.hub.Requests();
    const auto& post = requests.back();
    EXPECT_EQ(post.Header("Duvran-Reason"), "r");
    EXPECT_EQ(post.body,
              R"({"name":"edge1","host":"linux-compose","projects":[],"capabilities":[{"identifier":"os",)"
              R"("value":"linux"}],"environments":["dev","test"],"gateways":["edge"],"runs":["integrations",)"
              R"("gateway"],"entrances":[{"name":"lan","address":"0.0.0.0:8443"},{"name":"wan","address":)"
              R"("1.2.3.4:443"}],"via":"public"})");
    // The whole output is compared, so the order of its parts counts too. The summary lists the
    // other capabilities, then gateways, then environments joined as dev,test, and an empty
    // project list reads as any.
    Words expected{
        "Target: " + on.hub.Url(),
        "agent edge1 enrolled (id a1; capabilities os=linux gateway=edge environment=dev,test; projects "
        "any; runs integrations,gateway; entrances lan=0.0.0.0:8443, wan=1.2.3.4:443)",
        "Wrote ./edge1/b.txt, setup.sh.",
        "",
        "The bundle can't be downloaded again. If you lose it, issue a new one with:",
        "  duvran agent credentials a1",
        ""};
    expected.insert(expected.end(), kLinuxSteps.begin(), kLinuxSteps.end());
    EXPECT_EQ(run.Out, Lines(expected));
    // The folder is the run's own, so it gets 0700, and each file gets 0600, setup.sh included.
    EXPECT_EQ(ModeOf(on.Path("edge1")), 0700u);
    EXPECT_EQ(ModeOf(on.Path("edge1/b.txt")), 0600u);
    EXPECT_EQ(ModeOf(on.Path("edge1/setup.sh")), 0600u);
    EXPECT_EQ(Contents(on.Path("edge1/b.txt")), "B");
    EXPECT_EQ(Contents(on.Path("edge1/setup.sh")), "S\n");
}

// With -o json the report for people moves to standard error, which leaves standard output empty
// for a program that reads it. The contents of setup.sh must not show up there either; only the
// file names do.
TEST(AgentEnrol, JsonOutputLeavesStandardOutputEmpty) {
    OnHubHere on;
    on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
    const auto run = on.Run(Enrol({"-o", "json"}));
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Error.find("Wrote ./edge1/b.txt, setup.sh."), std::string::npos) << run.Error;
    EXPECT_EQ(run.Error.find("S\n"), std::string::npos);
}

TEST(AgentEnrol, ChoosesTheWayByWhatTheInstallationOffers) {
    struct Case {
        std::string version;
        Words more;
        int exitCode;
        std::string via;  // the body's ending; empty: no way sent
        std::string error;
    };
    // With no way asked for, a refusal of the public one falls back to hub-network with a note,
    // and a refusal of both ends the run. Asking for public where it is refused prints the hub's
    // own text, its second line indented under the first. With no version reply, no way is sent
    // unless one was given, and that one goes out as typed, even as Public.
    const Case cases[] = {
        {R"({"publicLeafRefusal":"no leaf"})",
         {},
         0,
         R"("via":"hub-network"})",
         "note: agent edge1 connects via hub-network: this installation has no public address for agents.\n"},
        {R"({"publicLeafRefusal":"p","hubNetworkLeafRefusal":"h"})",
         {},
         1,
         "",
         "error: This installation has no address for agents.\n"},
        {R"({"publicLeafRefusal":"No public leaf.\nAsk your operator."})",
         {"--via", "public"},
         1,
         "",
         "error: No public leaf.\n       Ask your operator.\n"},
        {R"({"publicLeafRefusal":"To add one, run:\nduvran settings set x"})",
         {"--via", "public"},
         1,
         "",
         "error: To add one, run:\n"},
        {"", {}, 0, "", ""},
        {"", {"--via", "Public"}, 0, R"("via":"Public"})", ""},
    };
    for (const Case& c : cases) {
        // The extra words are either none or --via with its value, so index 1 is the way asked
        // for.
        SCOPED_TRACE(c.version + " " + (c.more.empty() ? "" : c.more[1]));
        OnHubHere on;
        if (!c.version.empty()) on.hub.On("GET", "/api/v1/version", HubReply::Json(200, c.version));
        on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
        const auto run = on.Run(Enrol(c.more));
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Error;
        if (c.exitCode != 0) {
            // The version read being the last request proves that no enrolment followed it.
            EXPECT_EQ(Sent(on.hub).back(), "GET /api/v1/version");
            EXPECT_EQ(run.Error.rfind(c.error, 0), 0u) << run.Error;
            continue;
        }
        const std::string body = on.hub.Requests().back().body;
        if (c.via.empty()) {
            EXPECT_EQ(body.find("\"via\""), std::string::npos) << body;
        } else {
            // The way is the last member of the body, so comparing the ending is enough and the
            // closing brace is part of it.
            EXPECT_TRUE(body.ends_with(c.via)) << body;
        }
        if (!c.error.empty()) {
            // Compared whole, not by its start: a run that succeeds may print the note and nothing
            // else.
            EXPECT_EQ(run.Error, c.error);
        }
    }
}

TEST(AgentEnrol, WindowsStepsNameTheInstallerTheScriptNames) {
    struct Case {
        std::string files;
        std::string step;
    };
    // The installer's name is taken from the text of install.cmd: the first script mentions
    // duvran-agent-win-x64-1.2.3.msi, so the step tells the user to put that file in the folder. A
    // bundle without install.cmd gives no name, and the step leaves the installer out.
    const Case cases[] = {
        {R"({"install.cmd":"msiexec /i duvran-agent-win-x64-1.2.3.msi /qn"})",
         "  2. Put duvran-agent-win-x64-1.2.3.msi in that folder and run install.cmd there as an "
         "administrator."},
        {R"({"agent.key":"k"})", "  2. Run install.cmd in that folder as an administrator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        OnHubHere on;
        on.hub.On("POST", "/api/v1/agents",
                  HubReply::Json(200, R"({"agentId":"a1","files":)" + c.files + "}"));
        const auto run =
            on.Run({"agent", "enrol", "edge1", "--host", "windows", "--capabilities", "environment=dev"});
        ASSERT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("Next steps:\n  1. Copy ./edge1 to the Windows host.\n" + c.step + "\n"),
                  std::string::npos)
            << run.Out;
    }
}

// The space in the folder's name would split it into two words in a shell, so both commands that
// are meant to be copied put it in quotes. The folder on disk has the plain name without quotes.
TEST(AgentEnrol, QuotesTheChosenFolderInTheSteps) {
    OnHubHere on;
    on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
    const auto run = on.Run(Enrol({"--out-dir", "my bundles"}));
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("       scp -r \"my bundles\" <site-host>:\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("       cd \"my bundles\" && sudo sh ./setup.sh\n"), std::string::npos) << run.Out;
    EXPECT_EQ(Contents(on.Path("my bundles/b.txt")), "B");
}

TEST(AgentEnrol, ReplacesALinkPlantedAtAFileNameWithoutFollowingIt) {
    OnHubHere on;
    on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // run starts.
    std::ofstream(on.Path("outside.txt")) << "outside";
    // The user's own folder, whose mode the program keeps; set whole, as the umask may take bits off.
    ASSERT_EQ(::mkdir(on.Path("edge1").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(on.Path("edge1").c_str(), 0755), 0);
    // A link's target is read from the folder that holds the link, so ../outside.txt is the file
    // beside edge1. Writing through the link would change that file.
    ASSERT_EQ(::symlink("../outside.txt", on.Path("edge1/b.txt").c_str()), 0);

    const auto run = on.Run(Enrol({}));

    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    struct stat st {};
    // lstat has to be used here: stat would follow a link left in place and also report a regular
    // file.
    ASSERT_EQ(::lstat(on.Path("edge1/b.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Contents(on.Path("edge1/b.txt")), "B");
    EXPECT_EQ(Contents(on.Path("outside.txt")), "outside");
    // A folder that was there before keeps its 0755; only a folder the run makes itself gets 0700.
    EXPECT_EQ(ModeOf(on.Path("edge1")), 0755u);
}

// The hub took the enrolment (or the re-issue) before it sent files that can't be written: nothing is
// written, and the end is the applied change with the command that issues a new bundle.
TEST(AgentEnrol, WritesNothingForNamesThatLeaveTheFolder) {
    // The shared end of each error. It tells the user that the hub's side is done and that a new
    // bundle needs the re-issue command, not a second enrolment.
    const std::string applied =
        "\n       The change was applied.\n"
        "       To issue its site bundle, run:\n"
        "         duvran agent credentials a1\n";
    struct Case {
        std::string files;
        std::string reason;
    };
    // In the first case b.txt is fine and only the second name is refused, yet the folder must not
    // exist afterwards: the names are checked before the first write. A null in place of the
    // contents is refused with the same words as a bad name, and an empty set of files has its own
    // reason.
    const Case cases[] = {
        {R"({"b.txt":"B","../x":"X"})", "the hub sent a file '../x' that can't be written inside it."},
        {R"({"/etc/x":"X"})", "the hub sent a file '/etc/x' that can't be written inside it."},
        {R"({"a/b":"X"})", "the hub sent a file 'a/b' that can't be written inside it."},
        {R"({"":"X"})", "the hub sent a file '' that can't be written inside it."},
        {R"({"b.txt":null})", "the hub sent a file 'b.txt' that can't be written inside it."},
        {R"({})", "the hub sent no files."},
    };
    struct Write {
        const char* name;
        Words words;
        std::string route;
        std::string line;
    };
    // Both commands handle the reply's files alike, so each case runs through both. The -y answers
    // the question that only the re-issue asks.
    const Write writes[] = {
        {"enrol", Enrol({}), "/api/v1/agents", "agent edge1 enrolled (id a1"},
        {"credentials",
         {"agent", "credentials", "a1", "-y"},
         "/api/v1/agents/a1/credentials",
         "agent edge1 credentials re-issued (id a1)"},
    };
    for (const Write& write : writes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(write.name) + " " + c.files);
            OnHubHere on;
            // The re-issue is given the id a1, but its messages and its folder use the name edge1,
            // which it can learn only from this list.
            on.hub.On("GET", "/api/v1/agents",
                      HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge1"}}]})"));
            on.hub.On("POST", write.route,
                      HubReply::Json(200, R"({"agentId":"a1","files":)" + c.files + "}"));
            const auto run = on.Run(write.words);
            // Exit code 6 stands for a change that the hub applied although the run couldn't
            // finish its part; the folder errors in the next test end with 2.
            EXPECT_EQ(run.ExitCode, 6);
            EXPECT_TRUE(run.Error.ends_with(
                "error: Bundle of agent 'edge1' not saved to './edge1': " + c.reason + applied))
                << run.Error;
            // The result line is still printed, because the enrolment or re-issue did take place.
            // The next steps are left out, as there is no folder to copy.
            EXPECT_NE(run.Out.find(write.line), std::string::npos) << run.Out;
            EXPECT_EQ(run.Out.find("Next steps"), std::string::npos);
            EXPECT_FALSE(Exists(on.Path("edge1")));
            const Words sent = Sent(on.hub);
            // Counted rather than just found: a repeated request would enrol the agent or replace
            // its credential a second time.
            EXPECT_EQ(std::count(sent.begin(), sent.end(), "POST " + write.route), 1)
                << ::testing::PrintToString(sent);
        }
    }
}

TEST(AgentEnrol, ExplainsAFolderItCouldNotWriteAndLeavesNothingBehind) {
    constexpr std::string_view kUnwritten =
        "the files couldn't be written. Check that the disk has room and isn't mounted read-only.";
    OnHubHere on;
    // One reply for each of the four runs below.
    for (int run = 0; run < 4; ++run) on.hub.On("POST", "/api/v1/agents", HubReply::Json(200, kBundle));
    std::ofstream(on.Path("file.txt")) << "x";

    auto run = on.Run(Enrol({"--out-dir", "file.txt"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("not saved to 'file.txt': it is a file, not a directory."), std::string::npos)
        << run.Error;

    // Here the obstacle is a parent of the chosen folder, so the message names that file by its
    // full path next to the folder as it was typed.
    run = on.Run(Enrol({"--out-dir", "file.txt/sub"}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("not saved to 'file.txt/sub': '" + on.Path("file.txt") +
                             "' is a file, not a directory."),
              std::string::npos)
        << run.Error;

    // The second file can't replace a folder: the first is taken away again.
    ASSERT_EQ(::mkdir(on.Path("edge1").c_str(), 0700), 0);
    // A file can't take the place of a directory, so writing setup.sh fails. It comes after b.txt,
    // which means one file is already in place when the failure happens.
    ASSERT_EQ(::mkdir(on.Path("edge1/setup.sh").c_str(), 0700), 0);
    run = on.Run(Enrol({}));
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("not saved to './edge1': " + std::string(kUnwritten)), std::string::npos)
        << run.Error;
    // All or nothing: the file that did get written is removed, and no line claims that it was.
    // The folder itself was there before the run.
    EXPECT_FALSE(Exists(on.Path("edge1/b.txt")));
    EXPECT_EQ(run.Out.find("Wrote"), std::string::npos);
    EXPECT_EQ(run.Error.find("S\n"), std::string::npos);

    // No byte can be written into the folder the run made for it (as on a full disk): worded by
    // that, not by a folder that could not be made, and the folder goes too.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Only the soft limit goes to 0. The hard limit keeps its value, because a process without
    // privileges can't raise it again and the restore below would fail.
    const rlimit none{0, limit.rlim_max};
    // A write beyond the limit raises SIGXFSZ, which by default ends the process, and the tests
    // with it. Ignored, it lets the write fail with an error the program can report. This has to
    // come before the limit is set.
    const auto ignored = ::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    // The limit holds for the whole process, not just for this command, so it is put back right
    // after the run, before the checks, whose own output may go to a file.
    run = on.Run(Enrol({"--out-dir", "made"}));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, ignored);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Error.find("not saved to 'made': " + std::string(kUnwritten)), std::string::npos)
        << run.Error;
    // The run made this folder, so it takes it away again; edge1 above was the user's and isn't
    // checked for that.
    EXPECT_FALSE(Exists(on.Path("made")));
}

// There is no reported member in the spec, which the program takes as an agent that has never been
// online. The host decides that install.cmd is named, and the way is what a re-issue keeps.
constexpr const char* kWindowsAgent =
    R"({"items":[{"id":"a1","spec":{"name":"edge1","host":"windows","via":"hub-network"}}]})";

TEST(AgentCredentials, WarnsAndAsksBeforeReissuing) {
    const std::string warning =
        "warning: Agent 'edge1' has never been online: the new bundle replaces the old one when it is "
        "installed "
        "with its install.cmd.\n";
    {
        OnHubHere on;
        on.hub.On("GET", "/api/v1/agents", HubReply::Json(200, kWindowsAgent));
        // Without -y and without a terminal nobody can agree, so the run ends with 2 after the
        // warning.
        const auto run = on.Run({"agent", "credentials", "edge1"});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Error.rfind(warning, 0), 0u) << run.Error;
        EXPECT_NE(run.Error.find("Can't ask for confirmation: no terminal."), std::string::npos) << run.Error;
        // Only the two reads went out: the old credential is untouched as long as the question has
        // no answer.
        EXPECT_EQ(Sent(on.hub), (Words{"GET /api/v1/agents", "GET /api/v1/version"}));
    }
    OnHubHere on;
    on.hub.On("GET", "/api/v1/agents", HubReply::Json(200, kWindowsAgent));
    on.hub.On("GET", "/api/v1/version", HubReply::Json(200, R"({"publicLeafRefusal":"no"})"));
    on.hub.On(
        "POST", "/api/v1/agents/a1/credentials",
        HubReply::Json(200, R"({"agentId":"a1","withdrawalPending":true,"files":{"install.cmd":"SECRET"}})"));

    // The -y skips the question but not the warning, which is still expected in the error output
    // below.
    const auto run = on.Run({"agent", "credentials", "edge1", "-y", "--reason", "lost"});

    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    // No --via was given, so the way comes from the agent's own spec. That keeps the new bundle on
    // the path the last one used.
    EXPECT_EQ(on.hub.Requests().back().body, R"({"via":"hub-network"})");
    EXPECT_EQ(on.hub.Requests().back().Header("Duvran-Reason"), "lost");
    // The whole error output in its order: the way is settled first, then comes the warning before
    // the write. The last line follows from withdrawalPending in the reply, so it can appear only
    // after the write.
    EXPECT_EQ(run.Error,
              "note: agent edge1 keeps connecting via hub-network, as its last bundle did.\n" + warning +
                  "warning: The previous credential can still connect: Duvran hasn't withdrawn it yet.\n");
    EXPECT_EQ(run.Out.rfind("Target: " + on.hub.Url() +
                                "\nagent edge1 credentials re-issued (id a1)\nWrote ./edge1/install.cmd.\n",
                            0),
              0u)
        << run.Out;
    // The contents belong in the file alone; neither the result nor the list of files written may
    // show them.
    EXPECT_EQ(run.Out.find("SECRET"), std::string::npos);
    EXPECT_EQ(Contents(on.Path("edge1/install.cmd")), "SECRET");
}

// An agent without a way in its spec, and a hub without a version reply, leave nothing to say
// about the way, so the body is an empty object. An empty reported member is enough to count as
// having been online, which changes the warning: this agent goes offline now. Without a Windows
// host, the script named is setup.sh.
TEST(AgentCredentials, SendsOnlyWhatWasSettled) {
    OnHubHere on;
    on.hub.On("GET", "/api/v1/agents",
              HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge1","reported":{}}}]})"));
    on.hub.On("POST", "/api/v1/agents/a1/credentials", HubReply::Json(200, kBundle));
    auto run = on.Run({"agent", "credentials", "a1", "-y"});
    ASSERT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(on.hub.Requests().back().body, "{}");
    EXPECT_NE(
        run.Error.find("Agent 'edge1' disconnects from the hub now and stays offline until its new bundle is "
                       "installed with its setup.sh."),
        std::string::npos)
        << run.Error;

    OnHubHere entrance;
    entrance.hub.On("GET", "/api/v1/agents", HubReply::Json(200, kWindowsAgent));
    // The entrance has neither an equals sign nor an address, so it fails on its form alone.
    run = entrance.Run({"agent", "credentials", "a1", "-y", "--entrance", "lan"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Error.rfind("error: 'lan' isn't an entrance: write it as NAME=ADDRESS:PORT.", 0), 0u)
        << run.Error;
    // The entrance is the words' own: refused before the agent is looked for.
    EXPECT_EQ(Sent(entrance.hub), Words{});
}

// Each list is optional, and its absence means that no pair named it. The pair gateway= names the
// gateways without a value, which gives a list that is there but empty. A repeated environment is
// kept once, in the order of its first mention.
TEST(AgentCapabilities, GivenListsAreTheListsThePairsName) {
    const auto pairs =
        AgentCommands::TryCapabilities(std::vector<std::string>{"environment=dev", "environment=dev",
                                                                "gateway=", "os=linux", "environment=test"},
                                       false, true);
    ASSERT_FALSE(pairs.Refusal);
    const auto lists = AgentCommands::GivenLists::Of(pairs.Capabilities);
    EXPECT_EQ(lists.Environments, (std::vector<std::string>{"dev", "test"}));
    // An absent optional never equals a vector, so this passes only if the list is there and
    // empty.
    EXPECT_EQ(lists.Gateways, std::vector<std::string>{});
    ASSERT_TRUE(lists.Others);
    ASSERT_EQ(lists.Others->size(), 1u);
    EXPECT_EQ(lists.Others->front().value, "linux");

    const auto onlyOs = AgentCommands::GivenLists::Of(
        AgentCommands::TryCapabilities(std::vector<std::string>{"os=linux"}, false, false).Capabilities);
    // With only os=linux given, both lists are absent, not empty. An edit built on them can then
    // keep the environments and gateways instead of clearing them.
    EXPECT_FALSE(onlyOs.Environments);
    EXPECT_FALSE(onlyOs.Gateways);
}

// A name needs something between its prefix and the extension, so duvran-agent-win-x64-.msi is
// passed over and the search goes on. The match then runs to the last .msi of the word, giving
// 2.msi.msi and not 2.msi, and stops before a space. Another extension gives an empty name.
TEST(SiteBundle, InstallerNameIsTheLongestNameBeforeItsExtension) {
    EXPECT_EQ(SiteBundle::InstallerName("x duvran-agent-win-x64-1.2.3.msi y"),
              "duvran-agent-win-x64-1.2.3.msi");
    EXPECT_EQ(SiteBundle::InstallerName("duvran-agent-win-x64-.msi duvran-agent-win-x64-2.msi.msi"),
              "duvran-agent-win-x64-2.msi.msi");
    EXPECT_EQ(SiteBundle::InstallerName("duvran-agent-win-x64-1.2.3.exe"), "");
}

TEST(AgentBundle, IsWrittenWhenAMemberBesideItsFilesDoesNotRead) {
    // The bundle is issued once and the old one stops connecting: the reply's files are written
    // whatever else of it fails to read, then the run ends as the reply that says the change took.
    const char* const odd[] = {
        R"({"agentId":5,"files":{"b.txt":"B","setup.sh":"S\n"}})",
        R"({"agentId":"a1","withdrawalPending":"soon","files":{"b.txt":"B","setup.sh":"S\n"}})",
        R"({"agentId":["a1"],"withdrawalPending":{},"files":{"b.txt":"B","setup.sh":"S\n"}})",
    };
    // The replies have an id that is a number or a list and a withdrawalPending that is a text or
    // an object, while the files are good in each of them.
    for (const char* body : odd) {
        for (const bool credentials : {false, true}) {
            SCOPED_TRACE(std::string(credentials ? "credentials " : "enrol ") + body);
            OnHubHere on;
            // Only the re-issue needs this list, to find the agent; it is registered for both so
            // that the two runs share one setup.
            on.hub.On("GET", "/api/v1/agents",
                      HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge1","reported":{}}}]})"));
            on.hub.On("POST", credentials ? "/api/v1/agents/a1/credentials" : "/api/v1/agents",
                      HubReply::Json(200, body));
            const auto run = credentials ? on.Run({"agent", "credentials", "a1", "-y"}) : on.Run(Enrol({}));
            // The exit code reports the unreadable reply, although the files were written: a
            // script learns that something needs a look, and the user still has the bundle.
            EXPECT_EQ(run.ExitCode, 6) << run.Out << run.Error;
            EXPECT_NE(run.Error.find("Unexpected reply from the server.\n       The change was applied."),
                      std::string::npos)
                << run.Error;
            EXPECT_EQ(Contents(on.Path("edge1/b.txt")), "B");
            EXPECT_EQ(ModeOf(on.Path("edge1/b.txt")), 0600u);
            EXPECT_EQ(ModeOf(on.Path("edge1/setup.sh")), 0600u);
        }
    }
}

// The hub said it took the write, and its body, the bundle, broke off on the way: the bundle is
// lost, and the failure names the command that issues a new one. A hub that refused the write took
// nothing: no such command is given.
TEST(AgentBundle, AnAnswerThatTookTheWriteAndBrokeOffNamesTheCommandForANewOne) {
    // The agent's name or id follows directly, so the check below covers the full command.
    const std::string again = "To issue its site bundle, run:\n         duvran agent credentials ";
    struct Case {
        const char* name;
        bool credentials;
        HubReply reply;
        std::string named;  // the agent the command names; none when the write was refused
    };
    // A broken body gives no id to rely on, so each command names the agent by the word it was run
    // with: the enrolment says edge1, the re-issue a1. The 409 is whole and says that the hub
    // refused.
    const Case cases[] = {
        {"enrol, 201 broken off", false, HubReply::Json(201, kBundle).CutAfter(20), "edge1"},
        {"credentials, 200 broken off", true, HubReply::Json(200, kBundle).CutAfter(20), "a1"},
        {"enrol refused", false, HubReply::Json(409, R"({"code":"conflict","detail":"Taken."})"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnHubHere on;
        on.hub.On("GET", "/api/v1/agents",
                  HubReply::Json(200, R"({"items":[{"id":"a1","spec":{"name":"edge1","reported":{}}}]})"));
        on.hub.On("POST", c.credentials ? "/api/v1/agents/a1/credentials" : "/api/v1/agents", c.reply);

        const auto run = c.credentials ? on.Run({"agent", "credentials", "a1", "-y"}) : on.Run(Enrol({}));

        EXPECT_NE(run.ExitCode, 0);
        if (c.named.empty()) {
            EXPECT_EQ(run.Error.find("duvran agent credentials"), std::string::npos) << run.Error;
        } else {
            // The command must be the very last line, where the user sees it first after the
            // failure.
            EXPECT_TRUE(run.Error.ends_with(again + c.named + "\n")) << run.Error;
        }
        // That wording is for files that arrived and couldn't be stored. Here none arrived, so the
        // folder is not to blame and must not have been made.
        EXPECT_EQ(run.Error.find("not saved"), std::string::npos) << run.Error;
        EXPECT_FALSE(Exists(on.Path("edge1")));
    }
}

}  // namespace
}  // namespace duvran::cli
