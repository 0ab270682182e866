// Search texts in the log store's query language, built from fields and values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace duvran::cli {

struct LogSearch {
    // "field":="value", both quoted.
    static std::string Is(std::string_view field, std::string_view value);
    // ((a) OR (b) ...).
    static std::string AnyOf(const std::vector<std::string>& conditions);
};

}  // namespace duvran::cli
