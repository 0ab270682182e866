// The gateway rule options applied to a gateway spec as JSON: what each sets, where a member ends
// up, the order in which the options apply, and every refusal.
#include "cli/apis/GatewayRuleFlags.h"

#include <gtest/gtest.h>

#include "cli/output/Records.h"
#include "platform/cmdline/Parser.h"
#include "platform/crypto/Certificate.h"
#include "platform/json/Parser.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace duvran::cli {
namespace {

using testing::TempDir;
using testing::TestAuthority;

struct Authorities {
    TestAuthority one = TestAuthority::Root("One CA");
    TestAuthority two = TestAuthority::Root("Two CA");
    TestAuthority three = TestAuthority::Root("Three CA");
};
const Authorities& Cas() {
    static const Authorities cas;
    return cas;
}

std::string Block(const TestAuthority& ca) {
    const std::string& pem = ca.Own().certificatePem;
    return pem.substr(0, pem.find_last_not_of('\n') + 1);
}

std::string Fingerprint(const TestAuthority& ca) {
    return crypto::Certificate::FromPem(ca.Own().certificatePem)->Fingerprint();
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string WithColons(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += (i > 0 ? ":" : "") + hex.substr(i, 2);
    return out;
}

// A JSON string of the text.
std::string Q(const std::string& text) {
    return Records::Compact(json::Value::String(text));
}

// The rule options of gateway g on a command of their own, applied to a spec, with certificate
// files in a folder: a.pem (a key, then CAs one and two), b.pem (CA three), k.pem (a key only) and
// leaf.pem (CA one).
class GatewayRuleFlagsTest : public ::testing::Test {
  protected:
    GatewayRuleFlagsTest() {
        dir_.Write("a.pem",
                   Cas().one.Own().keyPem + Cas().one.Own().certificatePem + Cas().two.Own().certificatePem);
        dir_.Write("b.pem", Cas().three.Own().certificatePem);
        dir_.Write("k.pem", Cas().one.Own().keyPem);
        dir_.Write("leaf.pem", Cas().one.Own().certificatePem);
    }

    struct Applied {
        std::optional<CliError> Refusal;
        std::string Spec;
    };

    Applied Apply(std::string_view spec, const std::vector<std::string>& words, bool changes = true) const {
        const GatewayRuleFlags flags(changes);
        auto command = Verb::Named("set", "Set.");
        flags.AddTo(*command);
        const auto parse = cmdline::Parser::Parse(*command, words);
        EXPECT_TRUE(parse.Errors().empty()) << parse.Errors().front().Message;
        json::Value value = json::Parse(spec);
        Applied applied;
        applied.Refusal = flags.Apply(parse, value, "g", dir_.Path());
        applied.Spec = Records::Compact(value);
        return applied;
    }

    TempDir dir_;
};

constexpr std::string_view kPartner =
    R"({"clientCertificate":{"mode":"required","authorities":[{"name":"partner","certificates":[]}]}})";

std::string PartnerRevoked(const std::string& revoked) {
    return R"({"clientCertificate":{"mode":"required","authorities":[{"name":"partner","certificates":[],"revoked":[)" +
           revoked + "]}]}}";
}

TEST_F(GatewayRuleFlagsTest, SetsWhatTheOptionsSay) {
    const std::string certificates =
        "[" + Q(Block(Cas().one)) + "," + Q(Block(Cas().two)) + "," + Q(Block(Cas().three)) + "]";
    const std::string fingerprint = Fingerprint(Cas().one);
    struct Case {
        const char* name;
        std::string spec;
        std::vector<std::string> words;
        std::string expected;
    };
    const Case cases[] = {
        {"an authority on a gateway without rules requires client certificates",
         "{}",
         {"--authority", "partner=a.pem,b.pem"},
         R"({"clientCertificate":{"mode":"required","authorities":[{"name":"partner","certificates":)" +
             certificates + "}]}}"},
        {"the mode is set before the authorities",
         "{}",
         {"--authority", "partner=b.pem", "--client-certificate", "optional"},
         R"({"clientCertificate":{"mode":"optional","authorities":[{"name":"partner","certificates":[)" +
             Q(Block(Cas().three)) + "]}]}}"},
        {"an authority again replaces its certificates and keeps its revoked list",
         R"({"clientCertificate":{"mode":"none","authorities":[{"name":"partner","certificates":["x"],"revoked":["r"]}]}})",
         {"--authority", "partner=b.pem"},
         R"({"clientCertificate":{"mode":"none","authorities":[{"name":"partner","certificates":[)" +
             Q(Block(Cas().three)) + R"(],"revoked":["r"]}]}})"},
        {"an empty mode changes nothing", "{}", {"--client-certificate", ""}, "{}"},
        {"removing keeps the mode, and an unknown name is ignored",
         std::string(kPartner),
         {"--remove-authority", "other,partner"},
         R"({"clientCertificate":{"mode":"required","authorities":[]}})"},
        {"removing creates nothing", R"({"a":1})", {"--remove-authority", "partner"}, R"({"a":1})"},
        {"a revocation is stored in lower case without colons, once",
         std::string(kPartner),
         {"--revoke-certificate", "partner=" + WithColons(Upper(fingerprint)), "partner=" + fingerprint},
         PartnerRevoked(Q(fingerprint))},
        {"a revocation by certificate file",
         std::string(kPartner),
         {"--revoke-certificate", "partner=leaf.pem"},
         PartnerRevoked(Q(fingerprint))},
        {"an unrevocation in upper case",
         PartnerRevoked(Q(fingerprint)),
         {"--unrevoke-certificate", "partner=" + Upper(fingerprint)},
         PartnerRevoked("")},
        {"an unrevocation of what was never revoked leaves an empty list",
         std::string(kPartner),
         {"--unrevoke-certificate", "partner=" + fingerprint},
         PartnerRevoked("")},
        {"revocations run before unrevocations",
         std::string(kPartner),
         {"--unrevoke-certificate", "partner=leaf.pem", "--revoke-certificate", "partner=" + fingerprint},
         PartnerRevoked("")},
        {"a limit in canonical form",
         "{}",
         {"--caller-limit", "600/60s"},
         R"({"callerLimit":{"permitLimit":600,"window":"1m"}})"},
        {"a set member keeps its place and other numbers their text",
         R"({"subscriptionLimit":{"permitLimit":1,"window":"1h"},"n":1.50})",
         {"--subscription-limit", "100/1h", "--caller-limit", "5/1s"},
         R"({"subscriptionLimit":{"permitLimit":100,"window":"1h"},"n":1.50,"callerLimit":{"permitLimit":5,"window":"1s"}})"},
        {"an empty limit with its removal is no conflict",
         R"({"callerLimit":{"permitLimit":1,"window":"1s"},"subscriptionLimit":{"permitLimit":1,"window":"1s"}})",
         {"--caller-limit", "", "--no-caller-limit", "--no-subscription-limit"},
         "{}"},
        {"a request size as typed, last",
         R"({"maxRequestSize":"1MB","b":2})",
         {"--max-request-size", "10mb"},
         R"({"b":2,"maxRequestSize":"10mb"})"},
        {"an empty request size removes it",
         R"({"maxRequestSize":"1MB","b":2})",
         {"--max-request-size", ""},
         R"({"b":2})"},
        {"upstream networks trimmed, last",
         R"({"a":1,"upstreams":{},"b":2})",
         {"--upstream-networks", " 10.0.0.0/8, 192.168.0.0/16"},
         R"({"a":1,"b":2,"upstreams":{"networks":["10.0.0.0/8","192.168.0.0/16"]}})"},
        {"empty upstream networks remove them",
         R"({"a":1,"upstreams":{},"b":2})",
         {"--upstream-networks", ""},
         R"({"a":1,"b":2})"},
        {"only commas give an empty list",
         "{}",
         {"--upstream-networks", " , ,"},
         R"({"upstreams":{"networks":[]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto applied = Apply(c.spec, c.words);
        EXPECT_EQ(applied.Refusal, std::nullopt) << applied.Refusal->Message;
        EXPECT_EQ(applied.Spec, c.expected);
    }
}

TEST_F(GatewayRuleFlagsTest, RefusesTheFirstWrongThing) {
    const auto usage = [](std::string message, std::optional<std::vector<std::string>> extra = std::nullopt,
                          std::optional<std::vector<Fix>> fixes = std::nullopt) {
        return CliError(ExitCodes::kUsage, std::move(message), std::move(extra), std::move(fixes));
    };
    const auto badAuthority = [&usage](const std::string& value) {
        return usage(
            "'" + value + "' isn't an --authority value: write it as NAME=CA.pem.", std::nullopt,
            std::vector<Fix>{{"Example:", "duvran gateway set g --authority partner=partner-ca.pem"}});
    };
    const auto badRevocation = [&usage](const std::string& value, const std::string& option) {
        return usage("'" + value + "' isn't a " + option +
                         " value: write it as AUTHORITY=leaf.pem or AUTHORITY=SHA256.",
                     std::nullopt,
                     std::vector<Fix>{{"Example:", "duvran gateway set g " + option + " partner=leaf.pem"}});
    };
    const auto badRate = [&usage](const std::string& value) {
        return usage("'" + value +
                     "' isn't a rate limit. Write the calls, a slash and the window, such as 600/1m.");
    };
    const auto badSize = [&usage](const std::string& value) {
        return usage(
            "'" + value +
            "' isn't a --max-request-size value: write a number of bytes with an optional unit, such as "
            "10MB.");
    };
    struct Case {
        const char* name;
        std::string spec;
        std::vector<std::string> words;
        CliError refusal;
    };
    const Case cases[] = {
        {"removals run before revocations",
         std::string(kPartner),
         {"--remove-authority", "partner", "--revoke-certificate", "partner=leaf.pem"},
         usage("Gateway 'g' has no authority 'partner'.", std::nullopt,
               std::vector<Fix>{
                   {"Add the authority with:", "duvran gateway set g --authority partner=CA.pem"}})},
        {"an authority set and removed",
         "{}",
         {"--authority", "partner=a.pem", "--remove-authority", "other,partner"},
         usage("Use --authority partner or --remove-authority partner, not both.")},
        {"a limit and its removal",
         "{}",
         {"--caller-limit", "1/1m", "--no-caller-limit"},
         usage("Use --caller-limit or --no-caller-limit, not both.")},
        {"a subscription limit and its removal",
         "{}",
         {"--subscription-limit", "1/1m", "--no-subscription-limit"},
         usage("Use --subscription-limit or --no-subscription-limit, not both.")},
        {"the mode before the limits",
         "{}",
         {"--client-certificate", "Required", "--caller-limit", "x"},
         usage("'Required' isn't a --client-certificate value: use none, optional or required.")},
        {"no file", "{}", {"--authority", "partner="}, badAuthority("partner=")},
        {"only commas for files", "{}", {"--authority", "partner=,"}, badAuthority("partner=,")},
        {"no name", "{}", {"--authority", "=a.pem"}, badAuthority("=a.pem")},
        {"no resource name", "{}", {"--authority", "Partner=a.pem"}, badAuthority("Partner=a.pem")},
        {"no equals sign", "{}", {"--authority", "a.pem"}, badAuthority("a.pem")},
        {"a missing file",
         "{}",
         {"--authority", "partner=a.pem,gone.pem"},
         usage("File 'gone.pem' of authority 'partner' doesn't exist.")},
        {"a key-only file",
         "{}",
         {"--authority", "partner=k.pem"},
         usage("File 'k.pem' of authority 'partner' has no PEM certificate.",
               std::vector<std::string>{"Use a PEM file that starts with -----BEGIN CERTIFICATE-----."})},
        {"a revocation without a certificate",
         std::string(kPartner),
         {"--revoke-certificate", "partner="},
         badRevocation("partner=", "--revoke-certificate")},
        {"an unrevocation without an authority",
         std::string(kPartner),
         {"--unrevoke-certificate", "=leaf.pem"},
         badRevocation("=leaf.pem", "--unrevoke-certificate")},
        {"a revocation of an unknown authority",
         std::string(kPartner),
         {"--revoke-certificate", "other=leaf.pem"},
         usage(
             "Gateway 'g' has no authority 'other'.", std::nullopt,
             std::vector<Fix>{{"Add the authority with:", "duvran gateway set g --authority other=CA.pem"}})},
        {"a revocation of neither fingerprint nor certificate",
         std::string(kPartner),
         {"--revoke-certificate", "partner=k.pem"},
         usage("'k.pem' isn't a SHA-256 fingerprint or a certificate file.")},
        {"a window under a second", "{}", {"--caller-limit", "600/500ms"}, badRate("600/500ms")},
        {"no calls", "{}", {"--subscription-limit", "0/1m"}, badRate("0/1m")},
        {"a unit it doesn't know", "{}", {"--max-request-size", "10TB"}, badSize("10TB")},
        {"zero bytes", "{}", {"--max-request-size", "0"}, badSize("0")},
        {"a fraction", "{}", {"--max-request-size", "1.5MB"}, badSize("1.5MB")},
        {"ten digits", "{}", {"--max-request-size", "1234567890"}, badSize("1234567890")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Apply(c.spec, c.words).Refusal, c.refusal);
    }
}

TEST_F(GatewayRuleFlagsTest, CreateHasNoChangeOptions) {
    const GatewayRuleFlags create(false);
    auto command = Verb::Named("create", "Create.");
    create.AddTo(*command);
    std::vector<std::string> names;
    for (const auto& option : command->Options()) names.emplace_back(option->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"--client-certificate", "--authority", "--caller-limit",
                                               "--subscription-limit", "--upstream-networks",
                                               "--max-request-size"}));

    const GatewayRuleFlags set(true);
    auto changes = Verb::Named("set", "Set.");
    set.AddTo(*changes);
    EXPECT_EQ(changes->Options().size(), 11u);

    // The options read alike on a command without the change options.
    json::Value spec = json::Parse("{}");
    const auto parse = cmdline::Parser::Parse(*command, {"--caller-limit", "1/1m"});
    EXPECT_EQ(create.Apply(parse, spec, "g", dir_.Path()), std::nullopt);
    EXPECT_EQ(Records::Compact(spec), R"({"callerLimit":{"permitLimit":1,"window":"1m"}})");
}

}  // namespace
}  // namespace duvran::cli
