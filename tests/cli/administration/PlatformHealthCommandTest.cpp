// platform health run whole against the test hub: the public probes without a key, the report as a
// table with a platform administrator's key, the exit code of an offline part, the reply as sent
// with -o json, and the watch with the hub's latest warnings under each drawing.
#include <gtest/gtest.h>

#include <functional>

#include "cli/base/AnimationTerminal.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::RecordedRequest;
using testing::TestHub;
using testing::TestShell;
using Words = std::vector<std::string>;

constexpr std::string_view kIssuer = R"({"issuer":"https://id.example"})";
constexpr std::string_view kReport = "/api/v1/platform/health";

// A hub whose probes answer as given, and a shell on it, with the key "k" or none.
struct OnHealthHub {
    explicit OnHealthHub(bool key = true) {
        if (key) {
            OnHub(shell, hub);
        } else {
            StoreContexts(shell, {ContextOn("local", hub.Url())}, "local");
        }
    }
    // Every probe answers the same every time.
    void Probes(HubReply live, HubReply ready, HubReply issuer) {
        hub.Always("GET", "/healthz", [live](const RecordedRequest&) { return live; });
        hub.Always("GET", "/readyz", [ready](const RecordedRequest&) { return ready; });
        hub.Always("GET", "/.well-known/openid-configuration",
                   [issuer](const RecordedRequest&) { return issuer; });
    }
    void Healthy() {
        Probes(HubReply::Text(200, "ok"), HubReply::Text(200, "ok"),
               HubReply::Json(200, std::string(kIssuer)));
    }
    testing::RunResult Run(std::vector<std::string> words, const Client::TreeExtension& extend = {}) {
        words.insert(words.begin(), {"platform", "health"});
        return shell.Run(words, extend);
    }
    std::string Block(bool issuer = true) const {
        std::string block = "Server:     " + hub.Url() + "\nLiveness:   ok\nReadiness:  ok\n";
        if (issuer) block += "Issuer:     https://id.example\n";
        return block;
    }

    TestHub hub;
    TestShell shell;
};

TEST(PlatformHealthCommand, WithoutAKeyPrintsOnlyTheProbes) {
    for (const Words& extra : {Words{}, Words{"-o", "json"}}) {
        SCOPED_TRACE(extra.empty() ? "table" : "json");
        OnHealthHub on(false);
        on.Healthy();
        const auto run = on.Run(extra);
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(run.Out, on.Block());
        EXPECT_EQ(run.Error, "");
        EXPECT_EQ(Sent(on.hub),
                  (Words{"GET /healthz", "GET /readyz", "GET /.well-known/openid-configuration"}));
    }
}

TEST(PlatformHealthCommand, AProbeThatFailsIsShownThenReported) {
    struct Case {
        std::string name;
        HubReply live;
        HubReply ready;
        HubReply issuer;
        std::string block;
    };
    const Case cases[] = {
        {"not ready", HubReply::Text(200, "ok"), HubReply::Text(503, "NOT READY: database down"),
         HubReply::Json(200, std::string(kIssuer)),
         "Liveness:   ok\nReadiness:  Not ready: database down\nIssuer:     https://id.example\n"},
        {"not ready, no word why", HubReply::Text(200, "ok"), HubReply::Text(503, ""), HubReply::Status(404),
         "Liveness:   ok\nReadiness:  Not ready\n"},
        {"not alive", HubReply::Text(503, "down"), HubReply::Text(200, "ok"), HubReply::Status(404),
         "Liveness:   failed\nReadiness:  ok\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnHealthHub on(false);
        on.Probes(c.live, c.ready, c.issuer);
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, 6);
        EXPECT_EQ(run.Out, "Server:     " + on.hub.Url() + "\n" + c.block);
        EXPECT_TRUE(run.Error.starts_with("error: ")) << run.Error;
    }
}

TEST(PlatformHealthCommand, AnIssuerThatIsNotThereDropsItsRow) {
    OnHealthHub on(false);
    on.Probes(HubReply::Text(200, "ok"), HubReply::Text(200, "ok"), HubReply::Status(404));
    const auto run = on.Run({});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, on.Block(false));
}

TEST(PlatformHealthCommand, AServerThatIsNotReachedEndsBeforeAnythingIsWritten) {
    TestShell shell;
    StoreContexts(shell,
                  {ContextOn("local", "http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/")},
                  "local");
    const auto run = shell.Run({"platform", "health"});
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Error.find("could not be reached"), std::string::npos) << run.Error;
}

