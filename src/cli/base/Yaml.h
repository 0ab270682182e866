// YAML read into JSON values: resource documents (typed with their kind in view, aliases only in
// a telemetry-forwarding collector, 64 levels at most) and local files (1000 levels), with every
// failure turned into a refusal that names the file and the line.
#pragma once

#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "platform/json/Value.h"
#include "platform/yaml/YamlNodes.h"

namespace duvran::cli {

// A YAML text that cannot be read, or that a limit refuses.
class YamlError : public std::exception {
  public:
    // The local file the text was read from and the line of the fault in it.
    struct Place {
        std::string File;
        int Line = 0;
    };

    explicit YamlError(yaml::Error error) : error_(std::move(error)) {}
    const yaml::Error& Error() const noexcept { return error_; }
    const char* what() const noexcept override { return error_.message.c_str(); }
    // Set by the readers of the configuration folder's files and of "project.yaml".
    const std::optional<Place>& Where() const noexcept { return where_; }
    void Locate(Place where) { where_ = std::move(where); }

  private:
    yaml::Error error_;
    std::optional<Place> where_;
};

struct Yaml {
    // Member names from the document's top down to a value; none for each list item on the way.
    using MemberPath = std::vector<std::optional<std::string_view>>;

    static constexpr std::string_view kAliasHereMessage =
        "an alias can't be used here. Write the value out where it is used.";

    // Every document of the text under the limits. Throws YamlError, or OperationCancelled once
    // the limits' stop is requested.
    static std::vector<yaml::Document> Load(std::string_view text, const yaml::LoadLimits& limits);

    // One value per document of a resource file. Throws the file's refusal (CliException, exit 8).
    // A long reading ends on `stop` (OperationCancelled), as do the ones below.
    static std::vector<json::Value> ParseDocuments(std::string_view file, std::string_view text,
                                                   int linesBefore = 0, std::stop_token stop = {});
    // The first document of a local file or any other text; none when the text has no document.
    // Throws YamlError.
    static std::optional<json::Value> ParseOne(std::string_view text, std::stop_token stop = {});
    // ParseOne of a local file's text: a YamlError leaves naming the file's path and the line.
    static std::optional<json::Value> ParseLocal(const std::string& path, std::string_view text,
                                                 std::stop_token stop = {});
    // ParseOne with a failure turned into the file's refusal (CliException, exit 8).
    static std::optional<json::Value> ParseFile(std::string_view file, std::string_view text,
                                                int linesBefore = 0);
    // The number of documents; 1 when the text is not valid YAML.
    static int DocumentCount(std::string_view text);

    // Every document's root as it reads without a kind in view.
    static std::vector<json::Value> Read(const std::vector<yaml::Document>& stream);
    // A resource document's root: the members its kind holds as text stay text.
    static json::Value Document(const yaml::Document& document);
    // A node as a JSON value. `forceText`: a scalar node is text whatever it reads as. Throws
    // YamlError for a key that is not a scalar and for an alias left without its node.
    static json::Value ToJson(const yaml::Document& document, yaml::NodeId node, bool forceText,
                              std::optional<std::string_view> kind, MemberPath& path);
    static std::optional<std::string_view> TagOf(const yaml::Node& scalar);

    // The first syntax error, reading events only (no limits, no nodes).
    static std::optional<yaml::Error> SyntaxError(std::string_view text);
    struct Problem {
        bool Found = false;
        std::string Detail;
        int Line = 0;
    };
    static Problem SyntaxProblem(std::string_view text);
    // The error's line, at most the last line with content.
    static int LineOf(const yaml::Error& error, std::string_view text);
    static std::string Detail(const yaml::Error& error);
    // "'<name>' can't be read as YAML at line <n>: <detail> Fix the file.", exit 8; the file named
    // without its folder, the line counted from the start of the file.
    static CliException Refusal(std::string_view file, std::string_view text, int linesBefore,
                                const yaml::Error& error);
};

}  // namespace duvran::cli
