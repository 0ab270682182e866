#include <gtest/gtest.h>

#include "contracts/grammars/ConfigurationKinds.h"
#include "contracts/grammars/CredentialLikeValues.h"
#include "contracts/grammars/EventFamilies.h"
#include "contracts/grammars/KeyEncoding.h"
#include "contracts/grammars/LogVocabulary.h"
#include "contracts/grammars/Wording.h"

namespace duvran::contracts {
namespace {

TEST(ConfigurationKinds, UnknownListsUnnamedThenNamed) {
    EXPECT_EQ(ConfigurationKinds::Unknown("integrations"),
              "kind 'integrations' isn't one of settings, telemetry-forwarding, project, environment, gateway, role, "
              "variable, secret, kamelet, integration, mft, schedule, event-channel, event-source, "
              "event-subscription, change-tracking, api, api-version, api-deployment, api-subscription, member, "
              "entity-store-policy, deployment. Write one of those kinds as it is listed.");
}

TEST(EventFamilies, TryRead) {
    struct Case {
        const char* subject;
        bool reads;
        const char* family;
        const char* source;
        const char* id;
    } cases[] = {
        {"duvran.data.prod.ev.orders.x1", true, "ev", "orders", "x1"},
        {"duvran.data.prod.ev.orders.x1.more", false, "", "", ""},
        {"duvran.data.prod.schedule.nightly.r7", true, "schedule", "nightly", "r7"},
        {"duvran.data.prod.es.put.customers.c9", true, "es", "customers", "c9"},
        {"duvran.data.prod.es.change.customers.c9.extra", true, "es", "customers", "c9"},
        {"duvran.data.prod.es.delete.customers.c9", false, "", "", ""},
        {"duvran.data.prod.es.put.customers", false, "", "", ""},
        {"duvran.data.prod.hook.github.h1", false, "", "", ""},
        {"other.data.prod.ev.orders.x1", false, "", "", ""},
        {"duvran.data..ev..", true, "ev", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        EventFamilies::Subject s{"x", "y", "z"};
        EXPECT_EQ(EventFamilies::TryRead(c.subject, s), c.reads);
        EXPECT_EQ(s.family, c.family);
        EXPECT_EQ(s.source, c.source);
        EXPECT_EQ(s.id, c.id);
    }
}

TEST(LogLineId, RoundTripAndRefusals) {
    LogLineId id{0x0102030405060708LL, 0x0000'1F2E3D4C5B6AULL};
    std::string text = id.ToString();
    EXPECT_EQ(text.size(), 20u);
    EXPECT_EQ(LogLineId::TryParse(text), id);
    EXPECT_EQ(LogLineId{}.ToString(), "AAAAAAAAAAAAAAAAAAAA");

    std::string negative = LogLineId{-1, 0}.ToString();  // first byte's top bit set
    EXPECT_FALSE(LogLineId::TryParse(negative));
    std::string tooLow = LogLineId{0, 1ULL << 53}.ToString();
    EXPECT_FALSE(LogLineId::TryParse(tooLow));
    EXPECT_TRUE(LogLineId::TryParse(LogLineId{0, (1ULL << 53) - 1}.ToString()));
    EXPECT_FALSE(LogLineId::TryParse("AAAAAAAAAAAAAAAAAAA"));
    EXPECT_FALSE(LogLineId::TryParse("AAAAAAAAAAAAAAAAAAA="));
    EXPECT_FALSE(LogLineId::TryParse("AAAAAAAAAAAAAAAAAA+/"));
    EXPECT_FALSE(LogLineId::TryParse(std::nullopt));
}

TEST(LogQueryLanguage, LevelsAndQuoting) {
    struct Level {
        int severity;
        std::optional<std::string_view> word;
    } levels[] = {{0, std::nullopt}, {1, "trace"}, {4, "trace"}, {5, "debug"}, {12, "info"},
                  {13, "warn"},      {20, "error"}, {24, "fatal"}, {25, std::nullopt}};
    for (const auto& l : levels) EXPECT_EQ(LogQueryLanguage::LevelOf(l.severity), l.word) << l.severity;
    EXPECT_EQ(LogQueryLanguage::SeverityOf("WARNING"), 13);
    EXPECT_EQ(LogQueryLanguage::SeverityOf("Critical"), 21);
    EXPECT_FALSE(LogQueryLanguage::SeverityOf("notice"));

    EXPECT_EQ(LogQueryLanguage::Quote("a\tb"), "\"a\\u0009b\"");
    EXPECT_EQ(LogQueryLanguage::Quote("say \"hi\" \\ \xC2\x85"), "\"say \\\"hi\\\" \\\\ \\u0085\"");
    EXPECT_EQ(LogQueryLanguage::Quote("\xC3\xA9"), "\"\xC3\xA9\"");
}

TEST(LogQueryLanguage, EscapeOf) {
    struct Case {
        const char* search;
        std::optional<char> breaker;
    } cases[] = {
        {"level:error", std::nullopt},
        {"\"a # b\"", std::nullopt},
        {"a # b", '#'},
        {"a | b", '|'},
        {") (", ')'},
        {"(a", '('},
        {"(a) and (b)", std::nullopt},
        {"it's", '\''},
        {"\"a\\\"b\"", std::nullopt},  // an escaped quote inside double quotes
        {"`a\\`b", std::nullopt},     // no escapes inside backticks: the second backtick closes
        {"\"open", '"'},
    };
    for (const auto& c : cases) EXPECT_EQ(LogQueryLanguage::EscapeOf(c.search), c.breaker) << c.search;
}

TEST(LogReadLimits, IntervalsAndHistogram) {
    EXPECT_EQ(LogReadLimits::IntervalMilliseconds("1m"), 60000.0);
    EXPECT_FALSE(LogReadLimits::IntervalMilliseconds("0s"));
    EXPECT_FALSE(LogReadLimits::IntervalMilliseconds("soon"));
    Moment from(Ticks(0));
    EXPECT_TRUE(LogReadLimits::HistogramFits(1000, from, from + std::chrono::seconds(2000)));
    EXPECT_FALSE(LogReadLimits::HistogramFits(1000, from, from + std::chrono::seconds(2001)));
    EXPECT_TRUE(LogReadLimits::HistogramFits(1000, from + std::chrono::seconds(10), from));
}

TEST(LogResource, IntegrationOf) {
    EXPECT_EQ(LogResource::IntegrationOf("shop/orders", "shop"), "orders");
    EXPECT_EQ(LogResource::IntegrationOf("shop/", "shop"), "");
    EXPECT_FALSE(LogResource::IntegrationOf("shopping/orders", "shop"));
    EXPECT_FALSE(LogResource::IntegrationOf("shop/orders", ""));
    EXPECT_FALSE(LogResource::IntegrationOf(std::nullopt, "shop"));
}

TEST(Wording, StatesBindingsSentencesAndLists) {
    EXPECT_EQ(CertificateStates::InWords("waiting-for-dns"), "waiting for DNS");
    EXPECT_EQ(CertificateStates::InWords("issued"), "issued");
    EXPECT_EQ(DnsPublicView::InWords("internal-only"), "internal only");
    EXPECT_EQ(DeletedBindings::Text("api", "01abc"), "(deleted API 01abc)");
    EXPECT_EQ(DeletedBindings::Text("gateway", "01abc"), "(deleted gateway 01abc)");
    EXPECT_EQ(DeploymentDetails::Sentences({"Pod failed  ", "Retrying.", ""}), "Pod failed. Retrying. .");
    EXPECT_EQ(SentenceList::Join({}), "");
    EXPECT_EQ(SentenceList::Join({"a"}), "a");
    EXPECT_EQ(SentenceList::Join({"a", "b"}), "a and b");
    EXPECT_EQ(SentenceList::Join({"a", "b", "c"}), "a, b and c");
    EXPECT_TRUE(SubscriptionTypes::IsIssued("basic"));
    EXPECT_FALSE(SubscriptionTypes::IsIssued("oauth"));
    EXPECT_FALSE(SubscriptionTypes::IsIssued(std::nullopt));
}

TEST(CredentialLikeValues, LooksLikeCredential) {
    struct Case {
        const char* name;
        const char* value;
        bool looks;
    } cases[] = {
        {"db.password", "x", true},
        {"API_KEY", "x", true},
        {"aws-secret-key", "x", true},
        {"apikey", "x", true},
        {"Db.Pwd", "x", true},
        {"tokens", "x", false},
        {"passwords", "x", false},
        {"secretary", "x", false},
        {"myapi-key", "x", false},  // the suffix needs its own segment
        {"url", "postgres://admin:s3cret@db:5432/app", true},
        {"url", "HTTPS://user:pw@host", true},
        {"url", "https://host/path?user=a:b@c", false},
        {"url", "https://user@host", false},
        {"cert", "-----BEGIN RSA PRIVATE KEY-----", true},
        {"cert", "-----BEGIN CERTIFICATE-----", false},
        {"name", "plain", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.value);
        EXPECT_EQ(CredentialLikeValues::LooksLikeCredential(c.name, c.value), c.looks);
    }
}

TEST(KeyEncoding, TryEncode) {
    struct Case {
        std::string raw;
        std::optional<std::string> encoded;
    } cases[] = {
        {"order-42_A", "order-42_A"},
        {"_hidden", "_X2hpZGRlbg"},
        {"a b", "_YSBi"},
        {"a/b", "_YS9i"},
        {"caf\xC3\xA9", "_Y2Fmw6k"},
        {"", std::nullopt},
        {std::string(200, 'k'), std::string(200, 'k')},
        {std::string(201, 'k'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw.substr(0, 20));
        EXPECT_EQ(KeyEncoding::TryEncode(c.raw), c.encoded);
    }
    std::string twoHundredOneBytes = std::string(199, 'k') + "\xC3\xA9";  // 201 bytes, 200 characters
    EXPECT_FALSE(KeyEncoding::TryEncode(twoHundredOneBytes));
}

}  // namespace
}  // namespace duvran::contracts