// 2024-01-02T03:04:05Z is the shell's now.
constexpr std::string_view kParts = R"({"checkedAt":"2024-01-02T03:04:00Z","parts":[
  {"kind":"backend","name":"node-a","server":2,"state":"online","version":"1.4.0",
   "buildTime":"2023-12-01T10:00:00Z","started":"2023-12-31T03:04:06Z","cpu":12.5,
   "memory":{"usedBytes":1610612736,"totalBytes":8375186227},"lastSeen":"2024-01-02T03:04:02Z"},
  {"kind":"apim","name":"gw","state":"to-watch","started":"2023-12-31T03:04:05Z","cpu":13.5,
   "memory":{"usedBytes":314572800,"totalBytes":943718400},"lastSeen":"2024-01-02T03:02:35Z",
   "cpuNote":"busy for an hour"},
  {"kind":"log-store","name":"logs","state":"online","started":"2024-01-02T03:05:00Z",
   "disk":{"usedBytes":5368709120,"limitBytes":10737418240},"cpu":1e300}],
 "summary":{"sentence":"The platform is running."},
 "notes":[null,"One note.",null],
 "problems":[{"severity":"warning","figure":"92 %","since":"2024-01-01T10:00:00Z","title":"Disk filling",
   "detail":"The log store fills up.","commands":["duvran settings get"]}],
 "stores":[{"kind":"log-store","sizeBytes":1024,"retention":"30d","retentionSet":"7d",
   "retentionState":"failed","retentionError":"the store refused it"}]})";

TEST(PlatformHealthCommand, WithAKeyDrawsTheReportUnderTheProbes) {
    OnHealthHub on;
    on.Healthy();
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kParts)));
    const auto run = on.Run({"--no-headers"});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Out,
        on.Block() +
            "\n"
            "PART                           NAME     STATUS     VERSION   BUILT                     UPTIME   "
            "CPU            MEMORY          DISK              LAST SEEN\n"
            "backend node on hub server 2   node-a   online     1.4.0     2023-12-01 10:00:00 UTC   47h      "
            "12 %           1.5 / 7.8 GiB   -                 now\n"
            "apim instance                  gw       to watch   -         -                         2d       "
            "14 %           300 / 900 MiB   -                 1m ago\n"
            "log store                      logs     online     -         -                         0s       "
            "2147483647 %   -               5 of 10 GiB cap   -\n"
            "\n"
            "The platform is running.\n"
            "apim instance 'gw': busy for an hour\n"
            "One note.\n"
            "\n"
            "PROBLEMS\n"
            "warning, 92 %, since 2024-01-01 10:00 UTC\n"
            "Disk filling\n"
            "The log store fills up.\n"
            "  duvran settings get\n"
            "\n"
            "STORAGE               FIGURES\n"
            "log store             1 KiB, no disk cap, kept up to 30 days\n"
            "log store retention   7 days set, 30 days running, failed\n"
            "the store refused it\n");
    EXPECT_EQ(Sent(on.hub), (Words{"GET /healthz", "GET /readyz", "GET /.well-known/openid-configuration",
                                   "GET /api/v1/platform/health"}));
}

// The public probes need no key and get none; only the report, which needs it, carries it.
TEST(PlatformHealthCommand, TheProbesGoWithoutTheKey) {
    OnHealthHub on;
    on.Healthy();
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kParts)));
    const auto run = on.Run({});
    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    ASSERT_EQ(on.hub.Requests().size(), 4u);
    for (const auto& request : on.hub.Requests()) {
        SCOPED_TRACE(request.target);
        if (request.target == kReport) {
            EXPECT_EQ(request.Header("Authorization"), "Bearer k");
        } else {
            EXPECT_EQ(request.Header("Authorization"), std::nullopt);
        }
    }
}

TEST(PlatformHealthCommand, AnOfflinePartEndsWithSixUnlessItsPresenceWasNotRead) {
    struct Case {
        std::string part;
        int code;
        std::string table;
    };
    const Case cases[] = {
        {R"({"kind":"backend","name":"b","state":"offline","sentence":"Backend b is offline."})", 6,
         "PART           NAME   STATUS    VERSION   BUILT   UPTIME   CPU   MEMORY   DISK   LAST SEEN\n"
         "backend node   b      offline   -         -       -        -     -        -      -\n"
         "\nAll is not well.\nBackend b is offline.\n"},
        {R"({"kind":"backend","name":"b","state":"offline","presenceUnread":true,"sentence":"Unsure."})", 0,
         "PART           NAME   STATUS   VERSION   BUILT   UPTIME   CPU   MEMORY   DISK   LAST SEEN\n"
         "backend node   b      -        -         -       -        -     -        -      -\n"
         "\nAll is not well.\nUnsure.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        OnHealthHub on;
        on.Healthy();
        on.hub.On("GET", std::string(kReport),
                  HubReply::Json(200, R"({"checkedAt":"2024-01-02T03:04:00Z","parts":[)" + c.part +
                                          R"(],"summary":{"sentence":"All is not well."}})"));
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, c.code) << run.Error;
        EXPECT_EQ(run.Out, on.Block() + "\n" + c.table);
        EXPECT_EQ(run.Error, "");
    }
}

