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

// Whether the text is exactly one JSON value with nothing but white space around it. Builds nothing.
// The tokenizer descends by recursion, so nesting is bounded far beyond any reply a program reads
// (2048 levels) to keep a hostile text from exhausting the stack; deeper text is not JSON here.
bool IsJson(std::string_view text);

}  // namespace duvran::json
