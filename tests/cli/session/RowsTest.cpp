// The lines of result rows, planned or not, and the exit codes of an apply and of one write.
#include "cli/session/Rows.h"

#include <gtest/gtest.h>

#include "support/TestShell.h"

namespace duvran::cli {
namespace {

using Row = contracts::ApplyResult;

// Fields not set here stay unset, and an unset field leaves no trace in the line or in the JSON.
Row Of(std::string kind, std::string outcome, std::optional<std::string> error = std::nullopt) {
    Row row;
    row.kind = std::move(kind);
    row.outcome = std::move(outcome);
    row.error = std::move(error);
    return row;
}

TEST(Rows, Lines) {
    Row variable = Of("variable", "created");
    variable.environment = "dev";
    variable.project = "finance";
    variable.name = "db-url";
    Row ofIntegration = variable;
    ofIntegration.integration = "orders";
    Row built = Of("integration", "created");
    built.project = "finance";
    built.name = "orders";
    built.version = "1.2.0";
    // 12.25 is exact in binary, so it lies halfway between 12.2 and 12.3. The line must say 12.3,
    // whereas printf's "%.1f" would commonly give 12.2, rounding the half to the even digit.
    built.buildSeconds = 12.25;
    Row latest = Of("deployment", "updated");
    latest.name = "orders";
    latest.version = "latest";
    // The "\r\n" must become a plain line break with four spaces after it, so the second line
    // stays visibly part of this row.
    Row refused =
        Of("deployment", "refused", "invalid_spec: spec.replicas must be a whole number\r\nsecond line");
    refused.name = "orders";
    Row taken = built;
    taken.outcome = "would-refuse";
    // A bare code without a message is turned into a sentence with the version in it and a way
    // out. The build time is removed below because the row would otherwise print it beside the
    // version.
    taken.error = "version_exists";
    taken.buildSeconds.reset();
    Row named = variable;
    named.outcome = "refused";
    // The text repeats the variable that the line already begins with, so it becomes "This
    // variable is in use."
    named.error = "Variable 'dev/finance/db-url' is in use.";
    // The escape byte must come out as visible characters; printed raw, it would start a colour
    // sequence in the terminal.
    Row control = Of("role", "refused", "bad\x1b[31mred");
    control.name = "r";
    Row forwarding = Of("telemetry-forwarding", "updated");
    forwarding.name = "main";
    forwarding.version = "0.98.0";
    forwarding.revision = 4;

    struct Case {
        const char* name;
        Row row;
        bool planned;
        std::string line;
    };
    // The planned flag rewords the outcome: "created" becomes "would create".
    const Case cases[] = {
        {"variable", variable, false, "variable dev/finance/db-url created"},
        {"of an integration", ofIntegration, false,
         "variable dev/finance/db-url created (integration orders)"},
        {"built", built, false, "integration finance/orders created (version 1.2.0, built in 12.3 s)"},
        {"built, planned", built, true,
         "integration finance/orders would create (version 1.2.0, built in 12.3 s)"},
        {"latest", latest, false, "deployment orders updated (follows latest)"},
        {"refused, two lines", refused, false,
         "deployment orders refused: invalid_spec: spec.replicas must be a whole number\n    second line"},
        {"version taken", taken, true,
         "integration finance/orders would refuse (version 1.2.0): Version '1.2.0' is already published.\n"
         "    Set another with --version <version>, or bump it with --bump patch."},
        {"named once", named, false, "variable dev/finance/db-url refused: This variable is in use."},
        {"control character", control, false, "role r refused: bad\\x1b[31mred"},
        {"checked forwarding", forwarding, false,
         "telemetry-forwarding main updated (revision 4, checked by otelcol-contrib 0.98.0, starting now)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows::Line(c.row, c.planned), c.line);
    }
}

TEST(Rows, ExitCodes) {
    const Row created = Of("variable", "created");
    const Row refused = Of("variable", "refused", "name_taken: taken");
    const Row invalid = Of("variable", "refused", "invalid_spec: bad");
    const Row warning = Of("kamelet", "warning", "old");
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int code;
        int single;
    };
    // A refusal beside a created row gives 7, a partial result. A warning counts as neither
    // success nor failure: alone it gives 0, and beside a refusal the code is 1. Only the lone
    // invalid_spec row splits the two methods, 1 for an apply and 8 for a single write.
    const Case cases[] = {
        {"none", {}, 0, 0},
        {"created and refused", {created, refused}, 7, 7},
        {"refused and warning", {refused, warning}, 1, 1},
        {"warnings", {warning}, 0, 0},
        {"invalid", {invalid}, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rows::Code(c.rows), c.code);
        EXPECT_EQ(Rows::SingleDocumentCode(c.rows), c.single);
    }
    // The code before the colon picks the exit code and is cut from the message: "invalid_spec:
    // bad" gives 8 and "bad".
    const CliError error = Rows::Refusal(invalid, std::vector<Row>{invalid});
    EXPECT_EQ(error.ExitCode, 8);
    EXPECT_EQ(error.Message, "bad");
}

TEST(Rows, JsonKeepsTheHubsWordsAndPrintsNothingElse) {
    testing::TestShell shell;
    Row row = Of("integration", "would-create");
    row.name = "orders";
    // JSON keeps "would-create" with its hyphen, where a line for people says "would create".
    Rows::Write(shell.Shell(), OutputFormat::Json, std::vector<Row>{row}, true);
    EXPECT_EQ(shell.Out(),
              "[\n  {\n    \"kind\": \"integration\",\n    \"name\": \"orders\",\n    \"outcome\": "
              "\"would-create\"\n  }\n]\n");
}

}  // namespace
}  // namespace duvran::cli
