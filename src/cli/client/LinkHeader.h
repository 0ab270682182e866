// The "Link" field of a reply: where the next page of a list is.
#pragma once

#include <optional>
#include <string>

#include "platform/http/Headers.h"

namespace duvran::cli {

struct LinkHeader {
    // Every "Link" value joined with ", ", then the target of the first entry whose rel is exactly
    // next (quoted or not) and is its last parameter; none when there is no such entry.
    static std::optional<std::string> NextOf(const http::Headers& headers);
};

}  // namespace duvran::cli
