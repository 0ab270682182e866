/*
 * Checks how a web address reaches a browser program: which addresses are accepted, how a command
 * text is split into words, and when a launch counts as a success. The launch tests run real shell
 * scripts from a temporary directory. Each script writes its arguments to a file beside itself,
 * and the test reads that file back. The file also shows whether anything ran at all, so a test
 * that expects no launch removes an older one first.
 */
#include "platform/process/BrowserOpener.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace duvran::process {
namespace {

using namespace std::chrono_literals;

TEST(BrowserOpenerTest, OnlyPlainHttpAddressesAreOpenable) {
    struct Case {
        const char* address;
        bool openable;
    } cases[] = {
        {"https://hub.example/cli-login?request=a1&x=%20y", true},
        {"HTTP://Hub.Example", true},
        {"http://127.0.0.1:8443/", true},
        {"http://[::1]:8080/page", true},
        {"https://user@hub.example:443/p#frag", true},
        {"https://hub.example/a'b", true},
        {"ftp://hub.example/", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"/relative/path", false},
        {"hub.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://:443/", false},
        {"https://[]/", false},
        {"https://hub.example:99999/", false},
        {"https://hub.example:44x/", false},
        {"https://hub.example/a b", false},
        {"https://hub.example/a\tb", false},
        {"https://hub.example/a\xC2\xA0" "b", false},
        {"https://hub.example/\"quoted\"", false},
        {"https://hub.example/\x01", false},
        {"https://hub.example/\n", false},
        {"", false},
    };
    // The refused rows cover other schemes, a missing host, a port that is not a number or lies
    // above 65535, and blanks, control characters or double quotes in the path. A single quote,
    // user name, fragment or IPv6 host in brackets is accepted, and the scheme may be in capitals.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(BrowserOpener::Openable(c.address), c.openable);
    }
}

TEST(BrowserOpenerTest, CommandWords) {
    // Answers for the file system, with one path that exists. That is why the unquoted /opt/My
    // Browser/run stays one word, while /opt/My Browser/other is cut at its space.
    auto existing = [](const std::string& path) { return path == "/opt/My Browser/run"; };
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"firefox", {"firefox"}},
        {"firefox --new-window", {"firefox", "--new-window"}},
        {"  firefox    -P  work ", {"firefox", "-P", "work"}},
        {"\"/opt/My Browser/run\" --private", {"/opt/My Browser/run", "--private"}},
        {"  /opt/My Browser/run  ", {"/opt/My Browser/run"}},
        {"/opt/My Browser/other", {"/opt/My", "Browser/other"}},
        {"run \"\" x", {"run", "", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"a\tb", {"a\tb"}},
        {"   ", {}},
    };
    // Quotes group without ending a word: a"b c"d gives the single word ab cd, and an empty pair
    // gives an empty word. Only spaces separate, so a tab stays inside its word.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BrowserOpener::Command(c.text, existing), c.words);
    }
}

// A stand-in browser: writes each argument it gets on a line of `record`, then does `then`.
std::string FakeBrowser(const testing::TempDir& dir, const std::string& name, const std::string& then) {
    // The record is named after $0, the path the script was started by, so scripts sharing a
    // directory keep separate records. It is written before `then` runs, so a script that fails or
    // keeps running has still left it.
    std::string path = dir.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                                       "echo noise; echo more noise >&2\n" +
                                           then + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

std::string Recorded(const std::string& browser) {
    // A missing record reads as an empty text, because a stream that did not open is at its end at
    // once.
    std::ifstream in(browser + ".args");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(BrowserOpenerTest, RunTellsWhetherABrowserStarted) {
    testing::TempDir dir;
    std::string ok = FakeBrowser(dir, "ok browser", "exit 0");
    std::string fails = FakeBrowser(dir, "fails", "exit 1");
    // exec puts sleep in the shell's place under the same process id, so the id in the pid file is
    // the one to check and kill below.
    std::string stays = FakeBrowser(dir, "stays", "echo $$ > \"$0.pid\"; exec sleep 30");
    const std::string address = "https://hub.example/approve?a=1&b=2";

    EXPECT_TRUE(BrowserOpener::Run({ok, "--new-tab"}, address));
    // The address comes last and as one argument; its & would have split it had a shell read it.
    EXPECT_EQ(Recorded(ok), "--new-tab\n" + address + "\n");
    EXPECT_FALSE(BrowserOpener::Run({fails}, address));
    EXPECT_FALSE(BrowserOpener::Run({dir / "missing"}, address));
    EXPECT_FALSE(BrowserOpener::Run({}, address));

    EXPECT_TRUE(BrowserOpener::Run({stays}, address, 300ms)) << "still running after the wait: started";
    pid_t pid = 0;
    // Run may return before the shell has written its id, so this tries 500 times, 10 ms apart. An
    // absent or empty file leaves pid at 0 and the loop goes on.
    for (int i = 0; i < 500 && pid <= 0; ++i) {
        std::ifstream pidFile(stays + ".pid");
        if (!(pidFile >> pid)) std::this_thread::sleep_for(10ms);
    }
    // Must end the test when no id was read: kill with a pid of 0 would signal the test's own
    // process group.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "left running";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(BrowserOpenerTest, OpenUsesDuvranBrowserAndChecksTheAddressFirst) {
    testing::TempDir dir;
    std::string browser = FakeBrowser(dir, "my browser", "exit 0");
    console::Variables variables{{"DUVRAN_BROWSER", browser}};

    EXPECT_TRUE(BrowserOpener::Open(variables, "https://hub.example/p?x=1&y=2"));
    EXPECT_EQ(Recorded(browser), "https://hub.example/p?x=1&y=2\n") << "a path with a space is one program";

    // Without this, the record of the launch above would make the refused addresses look as if
    // they had started something.
    std::filesystem::remove(browser + ".args");
    for (const char* refused : {"https://hub.example/a b", "ftp://hub.example/", "https://hub.example/\"x\""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(BrowserOpener::Open(variables, refused));
        EXPECT_FALSE(std::filesystem::exists(browser + ".args")) << "nothing was started";
    }

    std::string plain = FakeBrowser(dir, "plain", "exit 0");
    // No file bears this whole text as its name, so it is split into program and argument, unlike
    // the earlier path with a space.
    variables["DUVRAN_BROWSER"] = plain + " --incognito";
    EXPECT_TRUE(BrowserOpener::Open(variables, "http://127.0.0.1:5000/"));
    EXPECT_EQ(Recorded(plain), "--incognito\nhttp://127.0.0.1:5000/\n");
}

}  // namespace
}  // namespace duvran::process
