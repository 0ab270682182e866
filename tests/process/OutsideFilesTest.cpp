// Files the built program meets in folders it walks and options it is given: a FIFO, a device or a
// link to one is refused by name at once (exit 8), in bounded memory; and a run that runs out of
// memory says so in its own words, with its own exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "process/RunningProgram.h"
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
        EXPECT_LT(program.PeakMemoryKiB(), kMostKiB);
    }
}

TEST(OutsideFiles, ACertificateFileThatIsNoRegularFileIsRefusedAtOnce) {
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
    };
    const Case cases[] = {{"a link to /dev/zero", Zero}, {"a FIFO", Fifo}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TestHub hub;
        hub.On("GET", "/api/v1/gateways/edge",
               HubReply::Json(200, R"({"id":"edge","spec":{"environment":"dev","servedBy":"hub"}})")
                   .With("ETag", "\"4\""));
        hub.On("GET", "/api/v1/environments/dev", HubReply::Json(200, R"({"spec":{}})"));
        TempDir home;
        TempDir work;
        c.make(work / "ca.pem");
        RunningProgram program(
            {"gateway", "set", "edge", "--authority", "p=" + work / "ca.pem"},
            {.environment = OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k",
                                              "DUVRAN_KEYRING=off"})});
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(program.Wait(10s), 8) << program.Error();
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
        EXPECT_NE(program.Error().find("ca.pem': not a regular file."), std::string::npos) << program.Error();
        EXPECT_LT(program.PeakMemoryKiB(), kMostKiB);
        for (const auto& request : hub.Requests()) EXPECT_NE(request.method, "PUT");
    }
}

// A pipe named on its own is read as documents, but a read that would need more memory than the
// program can get ends as its own failure: no library words, exit 9.
TEST(OutsideFiles, RunningOutOfMemoryIsSaidInOurWords) {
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
