// The JSON forms of the certificate and authority records: member order, defaults, what each set
// keeps of unknown members, and the values that fail a read.
#include <gtest/gtest.h>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/CertificateAuthorities.h"
#include "contracts/api/CertificateList.h"
#include "contracts/api/CertificateSettings.h"
#include "contracts/api/CertificateSpecs.h"
#include "contracts/api/DnsConnection.h"
#include "contracts/api/Document.h"
#include "contracts/api/HubAddresses.h"
#include "contracts/api/PlatformAuthority.h"
#include "contracts/api/PlatformAuthorityView.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// Passes JSON texts through the record types and compares the exact text that comes out. Most
// cases are rows for Check: a label, the Reread of one record, the input, the mode of the read,
// the mode of the write, and the expected text or kRefused. The two modes are separate because an
// unknown member can survive a lenient read and still be left out by a strict write. The later
// tests build records in code or compare two records that were read, which covers equality as
// well. The zero time is a macro because only a literal joins with the raw strings around it.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

// A plain value that is missing takes its default and is written: false for a flag, year one for a
// time. An explicit null for such a value fails the read, as with automatic and takenAt. For an
// optional value null means unset, so failedValidations given as null leaves {}. Making a member
// optional, or the reverse, therefore changes both what is accepted and what is written.
TEST(CertificateRecords, DefaultsAndAlwaysWrittenValues) {
    // Conversion goes one way in these rows: the text "3" is read as the number 3, but a number is
    // refused where hostname wants text. The node row also shows that a time keeps its offset, as
    // 10:00 at +02:00 is not rewritten to 08:00 at UTC.
    Check({
        {"request without clientCertificates", Reread<CustomerAuthorityRequest>,
         R"({"acme":"a","names":["www"]})", kStrict, kStrict,
         R"({"acme":"a","names":["www"],"clientCertificates":false})"},
        {"empty request", Reread<CustomerAuthorityRequest>, "{}", kLenient, kStrict,
         R"({"clientCertificates":false})"},
        {"empty authority", Reread<CustomerAuthority>, "{}", kLenient, kStrict,
         R"({"clientCertificates":false})"},
        {"empty authority view", Reread<CustomerAuthorityView>, "{}", kLenient, kStrict,
         R"({"clientCertificates":false})"},
        {"empty settings", Reread<CertificateSettings>, "{}", kLenient, kStrict, R"({"automatic":false})"},
        {"empty settings write", Reread<CertificateSettingsWrite>, "{}", kStrict, kStrict,
         R"({"automatic":false})"},
        {"automatic null", Reread<CertificateSettings>, R"({"automatic":null})", kLenient, kStrict, kRefused},
        {"automatic null in a write", Reread<CertificateSettingsWrite>, R"({"automatic":null})", kLenient,
         kStrict, kRefused},
        {"empty claim", Reread<CertificateClaim>, "{}", kLenient, kStrict,
         R"({"takenAt":")" ZERO_TIME R"("})"},
        {"claim taken at null", Reread<CertificateClaim>, R"({"holder":"h","takenAt":null})", kLenient,
         kStrict, kRefused},
        {"node with a time only", Reread<HubAddressNode>,
         R"({"node":"n1","checkedAt":"2026-01-05T10:00:00+02:00"})", kLenient, kStrict,
         R"({"node":"n1","current":false,"placeholder":false,"checkedAt":"2026-01-05T10:00:00+02:00"})"},
        {"node current null", Reread<HubAddressNode>, R"({"node":"n1","current":null})", kLenient, kStrict,
         kRefused},
        {"failed validations as text", Reread<ManagedCertificate>, R"({"failedValidations":"3"})", kLenient,
         kStrict, R"({"failedValidations":3})"},
        {"failed validations null", Reread<ManagedCertificate>, R"({"failedValidations":null})", kLenient,
         kStrict, "{}"},
        {"failed validations not a number", Reread<ManagedCertificate>, R"({"failedValidations":"x"})",
         kLenient, kStrict, kRefused},
        {"server spec failures as text", Reread<ServerCertificateSpec>, R"({"failures":"2"})", kLenient,
         kStrict, R"({"failures":2})"},
        {"empty client certificate spec", Reread<ClientCertificateSpec>, "{}", kLenient, kStrict,
         R"({"notAfter":")" ZERO_TIME R"(","renewFrom":")" ZERO_TIME R"("})"},
        {"ledger entry without times", Reread<DnsLedgerEntry>, R"({"zone":"z"})", kLenient, kStrict,
         R"({"zone":"z","claimedAt":")" ZERO_TIME R"(","writtenAt":")" ZERO_TIME R"("})"},
        {"affected renews null", Reread<AffectedCertificate>, R"({"renews":null})", kLenient, kStrict, "{}"},
        {"hub certificate spec checked at null", Reread<HubCertificateSpec>, R"({"checkedAt":null})",
         kLenient, kStrict, kRefused},
        {"expires not a time", Reread<HostnameCertificateState>, R"({"expires":"soon"})", kLenient, kStrict,
         kRefused},
        {"hostname a number", Reread<HostnameCertificateState>, R"({"hostname":1})", kLenient, kStrict,
         kRefused},
    });
}

