#include "cli/documents/SourceTexts.h"

#include "cli/base/UserFiles.h"
#include "contracts/sources/CamelSourceFiles.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::CamelFileRole;
using contracts::CamelSourceFiles;

std::string_view NameOf(std::string_view path) {
    return CamelSourceFiles::FileName(path);
}

}  // namespace

bool SourceTexts::IsRouteFile(const std::string& path) {
    const std::string_view name = NameOf(path);
    const std::optional<std::string> text = DependsOnText(name) ? ReadText(path) : std::nullopt;
    if (text && IsPlatformDocument(*text)) return false;
    if (IsRouteNamed(name, text)) return true;
    if (CamelSourceFiles::RoleOf(name) != CamelFileRole::Unloadable) return false;
    // Orders.YAML at the top of a directory: judged as the name the launcher would need.
    const std::optional<std::string> again = text ? text : ReadText(path);
    if (again && IsPlatformDocument(*again)) return false;
    return IsRouteNamed(LowerCaseExtension(name), again);
}

std::optional<std::string> SourceTexts::TextOf(const std::string& path, bool forKinds) {
    const std::string_view name = NameOf(path);
    bool wanted = DependsOnText(name);
    if (!wanted && forKinds) {
        const CamelFileRole role = CamelSourceFiles::RoleOf(name);
        wanted = role == CamelFileRole::Java || role == CamelFileRole::Kamelet ||
                 role == CamelFileRole::Properties;
    }
    return wanted ? ReadText(path) : std::nullopt;
}

std::optional<std::string> SourceTexts::ReadText(const std::string& path) {
    // Anything but a regular file is read as no text here; the walk refuses it by name.
    try {
        return files::DecodeText(files::ReadRegularFile(path, static_cast<std::size_t>(kMostTextBytes)));
    } catch (const files::FileError&) {
        return std::nullopt;
    }
}

bool SourceTexts::IsZip(const std::string& path) {
    return UserFiles::Read(path, std::nullopt, [&] {
        files::RegularFile file(path, files::RegularFile::Access::Read);
        char head[2];
        std::size_t have = 0;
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
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(kKey)) continue;
        std::string_view value = text::Trim(line.substr(kKey.size()));
        const std::size_t first = value.find_first_not_of("\"'");
        if (first == std::string_view::npos) continue;
        value = value.substr(first, value.find_last_not_of("\"'") - first + 1);
        if (value.starts_with("duvran/")) return true;
    }
    return false;
}

bool SourceTexts::DependsOnText(std::string_view name) {
    const CamelFileRole alone = CamelSourceFiles::RoleOf(name);
    return alone != CamelSourceFiles::RoleOf(name, "- route:") ||
           alone != CamelSourceFiles::RoleOf(name, "<routes/>") ||
           CamelSourceFiles::Advisory(name, "- route:").has_value();
}

bool SourceTexts::IsRouteNamed(std::string_view name, std::optional<std::string_view> text) {
    const std::string_view written = text.value_or(std::string_view{});
    const CamelFileRole role = CamelSourceFiles::RoleOf(name, written);
    return role == CamelFileRole::Route || role == CamelFileRole::Java ||
           CamelSourceFiles::Advisory(name, written).has_value() || CamelSourceFiles::HasYamlRouteName(name);
}

std::string SourceTexts::LowerCaseExtension(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::string(name);
    return std::string(name.substr(0, dot)) + text::ToLowerInvariant(name.substr(dot));
}

}  // namespace duvran::cli
