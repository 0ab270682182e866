// One resource document of a YAML file, cut from the file by our own line walk before any YAML is
// read, so that each document can be sent, checked and quoted alone and every line reported about
// it is a line of the file. Also the members by which a document is known: kind and metadata.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

struct YamlDocument {
    // As the caller gave it: a full path, "<stdin>", or the route of the hub's export.
    std::string File;
    // The lines of its block, each followed by "\n"; a marker that began it is blanked to spaces.
    std::string Text;
    // The document read as JSON when its root is a mapping; none for a list or a scalar. Compared
    // by identity.
    std::shared_ptr<const json::Value> Node;
    // Lines of the file before the first line of Text.
    std::int32_t LinesBefore = 0;

    // A top-level member that is a string (a quoted 5 is one, a plain 5 is not); none otherwise.
    std::optional<std::string> Member(std::string_view key) const;
    // A member of the "metadata" mapping that is a string; none otherwise.
    std::optional<std::string> Metadata(std::string_view key) const;
    std::optional<std::string> Kind() const { return Member("kind"); }
    std::optional<std::string> Name() const { return Metadata("name"); }
    std::optional<std::string> Project() const { return Metadata("project"); }
    std::optional<std::string> Environment() const { return Metadata("environment"); }
    std::optional<std::string> Integration() const { return Metadata("integration"); }
    std::optional<std::string> Api() const { return Metadata("api"); }
    // Whether Text begins, after blank and comment lines, with directives ended by a "---" line:
    // joined to a stream, such a document must follow "..." rather than "---".
    bool OpensWithDirectives() const;

    // The documents of the text in file order; empty documents and blocks of comments give none.
    // A block that holds several documents (a line break other than LF or CR LF) and a block that
    // isn't YAML throw the file's refusal (CliException, exit 8). A long text ends on `stop`
    // (OperationCancelled).
    static std::vector<YamlDocument> Split(std::string_view file, std::string_view text,
                                           std::stop_token stop = {});

    friend bool operator==(const YamlDocument&, const YamlDocument&) = default;
};

}  // namespace duvran::cli