TEST(PlatformHealthCommand, ProblemsSectionOnlyWhenTheReportHasTheList) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed);
        OnHealthHub on;
        on.Healthy();
        on.hub.On("GET", std::string(kReport),
                  HubReply::Json(200, std::string(R"({"checkedAt":"2024-01-02T03:04:00Z")") +
                                          (listed ? R"(,"problems":[])" : "") + "}"));
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        const std::string header =
            "PART   NAME   STATUS   VERSION   BUILT   UPTIME   CPU   MEMORY   DISK   LAST SEEN\n";
        EXPECT_EQ(run.Out,
                  on.Block() + "\n" + header + (listed ? "\nPROBLEMS\nNo platform problems.\n" : ""));
    }
}

TEST(PlatformHealthCommand, JsonWithAKeyIsTheReportAsSentWithoutTheBlock) {
    OnHealthHub on;
    on.Healthy();
    on.hub.On(
        "GET", std::string(kReport),
        HubReply::Json(
            200, R"({"checkedAt":"2024-01-02T03:04:00Z","parts":[{"kind":"backend","state":"offline"}],)"
                 R"("extra":1})"));
    const auto run = on.Run({"-o", "json"});
    EXPECT_EQ(run.ExitCode, 6);
    EXPECT_EQ(
        run.Out,
        "{\n  \"checkedAt\": \"2024-01-02T03:04:00Z\",\n  \"parts\": [\n    {\n      \"kind\": \"backend\",\n"
        "      \"state\": \"offline\"\n    }\n  ],\n  \"extra\": 1\n}\n");
}

