// libFuzzer target for the XML root scanner that tells a Camel route file's root element from its
// prolog and start tag: whatever the text, it answers without reading further than it must, and a
// name it gives is a non-empty local name (no prefix, no blank, no markup) taken from the text, and
// whatever follows the root's start tag changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "contracts/sources/XmlRootElement.h"

using namespace duvran::contracts;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto name = XmlRootLocalName(text);
    if (!name) return 0;
    if (name->empty() || name->find_first_of(":<>/= \t\r\n\"'") != std::string_view::npos) std::abort();
    if (name->data() < text.data() || name->data() + name->size() > text.data() + text.size()) std::abort();
    // Nothing after the root's start tag counts: more text behind it changes nothing.
    const std::string longer = std::string(text) + "</x><?y?><!DOCTYPE z [";
    const auto again = XmlRootLocalName(longer);
    if (!again || *again != *name) std::abort();
    return 0;
}
