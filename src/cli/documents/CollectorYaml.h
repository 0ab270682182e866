// Collector configurations read out of YAML text: each telemetry-forwarding document's
// spec.collector, or a bare configuration. The collector rules work on what this reads.
#pragma once

#include <memory>
#include <string_view>

#include "contracts/collector/CollectorReader.h"

namespace duvran::cli {

struct CollectorYaml {
    // Feeds the reader the events of the text it was made over and gives its configurations: one
    // per document in the documents mode (none for a document without spec.collector), the first
    // document's alone in the whole-text mode. Text that isn't YAML, or nests more than 1000
    // levels, throws YamlError.
    static const contracts::CollectorReader::ConfigurationList& Read(contracts::CollectorReader& reader);
    // The configuration of a bare collector text (its first document); none when it holds none.
    static std::shared_ptr<const contracts::CollectorConfiguration> OfCollector(std::string_view text);
};

}  // namespace duvran::cli
