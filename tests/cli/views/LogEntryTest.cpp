#include "cli/views/LogEntry.h"

#include <gtest/gtest.h>

#include <string>

namespace duvran::cli {
namespace {

// A line that may hold a key (a begin marker, or an escape that could hide one) but holds none is
// printed in every format as a line with neither: as JSON, byte for byte as it came; in the table,
// as its own text where it is no JSON object.
TEST(LogEntry, ALineThatMayHoldAKeyButHoldsNoneIsPrintedAsOneWithout) {
    const struct {
        std::string line;
        OutputFormat format;
        std::string text;
    } cases[] = {
        {R"({"_msg":"caf\u00e9"})", OutputFormat::Json, "{\"_msg\":\"caf\\u00e9\"}\n"},
        {R"({"_msg":"caf\u00e9"})", OutputFormat::Yaml, "- _msg: caf\xC3\xA9\n"},
        {R"({"_msg":"caf\u00e9"})", OutputFormat::Table, "- -     caf\xC3\xA9\n"},
        {R"("caf\u00e9")", OutputFormat::Table, "- -     \"caf\\u00e9\"\n"},
        {R"(["-----BEGIN CERTIFICATE-----"])", OutputFormat::Table, "- -     [\"-----BEGIN CERTIFICATE-----\"]\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(LogOutput::Format(c.line, c.format, {}, false), c.text);
    }
}

}  // namespace
}  // namespace duvran::cli
