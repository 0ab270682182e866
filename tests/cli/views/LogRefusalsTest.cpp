// The checks and words of a log read: the histogram interval against its window, the positions, the
// administrator check, the missing integration, the note of an empty page and the narrow-the-read
// advice (the last four on a session of a probe command, with and without the window options).
#include <gtest/gtest.h>

#include "cli/kit/CommandsOnHub.h"
#include "cli/views/LogReads.h"
#include "cli/views/LogRefusals.h"
#include "platform/time/Iso8601.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr Ticks kDay = std::chrono::hours(24);
constexpr std::string_view kId = "AAAAAAAAAAAAAAAAAAAA";

Moment At(std::string_view text) {
    return *ParseIsoMoment(text);
}

TEST(LogRefusals, IntervalAgainstItsWindow) {
    const Moment now = At("2026-01-05T12:00:00Z");
    const std::string many = " gives more than 2000 intervals over ";
    struct Case {
        std::string interval;
        std::string since;
        TimeWindow pairs;
        std::int64_t retentionDays;
        std::string message;  // empty: fits
    };
    const TimeWindow lastDay{{"from", "2026-01-04T12:00:00.0000000Z"}};
    const TimeWindow window{{"from", "2026-01-01T00:00:00.5000000Z"}, {"to", "2026-01-05T00:00:00.0000000Z"}};
    const Case cases[] = {
        {"", "", {}, 30, ""},
        {"1m", "", {}, 30, "--interval 1m" + many + "the last 30 days."},
        {"1m", "", {}, 1, ""},
        {"10s", "", {}, 1, "--interval 10s" + many + "the last day."},
        {"", "1d", lastDay, 30, ""},
        {"10s", "1d", lastDay, 30, "--interval 10s" + many + "the last 1d."},
        {"1m", "", window, 30,
         "--interval 1m" + many + "the window from 2026-01-01T00:00:00Z to 2026-01-05T00:00:00Z."},
        {"ten",
         "",
         {},
         30,
         "'ten' isn't a duration: write --interval as a number and a unit, such as 30s, 10m, 12h or 7d."},
        {"0s",
         "",
         {},
         30,
         "'0s' isn't a duration: write --interval as a number and a unit, such as 30s, 10m, 12h or 7d."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval + " " + c.since);
        const auto refusal = LogRefusals::Interval(c.interval, c.since, c.pairs, now, c.retentionDays * kDay);
        if (c.message.empty()) {
            EXPECT_FALSE(refusal) << refusal->Message;
            continue;
        }
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->ExitCode, 8);
        EXPECT_EQ(refusal->Message, c.message);
        if (c.message.find(many) != std::string::npos) {
            EXPECT_EQ(
                refusal->Extra,
                (std::vector<std::string>{
                    "Use a longer --interval, or a shorter window with --since or with --from and --to."}));
        }
    }
    // A retention out of range is held, never wrapped.
    EXPECT_TRUE(LogRefusals::Interval("1h", "", {}, now, Ticks::max()));
    EXPECT_FALSE(LogRefusals::Interval("1h", "", {}, now, Ticks::min()));
}

TEST(LogRefusals, PositionsAndWords) {
    const std::string id(kId);
    EXPECT_FALSE(LogRefusals::Position("", ""));
    EXPECT_FALSE(LogRefusals::Position(id, ""));
    EXPECT_FALSE(LogRefusals::Position("", id));
    const auto both = LogRefusals::Position(id, id);
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, CliError(2, "--before and --after can't be used together."));
    const auto before = LogRefusals::Position("abc", "");
    ASSERT_TRUE(before);
    EXPECT_EQ(*before,
              CliError(8, "'abc' in --before isn't a log line _id.",
                       std::vector<std::string>{
                           "Use a line's _id, or run the command printed at the end of the last page."}));
    const auto after = LogRefusals::Position("", "abc");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->Message, "'abc' in --after isn't a log line _id.");

    EXPECT_EQ(LogRefusals::LastDays(kDay + std::chrono::hours(23)), "the last day");
    EXPECT_EQ(LogRefusals::LastDays(3650 * kDay), "the last 3650 days");
    EXPECT_EQ(LogRefusals::LastDays(Ticks::zero()), "the last 0 days");
    EXPECT_EQ(LogRefusals::Written(At("2026-01-05T10:00:59.9999999Z")), "2026-01-05T10:00:59Z");
    const TimeWindow pairs{{"to", "2026-01-05T10:00:00.0000000Z"}, {"to", "2026-01-06T10:00:00.0000000Z"}};
    EXPECT_EQ(LogRefusals::MomentOf(pairs, "to"), At("2026-01-05T10:00:00Z"));
    EXPECT_EQ(LogRefusals::MomentOf(pairs, "from"), std::nullopt);
}

