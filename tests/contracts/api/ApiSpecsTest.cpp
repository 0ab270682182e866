// The JSON forms of the API and API version specs and of a deployed definition, and the stored
// documents of the API area: member order, what each set keeps of unknown members, raw JSON carried
// as it came, and the values that fail a read.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/ApiDeployments.h"
#include "contracts/api/ApiSpecs.h"
#include "contracts/api/ApiSubscriptions.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/specs/DocumentList.h"
#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// What createdAt and updatedAt are written as when the input had neither. It is a macro because
// adjacent string literals are joined at compile time, which lets it sit between the raw literals
// of the expected texts.
#define ZERO_TIMES R"("createdAt":"0001-01-01T00:00:00+00:00","updatedAt":"0001-01-01T00:00:00+00:00")"

TEST(ApiSpec, ReadsAndWritesBack) {
    // Two deviations in one input: Prefix differs from the declared name in its capitals, and
    // owner is not declared. A lenient read accepts both, and the write uses the declared
    // spelling.
    constexpr const char* other = R"({"Prefix":"/orders/","owner":"x"})";
    // Reading and writing take separate sets, so owner can be taken in leniently and still be
    // dropped by a strict write. Null texts pass even a strict read and are then left out of the
    // output.
    Check({
        {"empty", Reread<ApiSpec>, "{}", kLenient, kStrict, "{}"},
        {"unknown member kept leniently", Reread<ApiSpec>, other, kLenient, kLenient,
         R"({"prefix":"/orders/","owner":"x"})"},
        {"unknown member lost strictly", Reread<ApiSpec>, other, kLenient, kStrict,
         R"({"prefix":"/orders/"})"},
        {"refused strictly", Reread<ApiSpec>, other, kStrict, kStrict, kRefused},
        {"in order", Reread<ApiSpec>, R"({"prefix":"/p","description":"A REST API.","displayName":"P"})",
         kStrict, kStrict, R"({"displayName":"P","description":"A REST API.","prefix":"/p"})"},
        {"null texts", Reread<ApiSpec>, R"({"prefix":null,"description":null})", kStrict, kStrict, "{}"},
        {"prefix a number", Reread<ApiSpec>, R"({"prefix":1})", kLenient, kStrict, kRefused},
    });
    const auto spec = DuvranJson::Read<ApiSpec>(other, kLenient);
    EXPECT_EQ(spec.prefix, "/orders/");
    // prefix must not show up here as well: a member that was matched in other capitals has been
    // used and is not an unknown one.
    EXPECT_EQ(spec.extra, (json::Value::Object{{"owner", json::Value::String("x")}}));
}

TEST(ApiVersionSpec, ReadsAndWritesBack) {
    // The first row expects this same text back. Passed through a floating-point number, 1.50
    // would lose its last zero and 1E2 its spelling, so the row holds only while raw elements keep
    // their number text.
    constexpr const char* mixed = R"({"type":"proxy","routes":[{"n":1.50},"s",1E2],"clusters":[]})";
    // routes must be a list, yet its elements may be of different kinds, null included. openApi is
    // freer: an object, an empty object and a plain text each come back as they were, and null
    // counts as left out. In the full row the limit "600" is accepted as text even by a strict
    // read, and the double braces around upstream-user are ordinary text that must not change.
    Check({
        {"raw elements as they came", Reread<ApiVersionSpec>, mixed, kLenient, kStrict, mixed},
        {"null elements stay", Reread<ApiVersionSpec>, R"({"routes":[null,{}]})", kLenient, kStrict,
         R"({"routes":[null,{}]})"},
        {"routes an object", Reread<ApiVersionSpec>, R"({"type":"proxy","routes":{}})", kLenient, kStrict,
         kRefused},
        {"clusters a text", Reread<ApiVersionSpec>, R"({"clusters":"c"})", kLenient, kStrict, kRefused},
        {"type a number", Reread<ApiVersionSpec>, R"({"type":5})", kLenient, kStrict, kRefused},
        {"null OpenAPI document", Reread<ApiVersionSpec>, R"({"type":"proxy","openApi":null})", kLenient,
         kStrict, R"({"type":"proxy"})"},
        {"OpenAPI document as text", Reread<ApiVersionSpec>, R"({"openApi":"openapi: 3.0.0"})", kLenient,
         kStrict, R"({"openApi":"openapi: 3.0.0"})"},
        {"empty OpenAPI document", Reread<ApiVersionSpec>, R"({"openApi":{}})", kLenient, kStrict,
         R"({"openApi":{}})"},
        {"every member in order", Reread<ApiVersionSpec>,
         R"({"connection":{"connectTimeout":"5s","useProxy":false},)"
         R"("authentication":{"parameters":{"user":"{{upstream-user}}"},"type":"basic"},"openApiDigest":"d",)"
         R"("openApi":{"openapi":"3.0.0"},"channel":"orders","rateLimit":{"window":"60s","permitLimit":"600"},)"
         R"("clusters":[{"ClusterId":"c"}],"routes":[{"RouteId":"r"}],"type":"webhook"})",
         kStrict, kStrict,
         R"({"type":"webhook","routes":[{"RouteId":"r"}],"clusters":[{"ClusterId":"c"}],)"
         R"("rateLimit":{"permitLimit":600,"window":"1m"},"channel":"orders","openApi":{"openapi":"3.0.0"},)"
         R"("openApiDigest":"d","authentication":{"type":"basic","parameters":{"user":"{{upstream-user}}"}},)"
         R"("connection":{"useProxy":false,"connectTimeout":"5s"}})"},
        {"unknown member kept after the declared ones", Reread<ApiVersionSpec>, R"({"zz":1,"type":"proxy"})",
         kLenient, kLenient, R"({"type":"proxy","zz":1})"},
    });
    // A raw JSON member could also hold null as a value of its own. It has to leave the optional
    // empty instead, as if openApi had not been sent.
    EXPECT_FALSE(DuvranJson::Read<ApiVersionSpec>(R"({"openApi":null})", kLenient).openApi);
}

