#include "platform/json/RawText.h"

#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::json {

namespace {

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks a text that Parse took beside the tree it made, noting where each value of the tree stands.
// A value the tree no longer holds as it was read (moved out, or an earlier member of the same
// name) is walked without a node, so only the tree's own values are noted. Every step moves on by
// at least one character, so the walk ends whatever the text.
class Walker {
  public:
    Walker(std::string_view text,
           std::unordered_map<const Value*, std::pair<std::size_t, std::size_t>>& spans)
        : text_(text), spans_(spans) {}

    // From the first character of a value to one past its last.
    std::size_t Walk(std::size_t at, const Value* node) {
        const std::size_t start = at;
        if (at >= text_.size()) return at;
        const char c = text_[at];
        if (c == '{') {
            at = Object(at, node != nullptr && node->IsObject() ? &node->AsObject() : nullptr);
        } else if (c == '[') {
            at = Array(at, node != nullptr && node->IsArray() ? &node->AsArray() : nullptr);
        } else if (c == '"') {
            at = StringEnd(at);
        } else {
            do {
                ++at;
            } while (at < text_.size() && !IsJsonSpace(text_[at]) && text_[at] != ',' && text_[at] != ']' &&
                     text_[at] != '}');
        }
        if (node != nullptr) spans_[node] = {start, at - start};
        return at;
    }

    std::size_t Space(std::size_t at) const {
        while (at < text_.size() && IsJsonSpace(text_[at])) ++at;
        return at;
    }

  private:
    std::size_t Object(std::size_t at, const Value::Object* object) {
        at = Space(at + 1);
        while (at < text_.size() && text_[at] != '}') {
            const std::size_t keyEnd = StringEnd(at);
            const Value* member =
                object != nullptr ? object->Find(KeyOf(text_.substr(at, keyEnd - at))) : nullptr;
            at = Space(keyEnd);
            if (at < text_.size() && text_[at] == ':') at = Space(at + 1);
            at = Space(Walk(at, member));
            if (at < text_.size() && text_[at] == ',') at = Space(at + 1);
        }
        return Past(at);
    }

    std::size_t Array(std::size_t at, const Value::Array* array) {
        at = Space(at + 1);
        for (std::size_t index = 0; at < text_.size() && text_[at] != ']'; ++index) {
            at = Space(Walk(at, array != nullptr && index < array->size() ? &(*array)[index] : nullptr));
            if (at < text_.size() && text_[at] == ',') at = Space(at + 1);
        }
        return Past(at);
    }

    // One past the closing bracket at `at`.
    std::size_t Past(std::size_t at) const { return at < text_.size() ? at + 1 : at; }

    // From the opening quote to one past the closing one.
    std::size_t StringEnd(std::size_t at) const {
        for (++at; at < text_.size(); ++at) {
            if (text_[at] == '\\') {
                ++at;
            } else if (text_[at] == '"') {
                return at + 1;
            }
        }
        return text_.size();
    }

    // A key as the tree holds it: escapes resolved, which only a parse of the token does right.
    static std::string KeyOf(std::string_view token) {
        if (token.size() < 2) return {};
        if (token.find('\\') == std::string_view::npos) return std::string(token.substr(1, token.size() - 2));
        return std::move(Parse(token).AsString());
    }

    std::string_view text_;
    std::unordered_map<const Value*, std::pair<std::size_t, std::size_t>>& spans_;
};

}  // namespace

std::optional<RawText> RawText::Parse(std::string_view text) {
    while (!text.empty() && IsJsonSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsJsonSpace(text.back())) text.remove_suffix(1);
    if (text.empty() || !IsJson(text)) return std::nullopt;
    return RawText(std::string(text));
}

RawText RawText::Of(const Value& value) {
    if (value.IsUndefined()) return RawText();
    return RawText(Write(value));
}

std::optional<RawText> ParsedSource::TextOf(const Value& value) const {
    const auto span = SpanOf(value);
    if (!span) return std::nullopt;
    return RawText(std::string(*span));
}

std::optional<std::string_view> ParsedSource::SpanOf(const Value& value) const {
    if (!spans_) {
        spans_.emplace();
        Walker walker(text_, *spans_);
        walker.Walk(walker.Space(0), root_);
    }
    const auto found = spans_->find(&value);
    if (found == spans_->end()) return std::nullopt;
    return text_.substr(found->second.first, found->second.second);
}

}  // namespace duvran::json
