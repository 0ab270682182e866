#include "contracts/json/Redaction.h"

#include <gtest/gtest.h>

#include "contracts/api/CertificateSettings.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformAuthorityView.h"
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
         R"({"automatic":true,"hubCertificates":[{"name":"a","chain":"c"},{"name":"b"}],)"
         R"("authorities":[{"name":"ca","externalAccount":{"keyId":"i","key":"eab-secret"}}],"contact":"x"})"},
        // The status is raw JSON: the secrets' names decide there. What the page and the spec do not
        // declare can't be told from a secret, as a row that is no document can't, and goes.
        {"specs of a page of documents", Redacted<Page<Document<AcmeAccountSpec>>>,
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","key":"{\"kty\":\"EC\"}",)"
         R"("directory":"d","ratio":1.50},"status":{"key":"gone","ratio":1.50}},{"spec":{"Key":"k2"}},7,null],)"
         R"("key":1,"next":"n"})",
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","directory":"d"},)"
         R"("status":{"ratio":1.50}},{"spec":{}},null]})"},
        // Inside a record that holds a secret, what it does not declare goes whole: a bare text in
        // a list of its own can't be found by any name. Below a part that holds none, the names decide.
        {"undeclared members, at any depth", Redacted<CertificateSettings>,
         R"({"hubCertificates":[{"name":"a","more":{"deeper":[{"key":"k","x":1}]}}],)"
         R"("uploaded":{"KEY":"k2","name":"n"},"key":"k3","platformAuthority":{"names":[],"inner":{"key":"k4"}},)"
         R"("notes":["-----BEGIN PRIVATE KEY-----"],"Automatic":true})",
         R"({"hubCertificates":[{"name":"a"}],"platformAuthority":{"names":[],"inner":{}},"Automatic":true})"},
        // A part declared to hold a secret that comes in another shape goes whole, whatever its
        // members are called; one that holds none loses only what goes by a secret's name.
        {"an object for a list of records", Redacted<CertificateSettings>,
         R"({"hubCertificates":{"privateKey":"k","a":{"KEY":"k2","name":"n"}},"platformAuthority":[1e5,{"key":1}]})",
         R"({"platformAuthority":[1e5,{}]})"},
        {"a text where a record stood", Redacted<CertificateSettings>,
         R"({"hubCertificates":["-----BEGIN PRIVATE KEY-----",null,{"name":"a"},[{"pem":"p"}]]})",
         R"({"hubCertificates":[null,{"name":"a"}]})"},
        {"an object where a text stood", Redacted<CertificateSettings>,
         R"({"contact":{"key":"k","x":1},"publicAddresses":[{"Key":"k"},"a"]})",
         R"({"contact":{"x":1},"publicAddresses":[{},"a"]})"},
        {"a list for a map of records", Redacted<test_records::Keyring>,
         R"({"byName":[{"refresh":"hidden","key":"shown","name":"a"}],"count":1})", R"({"count":1})"},
        {"a list of records for a record holding itself", Redacted<test_records::Tree>,
         R"({"children":{"x":{"key":"1","children":[{"KEY":"2"}]}}})", R"({})"},
        // A record that holds no secret is printed as the hub sent it, but for what it does not
        // declare under the name of any secret the contracts know; its raw JSON stays as sent.
        {"a shape without secrets", Redacted<CustomerAuthority>,
         R"({"name":"n","key":"k","more":{"Token":"t","x":[{"PRIVATEKEY":"p"}]},"names":["a"],"note":["b"]})",
         R"({"name":"n","more":{"x":[{}]},"names":["a"],"note":["b"]})"},
        {"raw JSON of a record without secrets", Redacted<Document<json::Value>>,
         R"({"kind":"k","spec":{"key":"own","x":1},"status":{"value":"v"},"password":"p","name":{"code":1}})",
         R"({"kind":"k","spec":{"key":"own","x":1},"status":{"value":"v"},"name":{}})"},
        {"revealed stays, through maps", Redacted<test_records::Keyring>,
         R"({"byName":{"a":{"name":"a","key":"shown","refresh":"hidden"},"b":{"REFRESH":"hidden"}},)"
         R"("spare":["s1"],"passwords":{"p":"x"},"count":2.0})",
         R"({"byName":{"a":{"name":"a","key":"shown"},"b":{}},"count":2.0})"},
        {"a record holding itself", Redacted<test_records::Tree>,
         R"({"key":"1","children":[{"key":"2","children":[{"key":"3","keep":true}]}]})",
         R"({"children":[{"children":[{}]}]})"},
        {"null holds nothing", Redacted<CertificateSettings>, R"(null)", R"(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
}

// A reply whose top is not the record at all can't be printed in part: it is no reply.
TEST(Redaction, ATopOfAnotherShapeIsRefused) {
    for (const char* text : {R"([{"hubCertificates":[{"key":"k"}]}])", R"("key")", "5", "true"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Redacted<CertificateSettings>(text), json::JsonError);
        EXPECT_THROW(Redacted<Page<Document<AcmeAccountSpec>>>(text), json::JsonError);
    }
    EXPECT_EQ(Redacted<std::vector<std::optional<UploadedCertificate>>>(R"([{"key":"k","name":"a"},"k"])"),
              R"([{"name":"a"}])");
    EXPECT_THROW(Redacted<std::vector<std::optional<UploadedCertificate>>>(R"({"key":"k"})"),
                 json::JsonError);
}

// A view of a record that holds a secret keeps only what the view declares, in its own shape.
TEST(Redaction, KeepDeclaredLeavesOnlyTheView) {
    json::Value view =
        json::Parse(R"({"certificate":"c","privateKey":"p","names":["a",{"key":1},null],"subject":{"x":1},)"
                    R"("notBefore":"2024-01-01T00:00:00Z","NOTAFTER":null,"key":{"k":"p"}})");
    KeepDeclared<PlatformAuthorityView>(view);
    EXPECT_EQ(json::Write(view),
              R"({"certificate":"c","names":["a",null],"notBefore":"2024-01-01T00:00:00Z","NOTAFTER":null})");
    for (const char* text : {R"([{"certificate":"c"}])", R"("c")"}) {
        json::Value top = json::Parse(text);
        EXPECT_THROW(KeepDeclared<PlatformAuthorityView>(top), json::JsonError);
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
