// Which proxy a request goes through, decided from the run's snapshot of the environment (never from
// the live environment, so a test or a command sees exactly the variables it was given).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::http {

struct ProxySettings {
    std::string http;     // proxy for http addresses, "" for none
    std::string https;    // proxy for https addresses, "" for none
    std::string noProxy;  // comma-separated hosts and domains reached directly; "*" for all

    // Reads https_proxy/HTTPS_PROXY, http_proxy/HTTP_PROXY, all_proxy/ALL_PROXY and no_proxy/NO_PROXY
    // (the lower-case name first; a variable set to "" counts as unset). `lookup` answers a
    // variable's value from the snapshot. HTTP_PROXY is not read when GATEWAY_INTERFACE is set: under
    // a web server a client's "Proxy:" request header arrives as HTTP_PROXY.
    static ProxySettings FromEnvironment(
        const std::function<std::optional<std::string>(std::string_view)>& lookup);
    // The same from a snapshot of the variables by name.
    static ProxySettings FromVariables(const std::map<std::string, std::string, std::less<>>& variables);

    // The proxy for a request to this scheme ("http" or "https") and host, or "" for a direct
    // connection. Loopback hosts are never proxied.
    std::string For(std::string_view scheme, std::string_view host) const;
};

// localhost (and names under .localhost), 127.0.0.0/8 and ::1, with or without IPv6 brackets.
bool IsLoopbackHost(std::string_view host);

}  // namespace duvran::http
