// An API key held so that it can't reach a message, a log or a format string by accident: it has
// no text form, and its value comes out only through Reveal, where it is sent or stored.
#pragma once

#include <string>
#include <utility>

#include "platform/text/Secret.h"

namespace duvran::cli {

class ApiKey {
  public:
    explicit ApiKey(std::string value) : value_(std::move(value)) {}

    // For the Authorization header and the two key stores only.
    const std::string& Reveal() const { return value_.Reveal(); }
    bool Empty() const { return value_.Empty(); }

    friend bool operator==(const ApiKey&, const ApiKey&) = default;

  private:
    text::Secret value_;
};

}  // namespace duvran::cli
