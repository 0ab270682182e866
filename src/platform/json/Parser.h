// Reading JSON text into a Value: standard JSON only (no comments, no trailing commas, nothing
// after the value), valid UTF-8, no lone surrogate escapes, a bounded nesting depth.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/json/Value.h"

namespace duvran::json {

struct ParseOptions {
    // Arrays and objects nested this deep are read; one level more fails.
    std::size_t maxDepth = 64;
};

// Numbers keep their exact text; a member repeated in one object keeps the later value at the
// place of the first. Throws JsonError (with the line and column) on malformed text.
Value Parse(std::string_view text, const ParseOptions& options = {});

}  // namespace duvran::json
