// What a gateway write prints of the written gateway's status, and the names of instance reports.
#include "cli/fleet/GatewayInstances.h"

#include <gtest/gtest.h>

#include "platform/json/Parser.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

TEST(GatewayInstances, StatusLinesAfterAWrite) {
    struct Case {
        const char* document;
        const char* out;
        const char* error;
    };
    const Case cases[] = {
        // Warnings and no hostname: the warning says it, the reach line is left out.
        {R"({"spec":{},"status":{"reach":"R.","warnings":["W."]}})", "", "warning: W.\n"},
        {R"({"spec":{"hostnames":["h"]},"status":{"reach":"R.","warnings":["W."],)"
         R"("certificates":[{"sentence":"One.\nTwo."},{}]}})",
         "R.\nOne.\nTwo.\n\n", "warning: W.\n"},
        {R"({"status":{"warnings":["Run:\na\nb","Note\nmore"]}})", "",
         "warning: Run:\n           a\n           b\nwarning: Note\n         more\n"},
        {R"([1])", "", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.document);
        testing::TestShell shell;
        const json::Value document = json::Parse(test.document);
        GatewayInstances::WriteStatus(shell.Shell(), &document);
        EXPECT_EQ(shell.Out(), test.out);
        EXPECT_EQ(shell.Error(), test.error);
    }
}

TEST(GatewayInstances, NameOfAReportWithoutAgentRecord) {
    EXPECT_EQ(GatewayInstances::NameOf(json::Parse(R"({"name":"n","agentId":"a1"})")), "n");
    EXPECT_EQ(GatewayInstances::NameOf(json::Parse(R"({"name":"","agentId":"a1"})")), "a1 (no agent record)");
    EXPECT_EQ(GatewayInstances::NameOf(json::Parse(R"({"name":null,"agentId":"a1"})")),
              "a1 (no agent record)");
}

}  // namespace
}  // namespace duvran::cli