TEST(ApiVersionSpec, CarriesARealOpenApiDocumentUnchanged) {
    const std::string document = testing::ReadFile(
        testing::CorpusDir() / "camel-routes/camel-jbang-examples/openapi/server/petstore-api.json");
    // The file's text is spliced in without quotes, so it becomes the JSON value of openApi and
    // not a string.
    const auto version =
        DuvranJson::Read<ApiVersionSpec>(R"({"type":"proxy","openApi":)" + document + "}", kLenient);
    ASSERT_TRUE(version.openApi);
    // The expected text sends the file through json::Parse and json::Write on its own. Comparing
    // with the file directly would also compare its whitespace and layout.
    EXPECT_EQ(DuvranJson::Write(version, kStrict),
              R"({"type":"proxy","openApi":)" + json::Write(json::Parse(document)) + "}");
}

TEST(ApiDefinition, HasNoOpenApiMembers) {
    // openApi and openApiDigest are members of the version spec but unknown to a deployed
    // definition. That is why openApi fails a strict read here, and openApiDigest, read leniently,
    // is carried along as an unknown member.
    Check({
        {"in order", Reread<ApiDefinition>,
         R"({"connection":{},"authentication":{},"channel":"c","rateLimit":{"permitLimit":1,"window":"1s"},)"
         R"("clusters":[],"routes":[1],"type":"proxy"})",
         kStrict, kStrict,
         R"({"type":"proxy","routes":[1],"clusters":[],"rateLimit":{"permitLimit":1,"window":"1s"},)"
         R"("channel":"c","authentication":{},"connection":{}})"},
        {"OpenAPI document refused strictly", Reread<ApiDefinition>, R"({"openApi":{}})", kStrict, kStrict,
         kRefused},
        {"OpenAPI digest kept leniently as unknown", Reread<ApiDefinition>, R"({"openApiDigest":"d"})",
         kLenient, kLenient, R"({"openApiDigest":"d"})"},
    });
}

TEST(ApiSpecs, CompareByContent) {
    constexpr const char* text = R"({"type":"proxy","routes":[{"RouteId":"r","n":1.50}],"clusters":[]})";
    EXPECT_EQ(DuvranJson::Read<ApiVersionSpec>(text, kLenient),
              DuvranJson::Read<ApiVersionSpec>(text, kLenient));
    // The number's text is part of the content.
    EXPECT_NE(DuvranJson::Read<ApiVersionSpec>(text, kLenient),
              DuvranJson::Read<ApiVersionSpec>(
                  R"({"type":"proxy","routes":[{"RouteId":"r","n":1.5}],"clusters":[]})", kLenient));
}

