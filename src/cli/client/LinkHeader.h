// The "Link" field of a reply: where the next page of a list is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/Headers.h"

namespace duvran::cli {

struct LinkHeader {
    // Every "Link" value joined with ", ", then the target of the first entry whose rel is exactly
    // next (quoted or not) and is its last parameter; none when there is no such entry.
    static std::optional<std::string> NextOf(const http::Headers& headers);
    // The value of a query parameter of a link (the text after its first '?'), percent-decoded as
    // UTF-8 with '+' read as a space; several occurrences joined by ','; none when it is absent.
    static std::optional<std::string> QueryValue(std::string_view link, std::string_view name);
};

}  // namespace duvran::cli
