// The JSON forms of an API deployment (its stored spec, status and write body) and of the stricter
// rules it sets on a gateway: maps whose values may be null, times, and the members each set keeps.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/ApiDeployments.h"
#include "contracts/api/GatewayRules.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;

// A row holds a label, the reader, the input, the set to read with, the set to write with, and the
// expected text or kRefused. The mark is a plain flag: left out, it is written as false, but null
// and the text "true" fail the read. The last row accepts a name in other capitals yet loses zz
// although both sets are lenient, so this record does not carry unknown members.
TEST(ApiDeploymentStatus, ReadsAndWritesBack) {
    Check({
        {"empty", Reread<ApiDeploymentStatus>, "{}", kLenient, kStrict, R"({"changedSinceDeployed":false})"},
        {"null mark", Reread<ApiDeploymentStatus>, R"({"changedSinceDeployed":null})", kLenient, kStrict,
         kRefused},
        {"mark as text", Reread<ApiDeploymentStatus>, R"({"changedSinceDeployed":"true"})", kLenient, kStrict,
         kRefused},
        {"in order", Reread<ApiDeploymentStatus>, R"({"warnings":["w"],"ChangedSinceDeployed":true,"zz":1})",
         kLenient, kLenient, R"({"changedSinceDeployed":true,"warnings":["w"]})"},
    });
}

// Times keep the offset they came with: 10:00 at +02:00 is not moved to UTC, and Z is only respelt
// as +00:00. Null means two things here. For an optional member such as deployedAt it counts as
// left out, but inside via, variableOverrides and rules it is a value, and the entry must survive
// with its key.
TEST(ApiDeploymentSpec, ReadsAndWritesBack) {
    // The full row lists the members in exactly the reverse of the written order, so a writer that
    // followed the input would fail. Map entries do keep their input order: hub stays ahead of
    // edge. Unknown members come after the declared ones, which is why zz moves from first to
    // last.
    Check({
        {"deployed at UTC", Reread<ApiDeploymentSpec>, R"({"deployedAt":"2026-03-01T10:00:00Z"})", kLenient,
         kStrict, R"({"deployedAt":"2026-03-01T10:00:00+00:00"})"},
        {"deployed at with an offset", Reread<ApiDeploymentSpec>,
         R"({"deployedAt":"2026-03-01T10:00:00+02:00"})", kLenient, kStrict,
         R"({"deployedAt":"2026-03-01T10:00:00+02:00"})"},
        {"deployed at no date", Reread<ApiDeploymentSpec>, R"({"deployedAt":"yesterday"})", kLenient, kStrict,
         kRefused},
        {"deployed at null", Reread<ApiDeploymentSpec>, R"({"deployedAt":null})", kLenient, kStrict, "{}"},
        {"maps keep null values", Reread<ApiDeploymentSpec>,
         R"({"via":{"hub":null,"edge":"site"},"variableOverrides":{"a":null},"rules":{"g1":null}})", kLenient,
         kStrict, R"({"variableOverrides":{"a":null},"rules":{"g1":null},"via":{"hub":null,"edge":"site"}})"},
        {"override of another kind", Reread<ApiDeploymentSpec>, R"({"variableOverrides":{"a":1}})", kLenient,
         kStrict, kRefused},
        {"relay of another kind", Reread<ApiDeploymentSpec>, R"({"via":{"hub":["site"]}})", kLenient, kStrict,
         kRefused},
        {"rule of another kind", Reread<ApiDeploymentSpec>, R"({"rules":{"g1":"strict"}})", kLenient, kStrict,
         kRefused},
        {"rules a list", Reread<ApiDeploymentSpec>, R"({"rules":[]})", kLenient, kStrict, kRefused},
        {"every member in order", Reread<ApiDeploymentSpec>,
         R"({"gatewayUids":["gu"],"versionUid":"vu","apiUid":"au","deployedBy":"user:1",)"
         R"("deployedAt":"2026-03-01T10:00:00+00:00","previous":{"type":"proxy"},"definitionDigest":"dd",)"
         R"("definition":{"clusters":[],"type":"proxy"},"via":{"hub":"site"},"rules":{"hub":{}},)"
         R"("variableOverrides":{"a":"b"},"gateways":["hub","site"]})",
         kStrict, kStrict,
         R"({"gateways":["hub","site"],"variableOverrides":{"a":"b"},"rules":{"hub":{}},"via":{"hub":"site"},)"
         R"("definition":{"type":"proxy","clusters":[]},"definitionDigest":"dd","previous":{"type":"proxy"},)"
         R"("deployedAt":"2026-03-01T10:00:00+00:00","deployedBy":"user:1","apiUid":"au","versionUid":"vu",)"
         R"("gatewayUids":["gu"]})"},
        {"unknown members kept at each level", Reread<ApiDeploymentSpec>,
         R"({"zz":1,"definition":{"yy":2},"rules":{"g":{"xx":3}}})", kLenient, kLenient,
         R"({"rules":{"g":{"xx":3}},"definition":{"yy":2},"zz":1})"},
    });
}

