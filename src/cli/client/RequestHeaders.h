// The header values one request carries beside those of the whole run: why a change is made, where
// it comes from, the revision it expects, and the two preferences a write may state.
#pragma once

#include <optional>
#include <string>

namespace duvran::cli {

struct RequestHeaders {
    std::optional<std::string> Reason;    // "Duvran-Reason", fitted and encoded by the client
    std::optional<std::string> Origin;    // "Duvran-Origin", as given
    std::optional<std::string> Revision;  // "If-Match", the hub's entity tag with its quotes
    bool IfNoneMatch = false;             // "If-None-Match: *": create only when it doesn't exist
    bool PreferAsync = false;             // "Prefer: respond-async"
    // "X-Duvran-Request: 1": the sign-in routes answer only requests that say they come from the
    // program, which a web page cannot make another site's browser send unasked.
    bool FromProgram = false;

    friend bool operator==(const RequestHeaders&, const RequestHeaders&) = default;
};

}  // namespace duvran::cli