// The record fixes the order of its members, whatever order the input had: state, usage, hostname
// comes out as hostname, usage, state. As whole texts are compared, moving a member in a binding
// changes the result here.
TEST(CertificateRecords, MembersAreWrittenInTheirOwnOrder) {
    // The affected and the managed certificate hold the same two times in opposite orders, renews
    // first in one and expires first in the other, so one order cannot serve both. Each of those
    // inputs is given the wrong way round, so that echoing it would not pass.
    Check({
        {"server spec", Reread<ServerCertificateSpec>, R"({"state":"s","usage":"u","hostname":"h"})", kStrict,
         kStrict, R"({"hostname":"h","usage":"u","state":"s"})"},
        {"site spec", Reread<SiteCertificateSpec>,
         R"({"renewalAskedAt":"2026-01-05T10:00:00+00:00","since":"2026-01-04T10:00:00+00:00",)"
         R"("notBefore":"2026-01-01T00:00:00+00:00","gatewayUid":"g","hostname":"h"})",
         kStrict, kStrict,
         R"({"hostname":"h","gatewayUid":"g","notBefore":"2026-01-01T00:00:00+00:00",)"
         R"("since":"2026-01-04T10:00:00+00:00","renewalAskedAt":"2026-01-05T10:00:00+00:00"})"},
        {"affected renews first", Reread<AffectedCertificate>,
         R"({"expires":"2026-03-01T00:00:00+00:00","renews":"2026-02-01T00:00:00+00:00"})", kStrict, kStrict,
         R"({"renews":"2026-02-01T00:00:00+00:00","expires":"2026-03-01T00:00:00+00:00"})"},
        {"managed expires first", Reread<ManagedCertificate>,
         R"({"renews":"2026-02-01T00:00:00+00:00","expires":"2026-03-01T00:00:00+00:00"})", kStrict, kStrict,
         R"({"expires":"2026-03-01T00:00:00+00:00","renews":"2026-02-01T00:00:00+00:00"})"},
        {"managed six texts", Reread<ManagedCertificate>,
         R"({"sentence":"e","state":"d","sourceLabel":"c","usedBy":"b","kind":"gateway","name":"a"})",
         kStrict, kStrict,
         R"({"name":"a","kind":"gateway","usedBy":"b","sourceLabel":"c","state":"d","sentence":"e"})"},
        {"platform authority spec", Reread<PlatformAuthoritySpec>,
         R"({"notAfter":"2036-01-01T00:00:00+00:00","names":[],"key":"k","certificate":"c",)"
         R"("notBefore":"2026-01-01T00:00:00+00:00"})",
         kStrict, kStrict,
         R"({"certificate":"c","key":"k","names":[],"notBefore":"2026-01-01T00:00:00+00:00",)"
         R"("notAfter":"2036-01-01T00:00:00+00:00"})"},
    });
}

