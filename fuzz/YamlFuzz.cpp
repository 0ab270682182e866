// libFuzzer target for YAML as the program reads it: resource files (64 levels, aliases only in
// collector configurations), local files (1000 levels), the syntax check and the document count;
// and whatever the local-file reader takes, YamlText must write as text that reads back as the
// same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Yaml.h"
#include "cli/base/YamlText.h"

using namespace duvran;
using namespace duvran::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        Yaml::ParseDocuments("fuzz.yaml", text, 3);
    } catch (const CliException&) {
    }
    Yaml::SyntaxProblem(text);
    if (Yaml::DocumentCount(text) < 0) std::abort();

    std::optional<json::Value> value;
    try {
        value = Yaml::ParseOne(text);
    } catch (const YamlError&) {
        return 0;
    }
    if (!value) return 0;
    const std::string written = YamlText::Write(*value);
    std::optional<json::Value> again;
    try {
        again = Yaml::ParseOne(written);
    } catch (const YamlError&) {
        std::abort();  // what the writer wrote must read
    }
    if (!again || !(*again == *value)) std::abort();
    return 0;
}
