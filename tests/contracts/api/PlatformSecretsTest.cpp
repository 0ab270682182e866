// The JSON forms of platform secrets and their uses, and the values kept out of printed lists.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/Page.h"
#include "contracts/api/PlatformSecrets.h"
#include "contracts/json/Redaction.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;

TEST(PlatformSecretSpec, TheSetBodyAndTheSpec) {
    // An empty key id is still a value and is written as "", whereas an absent one is left out.
    // The secret is written in clear, because this is the body that sets it.
    EXPECT_EQ(DuvranJson::Write(PlatformSecretSpec{"", Secret("s3"), {}}, kStrict),
              R"({"keyId":"","value":"s3"})");
    // The spec keeps an unknown member only if both modes are lenient: a strict write leaves zz
    // out, and a strict read refuses it. PlatformSecretWrite reads the same body but holds the
    // value alone, so keyId and zz are gone even when both modes are lenient.
    Check({
        {"unknown member kept leniently", Reread<PlatformSecretSpec>, R"({"zz":1,"value":"v","keyId":"k1"})",
         kLenient, kLenient, R"({"keyId":"k1","value":"v","zz":1})"},
        {"unknown member left out strictly", Reread<PlatformSecretSpec>, R"({"zz":1,"keyId":"k1"})", kLenient,
         kStrict, R"({"keyId":"k1"})"},
        {"unknown member refused strictly", Reread<PlatformSecretSpec>, R"({"zz":1})", kStrict, kStrict,
         kRefused},
        {"key id a number", Reread<PlatformSecretSpec>, R"({"keyId":1})", kLenient, kStrict, kRefused},
        {"value null", Reread<PlatformSecretSpec>, R"({"value":null})", kLenient, kStrict, "{}"},
        {"read as a value alone", Reread<PlatformSecretWrite>, R"({"keyId":"k1","value":"v","zz":1})",
         kLenient, kLenient, R"({"value":"v"})"},
    });
}

TEST(PlatformSecretStatus, TheUses) {
    // Line numbers may come as text, so "3" reads as 3, but a boolean may not: setsValue given as
    // "true" is refused. A null use keeps its place in the list, while a null list is absent.
    // Unlike the spec, a use doesn't keep unknown members even leniently.
    Check({
        {"forwarding lines from text and numbers", Reread<PlatformSecretUse>,
         R"({"kind":"telemetry-forwarding","lines":["3",5]})", kLenient, kStrict,
         R"({"kind":"telemetry-forwarding","lines":[3,5]})"},
        {"a provider", Reread<PlatformSecretUse>, R"({"kind":"provider","name":"corp","zz":1})", kLenient,
         kLenient, R"({"kind":"provider","name":"corp"})"},
        {"lines an object", Reread<PlatformSecretUse>, R"({"lines":{}})", kLenient, kStrict, kRefused},
        {"a line with a fraction", Reread<PlatformSecretUse>, R"({"lines":[1.5]})", kLenient, kStrict,
         kRefused},
        {"sets value as text", Reread<PlatformSecretUse>, R"({"setsValue":"true"})", kLenient, kStrict,
         kRefused},
        {"no uses", Reread<PlatformSecretStatus>, R"({"usedBy":[]})", kLenient, kStrict, R"({"usedBy":[]})"},
        {"uses null", Reread<PlatformSecretStatus>, R"({"usedBy":null})", kLenient, kStrict, "{}"},
        {"a null use kept", Reread<PlatformSecretStatus>,
         R"({"usedBy":[null,{"kind":"authority","name":"ca"}]})", kLenient, kStrict,
         R"({"usedBy":[null,{"kind":"authority","name":"ca"}]})"},
    });
    const auto use = DuvranJson::Read<PlatformSecretUse>(R"({"kind":"dns-connection","name":"d"})", kLenient);
    EXPECT_FALSE(use.lines || use.setsValue);
    // The second document has an array as its status. The page must still read, because the status
    // gets its type only when StatusAs is called on it.
    const auto listed = DuvranJson::Read<Page<Document<PlatformSecretSpec>>>(
        R"({"items":[{"name":"otlp-token","spec":{"keyId":"k1"},"status":{"usedBy":[{"kind":"telemetry-forwarding","lines":[12]}]}},)"
        R"({"name":"unused","status":[]}]})",
        kLenient);
    ASSERT_TRUE(listed.items);
    ASSERT_EQ(listed.items->size(), 2u);
    const auto uses = StatusAs<PlatformSecretStatus>(*(*listed.items)[0]);
    ASSERT_TRUE(uses);
    // Compares whole uses, so a member that the reply leaves out must be unset as well.
    EXPECT_EQ(uses->usedBy, (std::vector<std::optional<PlatformSecretUse>>{PlatformSecretUse{
                                "telemetry-forwarding", std::nullopt, std::vector<std::int32_t>{12}}}));
    // A status of the wrong shape gives an empty result here and doesn't throw.
    EXPECT_FALSE(StatusAs<PlatformSecretStatus>(*(*listed.items)[1]));
}

TEST(PlatformSecretSpec, ValuesAreTakenOutOfPrintedLists) {
    // Works on the raw tree, before any typed read. The three items cover a value under its usual
    // name, one named in another case, and a null spec.
    json::Value raw = json::Parse(
        R"({"items":[{"name":"a","spec":{"keyId":"k1","value":"v1","zz":1.50},"status":{"usedBy":[]}},)"
        R"({"name":"b","spec":{"Value":"v2"}},{"name":"c","spec":null}]})");
    RedactAs<Page<Document<PlatformSecretSpec>>>(raw);
    // The value is removed, not masked, and the unknown zz leaves the spec with it. The key id,
    // the status and the null spec stay as they were.
    EXPECT_EQ(json::Write(raw), R"({"items":[{"name":"a","spec":{"keyId":"k1"},"status":{"usedBy":[]}},)"
                                R"({"name":"b","spec":{}},{"name":"c","spec":null}]})");
    json::Value body = json::Parse(R"({"value":"v"})");
    RedactAs<PlatformSecretWrite>(body);
    EXPECT_EQ(json::Write(body), "{}");
}

}  // namespace
}  // namespace duvran::contracts
