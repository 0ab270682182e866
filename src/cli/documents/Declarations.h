// What an integration.yaml declares, in either of its two shapes (the fields at its top, or an
// integration document whose spec holds them): the integration document the hub receives when
// the directory is published, and the version rewritten in place for --bump.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {

class IntegrationSource;

// The mapping that holds a text's declared fields, with the stream that owns its nodes. Keys and
// values keep the form they were written in.
struct DeclaredFields {
    std::vector<yaml::Document> Stream;
    yaml::NodeId Mapping = yaml::kNoNode;

    const yaml::Document& Document() const { return Stream.front(); }
};

struct Declarations {
    // In the order the integration document lists them. "name" and "project" go to its metadata.
    static constexpr std::array<std::string_view, 15> Keys = {
        "version",      "description",        "labels",  "requirements", "variableDefaults", "camelVersion",
        "dependencies", "kamelets",           "jvm",     "startOffline", "bundleRetention",  "runtime",
        "singleton",    "whenHubUnreachable", "delivery"};

    static bool IsDeclaration(std::string_view key);
    // None for no text, a stream without a document, or a root that isn't a mapping. Text that
    // isn't YAML, or nests more than 1000 levels, throws YamlError.
    static std::optional<DeclaredFields> Written(std::optional<std::string_view> text);
    // The integration document of the directory as the hub receives it: CR LF line ends, no start
    // marker, "..." as its last line. A given version replaces the declared one.
    static std::string Document(const IntegrationSource& directory, std::string_view project,
                                std::optional<std::string_view> version);
    // The text with the version's value replaced in its own quoting, everything else untouched;
    // none when the value isn't a plain or quoted scalar on one line without an anchor.
    static std::optional<std::string> WithVersion(std::string_view text, std::string_view version);
};

}  // namespace duvran::cli
