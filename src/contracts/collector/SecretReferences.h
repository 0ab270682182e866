// The ${...} references in the values of a collector configuration, and where each stands in its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/collector/CollectorNode.h"

namespace duvran::contracts {

struct ValueReference {
    std::string text;    // from "${" to "}" inclusive
    std::string scheme;  // before the first ':' inside; "" without one
    std::string name;    // after that ':' (the whole inside without one)
    std::int32_t line = 1;
    std::int32_t column = 1;
    bool asWritten = false;  // its characters stand in the text as read, without escapes or folding

    bool IsSecret() const;
    bool operator==(const ValueReference&) const = default;
};

struct FoundReference {
    std::string_view text;
    std::size_t index;  // of its '$'

    bool operator==(const FoundReference&) const = default;
};

struct SecretReferences {
    // "$$" is an escaped dollar; "${" opens a reference that the next '}' closes.
    static std::vector<FoundReference> Scan(std::string_view text, std::size_t start = 0);
    // Every reference of every scalar value under the root (keys aside, aliases not followed), in order.
    static std::vector<ValueReference> Find(const CollectorConfiguration& configuration);
};

}  // namespace duvran::contracts
