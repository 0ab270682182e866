/*
 * Splits an absolute address into normalised parts and builds origins and keys from them. Parse
 * checks and cuts from the left: scheme, then authority, then what follows, from which it takes
 * the fragment, the query and last the path. ReadHttp narrows Parse to two schemes, and Origin and
 * WithoutQuery join the stored parts, so spellings that differ only in host case or a written
 * default port give the same text. HasScheme and ForDisplay read the raw text without Parse, so
 * they also work on addresses that Parse refuses.
 */
#include "cli/client/Url.h"

#include <vector>

#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

bool IsSchemeCharacter(char c) {
    return text::IsAsciiLetter(c) || text::IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
}

// Unreserved, percent-encoded and sub-delimiter characters; bytes beyond ASCII pass (an
// internationalised name, which the connection turns into its ASCII form).
bool IsHostCharacter(char c) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (text::IsAsciiLetter(c) || text::IsAsciiDigit(c)) return true;
    return std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}

bool IsIpv6Character(char c) {
    return text::IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// The "." and ".." steps of a path resolved as a reference is resolved against its base.
std::string RemoveDotSegments(std::string_view path) {
    std::vector<std::string_view> kept;
    bool rooted = !path.empty() && path.front() == '/';
    std::string_view rest = rooted ? path.substr(1) : path;
    bool endsInDirectory = false;
    while (true) {
        std::size_t slash = rest.find('/');
        std::string_view segment = rest.substr(0, slash);
        bool last = slash == std::string_view::npos;
        if (segment == ".") {
            endsInDirectory = last;
        } else if (segment == "..") {
            if (!kept.empty()) kept.pop_back();
            endsInDirectory = last;
        } else {
            kept.push_back(segment);
            endsInDirectory = false;
        }
        if (last) break;
        rest.remove_prefix(slash + 1);
    }
    std::string result = rooted ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result += '/';
        result += kept[i];
    }
    // A path that ends in a dot step names a directory: "/a/b/../c/." keeps "a" and "c" and
    // becomes "/a/c/".
    if (endsInDirectory && !result.empty() && result.back() != '/') result += '/';
    return result;
}

std::string WithoutTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

std::optional<Url> Url::Parse(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below
        // without this cast.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) return std::nullopt;
    }
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !text::IsAsciiLetter(text[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        if (!IsSchemeCharacter(text[i])) return std::nullopt;
    }
    if (text.substr(colon + 1, 2) != "//") return std::nullopt;

    Url url;
    url.Scheme = text::AsciiLower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 3);
    std::size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

    // The last '@' ends the user information, so one inside a password does not become part of the
    // host. Only its presence is recorded, yet that flag still counts when two Urls are compared.
    std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        url.HasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host;
    std::string_view port;
    bool hasPort = false;
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        // No closing bracket, or nothing between the brackets, is malformed.
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        for (char c : authority.substr(1, close - 1)) {
            if (!IsIpv6Character(c)) return std::nullopt;
        }
        host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            hasPort = true;
            port = after.substr(1);
        }
    } else {
        // A host character is never ':', so a second colon, as in "a:1:2", leaves "a:1" as the
        // host and is refused below.
        std::size_t portColon = authority.rfind(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) {
            hasPort = true;
            port = authority.substr(portColon + 1);
        }
        for (char c : host) {
            if (!IsHostCharacter(c)) return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    url.Host = text::AsciiLower(host);
    // A colon with nothing after it counts as no port.
    if (hasPort && !port.empty()) {
        // Five digits at most keep the value within 99999, so the sum cannot overflow before the
        // range check.
        if (port.size() > 5) return std::nullopt;
        int value = 0;
        for (char c : port) {
            if (!text::IsAsciiDigit(c)) return std::nullopt;
            value = value * 10 + (c - '0');
        }
        if (value > 65535) return std::nullopt;
        // A scheme without a default compares unequal to any number, so its port is kept.
        if (value != DefaultPort(url.Scheme)) url.Port = value;
    }

    // The fragment is cut first because a '?' after '#' belongs to it: "/a#b?c" has the fragment
    // "b?c" and no query.
    std::size_t fragmentAt = rest.find('#');
    if (fragmentAt != std::string_view::npos) {
        url.Fragment = std::string(rest.substr(fragmentAt + 1));
        rest = rest.substr(0, fragmentAt);
    }
    std::size_t queryAt = rest.find('?');
    if (queryAt != std::string_view::npos) {
        url.Query = std::string(rest.substr(queryAt + 1));
        rest = rest.substr(0, queryAt);
    }
    url.Path = rest.empty() ? "/" : RemoveDotSegments(rest);
    if (url.Path.empty()) url.Path = "/";
    return url;
}

std::optional<Url> Url::ReadHttp(std::string_view text) {
    auto url = Parse(text);
    if (!url || (url->Scheme != "http" && url->Scheme != "https")) return std::nullopt;
    return url;
}

// No "//" is needed, so "mailto:x" has a scheme; "a/b:c" has none, as the '/' comes before the
// colon.
bool Url::HasScheme(std::string_view reference) {
    if (reference.empty() || !text::IsAsciiLetter(reference[0])) return false;
    for (char c : reference.substr(1)) {
        if (c == ':') return true;
        if (!IsSchemeCharacter(c)) return false;
    }
    return false;
}

std::optional<int> Url::DefaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return std::nullopt;
}

std::optional<int> Url::EffectivePort() const {
    return Port ? Port : DefaultPort(Scheme);
}

std::string Url::Origin() const {
    std::string origin = Scheme + "://" + Host;
    if (Port) origin += ":" + std::to_string(*Port);
    return origin;
}

std::string Url::WithoutQuery() const {
    return WithoutTrailingSlashes(Origin() + Path);
}

std::string Url::ForDisplay(std::string_view address) {
    std::size_t start = 0;
    std::size_t separator = address.find("://");
    if (separator != std::string_view::npos) start = separator + 3;
    std::size_t end = address.find_first_of("/?#", start);
    std::size_t at = address.substr(start, end == std::string_view::npos ? end : end - start).rfind('@');
    if (at == std::string_view::npos) return std::string(address);
    std::string shown(address.substr(0, start));
    shown += address.substr(start + at + 1);
    return shown;
}

}  // namespace duvran::cli
