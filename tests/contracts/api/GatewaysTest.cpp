// The JSON forms of a gateway (stored spec, status, their parts, comparison rows and the write
// body): the members each set keeps, so that a change sends back what this client did not know, and
// what a write body never carries.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/Gateways.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;

// Each case holds a text, the read option, the write option and the text that must come back, or
// kRefused. The flag default is not optional: an empty object comes back with it false, while null
// and the text "true" are refused instead of being turned into a flag. An empty list such as
// projectUids stays an empty list and is not left out.
TEST(GatewaySpec, ReadsAndWritesBack) {
    // Departs from the strict form twice: Networks is in capitals and zz is unknown. A lenient
    // read matches Networks to networks; zz then comes back after the known members in a lenient
    // write and is dropped by a strict one.
    constexpr const char* other = R"({"Networks":["n"],"zz":1})";
    Check({
        {"empty", Reread<GatewaySpec>, "{}", kLenient, kStrict, R"({"default":false})"},
        {"null default", Reread<GatewaySpec>, R"({"default":null})", kLenient, kStrict, kRefused},
        {"default as text", Reread<GatewaySpec>, R"({"default":"true"})", kLenient, kStrict, kRefused},
        {"unknown member kept last", Reread<GatewaySpec>, other, kLenient, kLenient,
         R"({"default":false,"networks":["n"],"zz":1})"},
        {"unknown member lost strictly", Reread<GatewaySpec>, other, kLenient, kStrict,
         R"({"default":false,"networks":["n"]})"},
        {"refused strictly", Reread<GatewaySpec>, other, kStrict, kStrict, kRefused},
        {"the hub's uids kept", Reread<GatewaySpec>,
         R"({"relayFromUids":["ru"],"projectUids":["pu"],"environmentUid":"eu"})", kLenient, kStrict,
         R"({"default":false,"environmentUid":"eu","projectUids":["pu"],"relayFromUids":["ru"]})"},
        {"every member in order", Reread<GatewaySpec>,
         R"({"relayFromUids":[],"projectUids":[],"environmentUid":"eu",)"
         R"("serverCertificates":[{"chain":"c","name":"n"}],"certificateSource":"uploaded","relayFrom":["h"],)"
         R"("maxRequestSize":"10MB","upstreams":{"networks":["10.0.0.0/8"]},)"
         R"("subscriptionLimit":{"permitLimit":5,"window":"1h"},"callerLimit":{"permitLimit":10,"window":"1m"},)"
         R"("clientCertificate":{"authorities":[{"revoked":[],"certificates":["pem"],"name":"ca"}],"mode":"required"},)"
         R"("networks":["internet"],"entrances":["public"],"projects":["p"],"default":true,"servedBy":"site",)"
         R"("hostnames":["api.example.com"],"environment":"prod","displayName":"Public"})",
         kStrict, kStrict,
         R"({"displayName":"Public","environment":"prod","hostnames":["api.example.com"],"servedBy":"site",)"
         R"("default":true,"projects":["p"],"entrances":["public"],"networks":["internet"],)"
         R"("clientCertificate":{"mode":"required","authorities":[{"name":"ca","certificates":["pem"],"revoked":[]}]},)"
         R"("callerLimit":{"permitLimit":10,"window":"1m"},"subscriptionLimit":{"permitLimit":5,"window":"1h"},)"
         R"("upstreams":{"networks":["10.0.0.0/8"]},"maxRequestSize":"10MB","relayFrom":["h"],)"
         R"("certificateSource":"uploaded","serverCertificates":[{"name":"n","chain":"c"}],"environmentUid":"eu",)"
         R"("projectUids":[],"relayFromUids":[]})"},
        {"client certificate with a mode only", Reread<GatewayClientCertificate>, R"({"mode":"required"})",
         kLenient, kStrict, R"({"mode":"required"})"},
        {"upstreams a list", Reread<GatewaySpec>, R"({"upstreams":["10.0.0.0/8"]})", kLenient, kStrict,
         kRefused},
    });
    // Checks that the value landed in networks itself. List elements are optional strings, so the
    // expected list needs that type too.
    const auto spec = DuvranJson::Read<GatewaySpec>(other, kLenient);
    EXPECT_EQ(spec.networks, std::vector<std::optional<std::string>>{"n"});
}

// Copies the sixteen members a writer may set and leaves behind environmentUid, projectUids,
// relayFromUids and the unknown members of the spec. The values are matched by position, so this
// order must follow the declaration order of GatewayWrite; two neighbours of one type that changed
// places would still compile and send the wrong member.
GatewayWrite WriteOf(const GatewaySpec& spec) {
    return {spec.displayName,       spec.environment, spec.hostnames,         spec.servedBy,
            spec.default_,          spec.projects,    spec.entrances,         spec.networks,
            spec.clientCertificate, spec.callerLimit, spec.subscriptionLimit, spec.upstreams,
            spec.maxRequestSize,    spec.relayFrom,   spec.certificateSource, spec.serverCertificates};
}

