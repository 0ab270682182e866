// Every check of an apply set that needs no hub: the documents (envelope, names, environment, spec
// members, forwarding rules, built-in schemas) and the integration directories (names, manifest,
// files, YAML that Camel can't read, launcher keys of application.properties). Each finding names a
// file and, as a rule, a line, and says what to do.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/ApplySet.h"
#include "cli/documents/DocumentSchemas.h"
#include "cli/documents/Finding.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/IntegrationSource.h"
#include "cli/documents/YamlDocument.h"
#include "platform/json/Value.h"

namespace duvran::cli {

struct Checks {
    // The findings of the set in order: each document's (its Camel-kamelet refusal alone when it is
    // one, else its own checks then its schema's), then each directory's. `integrations` holds the
    // files of the set's directories, one each, in the set's order. `environment` is the command's.
    // The stop is looked at before each document and directory (OperationCancelled).
    static CheckReport Run(const ApplySet& set, std::optional<std::string_view> environment,
                           const DocumentSchemas& schemas, const std::vector<IntegrationFiles>& integrations,
                           std::stop_token stop = {});

    // The refusal of a Camel kamelet file given as a document; none for any other document.
    static std::optional<Finding> CamelKamelet(const YamlDocument& document);
    // The document's own checks; each step runs whatever an earlier one found, but a document that
    // isn't a mapping gets its one refusal alone.
    static void Document(const YamlDocument& document, std::optional<std::string_view> environment,
                         std::vector<Finding>& findings);
    static void Name(const YamlDocument& document, std::string_view name, std::vector<Finding>& findings);
    // The checks of a spec's members: its version for its kind, an integration's requirements, the
    // runtime and the declared dependencies.
    static void Spec(std::string_view kind, std::string_view file, std::int32_t linesBefore,
                     std::string_view text, const json::Value& spec, std::vector<Finding>& findings);
    static void Integration(const IntegrationSource& source, std::vector<Finding>& findings);
    static void UnreadableYaml(const IntegrationFiles& files, std::vector<Finding>& findings);
    static void LauncherSettings(const IntegrationSource& source,
                                 std::optional<std::string_view> camelVersion,
                                 std::vector<Finding>& findings);

    static std::optional<std::string> NameRefusal(std::string_view kind, std::string_view name);
    static bool IsValue(std::string_view kind) { return kind == "variable" || kind == "secret"; }
    // A refusal at the document's first line that holds the key.
    static Finding Refused(const YamlDocument& document, std::string_view key, std::string message);
    // A finding at linesBefore plus the text's first line that holds the key (1 when none does).
    static Finding At(std::string_view file, std::int32_t linesBefore, std::string_view text,
                      std::string_view key, FindingSeverity severity, std::string message);
    // The directory's integration.yaml as the findings name it.
    static std::string ManifestPath(const IntegrationSource& source);
};

}  // namespace duvran::cli
