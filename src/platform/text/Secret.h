// A text that must not reach a message, a log or a format string by accident: a key, a private key,
// a password. It has no text form and converts to nothing; its value comes out only through Reveal,
// where it is sent or stored, so every place that lets it out can be found by that name.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>

namespace duvran::text {

class Secret {
  public:
    Secret() = default;
    explicit Secret(std::string text) : text_(std::move(text)) {}

    const std::string& Reveal() const { return text_; }
    bool Empty() const { return text_.empty(); }

    friend bool operator==(const Secret&, const Secret&) = default;

    // Deleted rather than left out, so that streaming one fails where it is written, with this
    // line as the reason, instead of finding some conversion.
    friend std::ostream& operator<<(std::ostream&, const Secret&) = delete;

  private:
    std::string text_;
};

}  // namespace duvran::text
