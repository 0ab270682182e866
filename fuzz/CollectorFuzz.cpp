// libFuzzer target for the collector reader and its checks: the input read as a whole collector
// configuration and as resource documents (a configuration under spec.collector of a
// telemetry-forwarding document); every configuration read is checked, and every refusal that
// names a line names one of the configuration's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/collector/CollectorReader.h"
#include "contracts/collector/CollectorRules.h"
#include "contracts/collector/TextLines.h"

using namespace duvran::contracts;

namespace {

void Check(CollectorReader reader) {
    if (reader.Read()) return;
    static const std::vector<std::string> exporters = {"otlp/audit", "debug"};
    static const std::vector<std::string> processors = {"batch"};
    for (const auto& configuration : reader.Configurations()) {
        if (!configuration) continue;
        const std::int32_t lines = TextLines(configuration->text).LineCount();
        for (const auto& refusal : CollectorRules::Validate(configuration.get(), exporters, processors)) {
            if (refusal.sentence.empty()) std::abort();
            if (refusal.line && (*refusal.line < 1 || *refusal.line > lines)) std::abort();
        }
        CollectorRules::Validate(configuration.get(), std::nullopt, std::nullopt);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(CollectorReader::OfCollector(text));
    Check(CollectorReader::OfDocuments(text));
    return 0;
}
