// Every figure format on one table, the rounding edges where a band or a decimal changes, and the
// sign of a figure that rounds to zero.
#include "cli/views/Figures.h"

#include <chrono>
#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

// Bands are chosen by the unrounded value. A rate of 99.96 is below a hundred, keeps its one
// decimal and prints as 100.0, while 100 itself prints with none. A duration of 999.6 stays in
// milliseconds as "1000 ms", 9999 keeps its tenths as "10.0 s", and minutes begin at exactly
// 120000.
TEST(Figures, EachFormatWritesTheInvariantText) {
    using namespace std::chrono;
    // Halves round away from zero, so 2.5 gives 3 and -1234.5 gives -1,235, and a negative figure
    // that rounds to zero loses its sign. A share above zero never prints as nothing: 0.0004 is
    // 0.04 % and shows as 0.1 %. A share of a zero total is 0 %, with no division by zero.
    const struct {
        const char* name;
        // Kept as a function so that each figure is computed inside its own row's trace, and an
        // exception is reported with the row's name.
        std::function<std::string()> figure;
        // Memory is counted in units of 1,048,576 bytes, so 2e12 is 1,907,348.6 and rounds up.
        // Times are cut to the minute, not rounded, and held between the years 1 and 9999. Unit
        // names must match in case: "MS" isn't "ms" and falls back to the plain number. Kept times
        // use whole days or hours where they fit, so 36 hours isn't written as a day and a half,
        // and 90 minutes becomes "1h30m".
        std::string text;
    } cases[] = {
        {"count", [] { return Figures::Count(1234567.4); }, "1,234,567"},
        {"count half", [] { return Figures::Count(2.5); }, "3"},
        {"count negative half", [] { return Figures::Count(-1234.5); }, "-1,235"},
        {"count small negative", [] { return Figures::Count(-0.4); }, "0"},
        {"count huge", [] { return Figures::Count(1e20); }, "100,000,000,000,000,000,000"},
        {"rate", [] { return Figures::Rate(12.345); }, "12.3"},
        {"rate small", [] { return Figures::Rate(0.05); }, "0.05"},
        {"rate tiny", [] { return Figures::Rate(0.004); }, "0.00"},
        {"rate zero", [] { return Figures::Rate(0); }, "0.0"},
        {"rate rounds up to a hundred", [] { return Figures::Rate(99.96); }, "100.0"},
        {"rate hundred", [] { return Figures::Rate(100); }, "100"},
        {"rate thousands", [] { return Figures::Rate(12345.6); }, "12,346"},
        {"rate negative small", [] { return Figures::Rate(-0.05); }, "-0.05"},
        {"rate negative tiny", [] { return Figures::Rate(-0.004); }, "0.00"},
        {"rate negative below a tenth of one decimal", [] { return Figures::Rate(-0.1004); }, "-0.1"},
        {"share tiny", [] { return Figures::Share(0.0004); }, "0.1 %"},
        {"share below ten", [] { return Figures::Share(0.099); }, "9.9 %"},
        {"share whole below ten", [] { return Figures::Share(0.03); }, "3 %"},
        {"share half", [] { return Figures::Share(0.5); }, "50 %"},
        {"share all", [] { return Figures::Share(1); }, "100 %"},
        {"share zero", [] { return Figures::Share(0); }, "0 %"},
        {"share negative", [] { return Figures::Share(-1); }, "0 %"},
        {"count with share", [] { return Figures::CountWithShare(12, 3000); }, "12 (0.4 %)"},
        {"count with share of nothing", [] { return Figures::CountWithShare(5, 0); }, "5 (0 %)"},
        {"duration zero", [] { return Figures::Duration(0); }, "0 ms"},
        {"duration band on the unrounded value", [] { return Figures::Duration(999.6); }, "1000 ms"},
        {"duration seconds", [] { return Figures::Duration(2500); }, "2.5 s"},
        {"duration tenths round up", [] { return Figures::Duration(9999); }, "10.0 s"},
        {"duration whole seconds", [] { return Figures::Duration(119999); }, "120 s"},
        {"duration minutes", [] { return Figures::Duration(120000); }, "2 min"},
        {"duration negative below a half", [] { return Figures::Duration(-0.3); }, "0 ms"},
        {"memory", [] { return Figures::Memory(268435456); }, "256 MB"},
        {"memory large", [] { return Figures::Memory(2e12); }, "1,907,349 MB"},
        {"time", [] { return Figures::Time(1767607200); }, "2026-01-05 10:00 UTC"},
        {"time in a minute", [] { return Figures::Time(1767607259.9996); }, "2026-01-05 10:00 UTC"},
        {"time beyond the last day", [] { return Figures::Time(1e300); }, "9999-12-31 23:59 UTC"},
        {"time before the first day", [] { return Figures::Time(-1e300); }, "0001-01-01 00:00 UTC"},
        {"plain fraction", [] { return Figures::Plain(2.5); }, "2.5"},
        {"plain whole", [] { return Figures::Plain(1234); }, "1234"},
        {"plain at 1e15", [] { return Figures::Plain(1e15); }, "1000000000000000"},
        {"plain three decimals", [] { return Figures::Plain(1.23456); }, "1.235"},
        {"plain negative zero", [] { return Figures::Plain(-0.0); }, "0"},
        {"plain negative near zero", [] { return Figures::Plain(-0.0001); }, "0"},
        {"of bytes", [] { return Figures::Of(1048576, "bytes"); }, "1 MB"},
        {"of unix seconds", [] { return Figures::Of(1767607200, "unix seconds"); }, "2026-01-05 10:00 UTC"},
        {"of ratio", [] { return Figures::Of(0.25, "ratio"); }, "25 %"},
        {"of ms", [] { return Figures::Of(2500, "ms"); }, "2.5 s"},
        {"of another unit", [] { return Figures::Of(1234, "messages"); }, "1234"},
        {"of a unit in other letters", [] { return Figures::Of(1234, "MS"); }, "1234"},
        {"of no unit", [] { return Figures::Of(0.5, ""); }, "0.5"},
        {"kept days", [] { return Figures::Kept(days(7)); }, "7 days"},
        {"kept a day", [] { return Figures::Kept(days(1)); }, "1 day"},
        {"kept hours", [] { return Figures::Kept(hours(36)); }, "36 hours"},
        {"kept an hour", [] { return Figures::Kept(hours(1)); }, "1 hour"},
        {"kept minutes", [] { return Figures::Kept(minutes(90)); }, "1h30m"},
        {"kept nothing", [] { return Figures::Kept(Ticks::zero()); }, "0s"},
        {"kept less than nothing", [] { return Figures::Kept(-hours(2)); }, "-2h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.figure(), c.text);
    }
}

TEST(Figures, WrittenFormatsAFigureThatIsThereAndRefusesNoOperation) {
    json::OrderedMap<double> values;
    values.Set("messages", 1200);
    EXPECT_EQ(Figures::Written(values, "messages", Figures::Count), "1,200");
    // A figure that isn't there gives nullopt rather than "0", so that the caller can tell a
    // missing value from a true zero.
    EXPECT_EQ(Figures::Written(values, "failed", Figures::Count), std::nullopt);
    // The braces pass an empty operation. The key is one that exists, so the exception is about
    // the operation and not about a missing figure.
    EXPECT_THROW(Figures::Written(values, "messages", {}), std::invalid_argument);
}

}  // namespace
}  // namespace duvran::cli
