// The JSON forms of the access records: the bodies the access commands send, what a reply leaves
// absent and what fails it, what each set keeps of unknown members, the members written as null or
// absent, durations, equality, and the secrets taken out of printed replies.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "contracts/RecordRoundTrip.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/api/BreakGlassWindow.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/Document.h"
#include "contracts/api/HubKeys.h"
#include "contracts/api/Members.h"
#include "contracts/api/Page.h"
#include "contracts/api/Passwords.h"
#include "contracts/api/Providers.h"
#include "contracts/api/Roles.h"
#include "contracts/api/SignIn.h"
#include "contracts/api/Users.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/json/Redaction.h"
#include "platform/time/Iso8601.h"

namespace duvran::contracts {
namespace {

using testing::Check;
using testing::kLenient;
using testing::kRefused;
using testing::kStrict;
using testing::Reread;
// A macro and not a constant, because it is joined to the string literals beside it at compile
// time. It is the text of a time member that is not optional and was neither read nor set.
#define ZERO_TIME "0001-01-01T00:00:00+00:00"

// Dereferences the parse result without checking it, so the text must be a valid time with an
// offset. The offset is kept as well as the moment: a key expiring at "2025-06-03T10:00:00+02:00"
// writes that same text back.
DateTimeOffset At(std::string_view text) {
    return *ParseIsoDateTimeOffset(text);
}

// Lenient reading matches names in any letter case and accepts unknown members, so tests that need
// a strict refusal go through Reread with kStrict instead.
template <class T>
T Read(std::string_view text) {
    return DuvranJson::Read<T>(text, kLenient);
}

// Strict writing leaves out unknown members that a record has kept; the tables use kLenient as the
// write set where those must show.
template <class T>
std::string Written(const T& value) {
    return DuvranJson::Write(value, kStrict);
}

// The exact message of a failed read.
template <class T>
std::string Failure(std::string_view text) {
    // Json errors alone are turned into text; another kind of exception leaves the helper and
    // fails the test that called it.
    try {
        Read<T>(text);
    } catch (const json::JsonError& error) {
        return error.what();
    }
    // Stands for a read that succeeded, so a comparison with an expected message fails and shows
    // why.
    return "(read)";
}

// These texts pin which members are sent when nobody set them. Plain booleans go out as false,
// while unset optional members are left out: a key with a name alone writes
// {"name":"ci","platformAdmin":false}. An empty value is not an absent one, so userId "" and an
// empty grant list both stay in the text, the list as [].
TEST(AccessRecords, BodiesTheCommandsSend) {
    // Shared by the provider's scopes and the role's verbs. The elements are optional because a
    // list read from JSON may hold nulls.
    const std::vector<std::optional<std::string>> read{"read"};
    // The bodies are written while the table is being built, so one that throws ends the test
    // before the first comparison and without its name in the trace.
    struct Case {
        const char* name;
        std::string written;
        // Compared as text, so the order of members and the absence of blanks count as much as the
        // values.
        const char* expected;
    } cases[] = {
        {"user create",
         Written(UserSpec{.kind = "local",
                          .email = "a@b.example",
                          .displayName = "D",
                          .passwordResetRequired = true,
                          .externalLogins = std::vector<std::optional<ExternalLogin>>{}}),
         R"({"kind":"local","email":"a@b.example","displayName":"D","passwordResetRequired":true,)"
         R"("platformAdmin":false,"breakGlass":false,"disabled":false,"externalLogins":[],)"
         R"("mappedPlatformAdmin":false})"},
        {"an all-access key of the caller that never expires",
         Written(ApiKeyWrite{.name = "ci", .userId = "", .followsOwner = true}),
         R"({"name":"ci","userId":"","platformAdmin":false,"followsOwner":true})"},
        {"a key with a name alone", Written(ApiKeyWrite{.name = "ci"}),
         R"({"name":"ci","platformAdmin":false})"},
        {"a key with an empty grant list",
         Written(ApiKeyWrite{.name = "ci", .grants = std::vector<std::optional<Grant>>{}}),
         R"({"name":"ci","platformAdmin":false,"grants":[]})"},
        {"a key with grants and an expiry",
         Written(
             ApiKeyWrite{.name = "ci",
                         .userId = "u1",
                         .expiresAt = At("2025-06-03T10:00:00+02:00"),
                         .grants = Elements(std::vector<Grant>{{.project = "finance", .role = "deployer"}})}),
         R"({"name":"ci","userId":"u1","expiresAt":"2025-06-03T10:00:00+02:00","platformAdmin":false,)"
         R"("grants":[{"project":"finance","role":"deployer"}]})"},
        {"a provider without display name and lifetime",
         Written(ProviderSpec{.kind = "oidc",
                              .authority = "https://id.example",
                              .clientId = "c",
                              .clientSecretRef = "platform-secret:oidc",
                              .scopes = read}),
         R"({"kind":"oidc","authority":"https://id.example","clientId":"c",)"
         R"("clientSecretRef":"platform-secret:oidc","scopes":["read"]})"},
        {"a provider's lifetime",
         Written(ProviderSpec{.kind = "entra", .rolesCountFor = std::chrono::days(30)}),
         R"({"kind":"entra","rolesCountFor":"30d"})"},
        {"a mapping that makes no administrator",
         Written(MappingSpec{.provider = "entra",
                             .claim = "groups",
                             .value = "ops",
                             .grants = std::vector<std::optional<BoundGrant>>{}}),
         R"({"provider":"entra","claim":"groups","value":"ops","platformAdmin":false,"grants":[]})"},
        {"a mapping body without grants", Written(MappingWrite{.provider = "entra"}),
         R"({"provider":"entra","platformAdmin":false})"},
        {"a role without description", Written(RoleSpec{.verbs = read}), R"({"verbs":["read"]})"},
        {"member add",
         Written(MemberSpec{
             .role = "viewer", .environments = std::vector<std::optional<std::string>>{}, .source = "local"}),
         R"({"role":"viewer","environments":[],"source":"local"})"},
        {"the sign-in's start", Written(CliLoginStart{"cli", 49152, "m"}),
         R"({"client":"cli","port":49152,"machineName":"m"})"},
        {"a redeem without code", Written(CliLoginRedeem{.secret = Secret("s")}), R"({"secret":"s"})"},
        {"a redeem", Written(CliLoginRedeem{Secret("c"), Secret("s")}), R"({"code":"c","secret":"s"})"},
        {"a break-glass window",
         Written(BreakGlassWindow{.openedAt = At("2025-03-05T14:07:00+00:00"),
                                  .until = At("2025-03-05T15:07:00+00:00"),
                                  .cidrs = std::vector<std::optional<std::string>>{}}),
         R"({"openedAt":"2025-03-05T14:07:00+00:00","until":"2025-03-05T15:07:00+00:00","cidrs":[],"uses":0})"},
        {"sign-in details built here", Written(CliLoginDetails{.machineName = "m"}),
         R"({"machineName":"m","startedAt":")" ZERO_TIME R"(","expiresAt":")" ZERO_TIME R"(","mapped":[]})"},
        {"a password change carries its secrets",
         Written(PasswordSet{.newPassword = Secret("n"), .currentPassword = Secret("c")}),
         R"({"newPassword":"n","currentPassword":"c"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, c.expected);
    }
}

// Follows user records through three concerns: a row's lockedUntil has to be present even when
// null, a spec keeps unknown members for lenient writing, and the narrower edit and write bodies
// have their own sets of members.
TEST(AccessRecords, UserRows) {
    // Packs several edge cases into one text: TOTP in capitals must land in the declared totp, the
    // 1.50 must keep its last zero, and a member that is itself called "extra" must be kept as an
    // unknown one beside zz.
    constexpr const char* kSpec =
        R"({"kind":"local","email":"e","passwordHash":"h","TOTP":"t","zz":[1.50],"extra":{"a":2}})";
    // A std::string copy, so the same spec can be joined into a whole row further down.
    const std::string spec = kSpec;
    // Each row is read with the first set and written with the second. Missing and null differ
    // here: a row without lockedUntil fails, while null is accepted and written back as null.
    // Other members fall back, so a missing v writes as 0 and a missing createdAt as the zero
    // time, but a null createdAt is refused. Numbers may come as text, so "2" gives 2 where "two"
    // fails.
    Check({
        {"without lockedUntil", Reread<UserRow>, R"({"v":1,"id":"u1"})", kLenient, kStrict, kRefused},
        {"lockedUntil null, the rest absent", Reread<UserRow>, R"({"v":"2","id":"u1","lockedUntil":null})",
         kLenient, kStrict,
         R"({"v":2,"id":"u1","createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME
         R"(","lockedUntil":null})"},
        {"locked", Reread<UserRow>,
         R"({"kind":"user","lockedUntil":"2025-03-05T14:07:00+01:00","status":{"x":1},"origin":{"commit":"c"}})",
         kLenient, kStrict,
         R"({"v":0,"kind":"user","createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME
         R"(","lockedUntil":"2025-03-05T14:07:00+01:00","status":{"x":1},"origin":{"commit":"c"}})"},
        {"v not a number", Reread<UserRow>, R"({"v":"two","lockedUntil":null})", kLenient, kStrict, kRefused},
        {"createdAt null", Reread<UserRow>, R"({"createdAt":null,"lockedUntil":null})", kLenient, kStrict,
         kRefused},
        // The secrets go back to the hub as they came; the unknown members only under the lenient set.
        {"a spec written strictly", Reread<UserSpec>, kSpec, kLenient, kStrict,
         R"({"kind":"local","email":"e","passwordHash":"h","passwordResetRequired":false,"platformAdmin":false,)"
         R"("breakGlass":false,"disabled":false,"totp":"t","mappedPlatformAdmin":false})"},
        {"a spec written leniently", Reread<UserSpec>, kSpec, kLenient, kLenient,
         R"({"kind":"local","email":"e","passwordHash":"h","passwordResetRequired":false,"platformAdmin":false,)"
         R"("breakGlass":false,"disabled":false,"totp":"t","mappedPlatformAdmin":false,"zz":[1.50],)"
         R"("extra":{"a":2}})"},
        {"an unknown member read strictly", Reread<UserSpec>, R"({"zz":1})", kStrict, kStrict, kRefused},
        {"a login's unknown members", Reread<UserSpec>,
         R"({"externalLogins":[{"Issuer":"i","subject":"s","tid":"t"}]})", kLenient, kLenient,
         R"({"passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,"disabled":false,)"
         R"("externalLogins":[{"issuer":"i","subject":"s","tid":"t"}],"mappedPlatformAdmin":false})"},
        {"a boolean null", Reread<UserSpec>, R"({"disabled":null})", kLenient, kStrict, kRefused},
        {"an edit with a display name alone", Reread<UserEdit>, R"({"DISPLAYNAME":"D","extra":1})", kLenient,
         kStrict, R"({"displayName":"D"})"},
        {"a user body", Reread<UserWrite>, R"({"kind":"local"})", kStrict, kStrict,
         R"({"kind":"local","passwordResetRequired":false,"platformAdmin":false,"breakGlass":false,)"
         R"("disabled":false})"},
        {"claims without values", Reread<UserClaims>, R"({"provider":"p","claim":"groups"})", kLenient,
         kStrict, R"({"provider":"p","claim":"groups"})"},
    });
    // Looks at the values themselves, which the text comparisons above cannot tell apart from a
    // lucky rewrite: the text "2" has become a number and the null an empty optional.
    const auto row = Read<UserRow>(R"({"v":"2","lockedUntil":null,"spec":)" + spec + "}");
    EXPECT_EQ(row.v, 2);
    EXPECT_FALSE(row.lockedUntil.has_value());
    // ASSERT and not EXPECT, because the next line dereferences both the spec and its extra
    // members.
    ASSERT_TRUE(row.spec && row.spec->extra);
    // The declared members are gone from this object, totp included although it came in capitals.
    // The unknown ones keep their order, and the one named "extra" is nested under its own name.
    EXPECT_EQ(json::Write(json::Value(*row.spec->extra)), R"({"zz":[1.50],"extra":{"a":2}})");
}

