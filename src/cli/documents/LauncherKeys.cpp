/*
 * Finds which Camel version an integration asks for and matches it with the offered ones.
 * DeclaredCamelVersion asks application.properties first and turns to the manifest only when that
 * gives nothing; the declaration it returns records its file and line. Offered later uses that
 * file name to choose between an exact match and resolving a range. The manifest is taken from the
 * source's fields, while the properties are read from disk on each call.
 */
#include "cli/documents/LauncherKeys.h"

#include <algorithm>
#include <limits>

#include "cli/base/UserFiles.h"
#include "contracts/sources/CamelVersionRange.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kProperties = "application.properties";

}  // namespace

std::optional<std::string> LauncherKeys::ManifestCamelVersion(const IntegrationSource& source) {
    if (!source.Manifest || !source.Manifest->IsObject()) return std::nullopt;
    const json::Value* value = source.Manifest->AsObject().Find("camelVersion");
    if (value == nullptr || value->IsNull() || value->IsUndefined()) return std::nullopt;
    std::string text = value->IsString() ? value->AsString() : json::Write(*value);
    if (text.empty()) return std::nullopt;
    return text;
}

// The whole upload path has to match, so "sub/application.properties" isn't found. The pointer
// leads into source.Files and is good only while that vector is left alone.
const SourceFile* LauncherKeys::PropertiesFile(const IntegrationSource& source) {
    auto found = std::find_if(source.Files.begin(), source.Files.end(),
                              [](const SourceFile& file) { return file.Path == kProperties; });
    return found == source.Files.end() ? nullptr : &*found;
}

std::optional<std::vector<contracts::PropertyEntry>> LauncherKeys::Entries(const IntegrationSource& source) {
    const SourceFile* file = PropertiesFile(source);
    if (file == nullptr) return std::nullopt;
    return contracts::PropertiesText::Read(
        UserFiles::ReadRegularText(file->LocalPath, UserFiles::Encoding::Latin1));
}

std::optional<CamelVersionDeclaration> LauncherKeys::PropertiesCamelVersion(
    const std::vector<contracts::PropertyEntry>& entries) {
    auto last = std::find_if(entries.rbegin(), entries.rend(), [](const contracts::PropertyEntry& entry) {
        return entry.Key == kCamelVersionKey;
    });
    if (last == entries.rend()) return std::nullopt;
    // A view into the entry; the returned declaration copies it, so it can outlive the entries.
    const std::string_view value = text::Trim(last->Value);
    if (value.empty()) return std::nullopt;
    return CamelVersionDeclaration{std::string(value), std::string(kProperties), last->Line};
}

std::optional<CamelVersionDeclaration> LauncherKeys::DeclaredCamelVersion(const IntegrationSource& source) {
    if (auto entries = Entries(source)) {
        if (auto declared = PropertiesCamelVersion(*entries)) return declared;
    }
    if (auto version = ManifestCamelVersion(source)) {
        // Offered compares this file name with application.properties to choose its rule, so the
        // text matters beyond messages.
        return CamelVersionDeclaration{std::move(*version), "integration.yaml",
                                       LineOf(source.ManifestText, "camelVersion:")};
    }
    return std::nullopt;
}

std::optional<std::string> LauncherKeys::ExactCamelVersion(const IntegrationSource& source) {
    auto declared = DeclaredCamelVersion(source);
    if (!declared || contracts::CamelVersionRange::IsRange(declared->Version)) return std::nullopt;
    // The move is written out because a member of a local isn't moved on return by itself.
    return std::move(declared->Version);
}

std::optional<std::string> LauncherKeys::RangeRefusal(const contracts::PropertyEntry& entry) {
    if (entry.Key != kCamelVersionKey) return std::nullopt;
    const std::string_view value = text::Trim(entry.Value);
    if (!contracts::CamelVersionRange::IsRange(value)) return std::nullopt;
    return contracts::CamelVersionRange::Refusal(value);
}

std::vector<std::string> LauncherKeys::VersionsOf(const contracts::CamelLines& lines) {
    std::vector<std::string> versions;
    if (!lines.lines) return versions;
    versions.reserve(lines.lines->size());
    for (const contracts::CamelLine& line : contracts::Present(*lines.lines)) {
        // A line without a version is skipped, so the result can be shorter than the list and its
        // positions don't match.
        if (line.version) versions.push_back(*line.version);
    }
    return versions;
}

std::optional<std::string> LauncherKeys::Offered(const contracts::CamelLines& lines,
                                                 const CamelVersionDeclaration& declared) {
    const std::vector<std::string> offered = VersionsOf(lines);
    // The launcher key has to equal an offered version letter for letter. With 4.8.1 and 4.8.3
    // offered, "4.8.x" from application.properties gives none, while from integration.yaml it
    // resolves to 4.8.3.
    if (declared.File == kProperties) {
        if (std::find(offered.begin(), offered.end(), declared.Version) == offered.end()) return std::nullopt;
        return declared.Version;
    }
    return contracts::CamelVersionRange::Resolve(offered, declared.Version);
}

std::int32_t LauncherKeys::LineOf(const std::optional<std::string>& text, std::string_view key) {
    return text ? LineIn(*text, key) : 1;
}

// Matches the key anywhere in a line, not only at its start. In "name: a\nproject: b" the first
// pass covers positions 0 to 6, the second starts at 8 and finds "project:", so the answer is 2.
std::int32_t LauncherKeys::LineIn(std::string_view text, std::string_view key) {
    std::int64_t line = 1;
    // With <=, an empty text still gets one pass. On the last line end is the text's size, so the
    // next start lies past it and the loop stops.
    for (std::size_t at = 0; at <= text.size(); ++line) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(at, end - at).find(key) != std::string_view::npos) {
            // Counted in 64 bits and capped, so a huge text can't turn into a negative line
            // number.
            return static_cast<std::int32_t>(
                std::min<std::int64_t>(line, std::numeric_limits<std::int32_t>::max()));
        }
        at = end + 1;
    }
    return 1;
}

}  // namespace duvran::cli