// A strict read refuses an unknown member. A lenient read accepts it, and then the type decides:
// DnsConnection keeps it, AffectedCertificate and ManagedCertificate drop it. A kept member
// reappears only in a lenient write, after the known ones.
TEST(CertificateRecords, UnknownMembers) {
    // The unknown zz stands first here, so its place at the end of the lenient output shows that
    // kept members follow the record's own.
    constexpr const char* connection =
        R"({"zz":1,"name":"d","rfc2136":{"server":"ns1:53","keyName":"tsig"}})";
    // Each level decides for itself. DnsConnectionResult loses its own yy while the connection
    // inside it keeps zz, and a Document does the same with its spec. The strict write reaches
    // inward too: the binding in a request body loses its zz. Names are matched without regard to
    // case in a lenient read and written back in the record's spelling, so NAME becomes name,
    // while a strict read refuses ClientCertificates as it would any unknown name.
    Check({
        {"connection kept leniently", Reread<DnsConnection>, connection, kLenient, kLenient,
         R"({"name":"d","rfc2136":{"server":"ns1:53","keyName":"tsig"},"zz":1})"},
        {"connection dropped strictly", Reread<DnsConnection>, connection, kLenient, kStrict,
         R"({"name":"d","rfc2136":{"server":"ns1:53","keyName":"tsig"}})"},
        {"connection refused strictly", Reread<DnsConnection>, connection, kStrict, kStrict, kRefused},
        {"in the result's connection", Reread<DnsConnectionResult>,
         R"({"connection":{"name":"d","zz":1},"yy":2,"sentence":"s"})", kLenient, kLenient,
         R"({"connection":{"name":"d","zz":1},"sentence":"s"})"},
        {"affected certificate drops it", Reread<AffectedCertificate>, R"({"name":"n","zz":1})", kLenient,
         kLenient, R"({"name":"n"})"},
        {"managed certificate drops it", Reread<ManagedCertificate>, R"({"name":"n","zz":1})", kLenient,
         kLenient, R"({"name":"n"})"},
        {"in the document's spec", Reread<Document<ServerCertificateSpec>>,
         R"({"spec":{"hostname":"h","zz":1},"yy":2})", kLenient, kLenient,
         R"({"v":0,"createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME
         R"(","spec":{"hostname":"h","zz":1}})"},
        {"binding written strictly", Reread<ExternalAccountBinding>, R"({"keyId":"i","key":"eab","zz":1})",
         kLenient, kStrict, R"({"keyId":"i","key":"eab"})"},
        {"binding inside a request body", Reread<CustomerAuthorityRequest>,
         R"({"acme":"a","externalAccount":{"keyId":"i","key":"eab","zz":1}})", kLenient, kStrict,
         R"({"acme":"a","externalAccount":{"keyId":"i","key":"eab"},"clientCertificates":false})"},
        {"rfc2136 written strictly", Reread<Rfc2136Settings>, R"({"server":"ns","keyName":"k","zz":[1]})",
         kLenient, kStrict, R"({"server":"ns","keyName":"k"})"},
        {"request has no name", Reread<DnsConnectionRequest>, R"({"name":"d","provider":"cloudflare"})",
         kStrict, kStrict, kRefused},
        {"names in capitals", Reread<CustomerAuthority>,
         R"({"NAME":"n","ACME":"a","ClientCertificates":true})", kLenient, kStrict,
         R"({"name":"n","acme":"a","clientCertificates":true})"},
        {"capitals refused strictly", Reread<CustomerAuthority>, R"({"ClientCertificates":true})", kStrict,
         kStrict, kRefused},
        {"revoked certificate kept after notAfter", Reread<PlatformAuthorityRevokedCertificate>,
         R"({"zz":1,"serial":"s"})", kLenient, kLenient,
         R"({"serial":"s","revokedAt":")" ZERO_TIME R"(","notAfter":")" ZERO_TIME R"(","zz":1})"},
        {"site spec kept after renewalAskedAt", Reread<SiteCertificateSpec>,
         R"({"zz":1,"renewalAskedAt":"2026-01-05T10:00:00+00:00"})", kLenient, kLenient,
         R"({"renewalAskedAt":"2026-01-05T10:00:00+00:00","zz":1})"},
    });
    // Looks at the record itself, since the rows above show only the text and not where the
    // unknown member is held.
    auto result = DuvranJson::Read<DnsConnectionResult>(R"({"connection":{"name":"d","zz":1}})", kLenient);
    // The nested connection holds it in extra, as the number 1 under its own name. The dereference
    // relies on the input naming a connection.
    EXPECT_EQ(result.connection->extra, (json::Value::Object{{"zz", json::Value::Number(1)}}));
}

