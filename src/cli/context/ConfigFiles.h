// The files of the configuration folder that the user doesn't edit by hand ("config.yaml",
// "credentials"): read as one YAML document, replaced whole, the folder made owner-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::cli {

struct ConfigFiles {
    // The file's first YAML document; none when nothing is at the path or the file holds no
    // document. An unreadable file (a dangling link too) throws its refusal (CliException, exit
    // 8), malformed YAML a YamlError that names the file and the line.
    static std::optional<json::Value> Read(const std::string& directory, std::string_view name);
    // Creates the folder (0700) when missing, then replaces the file through a temporary file
    // beside it, made with `mode`. Throws files::FileError.
    static void Replace(const std::string& directory, std::string_view name, std::string_view text,
                        unsigned mode);
    // The member's value when it is a text that isn't empty.
    static std::optional<std::string> Text(const json::Value& mapping, std::string_view member);
};

}  // namespace duvran::cli
