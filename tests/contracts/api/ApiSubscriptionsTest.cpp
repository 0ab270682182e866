// The JSON forms of a subscription (stored spec, write body and partial change) and of its credential
// records, and what printing a subscription leaves out: the hub's hashes, never the secret shown once.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/json/Redaction.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;

TEST(ApiSubscriptionSpec, CreationBodyIsExact) {
    // Designated initializers must follow the declaration order, and the expected text has the
    // same order. expiresAt and the gateway members are left unset and must not appear, whereas
    // the empty credential and header map are set and are written as {}.
    const ApiSubscriptionSpec spec{
        .owner = "gold",
        .active = true,
        .apis = std::vector<std::optional<std::string>>{"orders", "billing"},
        .type = "apikey",
        .credential = Credential{},
        .additionalHeaders = json::OrderedMap<std::optional<std::string>>{},
        .rateLimit = RateLimit{600, std::chrono::minutes(1), {}},
    };
    const std::string written = DuvranJson::Write(spec, kStrict);
    EXPECT_EQ(written,
              R"({"owner":"gold","active":true,"apis":["orders","billing"],"type":"apikey","credential":{},)"
              R"("additionalHeaders":{},"rateLimit":{"permitLimit":600,"window":"1m"}})");
    // The strict read shows that the written body contains no name a strict reader would refuse,
    // and the comparison that nothing set above is lost on the way.
    EXPECT_EQ(DuvranJson::Read<ApiSubscriptionSpec>(written, kStrict), spec);
}

TEST(ApiSubscriptionSpec, ReadsAndWritesBack) {
    // active has three states, left out, true and false, and a missing flag must not turn into
    // false on writing. A null credential or header map counts as left out, but a header mapped to
    // null keeps its entry. The last row gives the members in reverse order; inside the
    // credential, basicHash is put back ahead of basicUsername, and zz goes to the end.
    Check({
        {"without active", Reread<ApiSubscriptionSpec>, R"({"type":"basic"})", kLenient, kStrict,
         R"({"type":"basic"})"},
        {"active false", Reread<ApiSubscriptionSpec>, R"({"active":false})", kLenient, kStrict,
         R"({"active":false})"},
        {"active as text", Reread<ApiSubscriptionSpec>, R"({"active":"yes"})", kLenient, kStrict, kRefused},
        {"null credential and headers", Reread<ApiSubscriptionSpec>,
         R"({"credential":null,"additionalHeaders":null})", kLenient, kStrict, "{}"},
        {"expiry in UTC", Reread<ApiSubscriptionSpec>, R"({"expiresAt":"2027-01-01T00:00:00Z"})", kLenient,
         kStrict, R"({"expiresAt":"2027-01-01T00:00:00+00:00"})"},
        {"expiry no date", Reread<ApiSubscriptionSpec>, R"({"expiresAt":"never"})", kLenient, kStrict,
         kRefused},
        {"header mapped to null", Reread<ApiSubscriptionSpec>,
         R"({"additionalHeaders":{"X-A":null,"X-B":"b"}})", kLenient, kStrict,
         R"({"additionalHeaders":{"X-A":null,"X-B":"b"}})"},
        {"header value a number", Reread<ApiSubscriptionSpec>, R"({"additionalHeaders":{"X-A":5}})", kLenient,
         kStrict, kRefused},
        {"every member in order, unknown last", Reread<ApiSubscriptionSpec>,
         R"({"zz":1,"apiUids":["au"],"gatewayUid":"gu","gateway":"public","expiresAt":"2027-01-01T00:00:00+01:00",)"
         R"("rateLimit":{"permitLimit":1,"window":"1s"},"additionalHeaders":{},)"
         R"("credential":{"basicUsername":"u","basicHash":"h"},"type":"basic","apis":[],"active":true,"owner":"o"})",
         kLenient, kLenient,
         R"({"owner":"o","active":true,"apis":[],"type":"basic","credential":{"basicHash":"h","basicUsername":"u"},)"
         R"("additionalHeaders":{},"rateLimit":{"permitLimit":1,"window":"1s"},)"
         R"("expiresAt":"2027-01-01T00:00:00+01:00","gateway":"public","gatewayUid":"gu","apiUids":["au"],"zz":1})"},
    });
}

TEST(ApiSubscriptionWrite, ReadsAndWritesBack) {
    // The strict refusal reaches into nested records: apiKeyHash fails inside credential although
    // credential itself is allowed. A stored spec that carries a hash or gatewayUid can therefore
    // not be sent back unchanged as a write body when it is read strictly.
    Check({
        {"a member the hub fills refused strictly", Reread<ApiSubscriptionWrite>,
         R"({"type":"apikey","gatewayUid":"gu"})", kStrict, kStrict, kRefused},
        {"a hash refused strictly in the credential", Reread<ApiSubscriptionWrite>,
         R"({"credential":{"apiKeyHash":"h"}})", kStrict, kStrict, kRefused},
        {"in order", Reread<ApiSubscriptionWrite>,
         R"({"gateway":"g","expiresAt":"2027-01-01T00:00:00+00:00","rateLimit":{"permitLimit":2,"window":"1d"},)"
         R"("additionalHeaders":{"X":"y"},"credential":{"certificate":{"name":"n","authority":"a"}},)"
         R"("type":"certificate","apis":["orders"],"active":false,"owner":"o"})",
         kStrict, kStrict,
         R"({"owner":"o","active":false,"apis":["orders"],"type":"certificate",)"
         R"("credential":{"certificate":{"authority":"a","name":"n"}},"additionalHeaders":{"X":"y"},)"
         R"("rateLimit":{"permitLimit":2,"window":"1d"},"expiresAt":"2027-01-01T00:00:00+00:00","gateway":"g"})"},
    });
    // In a partial change, an absent member and a false one say different things. active = false
    // must be written, or switching a subscription off would come out as an empty change, while an
    // edit with nothing set must write no member.
    EXPECT_EQ(DuvranJson::Write(ApiSubscriptionEdit{.active = false}, kStrict), R"({"active":false})");
    EXPECT_EQ(DuvranJson::Write(ApiSubscriptionEdit{}, kStrict), "{}");
}