// "probe-logs <what>" prints what the refusal or note gives on the run's session; "narrow" lacks the
// window options, as the agent and hub-process logs do.
Client::TreeExtension ProbeLogs() {
    return [](cmdline::Command& root, TreeOptions& options, Shell& shell) {
        auto probe = Verb::Named("probe-logs", "Log refusals on a session.");
        const auto print = [&shell](const std::optional<CliError>& refusal) {
            if (!refusal) {
                shell.Out.WriteLine("none");
                return 0;
            }
            return shell.Fail(*refusal);
        };
        probe->Add(CommandActions::OnServer(Verb::Named("hub", "Administrator check."), options, shell,
                                            [print](Session& session, const cmdline::ParseResult&) {
                                                return print(LogRefusals::HubLines(session));
                                            }));
        probe->Add(CommandActions::OnServer(Verb::Named("missing", "Integration check."), options, shell,
                                            [print](Session& session, const cmdline::ParseResult&) {
                                                LogSource source;
                                                Target target;
                                                target.Project.Value = "shop";
                                                target.Name = "orders";
                                                source.Integration = target;
                                                return print(LogRefusals::Missing(session, source));
                                            }));
        const auto narrowed = [&options, &shell](Session& session, const cmdline::ParseResult&) {
            const CliError hub(6, "Timed out.", std::vector<std::string>{"hub line"});
            for (const auto& [status, body] : std::vector<std::pair<int, std::string>>{
                     {504, ""}, {422, R"({"code":"read_too_large"})"}, {422, R"({"code":"bad"})"}}) {
                const CliError error = LogRefusals::Narrowed(options, session, hub, status, body);
                for (const auto& line : *error.Extra)
                    shell.Out.WriteLine(std::to_string(status) + " " + line);
            }
            return 0;
        };
        auto windowed = Verb::Named("window", "With the window options.");
        options.LogFlags.AddTo(*windowed);
        windowed->Add(options.LogFlags.From);
        windowed->Add(options.LogFlags.To);
        windowed->Add(options.LogFlags.CorrelationId);
        probe->Add(CommandActions::OnServer(
            windowed, options, shell,
            [&options, &shell, narrowed](Session& session, const cmdline::ParseResult& parse) {
                if (parse.GetValue(*options.LogFlags.Follow)) return narrowed(session, parse);
                TimeWindow pairs;
                std::optional<CliError> refusal;
                const std::string since = parse.GetValue(*options.LogFlags.Since);
                if (!Arguments::TryWindow(since, parse.GetValue(*options.LogFlags.From),
                                          parse.GetValue(*options.LogFlags.To), shell.Clock.Now(), pairs,
                                          refusal))
                    return shell.Fail(*refusal);
                shell.Out.WriteLine(LogRefusals::NothingRead(options, session, "agent 'edge-1'", since, pairs,
                                                             parse.GetValue(*options.LogFlags.Query)));
                return 0;
            }));
        auto plain = Verb::Named("narrow", "Without the window options.");
        options.LogFlags.AddTo(*plain);
        probe->Add(CommandActions::OnServer(plain, options, shell, narrowed));
        root.Add(probe);
    };
}

struct OnLogsHub {
    OnLogsHub() { OnHub(shell, hub, "shop"); }
    TestHub hub;
    TestShell shell;
};

