/*
 * Parses both texts as semantic versions and needs both to succeed; "1.9.0" against "latest"
 * therefore compares as plain text.
 */
#include "cli/develop/SemVerOrder.h"

#include "contracts/grammars/SemVer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

int SemVerOrder::Compare(std::string_view a, std::string_view b) {
    const auto first = contracts::SemVer::TryParse(a);
    if (first) {
        if (const auto second = contracts::SemVer::TryParse(b)) return first->CompareTo(*second);
    }
    return text::CompareOrdinal(a, b);
}

}  // namespace duvran::cli
