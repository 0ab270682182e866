// settings get, get settings and settings set run whole against the test hub: the hub certificates
// uploaded alone with their key never printed, the retention merged and previewed, the settings an
// older hub lacks, the document written back whole with its revision, the sections after the table
// and what a changed address or two-factor sign-in means.
#include "cli/administration/SettingsCommands.h"

#include <gtest/gtest.h>

#include "cli/administration/PlatformHealthView.h"
#include "cli/kit/CommandsOnHub.h"

namespace duvran::cli {
namespace {

using testing::HubReply;
using testing::TestHub;
using testing::TestShell;

constexpr std::string_view kSettings = "/api/v1/settings/install";
constexpr std::string_view kVersion = "/api/v1/version";
constexpr std::string_view kChain = "-----BEGIN CERTIFICATE-----\nY2hhaW4=\n-----END CERTIFICATE-----\n";
// The key's words stand before its block, where nothing else can make them up.
constexpr std::string_view kKey =
    "secret-key-text\n-----BEGIN PRIVATE KEY-----\nc2VjcmV0LWtleS10ZXh0\n-----END PRIVATE KEY-----\n";
constexpr std::int64_t kDay = std::int64_t{24} * 3600 * 10'000'000;

HubReply Version(std::string version) {
    return HubReply::Json(200, R"({"productVersion":")" + version + R"("})");
}

// The stored settings document at revision 6 with the spec (and status) given.
HubReply Stored(const std::string& spec, const std::string& status = "") {
    std::string body = R"({"kind":"settings","id":"install","spec":)" + spec;
    if (!status.empty()) body += R"(,"status":)" + status;
    return HubReply::Json(200, body + "}").With("ETag", "\"6\"");
}

HubReply Saved() {
    return HubReply::Json(200, R"({"kind":"settings","spec":{}})").With("ETag", "\"7\"");
}

struct OnSettingsHub {
    OnSettingsHub() { OnHub(shell, hub); }
    testing::RunResult Run(std::vector<std::string> words) { return shell.Run(words); }
    std::string Target() const { return "Target: " + hub.Url() + "\n"; }
    std::string Put() const {
        for (const auto& request : hub.Requests()) {
            if (request.method == "PUT") return request.body;
        }
        return "";
    }