TEST(PlatformHealthCommand, AnUnreadableReportOrARefusedKey) {
    struct Case {
        HubReply reply;
        int code;
        std::string message;
    };
    const Case cases[] = {
        {HubReply::Json(200, R"({"checkedAt":null})"), 6, "error: Unexpected reply from the server."},
        {HubReply::Json(403, R"({"code":"forbidden","detail":"Only platform administrators."})"), 3,
         "error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OnHealthHub on;
        on.Healthy();
        on.hub.On("GET", std::string(kReport), c.reply);
        const auto run = on.Run({});
        EXPECT_EQ(run.ExitCode, c.code);
        EXPECT_EQ(run.Out, on.Block());
        EXPECT_TRUE(run.Error.starts_with(c.message)) << run.Error;
    }
}

// A wait clock that waits for nothing; its action runs at each wait.
class PausingClock final : public animation::IWaitClock {
  public:
    std::vector<std::int64_t> Delays;
    std::function<void()> OnDelay;
    std::int64_t Milliseconds() const override { return 0; }
    void Delay(std::int64_t milliseconds, std::stop_token) override {
        Delays.push_back(milliseconds);
        if (OnDelay) OnDelay();
    }
};

constexpr std::string_view kWarning =
    R"({"_time":"2026-01-05T10:00:00.123Z","severity_number":13,"service.name":"duvran-backend","_msg":"disk low"})";
constexpr std::string_view kEmptyReport = R"({"checkedAt":"2024-01-02T03:04:00Z"})";
constexpr std::string_view kEmptyTable =
    "PART   NAME   STATUS   VERSION   BUILT   UPTIME   CPU   MEMORY   DISK   LAST SEEN\n";

// The log reads of the watch, their query after the filter.
Words LogQueries(const TestHub& hub) {
    Words queries;
    for (const auto& request : hub.Requests()) {
        if (request.path != "/api/v1/logs") continue;
        EXPECT_TRUE(request.query.starts_with("q=")) << request.query;
        queries.push_back(request.query.substr(request.query.find('&') + 1));
    }
    return queries;
}

TEST(PlatformHealthCommand, WatchDrawsAgainWithTheLatestWarningsUntilInterrupted) {
    OnHealthHub on;
    PausingClock clock;
    on.shell.WaitClock(clock);
    clock.OnDelay = [&] {
        if (clock.Delays.size() == 3)
            on.shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt);
    };
    on.Healthy();
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kEmptyReport)));
    on.hub.On("GET", std::string(kReport), HubReply::Json(503, R"({"detail":"busy"})"));
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kEmptyReport)));
    on.hub.On("GET", "/api/v1/logs",
              HubReply::Text(200, std::string(kWarning) + "\n", "application/x-ndjson"));
    on.hub.On("GET", "/api/v1/logs", HubReply::Json(501, R"({"detail":"Logs are off."})"));
    const auto run = on.Run({"--watch"});
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(clock.Delays, (std::vector<std::int64_t>{30'000, 30'000, 30'000}));
    const std::string drawn = on.Block() + "\n" + std::string(kEmptyTable);
    EXPECT_EQ(run.Out, drawn +
                           "\nEvery 30 s. Latest warnings and errors:\n"
                           "10:00:00.123 UTC WARN  duvran-backend  disk low\n" +
                           on.Block() + drawn +
                           "\nCouldn't read the platform's latest warnings and errors: " + "Logs are off.\n");
    EXPECT_NE(run.Error.find("busy"), std::string::npos) << run.Error;
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    EXPECT_EQ(LogQueries(on.hub),
              (Words{"level=warn&limit=10&whole=true", "level=warn&limit=10&whole=true"}));
}

// A key the hub's processes wrote line by line, or the report's notes hold line by line, shows the
// mark in each of its lines; the lines after it are printed.
TEST(PlatformHealthCommand, WatchWithholdsAKeyWrittenOverSeveralLines) {
    OnHealthHub on;
    PausingClock clock;
    on.shell.WaitClock(clock);
    clock.OnDelay = [&] { on.shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt); };
    on.Healthy();
    on.hub.On("GET", std::string(kReport),
              HubReply::Json(200, R"({"checkedAt":"2024-01-02T03:04:00Z","notes":["-----BEGIN PRIVATE KEY-----",)"
                                  R"("MIIEvQ","-----END PRIVATE KEY-----","Backups run nightly."]})"));
    std::string lines;
    for (const char* message : {"-----BEGIN PRIVATE KEY-----", "MIIEvQ", "-----END PRIVATE KEY-----", "disk low"}) {
        std::string line(kWarning);
        line.replace(line.find("disk low"), 8, message);
        lines += line + "\n";
    }
    on.hub.On("GET", "/api/v1/logs", HubReply::Text(200, lines, "application/x-ndjson"));
    const auto run = on.Run({"--watch"});
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_EQ(run.Out.find("MIIE"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("[private key withheld]\n[private key withheld]\n[private key withheld]\n"
                           "Backups run nightly.\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("WARN  duvran-backend  [private key withheld]\n"
                           "10:00:00.123 UTC WARN  duvran-backend  [private key withheld]\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("WARN  duvran-backend  disk low\n"), std::string::npos) << run.Out;
}

TEST(PlatformHealthCommand, WatchEndsOnAnAccessRefusal) {
    OnHealthHub on;
    PausingClock clock;
    on.shell.WaitClock(clock);
    on.Healthy();
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kEmptyReport)));
    on.hub.On("GET", std::string(kReport), HubReply::Json(403, R"({"code":"forbidden","detail":"No."})"));
    on.hub.Always("GET", "/api/v1/logs", [](const RecordedRequest&) { return HubReply::Text(200, ""); });
    const auto run = on.Run({"--watch"});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(clock.Delays.size(), 1U);
}

TEST(PlatformHealthCommand, WatchOnATerminalClearsTheScreenAndFillsTheWindow) {
    OnHealthHub on;
    PausingClock clock;
    on.shell.Terminals(true, true, false).Window(100, 40).WaitClock(clock);
    clock.OnDelay = [&] { on.shell.Shell().Cancellation.Request(RunCancellation::Reason::Interrupt); };
    on.Healthy();
    on.hub.On("GET", std::string(kReport), HubReply::Json(200, std::string(kEmptyReport)));
    on.hub.On("GET", "/api/v1/logs", HubReply::Text(200, ""));
    const auto run = on.Run({"--watch"});
    EXPECT_EQ(run.ExitCode, 130);
    EXPECT_TRUE(run.Out.starts_with("\x1b[H\x1b[2J" + on.Block())) << run.Out;
    // Four lines of probes, an empty line and the header: 40 - 6 - 3.
    EXPECT_EQ(LogQueries(on.hub), (Words{"level=warn&limit=31&whole=true"}));
}

}  // namespace
}  // namespace duvran::cli
