// The files of the configuration folder that the user doesn't edit by hand ("config.yaml",
// "credentials"): read as one YAML document, replaced whole, the folder made owner-only. Only a
// regular file is read, and at most 16 MiB of it, so a FIFO or a device at the path can neither
// hold a command up nor fill its memory.
#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::cli {

struct ConfigFiles {
    // The most that is read of a file in the configuration folder.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    // The files of the folder that are replaced whole through temporary files.
    static constexpr std::string_view kContexts = "config.yaml";
    static constexpr std::string_view kCredentials = "credentials";
    static constexpr std::string_view kPositions = "positions.yaml";
    static constexpr std::string_view kFileNames[] = {kContexts, kCredentials, kPositions};

    // The file's first YAML document; none when nothing is at the path or the file holds no
    // document. An unreadable file (a dangling link too), one that isn't a regular file and one
    // larger than kMaxBytes throw its refusal (CliException, exit 8), malformed YAML a YamlError
    // that names the file and the line. A long reading ends on `stop` (OperationCancelled).
    static std::optional<json::Value> Read(const std::string& directory, std::string_view name,
                                           std::stop_token stop = {});
    // Creates the folder (0700) when missing, then replaces the file through a temporary file
    // beside it, made with `mode` (through a link at the path to the file it leads to). Temporary
    // files that killed writes of any of kFileNames left go first. Throws files::FileError. Callers
    // that read the file first hold the ConfigLock around both. A `stop` requested by the moment
    // the new file would take the place of the old one leaves the old one (OperationCancelled).
    static void Replace(const std::string& directory, std::string_view name, std::string_view text,
                        unsigned mode, const std::stop_token& stop = {});
    // The member's value when it is a text that isn't empty.
    static std::optional<std::string> Text(const json::Value& mapping, std::string_view member);
};

}  // namespace duvran::cli