    TestHub hub;
    TestShell shell;
};

TEST(SettingsCertificates, UploadsAloneWithoutReadingTheSettings) {
    OnSettingsHub on;
    on.shell.WriteFile("chain.pem", kChain);
    on.shell.WriteFile("key.pem", kKey);
    on.hub.On(
        "PUT", "/api/v1/settings/install/certificates/hub-certificates/hub",
        HubReply::Json(
            200,
            R"({"kind":"settings","spec":{"certificates":{"hubCertificates":[{"name":"hub","key":"leaked"}]}}})")
            .With("ETag", "\"12\""));

    const auto run = on.Run({"settings", "set", "--hub-certificate", "hub=chain.pem,key.pem"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out, "hub-certificate hub uploaded (revision 12)\n");
    EXPECT_EQ(run.Error, "");
    ASSERT_EQ(Sent(on.hub),
              std::vector<std::string>{"PUT /api/v1/settings/install/certificates/hub-certificates/hub"});
    EXPECT_EQ(
        on.Put(),
        R"({"chain":"-----BEGIN CERTIFICATE-----\nY2hhaW4=\n-----END CERTIFICATE-----\n",)"
        R"("key":"secret-key-text\n-----BEGIN PRIVATE KEY-----\nc2VjcmV0LWtleS10ZXh0\n-----END PRIVATE KEY-----\n"})");
    EXPECT_EQ(on.hub.Requests()[0].Header("If-Match"), std::nullopt);

    // As JSON the reply is printed without the key the hub sent back.
    OnSettingsHub json;
    json.shell.WriteFile("chain.pem", kChain);
    json.shell.WriteFile("key.pem", kKey);
    json.hub.On(
        "PUT", "/api/v1/settings/install/certificates/hub-certificates/hub",
        HubReply::Json(
            200,
            R"({"kind":"settings","spec":{"certificates":{"hubCertificates":[{"name":"hub","key":"leaked"}]}}})"));
    const auto printed =
        json.Run({"settings", "set", "--hub-certificate", "hub=chain.pem,key.pem", "-o", "json"});
    EXPECT_EQ(printed.ExitCode, 0) << printed.Error;
    EXPECT_EQ(printed.Out.find("leaked"), std::string::npos) << printed.Out;
    EXPECT_NE(printed.Out.find("\"name\": \"hub\""), std::string::npos) << printed.Out;
    for (const auto* output : {&run.Out, &run.Error, &printed.Out, &printed.Error}) {
        EXPECT_EQ(output->find("secret-key-text"), std::string::npos);
        EXPECT_EQ(output->find("c2VjcmV0LWtleS10ZXh0"), std::string::npos);
    }
}

TEST(SettingsCertificates, RefusesMalformedValuesAndMissingFilesBeforeSending) {
    struct Case {
        std::string name;
        std::vector<std::string> values;
        std::string error;
    };
    const std::string example =
        "\n       Example:\n         duvran settings set --hub-certificate company=chain.pem,key.pem\n";
    const Case cases[] = {
        {"one file",
         {"hub=chain.pem"},
         "error: 'hub=chain.pem' isn't a --hub-certificate value: write it as NAME=CHAIN.pem,KEY.pem." +
             example},
        {"no name",
         {"=a.pem,b.pem"},
         "error: '=a.pem,b.pem' isn't a --hub-certificate value: write it as NAME=CHAIN.pem,KEY.pem." +
             example},
        {"no resource name",
         {"Hub=a.pem,b.pem"},
         "error: 'Hub=a.pem,b.pem' isn't a --hub-certificate value: write it as NAME=CHAIN.pem,KEY.pem." +
             example},
        {"no files",
         {"hub"},
         "error: 'hub' isn't a --hub-certificate value: write it as NAME=CHAIN.pem,KEY.pem." + example},
        {"missing key after a good one",
         {"other=chain.pem,both.pem", "hub=chain.pem,key.pem"},
         "error: File 'key.pem' of certificate 'hub' doesn't exist.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnSettingsHub on;
        on.shell.WriteFile("chain.pem", kChain);
        on.shell.WriteFile("both.pem", std::string(kChain) + std::string(kKey));
        std::vector<std::string> words{"settings", "set"};
        for (const auto& value : c.values) {
            words.push_back("--hub-certificate");
            words.push_back(value);
        }
        const auto run = on.Run(words);
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(Sent(on.hub).empty());
    }
}

TEST(SettingsCertificates, RemovesInOrderAndStopsAtTheFirstFailure) {
    OnSettingsHub on;
    on.hub.On(
        "DELETE", "/api/v1/settings/install/certificates/hub-certificates/a",
        HubReply::Json(200, R"({"spec":{},"status":{"warnings":[null,"No certificate for hub.example.com."]}})")
            .With("ETag", "\"8\""));
    on.hub.On("DELETE", "/api/v1/settings/install/certificates/hub-certificates/b",
              HubReply::Json(404, R"({"detail":"No hub certificate 'b'."})"));

    const auto run = on.Run({"settings", "set", "--remove-hub-certificate", "a,b", "c"});

    EXPECT_EQ(run.ExitCode, ExitCodes::kNotFound);
    EXPECT_EQ(run.Out, "hub-certificate a removed (revision 8)\nNo certificate for hub.example.com.\n");
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"DELETE /api/v1/settings/install/certificates/hub-certificates/a",
                                        "DELETE /api/v1/settings/install/certificates/hub-certificates/b"}));
}

constexpr std::string_view kRetention14 =
    R"("telemetryRetention":{"logs":"14d","metrics":"90d","traces":"7d"})";

TEST(SettingsRetention, PreviewsTheMergedRetentionAndWritesWithErasure) {
    struct Case {
        std::string name;
        std::string stored;
        std::string preview;
        std::vector<std::string> sent;
    };
    const std::string erasure =
        "GET /api/v1/settings/install/telemetry-retention/erasure?logs=30d&metrics=90d&traces=7d";
    for (const Case& c :
         {Case{"two stores cut",
               "",
               R"({"stores":[{"line":"Log lines before 1 May are erased."},{"line":"Traces go."}]})",
               {"GET /api/v1/settings/install", "GET /api/v1/version", erasure,
                "PUT /api/v1/settings/install?eraseOlder=true"}},
          Case{"nothing cut",
               "",
               R"({"stores":[]})",
               {"GET /api/v1/settings/install", "GET /api/v1/version", erasure,
                "PUT /api/v1/settings/install"}}}) {
        SCOPED_TRACE(c.name);
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored("{" + std::string(kRetention14) + "}"));
        on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));
        on.hub.On("GET", erasure.substr(4), HubReply::Json(200, c.preview));
        on.hub.On("PUT", c.sent.back().substr(4), Saved());

        const auto run = on.Run({"settings", "set", "--logs-retention", "30d", "--yes"});

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(Sent(on.hub), c.sent);
        EXPECT_NE(on.Put().find(R"("telemetryRetention":{"logs":"30d","metrics":"90d","traces":"7d"})"),
                  std::string::npos)
            << on.Put();
    }
}