// An empty list and an absent one stay distinct: names given as [] is written as [], while null or
// no member at all leaves it out. The two validity times are plain values and appear even for an
// empty view.
TEST(CertificateRecords, PlatformAuthority) {
// The pair has no braces, so a row can close it at once or add more members after a comma.
#define ZERO_TIMES R"("notBefore":")" ZERO_TIME R"(","notAfter":")" ZERO_TIME R"(")"
    // The view writes its times before names. PlatformAuthoritySpec has names ahead of them and
    // issued after them, so the two types need separate orders.
    Check({
        {"empty view", Reread<PlatformAuthorityView>, "{}", kLenient, kStrict, "{" ZERO_TIMES "}"},
        {"empty names stay", Reread<PlatformAuthorityView>, R"({"names":[]})", kLenient, kStrict,
         "{" ZERO_TIMES R"(,"names":[]})"},
        {"revocation list null", Reread<PlatformAuthorityView>, R"({"revocationList":null})", kLenient,
         kStrict, "{" ZERO_TIMES "}"},
        {"NotAfter leniently", Reread<PlatformAuthorityView>, R"({"NotAfter":"2036-01-01T00:00:00+01:00"})",
         kLenient, kStrict, R"({"notBefore":")" ZERO_TIME R"(","notAfter":"2036-01-01T00:00:00+01:00"})"},
        {"NotAfter strictly", Reread<PlatformAuthorityView>, R"({"NotAfter":"2036-01-01T00:00:00+01:00"})",
         kStrict, kStrict, kRefused},
        {"issued empty", Reread<PlatformAuthoritySpec>, R"({"issued":[]})", kLenient, kStrict,
         "{" ZERO_TIMES R"(,"issued":[]})"},
        {"settings without names", Reread<PlatformAuthoritySettings>, R"({"names":null})", kLenient, kStrict,
         "{}"},
    });
    // Equality keeps the same distinction as the output: an empty list of names is not equal to no
    // list.
    EXPECT_NE(DuvranJson::Read<PlatformAuthorityView>(R"({"names":[]})", kLenient),
              DuvranJson::Read<PlatformAuthorityView>("{}", kLenient));
}

