/*
 * Checks a bundle file name by its text alone, without touching the disk; each rule returns the
 * whole refusal message, or nothing when the name passes.
 */
#include "contracts/specs/BundlePaths.h"

#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {

bool IsBlank(std::string_view part) {
    for (std::size_t at = 0; at < part.size();) {
        // NextCodePoint moves `at` forward, so the loop has no step of its own.
        if (!text::IsWhiteSpace(text::NextCodePoint(part, at))) return false;
    }
    // An empty part also ends here, so the caller rules that out first.
    return true;
}

}  // namespace

std::optional<std::string> BundlePaths::InvalidCharacterRefusal(std::string_view path) {
    std::size_t at = path.find_first_of("\\:");
    if (at == std::string_view::npos) return std::nullopt;
    return "The file name '" + std::string(path) + "' contains an invalid character '" + path[at] +
           "'. Rename the file.";
}

std::optional<std::string> BundlePaths::BlankNameRefusal(std::string_view path) {
    for (std::size_t start = 0;;) {
        std::size_t slash = path.find('/', start);
        // Without a further slash the length is npos, which takes the rest: "a/ /b" gives "a",
        // then " ", which is refused.
        std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!part.empty() && IsBlank(part)) {
            return "Part of the file name '" + std::string(path) + "' is only spaces. Rename the file.";
        }
        if (slash == std::string_view::npos) return std::nullopt;
        start = slash + 1;
    }
}

}  // namespace duvran::contracts
