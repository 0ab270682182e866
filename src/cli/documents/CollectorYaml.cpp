/*
 * Reads collector configurations from YAML text by running a CollectorReader and turning the error
 * it returns into a thrown YamlError.
 */
#include "cli/documents/CollectorYaml.h"

#include "cli/base/Yaml.h"

namespace duvran::cli {

const contracts::CollectorReader::ConfigurationList& CollectorYaml::Read(contracts::CollectorReader& reader) {
    if (std::optional<yaml::Error> error = reader.Read()) throw YamlError(std::move(*error));
    return reader.Configurations();
}

std::shared_ptr<const contracts::CollectorConfiguration> CollectorYaml::OfCollector(std::string_view text) {
    contracts::CollectorReader reader = contracts::CollectorReader::OfCollector(text);
    const auto& configurations = Read(reader);
    // The pointer is returned by value, so the result outlives the local reader.
    return configurations.empty() ? nullptr : configurations.front();
}

}  // namespace duvran::cli
