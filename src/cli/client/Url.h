// Absolute URLs as the program compares, keys and shows server addresses: scheme and host in lower
// case, the scheme's default port dropped, an IPv6 host in brackets, the path with its "." and ".."
// steps resolved. User information is read but never part of a key, an origin or a shown address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct Url {
    std::string Scheme;                   // lower case
    std::string Host;                     // lower case; an IPv6 address in brackets
    std::optional<int> Port;              // none when omitted or the scheme's default
    std::string Path;                     // "/" at least; dot segments resolved, otherwise as written
    std::optional<std::string> Query;     // after '?', without it
    std::optional<std::string> Fragment;  // after '#', without it
    bool HasUserInfo = false;

    // "scheme://[user@]host[:port][/path][?query][#fragment]" with any scheme; none for anything
    // else (a relative reference, a text without "//", an empty or malformed host, a bad port).
    static std::optional<Url> Parse(std::string_view text);
    // Parse, for the schemes "http" and "https" only.
    static std::optional<Url> ReadHttp(std::string_view text);

    // Whether a reference begins with a scheme (a letter, then letters, digits, '+', '-' or '.', then
    // ':'), so that it names its own address rather than one relative to the server's.
    static bool HasScheme(std::string_view reference);

    // 80 for http, 443 for https; none for other schemes.
    static std::optional<int> DefaultPort(std::string_view scheme);
    // The port a connection uses: the written one, else the scheme's default (none when neither).
    std::optional<int> EffectivePort() const;

    // "scheme://host[:port]": where a request goes, and so who may see what it carries.
    std::string Origin() const;
    // The origin and the path without every trailing '/'; query and fragment left out.
    std::string WithoutQuery() const;

    // The address as written, less any user name and password, so that a message never shows them.
    // A text without "scheme://" loses what stands before an '@' in its first part.
    static std::string ForDisplay(std::string_view address);

    friend bool operator==(const Url&, const Url&) = default;
};

}  // namespace duvran::cli
