// The JSON forms of the installation settings, their status and write form, and the allowed-networks
// check: defaults, refused values, what a strict write sends back and what a lenient one keeps.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/api/InstallationSettings.h"
#include "contracts/json/Redaction.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// A macro and not a constant, because it is joined to the string literals beside it at compile
// time. It is the text written for a time that was never given.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

// Every member, in the order a strict write gives them.
constexpr const char* kWholeSpec =
    R"({"publicBaseUrl":"https://hub.example","localAccounts":"breakGlassOnly","installationId":"inst-1",)"
    R"("signingKid":"kid-7","bundleRetention":{"keepVersions":5,"maxAge":"30d"},"defaultCamelVersion":"4.8.0",)"
    R"("leafUrls":["https://leaf.example"],"launchDefaults":{"properties":{"camel.main.shutdownTimeout":"90"}},)"
    R"("backupEvery":"6h","backupKeep":3,"backupCopyTo":"s3://backups","twoFactorRequired":false,)"
    R"("apimEntrances":[{"name":"public","addresses":["0.0.0.0:443"],"callerAddressKnown":true}],)"
    R"("certificates":{"automatic":true,"hubCertificates":[{"name":"main","chain":"C","key":"K"}]},)"
    R"("allowedNetworks":["203.0.113.7/32"],"telemetryBatchMaxBytes":16777216,"buildHeap":"512m",)"
    R"("allowBuildsWithoutNetworkLimit":false,"telemetryRetention":{"logs":"30d"},)"
    R"("telemetryErasureConfirmed":{"logs":"10d"}})";

// Null means "not given" for optional members such as leafUrls, but twoFactorRequired has no
// absent state: it starts as true and refuses null. A lenient read takes the text "3" for
// backupKeep and writes the number 3. The value 3000000000 is above 2147483647, so the 32-bit
// backupKeep refuses it while telemetryBatchMaxBytes holds it. Durations must be text: 3600 and an
// empty text are refused, 1h30m comes back unchanged, and "0" comes back as "0s".
TEST(SettingsSpec, DefaultsNumbersAndDurations) {
    Check({
        {"empty", Reread<SettingsSpec>, "{}", kLenient, kStrict, R"({"twoFactorRequired":true})"},
        {"two-factor false", Reread<SettingsSpec>, R"({"twoFactorRequired":false})", kLenient, kStrict,
         R"({"twoFactorRequired":false})"},
        {"two-factor null", Reread<SettingsSpec>, R"({"twoFactorRequired":null})", kLenient, kStrict,
         kRefused},
        {"two-factor as text", Reread<SettingsSpec>, R"({"twoFactorRequired":"true"})", kLenient, kStrict,
         kRefused},
        {"backup keep in capitals and as text", Reread<SettingsSpec>, R"({"BackupKeep":"3"})", kLenient,
         kStrict, R"({"backupKeep":3,"twoFactorRequired":true})"},
        {"backup keep in capitals strictly", Reread<SettingsSpec>, R"({"BackupKeep":"3"})", kStrict, kStrict,
         kRefused},
        {"backup keep beyond 32 bits", Reread<SettingsSpec>, R"({"backupKeep":3000000000})", kLenient,
         kStrict, kRefused},
        {"batch size beyond 32 bits", Reread<SettingsSpec>, R"({"telemetryBatchMaxBytes":3000000000})",
         kLenient, kStrict, R"({"twoFactorRequired":true,"telemetryBatchMaxBytes":3000000000})"},
        {"backup every a number", Reread<SettingsSpec>, R"({"backupEvery":3600})", kLenient, kStrict,
         kRefused},
        {"backup every empty", Reread<SettingsSpec>, R"({"backupEvery":""})", kLenient, kStrict, kRefused},
        {"backup every an hour and a half", Reread<SettingsSpec>, R"({"backupEvery":"1h30m"})", kLenient,
         kStrict, R"({"backupEvery":"1h30m","twoFactorRequired":true})"},
        {"backup every zero", Reread<SettingsSpec>, R"({"backupEvery":"0"})", kLenient, kStrict,
         R"({"backupEvery":"0s","twoFactorRequired":true})"},
        {"nulls leave members out", Reread<SettingsSpec>,
         R"({"leafUrls":null,"certificates":null,"telemetryRetention":null,"allowBuildsWithoutNetworkLimit":null})",
         kLenient, kStrict, R"({"twoFactorRequired":true})"},
        {"certificates a text", Reread<SettingsSpec>, R"({"certificates":"auto"})", kLenient, kStrict,
         kRefused},
        {"every member back in order", Reread<SettingsSpec>, kWholeSpec, kStrict, kStrict, kWholeSpec},
    });
    EXPECT_TRUE(DuvranJson::Read<SettingsSpec>("{}", kLenient).twoFactorRequired);
    // This member has three states. An explicit false must not compare equal to a member that was
    // never given, or a change between the two would go unseen.
    EXPECT_NE(DuvranJson::Read<SettingsSpec>(R"({"allowBuildsWithoutNetworkLimit":false})", kLenient),
              DuvranJson::Read<SettingsSpec>("{}", kLenient));
}

