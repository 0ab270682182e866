/*
 * Decides what the Camel launcher makes of each file in an integration directory, and words the
 * advice and refusals that follow from it. RoleOf is the centre: it goes by the name first, and
 * looks at the text only for XML and YAML. The skip test comes before any look at the extension,
 * here and in the other methods that judge a name. Nothing is opened here; callers pass in paths
 * and text. FileName and YamlNameCamelLoads split only at '/', so the methods that word messages
 * normalise the path first.
 */
#include "contracts/sources/CamelSourceFiles.h"

#include <algorithm>

#include "contracts/sources/IgnoringCase.h"
#include "contracts/sources/XmlRootElement.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

using sources::EndingIgnoreCase;
using sources::EndsWithIgnoreCase;
using sources::StartsWithIgnoreCase;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The file name of a path that may still use '\' as its separator.
std::string_view NameOf(std::string_view path) {
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool HasDirectory(std::string_view path) {
    return path.find_first_of("/\\") != std::string_view::npos;
}

// Repeated marks are all removed, since one left in front would hide the first character from the
// checks that follow.
std::string_view WithoutByteOrderMarks(std::string_view text) {
    while (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    return text;
}

// An absent extension matches nothing, and case counts: "YAML" is not "yaml".
bool Is(std::optional<std::string_view> extension, std::string_view expected) {
    return extension && *extension == expected;
}

}  // namespace

std::string CamelSourceFiles::Normalise(std::string_view path) {
    std::string out(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string_view CamelSourceFiles::FileName(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Everything after the first dot: "a.camel.yaml" gives "camel.yaml", where LastExtension gives
// "yaml". A name ending in its only dot gives an empty extension, not none.
std::optional<std::string_view> CamelSourceFiles::FirstExtension(std::string_view name) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return name.substr(dot + 1);
}

std::optional<std::string_view> CamelSourceFiles::LastExtension(std::string_view name) {
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    return name.substr(dot + 1);
}

// The order of the tests matters: the manifest and kamelets also end in "yaml" and must be settled
// before the general YAML test, and skipped names before any extension counts.
CamelFileRole CamelSourceFiles::RoleOf(std::string_view path, std::string_view text) {
    if (path == "integration.yaml") return CamelFileRole::Manifest;  // only at the top of the directory
    std::string_view name = NameOf(path);
    if (IsSkipped(name)) return CamelFileRole::Other;
    auto first = FirstExtension(name);
    auto last = LastExtension(name);
    if (Is(first, "kamelet.yaml")) return CamelFileRole::Kamelet;
    if (Is(last, "xml")) return HasRouteRoot(text) ? CamelFileRole::Route : CamelFileRole::Other;
    if (Is(last, "yaml")) {
        // a.yaml and a.camel.yaml can be route files; a.b.yaml and anything .yml never are.
        bool routeName = Is(first, "yaml") || Is(first, "camel.yaml");
        return routeName && HasRouteMarker(text) ? CamelFileRole::Route : CamelFileRole::Other;
    }
    if (Is(last, "java")) return CamelFileRole::Java;
    // Only a source at the top is unloadable: "Hello.JAVA" is, while "lib/Hello.JAVA" is Other.
    if (IsOtherCaseSource(last)) return HasDirectory(path) ? CamelFileRole::Other : CamelFileRole::Unloadable;
    if (name.ends_with(".properties")) return CamelFileRole::Properties;
    if (name.ends_with(".jar")) return CamelFileRole::Jar;
    return CamelFileRole::Other;
}

bool CamelSourceFiles::IsSkipped(std::string_view fileName) {
    // Names without a dot and hidden files are skipped, so the code after this test can rely on an
    // extension and a non-empty stem.
    if (fileName.find('.') == std::string_view::npos || fileName.starts_with('.')) return true;
    if (text::EqualsIgnoreCase(fileName, "pom.xml") || text::EqualsIgnoreCase(fileName, "build.gradle"))
        return true;
    static constexpr std::array<std::string_view, 7> kExactNames = {
        "NOTICE.txt",       "LICENSE.txt",        "compose.yml",        "compose.yaml",
        "camel-runner.jar", "docker-compose.yml", "docker-compose.yaml"};
    // Unlike the two build files above, these names match only in this exact case.
    if (std::find(kExactNames.begin(), kExactNames.end(), fileName) != kExactNames.end()) return true;
    static constexpr std::array<std::string_view, 7> kSkippedEndings = {
        ".sh", ".groovy", ".pem", ".crt", ".key", ".jkube.yaml", ".jkube.yml"};
    for (auto ending : kSkippedEndings) {
        if (fileName.ends_with(ending)) return true;
    }
    return StartsWithIgnoreCase(fileName, "README");
}

std::optional<std::string> CamelSourceFiles::RouteEnding(std::string_view fileName) {
    // The first ending that matches wins, so the order of RouteEndings matters where one ending is
    // the tail of another.
    for (auto ending : RouteEndings) {
        std::string_view own = EndingIgnoreCase(fileName, ending);
        if (!own.empty()) return std::string(own);
    }
    return std::nullopt;
}

bool CamelSourceFiles::IsYaml(std::string_view path) {
    auto last = LastExtension(NameOf(path));
    return Is(last, "yaml") || Is(last, "yml");
}

bool CamelSourceFiles::HasYamlRouteName(std::string_view path) {
    return NameOf(path).ends_with(".camel.yaml");
}

// Ignores the directory, unlike RoleOf: "lib/Hello.JAVA" gives true here, because the question is
// what happens when the file is named to the launcher itself.
bool CamelSourceFiles::FailsWhenNamed(std::string_view path) {
    std::string_view name = NameOf(path);
    return !IsSkipped(name) && IsOtherCaseSource(LastExtension(name));
}

std::optional<std::string> CamelSourceFiles::KameletName(std::string_view path) {
    std::string_view name = NameOf(path);
    if (IsSkipped(name) || !Is(FirstExtension(name), "kamelet.yaml")) return std::nullopt;
    // The first extension is the whole tail here, so the cut leaves a name without dots:
    // "my-source.kamelet.yaml" gives "my-source".
    return std::string(name.substr(0, name.size() - std::string_view(".kamelet.yaml").size()));
}

std::vector<std::string> CamelSourceFiles::PropertyFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> files;
    for (const auto& path : paths) {
        // Files in subdirectories are left out, and so is application.properties itself.
        if (HasDirectory(path) || path == "application.properties") continue;
        if (RoleOf(path) != CamelFileRole::Properties || !IsReadInTheRunProfile(path)) continue;
        files.push_back(path);
    }
    // Ordinal order does not depend on the locale, so the same files give the same list
    // everywhere. Sorting also brings duplicates together, which the removal below needs.
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return text::CompareOrdinal(a, b) < 0; });
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

std::optional<std::string> CamelSourceFiles::Advisory(std::string_view path, std::string_view text) {
    std::string p = Normalise(path);
    std::string_view name = FileName(p);
    bool skipped = IsSkipped(name);
    CamelFileRole role = RoleOf(p, text);
    auto first = FirstExtension(name);
    auto last = LastExtension(name);
    // A route marker alone gave this file the Route role; the shape of its top level is checked
    // only here, so the role stays Route although an advisory is given.
    if (!skipped && role == CamelFileRole::Route && Is(last, "yaml") && IsTopLevelMappingButAPipe(text)) {
        return "Camel loads no route from '" + p +
               "': its top-level node is a mapping, which camel run skips with 'Unsupported top-level YAML "
               "node'. "
               "A route file is a list of route definitions, each starting with '- '.";
    }
    // From here on only files that would be kept as plain resources matter, and the rest of the
    // method finds those that look like misnamed routes.
    if (skipped || role != CamelFileRole::Other) return std::nullopt;
    if (EndsWithIgnoreCase(name, ".kamelet.yaml")) return std::nullopt;
    // The name ".camel.yml" is enough by itself; other YAML names need a route marker too, so an
    // ordinary data file such as "values.yml" draws no advice.
    bool loadsNoRoute =
        name.ends_with(".camel.yml") || (Is(last, "yml") && HasRouteMarker(text)) ||
        (Is(last, "yaml") && !Is(first, "yaml") && !Is(first, "camel.yaml") && HasRouteMarker(text));
    if (!loadsNoRoute) return std::nullopt;
    return "Camel loads no route from '" + p +
           "', so the build keeps it as a resource. If it has a route, rename it to '" +
           YamlNameCamelLoads(p) + "'.";
}

std::string CamelSourceFiles::UnloadableRefusal(std::string_view path) {
    std::string p = Normalise(path);
    std::string_view name = FileName(p);
    std::string_view extension = LastExtension(name).value_or("");
    // YAML needs the full renaming, since extra dots in the stem also keep it from loading. For
    // other sources only the last extension is lowered: "My.File.JAVA" becomes "My.File.java".
    std::string renamed = text::EqualsIgnoreCase(extension, "yaml")
                              ? YamlNameCamelLoads(p)
                              : p.substr(0, p.size() - extension.size()) + text::ToLowerInvariant(extension);
    return "'" + p +
           "' has an extension Camel has no loader for: camel run fails on it with 'Cannot find "
           "RoutesBuilderLoader in "
           "classpath supporting file extension: " +
           std::string(FirstExtension(name).value_or("")) + "'. Rename it to '" + renamed + "'.";
}

std::string CamelSourceFiles::MultipleDocumentsRefusal(std::string_view path, std::size_t documents) {
    return Normalise(path) + " has " + std::to_string(documents) +
           " YAML documents, and Camel reads one YAML document per route file (expected a single document in "
           "the "
           "stream). Split it into one file per document.";
}

// Dots in the stem become dashes while the directory stays as it is: "v1.2/a.b.yml" gives
// "v1.2/a-b.yaml", and "a.b.camel.yml" gives "a-b.camel.yaml".
std::string CamelSourceFiles::YamlNameCamelLoads(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::string_view directory =
        slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string_view stem;
    std::string_view ending;
    if (EndsWithIgnoreCase(name, ".camel.yaml") || EndsWithIgnoreCase(name, ".camel.yml")) {
        constexpr std::string_view kCamel = ".camel.";
        // Walks back from the end to the last ".camel.", which the test above guarantees is there.
        // For "a.camel.yml" it starts at 4 and stops at 1, leaving the stem "a".
        std::size_t at = name.size() - kCamel.size();
        while (at > 0 && !text::EqualsIgnoreCase(name.substr(at, kCamel.size()), kCamel)) --at;
        stem = name.substr(0, at);
        ending = ".camel.yaml";
    } else {
        stem = name.substr(0, name.rfind('.'));
        ending = ".yaml";
    }
    std::string out(directory);
    // A dot left in the stem would start the first extension too early: "a.b.yaml" has "b.yaml",
    // which RoleOf does not take for a route.
    for (char c : stem) out += c == '.' ? '-' : c;
    out += ending;
    return out;
}

bool CamelSourceFiles::IsOtherCaseSource(std::optional<std::string_view> extension) {
    if (!extension) return false;
    return std::any_of(SourceExtensions.begin(), SourceExtensions.end(), [&](std::string_view source) {
        // The exact spelling is excluded, since that is the one with a loader.
        return source != *extension && text::EqualsIgnoreCase(source, *extension);
    });
}

bool CamelSourceFiles::IsReadInTheRunProfile(std::string_view fileName) {
    // A base name short enough cannot start with "application-", so the prefix alone decides.
    std::string_view base = fileName.substr(0, fileName.find('.'));
    // "application-prod.properties" is not read, "application-dev.properties" is, and names
    // without the prefix always are.
    return !base.starts_with("application-") || base == "application-dev";
}

bool CamelSourceFiles::IsTopLevelMappingButAPipe(std::string_view text) {
    text = WithoutByteOrderMarks(text);
    // Returns the line at the position and moves the position past its line feed. After the last
    // line it stands at size() + 1, which ends the loops below; at size() itself the line is
    // empty.
    auto lineAt = [&](std::size_t& at) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        while (line.ends_with('\r')) line.remove_suffix(1);
        return line;
    };
    std::optional<std::string_view> content;
    for (std::size_t at = 0; at <= text.size();) {
        std::string_view line = lineAt(at);
        std::string_view trimmed = text::Trim(line);
        // Blank lines, comments, document markers and directives say nothing about the top-level
        // node, so the first line that remains decides.
        if (trimmed.empty() || trimmed.front() == '#' || line.starts_with("---") || line.starts_with('%'))
            continue;
        content = trimmed;
        break;
    }
    if (!content || content->front() == '-' || content->front() == '[' ||
        content->find(':') == std::string_view::npos) {
        return false;  // no content, a sequence, a flow sequence or a scalar
    }
    // Camel's YAML loader also takes these mappings: a Pipe, the KameletBinding it was called
    // before, and an Integration (its spec.flows).
    static constexpr std::string_view kLoadedKinds[] = {"Pipe", "KameletBinding", "Integration"};
    bool camelApi = false;
    bool loadedKind = false;
    // Looks at the lines from the start again, as the two keys may come in either order, and stops
    // once both are found. One without the other does not exempt the mapping.
    for (std::size_t at = 0; at <= text.size() && !(camelApi && loadedKind);) {
        std::string_view line = lineAt(at);
        // A prefix test, so "camel.apache.org/v1alpha1" counts as well.
        if (auto api = TopLevelValue(line, "apiVersion"); api && api->starts_with("camel.apache.org/v1")) {
            camelApi = true;
        }
        if (auto kind = TopLevelValue(line, "kind")) {
            if (std::find(std::begin(kLoadedKinds), std::end(kLoadedKinds), *kind) != std::end(kLoadedKinds))
                loadedKind = true;
        }
    }
    return !(camelApi && loadedKind);
}