TEST(LogRefusals, OnlyAdministratorsReadHubLines) {
    struct Case {
        HubReply reply;
        int exit;
        std::string text;
    };
    const std::string refused = "Only platform administrators can read platform logs.";
    const Case cases[] = {
        {HubReply::Json(200, R"({"platformAdmin":true})"), 0, "none"},
        {HubReply::Json(200, R"({"platformAdmin":false})"), 3, refused},
        {HubReply::Json(200, "{}"), 3, refused},
        {HubReply::Json(401, R"({"code":"unauthorized"})"), 3, "To log in again, run:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OnLogsHub on;
        on.hub.On("GET", "/api/v1/whoami", c.reply);
        auto run = on.shell.Run({"probe-logs", "hub"}, ProbeLogs());
        EXPECT_EQ(run.ExitCode, c.exit) << run.Error;
        EXPECT_NE((run.Out + run.Error).find(c.text), std::string::npos) << run.Out << run.Error;
        if (c.text == refused) {
            EXPECT_NE(run.Error.find("To see your grants, run:"), std::string::npos) << run.Error;
            EXPECT_NE(run.Error.find("duvran whoami"), std::string::npos) << run.Error;
        }
    }
}

TEST(LogRefusals, OnlyANotFoundIntegrationIsMissing) {
    for (const auto& [status, exit] : std::vector<std::pair<int, int>>{{200, 0}, {404, 4}, {500, 0}}) {
        SCOPED_TRACE(status);
        OnLogsHub on;
        on.hub.On("GET", "/api/v1/projects/shop/integrations/orders",
                  HubReply::Json(status, status == 200 ? "{}" : R"({"code":"x","detail":"No such thing."})"));
        auto run = on.shell.Run({"probe-logs", "missing"}, ProbeLogs());
        EXPECT_EQ(run.ExitCode, exit) << run.Error;
        EXPECT_EQ(run.Out, exit == 0 ? "none\n" : "");
    }
}

TEST(LogRefusals, TheNoteOfAnEmptyPageSaysWhatWasAsked) {
    const std::string id(kId);
    struct Case {
        std::vector<std::string> options;
        std::string note;
    };
    const Case cases[] = {
        {{}, "No log lines of agent 'edge-1' are kept."},
        {{"--since", "10m", "--level", "error"},
         "No log lines of agent 'edge-1' in the last 10m match --level error."},
        {{"--from", "2024-01-01T00:00:00Z", "--to", "1h"},
         "No log lines of agent 'edge-1' from 2024-01-01T00:00:00Z to 2024-01-02T02:04:05Z."},
        {{"--from", "2024-01-01T00:00:00Z"}, "No log lines of agent 'edge-1' since 2024-01-01T00:00:00Z."},
        {{"--to", "2024-01-01T00:00:00Z", "--after", id},
         "No newer log lines of agent 'edge-1' until 2024-01-01T00:00:00Z."},
        {{"--before", id, "--query", "a b", "--level", "warn", "--correlation-id", "c-1"},
         "No older log lines of agent 'edge-1' match --level warn, --query 'a b' and --correlation-id c-1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        OnLogsHub on;
        std::vector<std::string> line{"probe-logs", "window"};
        line.insert(line.end(), c.options.begin(), c.options.end());
        auto run = on.shell.Run(line, ProbeLogs());
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, c.note + "\n");
    }
}

TEST(LogRefusals, TheNarrowAdviceNamesTheOptionsTheCommandHas) {
    OnLogsHub on;
    auto windowed = on.shell.Run({"probe-logs", "window", "--follow"}, ProbeLogs());
    EXPECT_EQ(
        windowed.Out,
        "504 Narrow the read with --since, or --from and --to, or a more specific --query.\n504 hub line\n"
        "422 Narrow the read with --since, or --from and --to, or a more specific --query.\n422 hub line\n"
        "422 hub line\n");
    OnLogsHub plain;
    auto narrow = plain.shell.Run({"probe-logs", "narrow"}, ProbeLogs());
    EXPECT_EQ(narrow.Out,
              "504 Narrow the read with --since or a more specific --query.\n504 hub line\n"
              "422 Narrow the read with --since or a more specific --query.\n422 hub line\n"
              "422 hub line\n");
}

}  // namespace
}  // namespace duvran::cli
