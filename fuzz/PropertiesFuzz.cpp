// libFuzzer target for ".properties" text as the Camel launcher reads it: the entries of UTF-8 text
// read, written back with the program's own escaping one per line, read back as the same keys and
// values; the distinct keys agree with the entries; ISO-8859-1 input turns into UTF-8 of the same
// length in characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/sources/PropertiesText.h"
#include "platform/text/Utf8.h"

using namespace duvran;
using namespace duvran::contracts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = text::FromLatin1(bytes);
    const auto characters =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    if (static_cast<std::size_t>(characters) != bytes.size()) std::abort();
    for (const std::string_view input : {bytes, std::string_view(text)}) {
        const std::vector<PropertyEntry> entries = PropertiesText::Read(input);
        // Texts are UTF-8 (files are decoded before they get here); of other bytes only that they
        // read without failing is asked.
        if (!text::IsValidUtf8(input)) continue;
        std::string written;
        std::int32_t line = 0;
        for (const auto& entry : entries) {
            if (entry.Line <= line) std::abort();  // in text order, each on a later line
            line = entry.Line;
            written += PropertiesText::Line(entry.Key, entry.Value);
        }
        const std::vector<PropertyEntry> again = PropertiesText::Read(written);
        if (again.size() != entries.size()) std::abort();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (again[i].Key != entries[i].Key || again[i].Value != entries[i].Value) std::abort();
            if (again[i].Line != static_cast<std::int32_t>(i) + 1) std::abort();
        }
        std::vector<std::string> keys = PropertiesText::Keys(input);
        for (const auto& entry : entries) {
            if (std::find(keys.begin(), keys.end(), entry.Key) == keys.end()) std::abort();
        }
    }
    return 0;
}
