#include "cli/base/HubWrites.h"

#include <gtest/gtest.h>

#include "cli/client/ApiFailure.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Lines = std::vector<std::string>;
using Fixes = std::vector<Fix>;

const std::string kServer = "https://hub.example.com/";

TEST(HubWrites, AfterAWriteAFailureNeitherSaysNothingWasWrittenNorToRunTheCommandAgain) {
    const Fix rest{"To resend them, run:", "duvran events resend shop/orders --env dev --seq 6"};
    const auto left = [&](CliError error) {
        if (!error.Extra) error.Extra.emplace();
        error.Extra->push_back("Events 6, 7 were not resent.");
        if (!error.Fixes) error.Fixes.emplace();
        error.Fixes->push_back(rest);
        return error;
    };
    const struct {
        const char* name;
        CliError before;
        std::string message;
        Lines extra;
        Fixes fixes;
    } cases[] = {
        {"503", left(ApiFailure::From("", 503, "", std::nullopt, std::nullopt)), "The server isn't ready.",
         {"Events 6, 7 were not resent."}, {rest}},
        {"429 with Retry-After",
         left(ApiFailure::From("", 429, "", std::nullopt, RetryWait(std::chrono::seconds(5)))),
         "Too many requests to the server.",
         {"Retry after 5 seconds.", "Events 6, 7 were not resent."},
         {rest}},
        {"429", left(ApiFailure::From("", 429, "", std::nullopt, std::nullopt)), "Too many requests to the server.",
         {"Events 6, 7 were not resent."}, {rest}},
        {"500", left(ApiFailure::From("", 500, "", std::nullopt, std::nullopt)),
         "Request failed with status 500: no reason given.",
         {"Events 6, 7 were not resent."},
         {{"To check the backend's logs, run:", "duvran platform logs backend"}, rest}},
        {"unreachable", left(ApiFailure::Unreachable(kServer)),
         "The server at " + kServer + " could not be reached.",
         {"Events 6, 7 were not resent."},
         {{"To check the address, run:", "duvran context show"}, rest}},
        {"untrusted", ApiFailure::Untrusted(kServer, "duvran login x"),
         "The certificate of " + kServer + " isn't trusted on this machine.",
         {},
         {{"If the platform authority signed it, to trust that authority, run:", "duvran login x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliError after = HubWrites::AfterWriting(c.before);
        EXPECT_EQ(after.ExitCode, c.before.ExitCode);
        EXPECT_EQ(after.Message, c.message);
        EXPECT_EQ(after.Extra.value_or(Lines{}), c.extra);
        EXPECT_EQ(after.Fixes.value_or(Fixes{}), c.fixes);
        // The run's failure printed after a change that took, or may have, is said so; before one,
        // as it stands.
        for (const bool made : {false, true}) {
            testing::TestShell shell;
            shell.Shell().Writes.Unanswered = made;
            shell.Shell().Fail(c.before);
            testing::TestShell plain;
            plain.Shell().Fail(made ? after : c.before);
            EXPECT_EQ(shell.Error(), plain.Error());
        }
        // Said as applied, the same, with that line.
        const CliError applied = ApiFailure::Applied(c.before);
        EXPECT_EQ(applied.Message, c.message);
        Lines extra = c.extra;
        extra.push_back("The change was applied.");
        EXPECT_EQ(applied.Extra, extra);
    }
}

}  // namespace
}  // namespace duvran::cli
