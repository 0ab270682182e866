/*
 * Checks how command-line texts become grants, moments, time windows, rate limits, headers, claim
 * values and lists, and how some of these are written back as text. Everything runs in memory,
 * mostly over tables of cases, with a fixed "now" in place of the clock. The Try functions share
 * one pattern: they return whether the text was read, and on failure fill a refusal that is
 * compared whole, words included. Several tests put stale values into the result first, so a
 * reader that leaves old content behind is caught.
 */
#include "cli/kit/Arguments.h"

#include <gtest/gtest.h>

#include "platform/json/Writer.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using Texts = std::vector<std::string>;
// A list as a record holds it.
using Names = std::vector<std::optional<std::string>>;

// Takes only texts that parse, since the result is dereferenced without a check.
Moment At(std::string_view iso) {
    return *ParseIsoMoment(iso);
}

// Fixed so that durations give exact results: 90d ahead of it is 2026-08-30 and 90d before it is
// 2026-03-03, both at noon.
const Moment kNow = At("2026-06-01T12:00:00Z");

// For refusals that are a message alone; those with a hint line are built in place.
CliError Usage(std::string message) {
    return CliError(ExitCodes::kUsage, std::move(message));
}

TEST(Arguments, Grant) {
    // The part before '@' must hold the slash, so "finance@a/b" is refused, while "finance/a@x/y"
    // has the environment "x/y". Project and role split at the first slash, which makes "a/b" a
    // role. Environments are trimmed and empty ones dropped, but blanks around project and role
    // are kept.
    struct Case {
        std::string text;
        std::optional<contracts::Grant> grant;  // none: refused
    } cases[] = {
        {"finance/deployer", contracts::Grant{"finance", "deployer", Names{}, Names{}, Names{}}},
        {"finance/deployer@", contracts::Grant{"finance", "deployer", Names{}, Names{}, Names{}}},
        {"finance/deployer@ devtest , ,production",
         contracts::Grant{"finance", "deployer", Names{"devtest", "production"}, Names{}, Names{}}},
        {"finance/a/b", contracts::Grant{"finance", "a/b", Names{}, Names{}, Names{}}},
        {"finance/a@x/y", contracts::Grant{"finance", "a", Names{"x/y"}, Names{}, Names{}}},
        {" finance / deployer ", contracts::Grant{" finance ", " deployer ", Names{}, Names{}, Names{}}},
        {"/deployer", std::nullopt},
        {"finance/", std::nullopt},
        {"finance", std::nullopt},
        {"@devtest", std::nullopt},
        {"finance@a/b", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        contracts::Grant grant{"stale", "stale", {}, {}, {}};
        std::optional<CliError> refusal;
        const bool read = Arguments::TryGrant(c.text, grant, refusal);
        EXPECT_EQ(read, c.grant.has_value());
        if (c.grant) {
            EXPECT_EQ(grant, *c.grant);
            EXPECT_FALSE(refusal);
        } else {
            // A refused text leaves an empty grant, not the stale one and not a half-filled one
            // such as a project without a role.
            EXPECT_EQ(grant, contracts::Grant{});
            EXPECT_EQ(refusal, Usage("'" + c.text +
                                     "' isn't a grant: write it as project/role[@env,...], such as "
                                     "finance/deployer@devtest,production."));
        }
    }
}

TEST(Arguments, GrantsOfACommandLine) {
    // The caller's own hint. It is expected only where the number of grants is wrong, not where a
    // grant can't be read.
    const std::string extra = "Give one --grant per command.";
    struct Case {
        const char* name;
        Texts grants;
        std::string integrations;
        std::string apis;
        // No value means refused, which differs from an empty list: a command line without grants
        // is fine and reads as zero grants.
        std::optional<std::vector<contracts::Grant>> read;
        std::optional<CliError> refusal;
    } cases[] = {
        {"none at all", {}, "", "", std::vector<contracts::Grant>{}, std::nullopt},
        {"two grants",
         {"a/r", "b/s@dev"},
         "",
         "",
         std::vector<contracts::Grant>{{"a", "r", Names{}, Names{}, Names{}},
                                       {"b", "s", Names{"dev"}, Names{}, Names{}}},
         std::nullopt},
        {"one grant narrowed",
         {"a/r"},
         "orders, billing",
         "pay",
         std::vector<contracts::Grant>{{"a", "r", Names{}, Names{"orders", "billing"}, Names{"pay"}}},
         std::nullopt},
        {"integrations with two grants",
         {"a/r", "b/r"},
         "orders",
         "",
         std::nullopt,
         CliError(2, "--integrations and --apis need exactly one --grant: this command line has several.",
                  Texts{extra})},
        {"apis with no grant",
         {},
         "",
         "pay",
         std::nullopt,
         CliError(2, "--integrations and --apis need exactly one --grant: this command line has none.",
                  Texts{extra})},
        {"the first bad grant ends the reading",
         {"a/r", "bad", "worse"},
         "",
         "",
         std::nullopt,
         Usage("'bad' isn't a grant: write it as project/role[@env,...], such as "
               "finance/deployer@devtest,production.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with one grant, so a reader that only appended would return one too many.
        std::vector<contracts::Grant> grants{contracts::Grant{}};
        std::optional<CliError> refusal;
        EXPECT_EQ(Arguments::TryGrants(c.grants, c.integrations, c.apis, extra, grants, refusal),
                  c.read.has_value());
        // After a refusal the list is empty, even in the case where "a/r" was read before "bad"
        // ended the reading.
        EXPECT_EQ(grants, c.read.value_or(std::vector<contracts::Grant>{}));
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST(Arguments, WriteGrants) {
    const contracts::Grant full{"finance", "deployer", Names{"devtest", "production"}, Names{"orders"},
                                Names{"billing"}};
    EXPECT_EQ(Arguments::Write(full), "finance/deployer@devtest,production integrations=orders apis=billing");
    // A missing list and an empty one are written alike, as nothing at all: no '@', no
    // "integrations=" and no "apis=".
    const contracts::Grant bare{"finance", "deployer", std::nullopt, Names{}, std::nullopt};
    EXPECT_EQ(Arguments::Write(bare), "finance/deployer");
    // The flag is written first and the grants follow, with single blanks between them. Without
    // the flag and without grants the text is empty.
    EXPECT_EQ(Arguments::Write({}, true), "platform admin");
    EXPECT_EQ(Arguments::Write({}, false), "");
    EXPECT_EQ(Arguments::Write({bare, full}, false),
              "finance/deployer finance/deployer@devtest,production integrations=orders apis=billing");
    EXPECT_EQ(Arguments::Write({bare}, true), "platform admin finance/deployer");
}

TEST(Arguments, Moments) {
    // A duration is added to now for TryMoment and taken off for Since, so "1h30m" gives 13:30 or
    // 10:30. A date means the same moment in both. Offsets are turned into UTC: 12:00 at +02:00 is
    // 10:00, and 12:00:00.25 at -01:30 is 13:30:00.25. A time without an offset is read as UTC.
    // "1.5h" and 30 February are refused.
    struct Case {
        std::string text;
        std::optional<std::string> ahead;  // TryMoment
        std::optional<std::string> since;  // Since
    } cases[] = {
        {"90d", "2026-08-30T12:00:00.0000000Z", "2026-03-03T12:00:00.0000000Z"},
        {"1h30m", "2026-06-01T13:30:00.0000000Z", "2026-06-01T10:30:00.0000000Z"},
        {"2026-12-15", "2026-12-15T00:00:00.0000000Z", "2026-12-15T00:00:00.0000000Z"},
        {"2026-12-15T10:00:00Z", "2026-12-15T10:00:00.0000000Z", "2026-12-15T10:00:00.0000000Z"},
        {"2026-12-15T12:00:00+02:00", "2026-12-15T10:00:00.0000000Z", "2026-12-15T10:00:00.0000000Z"},
        {"2026-12-15T12:00:00.25-01:30", "2026-12-15T13:30:00.2500000Z", "2026-12-15T13:30:00.2500000Z"},
        {"2026-12-15T10:00:00", "2026-12-15T10:00:00.0000000Z", "2026-12-15T10:00:00.0000000Z"},
        {"2026-12-15T12:00+02", "2026-12-15T10:00:00.0000000Z", "2026-12-15T10:00:00.0000000Z"},
        {" 2026-12-15 ", "2026-12-15T00:00:00.0000000Z", "2026-12-15T00:00:00.0000000Z"},
        {"1.5h", std::nullopt, std::nullopt},
        {"2026-02-30", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"tomorrow", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Moment moment = kNow;
        std::optional<CliError> refusal;
        EXPECT_EQ(Arguments::TryMoment(c.text, "--expires", kNow, moment, refusal), c.ahead.has_value());
        if (c.ahead) {
            EXPECT_EQ(Arguments::Moment(moment), *c.ahead);
            EXPECT_FALSE(refusal);
        } else {
            // The refusal quotes the text as typed and names the option it was given for, which is
            // why TryMoment takes "--expires".
            EXPECT_EQ(refusal,
                      Usage("'" + c.text +
                            "' isn't a duration or a date: write --expires as a duration such as 90d "
                            "or a date such as 2026-12-15."));
        }
        const auto since = Arguments::Since(c.text, kNow);
        // Since reports a bad text only by an empty result. Turning both sides into optional text
        // lets one comparison cover the read and the refused cases.
        EXPECT_EQ(since ? std::optional(Arguments::Moment(*since)) : std::nullopt, c.since);
    }
}

TEST(Arguments, MomentTextHasSevenFractionDigits) {
    EXPECT_EQ(Arguments::Moment(At("2026-12-15T10:00:00.1234567Z")), "2026-12-15T10:00:00.1234567Z");
    // A moment before 1970 lies below the epoch, so its seconds must be rounded down: a tenth of a
    // second before midnight is 59.9, not a negative fraction of the next day.
    EXPECT_EQ(Arguments::Moment(At("1969-12-31T23:59:59.9Z")), "1969-12-31T23:59:59.9000000Z");
    // The year is padded to four digits. A 64-bit count of nanoseconds from 1970 couldn't reach
    // this far back, so the case also guards the range of the moment type.
    EXPECT_EQ(Arguments::Moment(At("0001-01-01T00:00:00Z")), "0001-01-01T00:00:00.0000000Z");
}

TEST(Arguments, Window) {
    // Durations count back from now for --from and --to alike, so "--to 1d" is noon on 31 May. The
    // two ends aren't compared: a "from" later than the "to" is still read. --since takes a
    // duration only and becomes a "from" pair; a date is refused there although Arguments::Since
    // accepts one.
    struct Case {
        const char* name;
        std::string since, from, to;
        TimeWindow pairs;
        std::optional<CliError> refusal;
    } cases[] = {
        {"nothing given", "", "", "", {}, std::nullopt},
        {"since", "1h", "", "", {{"from", "2026-06-01T11:00:00.0000000Z"}}, std::nullopt},
        {"from a duration ago", "", "2h", "", {{"from", "2026-06-01T10:00:00.0000000Z"}}, std::nullopt},
        {"from and to",
         "",
         "2026-12-15",
         "1d",
         {{"from", "2026-12-15T00:00:00.0000000Z"}, {"to", "2026-05-31T12:00:00.0000000Z"}},
         std::nullopt},
        {"to alone", "", "", "2026-12-15T10:00:00Z", {{"to", "2026-12-15T10:00:00.0000000Z"}}, std::nullopt},
        {"since with to",
         "1h",
         "",
         "2026-12-15",
         {},
         Usage("--since and --from/--to can't be used together.")},
        {"since as a date",
         "2026-12-15",
         "",
         "",
         {},
         Usage(
             "'2026-12-15' isn't a duration: write --since as a number and a unit, such as 30s, 10m, 12h or "
             "7d.")},
        {"bad from",
         "",
         "soon",
         "",
         {},
         Usage("'soon' isn't a duration or a date: write --from as a duration such as 90d or a date such as "
               "2026-12-15.")},
        {"bad to after a good from",
         "",
         "1h",
         "later",
         {},
         Usage("'later' isn't a duration or a date: write --to as a duration such as 90d or a date such as "
               "2026-12-15.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeWindow pairs{{"stale", "x"}};
        std::optional<CliError> refusal;
        EXPECT_EQ(Arguments::TryWindow(c.since, c.from, c.to, kNow, pairs, refusal), !c.refusal);
        // The stale pair must be gone in each case. A bad --to also drops the pair already made
        // from a good --from.
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST(Arguments, RateLimit) {
    // The count may have blanks around it and a plus sign, so " +60 /1h30m" reads as 60, but the
    // window may not: "600/ 1m" is refused. The count must be at least 1, and 2147483648 is one
    // more than a signed 32-bit number holds. A window of 1s passes and one of 500ms doesn't.
    struct Case {
        std::string text;
        std::optional<std::string> written;  // none: refused
    } cases[] = {
        {"600/1m", "600/1m"},
        {"1/1s", "1/1s"},
        {" +60 /1h30m", "60/1h30m"},
        {"600/500ms", std::nullopt},
        {"0/1m", std::nullopt},
        {"-5/1m", std::nullopt},
        {"600", std::nullopt},
        {"600/1m/2", std::nullopt},
        {"600/ 1m", std::nullopt},
        {"/1m", std::nullopt},
        {"600/", std::nullopt},
        {"1,000/1m", std::nullopt},
        {"2147483648/1m", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<contracts::RateLimit> limit;
        std::optional<CliError> refusal;
        EXPECT_EQ(Arguments::TryRateLimit(c.text, limit, refusal), c.written.has_value());
        // A missing limit is written as empty text, so for refused texts this line also checks
        // that no limit was set.
        EXPECT_EQ(Arguments::Write(limit), c.written.value_or(""));
        if (!c.written) {
            EXPECT_EQ(refusal, Usage("'" + c.text +
                                     "' isn't a rate limit. Write the calls, a slash and the window, such as "
                                     "600/1m."));
        }
    }
}

TEST(Arguments, RateLimitNode) {
    // Ninety minutes come out as "1h30m": the JSON holds the window as duration text, not as a
    // number.
    const contracts::RateLimit limit{.permitLimit = 600, .window = std::chrono::minutes(90)};
    EXPECT_EQ(json::Write(Arguments::Node(limit)), R"({"permitLimit":600,"window":"1h30m"})");
}

TEST(Arguments, Headers) {
    using List = http::HeaderList;
    // Whichever of ':' and '=' comes first divides name from value, so "a=b:c" gives "b:c" and
    // "d:e=f" gives "e=f". "name: " is a header with an empty value, but "name:" is refused
    // because nothing at all follows the separator. Names match without regard to case: "x-key=2"
    // changes the value and keeps the earlier spelling "X-Key".
    struct Case {
        const char* name;
        Texts values;
        List headers;
        std::optional<std::string> refused;
    } cases[] = {
        {"colon", {"X-Key: abc"}, {{"X-Key", "abc"}}, std::nullopt},
        {"equals with more equals", {"a=b=c"}, {{"a", "b=c"}}, std::nullopt},
        {"the first separator wins", {"a=b:c", "d:e=f"}, {{"a", "b:c"}, {"d", "e=f"}}, std::nullopt},
        {"an empty value after a blank", {"name: "}, {{"name", ""}}, std::nullopt},
        {"a later spelling replaces the value", {"X-Key: 1", "x-key=2"}, {{"X-Key", "2"}}, std::nullopt},
        {"no separator", {"name"}, {}, "name"},
        {"separator first", {":v"}, {}, ":v"},
        {"separator last", {"name:"}, {}, "name:"},
        {"the first bad value ends the reading", {"a=1", "b", "c"}, {}, "b"},
        {"none", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List headers{{"stale", "x"}};
        std::optional<CliError> refusal;
        EXPECT_EQ(Arguments::TryHeaders(c.values, headers, refusal), !c.refused);
        // One bad value empties the whole list, including "a=1", which was read before it. An
        // empty input clears the stale header too.
        EXPECT_EQ(headers, c.headers);
        if (c.refused) {
            EXPECT_EQ(refusal, Usage("'" + *c.refused +
                                     "' isn't a header: write it as \"Name: value\" or name=value."));
        } else {
            EXPECT_FALSE(refusal);
        }
    }
}

TEST(Arguments, ClaimValue) {
    std::optional<CliError> refusal;
    EXPECT_TRUE(Arguments::TryClaimValue("engineers", refusal));
    EXPECT_TRUE(Arguments::TryClaimValue("Team A / ops", refusal));
    // 200 characters is the longest value accepted; the 201 further down is the first one refused.
    EXPECT_TRUE(Arguments::TryClaimValue(std::string(200, 'x'), refusal));
    // Checked once for the three values above, since they share the variable: reading a good value
    // must not set a refusal.
    EXPECT_FALSE(refusal);
    EXPECT_FALSE(Arguments::TryClaimValue("", refusal));
    EXPECT_EQ(refusal, Usage("The claim value can't be empty."));
    EXPECT_FALSE(Arguments::TryClaimValue(std::string(201, 'x'), refusal));
    EXPECT_EQ(refusal, Usage("The claim value is too long."));
}

TEST(Arguments, Split) {
    // Pieces are trimmed first and dropped if nothing is left, so doubled, leading and trailing
    // commas do no harm.
    EXPECT_EQ(Arguments::Split(",a,, b ,"), (Texts{"a", "b"}));
    EXPECT_EQ(Arguments::Split(""), Texts{});
    EXPECT_EQ(Arguments::Split(" , "), Texts{});
    // For an option given several times, each entry is split on its own and the pieces are joined
    // in order.
    EXPECT_EQ(Arguments::Split(Texts{"a,b", "", " c "}), (Texts{"a", "b", "c"}));
    EXPECT_EQ(Arguments::Split(Texts{}), Texts{});
}

}  // namespace
}  // namespace duvran::cli