TEST(SettingsRetention, ReadsTheRetentionWhenNoneIsStoredAndSendsWholeDays) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings), Stored("{}"));
    on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));
    on.hub.On("GET", "/api/v1/telemetry/retention",
              HubReply::Json(200, R"({"logs":"14d","metrics":"90d","traces":"7d"})"));
    on.hub.On("GET", "/api/v1/settings/install/telemetry-retention/erasure?logs=14d&metrics=90d&traces=30d",
              HubReply::Json(200, "{}"));
    on.hub.On("PUT", std::string(kSettings), Saved());

    const auto run = on.Run({"settings", "set", "--traces-retention", "720h", "--yes"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{
                  "GET /api/v1/settings/install", "GET /api/v1/version", "GET /api/v1/telemetry/retention",
                  "GET /api/v1/settings/install/telemetry-retention/erasure?logs=14d&metrics=90d&traces=30d",
                  "PUT /api/v1/settings/install"}));
}

// A retention is the words' own: refused before the first request, the settings' read included.
TEST(SettingsRetention, RefusesWhatIsNoWholeNumberOfDaysBeforeAnyRead) {
    for (const std::string value : {"36h", "0d", "3651d", "soon"}) {
        SCOPED_TRACE(value);
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored("{}"));
        on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));

        const auto run = on.Run({"settings", "set", "--metrics-retention", value, "--yes"});

        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Error,
                  "error: '" + value +
                      "' isn't a retention: write --metrics-retention as whole days from 1d to 3650d, "
                      "such as 30d.\n");
        EXPECT_EQ(Sent(on.hub), std::vector<std::string>{});
    }
}

TEST(SettingsRetention, Texts) {
    EXPECT_EQ(SettingsCommands::RetentionText(Ticks(30 * kDay)), "30d");
    EXPECT_EQ(SettingsCommands::RetentionText(Ticks(36 * kDay / 24)), "1d12h");
    EXPECT_EQ(SettingsCommands::RetentionText(std::nullopt), "");
    EXPECT_EQ(SettingsCommands::DaysText(Ticks(3650 * kDay)), "3650d");
    EXPECT_EQ(SettingsCommands::DaysText(Ticks(36 * kDay / 24)), "1d");
    EXPECT_EQ(SettingsCommands::Undone({}), std::vector<std::string>{});
    EXPECT_EQ(SettingsCommands::Undone({"a", "b"}), std::vector<std::string>{"You can't undo this."});
}

