// A JSON value as read: undefined (holds nothing), null, true/false, a number kept as the exact
// text it was written with, a string, an array, or an object whose members keep their order.
//
// A reply of a hundred thousand rows is held whole, so the tree is laid out for size: a value is
// 16 bytes, a text of up to 14 bytes (most numbers, names and short strings) lives inside it, a
// longer text in one exact allocation, and an object's members sit in one block behind a pointer.
// Texts are therefore handed out as views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace duvran::json {

namespace value_detail {
// A copy of the text in an allocation of its exact size; texts of 4 GiB or more are refused
// (std::length_error), far beyond any reply the client keeps.
char* CopyText(std::string_view text);
void FreeText(char* text) noexcept;
[[noreturn]] void WrongKind();
}  // namespace value_detail

// A member name in 16 bytes: up to 15 bytes inside, a longer one in an allocation of its own.
class Key {
  public:
    Key() noexcept { bytes_[kLast] = 0; }
    Key(std::string_view text) { Assign(text); }
    Key(const char* text) { Assign(text); }
    Key(const std::string& text) { Assign(text); }
    Key(const Key& other) { Assign(other.View()); }
    Key(Key&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.bytes_[kLast] = 0;
    }
    Key& operator=(const Key& other) {
        if (this != &other) {
            Key copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    Key& operator=(Key&& other) noexcept {
        if (this != &other) {
            Release();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.bytes_[kLast] = 0;
        }
        return *this;
    }
    ~Key() { Release(); }

    std::string_view View() const noexcept {
        if (bytes_[kLast] != kOutside) return {reinterpret_cast<const char*>(bytes_), bytes_[kLast]};
        return {OutsideText(), OutsideSize()};
    }
    operator std::string_view() const noexcept { return View(); }
    explicit operator std::string() const { return std::string(View()); }
    const char* data() const noexcept { return View().data(); }
    std::size_t size() const noexcept { return View().size(); }
    bool empty() const noexcept { return View().empty(); }

    friend bool operator==(const Key& key, std::string_view text) noexcept { return key.View() == text; }

  private:
    static constexpr std::size_t kLast = 15;
    static constexpr unsigned char kOutside = 0xFF;

    void Assign(std::string_view text) {
        if (text.size() < kLast) {
            std::memcpy(bytes_, text.data(), text.size());
            bytes_[kLast] = static_cast<unsigned char>(text.size());
            return;
        }
        char* outside = value_detail::CopyText(text);
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_, &outside, sizeof outside);
        std::memcpy(bytes_ + 8, &size, sizeof size);
        bytes_[kLast] = kOutside;
    }
    void Release() noexcept {
        if (bytes_[kLast] == kOutside) value_detail::FreeText(const_cast<char*>(OutsideText()));
        bytes_[kLast] = 0;
    }
    const char* OutsideText() const noexcept {
        const char* text;
        std::memcpy(&text, bytes_, sizeof text);
        return text;
    }
    std::uint32_t OutsideSize() const noexcept {
        std::uint32_t size;
        std::memcpy(&size, bytes_ + 8, sizeof size);
        return size;
    }

    alignas(8) unsigned char bytes_[16];
};

std::ostream& operator<<(std::ostream& out, const Key& key);

class Value;
struct Member;

// An object's members in the order they were first added; a later value under the same name
// replaces the earlier one in place. One allocation holds them all; an empty object holds none.
class Object {
  public:
    using Entry = Member;
    using iterator = Member*;
    using const_iterator = const Member*;

    Object() noexcept = default;
    Object(std::initializer_list<Member> members);
    Object(const Object& other);
    Object(Object&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }
    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    void Reserve(std::size_t count);
    void Clear() noexcept;

    // A scan while the object is small; past that a hash index, built once and kept up by Append,
    // so that filling a large object name by name stays linear.
    Value* Find(std::string_view key);
    const Value* Find(std::string_view key) const { return const_cast<Object*>(this)->Find(key); }

    // Replaces the value of an existing member where it stands, else appends.
    Value& Set(Key key, Value value);
    // For callers that already know the name is new (a reader walking an object whose names are
    // unique); skips the search.
    Value& Append(Key key, Value value);

    friend bool operator==(const Object& a, const Object& b);

  private:
    struct Block;
    void Grow(std::size_t capacity);

    Block* block_ = nullptr;
};

class Value {
  public:
    using Object = json::Object;
    using Array = std::vector<Value>;
    enum class Kind : std::uint8_t { Undefined, Null, Bool, Number, String, Array, Object };

    // Undefined: the value a member takes when the JSON had nothing for it.
    Value() noexcept { bytes_[0] = static_cast<unsigned char>(Kind::Undefined); }
    Value(Array array);
    Value(Object object) noexcept {
        bytes_[0] = static_cast<unsigned char>(Kind::Object);
        new (bytes_ + 8) Object(std::move(object));
    }
    Value(const Value& other);
    Value(Value&& other) noexcept { Take(other); }
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    ~Value() { Release(); }

