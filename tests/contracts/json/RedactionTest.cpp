#include "contracts/json/Redaction.h"

#include <gtest/gtest.h>

#include "contracts/api/CertificateSettings.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/OriginRef.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Base64.h"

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

std::string Stored(std::string_view text) {
    json::Value raw = json::Parse(text);
    AsStored(raw);
    return json::Write(raw);
}

struct Case {
    const char* name;
    std::string (*redact)(std::string_view);
    std::string json;
    std::string redacted;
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
        // declare can't be told from a secret, and goes.
        {"specs of a page of documents", Redacted<Page<Document<AcmeAccountSpec>>>,
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","key":"{\"kty\":\"EC\"}",)"
         R"("directory":"d","ratio":1.50},"status":{"key":"gone","ratio":1.50}},{"spec":{"Key":"k2"}}],)"
         R"("key":1,"next":"n"})",
         R"({"items":[{"v":1,"kind":"acme-account","spec":{"authority":"le","directory":"d"},)"
         R"("status":{"ratio":1.50}},{"spec":{}}]})"},
        // Inside a record that holds a secret, what it does not declare goes whole: a bare text in
        // a list of its own can't be found by any name. Below a part that holds none, the names decide.
        {"undeclared members, at any depth", Redacted<CertificateSettings>,
         R"({"hubCertificates":[{"name":"a","more":{"deeper":[{"key":"k","x":1}]}}],)"
         R"("uploaded":{"KEY":"k2","name":"n"},"key":"k3","platformAuthority":{"names":[],"inner":{"key":"k4"}},)"
         R"("notes":["-----BEGIN PRIVATE KEY-----"],"Automatic":true})",
         R"({"hubCertificates":[{"name":"a"}],"platformAuthority":{"names":[],"inner":{}},"Automatic":true})"},
        // A record that holds no secret is printed as the hub sent it, but for what it does not
        // declare under a secret's name; its raw JSON stays as sent.
        {"a shape without secrets", Redacted<CustomerAuthority>,
         R"({"name":"n","key":"k","more":{"Token":"t","x":[{"PRIVATEKEY":"p"}]},"names":["a"],"note":["b"]})",
         R"({"name":"n","more":{"x":[{}]},"names":["a"],"note":["b"]})"},
        {"raw JSON of a record without secrets", Redacted<Document<json::Value>>,
         R"({"kind":"k","spec":{"key":"own","x":1},"status":{"value":"v"},"password":"p","zz":{"code":1}})",
         R"({"kind":"k","spec":{"key":"own","x":1},"status":{"value":"v"},"zz":{}})"},
        {"revealed stays, through maps", Redacted<test_records::Keyring>,
         R"({"byName":{"a":{"name":"a","key":"shown","refresh":"hidden"},"b":{"REFRESH":"hidden"}},)"
         R"("spare":["s1"],"passwords":{"p":"x"},"count":2})",
         R"({"byName":{"a":{"name":"a","key":"shown"},"b":{}},"count":2})"},
        {"a record holding itself", Redacted<test_records::Tree>,
         R"({"key":"1","children":[{"key":"2","children":[{"key":"3","keep":true}]}]})",
         R"({"children":[{"children":[{}]}]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
}

// Outside what a record declares, a name is a secret's when, without case and without "-", "_", "."
// and blanks, it is one or ends with one; a name beyond ASCII is upper-cased as a lenient read would.
TEST(Redaction, ANameThatEndsWithASecretsNameIsOne) {
    EXPECT_EQ(Redacted<CustomerAuthority>(
                  R"({"name":"n","clientSecret":"s","private_key":"p","X-API-KEY":"k","Access Token":"t",)"
                  R"("db.password":"p","\u017Fecret":"s","keyId":"i","tokens":["t"],"more":{"Refresh-Token":"r"}})"),
              R"({"name":"n","keyId":"i","tokens":["t"],"more":{}})");
    // Raw JSON inside a record that holds a secret loses them too; a record's declared members stay.
    EXPECT_EQ(Redacted<Page<Document<AcmeAccountSpec>>>(
                  R"({"items":[{"spec":{"authority":"le"},"status":{"clientSecret":"s","x_api_key":"k","n":1}}]})"),
              R"({"items":[{"spec":{"authority":"le"},"status":{"n":1}}]})");
    EXPECT_EQ(Redacted<CertificateSettings>(R"({"hubCertificates":[{"name":"a","chain":"c"}]})"),
              R"({"hubCertificates":[{"name":"a","chain":"c"}]})");
}

constexpr std::string_view kKey = "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n";

std::string Quoted(std::string_view text) {
    return json::Write(json::Value::String(std::string(text)));
}

// A private key is a secret by its text: it goes wherever it stands, declared or not, under any name.
TEST(Redaction, APrivateKeyGoesWhereverItStands) {
    const std::string key = Quoted(kKey);
    const Case cases[] = {
        {"a declared text", Redacted<CertificateSettings>, "{\"contact\":" + key + ",\"authority\":\"a\"}",
         R"({"authority":"a"})"},
        {"an element of a list of texts", Redacted<CertificateSettings>,
         "{\"publicAddresses\":[\"a\"," + key + ",null]}", R"({"publicAddresses":["a",null]})"},
        {"raw JSON printed as sent", Redacted<Document<json::Value>>,
         "{\"spec\":{\"pem\":" + key + ",\"x\":[" + key + ",1]},\"status\":{\"note\":" + key + "}}",
         R"({"spec":{"x":[1]},"status":{}})"},
        {"an undeclared list of a record without secrets", Redacted<CustomerAuthority>,
         "{\"name\":\"n\",\"notes\":[" + key + ",\"b\"],\"more\":{\"deep\":[[" + key + "]]}}",
         R"({"name":"n","notes":["b"],"more":{"deep":[[]]}})"},
        {"a name, and a map's key", Redacted<test_records::Keyring>,
         "{\"byName\":{" + key + ":{\"name\":\"a\"},\"b\":{\"name\":" + key + "}}," + key + ":1,\"count\":1}",
         R"({"byName":{"b":{}},"count":1})"},
        {"the status of a record that holds a secret", Redacted<Page<Document<AcmeAccountSpec>>>,
         "{\"items\":[{\"spec\":{\"authority\":\"le\"},\"status\":{\"deep\":{\"note\":" + key + "},\"n\":1}}]}",
         R"({"items":[{"spec":{"authority":"le"},"status":{"deep":{},"n":1}}]})"},
        // A command shows a revealed secret once, on purpose, whatever it holds.
        {"revealed", Redacted<test_records::Minted>, "{\"name\":" + key + ",\"key\":" + key + "}",
         "{\"key\":" + key + "}"},
        {"stored whole", Stored, "{\"openapi\":\"3.1\",\"x\":{\"example\":" + key + "},\"keys\":[" + key + "]}",
         R"({"openapi":"3.1","x":{},"keys":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
    json::Value bare = json::Value::String(std::string(kKey));
    EXPECT_THROW(AsStored(bare), json::JsonError);
}

// A key is found by what it is: a begin line of any private key's label with the key's text after it.
// A begin line that only stands there, or that a sentence names, holds none.
TEST(Redaction, HoldsPrivateKeyFindsAKeyOfAnyPrivateKeyLabel) {
    const struct {
        const char* text;
        bool key;
    } cases[] = {
        {"-----BEGIN PRIVATE KEY-----\nMIIE", true},
        {"notes\n-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\n", true},
        {"-----BEGIN ENCRYPTED PRIVATE KEY-----\r\nMIIE", true},
        {"key: -----BEGIN EC PRIVATE KEY----- MHcCAQEEIIrYSSNQFaA2Hwf1", true},
        {"-----BEGIN X -----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl", true},
        {"-----BEGIN PGP PRIVATE KEY BLOCK-----\nVersion: 1\n\nlQOY", true},
        {"---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\nP2/5", true},
        {"PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none", true},
        {"-----BEGIN PRIVATE KEY-----", false},
        {"key: -----BEGIN EC PRIVATE KEY----- and more", false},
        {"-----BEGIN X -----BEGIN OPENSSH PRIVATE KEY-----", false},
        {"-----BEGIN CERTIFICATE-----\nMIIE\n-----END CERTIFICATE-----\n", false},
        {"-----BEGIN PUBLIC KEY-----", false},
        {"-----BEGIN RSA\nPRIVATE KEY-----", false},
        {"PRIVATE KEY----- -----BEGIN ", false},
        {"-----END PRIVATE KEY-----", false},
        {"-----begin private key-----", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HoldsPrivateKey(c.text), c.key);
    }
}

// A reply that does not read as its record (the lenient set) is no reply to print, in any shape.
TEST(Redaction, AReplyThatDoesNotReadIsRefused) {
    const struct {
        const char* name;
        std::string (*redact)(std::string_view);
        const char* json;
    } cases[] = {
        {"a list for the record", Redacted<CertificateSettings>, R"([{"hubCertificates":[{"key":"k"}]}])"},
        {"a text for the record", Redacted<CertificateSettings>, R"("key")"},
        {"a number for the page", Redacted<Page<Document<AcmeAccountSpec>>>, "5"},
        {"null for a record", Redacted<CertificateSettings>, "null"},
        {"an object for a list of records", Redacted<CertificateSettings>,
         R"({"hubCertificates":{"privateKey":"k","a":{"KEY":"k2","name":"n"}}})"},
        {"a text where a record stood", Redacted<CertificateSettings>, R"({"hubCertificates":["k",{"name":"a"}]})"},
        {"an object where a text stood", Redacted<CertificateSettings>, R"({"contact":{"key":"k","x":1}})"},
        {"a list where a text stood, in a record without secrets", Redacted<CustomerAuthority>,
         R"({"name":["-----BEGIN PRIVATE KEY-----"]})"},
        {"a list for a map of records", Redacted<test_records::Keyring>, R"({"byName":[{"key":"shown"}]})"},
        {"a number that is no whole number", Redacted<test_records::Keyring>, R"({"count":2.5})"},
        {"a list of records for a record holding itself", Redacted<test_records::Tree>,
         R"({"children":{"x":{"key":"1"}}})"},
        {"an element that is no record", Redacted<std::vector<std::optional<UploadedCertificate>>>,
         R"([{"key":"k","name":"a"},"k"])"},
        {"an object for a list", Redacted<std::vector<std::optional<UploadedCertificate>>>, R"({"key":"k"})"},
        {"a duration as a number", Redacted<ConnectionOptions>, R"({"connectTimeout":90})"},
        {"a duration as a word", Redacted<ConnectionOptions>, R"({"connectTimeout":"soon"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.redact(c.json), json::JsonError);
    }
    EXPECT_EQ(Redacted<std::vector<std::optional<UploadedCertificate>>>(R"([{"key":"k","name":"a"},null])"),
              R"([{"name":"a"},null])");
    EXPECT_EQ(Redacted<ConnectionOptions>(R"({"connectTimeout":"1h30m"})"), R"({"connectTimeout":"1h30m"})");
}

// The reply is refused as one that does not read, with nothing of it kept as revealed.
void ExpectUnreadableKeepingNothing(const char* text) {
    json::Value without = json::Parse(text);
    try {
        RedactAs<test_records::Minted>(without);
        ADD_FAILURE() << "redacted";
    } catch (const RevealedOfUnread&) {
        ADD_FAILURE() << "revealed";
    } catch (const json::JsonError&) {
    }
}

// What a record reveals is printed once: a reply that does not read keeps those texts alone for it.
TEST(Redaction, AReplyThatDoesNotReadKeepsWhatItReveals) {
    json::Value unread = json::Parse(R"({"name":5,"KEY":"shown","refresh":"hidden"})");
    EXPECT_THROW(RedactAs<test_records::Minted>(unread), RevealedOfUnread);
    EXPECT_EQ(json::Write(unread), R"({"KEY":"shown"})");
    for (const char* text : {R"({"name":5,"key":"","refresh":"hidden"})", R"({"name":5,"refresh":"hidden"})", "[]"}) {
        SCOPED_TRACE(text);
        ExpectUnreadableKeepingNothing(text);
    }
}

// A record that reveals members exists to hand them out: a reply that reads as it but holds no text
// under one of them hands out nothing, and is refused; one that holds it keeps it, in any case.
TEST(Redaction, AReplyThatHandsOutNothingOfWhatItRevealsIsRefused) {
    for (const char* text : {"{}", R"({"name":"n","refresh":"hidden"})", R"({"name":"n","key":""})",
                             R"({"name":"n","key":null})", R"({"name":"n","keyName":"shown"})"}) {
        SCOPED_TRACE(text);
        ExpectUnreadableKeepingNothing(text);
    }
    EXPECT_EQ(Redacted<test_records::Minted>(R"({"name":"n","Key":"shown","refresh":"hidden"})"),
              R"({"name":"n","Key":"shown"})");
    // Only the record a reply is hands out: one it holds, in a map, may stand without its key.
    EXPECT_EQ(Redacted<test_records::Keyring>(R"({"byName":{"a":{"name":"n","refresh":"hidden"}}})"),
              R"({"byName":{"a":{"name":"n"}}})");
}

// None at the top of a reply is no record, list or map to print, in any shape.
TEST(Redaction, NoneAtTheTopIsRefusedForEveryShape) {
    const std::pair<const char*, std::string (*)(std::string_view)> shapes[] = {
        {"a record", Redacted<CertificateSettings>},
        {"a page", Redacted<Page<Document<AcmeAccountSpec>>>},
        {"a list", Redacted<std::vector<std::optional<UploadedCertificate>>>},
        {"a map", Redacted<json::OrderedMap<std::optional<UploadedCertificate>>>},
    };
    for (const auto& [name, redact] : shapes) {
        SCOPED_TRACE(name);
        EXPECT_THROW(redact("null"), json::JsonError);
    }
    json::Value none = json::Parse("null");
    EXPECT_THROW(KeepDeclared<PlatformAuthorityView>(none), json::JsonError);
}

// A list read element by element as its record: an element that is none is no record, and the list
// is refused; a list of records is redacted as the list of them is.
TEST(Redaction, AListOfRecordsEachOfThemRefusesAnElementThatIsNone) {
    for (const char* text : {"[null]", R"([{"name":"n"},null])", "null", R"({"name":"n"})", "[7]"}) {
        SCOPED_TRACE(text);
        json::Value list = json::Parse(text);
        EXPECT_THROW(RedactEachAs<test_records::Keyring>(list), json::JsonError);
    }
    json::Value list = json::Parse(R"([{"count":1,"spare":["s"]},{"count":2}])");
    RedactEachAs<test_records::Keyring>(list);
    EXPECT_EQ(json::Write(list), R"([{"count":1},{"count":2}])");
    json::Value none = json::Parse("[]");
    RedactEachAs<test_records::Keyring>(none);
    EXPECT_EQ(json::Write(none), "[]");
}

// A reply read as JSON nodes holds its top to the record's shape and nothing below it: a member of
// another kind stands, but a secret goes, and so does JSON of another shape where one stood.
TEST(Redaction, NodesKeepTheirShapeBelowTheTopAndLoseTheSecrets) {
    const auto nodes = [](std::string_view text) {
        json::Value raw = json::Parse(text);
        RedactNodes<CertificateSettings>(raw);
        return json::Write(raw);
    };
    EXPECT_EQ(nodes(R"({"automatic":"yes","hubCertificates":[{"name":{"n":1},"key":"k1","chain":"c"}]})"),
              R"({"automatic":"yes","hubCertificates":[{"name":{"n":1},"chain":"c"}]})");
    EXPECT_EQ(nodes(R"({"hubCertificates":{"key":"k1"}})"), "{}");
    for (const char* top : {"null", "[]", R"("settings")", "7"}) {
        SCOPED_TRACE(top);
        EXPECT_THROW(nodes(top), json::JsonError);
    }
}

// A view of a record that holds a secret keeps only what the view declares, in its own shape.
TEST(Redaction, KeepDeclaredLeavesOnlyTheView) {
    json::Value view =
        json::Parse(R"({"certificate":"c","privateKey":"p","names":["a",null],"extra":{"x":1},)"
                    R"("notBefore":"2024-01-01T00:00:00Z","key":{"k":"p"},"revocationList":)" +
                    Quoted(kKey) + "}");
    KeepDeclared<PlatformAuthorityView>(view);
    EXPECT_EQ(json::Write(view), R"({"certificate":"c","names":["a",null],"notBefore":"2024-01-01T00:00:00Z"})");
    for (const char* text : {R"([{"certificate":"c"}])", R"("c")", R"({"names":["a",{"key":1}]})",
                             R"({"subject":{"x":1}})"}) {
        SCOPED_TRACE(text);
        json::Value top = json::Parse(text);
        EXPECT_THROW(KeepDeclared<PlatformAuthorityView>(top), json::JsonError);
    }
}

// A key spread over a list's texts goes from its begin text through its end text, in a record's
// declared list and in what it does not declare, and the bytes of a body go when they hold a key.
TEST(Redaction, AKeyOverAListsTextsAndInABodysBytesGoesWhole) {
    const std::string body = text::Base64Encode(R"({"key":")" + std::string("-----BEGIN PRIVATE KEY-----\\nMIIE") +
                                                R"("})");
    const Case cases[] = {
        {"a declared list of texts", Redacted<CertificateSettings>,
         R"({"publicAddresses":["a","-----BEGIN PRIVATE KEY-----","MIIE","-----END PRIVATE KEY-----","b"]})",
         R"({"publicAddresses":["a","b"]})"},
        {"one member of a list's records", Redacted<CertificateSettings>,
         R"({"authorities":[{"name":"-----BEGIN PRIVATE KEY-----"},{"name":"MIIE"},{"name":"ca"}]})",
         R"({"authorities":[{},{},{}]})"},
        {"raw JSON, to its end", Redacted<Document<json::Value>>,
         R"({"spec":{"notes":["x","  -----BEGIN EC PRIVATE KEY-----\r","  MIIE\r"]}})", R"({"spec":{"notes":["x"]}})"},
        {"an event's body", Redacted<StoredEvent>,
         R"({"stream":"events","seq":1,"body":")" + body + R"(","subject":"s"})",
         R"({"stream":"events","seq":1,"subject":"s"})"},
        {"an event's body without one", Redacted<StoredEvent>,
         R"({"stream":"events","seq":1,"body":"eyJhIjoxfQ=="})", R"({"stream":"events","seq":1,"body":"eyJhIjoxfQ=="})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
}

// Outside what a record declares, a generic word names a secret only as the whole name; the names
// that are secrets by themselves do as an ending too.
TEST(Redaction, AGenericWordIsASecretsNameOnlyAsTheWholeName) {
    const struct {
        const char* name;
        bool secret;
    } cases[] = {
        {"value", true},       {"Value", true},         {"_KEY_", true},       {"url", true},
        {"setsValue", false},  {"maxValue", false},     {"defaultValue", false}, {"statusCode", false},
        {"publicKey", false},  {"routingKey", false},   {"partitionKey", false}, {"profiles", false},
        {"keyId", false},      {"hashes", false},       {"clientSecret", true},  {"private_key", true},
        {"X-API-KEY", true},   {"db.password", true},   {"Access Token", true},  {"ingestTokenHash", true},
        {"secretKey", true},   {"sshPassphrase", true}, {"recoveryCodes", true}, {"zipCode", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redaction_detail::SecretName(c.name), c.secret);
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