TEST(ApiDeploymentSpec, RulesByGateway) {
    // The limit arrives as the text "600" and the window as "60s". They are held as a number and a
    // duration, so the write at the end gives 600 and "1m".
    const auto spec = DuvranJson::Read<ApiDeploymentSpec>(
        R"({"rules":{"g1":null,"g2":{"callerLimit":{"permitLimit":"600","window":"60s"}}}})", kLenient);
    ASSERT_TRUE(spec.rules);
    ASSERT_EQ(spec.rules->size(), 2u);
    // Find answers with a pointer to an optional, so there are two kinds of nothing: a null
    // pointer for a gateway without an entry, and an empty optional for one whose entry is null.
    // g1 must be the second kind.
    const auto* g1 = spec.rules->Find("g1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(*g1, std::nullopt);
    const auto* g2 = spec.rules->Find("g2");
    ASSERT_NE(g2, nullptr);
    // An entry can be present and null, so the optional is tested before the arrow below reaches
    // through it.
    ASSERT_TRUE(*g2);
    EXPECT_EQ((*g2)->callerLimit, (RateLimit{600, std::chrono::minutes(1), {}}));
    EXPECT_EQ(DuvranJson::Write(spec, kStrict),
              R"({"rules":{"g1":null,"g2":{"callerLimit":{"permitLimit":600,"window":"1m"}}}})");
}

// definitionDigest is unknown to the write body: a strict read refuses it, and a lenient one skips
// it without carrying it to the output, even when the write is lenient too. Empty lists and maps
// are written as such, while unset members are left out, so a default body is {}.
TEST(ApiDeploymentWrite, ReadsAndWritesBack) {
    EXPECT_EQ(DuvranJson::Write(ApiDeploymentWrite{}, kStrict), "{}");
    Check({
        {"the writable members", Reread<ApiDeploymentWrite>,
         R"({"previous":{"type":"proxy"},"definition":{"type":"proxy"},"via":{},"rules":{},)"
         R"("variableOverrides":{},"gateways":[]})",
         kStrict, kStrict,
         R"({"gateways":[],"variableOverrides":{},"rules":{},"via":{},"definition":{"type":"proxy"},)"
         R"("previous":{"type":"proxy"}})"},
        {"a member the hub fills refused strictly", Reread<ApiDeploymentWrite>, R"({"definitionDigest":"d"})",
         kStrict, kStrict, kRefused},
        {"skipped leniently", Reread<ApiDeploymentWrite>, R"({"definitionDigest":"d","gateways":["g"]})",
         kLenient, kLenient, R"({"gateways":["g"]})"},
        {"nested unknown members not written strictly", Reread<ApiDeploymentWrite>,
         R"({"definition":{"type":"proxy","zz":1},"rules":{"g":{"yy":2}}})", kLenient, kStrict,
         R"({"rules":{"g":{}},"definition":{"type":"proxy"}})"},
    });
}

TEST(GatewayRules, ReadsAndWritesBack) {
    // authorities belongs inside clientCertificate and is unknown at this level. A strict read
    // catches the misplacement; a lenient one lets it through.
    constexpr const char* misplaced = R"({"authorities":["ca"],"networks":["10.0.0.0/8"]})";
    // A limit without a window is not refused: the window becomes zero and is written out as "0s".
    // A certificate without a mode, in contrast, is written back without one.
    Check({
        {"empty", Reread<GatewayRules>, "{}", kLenient, kStrict, "{}"},
        {"misplaced authorities refused strictly", Reread<GatewayRules>, misplaced, kStrict, kStrict,
         kRefused},
        {"misplaced authorities kept leniently", Reread<GatewayRules>, misplaced, kLenient, kLenient,
         R"({"networks":["10.0.0.0/8"],"authorities":["ca"]})"},
        {"caller limit only", Reread<GatewayRules>, R"({"callerLimit":{"window":"30s","permitLimit":10}})",
         kStrict, kStrict, R"({"callerLimit":{"permitLimit":10,"window":"30s"}})"},
        {"every member in order", Reread<GatewayRules>,
         R"({"subscriptionLimit":{"permitLimit":5,"window":"1h"},"callerLimit":{"permitLimit":10,"window":"1m"},)"
         R"("clientCertificate":{"authorities":["ca"],"mode":"required"},"networks":[]})",
         kStrict, kStrict,
         R"({"networks":[],"clientCertificate":{"mode":"required","authorities":["ca"]},)"
         R"("callerLimit":{"permitLimit":10,"window":"1m"},"subscriptionLimit":{"permitLimit":5,"window":"1h"}})"},
        {"certificate without a mode", Reread<GatewayRules>, R"({"clientCertificate":{"authorities":[]}})",
         kLenient, kStrict, R"({"clientCertificate":{"authorities":[]}})"},
        {"authority names as objects", Reread<GatewayRules>,
         R"({"clientCertificate":{"authorities":[{"name":"ca"}]}})", kLenient, kStrict, kRefused},
        {"limit without a window", Reread<GatewayRules>, R"({"callerLimit":{"permitLimit":10}})", kLenient,
         kStrict, R"({"callerLimit":{"permitLimit":10,"window":"0s"}})"},
    });
    const auto rules = DuvranJson::Read<GatewayRules>(misplaced, kLenient);
    // Only the unknown name lands in extra, with its value as parsed JSON; networks went to its
    // own member.
    EXPECT_EQ(rules.extra, (json::Value::Object{{"authorities", json::Parse(R"(["ca"])")}}));
}

TEST(GatewayRules, LimitsCompareByPermitsAndWindow) {
    const auto a =
        DuvranJson::Read<GatewayRules>(R"({"callerLimit":{"permitLimit":10,"window":"1m"}})", kLenient);
    // 60s and 1m are the same duration, and the unknown zz inside the limit does not count, so b
    // equals a. The comparison with 11 permits below makes sure that the limit is compared at all.
    const auto b = DuvranJson::Read<GatewayRules>(
        R"({"callerLimit":{"permitLimit":10,"window":"60s","zz":1}})", kLenient);
    EXPECT_EQ(a, b);
    EXPECT_NE(
        a, DuvranJson::Read<GatewayRules>(R"({"callerLimit":{"permitLimit":11,"window":"1m"}})", kLenient));
}

}  // namespace
}  // namespace duvran::contracts
