/*
 * Folds a launch key to one spelling by dropping its hyphens, then lowering the case of what is
 * left.
 */
#include "contracts/sources/LaunchKeys.h"

#include "platform/text/Utf8.h"

namespace duvran::contracts {

std::string LaunchKeys::CamelSettingOf(std::string_view key) {
    std::string withoutHyphens;
    withoutHyphens.reserve(key.size());
    for (char c : key) {
        if (c != '-') withoutHyphens += c;
    }
    return text::ToLowerInvariant(withoutHyphens);
}

}  // namespace duvran::contracts