TEST(ApiDocuments, StatusIsReadAsTheKindsRecord) {
    const auto subscription = DuvranJson::Read<Document<ApiSubscriptionSpec>>(
        R"({"kind":"api-subscription","name":"gold","environment":"dev","spec":{"type":"apikey"},)"
        R"("status":{"Warnings":["w"],"zz":1}})",
        kLenient);
    EXPECT_EQ(subscription.environment, "dev");
    // The document holds its status as raw JSON, and StatusAs reads it into a record on demand. No
    // set is passed to it, and it has to tolerate both the capitals in Warnings and the unknown
    // zz.
    const auto status = StatusAs<SubscriptionStatus>(subscription);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->warnings, std::vector<std::optional<std::string>>{"w"});

    const auto text = DuvranJson::Read<Document<ApiSubscriptionSpec>>(R"({"status":"x"})", kLenient);
    ASSERT_TRUE(text.status);
    EXPECT_EQ(json::Write(*text.status), R"("x")");
    // A status that is plain text gives no record and does not throw. The raw value stays in the
    // document, and the write below returns it, along with v as 0 and the zero times that the
    // input left out.
    EXPECT_FALSE(StatusAs<SubscriptionStatus>(text));
    EXPECT_EQ(DuvranJson::Write(text, kStrict), R"({"v":0,)" ZERO_TIMES R"(,"status":"x"})");

    const auto deployment = DuvranJson::Read<Document<ApiDeploymentSpec>>(
        R"({"spec":{"gateways":["g"]},"status":{"changedSinceDeployed":true}})", kLenient);
    const auto deployed = StatusAs<ApiDeploymentStatus>(deployment);
    ASSERT_TRUE(deployed);
    EXPECT_TRUE(deployed->changedSinceDeployed);
    // An object with a value that does not fit is a different case from the text status above: the
    // null flag must raise an error and not pass for a missing status.
    EXPECT_THROW(StatusAs<ApiDeploymentStatus>(DuvranJson::Read<Document<ApiDeploymentSpec>>(
                     R"({"status":{"changedSinceDeployed":null}})", kLenient)),
                 json::JsonError);
}

TEST(ApiDocuments, ReadsAndWritesTheEnvelope) {
    // The envelope does not keep unknown members: etag disappears although both sets are lenient,
    // while zz stays because the spec keeps its own. v may come as the text "7" and is written as
    // a number, but null is refused for it.
    Check({
        {"version document", Reread<Document<ApiVersionSpec>>,
         R"({"version":"v2","api":"orders","Kind":"api-version","v":"7","spec":{"type":"proxy","zz":1},"etag":"e"})",
         kLenient, kLenient,
         R"({"v":7,"kind":"api-version",)" ZERO_TIMES
         R"(,"spec":{"type":"proxy","zz":1},"api":"orders","version":"v2"})"},
        {"envelope member in capitals refused strictly", Reread<Document<ApiSpec>>, R"({"Kind":"api"})",
         kStrict, kStrict, kRefused},
        {"null v", Reread<Document<ApiSpec>>, R"({"v":null})", kLenient, kStrict, kRefused},
        {"spec of the wrong kind", Reread<Document<ApiSpec>>, R"({"spec":{"prefix":[]}})", kLenient, kStrict,
         kRefused},
    });
}

TEST(ApiDocuments, ArrayOfApiDocuments) {
    struct Case {
        const char* json;
        std::size_t documents;
        const char* written;
    } cases[] = {
        {"[null]", 1, "[null]"},
        {"[]", 0, "[]"},
        {R"([{"id":"orders","spec":{"prefix":"/o"}},null])", 2,
         R"([{"v":0,"id":"orders",)" ZERO_TIMES R"(,"spec":{"prefix":"/o"}},null])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto documents = DuvranJson::Read<DocumentList<ApiSpec>>(c.json, kLenient);
        ASSERT_TRUE(documents);
        ASSERT_EQ(documents->size(), c.documents);
        // back() needs at least one element, hence the guard. The cases that are not empty end in
        // null, so their last element must be an empty optional; a new case has to do the same.
        if (c.documents > 0) {
            EXPECT_EQ(documents->back(), std::nullopt);
        }
        EXPECT_EQ(DuvranJson::Write(documents, kStrict), c.written);
    }
    // null as the whole text gives an empty optional, which is not the same as [] with its list of
    // no documents. A number as an element, unlike null, fails the read.
    EXPECT_FALSE(DuvranJson::Read<DocumentList<ApiSpec>>("null", kLenient));
    EXPECT_THROW(DuvranJson::Read<DocumentList<ApiSpec>>("[1]", kLenient), json::JsonError);
}

#undef ZERO_TIMES

}  // namespace
}  // namespace duvran::contracts
