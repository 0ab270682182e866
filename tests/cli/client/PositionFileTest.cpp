/*
 * Checks a positions.yaml that holds one whole number for each server, where 0 is the answer when
 * no usable number is stored. The tests write the file by hand, call Read, Raise and Forget with
 * its folder and a server address, then compare the file's exact text, so a reordered or
 * reformatted neighbour shows as well. Different spellings of one address must meet in the same
 * entry. The last tests bring in a second holder of the file's lock and several threads raising at
 * once.
 */
#include "cli/client/PositionFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/files/Files.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"

namespace duvran::cli {
namespace {

using testing::TempDir;

// Already in normalised form, so the key the tests write by hand is the one Raise looks up.
constexpr const char* kServer = "https://hub.example.com";

std::string Contents(const TempDir& dir) {
    return files::ReadAllBytes(dir / "positions.yaml");
}

// Holds the file's lock the way another run would, until released.
class OtherRun {
  public:
    // Without O_CREAT the file must exist first. A flock lock belongs to the open file
    // description, so it also shuts out another open within this same process.
    explicit OtherRun(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~OtherRun() { Release(); }
    // Closing the only descriptor drops the lock. Setting fd_ to -1 lets the destructor run after
    // an early Release without closing a number that something else may have been given since.
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

TEST(PositionFile, KeysAServerByItsNormalisedAddress) {
    struct Case {
        const char* server;
        const char* key;
    };
    // Scheme, host, any port other than the default and the path make up the key; user info, query
    // and trailing slashes drop out. So :443 goes from an https address while :8443 stays. A text
    // without a scheme still loses its trailing slashes.
    const Case cases[] = {
        {"https://hub.example.com", "https://hub.example.com"},
        {"https://hub.example.com/", "https://hub.example.com"},
        {"https://HUB.example.com:443", "https://hub.example.com"},
        {"https://hub.example.com/?tenant=a", "https://hub.example.com"},
        {"https://hub.example.com:8443/hub/", "https://hub.example.com:8443/hub"},
        {"https://user:pw@hub.example.com/hub", "https://hub.example.com/hub"},
        {"http://hub.example.com:80/", "http://hub.example.com"},
        {"hub.example.com//", "hub.example.com"},
        {"ftp://hub.example.com/", "ftp://hub.example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(PositionFile::KeyOf(c.server), c.key);
    }
    EXPECT_NE(PositionFile::KeyOf("https://hub.example.com/a"),
              PositionFile::KeyOf("https://hub.example.com/b"));
}

TEST(PositionFile, RaisesOnlyUpwardsAndKeepsOtherServers) {
    TempDir dir;
    dir.Write("positions.yaml", "https://other.example.com: 7\nhttps://hub.example.com: 50\n");
    std::string before = Contents(dir);

    // 40 is below the stored 50 and the next call only equals it, so neither may change the text.
    // The upper-case host would add a second entry if Raise skipped the normalising.
    PositionFile::Raise(dir.Path(), "https://HUB.example.com/", 40);
    PositionFile::Raise(dir.Path(), kServer, 50);
    EXPECT_EQ(Contents(dir), before);

    PositionFile::Raise(dir.Path(), kServer, 60);
    EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 60);
    EXPECT_EQ(PositionFile::Read(dir.Path(), "https://other.example.com"), 7);
    // The raised entry keeps its place after the other server's.
    EXPECT_EQ(Contents(dir), "https://other.example.com: 7\nhttps://hub.example.com: 60\n");
}

TEST(PositionFile, StoredValuesCountOnlyAsPlainDigits) {
    struct Case {
        const char* value;
        std::int64_t read;
    };
    // A value that is quoted, signed, fractional or a list reads as 0. The largest 64-bit signed
    // number is still taken; one more is out of range and gives 0, neither wrapping nor stopping
    // at the maximum.
    const Case cases[] = {
        {"12", 12},
        {"\"12\"", 0},
        {"'12'", 0},
        {"-3", 0},
        {"1.5", 0},
        {"+4", 0},
        {"9223372036854775807", 9223372036854775807},
        {"9223372036854775808", 0},
        {"[1]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempDir dir;
        dir.Write("positions.yaml", std::string(kServer) + ": " + c.value + "\n");
        EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), c.read);
    }

    TempDir dir;
    // The quoted 12 counts as 0, so 5 is higher and replaces it. The neighbour's value is no plain
    // number either, yet keeps its quotes.
    dir.Write("positions.yaml", "https://hub.example.com: \"12\"\nhttps://other.example.com: '3'\n");
    PositionFile::Raise(dir.Path(), kServer, 5);
    EXPECT_EQ(Contents(dir), "https://hub.example.com: 5\nhttps://other.example.com: '3'\n");
}

TEST(PositionFile, MissingOrMalformedFiles) {
    TempDir dir;
    std::string configuration = dir / "duvran";
    EXPECT_EQ(PositionFile::Read(configuration, kServer), 0);
    // Forgetting in a folder that doesn't exist must not create it; the Raise below does.
    PositionFile::Forget(configuration, kServer);
    EXPECT_FALSE(std::filesystem::exists(configuration));

    PositionFile::Raise(configuration, kServer, 3);
    EXPECT_EQ(files::ReadAllBytes(configuration + "/positions.yaml"), "https://hub.example.com: 3\n");

    // A list, an unclosed list, a bare text and a repeated key. The last reads as 0 for "a", not
    // as 1 or 2, and Raise starts afresh with its own entry alone.
    for (const char* malformed : {"[1, 2]\n", "a: [\n", "just text\n", "a: 1\na: 2\n"}) {
        SCOPED_TRACE(malformed);
        TempDir other;
        other.Write("positions.yaml", malformed);
        EXPECT_EQ(PositionFile::Read(other.Path(), "a"), 0);
        PositionFile::Raise(other.Path(), kServer, 9);
        EXPECT_EQ(Contents(other), "https://hub.example.com: 9\n");
    }
}

TEST(PositionFile, WhatIsNoRegularFileIsNeverWaitedOnAndLeftAsItIs) {
    TempDir dir;
    const std::string path = dir / "positions.yaml";
    // Opening a FIFO for reading normally blocks until a writer comes, so a plain open would hang
    // here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 0);
    PositionFile::Raise(dir.Path(), kServer, 5);
    PositionFile::Forget(dir.Path(), kServer);
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(PositionFile, ForgetRemovesOnlyAnExistingEntry) {
    TempDir dir;
    dir.Write("positions.yaml", "https://hub.example.com: 5\nhttps://other.example.com: 7\n");
    std::string before = Contents(dir);
    PositionFile::Forget(dir.Path(), "https://third.example.com");
    EXPECT_EQ(Contents(dir), before);

    // The trailing slash shows that Forget normalises the address too.
    PositionFile::Forget(dir.Path(), "https://hub.example.com/");
    EXPECT_EQ(Contents(dir), "https://other.example.com: 7\n");
    EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 0);
}

TEST(PositionFile, WaitsForAnotherRunThenGoesOnWithoutTheFile) {
    TempDir dir;
    std::string path = dir.Write("positions.yaml", "https://hub.example.com: 20\n");

    {
        OtherRun other(path);
        // Let go once the read waits for it, between two tries at the lock.
        const pid_t reading = testing::ThisThread();
        std::thread release([&] {
            testing::Eventually([&] {
                const auto call = testing::SleepingIn(::getpid(), reading);
                // C libraries differ in which of the two calls a sleep makes, so either one
                // counts.
                return call && (call->number == SYS_clock_nanosleep || call->number == SYS_nanosleep);
            });
            other.Release();
        });
        EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 20);
        // The thread uses the lock holder by reference, so it must end before this scope does.
        release.join();
    }
    {
        OtherRun other(path);  // holds it for longer than any run waits
        // The stored 20 is not seen while the lock is held, and the raise to 30 is dropped, not
        // made up later: after the release the file still says 20.
        EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 0);
        PositionFile::Raise(dir.Path(), kServer, 30);
        other.Release();
        EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 20);
    }
}

TEST(PositionFile, ConcurrentRaisesKeepTheHighest) {
    TempDir dir;
    std::vector<std::thread> runs;
    for (int i = 1; i <= 8; ++i) {
        // i is captured by copy because the loop goes on changing it. Thread i raises to i * 100
        // up to i * 100 + 9, so the highest is 8 * 100 + 9 = 809. A lower value written from an
        // outdated read could otherwise end up last.
        runs.emplace_back([&, i] {
            for (int step = 0; step < 10; ++step) PositionFile::Raise(dir.Path(), kServer, i * 100 + step);
        });
    }
    for (auto& run : runs) run.join();
    EXPECT_EQ(PositionFile::Read(dir.Path(), kServer), 809);
}

}  // namespace
}  // namespace duvran::cli
