/*
 * Checks which texts of a connection's settings may hold placeholders, and how ConnectionOptions
 * and UpstreamAuth survive being read from JSON and written again. The placeholder test builds its
 * values directly, while the others go through DuvranJson, mostly reading leniently and writing
 * strictly so that the output shows only declared members.
 */
#include <gtest/gtest.h>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/ConnectionOptions.h"
#include "contracts/records/UpstreamAuth.h"

namespace duvran::contracts {
namespace {

// The texts come back in a fixed order, the certificate's before the password that follows it in
// the initializer. A certificate that names an issuer contributes nothing, so the last case yields
// only "{{pw}}".
TEST(UpstreamSettings, PlaceholderTexts) {
    struct Case {
        const char* name;
        std::optional<ConnectionOptions> connection;
        std::vector<std::string> texts;
    } cases[] = {
        {"no connection", std::nullopt, {}},
        {"nothing set", ConnectionOptions{}, {}},
        {"all three",
         ConnectionOptions{
             {}, {}, "{{gzip}}", {}, {}, ClientCertificateSource{"{{cert}}", {}, {}}, "{{pw}}", {}, {}},
         {"{{gzip}}", "{{cert}}", "{{pw}}"}},
        {"issued certificate has no text",
         ConnectionOptions{{}, {}, {}, {}, {}, ClientCertificateSource{{}, "platform", {}}, "{{pw}}", {}, {}},
         {"{{pw}}"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpstreamSettings::PlaceholderTexts(c.connection), c.texts);
    }
}

TEST(ConnectionOptions, RoundTrip) {
    EXPECT_EQ(DuvranJson::Write(ConnectionOptions{}, DuvranJson::Strict), "{}");
    EXPECT_EQ(DuvranJson::Read<ConnectionOptions>("{}", DuvranJson::Strict), ConnectionOptions{});

    // "useProxy" comes last of the known members here but is written first: output follows a fixed
    // member order, not the order of the input. "zz" is skipped, and 90 minutes is written as
    // "1h30m" again.
    auto read = DuvranJson::Read<ConnectionOptions>(
        R"({"connectTimeout":"1h30m","clientCertificate":{"issuedBy":"platform"},"useProxy":false,"zz":1})",
        DuvranJson::Lenient);
    EXPECT_EQ(read.connectTimeout, std::chrono::minutes(90));
    EXPECT_TRUE(read.clientCertificate->Issued());
    EXPECT_EQ(DuvranJson::Write(read, DuvranJson::Strict),
              R"({"useProxy":false,"connectTimeout":"1h30m","clientCertificate":{"issuedBy":"platform"}})");
    // A duration has to be text; a bare 90 carries no unit and is refused even leniently.
    EXPECT_THROW(DuvranJson::Read<ConnectionOptions>(R"({"connectTimeout":90})", DuvranJson::Lenient),
                 json::JsonError);
    EXPECT_THROW(DuvranJson::Read<ConnectionOptions>(R"({"clientCertificate":5})", DuvranJson::Lenient),
                 json::JsonError);
}

TEST(UpstreamAuth, NullParameterValuesStay) {
    auto auth = DuvranJson::Read<UpstreamAuth>(
        R"({"type":"basic","parameters":{"username":"{{u}}","password":null}})", DuvranJson::Lenient);
    ASSERT_TRUE(auth.parameters);
    // Find gives a pointer to an optional value. A non-null pointer says the name is present, and
    // the empty optional behind it says its value was null, so both checks are needed to tell a
    // null password from a missing one.
    ASSERT_NE(auth.parameters->Find("password"), nullptr);
    EXPECT_FALSE(*auth.parameters->Find("password"));
    EXPECT_FALSE(auth.additionalParameters);
    EXPECT_EQ(DuvranJson::Write(auth, DuvranJson::Strict),
              R"({"type":"basic","parameters":{"username":"{{u}}","password":null}})");
}

}  // namespace
}  // namespace duvran::contracts
