// The search text joined from a source's condition and --query, the refusals of a query that would
// break it, and a hub refusal of the joined text told in the user's words.
#include <gtest/gtest.h>

#include "cli/views/LogSearch.h"

namespace duvran::cli {
namespace {

TEST(LogSearch, NarrowsOrRefusesTheQuery) {
    struct Case {
        std::optional<std::string> condition;
        std::string query;
        std::optional<std::string> narrowed;  // none with a refusal
        std::string refusal;
    };
    const std::string unpaired = "' has an unpaired parenthesis or quote.";
    const Case cases[] = {
        {"c", "", "c", ""},
        {"c", "  \t", "c", ""},
        {std::nullopt, "", std::nullopt, ""},
        {"c", "q", "c AND (q)", ""},
        {std::nullopt, "q", "q", ""},
        {"c", "\"a # b\"", "c AND (\"a # b\")", ""},
        {"c", "'a | b' AND `x#`", "c AND ('a | b' AND `x#`)", ""},
        {"c", "(a OR \"b)\")", "c AND ((a OR \"b)\"))", ""},
        {"c", "a # b", std::nullopt, "Log search doesn't accept a '#' outside quotes."},
        {"c", "a | b", std::nullopt, "Log search doesn't accept a '|' outside quotes."},
        {"c", "(a", std::nullopt, "Log search '(a" + unpaired},
        {"c", "a) OR (b", std::nullopt, "Log search 'a) OR (b" + unpaired},
        {"c", "\"a\\", std::nullopt, "Log search '\"a\\" + unpaired},
        {"c", "\"a\\\"", std::nullopt, "Log search '\"a\\\"" + unpaired},
        {"c", "'a", std::nullopt, "Log search ''a" + unpaired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        std::optional<std::string> narrowed = "stale";
        std::optional<CliError> refusal;
        const bool passed = LogSearch::TryNarrow(c.condition, c.query, narrowed, refusal);
        EXPECT_EQ(passed, c.refusal.empty());
        if (c.refusal.empty()) {
            EXPECT_EQ(narrowed, c.narrowed);
            EXPECT_FALSE(refusal);
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->ExitCode, 8);
        EXPECT_EQ(refusal->Message, c.refusal);
        const char* extra = c.refusal.starts_with("Log search doesn't")
                                ? "Put the character in quotes to search for it."
                                : "Add the missing parenthesis or quote.";
        EXPECT_EQ(refusal->Extra, (std::vector<std::string>{extra}));
    }
}

TEST(LogSearch, AHubRefusalOfTheJoinedTextNamesTheQueryAsTyped) {
    const std::string narrowed = "\"service.name\":=\"x\" AND (a:b)";
    const CliError hub(8, "'" + narrowed + "' is not a valid query: unexpected ':'.",
                       std::vector<std::string>{"hub line"}, std::vector<Fix>{{"lead", "cmd"}});
    struct Case {
        int status;
        std::string query;
        std::string message;  // empty: the hub's refusal stands
    };
    const Case cases[] = {
        {422, "a:b",
         "'a:b' isn't a valid log search. Put the text in double quotes to search for it, for example "
         "--query "
         "'\"a:b\"'."},
        {422, "it's:b", "'it's:b' isn't a valid log search. Put the text in double quotes to search for it."},
        {400, "a:b", ""},
        {422, "  ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query + " " + std::to_string(c.status));
        const std::optional<std::string> joined =
            c.query == "it's:b" ? "\"service.name\":=\"x\" AND (it's:b)" : narrowed;
        CliError asked = hub;
        asked.Message = "'" + *joined + "' is not a valid query: unexpected ':'.";
        const CliError typed = LogSearch::AsTyped(asked, c.status, c.query, joined);
        if (c.message.empty()) {
            EXPECT_EQ(typed, asked);
            continue;
        }
        CliError expected = asked;
        expected.Message = c.message;
        EXPECT_EQ(typed, expected);
    }
    // A refusal about something else than the joined text stands.
    const CliError other(8, "'a:b' is not a valid query.");
    EXPECT_EQ(LogSearch::AsTyped(other, 422, "a:b", narrowed), other);
}

}  // namespace
}  // namespace duvran::cli
