// libFuzzer target for the redaction of hub replies before they are printed: whatever the JSON's
// shape, redacting twice gives what redacting once gave, and where the reply is not shaped as the
// record at all, no member under a secret's name is left anywhere in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contracts/api/CertificateSettings.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/SecretSpec.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

using namespace duvran;

namespace {

bool HoldsMember(const json::Value& value, std::string_view name) {
    if (value.IsArray()) {
        for (const json::Value& element : value.AsArray())
            if (HoldsMember(element, name)) return true;
    } else if (value.IsObject()) {
        for (const auto& [key, member] : value.AsObject())
            if (text::EqualsIgnoreCase(key, name) || HoldsMember(member, name)) return true;
    }
    return false;
}

template <class T>
void Check(const json::Value& parsed, std::string_view secretName) {
    json::Value once = parsed;
    contracts::RedactAs<T>(once);
    json::Value twice = json::Parse(json::Write(once));
    contracts::RedactAs<T>(twice);
    if (json::Write(twice) != json::Write(once)) std::abort();
    if (!parsed.IsObject() && HoldsMember(once, secretName)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json::Value parsed;
    try {
        parsed = json::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const json::JsonError&) {
        return 0;
    }
    Check<contracts::CertificateSettings>(parsed, "key");
    Check<contracts::Page<contracts::Document<contracts::SecretSpec>>>(parsed, "value");
    return 0;
}
