// Picking values out of JSON replies and turning them into cell texts. A "node" is an object or
// none (nullptr); every member lookup but AnyCase compares names exactly, and none gives each operation's
// empty result. Handing in an array or a plain value is a programming error (std::logic_error).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

struct JsonRows {
    // The text as an array; an empty array when it is not JSON or not an array.
    static json::Value Read(std::string_view text);
    // The top object's "items" when that is an array; else an empty array (also for text that is
    // not JSON).
    static json::Value Rows(std::string_view text);
    // The top value when it is an object; none otherwise (also for text that is not JSON).
    static std::optional<json::Value> One(std::string_view text);
    // The top object's member when it is a string; none otherwise (also for text that is not JSON).
    // For the one-time secret of a reply whose other members do not read.
    static std::optional<std::string> MemberText(std::string_view text, std::string_view name);
    // The top value of a reply that must be one record: throws json::JsonError (the unreadable
    // reply) for text that is not JSON or whose top value is not an object.
    static json::Value Document(std::string_view text);
    // Refuses, with json::JsonError (the unreadable reply), text that is not one JSON value of the
    // kind given (an object or an array): empty text, null and any other value are no answer to a
    // read. Builds no value, so that a printer reads the text itself.
    static void RequireAnswer(std::string_view text, json::Value::Kind kind = json::Value::Kind::Object);
    // The member an object spells as `name` in any case, as replies are bound: the last such
    // spelling; none for another value or where it has none. `spelled`, when given, gets its spelling.
    static const json::Value* AnyCase(const json::Value& node, std::string_view name,
                                      std::string* spelled = nullptr);
    // The node's "spec" when it is an object; else an empty object.
    static const json::Value& Spec(const json::Value* node);

    // The cell text of a member: a string's text, "yes"/"no", a whole 64-bit number's digits, any
    // other number's text as received; the empty text for none, null, objects and arrays.
    static std::string Text(const json::Value* node, std::string_view name);
    // The same for a value that is at hand.
    static std::string ValueText(const json::Value& value);
    // The member's text when it is a string.
    static std::optional<std::string> OptionalText(const json::Value* node, std::string_view name);
    // The member's value when it reads as the 64-bit whole number of a record's member: a JSON
    // number, or a string holding one, as every reply is bound.
    static std::optional<std::int64_t> Number(const json::Value* node, std::string_view name);
    // True only for JSON true.
    static bool Flag(const json::Value* node, std::string_view name);
    // A non-empty array's items as texts joined with ", "; else the empty text.
    static std::string List(const json::Value* node, std::string_view name);
    // An array's items as texts: a string's text, null the empty text, anything else its JSON.
    static std::vector<std::string> Items(const json::Value* node, std::string_view name);
    // The texts as a JSON array of strings, in order.
    static json::Value Strings(std::span<const std::string> texts);
    // ByteSizes::Of the count when it is present and above 0; else the empty text.
    static std::string Bytes(std::optional<std::int64_t> count);

    static std::string Text(const json::Value& node, std::string_view name) { return Text(&node, name); }
    static std::optional<std::string> OptionalText(const json::Value& node, std::string_view name) {
        return OptionalText(&node, name);
    }
    static std::optional<std::int64_t> Number(const json::Value& node, std::string_view name) {
        return Number(&node, name);
    }
    static bool Flag(const json::Value& node, std::string_view name) { return Flag(&node, name); }
    static std::string List(const json::Value& node, std::string_view name) { return List(&node, name); }
    static std::vector<std::string> Items(const json::Value& node, std::string_view name) {
        return Items(&node, name);
    }
    static const json::Value& Spec(const json::Value& node) { return Spec(&node); }
};

}  // namespace duvran::cli