// Replies may lack members, so the cases separate three outcomes: an optional member that is
// missing stays absent, a plain one takes its default, and a null given to a plain boolean, number
// or time fails the read. A null for an optional member, such as Mapped on a membership, reads as
// absent and is not written.
TEST(AccessRecords, AbsentAndRefusedMembersOfReplies) {
    // Whether an unknown member survives lenient reading and writing depends on the record:
    // MemberSpec, RoleSpec and ProviderSpec keep it, while WhoAmI, MemberWrite, MintedApiKey and
    // PasswordResetLink drop it. Letter case is forgiven under the lenient set, so expiresat is
    // found, but a strict read refuses Name. publicJwk takes whatever JSON it is given, and its
    // null is a value: it is written back as null, whereas a missing one is left out.
    Check({
        {"who-am-I without keyFollowsOwner", Reread<WhoAmI>,
         R"({"actor":{"kind":"user","id":"u1"},"platformAdmin":true,"grants":[],"zz":1})", kLenient, kLenient,
         R"({"actor":{"kind":"user","id":"u1"},"platformAdmin":true,"grants":[]})"},
        {"who-am-I platformAdmin null", Reread<WhoAmI>, R"({"platformAdmin":null})", kLenient, kStrict,
         kRefused},
        {"a mapping's platformAdmin null", Reread<MappingSpec>, R"({"platformAdmin":null})", kLenient,
         kStrict, kRefused},
        {"a key's platformAdmin null", Reread<ApiKeySpec>, R"({"platformAdmin":null})", kLenient, kStrict,
         kRefused},
        {"a session without provider", Reread<WhoAmI>,
         R"({"session":{"method":"password","signedInAt":"2025-03-05T14:07:00+00:00"}})", kLenient, kStrict,
         R"({"platformAdmin":false,"session":{"method":"password","signedInAt":"2025-03-05T14:07:00+00:00",)"
         R"("idleExpiresAt":")" ZERO_TIME R"(","expiresAt":")" ZERO_TIME R"("}})"},
        {"a membership without source", Reread<MemberSpec>, R"({"role":"viewer","Mapped":null})", kLenient,
         kStrict, R"({"role":"viewer"})"},
        {"a member spec's unknown member", Reread<MemberSpec>, R"({"role":"viewer","zz":1})", kLenient,
         kLenient, R"({"role":"viewer","zz":1})"},
        {"a member body skips one", Reread<MemberWrite>, R"({"role":"viewer","zz":1})", kLenient, kLenient,
         R"({"role":"viewer"})"},
        {"a role keeps one", Reread<RoleSpec>, R"({"verbs":["read"],"color":"red"})", kLenient, kLenient,
         R"({"verbs":["read"],"color":"red"})"},
        {"a provider's clientId in capitals", Reread<ProviderSpec>, R"({"CLIENTID":"c","extra":1})", kLenient,
         kLenient, R"({"clientId":"c","extra":1})"},
        {"a minted key drops one", Reread<MintedApiKey>,
         R"({"key":{"v":1,"id":"k1","spec":{"name":"ci"}},"credential":"dk_1","zz":1})", kLenient, kLenient,
         R"({"key":{"v":1,"id":"k1","createdAt":")" ZERO_TIME R"(","updatedAt":")" ZERO_TIME
         R"(","spec":{"name":"ci","platformAdmin":false}},"credential":"dk_1"})"},
        {"a key's expiry in lower case", Reread<ApiKeySpec>, R"({"expiresat":"2025-03-05T14:07:00+00:00"})",
         kLenient, kStrict, R"({"expiresAt":"2025-03-05T14:07:00+00:00","platformAdmin":false})"},
        {"a key's member read strictly in another case", Reread<ApiKeySpec>, R"({"Name":"ci"})", kStrict,
         kStrict, kRefused},
        {"a public key object", Reread<SigningKeySpec>, R"({"publicJwk":{"kty":"EC","n":1.50}})", kLenient,
         kStrict, R"({"publicJwk":{"kty":"EC","n":1.50},"createdAt":")" ZERO_TIME R"("})"},
        {"a public key array", Reread<SigningKeySpec>, R"({"publicJwk":[1,"a"]})", kLenient, kStrict,
         R"({"publicJwk":[1,"a"],"createdAt":")" ZERO_TIME R"("})"},
        {"a public key null", Reread<SigningKeySpec>, R"({"publicJwk":null})", kLenient, kStrict,
         R"({"publicJwk":null,"createdAt":")" ZERO_TIME R"("})"},
        {"no public key", Reread<SigningKeySpec>, R"({"alg":"ES256"})", kLenient, kStrict,
         R"({"alg":"ES256","createdAt":")" ZERO_TIME R"("})"},
        {"a reader name key's time null", Reread<ConsumerNameKeySpec>, R"({"createdAt":null})", kLenient,
         kStrict, kRefused},
        {"uses as text", Reread<BreakGlassWindow>, R"({"uses":"3"})", kLenient, kStrict,
         R"({"openedAt":")" ZERO_TIME R"(","until":")" ZERO_TIME R"(","uses":3})"},
        {"uses null", Reread<BreakGlassWindow>, R"({"uses":null})", kLenient, kStrict, kRefused},
        {"a start's port as an object", Reread<CliLoginStart>, R"({"port":{}})", kLenient, kStrict, kRefused},
        {"a redirect as a number", Reread<CliLoginApproved>, R"({"redirect":1})", kLenient, kStrict,
         kRefused},
        {"a reset link's unknown member", Reread<PasswordResetLink>,
         R"({"url":"https://hub.example/set","expiresAt":"2025-03-05T14:07:00+00:00","zz":1})", kLenient,
         kLenient, R"({"url":"https://hub.example/set","expiresAt":"2025-03-05T14:07:00+00:00"})"},
        {"a sign-in result", Reread<SignInResult>,
         R"({"status":"ok","whoAmI":{"email":"e"},"recoveryCodes":["r"]})", kLenient, kStrict,
         R"({"status":"ok","whoAmI":{"email":"e","platformAdmin":false},"recoveryCodes":["r"]})"},
    });

    // The text holds platformAdmin as false and an empty grant list, so the comparison below
    // covers a default that was spelled out and a list that is present but empty.
    const auto key =
        Read<ApiKeySpec>(R"({"name":"ci","userId":"u1","hash":"h","platformAdmin":false,"grants":[]})");
    // The expected value leaves platformAdmin at its default and names the empty grants, since an
    // absent list would be a different value.
    EXPECT_EQ(key, (ApiKeySpec{.name = "ci",
                               .userId = "u1",
                               .hash = Secret("h"),
                               .grants = std::vector<std::optional<BoundGrant>>{}}));
    // Absence has to remain visible to callers: a missing followsOwner must not become false, nor
    // a missing providerUid an empty string.
    EXPECT_FALSE(key.followsOwner.has_value());
    EXPECT_FALSE(key.providerUid.has_value());
    EXPECT_FALSE(Read<WhoAmI>(R"({"platformAdmin":true})").keyFollowsOwner.has_value());
    EXPECT_FALSE(Read<MemberSpec>(R"({"role":"viewer"})").source.has_value());
    // The session is dereferenced directly, which holds because the text supplies one; its
    // provider is the member left out.
    EXPECT_FALSE(Read<WhoAmI>(R"({"session":{"method":"m"}})").session->provider.has_value());
    // The table above showed 3 written without quotes; this confirms that the member itself holds
    // the number.
    EXPECT_EQ(Read<BreakGlassWindow>(R"({"uses":"3"})").uses, 3);
}

