// How server addresses are compared, named, judged for sending a key, and made encrypted.
#include "cli/context/ServerAddress.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(ServerAddress, Same) {
    // Either address may be missing. A missing one is the same as nothing, not even as another
    // missing one, so two contexts without an address never match.
    struct Case {
        std::optional<std::string_view> a;
        std::optional<std::string_view> b;
        bool same;
    };
    // The host's case, a default port, slashes at the end, the user part, the query and the
    // fragment don't count; scheme, other ports and the path's case do. Without a scheme nothing
    // is evened out: "hub.ex" and "hub.ex/" differ.
    const Case cases[] = {
        {"https://Hub.EX:443/", "https://hub.ex", true},
        {"HTTPS://hub.ex/api//", "https://hub.ex/api", true},
        {"http://hub.ex:80", "http://hub.ex/", true},
        {"https://user:pw@hub.ex/?q=1#f", "https://hub.ex", true},
        {"http://hub.ex", "https://hub.ex", false},
        {"https://hub.ex:8443", "https://hub.ex", false},
        {"https://hub.ex/API", "https://hub.ex/api", false},
        {"hub.ex", "hub.ex", true},
        {"hub.ex", "hub.ex/", false},
        {"hub.ex", "https://hub.ex", false},
        {std::nullopt, "https://hub.ex", false},
        {std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a.value_or("(none)")) + " / " + std::string(c.b.value_or("(none)")));
        EXPECT_EQ(ServerAddress::Same(c.a, c.b), c.same);
        // The answer mustn't depend on which address comes first.
        EXPECT_EQ(ServerAddress::Same(c.b, c.a), c.same);
    }
}

TEST(ServerAddress, ContextNameAndEncryptedForm) {
    struct Case {
        const char* address;
        const char* name;
        const char* encrypted;
    };
    const Case cases[] = {
        {"https://Hub.EX:443/", "hub.ex", "https://hub.ex"},
        {"https://hub.ex:8443/api/", "hub.ex:8443", "https://hub.ex:8443/api"},
        {"http://hub.ex/", "hub.ex", "https://hub.ex"},
        {"http://hub.ex:8080/api/?q=1#f", "hub.ex:8080", "https://hub.ex:8080/api"},
        {"http://hub.ex:443/", "hub.ex:443", "https://hub.ex:443"},
        {"http://user:pw@[::2]:81/", "[::2]:81", "https://[::2]:81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto url = ServerAddress::TryRead(c.address);
        // Stops the test before an empty result is dereferenced.
        ASSERT_TRUE(url);
        EXPECT_EQ(ServerAddress::ContextName(*url), c.name);
        EXPECT_EQ(ServerAddress::Encrypted(*url), c.encrypted);
    }
    EXPECT_FALSE(ServerAddress::TryRead("ftp://hub.ex"));
    EXPECT_FALSE(ServerAddress::TryRead(std::nullopt));
}

TEST(ServerAddress, ThisMachineAndUnencryptedKeys) {
    struct Case {
        const char* address;
        bool thisMachine;
        bool unencrypted;
    };
    const Case cases[] = {
        {"http://localhost:8080", true, false},     {"http://LOCALHOST", true, false},
        {"http://hub.localhost", true, false},      {"http://hub.Localhost.", false, true},
        {"http://localhost.hub", false, true},      {"http://127.0.0.1:5000", true, false},
        {"http://127.9.8.7", true, false},          {"http://[::1]:5000", true, false},
        {"http://[::ffff:127.0.0.1]", false, true}, {"http://128.0.0.1", false, true},
        {"http://10.0.0.1", false, true},           {"http://hub.ex", false, true},
        {"https://hub.ex", false, false},           {"https://localhost", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        auto url = Url::Parse(c.address);
        ASSERT_TRUE(url);
        EXPECT_EQ(ServerAddress::IsThisMachine(*url), c.thisMachine);
        // A key counts as unencrypted only if both hold: the scheme is http and the host isn't
        // this machine.
        EXPECT_EQ(ServerAddress::LeavesKeyUnencrypted(*url), c.unencrypted);
    }
    EXPECT_EQ(
        ServerAddress::UnencryptedSentence("http://hub.ex"),
        "The API key travels to http://hub.ex unencrypted, so anyone between this machine and the server "
        "can read it.");
}

}  // namespace
}  // namespace duvran::cli
