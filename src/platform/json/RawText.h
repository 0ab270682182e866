// The exact text of one JSON value, kept as it stood in its document (spacing, escapes and the
// spelling of numbers included) so that it can be written back byte for byte; and the parsed
// document's text beside its value tree, which tells where each value of the tree stood.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/json/Value.h"

namespace duvran::json {

// Comes only from a parse or from a value tree, so what it holds is always one JSON value;
// default-constructed, it holds nothing.
class RawText {
  public:
    RawText() = default;

    // The text without the white space around it, when it is exactly one JSON value.
    static std::optional<RawText> Parse(std::string_view text);
    // The value written compactly with the standard escaping, for a value whose source is gone;
    // an undefined value gives one that holds nothing.
    static RawText Of(const Value& value);

    bool HoldsNothing() const { return text_.empty(); }
    const std::string& Text() const { return text_; }

    // By text: two values that differ only in spacing are two texts.
    friend bool operator==(const RawText&, const RawText&) = default;

  private:
    friend class ParsedSource;
    explicit RawText(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

// The places are found by one walk over the text, on the first question, so a read that never
// asks pays nothing.
class ParsedSource {
  public:
    // The tree must be the one Parse made of this text, read in place: a reader may have moved
    // values out of it since, but not the containers on the way to the values it asks about. Both
    // must outlive this object, which serves one read on one thread.
    ParsedSource(std::string_view text, const Value& root) : text_(text), root_(&root) {}

    // The exact text of the value, when it is the root or stands in the tree; nothing for a value
    // from elsewhere. Of a member named twice, the later one is in the tree, with its own text.
    std::optional<RawText> TextOf(const Value& value) const;
    // The same text in place, valid while the document's text is: for a reader that only measures it.
    std::optional<std::string_view> SpanOf(const Value& value) const;

  private:
    // Offset and length in the text, by the value's address in the tree.
    using Spans = std::unordered_map<const Value*, std::pair<std::size_t, std::size_t>>;

    std::string_view text_;
    const Value* root_;
    mutable std::optional<Spans> spans_;
};

}  // namespace duvran::json