TEST(SettingsLater, RefusesOptionsAnOlderHubCantStore) {
    struct Case {
        std::string name;
        std::optional<std::string> version;
        std::vector<std::string> options;
        std::string error;
    };
    const Case cases[] = {
        {"network limit on 2026.2.2",
         "2026.2.2",
         {"--allow-builds-without-network-limit"},
         "error: Builds without a network limit can't be set: this installation runs a release before "
         "2026.2.3.\n       Upgrade Duvran to set it.\n"},
        {"build heap without a version route",
         std::nullopt,
         {"--build-heap", "512m"},
         "error: Build heap can't be set: this installation runs a release before 2026.2.2.\n"
         "       Upgrade Duvran to set it.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored("{}"));
        on.hub.On("GET", std::string(kVersion), c.version ? Version(*c.version) : HubReply::Status(404));
        std::vector<std::string> words{"settings", "set", "--yes"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(on.Put(), "");
    }
}

TEST(SettingsLater, LeavesOutStoredSettingsAnOlderHubLacks) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings),
              Stored(R"({"buildHeap":"512m","telemetryBatchMaxBytes":16777216,"twoFactorRequired":true})"));
    on.hub.On("GET", std::string(kVersion), Version("2026.2.1"));
    on.hub.On("PUT", std::string(kSettings), Saved());

    const auto run = on.Run({"settings", "set", "--backup-keep", "3", "--yes"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(
        run.Error,
        "This installation runs 2026.2.1, which has no setting for build heap or telemetry batch size, so "
        "these won't be saved.\n");
    EXPECT_EQ(on.Put(), R"({"bundleRetention":{"keepVersions":0},"backupKeep":3,"twoFactorRequired":true})");
}

constexpr std::string_view kWholeSpec =
    R"({"publicBaseUrl":"https://hub.example.com","installationId":"inst-1","signingKid":"kid-1",)"
    R"("leafUrls":["https://leaf.example.com"],"twoFactorRequired":true,)"
    R"("telemetryErasureConfirmed":{"logs":"14d"},"zz":{"n":1.50}})";

TEST(SettingsSet, WritesTheStoredSettingsBackWhole) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings), Stored(std::string(kWholeSpec)));
    on.hub.On("PUT", std::string(kSettings), Saved());

    const auto run = on.Run({"settings", "set", "--yes"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET /api/v1/settings/install", "PUT /api/v1/settings/install"}));
    EXPECT_EQ(on.hub.Requests()[1].Header("If-Match"), "\"6\"");
    EXPECT_EQ(on.Put(),
              R"({"publicBaseUrl":"https://hub.example.com","installationId":"inst-1","signingKid":"kid-1",)"
              R"("bundleRetention":{"keepVersions":0},"leafUrls":["https://leaf.example.com"],)"
              R"("twoFactorRequired":true,"telemetryErasureConfirmed":{"logs":"14d"},"zz":{"n":1.50}})");
    EXPECT_EQ(run.Out.substr(0, on.Target().size()), on.Target());
    EXPECT_NE(run.Out.find("SETTING                          VALUE\npublicBaseUrl                    "
                           "https://hub.example.com\n"),
              std::string::npos)
        << run.Out;
    EXPECT_TRUE(run.Out.ends_with("settings installation updated (revision 7)\n")) << run.Out;
    EXPECT_EQ(run.Error, "");
}

TEST(SettingsSet, AsksOrShowsBeforeWriting) {
    {
        SCOPED_TRACE("no terminal, no --yes");
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored(std::string(kWholeSpec)));
        const auto run = on.Run({"settings", "set"});
        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(on.Put(), "");
    }
    {
        SCOPED_TRACE("dry run");
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored(std::string(kWholeSpec)));
        const auto run = on.Run({"settings", "set", "--dry-run", "--bundle-keep-versions", "4"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("bundleRetention                  keep 4 versions\n"), std::string::npos)
            << run.Out;
        EXPECT_EQ(run.Error, "Nothing was written: dry run.\n");
        EXPECT_EQ(on.Put(), "");
    }
    {
        SCOPED_TRACE("declined on a terminal");
        OnSettingsHub on;
        on.shell.Terminals(true, true, false).Input("n\n");
        on.hub.On("GET", std::string(kSettings), Stored(std::string(kWholeSpec)));
        const auto run = on.Run({"settings", "set"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(run.Out.find("Save these settings? [y/N] "), std::string::npos) << run.Out;
        EXPECT_EQ(on.Put(), "");
    }
}

TEST(SettingsSet, ReadsEachOption) {
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::string stored;
        std::string body;
    };
    const Case cases[] = {
        {"batch size in bytes",
         {"--telemetry-batch-max-bytes", "16MiB"},
         "{}",
         R"({"bundleRetention":{"keepVersions":0},"twoFactorRequired":true,"telemetryBatchMaxBytes":16777216})"},
        {"no age beats an age",
         {"--no-bundle-max-age", "--bundle-max-age", "30d"},
         R"({"bundleRetention":{"keepVersions":5,"maxAge":"10d"}})",
         R"({"bundleRetention":{"keepVersions":5},"twoFactorRequired":true})"},
        {"no copy beats a copy",
         {"--no-backup-copy", "--backup-copy-to", "x"},
         R"({"backupCopyTo":"s3://a"})",
         R"({"bundleRetention":{"keepVersions":0},"twoFactorRequired":true})"},
        {"networks split",
         {"--allowed-networks", " a, ,b "},
         "{}",
         R"({"bundleRetention":{"keepVersions":0},"twoFactorRequired":true,"allowedNetworks":["a","b"]})"},
        {"no networks",
         {"--no-allowed-networks"},
         R"({"allowedNetworks":["a"]})",
         R"({"bundleRetention":{"keepVersions":0},"twoFactorRequired":true,"allowedNetworks":[]})"},
        {"texts and switches",
         {"--public-base-url", "https://hub.example.com", "--local-accounts", "breakGlassOnly",
          "--two-factor-required=false", "--backup-every", "6h", "--allow-builds-without-network-limit"},
         R"({"publicBaseUrl":"https://hub.example.com"})",
         R"({"publicBaseUrl":"https://hub.example.com","localAccounts":"breakGlassOnly","bundleRetention":{"keepVersions":0},"backupEvery":"6h","twoFactorRequired":false,"allowBuildsWithoutNetworkLimit":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored(c.stored));
        on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));
        on.hub.On("PUT", std::string(kSettings), Saved());
        std::vector<std::string> words{"settings", "set", "--yes"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(on.Put(), c.body);
    }
}

TEST(SettingsSet, RefusesBadOptionsBeforeWriting) {
    struct Case {
        std::vector<std::string> options;
        std::string error;
    };
    const Case cases[] = {
        {{"--allowed-networks", "10.0.0.0/8", "--no-allowed-networks"},
         "error: --allowed-networks and --no-allowed-networks can't be used together.\n"},
        {{"--telemetry-batch-max-bytes", "lots"},
         "error: 'lots' isn't a size: write --telemetry-batch-max-bytes as bytes with an optional unit, such "
         "as "
         "512MiB or 3GiB.\n"},
        {{"--bundle-max-age", "old"},
         "error: 'old' isn't a duration: write --bundle-max-age as a number and a unit, such as 30s, 10m, "
         "12h or "
         "7d.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored("{}"));
        on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));
        std::vector<std::string> words{"settings", "set", "--yes"};
        words.insert(words.end(), c.options.begin(), c.options.end());

        const auto run = on.Run(words);

        EXPECT_EQ(run.ExitCode, ExitCodes::kUsage);
        EXPECT_EQ(run.Error, c.error);
        EXPECT_EQ(on.Put(), "");
    }
}