// Durations are text with units in JSON and ticks in memory, so both directions are checked, along
// with the exact messages for the two ways of getting one wrong.
TEST(AccessRecords, RolesCountFor) {
    EXPECT_EQ(Read<ProviderSpec>(R"({"rolesCountFor":"30d"})").rolesCountFor, std::chrono::days(30));
    // Zero is accepted without a unit, although it is written back with one, as "0s". The
    // rewritten text therefore differs from what was read.
    EXPECT_EQ(Read<ProviderSpec>(R"({"rolesCountFor":"0"})").rolesCountFor, Ticks::zero());
    EXPECT_EQ(Reread<ProviderSpec>(R"({"rolesCountFor":"0"})", kLenient, kStrict),
              R"({"rolesCountFor":"0s"})");
    // Null means no lifetime was given, which must stay distinct from the zero duration two checks
    // earlier.
    EXPECT_FALSE(Read<ProviderSpec>(R"({"rolesCountFor":null})").rolesCountFor.has_value());
    // The message repeats the refused text and lists the accepted units, so a change to either the
    // units or the wording shows up here.
    EXPECT_EQ(Failure<ProviderSpec>(R"({"rolesCountFor":"abc"})"),
              "'abc' isn't a duration. Write it as whole numbers, each with its unit y, w, d, h, m, s or ms, "
              "largest first, such as 1d for a day or 1h30m.");
    // A bare number carries no unit, so it is refused by its JSON type and gets a different
    // message from text that does not parse.
    EXPECT_EQ(Failure<ProviderSpec>(R"({"rolesCountFor":30})"),
              "A duration is written as text, such as 30s or 7d.");
}

