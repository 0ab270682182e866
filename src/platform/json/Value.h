// A JSON value as read: undefined (holds nothing), null, true/false, a number kept as the exact
// text it was written with, a string, an array, or an object whose members keep their order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/OrderedMap.h"

namespace duvran::json {

class Value {
public:
    enum class Kind : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };
    using Array = std::vector<Value>;
    using Object = OrderedMap<Value>;

    // Undefined: the value a member takes when the JSON had nothing for it.
    Value() noexcept = default;
    Value(Array array) : data_(std::move(array)) {}
    Value(Object object) : data_(std::move(object)) {}

    static Value Null() { return Value(std::nullptr_t{}); }
    static Value Boolean(bool value) { return Value(value); }
    // The text must be a JSON number; it is kept and written exactly as given.
    static Value Number(std::string text) { return Value(NumberText{std::move(text)}); }
    static Value Number(std::int64_t value) { return Number(std::to_string(value)); }
    static Value String(std::string text) { return Value(std::move(text)); }

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsUndefined() const { return GetKind() == Kind::Undefined; }
    bool IsNull() const { return GetKind() == Kind::Null; }
    bool IsBool() const { return GetKind() == Kind::Bool; }
    bool IsNumber() const { return GetKind() == Kind::Number; }
    bool IsString() const { return GetKind() == Kind::String; }
    bool IsArray() const { return GetKind() == Kind::Array; }
    bool IsObject() const { return GetKind() == Kind::Object; }

    // Each of these requires the matching kind (std::bad_variant_access otherwise).
    bool AsBool() const { return std::get<bool>(data_); }
    const std::string& AsNumberText() const { return std::get<NumberText>(data_).text; }
    const std::string& AsString() const { return std::get<std::string>(data_); }
    std::string& AsString() { return std::get<std::string>(data_); }
    const Array& AsArray() const { return std::get<Array>(data_); }
    Array& AsArray() { return std::get<Array>(data_); }
    const Object& AsObject() const { return std::get<Object>(data_); }
    Object& AsObject() { return std::get<Object>(data_); }

    // Structural: numbers compare by their text ("2.50" is not "2.5"), objects member by member in order.
    friend bool operator==(const Value& a, const Value& b) { return a.data_ == b.data_; }

private:
    struct NumberText {
        std::string text;
        friend bool operator==(const NumberText&, const NumberText&) = default;
    };
    explicit Value(std::nullptr_t) : data_(nullptr) {}
    explicit Value(bool value) : data_(value) {}
    explicit Value(NumberText number) : data_(std::move(number)) {}
    explicit Value(std::string text) : data_(std::move(text)) {}

    // The alternatives' order is the order of Kind.
    std::variant<std::monostate, std::nullptr_t, bool, NumberText, std::string, Array, Object> data_;
};

}  // namespace duvran::json
