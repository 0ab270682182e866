#include "cli/client/Url.h"

#include <gtest/gtest.h>

namespace duvran::cli {
namespace {

TEST(Url, ReadsAndNormalises) {
    struct Case {
        const char* text;
        const char* origin;  // nullptr: not read
        const char* withoutQuery;
    };
    const Case cases[] = {
        {"https://Hub.Example.COM:443/", "https://hub.example.com", "https://hub.example.com"},
        {"HTTP://hub:80", "http://hub", "http://hub"},
        {"http://hub:8080/a/b/?q=1#f", "http://hub:8080", "http://hub:8080/a/b"},
        {"https://hub:80/", "https://hub:80", "https://hub:80"},
        {"https://user:pw@hub/x", "https://hub", "https://hub/x"},
        {"https://[::1]:8443/", "https://[::1]:8443", "https://[::1]:8443"},
        {"https://[FE80::1]/", "https://[fe80::1]", "https://[fe80::1]"},
        {"https://hub/a/./b/../c", "https://hub", "https://hub/a/c"},
        {"https://hub:/", "https://hub", "https://hub"},
        {"ftp://files.example.com/x", "ftp://files.example.com", "ftp://files.example.com/x"},
        {"hub.example.com", nullptr, nullptr},
        {"hub.example.com:443", nullptr, nullptr},
        {"/api/v1", nullptr, nullptr},
        {"https://", nullptr, nullptr},
        {"https://hub:99999/", nullptr, nullptr},
        {"https://hub:8x/", nullptr, nullptr},
        {"https://hub name/", nullptr, nullptr},
        {"https://[::1/", nullptr, nullptr},
        {"https://hub/\n", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::Parse(c.text);
        if (!c.origin) {
            EXPECT_FALSE(url.has_value());
            continue;
        }
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->Origin(), c.origin);
        EXPECT_EQ(url->WithoutQuery(), c.withoutQuery);
    }
    EXPECT_FALSE(Url::ReadHttp("ftp://files.example.com/x").has_value());
    EXPECT_EQ(Url::ReadHttp("https://h")->EffectivePort(), 443);
    EXPECT_TRUE(Url::Parse("https://u@h")->HasUserInfo);
}

TEST(Url, ForDisplayDropsUserInformationOnly) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"https://user:secret@hub.example.com:8443/x?y=z@w", "https://hub.example.com:8443/x?y=z@w"},
        {"https://a@b@hub/", "https://hub/"},
        {"https://hub/path@x", "https://hub/path@x"},
        {"HTTPS://Hub.Example.com/", "HTTPS://Hub.Example.com/"},
        {"user:secret@hub:8080", "hub:8080"},
        {"not a url", "not a url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Url::ForDisplay(c.text), c.shown);
    }
}

}  // namespace
}  // namespace duvran::cli
