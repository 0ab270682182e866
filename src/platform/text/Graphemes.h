// Grapheme clusters: the user-perceived characters a text is cut between, so that a shortened text
// never separates a letter from its combining marks or splits an emoji sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace duvran::text {

// The byte offset just past the grapheme cluster that starts at `at` (extended clusters, Unicode's
// default rules). A malformed byte counts as a cluster of its own. `at` at the end gives the end.
std::size_t NextGraphemeEnd(std::string_view text, std::size_t at);

}  // namespace duvran::text
