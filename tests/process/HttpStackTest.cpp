// The HTTP stack is loaded by the built program on its first request: commands that need no hub run
// without it, and a machine without libcurl gets one clear error naming the package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process/RunningProgram.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using Program = testing::RunningProgram;
using testing::OnTheirOwn;
using Variables = std::vector<std::string>;

TEST(HttpStack, OnlyARequestLoadsLibcurlAndItsAbsenceIsOneClearError) {
    testing::TempDir home;
    // Found before the machine's own libcurl, and no library at all.
    testing::TempDir libraries;
    libraries.Write("libcurl.so.4", "not a library\n");
    const Variables offline = OnTheirOwn(home, {"LD_LIBRARY_PATH=" + libraries.Path(), "DUVRAN_KEYRING=off"});

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"version"}, {"completion", "bash"}, {"context", "list"}}) {
        SCOPED_TRACE(arguments.front());
        Program program(arguments, {.environment = offline});
        program.Output();
        EXPECT_EQ(program.Wait(), 0) << program.Error();
    }

    Variables online = offline;
    online.push_back("DUVRAN_SERVER=http://127.0.0.1:" + std::to_string(testing::ClosedPort()));
    online.push_back("DUVRAN_API_KEY=k");
    Program program({"whoami"}, {.environment = online});
    EXPECT_EQ(program.Output(), "");
    EXPECT_EQ(program.Wait(), 1);
    const std::string error = program.Error();
    EXPECT_TRUE(
        error.starts_with("error: duvran needs libcurl to reach a server, and libcurl.so.4 could not be "
                          "loaded ("))
        << error;
    EXPECT_TRUE(error.ends_with("). Install the package libcurl4.\n")) << error;
}

}  // namespace
}  // namespace duvran
