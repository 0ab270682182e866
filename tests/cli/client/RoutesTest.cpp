/*
 * Compares the paths and queries that the Routes functions build with their full expected text.
 * Each row calls one function while the table is built, and the loop then only compares the
 * strings. Most results are relative, without a leading slash; the provider callback starts from a
 * base address and comes out absolute. Between them the rows fix what is escaped, what goes in
 * unchanged and when a query is added.
 */
#include "cli/client/Routes.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(Routes, EscapeUserSegmentsAndInsertFixedWordsAsGiven) {
    // The blank in the second name shows that values repeated in the query are escaped one by one.
    const std::string names[] = {"a", "b c"};
    struct Case {
        const char* name;
        std::string route;
        std::string expected;
    };
    // Letters, digits and - . _ ~ stay; other characters become % and two upper-case hex digits
    // for each UTF-8 byte, so é gives %C3%A9 and a slash %2F, which keeps a name from adding a
    // path segment. 9007199254740993 is 2^53 + 1, which a double can't hold, so the id must stay
    // an integer throughout. An absent query value is left out with its name: 7d, nothing and "30
    // d" give ?logs=7d&traces=30%20d, joined by a single &.
    const Case cases[] = {
        {"a slash stays in its segment", Routes::Integration("p", "a/b"),
         "api/v1/projects/p/integrations/a%2Fb"},
        {"non-ASCII as UTF-8 bytes", Routes::Project("é"), "api/v1/projects/%C3%A9"},
        {"unreserved characters stay", Routes::Project("a-b.c_d~e"), "api/v1/projects/a-b.c_d~e"},
        {"reserved and blank", Routes::Project("a b/c?d#e%f+g"), "api/v1/projects/a%20b%2Fc%3Fd%23e%25f%2Bg"},
        {"kind inserted as given", Routes::IntegrationValue("p", "i", "secrets", "s/1"),
         "api/v1/projects/p/integrations/i/secrets/s%2F1"},
        {"project integration values", Routes::ProjectIntegrationValues("p", "variables"),
         "api/v1/projects/p/integration-variables"},
        {"in an environment", Routes::InEnvironment("dev", "p q", "deployments"),
         "api/v1/environments/dev/projects/p%20q/deployments"},
        {"api deployment", Routes::ApiDeployment("dev", "p", "orders", "1.2.0"),
         "api/v1/environments/dev/projects/p/api-deployments/orders/1.2.0"},
        {"numbers in decimal", Routes::Event("dev", "s", -42),
         "api/v1/environments/dev/streams/s/events/-42"},
        {"dead letter id", Routes::DeadLetter("dev", 9007199254740993),
         "api/v1/environments/dev/dead-letters/9007199254740993"},
        {"dead letter set word", Routes::DeadLetterSet("dev", "resend"),
         "api/v1/environments/dev/dead-letters/resend"},
        {"configuration names", Routes::DeploymentConfiguration("dev", "p", "d", names),
         "api/v1/environments/dev/projects/p/deployments/d/configuration?name=a&name=b%20c"},
        {"configuration without names", Routes::DeploymentConfiguration("dev", "p", "d", {}),
         "api/v1/environments/dev/projects/p/deployments/d/configuration"},
        {"erasure with an absent middle value", Routes::TelemetryRetentionErasure("7d", std::nullopt, "30 d"),
         "api/v1/settings/install/telemetry-retention/erasure?logs=7d&traces=30%20d"},
        {"erasure with nothing", Routes::TelemetryRetentionErasure(std::nullopt, "", std::nullopt),
         "api/v1/settings/install/telemetry-retention/erasure"},
        {"flag set", Routes::ForwardingDocument(true), "api/v1/forwarding?effective=true"},
        {"flag unset gives no '?'", Routes::ForwardingDocument(false), "api/v1/forwarding"},
        {"audit from dry run", Routes::ForwardingAuditFrom(true), "api/v1/forwarding/audit-from?dryRun=true"},
        {"settings write", Routes::SettingsWrite(true), "api/v1/settings/install?eraseOlder=true"},
        {"keys of a user", Routes::ApiKeysOf("a@b.c"), "api/v1/api-keys?user=a%40b.c"},
        {"mappings of a provider", Routes::MappingsOf(std::nullopt), "api/v1/mappings"},
        {"gateway renewal", Routes::GatewayCertificateRenewal("g", "h.example.com"),
         "api/v1/gateways/g/certificates/renew?hostname=h.example.com"},
        {"callback after two slashes", Routes::ProviderCallback("https://h//", "x"),
         "https://h/api/v1/auth/callback/x"},
        {"callback escapes the provider", Routes::ProviderCallback("https://h", "a b"),
         "https://h/api/v1/auth/callback/a%20b"},
        {"redeem", Routes::CliLoginRedeem("c/d"), "api/v1/auth/cli-login/c%2Fd/redeem"},
    };
    for (const auto& c : cases) {
        // Names the failing row, as all rows share the one comparison below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.route, c.expected);
    }
}

}  // namespace
}  // namespace duvran::cli
