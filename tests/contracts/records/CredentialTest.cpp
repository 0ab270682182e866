/*
 * Covers the two JSON shapes of a client certificate source, plain text or an object naming an
 * issuer, together with the exact messages for refused input. It then checks that a Credential
 * writes only the members it has, and how a subscription's credential is recognised as issued. The
 * certificate's form is chosen by which members are set, so reading and writing are tested as a
 * pair.
 */
#include <gtest/gtest.h>

#include "contracts/grammars/Wording.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/records/ClientCertificateSource.h"
#include "contracts/records/Credential.h"

namespace duvran::contracts {
namespace {

// These messages are compared in full, so any change of wording has to be made here as well.
constexpr std::string_view kNotTextOrObject =
    "A client certificate is a secret's placeholder, or an object naming the authority that issues it in "
    "'issuedBy'.";
constexpr std::string_view kNoIssuedBy =
    "A client certificate written as an object names the authority that issues it in 'issuedBy': platform, "
    "or a "
    "certificate authority of the installation.";

// Member names match without regard to case under both option sets, unlike the records that are
// matched exactly when strict. When a name is repeated the last one wins, so issuers "a" then "b"
// leave "b". Empty text still counts as the text form and is written back as "".
TEST(ClientCertificateSource, Reads) {
    struct Case {
        const char* json;
        ClientCertificateSource source;
        const char* written;
    } cases[] = {
        {R"("")", {"", {}, {}}, R"("")"},
        {R"("{{cert}}")", {"{{cert}}", {}, {}}, R"("{{cert}}")"},
        {R"({"issuedBy":"platform"})", {{}, "platform", {}}, R"({"issuedBy":"platform"})"},
        {R"({"ISSUEDBY":"ca","Name":"n"})", {{}, "ca", "n"}, R"({"issuedBy":"ca","name":"n"})"},
        {R"({"issuedBy":"ca","name":null})", {{}, "ca", {}}, R"({"issuedBy":"ca"})"},
        {R"({"issuedBy":"a","issuedBy":"b"})", {{}, "b", {}}, R"({"issuedBy":"b"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        for (JsonOptions options : {DuvranJson::Strict, DuvranJson::Lenient}) {
            auto source = DuvranJson::Read<ClientCertificateSource>(c.json, options);
            EXPECT_EQ(source, c.source);
            // Whether a source counts as issued rests on the presence of issuedBy alone, not on
            // which issuer it names.
            EXPECT_EQ(source.Issued(), c.source.issuedBy.has_value());
            EXPECT_EQ(DuvranJson::Write(source, options), c.written);
        }
    }
}

// The object form needs a non-null issuedBy once all members are read: "a" followed by null ends
// as null and is refused like a missing one. An unexpected member or a value that isn't text gets
// a message of its own.
TEST(ClientCertificateSource, Refusals) {
    struct Case {
        const char* json;
        std::string_view message;
    } cases[] = {
        {"5", kNotTextOrObject},
        {"true", kNotTextOrObject},
        {"[]", kNotTextOrObject},
        {"{}", kNoIssuedBy},
        {R"({"name":"x"})", kNoIssuedBy},
        {R"({"issuedBy":null,"name":"x"})", kNoIssuedBy},
        {R"({"issuedBy":"a","issuedBy":null})", kNoIssuedBy},
        {R"({"issuedBy":"platform","value":"x"})",
         "A client certificate an authority issues has 'issuedBy' and 'name', not 'value'."},
        {R"({"issuedBy":7})", "Member 'issuedBy' of a client certificate must be text."},
        {R"({"issuedBy":"a","NAME":[]})", "Member 'name' of a client certificate must be text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            DuvranJson::Read<ClientCertificateSource>(c.json, DuvranJson::Lenient);
            // Records the failure without leaving the loop, so one input that is wrongly accepted
            // doesn't hide the results of the later cases.
            ADD_FAILURE() << "read";
        } catch (const json::JsonError& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

// With both forms filled in, the text wins and the issuer and name are not written. With nothing
// set the object form is used, and its null issuedBy is written out rather than omitted.
TEST(ClientCertificateSource, WritesTheTextFirst) {
    EXPECT_EQ(DuvranJson::Write(ClientCertificateSource{"s", "platform", "n"}, DuvranJson::Strict), R"("s")");
    EXPECT_EQ(DuvranJson::Write(ClientCertificateSource{}, DuvranJson::Strict), R"({"issuedBy":null})");
}

TEST(Credential, WrittenWithItsPresentMembersOnly) {
    Credential oidc{{}, {}, {}, OidcCredential{"https://id.example", "api", {}}, {}, {}, {}, {}};
    EXPECT_EQ(DuvranJson::Write(oidc, DuvranJson::Strict),
              R"({"oidc":{"issuer":"https://id.example","audience":"api"}})");

    auto read = DuvranJson::Read<Credential>(R"({"oidc":{"issuer":"i","audience":"a","scope":"s"}})",
                                             DuvranJson::Lenient);
    // The lenient read keeps "scope" as extra data, and the strict write then leaves it out.
    EXPECT_EQ(read.oidc->extra, (json::Value::Object{{"scope", json::Value::String("s")}}));
    EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict), R"({"oidc":{"issuer":"i","audience":"a"}})");
}

TEST(SubscriptionTypes, HasIssuedSecret) {
    // The presence of issuedAt decides, not its value: a default timestamp is enough, while a
    // credential with only a secret hash doesn't count as issued.
    Credential issued;
    issued.issuedAt = DateTimeOffset{};
    struct Case {
        const char* name;
        std::optional<Credential> credential;
        bool issued;
    } cases[] = {
        {"no credential", std::nullopt, false},
        {"not issued", Credential{Secret("hash"), {}, {}, {}, {}, {}, {}, {}}, false},
        {"issued", issued, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubscriptionTypes::HasIssuedSecret(c.credential), c.issued);
    }
}

}  // namespace
}  // namespace duvran::contracts