// Covers the records a command-line sign-in reads: times with offsets, names in any letter case,
// and the difference between details built in code and details read from a reply.
TEST(AccessRecords, SignInRecords) {
    const auto started = Read<CliLoginStarted>(
        R"({"requestId":"r","redeemSecret":"s","expiresAt":"2025-03-05T16:07:00+02:00","pageUrl":"p"})");
    // The offset is kept in minutes, so +02:00 gives 120 and the time can be shown as it was sent.
    EXPECT_EQ(started.expiresAt.offsetMinutes, 120);
    // Equality of times goes by the moment: 16:07 at +02:00 is 14:07 at +00:00, although the
    // offsets differ.
    EXPECT_EQ(started.expiresAt, At("2025-03-05T14:07:00+00:00"));
    // The same reply with its names in other letter cases must give an equal record, so no member
    // was skipped as unknown and left at its default.
    EXPECT_EQ(
        Read<CliLoginStarted>(
            R"({"REQUESTID":"r","RedeemSecret":"s","EXPIRESAT":"2025-03-05T16:07:00+02:00","PAGEURL":"p"})"),
        started);
    // A missing time is no error here: it becomes the earliest moment, the one that ZERO_TIME
    // spells, so code using it has to expect that value.
    EXPECT_EQ(Read<CliLoginStarted>(R"({"requestId":"r"})").expiresAt.utc, kMinMoment);

    // A value built here has no mapped grants; one read without them has them absent.
    EXPECT_EQ(CliLoginDetails{}.mapped, std::vector<std::optional<MappedGrant>>{});
    // Reading starts from a value whose mapped list is empty, so the absent result below shows
    // that the read clears a member the text does not name.
    const auto details = Read<CliLoginDetails>(R"({"machineName":"m"})");
    EXPECT_FALSE(details.mapped.has_value());
    EXPECT_FALSE(details.noProjectAccess.has_value());
    EXPECT_EQ(details.startedAt.utc, kMinMoment);
    // The unknown zz inside a grant is accepted but has no place in the record, so the grant
    // equals one built from its three members.
    EXPECT_EQ(
        Read<CliLoginDetails>(R"({"mapped":[{"project":"p","role":"r","provider":"x","zz":1}]})").mapped,
        (std::vector<std::optional<MappedGrant>>{MappedGrant{"p", "r", "x"}}));
    // An explicit null gives the same result as leaving the member out.
    EXPECT_FALSE(Read<CliLoginDetails>(R"({"mapped":null})").mapped.has_value());
}

