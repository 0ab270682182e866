// Files the built program meets in folders it walks and options it is given: a FIFO, a device or a
// link to one is refused by name at once (exit 8), in bounded memory, and so is a large certificate
// file; what a walk can't look at is refused by name, never passed over; the first Ctrl+C ends the
// digest of a large file at once; and a run that runs out of memory says so in its own words, with
// its own exit code.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "process/RunningProgram.h"
#include "support/CertificateOptions.h"
#include "support/SystemWaits.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using namespace std::chrono_literals;
using testing::HubReply;
using testing::OnTheirOwn;
using testing::RunningProgram;
using testing::TempDir;

constexpr long kMostKiB = 100 * 1024;

void Fifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }
void Zero(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }
void Random(const std::string& path) { std::filesystem::create_symlink("/dev/urandom", path); }
void Large(const std::string& path) { std::ofstream(path) << std::string(2'000'000, 'A'); }

TEST(OutsideFiles, AWalkedFolderRefusesWhatIsNoRegularFileAtOnce) {
    struct Case {
        const char* name;
        const char* file;  // under the folder given to -f
        void (*make)(const std::string& path);
    };
    const Case cases[] = {
        {"a FIFO in an integration directory", "d/data.bin", Fifo},
        {"a link to /dev/zero in an integration directory", "d/data.json", Zero},
        {"a link to /dev/urandom in an integration directory", "d/blob.bin", Random},
        {"a link to /dev/zero among documents", "docs/x.yaml", Zero},
        {"a FIFO among documents", "docs/y.yaml", Fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        TempDir work;
        work.Write("d/routes.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - log: hi\n");
        work.Write("docs/a.yaml", "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: a\n");
        const std::string path = work / c.file;
        c.make(path);
        const std::string folder = std::string(c.file).substr(0, std::string(c.file).find('/'));
        RunningProgram program({"validate", "-f", work / folder},
                               {.environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"})});
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(program.Wait(10s), 8) << program.Error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_NE(program.Error().find("'" + path + "': not a regular file."), std::string::npos);
        if (testing::kPeakMemoryTells) {
            EXPECT_LT(program.PeakMemoryKiB(), kMostKiB);
        }
    }
}

// Every option that names a certificate or key file reads it by one rule: a regular file of at most
// 1 MiB. A FIFO, a device or a larger file is refused by name (exit 8) at once, in bounded memory,
// before anything is written.
TEST(OutsideFiles, EveryCertificateOptionRefusesWhatIsNoSmallRegularFile) {
    struct File {
        const char* name;
        void (*make)(const std::string& path);
        const char* refusal;
    };
    const File kinds[] = {
        {"a link to /dev/zero", Zero, "not a regular file."},
        {"a FIFO", Fifo, "not a regular file."},
        {"a file of 2 MB", Large, "too large (more than 1 MiB)."},
    };
    for (const testing::CertificateOption& option : testing::CertificateOptions()) {
        for (const File& kind : kinds) {
            SCOPED_TRACE(std::string(option.name) + ", " + kind.name);
            testing::TestHub hub;
            for (const auto& [route, reply] : option.replies) hub.On("GET", route, reply);
            TempDir home;
            TempDir work;
            const std::string file = work / "ca.pem";
            kind.make(file);
            const std::string key = work.Write("key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
            const std::string chain =
                work.Write("chain.pem", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n");
            RunningProgram program(
                testing::CertificateWords(option, file, chain, key),
                {.environment = OnTheirOwn(
                     home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off"})});
            const auto started = std::chrono::steady_clock::now();
            ASSERT_EQ(program.Wait(10s), 8) << program.Error();
            EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
            EXPECT_NE(program.Error().find("'" + file + "': " + kind.refusal), std::string::npos)
                << program.Error();
            if (testing::kPeakMemoryTells) {
                EXPECT_LT(program.PeakMemoryKiB(), kMostKiB);
            }
            for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
        }
    }
}

// Removes the folder `name` in the folder `at` with everything in it, by descriptors, so that paths
// longer than the system takes are no obstacle.
void RemoveTree(int at, const std::string& name) {
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(at, name.c_str(), 0);
        return;
    }
    DIR* folder = ::fdopendir(fd);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view each = entry->d_name;
        if (each != "." && each != "..") names.emplace_back(each);
    }
    for (const auto& each : names) RemoveTree(fd, each);
    ::closedir(folder);
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

// A folder whose deepest document has a path longer than PATH_MAX, though every folder on the way
// can still be named; open to all whatever the umask, so that only its length stands in a walk's
// way; removed with the test.
class DeepDocument {
  public:
    explicit DeepDocument(const TempDir& work) : work_(work) {
        top_ = work / "deep";
        std::string path = top_;
        if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir");
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fchmod(fd, 0755) != 0) throw std::runtime_error("fchmod");
        auto descend = [&](const std::string& name) {
            if (::mkdirat(fd, name.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
            if (fd < 0 || ::fchmod(fd, 0755) != 0) throw std::runtime_error("fchmod");
            path += "/" + name;
        };
        while (path.size() + 251 <= 3870) descend(std::string(250, 'f'));
        if (3870 - path.size() >= 2) descend(std::string(3870 - path.size() - 1, 'g'));
        // One past what the system takes, with the slash before it.
        const std::string name = std::string(PATH_MAX - path.size() - 5, 'd') + ".yaml";
        document_ = path + "/" + name;
        const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const std::string_view text = "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: a\n";
        if (file < 0 || ::fchmod(file, 0644) != 0 ||
            ::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            throw std::runtime_error("write");
        ::close(file);
        ::close(fd);
    }
    ~DeepDocument() {
        const int at = ::open(work_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        RemoveTree(at, "deep");
        ::close(at);
    }
    DeepDocument(const DeepDocument&) = delete;
    DeepDocument& operator=(const DeepDocument&) = delete;

    const std::string& Top() const { return top_; }
    const std::string& Document() const { return document_; }

  private:
    const TempDir& work_;
    std::string top_;
    std::string document_;
};

// A walk leaves out only what went while it listed a folder: a folder that may be listed but not
// searched, a link whose end can't be looked at, a route file that can't be read, a path longer
// than the system takes are each refused by name (exit 8) before anything is sent, never walked
// past as if nothing were there.
// Permissions bind the program, so it runs as an unprivileged user.
TEST(OutsideFiles, AWalkNamesWhatItCantLookAt) {
    testing::TestHub hub;
    TempDir home;
    TempDir work;
    constexpr std::string_view kRoute = "- from:\n    uri: timer:x\n    steps:\n      - log: hi\n";
    work.Write("integration/routes.camel.yaml", kRoute);
    work.Write("integration/sub/broken.camel.yaml", "- from: [\n");
    work.Write("documents/a.yaml", "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: a\n");
    work.Write("documents/sub/b.yaml", "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: b\n");
    work.Write("linked/routes.camel.yaml", kRoute);
    work.Write("locked/inside/shared.yaml", "a: 1\n");
    // A route file that can't be read, whose folder would otherwise be a folder of documents.
    constexpr std::string_view kXmlRoutes = "<routes><route><from uri=\"timer:x\"/></route></routes>\n";
    constexpr std::string_view kVariable = "apiVersion: duvran/v1\nkind: variable\nmetadata:\n  name: v\n";
    for (const char* folder : {"named", "rooted"}) work.Write(std::string(folder) + "/vars.yaml", kVariable);
    work.Write("named/routes.camel.xml", kXmlRoutes);
    work.Write("rooted/route.xml", kXmlRoutes);
    std::filesystem::create_symlink(work / "locked/inside/shared.yaml", work / "linked/shared.yaml");
    testing::GiveToNobody({home.Path(), work.Path()});
    const DeepDocument deep(work);  // the superuser's, open to all
    // Listed, but not searched.
    ASSERT_EQ(::chmod((work / "integration/sub").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((work / "documents/sub").c_str(), 0444), 0);
    ASSERT_EQ(::chmod((work / "locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((work / "named/routes.camel.xml").c_str(), 0), 0);
    ASSERT_EQ(::chmod((work / "rooted/route.xml").c_str(), 0), 0);
    struct Restore {
        const TempDir& work;
        ~Restore() {
            for (const char* folder : {"integration/sub", "documents/sub", "locked"})
                ::chmod((work / folder).c_str(), 0755);
        }
    } restore{work};

    struct Case {
        std::string folder;  // given to -f (a folder, or a file on its own)
        std::string named;   // in the refusal
        std::string why;
    };
    const Case cases[] = {
        {work / "integration", work / "integration/sub", "permission denied."},
        {work / "documents", work / "documents/sub", "permission denied."},
        {work / "linked", work / "linked/shared.yaml", "permission denied."},
        {work / "named", work / "named/routes.camel.xml", "permission denied."},
        {work / "rooted", work / "rooted/route.xml", "permission denied."},
        {deep.Top(), deep.Document(), "File name too long."},
        // Named on its own, a path that is there but can't be looked at is no missing path.
        {work / "documents/sub/b.yaml", work / "documents/sub/b.yaml", "permission denied."},
        {deep.Document(), deep.Document(), "File name too long."},
    };
    for (const Case& c : cases) {
        for (const char* verb : {"validate", "apply"}) {
            SCOPED_TRACE(std::string(verb) + " " + c.folder.substr(work.Path().size()));
            std::vector<std::string> words{verb, "-f", c.folder};
            if (std::string_view(verb) == "apply") words.push_back("--dry-run");
            RunningProgram program(words, {.environment = OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(),
                                                                            "DUVRAN_API_KEY=k",
                                                                            "DUVRAN_KEYRING=off"}),
                                           .asNobody = true});
            ASSERT_EQ(program.Wait(10s), 8) << program.Error();
            EXPECT_NE(program.Error().find("Can't read '" + c.named + "': " + c.why), std::string::npos)
                << program.Error();
        }
    }
    for (const auto& request : hub.Requests()) EXPECT_EQ(request.method, "GET") << request.target;
}

// The first Ctrl+C is seen while a walk takes the digest of a large file: the run ends at once with
// 130, not at the end of its grace.
TEST(OutsideFiles, TheFirstInterruptEndsTheDigestOfALargeFile) {
    TempDir home;
    TempDir work;
    work.Write("d/routes.camel.yaml", "- from:\n    uri: timer:x\n    steps:\n      - log: hi\n");
    const std::string data = work / "d/data.bin";
    {
        const int fd = ::open(data.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{30} << 30), 0);  // 30 GiB of zeros that take no room
        ::close(fd);
    }
    struct stat held {};
    ASSERT_EQ(::stat(data.c_str(), &held), 0);
    ASSERT_LT(held.st_blocks, 1024) << "the file isn't sparse";
    RunningProgram program({"validate", "-f", work / "d"},
                           {.environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"})});
    // Taking the digest: the file open, the interrupt the program's to take.
    const auto digesting = [&] {
        return testing::Catches(program.Pid(), SIGINT) && testing::HoldsOpen(program.Pid(), held);
    };
    testing::Eventually([&] { return digesting() || program.Wait(0ms); });
    ASSERT_EQ(program.Wait(0ms), std::nullopt) << program.Error();
    ASSERT_TRUE(digesting());
    program.Signal(SIGINT);
    const auto signalled = std::chrono::steady_clock::now();
    const auto code = program.Wait(60s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, testing::kAtOnce);
    EXPECT_EQ(code, 130);
    EXPECT_EQ(program.Output(), "");
    EXPECT_EQ(program.Error(), "");
}

// A pipe named on its own is read as documents, but a read that would need more memory than the
// program can get ends as its own failure: no library words, exit 9.
TEST(OutsideFiles, RunningOutOfMemoryIsSaidInOurWords) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer maps its shadow memory in the address space the cap bounds, "
                    "so the run ends before the program's own code can say anything";
#endif
    TempDir home;
    RunningProgram program({"validate", "-f", "/dev/zero"},
                           {.environment = OnTheirOwn(home, {"DUVRAN_KEYRING=off"}),
                            .addressSpaceBytes = rlim_t{320} * 1024 * 1024});
    ASSERT_EQ(program.Wait(30s), 9) << program.Error();
    const std::string error = program.Error();
    EXPECT_EQ(error, "error: Out of memory: the command needed more memory than it could get.\n");
}

}  // namespace
}  // namespace duvran