// These records are built in code, so the writes are checked without a read that could have filled
// or normalised a value first.
TEST(CertificateRecords, BuiltBodies) {
    // clientCertificates is not set here, yet the write below includes it as false.
    CustomerAuthorityRequest request{.acme = "a", .names = std::vector<std::optional<std::string>>{"www"}};
    EXPECT_EQ(DuvranJson::Write(request, kStrict),
              R"({"acme":"a","names":["www"],"clientCertificates":false})");
    // The text lacks clientCertificates and still gives an equal record, because the missing flag
    // reads as the same false.
    EXPECT_EQ(DuvranJson::Read<CustomerAuthorityRequest>(R"({"acme":"a","names":["www"]})", kStrict),
              request);

    // Settings for other providers stay unset and must not appear, not even as null.
    DnsConnectionRequest cloudflare{.provider = "cloudflare",
                                    .zones = std::vector<std::optional<std::string>>{"example.com"},
                                    .credential = "cf-token"};
    // The credential goes out as its own text, not masked, as the body has to carry it.
    EXPECT_EQ(DuvranJson::Write(cloudflare, kStrict),
              R"({"provider":"cloudflare","zones":["example.com"],"credential":"cf-token"})");

    // The five settings are given by position, so this line depends on the order in which
    // AzureDnsSettingsWrite declares them.
    DnsConnectionWrite azure{
        .name = "z", .provider = "azure", .azure = AzureDnsSettingsWrite{"", "", "", "", ""}};
    // An empty text is a value that was set: each of the five is written as "", where an unset
    // member would be left out.
    EXPECT_EQ(DuvranJson::Write(azure, kStrict),
              R"({"name":"z","provider":"azure","azure":)"
              R"({"tenant":"","client":"","objectId":"","subscription":"","resourceGroup":""}})");

    // A Secret is likewise written in full in this body, even in strict mode.
    EXPECT_EQ(DuvranJson::Write(CertificateUpload{.chain = "c", .key = Secret("k")}, kStrict),
              R"({"chain":"c","key":"k"})");
    UploadedCertificate uploaded{.name = "n", .chain = "c"};
    // extra starts out empty, so emplace must create the object before a member can be appended.
    uploaded.extra.emplace().Append("zz", json::Value::Number(1));
    // One record is written in both modes: strict leaves zz out without removing it, and the
    // lenient write that follows still has it.
    EXPECT_EQ(DuvranJson::Write(uploaded, kStrict), R"({"name":"n","chain":"c"})");
    EXPECT_EQ(DuvranJson::Write(uploaded, kLenient), R"({"name":"n","chain":"c","zz":1})");
}

// Two records are equal when their times name the same instant, even if the offsets differ. The
// comparison runs on whole records, so it covers the equality of each type and not just that of
// the time.
TEST(CertificateRecords, TimesCompareByInstant) {
    // Each row compares a different record type, so the type is hidden behind a plain function
    // pointer. The lambdas capture nothing, which is what lets them convert to one.
    struct Case {
        const char* name;
        bool (*same)(std::string_view, std::string_view);
        const char* record;  // "%" stands for the time
    } cases[] = {
        {"ledger entry",
         [](std::string_view a, std::string_view b) {
             return DuvranJson::Read<DnsLedgerEntry>(a, kLenient) ==
                    DuvranJson::Read<DnsLedgerEntry>(b, kLenient);
         },
         R"({"connection":"d","zone":"z","writtenAt":"%"})"},
        {"authority fault",
         [](std::string_view a, std::string_view b) {
             return DuvranJson::Read<AuthorityFault>(a, kLenient) ==
                    DuvranJson::Read<AuthorityFault>(b, kLenient);
         },
         R"({"authority":"le","kind":"rate-limited","at":"%"})"},
        {"hub address node",
         [](std::string_view a, std::string_view b) {
             return DuvranJson::Read<HubAddressNode>(a, kLenient) ==
                    DuvranJson::Read<HubAddressNode>(b, kLenient);
         },
         R"({"node":"n1","current":true,"checkedAt":"%"})"},
    };
    // The text is taken by value, so the row's pattern stays intact for the next call. A pattern
    // must contain a "%": without one, find gives npos and replace throws.
    auto with = [](std::string text, std::string_view time) { return text.replace(text.find('%'), 1, time); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 10:00 at +02:00 and 08:00 at UTC are one instant. The filled texts are temporaries that
        // last until the whole call ends, so the views passed to the comparison stay valid.
        EXPECT_TRUE(
            c.same(with(c.record, "2026-01-05T10:00:00+02:00"), with(c.record, "2026-01-05T08:00:00+00:00")));
        // The same clock reading with different offsets is two hours apart, 08:00 against 10:00 at
        // UTC. The rest of the record is identical, so the time alone makes the two unequal.
        EXPECT_FALSE(
            c.same(with(c.record, "2026-01-05T10:00:00+02:00"), with(c.record, "2026-01-05T10:00:00+00:00")));
    }
}

}  // namespace
}  // namespace duvran::contracts
