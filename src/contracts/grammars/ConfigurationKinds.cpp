/*
 * Tests a kind word by exact, case-sensitive comparison with the fixed lists, and builds the
 * sentence that refuses one found in neither. That sentence is assembled from the same arrays the
 * tests search, so a kind added there shows up in both.
 */
#include "contracts/grammars/ConfigurationKinds.h"

#include <algorithm>

namespace duvran::contracts {

bool ConfigurationKinds::IsNamed(std::string_view kind) {
    return std::find(Named.begin(), Named.end(), kind) != Named.end();
}

bool ConfigurationKinds::IsUnnamed(std::string_view kind) {
    return std::find(Unnamed.begin(), Unnamed.end(), kind) != Unnamed.end();
}

std::string ConfigurationKinds::Unknown(std::string_view kind) {
    std::string out = "kind '" + std::string(kind) + "' isn't one of ";
    bool first = true;
    auto add = [&](std::string_view k) {
        if (!first) out += ", ";
        out += k;
        first = false;
    };
    for (auto k : Unnamed) add(k);
    for (auto k : Named) add(k);
    return out + ". Write one of those kinds as it is listed.";
}

}  // namespace duvran::contracts
