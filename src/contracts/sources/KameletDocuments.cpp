/*
 * Decides whether a kamelet file is empty to Camel, and builds the refusal texts for empty files
 * and for documents that take a platform kamelet's name.
 */
#include "contracts/sources/KameletDocuments.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::contracts {

bool KameletDocuments::IsJavaWhiteSpace(char32_t c) {
    // FS to US (0x1C to 0x1F) are white space to Java without being Unicode separators, so they
    // are accepted before text::IsWhiteSpace is asked.
    if ((c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return true;
    // Java leaves out the no-break spaces and NEL, which the runtime's white space takes in.
    if (c == 0x85 || c == 0xA0 || c == 0x2007 || c == 0x202F) return false;
    return text::IsWhiteSpace(c);
}

bool KameletDocuments::IsEmptyToCamel(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        // NextCodePoint moves `at` on, so the loop goes by whole characters and stops at the first
        // that isn't white space.
        if (!IsJavaWhiteSpace(text::NextCodePoint(text, at))) return false;
    }
    return true;
}

std::string KameletDocuments::EmptyRefusal(std::string_view path) {
    std::string p(path);
    return p + " is empty: Camel won't start with an empty kamelet file ('Resource is empty'). Put the kamelet definition in " +
           p + ".";
}

std::optional<std::string> KameletDocuments::PlatformNameRefusal(std::string_view document, std::string_view name) {
    if (std::find(PlatformNames.begin(), PlatformNames.end(), name) == PlatformNames.end()) return std::nullopt;
    std::string names;
    for (auto platformName : PlatformNames) {
        // The comma waits until a name is there, so none leads the list.
        if (!names.empty()) names += ", ";
        names += platformName;
    }
    return "Kamelet document '" + std::string(document) + "' has the name of the platform kamelet '" +
           std::string(name) +
           "'. A project kamelet can't take that name, so this document would never run. Rename the document. These "
           "names belong to the platform: " +
           names + ".";
}

}  // namespace duvran::contracts
