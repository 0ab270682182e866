#include "contracts/json/Redaction.h"

#include <gtest/gtest.h>

#include "contracts/api/CertificateSettings.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/records/OriginRef.h"

namespace duvran::contracts {
namespace test_records {

// A reply that hands out one key on purpose and holds another that must not be printed.
struct Minted {
    std::optional<std::string> name;
    std::optional<Secret> key;
    std::optional<Secret> refresh;
    friend bool operator==(const Minted&, const Minted&) = default;
};
BOOST_DESCRIBE_STRUCT(Minted, (), (name, key, refresh))

struct Keyring {
    std::optional<json::OrderedMap<std::optional<Minted>>> byName;
    std::optional<std::vector<std::optional<Secret>>> spare;
    std::optional<json::OrderedMap<std::optional<Secret>>> passwords;
    std::int32_t count = 0;
    friend bool operator==(const Keyring&, const Keyring&) = default;
};
BOOST_DESCRIBE_STRUCT(Keyring, (), (byName, spare, passwords, count))

// A record that holds records of its own type.
struct Tree {
    std::optional<Secret> key;
    std::optional<std::vector<std::optional<Tree>>> children;
    ExtensionData extra;
};
BOOST_DESCRIBE_STRUCT(Tree, (), (key, children, extra))

}  // namespace test_records

template <>
struct JsonMarkings<test_records::Minted> {
    static constexpr std::string_view revealed[] = {"key"};
};

namespace {

using redaction_detail::HoldsSecret;
static_assert(HoldsSecret<Page<Document<AcmeAccountSpec>>>());
static_assert(HoldsSecret<test_records::Tree>());
static_assert(!HoldsSecret<Document<json::Value>>());
static_assert(!HoldsSecret<CustomerAuthority>());
static_assert(!HoldsSecret<OriginRef>());

// Parses the text, redacts it as T and writes it back as it was read otherwise.
template <class T>
std::string Redacted(std::string_view text) {
    json::Value raw = json::Parse(text);
    RedactAs<T>(raw);
    return json::Write(raw);
}

struct Case {
    const char* name;
    std::string (*redact)(std::string_view);
    const char* json;
    const char* redacted;
};

TEST(Redaction, RemovesTheSecretsOfTheShapeAndNothingElse) {
    const Case cases[] = {
        {"hub certificates", Redacted<CertificateSettings>,
         R"({"automatic":true,"hubCertificates":[{"name":"a","key":"k1","chain":"c"},)"
         R"({"KEY":"k2","name":"b","weight":1.50,"Key":null}],)"
         R"("authorities":[{"name":"ca","externalAccount":{"keyId":"i","key":"eab-secret"}}],"contact":"x"})",
         R"({"automatic":true,"hubCertificates":[{"name":"a","chain":"c"},{"name":"b","weight":1.50}],)"
         R"("authorities":[{"name":"ca","externalAccount":{"keyId":"i","key":"eab-secret"}}],"contact":"x"})"},
        {"specs of a page of documents", Redacted<Page<Document<AcmeAccountSpec>>>,
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","key":"{\"kty\":\"EC\"}",)"
         R"("directory":"d","ratio":1.50},"status":{"key":"stays","ratio":1.50}},{"spec":{"Key":"k2"}},7],"key":1})",
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","directory":"d","ratio":1.50},)"
         R"("status":{"key":"stays","ratio":1.50}},{"spec":{}},7],"key":1})"},
        // Where the shape differs the secrets' names decide, at any depth and in any letter case.
        {"an object for a list of records", Redacted<CertificateSettings>,
         R"({"hubCertificates":{"key":"k","a":{"KEY":"k2","name":"n"}},"platformAuthority":[1e5]})",
         R"({"hubCertificates":{"a":{"name":"n"}},"platformAuthority":[1e5]})"},
        {"a list for a record", Redacted<CertificateSettings>,
         R"([{"hubCertificates":[{"key":"k"}]},"key",{"Key":{"deep":1}}])", R"([{"hubCertificates":[{}]},"key",{}])"},
        {"a list for a map of records", Redacted<test_records::Keyring>,
         R"({"byName":[{"refresh":"hidden","key":"shown","name":"a"}],"count":1})",
         R"({"byName":[{"key":"shown","name":"a"}],"count":1})"},
        {"a scalar for a record", Redacted<CertificateSettings>, R"("key")", R"("key")"},
        {"names of a record holding itself", Redacted<test_records::Tree>,
         R"({"children":{"x":{"key":"1","children":[{"KEY":"2"}]}}})", R"({"children":{"x":{"children":[{}]}}})"},
        {"a shape without secrets", Redacted<CustomerAuthority>, R"({"name":"n","key":"k"})",
         R"({"name":"n","key":"k"})"},
        {"revealed stays, through maps", Redacted<test_records::Keyring>,
         R"({"byName":{"a":{"name":"a","key":"shown","refresh":"hidden"},"b":{"REFRESH":"hidden"}},)"
         R"("spare":["s1"],"passwords":{"p":"x"},"count":2.0})",
         R"({"byName":{"a":{"name":"a","key":"shown"},"b":{}},"count":2.0})"},
        {"a record holding itself", Redacted<test_records::Tree>,
         R"({"key":"1","children":[{"key":"2","children":[{"key":"3","keep":true}]}]})",
         R"({"children":[{"children":[{"keep":true}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
}

TEST(Redaction, ASecretTravelsAsAPlainString) {
    using test_records::Minted;
    auto minted = DuvranJson::Read<Minted>(R"({"name":"n","refresh":"r","key":null})", DuvranJson::Strict);
    ASSERT_TRUE(minted.refresh.has_value());
    EXPECT_EQ(minted.refresh->Reveal(), "r");
    EXPECT_FALSE(minted.key.has_value());
    // Request bodies carry it: writing is never redacted.
    EXPECT_EQ(DuvranJson::Write(minted, DuvranJson::Strict), R"({"name":"n","refresh":"r"})");
    EXPECT_THROW(DuvranJson::Read<Minted>(R"({"key":1})", DuvranJson::Lenient), json::JsonError);
    // A null element of a list of secrets is an absent one, written back as null.
    const auto spare =
        DuvranJson::Read<std::vector<std::optional<Secret>>>(R"([null,"s"])", DuvranJson::Lenient);
    ASSERT_EQ(spare.size(), 2u);
    EXPECT_FALSE(spare[0].has_value());
    ASSERT_TRUE(spare[1].has_value());
    EXPECT_EQ(spare[1]->Reveal(), "s");
    EXPECT_EQ(DuvranJson::Write(spare, DuvranJson::Strict), R"([null,"s"])");
}

}  // namespace
}  // namespace duvran::contracts