TEST(GatewayWrite, CarriesNothingTheWriterDoesNotSet) {
    // The flag default is written even though nobody set it, because it has no absent state; the
    // other unset members stay out.
    EXPECT_EQ(DuvranJson::Write(GatewayWrite{.environment = "e"}, kStrict),
              R"({"environment":"e","default":false})");

    // Puts an unknown member at the top and inside the nested parts. WriteOf does not copy zz, but
    // it copies the parts whole, so leaving out yy, xx, ww and vv rests on the strict write below
    // reaching down into them. The empty networks list must survive.
    const auto spec = DuvranJson::Read<GatewaySpec>(
        R"({"environment":"e","environmentUid":"eu","zz":1,)"
        R"("clientCertificate":{"mode":"required","yy":2,"authorities":[{"name":"ca","xx":3}]},)"
        R"("serverCertificates":[{"name":"n","chain":"c","ww":4}],"upstreams":{"networks":[],"vv":5}})",
        kLenient);
    EXPECT_EQ(DuvranJson::Write(WriteOf(spec), kStrict),
              R"({"environment":"e","default":false,"clientCertificate":{"mode":"required",)"
              R"("authorities":[{"name":"ca"}]},"upstreams":{"networks":[]},)"
              R"("serverCertificates":[{"name":"n","chain":"c"}]})");

    // GatewayWrite has no member for a uid, so a strict read refuses one. A missing environment is
    // not refused at this level. The key of a server certificate does go out in a strict write,
    // since this is the form that delivers it.
    Check({
        {"a uid refused strictly", Reread<GatewayWrite>, R"({"environment":"e","environmentUid":"eu"})",
         kStrict, kStrict, kRefused},
        {"a member in capitals refused strictly", Reread<GatewayWrite>, R"({"Environment":"e"})", kStrict,
         kStrict, kRefused},
        {"without an environment", Reread<GatewayWrite>, R"({"default":true})", kStrict, kStrict,
         R"({"default":true})"},
        {"a server certificate's key is sent", Reread<GatewayWrite>,
         R"({"serverCertificates":[{"name":"n","chain":"c","key":"k"}]})", kStrict, kStrict,
         R"({"default":false,"serverCertificates":[{"name":"n","chain":"c","key":"k"}]})"},
    });
}

// Unlike the spec, an empty status writes no defaults, and an unknown member is lost even when
// both read and write are lenient. The ids under deleted are lists by kind, so a bare text there
// is refused.
TEST(GatewayStatus, ReadsAndWritesBack) {
    Check({
        {"empty", Reread<GatewayStatus>, "{}", kLenient, kStrict, "{}"},
        {"unknown member held nowhere", Reread<GatewayStatus>, R"({"zz":1,"reach":"r"})", kLenient, kLenient,
         R"({"reach":"r"})"},
        {"every member in order", Reread<GatewayStatus>,
         R"({"deleted":{"project":["pu"]},"subscriptions":["s"],"apis":["a"],)"
         R"("certificates":[{"hostname":"h","state":"valid"}],"warnings":["w"],"reach":"Anyone."})",
         kStrict, kStrict,
         R"({"reach":"Anyone.","warnings":["w"],"certificates":[{"hostname":"h","state":"valid"}],)"
         R"("apis":["a"],"subscriptions":["s"],"deleted":{"project":["pu"]}})"},
        {"deleted ids as text", Reread<GatewayStatus>, R"({"deleted":{"project":"pu"}})", kLenient, kStrict,
         kRefused},
    });
    // The status is read in two steps: with the document first, then by StatusAs into its own
    // type. Reach in capitals and the unknown zz show that the second step is lenient as well.
    const auto document = DuvranJson::Read<Document<GatewaySpec>>(
        R"({"id":"public","spec":{"default":true},"status":{"Reach":"Anyone.","zz":1}})", kLenient);
    const auto status = StatusAs<GatewayStatus>(document);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->reach, "Anyone.");
}

// A row may have one side only. The missing side is left out when written and reads as no value,
// which keeps it apart from an empty text.
TEST(GatewayDifference, RowsOfAComparison) {
    EXPECT_TRUE(DuvranJson::Read<std::vector<std::optional<GatewayDifference>>>("[]", kLenient).empty());
    Check({
        {"left only", Reread<GatewayDifference>, R"({"field":"f","left":"a"})", kLenient, kStrict,
         R"({"field":"f","left":"a"})"},
        {"right only", Reread<GatewayDifference>, R"({"right":"b","field":"f"})", kLenient, kStrict,
         R"({"field":"f","right":"b"})"},
        {"a side that is not text", Reread<GatewayDifference>, R"({"field":"f","left":["a"]})", kLenient,
         kStrict, kRefused},
    });
    const auto rows = DuvranJson::Read<std::vector<std::optional<GatewayDifference>>>(
        R"([{"field":"f","left":"a"}])", kLenient);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->right, std::nullopt);
}

}  // namespace
}  // namespace duvran::contracts
