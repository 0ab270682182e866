// The words and tables of gateway rules: reach, limits, what a deployment narrows, and the
// authority tables.
#include "cli/apis/GatewayRules.h"

#include <gtest/gtest.h>

#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "platform/crypto/Certificate.h"
#include "platform/json/Parser.h"
#include "support/TestCertificates.h"
#include "support/TestShell.h"

namespace duvran::cli {
namespace {

json::Value J(std::string_view text) {
    return json::Parse(text);
}

TEST(GatewayRules, Limit) {
    struct Case {
        const char* json;
        std::optional<std::string> limit;
    };
    const Case cases[] = {
        {R"({"permitLimit":600,"window":"1m"})", "600/1m"},
        // A window that reads as a duration is written as every rate limit is, whatever text it was
        // stored as; one that doesn't, as stored.
        {R"({"permitLimit":1000000,"window":"90s"})", "1000000/1m30s"},
        {R"({"permitLimit":600,"window":"soon"})", "600/soon"},
        {R"({"permitLimit":7,"window":"bogus"})", "7/bogus"},
        // The calls are a whole JSON number: a JSON text holding one is none.
        {R"({"permitLimit":"600","window":"1m"})", std::nullopt},
        {R"({"PermitLimit":600,"Window":"1m"})", "600/1m"},
        {R"({"permitLimit":600,"window":""})", std::nullopt},
        {R"({"permitLimit":600,"window":null})", std::nullopt},
        {R"({"permitLimit":600})", std::nullopt},
        {R"({"window":"1m"})", std::nullopt},
        {R"({"permitLimit":null,"window":"1m"})", std::nullopt},
        {R"({"permitLimit":1.5,"window":"1m"})", std::nullopt},
        {R"({"permitLimit":"6 calls","window":"1m"})", std::nullopt},
        {R"({"permitLimit":3000000000,"window":"1m"})", std::nullopt},
        {R"([1])", std::nullopt},
        {"null", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const json::Value value = J(c.json);
        EXPECT_EQ(GatewayRules::Limit(&value), c.limit);
    }
    EXPECT_EQ(GatewayRules::Limit(nullptr), std::nullopt);
}

TEST(GatewayRules, Reachable) {
    struct Case {
        const char* json;
        const char* reach;
    };
    const Case cases[] = {
        {R"({"hostnames":[],"networks":["internet"],"servedBy":"site"})", "none"},
        {R"({"networks":["internet"],"servedBy":"site"})", "none"},
        {R"({"hostnames":["a"],"networks":["internet"],"servedBy":"site","entrances":[]})", "internet"},
        {R"({"hostnames":["a"],"networks":["internet"],"servedBy":"hub","entrances":["public"]})",
         "internet"},
        {R"({"hostnames":["a"],"networks":["internet"],"servedBy":"hub","entrances":["private"]})",
         "private"},
        {R"({"hostnames":["a"],"networks":["10.0.0.0/8"],"servedBy":"site"})", "private"},
        {R"({"hostnames":["a"],"networks":["Internet"],"servedBy":"Site"})", "private"},
        {R"("not an object")", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(GatewayRules::Reachable(J(c.json)), c.reach);
    }
}

TEST(GatewayRules, LimitsSentence) {
    struct Case {
        const char* json;
        const char* sentence;
    };
    const Case cases[] = {
        {R"({"callerLimit":{"permitLimit":600,"window":"1m"}})",
         "600 calls per 1m from one caller address, counted by each APIM instance."},
        {R"({"subscriptionLimit":{"permitLimit":100,"window":"1h"}})",
         "No caller limit. 100 calls per 1h per subscription without its own limit, counted across all APIM "
         "instances."},
        {R"({"callerLimit":{"permitLimit":"600","window":"1m"},"subscriptionLimit":{"permitLimit":1,"window":""}})",
         "No caller limit."},
        {R"({"callerLimit":{"permitLimit":true,"window":"1m"},"subscriptionLimit":{"permitLimit":"5","window":"1h"}})",
         "No caller limit."},
        {R"({"callerLimit":{"permitLimit":7,"window":"bogus"}})",
         "7 calls per bogus from one caller address, counted by each APIM instance."},
        {R"({"callerLimit":{"permitLimit":"7","window":"bogus"},"subscriptionLimit":{"permitLimit":5,"window":"90s"}})",
         "No caller limit. 5 calls per 1m30s per subscription without its own limit, counted across all APIM "
         "instances."},
        {"{}", "No caller limit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const json::Value spec = J(c.json);
        EXPECT_EQ(GatewayRules::LimitsSentence(&spec), c.sentence);
    }
    EXPECT_EQ(GatewayRules::LimitsSentence(nullptr), "No caller limit.");
}

TEST(GatewayRules, Narrowing) {
    struct Case {
        const char* json;
        const char* narrowing;
    };
    const Case cases[] = {
        {R"({"networks":["10.0.0.0/8","172.16.0.0/12"],"clientCertificate":{"authorities":["partner"]},)"
         R"("callerLimit":{"permitLimit":60,"window":"1m"}})",
         "callers in 10.0.0.0/8, 172.16.0.0/12; client certificate required from partner; caller limit "
         "60/1m"},
        {R"({"clientCertificate":{"mode":"optional"}})", "client certificate optional"},
        {R"({"clientCertificate":{"mode":"op\u001btional","authorities":["a","b"]}})",
         "client certificate op\\x1btional from a, b"},
        {R"({"networks":["internet","10.0.0.0/8"],"subscriptionLimit":{"permitLimit":5,"window":"1s"}})",
         "callers on the internet; subscription limit 5/1s"},
        {R"({"callerLimit":{"permitLimit":7,"window":"bogus"},"subscriptionLimit":{"permitLimit":"5","window":"1s"}})",
         "caller limit 7/bogus"},
        {R"({"clientCertificate":null,"networks":[]})", ""},
        {"{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(GatewayRules::Narrowing(J(c.json)), c.narrowing);
    }
}

// Pads each cell but the last to the widths, three blanks apart.
std::string Line(const std::vector<std::string>& cells, const std::vector<std::size_t>& widths) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (i + 1 < cells.size()) line += std::string(widths[i] - cells[i].size() + 3, ' ');
    }
    return line + "\n";
}

TEST(GatewayRules, WriteAuthorities) {
    const auto ca = testing::TestAuthority::Root("Partner CA");
    const auto certificate = crypto::Certificate::FromPem(ca.Own().certificatePem);
    const std::string subject = certificate->Subject();
    const std::string fingerprint = certificate->Fingerprint();
    const std::string day = Cells::Day(certificate->NotAfter());
    ASSERT_EQ(subject, "CN=Partner CA, O=Duvran Tests");
    ASSERT_EQ(day.size(), 10u);

    const json::Value rule =
        J(R"({"mode":"required","authorities":[{"name":"partner","certificates":[)" +
          Records::Compact(json::Value::String(ca.Own().certificatePem)) +
          R"(,"not a certificate"],"revoked":[")" + std::string(64, 'a') + R"("]},"x"]})");
    testing::TestShell shell;
    GatewayRules::WriteAuthorities(shell.Shell(), &rule);
    const std::vector<std::size_t> widths{9, subject.size(), 64, 7};
    const std::vector<std::size_t> revokedWidths{9, 64};
    EXPECT_EQ(shell.Out(), "\nAUTHORITIES\n" +
                               Line({"AUTHORITY", "SUBJECT", "FINGERPRINT", "EXPIRES"}, widths) +
                               Line({"partner", subject, fingerprint, day}, widths) +
                               Line({"partner", "unreadable", "-", "-"}, widths) + "\nREVOKED\n" +
                               Line({"AUTHORITY", "FINGERPRINT"}, revokedWidths) +
                               Line({"partner", std::string(64, 'a')}, revokedWidths));
}

TEST(GatewayRules, WriteAuthoritiesWithoutRowsOrAuthorities) {
    {
        const json::Value rule = J(R"({"authorities":[{"name":"partner"}]})");
        testing::TestShell shell;
        GatewayRules::WriteAuthorities(shell.Shell(), &rule);
        EXPECT_EQ(shell.Out(), "\nAUTHORITIES\nAUTHORITY   SUBJECT   FINGERPRINT   EXPIRES\n");
    }
    for (const char* json : {R"({"authorities":[]})", R"({"authorities":{}})", "{}", "[]"}) {
        SCOPED_TRACE(json);
        const json::Value rule = J(json);
        testing::TestShell shell;
        GatewayRules::WriteAuthorities(shell.Shell(), &rule);
        EXPECT_EQ(shell.Out(), "");
    }
    testing::TestShell shell;
    GatewayRules::WriteAuthorities(shell.Shell(), nullptr);
    EXPECT_EQ(shell.Out(), "");
}

}  // namespace
}  // namespace duvran::cli
