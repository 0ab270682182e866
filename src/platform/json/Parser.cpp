/*
 * Feeds a text to Boost.JSON's streaming parser, which calls a handler for each token, and either
 * builds a value tree from those calls or only learns whether the text is valid. Parse runs it
 * with TreeBuilder, turns an error into an exception that gives line and column, and moves the
 * finished tree out of the handler. IsJson runs it with Checker, which keeps nothing. Both hand
 * over the whole text in one call, so a text that stops short is an error and not a wait for more.
 */
#include "platform/json/Parser.h"

#include <boost/json/basic_parser_impl.hpp>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/JsonError.h"

namespace duvran::json {

namespace {

using boost::json::error_code;
using boost::json::string_view;

// Builds the value tree from the tokenizer's events on two stacks: finished values, and the names
// of the objects still open. A closed array or object takes its elements off the top. A text that
// arrives in one piece (nearly all do) goes straight into its value; split ones are gathered first.
class TreeBuilder {
  public:
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

    // Valid once, after a parse without error: the root is then the one value left on the stack,
    // and it is moved out.
    Value TakeResult() { return std::move(values_.back()); }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_array_begin(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }

    bool on_array_end(std::size_t count, error_code&) {
        Value::Array array;
        array.reserve(count);
        // In [1,[2,3]] the stack holds 1, 2, 3 when the inner array closes with count 2; it takes
        // 2 and 3 and goes back as one value, so the outer count of 2 finds 1 and that array.
        auto first = values_.end() - static_cast<std::ptrdiff_t>(count);
        std::move(first, values_.end(), std::back_inserter(array));
        values_.erase(first, values_.end());
        values_.emplace_back(std::move(array));
        return true;
    }

    bool on_object_end(std::size_t count, error_code&) {
        // The top entries of both stacks pair up by position, because a member's value, however
        // deeply nested, has shrunk to one entry by now and the names inside it are gone.
        auto firstValue = values_.end() - static_cast<std::ptrdiff_t>(count);
        auto firstKey = keys_.end() - static_cast<std::ptrdiff_t>(count);
        Object object;
        object.Reserve(count);
        // Here Set looks for the name among at most 15 members already added, which Object::Find
        // does by scanning. For a:1, b:2, a:3 the result is a:3, b:2.
        if (count <= kLinearLimit) {
            for (std::size_t i = 0; i < count; ++i) {
                object.Set(std::move(firstKey[i]), std::move(firstValue[i]));
            }
        } else {
            // Names point into the object's own members, which the reserve above keeps in place;
            // the object itself keeps no index for them.
            std::unordered_map<std::string_view, Value*> seen;
            seen.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                auto found = seen.find(firstKey[i].View());
                if (found != seen.end()) {
                    *found->second = std::move(firstValue[i]);
                    continue;
                }
                Value& added = object.Append(std::move(firstKey[i]), std::move(firstValue[i]));
                // firstKey[i] has been moved from, so the view must be taken from the member just
                // added.
                auto last = std::prev(object.end());
                seen.emplace(last->first.View(), &added);
            }
        }
        // Erase first, then push: the new object has to land where its members were, and pushing
        // could move the storage that firstValue points into.
        values_.erase(firstValue, values_.end());
        keys_.erase(firstKey, keys_.end());
        values_.emplace_back(std::move(object));
        return true;
    }

    bool on_string_part(string_view part, std::size_t, error_code&) {
        pending_.append(part.data(), part.size());
        return true;
    }
    bool on_string(string_view part, std::size_t, error_code&) {
        values_.push_back(Value::String(Whole(part)));
        pending_.clear();
        return true;
    }
    bool on_key_part(string_view part, std::size_t, error_code&) {
        pending_.append(part.data(), part.size());
        return true;
    }
    bool on_key(string_view part, std::size_t, error_code&) {
        keys_.emplace_back(Whole(part));
        pending_.clear();
        return true;
    }

    bool on_number_part(string_view part, error_code&) {
        pending_.append(part.data(), part.size());
        return true;
    }
    // The converted number is ignored and the spelling kept, so 2.50 stays 2.50 and digits beyond
    // a double's precision survive.
    bool on_int64(std::int64_t, string_view part, error_code&) { return Number(part); }
    bool on_uint64(std::uint64_t, string_view part, error_code&) { return Number(part); }
    bool on_double(double, string_view part, error_code&) { return Number(part); }

    bool on_bool(bool value, error_code&) {
        values_.push_back(Value::Boolean(value));
        return true;
    }
    bool on_null(error_code&) {
        values_.push_back(Value::Null());
        return true;
    }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }

  private:
    static constexpr std::size_t kLinearLimit = 16;

    // The last piece of a text, with the pieces before it when it came split.
    std::string_view Whole(string_view last) {
        // When nothing was gathered the result is a view of the parser's own memory, otherwise of
        // pending_. Either is good only for the moment, so callers copy it into a value or name
        // before they clear pending_.
        if (pending_.empty()) return {last.data(), last.size()};
        pending_.append(last.data(), last.size());
        return pending_;
    }

    bool Number(string_view part) {
        values_.push_back(Value::Number(Whole(part)));
        pending_.clear();
        return true;
    }

    std::vector<Value> values_;
    std::vector<Key> keys_;
    // Shared by strings, names and numbers, which works since the pieces of one text arrive with
    // no other text between them; empty between tokens.
    std::string pending_;
};

[[noreturn]] void Fail(std::string_view text, std::size_t at, const error_code& error) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    throw JsonError("The JSON text is not valid: " + error.message() + " (line " + std::to_string(line) +
                    ", column " + std::to_string(column) + ").");
}

// Accepts every token: the tokenizer alone decides whether the text is JSON.
struct Checker {
    static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t, error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t, error_code&) { return true; }
    bool on_string_part(string_view, std::size_t, error_code&) { return true; }
    bool on_string(string_view, std::size_t, error_code&) { return true; }
    bool on_key_part(string_view, std::size_t, error_code&) { return true; }
    bool on_key(string_view, std::size_t, error_code&) { return true; }
    bool on_number_part(string_view, error_code&) { return true; }
    bool on_int64(std::int64_t, string_view, error_code&) { return true; }
    bool on_uint64(std::uint64_t, string_view, error_code&) { return true; }
    bool on_double(double, string_view, error_code&) { return true; }
    bool on_bool(bool, error_code&) { return true; }
    bool on_null(error_code&) { return true; }
    bool on_comment_part(string_view, error_code&) { return true; }
    bool on_comment(string_view, error_code&) { return true; }
};

}  // namespace

bool IsJson(std::string_view text) {
    boost::json::parse_options settings;
    settings.max_depth = 2048;
    boost::json::basic_parser<Checker> parser(settings);
    error_code error;
    std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    // The parser stops without an error at the first character after the value that is not white
    // space, so the length check is what rejects 1 2.
    return !error && used == text.size();
}

Value Parse(std::string_view text, const ParseOptions& options) {
    boost::json::parse_options settings;
    settings.max_depth = options.maxDepth;
    boost::json::basic_parser<TreeBuilder> parser(settings);
    error_code error;
    std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    if (!error && used < text.size()) error = boost::json::error::extra_data;
    if (error) Fail(text, used, error);
    return parser.handler().TakeResult();
}

}  // namespace duvran::json