    static Value Null() { return Value(Kind::Null); }
    static Value Boolean(bool value) {
        Value made(Kind::Bool);
        made.bytes_[1] = value ? 1 : 0;
        return made;
    }
    // The text must be a JSON number; it is kept and written exactly as given.
    static Value Number(std::string_view text) { return Value(Kind::Number, text); }
    static Value Number(std::int64_t value) { return Number(std::string_view(std::to_string(value))); }
    static Value String(std::string_view text) { return Value(Kind::String, text); }

    Kind GetKind() const noexcept { return static_cast<Kind>(bytes_[0] & kKindBits); }
    bool IsUndefined() const noexcept { return GetKind() == Kind::Undefined; }
    bool IsNull() const noexcept { return GetKind() == Kind::Null; }
    bool IsBool() const noexcept { return GetKind() == Kind::Bool; }
    bool IsNumber() const noexcept { return GetKind() == Kind::Number; }
    bool IsString() const noexcept { return GetKind() == Kind::String; }
    bool IsArray() const noexcept { return GetKind() == Kind::Array; }
    bool IsObject() const noexcept { return GetKind() == Kind::Object; }

    // Each of these requires the matching kind (std::bad_variant_access otherwise). A text stays
    // valid while the value holds it unchanged.
    bool AsBool() const {
        Require(Kind::Bool);
        return bytes_[1] != 0;
    }
    std::string_view AsNumberText() const {
        Require(Kind::Number);
        return Text();
    }
    std::string_view AsString() const {
        Require(Kind::String);
        return Text();
    }
    const Array& AsArray() const {
        Require(Kind::Array);
        return *ArrayPointer();
    }
    Array& AsArray() {
        Require(Kind::Array);
        return *ArrayPointer();
    }
    const Object& AsObject() const {
        Require(Kind::Object);
        return *ObjectPointer();
    }
    Object& AsObject() {
        Require(Kind::Object);
        return *ObjectPointer();
    }

    // Structural: numbers compare by their text ("2.50" is not "2.5"), objects member by member in order.
    friend bool operator==(const Value& a, const Value& b);

  private:
    // bytes_[0]: the kind, and whether a text lies inside. Inside: its length at [1], its bytes
    // from [2]. Outside: its length at [4..7], a pointer at [8..15]. An array: a pointer at [8..15];
    // an object: the Object itself at [8..15]; a boolean at [1].
    static constexpr unsigned char kKindBits = 0x07;
    static constexpr unsigned char kInside = 0x08;
    static constexpr std::size_t kInsideMost = 14;

    explicit Value(Kind kind) noexcept { bytes_[0] = static_cast<unsigned char>(kind); }
    Value(Kind kind, std::string_view text) { HoldText(kind, text); }
    void HoldText(Kind kind, std::string_view text) {
        if (text.size() <= kInsideMost) {
            bytes_[0] = static_cast<unsigned char>(kind) | kInside;
            bytes_[1] = static_cast<unsigned char>(text.size());
            std::memcpy(bytes_ + 2, text.data(), text.size());
            return;
        }
        char* outside = value_detail::CopyText(text);
        const auto size = static_cast<std::uint32_t>(text.size());
        std::memcpy(bytes_ + 4, &size, sizeof size);
        std::memcpy(bytes_ + 8, &outside, sizeof outside);
        bytes_[0] = static_cast<unsigned char>(kind);
    }

    void Require(Kind kind) const {
        if (GetKind() != kind) value_detail::WrongKind();
    }
    std::string_view Text() const noexcept {
        if (bytes_[0] & kInside) return {reinterpret_cast<const char*>(bytes_ + 2), bytes_[1]};
        std::uint32_t size;
        const char* text;
        std::memcpy(&size, bytes_ + 4, sizeof size);
        std::memcpy(&text, bytes_ + 8, sizeof text);
        return {text, size};
    }
    Array* ArrayPointer() const noexcept {
        Array* array;
        std::memcpy(&array, bytes_ + 8, sizeof array);
        return array;
    }
    Object* ObjectPointer() const noexcept {
        return std::launder(reinterpret_cast<Object*>(const_cast<unsigned char*>(bytes_ + 8)));
    }

    // Leaves the other undefined; its text, array or members change owner without a copy.
    void Take(Value& other) noexcept {
        if (other.GetKind() == Kind::Object) {
            bytes_[0] = other.bytes_[0];
            new (bytes_ + 8) Object(std::move(*other.ObjectPointer()));
            other.ObjectPointer()->~Object();
        } else {
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        }
        other.bytes_[0] = static_cast<unsigned char>(Kind::Undefined);
    }
    void Release() noexcept;

    alignas(8) unsigned char bytes_[16];
};

struct Member {
    Key first;
    Value second;

    Member(Key key, Value value) noexcept : first(std::move(key)), second(std::move(value)) {}
    friend bool operator==(const Member& a, const Member& b) {
        return a.first == b.first && a.second == b.second;
    }
};

}  // namespace duvran::json
