// The header values one request carries beside those of the whole run: why a change is made, where
// it comes from, the revision it expects, and the two preferences a write may state.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace duvran::cli {

// The revision a write must still find ("If-Match": the hub's entity tag with its quotes). A write
// guarded by a revision starts from the record that revision was read with, so only the reader of
// stored records makes one: its Key is defined in cli/kit/StoredRecord.cpp and nowhere else, and
// without a Key no Precondition can be made.
class Precondition {
  public:
    class Key;
    Precondition(const Key&, std::string tag) : tag_(std::move(tag)) {}
    const std::string& Tag() const { return tag_; }

    friend bool operator==(const Precondition&, const Precondition&) = default;

  private:
    std::string tag_;
};

struct RequestHeaders {
    std::optional<std::string> Reason;     // "Duvran-Reason", fitted and encoded by the client
    std::optional<std::string> Origin;     // "Duvran-Origin", as given
    std::optional<Precondition> Revision;  // "If-Match"
    bool IfNoneMatch = false;              // "If-None-Match: *": create only when it doesn't exist
    bool PreferAsync = false;              // "Prefer: respond-async"
    // "X-Duvran-Request: 1": the sign-in routes answer only requests that say they come from the
    // program, which a web page cannot make another site's browser send unasked.
    bool FromProgram = false;

    friend bool operator==(const RequestHeaders&, const RequestHeaders&) = default;
};

}  // namespace duvran::cli
