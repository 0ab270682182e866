/*
 * Judges from a file's name, and from its text where the name isn't enough, whether it is a Camel
 * route file. JudgeRouteFile reads through ReadSource, rules out platform documents, tries the
 * name as written and then, for an unloadable one, with its extension in lower case. IsRouteFile
 * turns an undecided answer into a refusal. TextOf and ReadText share the same reader, so the size
 * bound and the treatment of unreadable files are the same for them.
 */
#include "cli/documents/SourceTexts.h"

#include "cli/base/UserFiles.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::CamelFileRole;
using contracts::CamelSourceFiles;

constexpr std::string_view kXmlRouteEnding = ".camel.xml";

std::string_view NameOf(std::string_view path) {
    return CamelSourceFiles::FileName(path);
}

struct SourceText {
    std::optional<std::string> Text;
    bool TooLarge = false;
};

SourceText ReadSource(const std::string& path, std::optional<std::string_view> shown) {
    try {
        auto bytes =
            files::ReadRegularFileWithin(path, static_cast<std::size_t>(SourceTexts::kMostTextBytes));
        // No bytes means the file is past the bound. The flag keeps that apart from a file that is
        // gone, as both come back without text.
        if (!bytes) return {std::nullopt, true};
        return {files::DecodeText(std::move(*bytes)), false};
    } catch (const files::FileError& failure) {
        // Only a file that went since it was listed has no text; one that is there but can't be
        // read is never taken for one without routes.
        if (failure.failure.kind == files::FileFailure::Kind::NotFound) return {};
        throw CliException(UserFiles::Unreadable(shown.value_or(path), path, failure.failure));
    }
}

// A name judged without its text, which is past the bound: the route names are route files, and
// an XML name that only its root could make one can't be told.
SourceTexts::Judged ByNameAlone(std::string_view name) {
    // The ending is matched in the case given: "orders.camel.xml" is Yes, while "Orders.Camel.XML"
    // gets there only once JudgeRouteFile has lowered it.
    if (SourceTexts::IsRouteNamed(name, std::nullopt) || name.ends_with(kXmlRouteEnding))
        return SourceTexts::Judged::Yes;
    const auto extension = CamelSourceFiles::LastExtension(name);
    return extension && *extension == "xml" ? SourceTexts::Judged::TooLarge : SourceTexts::Judged::No;
}

}  // namespace

bool SourceTexts::IsRouteFile(const std::string& path, std::optional<std::string_view> shown) {
    const Judged judged = JudgeRouteFile(path, shown);
    if (judged == Judged::TooLarge) throw CliException(TooLargeToJudge(shown.value_or(path)));
    return judged == Judged::Yes;
}

SourceTexts::Judged SourceTexts::JudgeRouteFile(const std::string& path,
                                                std::optional<std::string_view> shown) {
    const std::string_view name = NameOf(path);
    // An empty SourceText here means the text wasn't read, which looks the same as a file that is
    // gone; the later read for unloadable names covers both.
    SourceText read = DependsOnText(name) ? ReadSource(path, shown) : SourceText{};
    // Comes before the name tests so that a platform document is no route file even under a route
    // name.
    if (read.Text && IsPlatformDocument(*read.Text)) return Judged::No;
    if (read.TooLarge) {
        // A No isn't final here, since the name may still turn out to be a route name in lower
        // case.
        if (const Judged judged = ByNameAlone(name); judged != Judged::No) return judged;
    } else if (IsRouteNamed(name, read.Text)) {
        return Judged::Yes;
    }
    // Only names the launcher can't load as written get the second look; for the others the first
    // judgement stands.
    if (CamelSourceFiles::RoleOf(name) != CamelFileRole::Unloadable) return Judged::No;
    // Orders.YAML at the top of a directory: judged as the name the launcher would need.
    if (!read.Text && !read.TooLarge) read = ReadSource(path, shown);
    // Asked again because the text may have been read only just now.
    if (read.Text && IsPlatformDocument(*read.Text)) return Judged::No;
    const std::string lowered = LowerCaseExtension(name);
    if (read.TooLarge) return ByNameAlone(lowered);
    return IsRouteNamed(lowered, read.Text) ? Judged::Yes : Judged::No;
}