std::optional<std::string_view> CamelSourceFiles::TopLevelValue(std::string_view line, std::string_view key) {
    // The key must start the line and be followed directly by a colon, so an indented "kind:" of a
    // nested mapping does not match.
    if (!line.starts_with(key) || line.substr(key.size(), 1) != ":") return std::nullopt;
    std::string_view value = line.substr(key.size() + 1);
    // Drops a trailing comment and then the quotes: a line with kind: "Pipe" # note gives Pipe.
    value = text::Trim(value.substr(0, value.find(" #")));
    std::size_t start = value.find_first_not_of("\"'");
    if (start == std::string_view::npos) return std::string_view{};
    return value.substr(start, value.find_last_not_of("\"'") - start + 1);
}

bool CamelSourceFiles::HasRouteMarker(std::string_view text) {
    if (text.empty()) return false;
    // A plain text search, not a parse: a marker inside a comment or a quoted string counts too.
    return std::any_of(RouteMarkers.begin(), RouteMarkers.end(),
                       [&](std::string_view marker) { return text.find(marker) != std::string_view::npos; });
}

bool CamelSourceFiles::HasRouteRoot(std::string_view text) {
    if (text.empty()) return false;
    // Byte order marks are removed before the root element is looked for; text without a
    // recognisable root is no route.
    auto root = XmlRootLocalName(WithoutByteOrderMarks(text));
    return root && std::find(RouteRoots.begin(), RouteRoots.end(), *root) != RouteRoots.end();
}

}  // namespace duvran::contracts
