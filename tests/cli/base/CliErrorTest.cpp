#include "cli/base/CliError.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(CliError, EqualityLooksAtEveryMember) {
    const CliError base(2, "No.", std::nullopt, std::vector<Fix>{{"To see options, run:", "duvran --help"}});
    EXPECT_EQ(base,
              CliError(2, "No.", std::nullopt, std::vector<Fix>{{"To see options, run:", "duvran --help"}}));
    EXPECT_NE(base, CliError(2, "No.", std::nullopt,
                             std::vector<Fix>{{"To see options, run:", "duvran get --help"}}));
    EXPECT_NE(base, CliError(2, "No."));
    EXPECT_NE(base, CliError(3, "No.", std::nullopt, base.Fixes));
    EXPECT_NE(CliError(2, "No.", std::vector<std::string>{}), CliError(2, "No."));
}

TEST(CliError, TextFormLeavesAbsentMembersEmpty) {
    EXPECT_EQ(CliError(8, "Bad.").ToString(),
              "CliError { ExitCode = 8, Message = Bad., Extra = , Fixes = , Commands =  }");
    EXPECT_EQ(Fix("Run:", "duvran x").ToString(), "Fix { LeadIn = Run:, Command = duvran x }");
}

TEST(CliException, CarriesItsError) {
    try {
        throw CliException(CliError(4, "Not found."));
    } catch (const CliException& failure) {
        EXPECT_EQ(failure.Error().ExitCode, 4);
        EXPECT_STREQ(failure.what(), "Not found.");
    }
}

}  // namespace
}  // namespace duvran::cli