TEST(SettingsSet, UploadsCertificatesAfterTheSettingsAreSaved) {
    OnSettingsHub on;
    on.shell.WriteFile("chain.pem", kChain);
    on.shell.WriteFile("key.pem", kKey);
    on.hub.On("GET", std::string(kSettings), Stored("{}"));
    on.hub.On("GET", std::string(kVersion), Version("2026.2.2"));
    on.hub.On("PUT", std::string(kSettings), Saved());
    on.hub.On("PUT", "/api/v1/settings/install/certificates/hub-certificates/hub",
              HubReply::Json(200, "{}").With("ETag", "\"8\""));

    const auto run = on.Run(
        {"settings", "set", "--build-heap", "512m", "--hub-certificate", "hub=chain.pem,key.pem", "--yes"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(Sent(on.hub),
              (std::vector<std::string>{"GET /api/v1/settings/install", "GET /api/v1/version",
                                        "PUT /api/v1/settings/install",
                                        "PUT /api/v1/settings/install/certificates/hub-certificates/hub"}));
    EXPECT_TRUE(
        run.Out.ends_with("settings installation updated (revision 7)\n"
                          "hub-certificate hub uploaded (revision 8)\n"))
        << run.Out;
}

TEST(SettingsRetention, ShowsTheErasureOnceAndAsksWithItsConsequence) {
    OnSettingsHub on;
    on.shell.Terminals(true, true, false).Input("y\n");
    on.hub.On("GET", std::string(kSettings), Stored("{" + std::string(kRetention14) + "}"));
    on.hub.On("GET", std::string(kVersion), Version("2026.2.3"));
    on.hub.On("GET", "/api/v1/settings/install/telemetry-retention/erasure?logs=3d&metrics=90d&traces=7d",
              HubReply::Json(200, R"({"stores":[{"line":"Log lines older than 3 days are erased."}]})"));
    on.hub.On(
        "PUT", "/api/v1/settings/install?eraseOlder=true",
        HubReply::Json(200, R"({"spec":{},"status":{"warnings":["Log lines older than 3 days are erased.",)"
                            R"("Metrics lag."]}})")
            .With("ETag", "\"7\""));

    const auto run = on.Run({"settings", "set", "--logs-retention", "3d"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_NE(run.Out.find("telemetryRetention.traces        7d\n"
                           "\nLog lines older than 3 days are erased.\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("You can't undo this."), std::string::npos) << run.Out;
    EXPECT_TRUE(run.Out.ends_with("settings installation updated (revision 7)\nMetrics lag.\n")) << run.Out;
}

TEST(SettingsSet, DryRunTellsWhatAChangeMeans) {
    {
        SCOPED_TRACE("two-factor sign-in off");
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored(R"({"twoFactorRequired":true})"));
        const auto run = on.Run({"settings", "set", "--two-factor-required=false", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_EQ(
            run.Error,
            "warning: Two-factor sign-in turns off: platform administrators without an authenticator app "
            "sign in with a password alone.\n         To turn it back on, run:\n"
            "           duvran settings set --two-factor-required=true\n"
            "Nothing was written: dry run.\n");
    }
    {
        SCOPED_TRACE("same host in other letters");
        OnSettingsHub on;
        on.hub.On("GET", std::string(kSettings), Stored(R"({"publicBaseUrl":"https://hub.example.com"})"));
        on.hub.On(
            "GET", "/api/v1/agents",
            HubReply::Json(
                200,
                R"({"items":[{"spec":{"name":"site-a","environments":["dev","prod"],"buildVersion":"2026.2.3"}}]})"));
        const auto run =
            on.Run({"settings", "set", "--public-base-url", "https://HUB.example.com/", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_TRUE(
            run.Out.ends_with("\nAGENTS THAT WILL SEND TELEMETRY TO https://HUB.example.com/otlp\n"
                              "AGENT    ENVIRONMENTS   BUILD\n"
                              "site-a   dev, prod      2026.2.3\n"))
            << run.Out;
        EXPECT_EQ(run.Out.find("keeps serving"), std::string::npos);
    }
    {
        SCOPED_TRACE("another host");
        OnSettingsHub on;
        on.hub.On(
            "GET", std::string(kSettings),
            Stored(
                R"({"publicBaseUrl":"https://old.example.com"})",
                R"({"hubAddresses":[{"name":"api.example.com","role":"api"},{"name":"hub.example.com","role":"admin UI"}]})"));
        const auto run =
            on.Run({"settings", "set", "--public-base-url", "https://new.example.com", "--dry-run"});
        EXPECT_EQ(run.ExitCode, 0) << run.Error;
        EXPECT_NE(
            run.Out.find("\nThe hub keeps serving at hub.example.com. To move the hub to new.example.com, "
                         "back it up, install it again with that address and restore the backup there.\n"
                         "\nTo repoint the sites, run:\n  duvran-backend agents repoint --hub <address>\n"),
            std::string::npos)
            << run.Out;
    }
}

TEST(SettingsSections, OtherHostAndServedNodes) {
    EXPECT_EQ(SettingsCommands::OtherHost("https://HUB.example.com/", "https://hub.example.com"),
              std::nullopt);
    EXPECT_EQ(SettingsCommands::OtherHost("https://hub.example.com:8443/x", "hub.example.com"), std::nullopt);
    EXPECT_EQ(
        SettingsCommands::OtherHost("new.example.com", "hub.example.com"),
        "The hub keeps serving at hub.example.com. To move the hub to new.example.com, back it up, install "
        "it again with that address and restore the backup there.");

    contracts::HubAddressNode node;
    node.node = "hub-1";
    node.fingerprint = std::string("3f2a9c81d0e4") + std::string(52, 'a');
    node.placeholder = true;
    EXPECT_EQ(SettingsCommands::Served(node), "node hub-1 3f2a9c81d0e4 temporary not current");
    node.fingerprint.reset();
    node.placeholder = false;
    node.current = true;
    EXPECT_EQ(SettingsCommands::Served(node), "node hub-1 no handshake");
}

TEST(PlatformHealthViewWords, PartWordsAndRetention) {
    EXPECT_EQ(PlatformHealthView::PartWord("log-store"), "log store");
    EXPECT_EQ(PlatformHealthView::PartWord("backend"), "backend node");
    EXPECT_EQ(PlatformHealthView::PartWord("apim"), "apim instance");
    EXPECT_EQ(PlatformHealthView::PartWord("Log-store"), "Log-store");
    EXPECT_EQ(PlatformHealthView::Days(std::int64_t{1}), "1 day");
    EXPECT_EQ(PlatformHealthView::Days(std::int64_t{0}), "0 days");
    EXPECT_EQ(PlatformHealthView::Days(Ticks(kDay * 5 / 2)), "2 days");

    const Moment now = Moment(Ticks(kDay * 20'000));
    contracts::PlatformStore store;
    EXPECT_EQ(PlatformHealthView::KeptUpTo(store, now), std::nullopt);
    store.retention = Ticks(30 * kDay);
    EXPECT_EQ(PlatformHealthView::KeptUpTo(store, now), "up to 30 days");
    store.keptFrom = DateTimeOffset{now - Ticks(kDay * 25 / 2), 0};
    EXPECT_EQ(PlatformHealthView::KeptUpTo(store, now), "up to 30 days");
    store.capReached = true;
    EXPECT_EQ(PlatformHealthView::KeptUpTo(store, now), "up to 12 days instead of up to 30");
    store.retention = Ticks(kDay);
    store.capReached = false;
    EXPECT_EQ(PlatformHealthView::KeptUpTo(store, now), "up to 1 day");
}

constexpr std::string_view kGetSpec =
    R"({"publicBaseUrl":"https://hub.example.com","localAccounts":"enabled","installationId":"inst-1",)"
    R"("bundleRetention":{"keepVersions":10,"maxAge":"30d"},"twoFactorRequired":true,)"
    R"("certificates":{"automatic":true,"contact":"ops@example.com","hubCertificates":[{"name":"hub","chain":"c","key":"hub-secret-key"}]},)"
    R"("apimEntrances":[{"name":"lan","addresses":["10.0.0.5:8443"],"callerAddressKnown":false}],)"
    R"("telemetryRetention":{"logs":"30d","metrics":"90d"}})";
constexpr std::string_view kGetStatus =
    R"({"hubAddresses":[{"name":"hub.example.com","role":"admin UI","sourceLabel":"public base URL",)"
    R"("state":"waiting-for-dns","sentence":"hub.example.com waits for its DNS record.","expires":"2026-03-01T10:00:00Z",)"
    R"("nodes":[{"node":"hub-1","fingerprint":"3f2a9c81d0e4aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","placeholder":true,"current":false}]},)"
    R"({"name":"api.example.com","role":"api","state":"valid"}],)"
    R"("publicAuthority":"Let's Encrypt","accountUri":"https://acme.example/acct/1",)"
    R"("warnings":["Backups aren't copied anywhere."],"callerLine":"You connect from 203.0.113.7."})";

TEST(SettingsGet, PrintsTheTableAndTheSectionsAfterIt) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings), Stored(std::string(kGetSpec), std::string(kGetStatus)));
    on.hub.On("GET", "/api/v1/platform/health",
              HubReply::Json(200, R"({"stores":[{"kind":"log-store","sizeBytes":10,"retention":"30d"},)"
                                  R"({"kind":"trace-store"}]})"));
    on.hub.On(
        "GET", "/api/v1/agents",
        HubReply::Json(
            200,
            R"({"items":[{"spec":{"name":"site-a","runs":["gateway"],)"
            R"("entrances":[{"name":"dmz","address":"0.0.0.0:8443"}]}},)"
            R"({"spec":{"name":"site-b","runs":["integrations"],"entrances":[{"name":"x","address":"y"}]}}]})"));

    const auto run = on.Run({"settings", "get"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Error, "");
    EXPECT_EQ(
        run.Out,
        "SETTING                          VALUE\n"
        "publicBaseUrl                    https://hub.example.com\n"
        "localAccounts                    enabled\n"
        "installationId                   inst-1\n"
        "signingKid                       -\n"
        "bundleRetention                  keep 10 versions, at most 30d old\n"
        "defaultCamelVersion              -\n"
        "launchDefaults.properties        -\n"
        "launchDefaults.jvmOptions        -\n"
        "backupEvery                      24h on one server, 6h on several (the default)\n"
        "backupKeep                       7 (the default)\n"
        "backupCopyTo                     none (archives stay on the server that took them)\n"
        "twoFactorRequired                true\n"
        "allowedNetworks                  every address\n"
        "telemetryBatchMaxBytes           8 MiB (the default)\n"
        "buildHeap                        256m (the default)\n"
        "allowBuildsWithoutNetworkLimit   false\n"
        "telemetryRetention.logs          30d\n"
        "telemetryRetention.metrics       90d\n"
        "telemetryRetention.traces        -\n"
        "You connect from 203.0.113.7.\n"
        "Backups aren't copied anywhere.\n"
        "\nHUB ADDRESSES\n"
        "NAME              ROLE       SOURCE            STATE             EXPIRES      RENEWS   NODES\n"
        "hub.example.com   admin UI   public base URL   Waiting for DNS   2026-03-01   -        "
        "node hub-1 3f2a9c81d0e4 temporary not current\n"
        "api.example.com   api        -                 Valid             -            -        not checked\n"
        "hub.example.com waits for its DNS record.\n"
        "Account at the certificate authority: https://acme.example/acct/1\n"
        "\nCERTIFICATES\n"
        "SETTING            VALUE\n"
        "obtained           automatic from Let's Encrypt\n"
        "contact            ops@example.com\n"
        "public addresses   the public base URL's host\n"
        "\nTELEMETRY STORES\n"
        "STORE         KEPT\n"
        "log store     up to 30 days\n"
        "trace store   not responding\n"
        "\nAPIM ENTRANCES\n"
        "NAME     WHERE         ADDRESS         KIND    CALLER ADDRESS KNOWN\n"
        "public   hub           port 443        https   yes\n"
        "lan      hub           10.0.0.5:8443   https   no\n"
        "dmz      site site-a   0.0.0.0:8443    https   yes\n");
}

TEST(SettingsGet, KeepsGoingWhenTheHealthOrTheAgentsCantBeRead) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings), Stored("{}"));
    on.hub.On("GET", "/api/v1/platform/health", HubReply::Json(500, R"({"detail":"Store down."})"));
    on.hub.On("GET", "/api/v1/agents", HubReply::Json(500, R"({"detail":"Agents down."})"));

    const auto run = on.Run({"get", "settings"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_TRUE(
        run.Out.ends_with("\nAPIM ENTRANCES\n"
                          "NAME     WHERE   ADDRESS    KIND    CALLER ADDRESS KNOWN\n"
                          "public   hub     port 443   https   yes\n"))
        << run.Out;
    EXPECT_EQ(run.Out.find("HUB ADDRESSES"), std::string::npos);
    EXPECT_EQ(run.Out.find("TELEMETRY STORES"), std::string::npos);
    EXPECT_NE(run.Error.find("Telemetry stores not listed: couldn't read the platform's health (Store down"),
              std::string::npos)
        << run.Error;
    EXPECT_NE(run.Error.find("Sites' APIM entrances not listed: couldn't read the agents (Agents down"),
              std::string::npos)
        << run.Error;
}

TEST(SettingsGet, PrintsTheDocumentWithoutAnyCertificateKey) {
    OnSettingsHub on;
    on.hub.On("GET", std::string(kSettings), Stored(std::string(kGetSpec), std::string(kGetStatus)));

    const auto run = on.Run({"settings", "get", "-o", "json"});

    EXPECT_EQ(run.ExitCode, 0) << run.Error;
    EXPECT_EQ(run.Out.find("hub-secret-key"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\"chain\": \"c\""), std::string::npos) << run.Out;
    EXPECT_EQ(Sent(on.hub), std::vector<std::string>{"GET /api/v1/settings/install"});
}

}  // namespace
}  // namespace duvran::cli
