// The line each member and list element of a YAML document stands on, by its JSON Pointer, so
// that a fault found in the document's JSON form can be shown at a line of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {

struct MemberLines {
    // JSON Pointer paths (RFC 6901) relative to the root, such as "/metadata/name" or "/spec/steps/0",
    // to lines from 1 within the text the map was made from. The root itself has no entry.
    using Map = std::unordered_map<std::string, std::int64_t>;

    // The map of the first document of a text; empty when the text has none or isn't YAML.
    static Map OfDocument(std::string_view text);
    // The map of an integration.yaml in the shape of its flattened manifest: its top mapping, or the
    // spec of an integration document. Empty when the text gives no such mapping.
    static Map OfManifest(std::string_view text);
    static Map Of(const yaml::Document& document, yaml::NodeId node);

    static std::string Member(std::string_view path, std::string_view key);
    static std::string Element(std::string_view path, std::size_t index);
    // The same, appended to a path kept in place.
    static void AppendMember(std::string& path, std::string_view key);
    static void AppendElement(std::string& path, std::size_t index);
};

}  // namespace duvran::cli