// Both comparisons differ from a plain comparison of members: a login ignores its unknown members,
// and a window compares its times as moments.
TEST(AccessRecords, Equality) {
    json::Value::Object tenant;
    tenant.Append("tid", json::Value::String("t"));
    // The third member holds the login's unknown members, here the tid that a reply may carry
    // beside issuer and subject.
    const ExternalLogin login{"https://issuer.example", "Sub-1", tenant};
    ExternalLogin other{"https://issuer.example", "Sub-1", std::nullopt};
    EXPECT_EQ(login, other);
    // Values that compare equal must hash alike, or an unordered container could hold the same
    // login twice. The hash must therefore leave the unknown members out too.
    EXPECT_EQ(std::hash<ExternalLogin>{}(login), std::hash<ExternalLogin>{}(other));
    // Changing one letter's case makes a different login, unlike the names of JSON members, which
    // lenient reading matches in any case.
    other.subject = "sub-1";
    EXPECT_NE(login, other);

    // Both times are chosen to name the same moments as the window below: 16:07 at +02:00 is 14:07
    // UTC, and 10:00 at -05:00 is 15:00 UTC. The empty braces leave cidrs absent on both sides.
    const BreakGlassWindow utc{
        At("2025-03-05T14:07:00+00:00"), At("2025-03-05T15:00:00+00:00"), {}, "ann", 1};
    const BreakGlassWindow offset{
        At("2025-03-05T16:07:00+02:00"), At("2025-03-05T10:00:00-05:00"), {}, "ann", 1};
    EXPECT_EQ(utc, offset);
}

