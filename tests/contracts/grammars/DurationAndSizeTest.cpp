#include <gtest/gtest.h>

#include "contracts/grammars/DurationGrammar.h"
#include "contracts/grammars/SizeGrammar.h"

namespace duvran::contracts {
namespace {

constexpr std::int64_t kMs = kTicksPerMillisecond;
constexpr std::int64_t kDay = 86'400'000;

TEST(DurationGrammar, Read) {
    struct Case {
        const char* text;
        bool reads;
        std::int64_t milliseconds;
    } cases[] = {
        {"1y2w3d4h5m6s7ms", true, 31'536'000'000 + 2 * 604'800'000LL + 3 * kDay + 4 * 3'600'000LL + 5 * 60'000 + 6'007},
        {"2w14d", true, 28 * kDay},
        {"1h30m", true, 5'400'000},
        {"1s500ms", true, 1'500},
        {"0", true, 0},
        {"0s", true, 0},
        {"9223372036854ms", true, 9'223'372'036'854},
        {"106751d", true, 106'751 * kDay},
        {"292y", true, 292 * 31'536'000'000LL},
        {"1w1y", false, 0},
        {"1m1m", false, 0},
        {"1H", false, 0},
        {"1h 30m", false, 0},
        {"1.5h", false, 0},
        {"-1h", false, 0},
        {"h", false, 0},
        {"00", false, 0},
        {"10", false, 0},
        {"", false, 0},
        {"9223372036855ms", false, 0},
        {"106752d", false, 0},
        {"293y", false, 0},
        {"99999999999999999999ms", false, 0},  // beyond 64 bits: refused, not wrapped
        {"9223372036854775807ms", false, 0},
        {"292y1000000000000ms", false, 0},  // the sum passes the bound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Ticks d{123};
        EXPECT_EQ(DurationGrammar::TryRead(c.text, d), c.reads);
        EXPECT_EQ(d.count(), c.milliseconds * kMs);
    }
}

TEST(DurationGrammar, Write) {
    struct Case {
        std::int64_t ticks;
        const char* text;
    } cases[] = {
        {7 * kDay * kMs, "1w"},
        {8 * kDay * kMs, "8d"},
        {14 * kDay * kMs, "2w"},
        {15 * kDay * kMs, "15d"},
        {730 * kDay * kMs, "2y"},
        {365 * kDay * kMs, "1y"},
        {366 * kDay * kMs, "366d"},
        {(365 * kDay + 3'600'000) * kMs, "365d1h"},
        {5'400'000 * kMs, "1h30m"},
        {1'500 * kMs, "1s500ms"},
        {1 * kMs, "1ms"},
        {4'000, "0s"},  // 0.4 ms
        {0, "0s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = DurationGrammar::Write(Ticks(c.ticks));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(DurationGrammar::Read(text)->count(), c.ticks / kMs * kMs);  // reads back
    }
    EXPECT_THROW(DurationGrammar::Write(Ticks(-1)), std::invalid_argument);
    EXPECT_EQ(DurationGrammar::IndexOf("ms"), 6);
    EXPECT_EQ(DurationGrammar::IndexOf("M"), -1);
    EXPECT_EQ(DurationGrammar::NotADuration("30"),
              "'30' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, largest "
              "first, such as 1d for a day or 1h30m.");
}

TEST(SizeGrammar, Read) {
    struct Case {
        const char* text;
        bool reads;
        std::int64_t bytes;
    } cases[] = {
        {"512MiB", true, 536'870'912},
        {"3GiB", true, 3'221'225'472},
        {" 1 KB ", true, 1024},
        {"1.5K", true, 1536},
        {"0.1", true, 0},
        {".5", true, 0},
        {".5G", true, 536'870'912},
        {"10", true, 10},
        {"2 gib", true, 2'147'483'648},
        {"1tib", true, 1'099'511'627'776},
        {"8388607.99T", true, 9223372025859659776},
        {"8388608T", false, 0},
        {"5.", false, 0},
        {"-1G", false, 0},
        {"8E", false, 0},
        {"1KiB2", false, 0},
        {"", false, 0},
        {"K", false, 0},
        {"1\tK", false, 0},  // only blanks are trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::int64_t bytes = 7;
        EXPECT_EQ(SizeGrammar::TryRead(c.text, bytes), c.reads);
        EXPECT_EQ(bytes, c.bytes);
    }
    EXPECT_EQ(SizeGrammar::FlagRefusal("lots", "--max-size"),
              "'lots' isn't a size: write --max-size as bytes with an optional unit, such as 512MiB or 3GiB.");
    EXPECT_EQ(SizeGrammar::FlagRefusal(std::nullopt, "--max-size").substr(0, 14), "'' isn't a siz");
}

}  // namespace
}  // namespace duvran::contracts
