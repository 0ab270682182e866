// libFuzzer target for the JSON parser and writer: whatever parses must write, in every layout and
// escape mode, as text that parses back to the same value; the record binding must fail cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "contracts/json/DuvranJson.h"
#include "contracts/records/OriginRef.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

using namespace duvran;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Value value;
    try {
        value = json::Parse(text);
    } catch (const json::JsonError&) {
        return 0;
    }
    const json::WriterOptions layouts[] = {
        {},
        {.escaping = json::Escaping::Minimal},
        {.escaping = json::Escaping::Standard, .indented = true},
        {.escaping = json::Escaping::Minimal, .indented = true},
    };
    for (const json::WriterOptions& layout : layouts) {
        if (!(json::Parse(json::Write(value, layout)) == value)) std::abort();
    }
    try {
        auto origin = contracts::DuvranJson::Read<contracts::OriginRef>(value, contracts::DuvranJson::Lenient);
        auto again = contracts::DuvranJson::Read<contracts::OriginRef>(
            contracts::DuvranJson::Write(origin, contracts::DuvranJson::Lenient), contracts::DuvranJson::Lenient);
        if (!(again == origin)) std::abort();
    } catch (const json::JsonError&) {
    }
    return 0;
}
