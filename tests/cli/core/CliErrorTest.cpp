/*
 * Checks the errors the CLI ends with and the text they are printed as. A CliError holds the exit
 * code, the message and optional extra lines, fixes and commands; a CliException carries it up
 * through a throw, and MessageLayout turns it into indented lines.
 */
#include "cli/core/CliError.h"

#include <gtest/gtest.h>

#include "cli/core/MessageLayout.h"

namespace duvran::cli {
namespace {

TEST(CliError, EqualityLooksAtEveryMember) {
    const CliError base(2, "No.", std::nullopt, std::vector<Fix>{{"To see options, run:", "duvran --help"}});
    EXPECT_EQ(base,
              CliError(2, "No.", std::nullopt, std::vector<Fix>{{"To see options, run:", "duvran --help"}}));
    EXPECT_NE(base, CliError(2, "No.", std::nullopt,
                             std::vector<Fix>{{"To see options, run:", "duvran get --help"}}));
    EXPECT_NE(base, CliError(2, "No."));
    // Reuses the base's fixes, so the exit code is the only difference.
    EXPECT_NE(base, CliError(3, "No.", std::nullopt, base.Fixes));
    // An empty list isn't the same as no list, although neither has a line to show.
    EXPECT_NE(CliError(2, "No.", std::vector<std::string>{}), CliError(2, "No."));
}

TEST(CliError, TextFormLeavesAbsentMembersEmpty) {
    // The absent members print as nothing, and the blank after the last "=" stays, hence two
    // blanks before the brace.
    EXPECT_EQ(CliError(8, "Bad.").ToString(),
              "CliError { ExitCode = 8, Message = Bad., Extra = , Fixes = , Commands =  }");
    EXPECT_EQ(Fix("Run:", "duvran x").ToString(), "Fix { LeadIn = Run:, Command = duvran x }");
}

TEST(CliException, CarriesItsError) {
    try {
        throw CliException(CliError(4, "Not found."));
    } catch (const CliException& failure) {
        EXPECT_EQ(failure.Error().ExitCode, 4);
        // The exception's own text is the bare message, without the code or the fixes.
        EXPECT_STREQ(failure.what(), "Not found.");
    }
}

TEST(MessageLayout, Layouts) {
    struct Case {
        const char* name;
        CliError error;
        std::string printed;
    } cases[] = {
        {"a message alone is one line", CliError(1, "Refused."), "error: Refused.\n"},
        {"a fix gets its colon and its command indented two more",
         CliError(2, "Choose the kind to list, such as 'duvran get integrations'.", std::nullopt,
                  std::vector<Fix>{{"To see options, run", "duvran get --help"}}),
         "error: Choose the kind to list, such as 'duvran get integrations'.\n"
         "       To see options, run:\n"
         "         duvran get --help\n"},
        {"commands first, then extra lines, then fixes",
         CliError(5, "Taken.", std::vector<std::string>{"Pick another."},
                  std::vector<Fix>{{"Then:", "duvran b"}}, std::vector<std::string>{"duvran a"}),
         "error: Taken.\n"
         "         duvran a\n"
         "       Pick another.\n"
         "       Then:\n"
         "         duvran b\n"},
    };
    // The layout adds the colon to "To see options, run" but doesn't double the one in "Then:".
    // Further lines line up under the message, seven columns in after "error: ", and commands
    // stand two deeper.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageLayout::Failure(c.error), c.printed);
    }
    // The indent follows the label: "warning: " takes nine columns, so the extra line starts two
    // further right than under "error: ".
    EXPECT_EQ(MessageLayout::Labelled(MessageLayout::kWarning, "Careful.", {}, {"Really."}, {}),
              "warning: Careful.\n         Really.\n");
}

}  // namespace
}  // namespace duvran::cli
