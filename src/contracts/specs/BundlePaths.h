// The two rules that refuse a file name which cannot be part of a bundle. Run the character rule
// first and the blank-name rule only when it passes, so a path gets at most one refusal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct BundlePaths {
    // `path` is relative to the integration directory. Refused when it holds a backslash or a
    // colon; the refusal names the first of them.
    static std::optional<std::string> InvalidCharacterRefusal(std::string_view path);
    // Refused when a "/"-separated part is not empty and only white space (Unicode's, so a lone tab
    // counts). Empty parts, from a leading, trailing or doubled "/", pass.
    static std::optional<std::string> BlankNameRefusal(std::string_view path);
};

}  // namespace duvran::contracts
