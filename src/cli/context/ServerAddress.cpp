/*
 * Compares, names and rewrites server addresses from their parsed Url parts, without any network
 * call or name lookup. Same reads both texts through TryRead before it compares them.
 * LeavesKeyUnencrypted rests on IsThisMachine, which sorts a host into address or name first,
 * since the two are matched by different rules.
 */
#include "cli/context/ServerAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// "/api//" becomes "/api" and "/" becomes empty, so a bare host equals one with a slash. The
// result views the caller's text.
std::string_view WithoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

bool IsLoopbackAddress(std::string_view host) {
    while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
    while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
    // The inet functions need a terminated string, which a view doesn't promise.
    const std::string text(host);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    // The shorthand forms too ("127.1"), as the connection reads them.
    in_addr v4{};
    if (::inet_aton(text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

bool IsAddress(std::string_view host) {
    if (host.starts_with('[')) return true;
    in_addr v4{};
    return ::inet_aton(std::string(host).c_str(), &v4) == 1;
}

}  // namespace

std::optional<Url> ServerAddress::TryRead(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return Url::ReadHttp(*text);
}

bool ServerAddress::Same(std::optional<std::string_view> a, std::optional<std::string_view> b) {
    if (!a || !b) return false;
    auto first = TryRead(a);
    auto second = TryRead(b);
    // Without two readable addresses there are no parts to compare, so the texts must match
    // exactly.
    if (!first || !second) return *a == *b;
    return first->Scheme == second->Scheme && first->Host == second->Host &&
           first->EffectivePort() == second->EffectivePort() &&
           WithoutTrailingSlashes(first->Path) == WithoutTrailingSlashes(second->Path);
}

std::string ServerAddress::ContextName(const Url& url) {
    if (!url.Port) return url.Host;
    return url.Host + ":" + std::to_string(*url.Port);
}

bool ServerAddress::IsThisMachine(const Url& url) {
    if (!IsAddress(url.Host)) {
        constexpr std::string_view kLocal = "localhost";
        const std::string_view host = url.Host;
        if (text::EqualsIgnoreCase(host, kLocal)) return true;
        constexpr std::string_view kLocalName = ".localhost";
        // A longer host has at least 10 characters, the length of ".localhost", so the subtraction
        // can't wrap below zero.
        return host.size() > kLocal.size() &&
               text::EqualsIgnoreCase(host.substr(host.size() - kLocalName.size()), kLocalName);
    }
    return IsLoopbackAddress(url.Host);
}

bool ServerAddress::LeavesKeyUnencrypted(const Url& url) {
    return url.Scheme == "http" && !IsThisMachine(url);
}

std::string ServerAddress::UnencryptedSentence(std::string_view server) {
    return "The API key travels to " + std::string(server) +
           " unencrypted, so anyone between this machine and the server can read it.";
}

std::string ServerAddress::Encrypted(const Url& url) {
    std::string address = "https://" + url.Host;
    if (url.Port) address += ":" + std::to_string(*url.Port);
    address += WithoutTrailingSlashes(url.Path);
    return address;
}

}  // namespace duvran::cli
