// Integration sources on the disk as the Camel launcher will take them: whether a file is a route
// file (which makes its folder an integration directory), the text of a file when its role
// depends on it, whether a jar is an archive, and the texts that are resource documents of ours
// rather than routes. A text larger than the bound counts as absent, and its file is judged by its
// name; a file that is there but can't be read is the user's refusal (exit 8), never absent text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"

namespace duvran::cli {

struct SourceTexts {
    // Files larger than this are judged by their name alone.
    static constexpr std::int64_t kMostTextBytes = 4 * 1024 * 1024;

    // What a route file's judgement found: an XML file larger than the bound whose name leaves it
    // open can't be told either way.
    enum class Judged { No, Yes, TooLarge };

    // Whether the file is a Camel route file; its text is read only where its name leaves it open.
    // A file that can't be read, and one that can't be told (TooLargeToJudge), is refused (exit 8)
    // naming it as `shown` (else its path).
    static bool IsRouteFile(const std::string& path, std::optional<std::string_view> shown = std::nullopt);
    // The same, with a file that can't be told given back rather than refused, so that a folder
    // whose other file is a route file is one whatever that file holds.
    static Judged JudgeRouteFile(const std::string& path,
                                 std::optional<std::string_view> shown = std::nullopt);
    // "Can't tell whether '<shown>' is a Camel route file: it's larger than 4 MiB.", exit 8, with
    // the name that makes it one.
    static CliError TooLargeToJudge(std::string_view shown);
    // The text when the role of the file's name depends on it, or when `forKinds` and the name
    // makes it a Java source, a kamelet or a properties file; else none.
    static std::optional<std::string> TextOf(const std::string& path, bool forKinds);
    // The file as UTF-8 text (a byte-order mark honoured); none when it is larger than the bound
    // or is no longer there. Any other failure (no access, no regular file) is the user's refusal
    // naming it as `shown` (CliException, exit 8).
    static std::optional<std::string> ReadText(const std::string& path,
                                               std::optional<std::string_view> shown = std::nullopt);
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