TEST(SubscriptionCredentials, ReadsAndWritesBack) {
    // An empty user name is kept apart from a missing one. issuedAt is not optional: left out, it
    // becomes the zero time and is written as such, while null is refused even by a lenient read.
    // The unknown zz is lost for good, as a lenient write does not return it.
    Check({
        {"request without a user name", Reread<SubscriptionCredentialRequest>, "{}", kStrict, kStrict, "{}"},
        {"request with an empty user name", Reread<SubscriptionCredentialRequest>, R"({"username":""})",
         kStrict, kStrict, R"({"username":""})"},
        {"credential in capitals", Reread<SubscriptionCredential>, R"({"Type":"apikey","Secret":"s"})",
         kLenient, kStrict, R"({"type":"apikey","secret":"s","issuedAt":"0001-01-01T00:00:00+00:00"})"},
        {"credential issued at null", Reread<SubscriptionCredential>, R"({"type":"basic","issuedAt":null})",
         kLenient, kStrict, kRefused},
        {"credential issued at no date", Reread<SubscriptionCredential>, R"({"issuedAt":"now"})", kLenient,
         kStrict, kRefused},
        {"secret an object", Reread<SubscriptionCredential>, R"({"secret":{}})", kLenient, kStrict, kRefused},
        {"unknown member skipped", Reread<SubscriptionCredential>,
         R"({"zz":1,"issuedAt":"2026-01-05T10:00:00+01:00"})", kLenient, kLenient,
         R"({"issuedAt":"2026-01-05T10:00:00+01:00"})"},
        {"empty status", Reread<SubscriptionStatus>, "{}", kLenient, kStrict, "{}"},
        {"empty warnings", Reread<SubscriptionStatus>, R"({"warnings":[]})", kLenient, kStrict,
         R"({"warnings":[]})"},
        {"warnings as text", Reread<SubscriptionStatus>, R"({"warnings":"w"})", kLenient, kStrict, kRefused},
        {"trust settings in order", Reread<CredentialWrite>,
         R"({"certificate":{"authority":"a","name":"n"},"oidc":{"issuer":"i","audience":"a"}})", kStrict,
         kStrict, R"({"oidc":{"issuer":"i","audience":"a"},"certificate":{"authority":"a","name":"n"}})"},
        {"trust settings keep nothing unknown strictly", Reread<CredentialWrite>,
         R"({"oidc":{"issuer":"i","scope":"s"}})", kLenient, kStrict, R"({"oidc":{"issuer":"i"}})"},
        {"oidc a text", Reread<CredentialWrite>, R"({"oidc":"i"})", kLenient, kStrict, kRefused},
    });
    EXPECT_EQ(DuvranJson::Write(CredentialWrite{}, kStrict), "{}");
    const auto credential =
        DuvranJson::Read<SubscriptionCredential>(R"({"Type":"apikey","Secret":"s"})", kLenient);
    // The JSON had no issuedAt, so the default value, midnight on the first day of year 1, has to
    // be in place.
    EXPECT_EQ(credential.issuedAt, DateTimeOffset{});
    ASSERT_TRUE(credential.secret);
    // The secret is optional and wrapped, so its presence is asserted before Reveal hands out the
    // text.
    EXPECT_EQ(credential.secret->Reveal(), "s");
}

// Parses the text, redacts it as T and writes it back as it was read otherwise.
template <class T>
std::string Redacted(std::string_view text) {
    json::Value raw = json::Parse(text);
    // Redaction changes the parsed value in place, guided by T, and the text does not go through a
    // typed read and write. That is why a time ending in Z stays so in the expected texts below,
    // where the typed round trip would give +00:00.
    RedactAs<T>(raw);
    return json::Write(raw);
}

TEST(SubscriptionRedaction, HashesAreNotPrintedButTheIssuedSecretIs) {
    // The hashes sit several types deep, from page to document to spec to credential, so the
    // redaction has to follow T through each level. BasicHash goes although its capitals differ,
    // and silver's credential stays as {} once its only hash is gone. zz and weight, which the
    // types do not declare, are removed too, so an unexpected member is not printed either.
    EXPECT_EQ(
        Redacted<Page<Document<ApiSubscriptionSpec>>>(
            R"({"items":[{"name":"gold","spec":{"type":"basic","credential":{"apiKeyHash":"h1","BasicHash":"h2",)"
            R"("queryParameterHash":"h3","basicUsername":"u","issuedAt":"2026-01-05T10:00:00Z",)"
            R"("oidc":{"issuer":"i"},"zz":1.50},"weight":1.50}},)"
            R"({"name":"silver","spec":{"credential":{"apiKeyHash":"h4"}}}]})"),
        R"({"items":[{"name":"gold","spec":{"type":"basic","credential":{"basicUsername":"u",)"
        R"("issuedAt":"2026-01-05T10:00:00Z","oidc":{"issuer":"i"}}}},)"
        R"({"name":"silver","spec":{"credential":{}}}]})");
    // Input and expected output are the same constant, so a removed or respelt member fails the
    // test, the secret included.
    constexpr const char* issued = R"({"type":"apikey","secret":"s","issuedAt":"2026-01-05T10:00:00Z"})";
    EXPECT_EQ(Redacted<SubscriptionCredential>(issued), issued);
}

}  // namespace
}  // namespace duvran::contracts