// Redaction works on the parsed JSON with the record type as a guide, without building the record.
// Nothing is filled in: the second user row has no v before or after, and its spec ends up as {}.
TEST(AccessRecords, SecretsAreTakenOutOfPrintedReplies) {
    // `shape` is passed for its type alone; its value is not looked at.
    auto redacted = [](auto shape, std::string_view text) {
        json::Value raw = json::Parse(text);
        // Changes `raw` in place, so the text has to be written after this call.
        RedactAs<decltype(shape)>(raw);
        return json::Write(raw);
    };
    // Goes through the page into each row's spec. TOTP is matched in spite of its capitals, and a
    // totp that is null is removed as well. The undeclared zz and next are gone too, while the
    // declared lockedUntil stays although it is null.
    EXPECT_EQ(
        redacted(Page<UserRow>{},
                 R"({"items":[{"v":1,"spec":{"email":"a@b.example","passwordHash":"h","TOTP":"t","zz":1.50},)"
                 R"("lockedUntil":null},{"spec":{"totp":null},"lockedUntil":null}],"next":1})"),
        R"({"items":[{"v":1,"spec":{"email":"a@b.example"},"lockedUntil":null},{"spec":{},"lockedUntil":null}]})");
    // The hash nested under the key's spec is removed, but the credential beside the key stays in
    // the printed reply.
    EXPECT_EQ(redacted(MintedApiKey{},
                       R"({"key":{"id":"k1","spec":{"name":"ci","hash":"h"}},"credential":"dk_1"})"),
              R"({"key":{"id":"k1","spec":{"name":"ci"}},"credential":"dk_1"})");
    // The walk reaches a secret through two generic envelopes, the page and the document, and
    // finds Hash in another letter case.
    EXPECT_EQ(redacted(Page<Document<ApiKeySpec>>{}, R"({"items":[{"spec":{"Hash":"h","name":"ci"}}]})"),
              R"({"items":[{"spec":{"name":"ci"}}]})");
    // This reply comes through unchanged: its link is printed, and the time keeps the Z it was
    // sent with because the value remains plain JSON text.
    EXPECT_EQ(redacted(PasswordResetLink{},
                       R"({"url":"https://hub.example/set","expiresAt":"2026-01-02T00:00:00Z"})"),
              R"({"url":"https://hub.example/set","expiresAt":"2026-01-02T00:00:00Z"})");
}

}  // namespace
}  // namespace duvran::contracts
