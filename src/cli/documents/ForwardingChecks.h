// The collector rules run over a telemetry-forwarding document, each refusal placed at its line of
// the file: inside the collector where the rule says, else at the collector (or spec) line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/documents/Finding.h"
#include "cli/documents/YamlDocument.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct ForwardingChecks {
    // The refusals in the rules' order. A collector that isn't YAML ends the command as the file's
    // YAML refusal (exit 8).
    static std::vector<Finding> Of(const YamlDocument& document);
    // The texts of a list's elements (a string as it is, other values as their JSON, null as "");
    // none for anything but a list.
    static std::optional<std::vector<std::string>> ListOf(const json::Value* node);
};

}  // namespace duvran::cli
