/*
 * Chooses the proxy for a request from environment-style settings. FromVariables wraps a map as a
 * lookup for FromEnvironment, which settles name order and fallbacks once; For then only reads the
 * stored strings. It gives "" when no proxy is set, when the host is loopback, or when an entry of
 * noProxy matches, checked in that order. Hosts are compared as text, with no name resolution.
 */
#include "platform/http/Proxies.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "platform/http/Headers.h"

namespace duvran::http {
namespace {

std::string_view WithoutBrackets(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && EqualsIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

// One NO_PROXY entry against a host: an address matches itself; a name matches itself and every
// name under it; a leading "." or "*." only says "names under"; a port after the host is ignored.
bool Matches(std::string_view entry, std::string_view host) {
    // "[::1]:8080" becomes "::1". Without brackets, exactly one colon means a port follows; two or
    // more mean an IPv6 address, which stays whole.
    if (entry.starts_with('[')) {
        auto close = entry.find(']');
        entry = close == std::string_view::npos ? entry : entry.substr(1, close - 1);
    } else if (std::count(entry.begin(), entry.end(), ':') == 1) {
        entry = entry.substr(0, entry.find(':'));
    }
    if (entry.starts_with("*.")) entry.remove_prefix(1);
    if (entry.starts_with('.')) entry.remove_prefix(1);
    // An entry such as ":8080" is empty by now. It must not reach the suffix test, where it would
    // match a host ending in ".".
    if (entry.empty()) return false;
    if (EqualsIgnoringCase(entry, host)) return true;
    // A dot must stand right before the suffix: for "example.com", "api.example.com" has one at
    // index 3 and matches, while "notexample.com" has a "t" at index 2 and does not.
    return host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.' &&
           EndsWithIgnoringCase(host, entry);
}

}  // namespace

ProxySettings ProxySettings::FromVariables(const std::map<std::string, std::string, std::less<>>& variables) {
    return FromEnvironment([&variables](std::string_view name) {
        auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

ProxySettings ProxySettings::FromEnvironment(
    const std::function<std::optional<std::string>(std::string_view)>& lookup) {
    auto first = [&](std::initializer_list<std::string_view> names) -> std::string {
        for (auto name : names) {
            auto value = lookup(name);
            if (value && !value->empty()) return *value;
        }
        return {};
    };
    auto gateway = lookup("GATEWAY_INTERFACE");
    bool underWebServer = gateway && !gateway->empty();

    ProxySettings settings;
    std::string all = first({"all_proxy", "ALL_PROXY"});
    settings.https = first({"https_proxy", "HTTPS_PROXY"});
    if (settings.https.empty()) settings.https = all;
    // Under a web server only HTTP_PROXY is passed over; all_proxy and ALL_PROXY still fill in
    // below.
    settings.http = underWebServer ? first({"http_proxy"}) : first({"http_proxy", "HTTP_PROXY"});
    if (settings.http.empty()) settings.http = all;
    settings.noProxy = first({"no_proxy", "NO_PROXY"});
    return settings;
}

std::string ProxySettings::For(std::string_view scheme, std::string_view host) const {
    const std::string& proxy = EqualsIgnoringCase(scheme, "https") ? https : http;
    if (proxy.empty() || IsLoopbackHost(host)) return {};
    std::string_view bare = WithoutBrackets(host);
    std::string_view list = noProxy;
    while (!list.empty()) {
        auto comma = list.find(',');
        std::string_view entry = TrimBlanks(list.substr(0, comma));
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        if (entry == "*" || Matches(entry, bare)) return {};
    }
    return proxy;
}

bool IsLoopbackHost(std::string_view host) {
    host = WithoutBrackets(host);
    if (EqualsIgnoringCase(host, "localhost") || EndsWithIgnoringCase(host, ".localhost")) return true;
    // inet_pton needs a NUL-terminated string, which a view does not promise.
    std::string text(host);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

}  // namespace duvran::http
