// Views of odd hub replies through the built program: a list row without a time, piped, and the
// problem list's detail lines on a terminal, where an empty command of the hub gives no line.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "process/RunningProgram.h"
#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "support/TestHub.h"

namespace duvran {
namespace {

using namespace std::chrono_literals;
using Program = testing::RunningProgram;
using testing::HubReply;
using testing::OnTheirOwn;

std::vector<std::string> OnHub(const testing::TempDir& home, const testing::TestHub& hub) {
    return OnTheirOwn(home, {"DUVRAN_SERVER=" + hub.Url(), "DUVRAN_API_KEY=k", "DUVRAN_KEYRING=off",
                             "NO_COLOR=1"});
}

TEST(HubValuesInViews, AnEventWithoutATimeShowsAnEmptyCell) {
    testing::TestHub hub;
    hub.On("GET", "/api/v1/environments/dev/events",
           HubReply::Json(200, R"({"items":[{"stream":"events","seq":7,"family":"mft","size":2}]})"));
    testing::TempDir home;

    Program program({"events", "list", "--env", "dev"}, {.environment = OnHub(home, hub)});

    EXPECT_EQ(program.Wait(10s), 0) << program.Error();
    EXPECT_EQ(program.Output(),
              "SEQ   STREAM   TIME   FAMILY   CHANNEL   SOURCE   AGENT   BYTES   RESEND OF\n"
              "7     events   -      mft      -         -        -       2       -\n");
}

TEST(HubValuesInViews, OnATerminalAnEmptyCommandOfAProblemGivesNoLine) {
    testing::TestHub hub;
    hub.On("GET", "/api/v1/summary/problems",
           HubReply::Json(200, R"([{"kind":"k","severity":"warn","title":"T","detail":"D",)"
                               R"("commands":["","duvran x"]}])"));
    testing::TempDir home;

    testing::PseudoTerminal terminal;
    Program program({"problems"}, {.environment = OnHub(home, hub), .outputTerminal = terminal.Terminal()});

    EXPECT_EQ(program.Wait(10s), 0) << program.Error();
    // The terminal turns each line end into CR LF on its way out; the lines are what is compared.
    std::string shown = terminal.Shown(1);
    for (std::size_t at; (at = shown.find("\r\n")) != std::string::npos;) shown.erase(at, 1);
    EXPECT_EQ(shown,
              "SEVERITY   KIND   ENVIRONMENT   PROJECT   SUBJECT   SINCE   FIGURE   TITLE\n"
              "warn       k      -             -         -         -       -        T\n"
              "    D\n"
              "      duvran x\n");
}

}  // namespace
}  // namespace duvran