CliError SourceTexts::TooLargeToJudge(std::string_view shown) {
    const std::string_view name = NameOf(shown);
    // Only the last extension is replaced, so "orders.xml" is suggested as "orders.camel.xml".
    const std::size_t dot = name.rfind('.');
    const std::string renamed = std::string(name.substr(0, dot)) + std::string(kXmlRouteEnding);
    return CliError(
        ExitCodes::kBadInput,
        "Can't tell whether '" + std::string(shown) + "' is a Camel route file: it's larger than 4 MiB.",
        std::vector<std::string>{"Rename it to '" + renamed +
                                 "' if it holds routes, or move it out of the folder."});
}

std::optional<std::string> SourceTexts::TextOf(const std::string& path, bool forKinds) {
    const std::string_view name = NameOf(path);
    bool wanted = DependsOnText(name);
    // A caller that wants kinds also gets texts whose role the name alone already settles.
    if (!wanted && forKinds) {
        const CamelFileRole role = CamelSourceFiles::RoleOf(name);
        wanted = role == CamelFileRole::Java || role == CamelFileRole::Kamelet ||
                 role == CamelFileRole::Properties;
    }
    return wanted ? ReadText(path) : std::nullopt;
}

std::optional<std::string> SourceTexts::ReadText(const std::string& path,
                                                 std::optional<std::string_view> shown) {
    return ReadSource(path, shown).Text;
}

bool SourceTexts::IsZip(const std::string& path) {
    return UserFiles::Read(path, std::nullopt, [&] {
        files::RegularFile file(path, files::RegularFile::Access::Read);
        char head[2];
        std::size_t have = 0;
        // One read may bring fewer bytes than asked for, so it goes on until both are there. A
        // file that ends before that is no archive.
        while (have < sizeof head) {
            const std::size_t count = file.Read(head + have, sizeof head - have);
            if (count == 0) return false;
            have += count;
        }
        return head[0] == 'P' && head[1] == 'K';
    });
}

bool SourceTexts::IsPlatformDocument(std::string_view text) {
    constexpr std::string_view kKey = "apiVersion:";
    // Each pass moves to one past the line's end, so the last line leaves `at` beyond the size and
    // ends the loop, even when no LF closes it.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The key must stand in the first column; an indented one belongs to something nested and
        // doesn't count.
        if (!line.starts_with(kKey)) continue;
        std::string_view value = text::Trim(line.substr(kKey.size()));
        const std::size_t first = value.find_first_not_of("\"'");
        // An empty value or one of quotes alone has no first character, and the substr below would
        // throw on npos.
        if (first == std::string_view::npos) continue;
        // Turns "duvran/v1" in quotes into the bare text. Only its beginning is compared, so a
        // comment after the value does no harm.
        value = value.substr(first, value.find_last_not_of("\"'") - first + 1);
        if (value.starts_with("duvran/")) return true;
    }
    return false;
}

bool SourceTexts::DependsOnText(std::string_view name) {
    // Probes the name with no text, a sample YAML route and a sample XML root. If the role
    // changes, or the YAML sample draws an advisory, the real text has to be read.
    const CamelFileRole alone = CamelSourceFiles::RoleOf(name);
    return alone != CamelSourceFiles::RoleOf(name, "- route:") ||
           alone != CamelSourceFiles::RoleOf(name, "<routes/>") ||
           CamelSourceFiles::Advisory(name, "- route:").has_value();
}

bool SourceTexts::IsRouteNamed(std::string_view name, std::optional<std::string_view> text) {
    const std::string_view written = text.value_or(std::string_view{});
    const CamelFileRole role = CamelSourceFiles::RoleOf(name, written);
    // A name that draws an advisory counts as a route file too, whatever its role.
    return role == CamelFileRole::Route || role == CamelFileRole::Java ||
           CamelSourceFiles::Advisory(name, written).has_value() || CamelSourceFiles::HasYamlRouteName(name);
}

std::string SourceTexts::LowerCaseExtension(std::string_view name) {
    // Searching from the front catches double extensions: "Orders.Camel.YAML" becomes
    // "Orders.camel.yaml", with the stem's case kept.
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, dot)) + text::ToLowerInvariant(name.substr(dot));
}

}  // namespace duvran::cli
