// Integration sources on the disk as the Camel launcher will take them: whether a file is a route
// file (which makes its folder an integration directory), the text of a file when its role
// depends on it, whether a jar is an archive, and the texts that are resource documents of ours
// rather than routes. Text that can't be read or is too large counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace duvran::cli {

struct SourceTexts {
    // Files larger than this are judged by their name alone.
    static constexpr std::int64_t kMostTextBytes = 4 * 1024 * 1024;

    // Whether the file is a Camel route file; its text is read only where its name leaves it open.
    static bool IsRouteFile(const std::string& path);
    // The text when the role of the file's name depends on it, or when `forKinds` and the name
    // makes it a Java source, a kamelet or a properties file; else none.
    static std::optional<std::string> TextOf(const std::string& path, bool forKinds);
    // The file as UTF-8 text (a byte-order mark honoured); none when it is larger than the bound
    // or can't be read.
    static std::optional<std::string> ReadText(const std::string& path);
    // Whether the file begins with "PK". A file that can't be opened is the user's refusal (exit 8).
    static bool IsZip(const std::string& path);
    // Whether a line begins with "apiVersion:" whose value, unquoted, begins with "duvran/".
    static bool IsPlatformDocument(std::string_view text);

    static bool DependsOnText(std::string_view name);
    static bool IsRouteNamed(std::string_view name, std::optional<std::string_view> text);
    // The name with everything from its first "." in lower case.
    static std::string LowerCaseExtension(std::string_view name);
};

}  // namespace duvran::cli
