/*
 * Picks files by a case-blind match on the path's end and builds their LF copy, answering none
 * when the bytes can go as they are.
 */
#include "cli/documents/LineEndings.h"

#include <algorithm>
#include <cstring>

#include "platform/text/Utf8.h"

namespace duvran::cli {

bool LineEndings::IsLineFeedFormat(std::string_view path) {
    return std::any_of(Endings.begin(), Endings.end(), [&](std::string_view ending) {
        return path.size() >= ending.size() &&
               text::EqualsIgnoreCase(path.substr(path.size() - ending.size()), ending);
    });
}

std::optional<std::string> LineEndings::WithLineFeeds(std::string_view bytes) {
    if (std::memchr(bytes.data(), '\0', bytes.size()) != nullptr) return std::nullopt;
    std::size_t pair = bytes.find("\r\n");
    if (pair == std::string_view::npos) return std::nullopt;
    std::string copy;
    copy.reserve(bytes.size());
    std::size_t at = 0;
    // For "a\r\nb" the first pass appends "a" and moves past the CR, and the tail "\nb" follows
    // the loop; a CR without a LF stays.
    while (pair != std::string_view::npos) {
        copy.append(bytes.substr(at, pair - at));
        at = pair + 1;  // the LF starts the next piece
        pair = bytes.find("\r\n", at);
    }
    copy.append(bytes.substr(at));
    return copy;
}

}  // namespace duvran::cli
