// A JSON value as read: undefined (holds nothing), null, true/false, a number kept as the exact
// text it was written with, a string, an array, or an object whose members keep their order.
//
// A reply of a hundred thousand rows is held whole, so the tree is laid out for size: a value is
// 16 bytes, a text of up to 14 bytes (most numbers, names and short strings) lives inside it, a
// longer text in one exact allocation, and an object's members sit in one block behind a pointer.
// Texts are therefore handed out as views (Text), which turn into a std::string wherever one is
// asked for, so code written for texts held as strings reads them unchanged.
#pragma once

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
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

// A text held in the tree, seen without a copy: a std::string_view that also converts to a
// std::string, joins with strings through +, and cuts into Texts. It is valid while the value or
// name that holds it stays unchanged.
class Text : public std::string_view {
  public:
    constexpr Text() noexcept = default;
    constexpr Text(std::string_view view) noexcept : std::string_view(view) {}
    constexpr Text(const char* text) : std::string_view(text) {}

    operator std::string() const { return std::string(data(), size()); }
    constexpr Text substr(size_type from = 0, size_type count = npos) const {
        return Text(std::string_view::substr(from, count));
    }
};

namespace value_detail {
inline std::string Joined(std::string_view a, std::string_view b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a).append(b);
    return joined;
}
}  // namespace value_detail

inline std::string operator+(const std::string& a, Text b) {
    return value_detail::Joined(a, b);
}
inline std::string operator+(std::string&& a, Text b) {
    return std::move(a.append(b));
}
inline std::string operator+(Text a, const std::string& b) {
    return value_detail::Joined(a, b);
}
inline std::string operator+(const char* a, Text b) {
    return value_detail::Joined(a, b);
}
inline std::string operator+(Text a, const char* b) {
    return value_detail::Joined(a, b);
}
inline std::string operator+(char a, Text b) {
    return value_detail::Joined(std::string_view(&a, 1), b);
}
inline std::string operator+(Text a, char b) {
    return value_detail::Joined(a, std::string_view(&b, 1));
}
inline std::string operator+(Text a, Text b) {
    return value_detail::Joined(a, b);
}

// A member name in 16 bytes: up to 15 bytes inside, a longer one in an allocation of its own.
class Key {
  public:
    Key() noexcept { bytes_[kLast] = 0; }
    Key(std::string_view text) { Assign(text); }
    Key(const char* text) { Assign(text); }
    // Explicit so that a std::string and a name on the two sides of ?: meet as a std::string; the
    // calls that take a name take a std::string through NameLike.
    explicit Key(const std::string& text) { Assign(text); }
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

    Text View() const noexcept {
        if (bytes_[kLast] != kOutside)
            return std::string_view(reinterpret_cast<const char*>(bytes_), bytes_[kLast]);
        return std::string_view(OutsideText(), OutsideSize());
    }
    operator Text() const noexcept { return View(); }
    operator std::string() const { return std::string(View()); }
    const char* data() const noexcept { return View().data(); }
    std::size_t size() const noexcept { return View().size(); }
    bool empty() const noexcept { return View().empty(); }

    friend bool operator==(const Key& key, std::string_view text) noexcept { return key.View() == text; }
    // Only for two names: a text on the right compares through the view above, never as a new Key.
    template <std::same_as<Key> Other>
    friend bool operator==(const Key& a, const Other& b) noexcept {
        return a.View() == b.View();
    }
    template <std::same_as<Key> Other>
    friend auto operator<=>(const Key& a, const Other& b) noexcept {
        return a.View() <=> b.View();
    }
    friend auto operator<=>(const Key& key, std::string_view text) noexcept { return key.View() <=> text; }
    friend std::string operator+(const std::string& a, const Key& b) { return a + b.View(); }
    friend std::string operator+(std::string&& a, const Key& b) { return std::move(a) + b.View(); }
    friend std::string operator+(const Key& a, const std::string& b) { return a.View() + b; }
    friend std::string operator+(const char* a, const Key& b) { return a + b.View(); }
    friend std::string operator+(const Key& a, const char* b) { return a.View() + b; }
    friend std::string operator+(char a, const Key& b) { return a + b.View(); }
    friend std::string operator+(const Key& a, char b) { return a.View() + b; }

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

// What a name can be given as, besides a Key: a text, a C string, a std::string.
template <class Name>
concept NameLike = !std::same_as<std::remove_cvref_t<Name>, Key> && std::constructible_from<Key, Name>;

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
    template <NameLike Name>
    Value& Set(Name&& key, Value value);
    // For callers that already know the name is new (a reader walking an object whose names are
    // unique); skips the search.
    Value& Append(Key key, Value value);
    template <NameLike Name>
    Value& Append(Name&& key, Value value);
    // Takes the named member out, the others keeping their order; false when there was none.
    bool Remove(std::string_view key);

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
    json::Text AsNumberText() const {
        Require(Kind::Number);
        return HeldText();
    }
    json::Text AsString() const {
        Require(Kind::String);
        return HeldText();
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
    std::string_view HeldText() const noexcept {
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
    template <NameLike Name>
    Member(Name&& key, Value value) : first(std::forward<Name>(key)), second(std::move(value)) {}
    friend bool operator==(const Member& a, const Member& b) {
        return a.first == b.first && a.second == b.second;
    }
};

template <NameLike Name>
Value& Object::Set(Name&& key, Value value) {
    return Set(Key(std::forward<Name>(key)), std::move(value));
}

template <NameLike Name>
Value& Object::Append(Name&& key, Value value) {
    return Append(Key(std::forward<Name>(key)), std::move(value));
}

}  // namespace duvran::json
