/*
 * Checks how proxy settings are read from environment variables and how one proxy is then picked
 * for a request. The variables come from a map through a lookup callback rather than from the
 * process's own environment. Choosing works on a settings value alone: the scheme selects the
 * proxy, and an empty string means a direct connection.
 */
#include "platform/http/Proxies.h"

#include <gtest/gtest.h>

#include <map>

namespace duvran::http {
namespace {

ProxySettings From(const std::map<std::string, std::string, std::less<>>& environment) {
    return ProxySettings::FromEnvironment([&](std::string_view name) -> std::optional<std::string> {
        // The transparent std::less<> lets find take the string_view as it is. An absent name
        // gives nullopt and a variable set to nothing gives an empty string, so the two cases stay
        // apart up to FromEnvironment.
        auto found = environment.find(name);
        if (found == environment.end()) return std::nullopt;
        return found->second;
    });
}

TEST(Proxies, ReadFromTheSnapshot) {
    struct Case {
        const char* name;
        std::map<std::string, std::string, std::less<>> environment;
        std::string http;
        std::string https;
        std::string noProxy;
    };
    const Case cases[] = {
        {"none", {}, "", "", ""},
        {"lower case wins",
         {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}},
         "",
         "http://a:1",
         ""},
        {"upper case alone",
         {{"HTTPS_PROXY", "http://b:1"}, {"HTTP_PROXY", "http://c:1"}},
         "http://c:1",
         "http://b:1",
         ""},
        {"empty counts as unset", {{"https_proxy", ""}, {"HTTPS_PROXY", "http://b:1"}}, "", "http://b:1", ""},
        {"all for both",
         {{"ALL_PROXY", "socks5://s:1"}, {"http_proxy", "http://h:1"}},
         "http://h:1",
         "socks5://s:1",
         ""},
        {"under a web server HTTP_PROXY is a request header",
         {{"HTTP_PROXY", "http://evil:1"}, {"GATEWAY_INTERFACE", "CGI/1.1"}},
         "",
         "",
         ""},
        {"no proxy", {{"no_proxy", ".corp"}, {"NO_PROXY", "x"}}, "", "", ".corp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxySettings settings = From(c.environment);
        EXPECT_EQ(settings.http, c.http);
        EXPECT_EQ(settings.https, c.https);
        EXPECT_EQ(settings.noProxy, c.noProxy);
    }
}

TEST(Proxies, ChosenPerSchemeAndHost) {
    ProxySettings settings{"http://hp:3128", "http://sp:3128",
                           "corp.example, .internal,10.1.2.3, [fd00::1], host:8080"};
    struct Case {
        const char* scheme;
        const char* host;
        const char* proxy;
    };
    // An entry covers the host itself and its subdomains in any letter case: hub.CORP.example
    // matches corp.example, but notcorp.example does not, as the match must begin at a label. A
    // leading dot still covers the bare name, and the port in host:8080 is no bar to plain host.
    // localhost and 127.x.x.x go direct though no entry names them.
    const Case cases[] = {
        {"https", "hub.example.com", "http://sp:3128"},
        {"http", "hub.example.com", "http://hp:3128"},
        {"HTTPS", "hub.example.com", "http://sp:3128"},
        {"https", "corp.example", ""},
        {"https", "hub.CORP.example", ""},
        {"https", "notcorp.example", "http://sp:3128"},
        {"https", "a.internal", ""},
        {"https", "internal", ""},
        {"https", "10.1.2.3", ""},
        {"https", "10.1.2.4", "http://sp:3128"},
        {"https", "[fd00::1]", ""},
        {"https", "host", ""},
        {"https", "localhost", ""},
        {"https", "api.localhost", ""},
        {"https", "127.0.0.1", ""},
        {"https", "127.8.9.10", ""},
        {"https", "[::1]", ""},
        {"https", "128.0.0.1", "http://sp:3128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + "://" + c.host);
        EXPECT_EQ(settings.For(c.scheme, c.host), c.proxy);
    }
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Blanks around the star are ignored.
    EXPECT_EQ((ProxySettings{"http://hp:1", "http://sp:1", " * "}).For("https", "hub.example.com"), "");
    EXPECT_EQ((ProxySettings{}).For("https", "hub.example.com"), "");
}

}  // namespace
}  // namespace duvran::http