TEST(SettingsSpec, UnknownMembersAndChangedCopies) {
    // Position 1 is just after the opening brace, so the unknown member comes first in the reply
    // and needs a trailing comma.
    const std::string reply = std::string(kWholeSpec).insert(1, R"("zz":{"a":[1]},)");
    // The position size() - 1 is that of the closing brace, so here the same member comes last and
    // needs a leading comma. Known members are written first, whatever the order of the reply.
    const std::string withUnknownLast =
        std::string(kWholeSpec).insert(std::string(kWholeSpec).size() - 1, R"(,"zz":{"a":[1]})");
    // The strict write drops zz alone: installationId, which the write form below does not accept,
    // is a known member of this type and stays.
    Check({
        {"kept by a lenient write", Reread<SettingsSpec>, reply.c_str(), kLenient, kLenient,
         withUnknownLast.c_str()},
        {"left out of a strict write, hub-made members included", Reread<SettingsSpec>, reply.c_str(),
         kLenient, kStrict, kWholeSpec},
        {"refused by a strict read", Reread<SettingsSpec>, reply.c_str(), kStrict, kStrict, kRefused},
    });
    // Clearing an optional member must take it out of the strict write altogether, not send null.
    // The confirmed erasure is a member of its own, so it has to stay when telemetryRetention is
    // cleared.
    SettingsSpec changed = DuvranJson::Read<SettingsSpec>(reply, kLenient);
    changed.telemetryRetention.reset();
    changed.buildHeap.reset();
    const std::string written = DuvranJson::Write(changed, kStrict);
    EXPECT_EQ(written.find("telemetryRetention"), std::string::npos) << written;
    EXPECT_EQ(written.find("buildHeap"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("telemetryErasureConfirmed":{"logs":"10d"})"), std::string::npos) << written;
}

TEST(SettingsSpec, HubCertificateKeysAreTakenOutOfPrintedReplies) {
    json::Value raw = json::Parse(std::string(R"({"kind":"settings","spec":)") + kWholeSpec +
                                  R"(,"status":{"warnings":[]}})");
    // Changes the parsed value in place. The type argument tells it where the secret members lie,
    // so the certificate key is found inside spec and certificates of a whole document.
    RedactAs<Document<SettingsSpec>>(raw);
    std::string expected =
        std::string(R"({"kind":"settings","spec":)") + kWholeSpec + R"(,"status":{"warnings":[]}})";
    // The comma before the key is erased with it, which leaves {"name":"main","chain":"C"}.
    // Comparing the full text afterwards also shows that no other member was removed or moved. If
    // kWholeSpec lost this key, find would return npos and erase would throw.
    expected.erase(expected.find(R"(,"key":"K")"), std::string_view(R"(,"key":"K")").size());
    EXPECT_EQ(json::Write(raw), expected);
}

TEST(SettingsStatus, ReadFromTheDocument) {
    const auto document = DuvranJson::Read<Document<SettingsSpec>>(
        R"({"kind":"settings","spec":{},"status":{"publicAuthority":"acme","zz":1,)"
        R"("hubAddresses":[{"name":"hub.example","state":"ok"}],"callerLine":"You call from 198.51.100.4."}})",
        kLenient);
    const auto status = StatusAs<SettingsStatus>(document);
    ASSERT_TRUE(status);
    // Written leniently to show that the status does not hold zz at all; a strict write would drop
    // it in either case. The members come back in declaration order, not in the order sent.
    EXPECT_EQ(DuvranJson::Write(*status, kLenient),
              R"({"hubAddresses":[{"name":"hub.example","state":"ok"}],"publicAuthority":"acme",)"
              R"("callerLine":"You call from 198.51.100.4."})");
    Check({
        {"warnings a text", Reread<SettingsStatus>, R"({"warnings":"w"})", kLenient, kStrict, kRefused},
    });
}

// A strict read refuses installationId, and a lenient one skips it without keeping it, so it
// cannot come back even in a lenient write. Two flags are written without being sent:
// twoFactorRequired as true, and automatic inside certificates as false.
TEST(SettingsWrite, TheFormAUserWrites) {
    Check({
        {"empty", Reread<SettingsWrite>, "{}", kStrict, kStrict, R"({"twoFactorRequired":true})"},
        {"hub-made member refused strictly", Reread<SettingsWrite>, R"({"installationId":"i"})", kStrict,
         kStrict, kRefused},
        {"hub-made member skipped leniently", Reread<SettingsWrite>,
         R"({"installationId":"i","buildHeap":"1g"})", kLenient, kLenient,
         R"({"twoFactorRequired":true,"buildHeap":"1g"})"},
        {"certificates in their write shape", Reread<SettingsWrite>,
         R"({"certificates":{"dns":[{"name":"z","provider":"azure"}]},"telemetryRetention":{"traces":"10d"}})",
         kStrict, kStrict,
         R"({"twoFactorRequired":true,"certificates":{"automatic":false,"dns":[{"name":"z","provider":"azure"}]},)"
         R"("telemetryRetention":{"traces":"10d"}})"},
    });
}

// The fields current, checkedAt and seenAt are not optional: when missing they are written as
// false or the zero time, and null is refused. A null notCurrentSince is simply left out. Unknown
// members stay at their own level, zz within its site and yy at the end of the whole.
TEST(HubNetworksSpec, TheAllowedNetworksCheck) {
    Check({
        {"current alone", Reread<HubNetworksSpec>, R"({"current":true})", kLenient, kStrict,
         R"({"current":true,"checkedAt":")" ZERO_TIME R"("})"},
        {"empty", Reread<HubNetworksSpec>, "{}", kLenient, kStrict,
         R"({"current":false,"checkedAt":")" ZERO_TIME R"("})"},
        {"current null", Reread<HubNetworksSpec>, R"({"current":null})", kLenient, kStrict, kRefused},
        {"checked at null", Reread<HubNetworksSpec>, R"({"checkedAt":null})", kLenient, kStrict, kRefused},
        {"current as text", Reread<HubNetworksSpec>, R"({"current":"yes"})", kLenient, kStrict, kRefused},
        {"sites kept with their unknown members", Reread<HubNetworksSpec>,
         R"({"sites":[{"agent":"a1","zz":1,"addresses":["198.51.100.4"]}],"notCurrentSince":null,"yy":2})",
         kLenient, kLenient,
         R"({"current":false,"checkedAt":")" ZERO_TIME
         R"(","sites":[{"agent":"a1","addresses":["198.51.100.4"],"seenAt":")" ZERO_TIME
         R"(","zz":1}],"yy":2})"},
        {"a site without its time", Reread<SiteAddress>, R"({"agent":"a1"})", kLenient, kStrict,
         R"({"agent":"a1","seenAt":")" ZERO_TIME R"("})"},
        {"a site seen at null", Reread<SiteAddress>, R"({"seenAt":null})", kLenient, kStrict, kRefused},
    });
    // Times compare by instant and not by text: 12:00 at +02:00 is 10:00 at +00:00.
    EXPECT_EQ(DuvranJson::Read<HubNetworksSpec>(R"({"current":true,"checkedAt":"2026-03-01T12:00:00+02:00"})",
                                                kLenient),
              DuvranJson::Read<HubNetworksSpec>(R"({"current":true,"checkedAt":"2026-03-01T10:00:00+00:00"})",
                                                kLenient));
}

}  // namespace
}  // namespace duvran::contracts
