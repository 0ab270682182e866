// What a record header needs to declare a record with its JSON form: the member types that carry
// JSON meaning, the extension-data member and the markings. Include the binding (DuvranJson.h)
// only where records are read or written.
//
// A record is a plain struct whose members are named with their JSON names (a C++ keyword takes a
// trailing underscore: `namespace_` is "namespace"), in writing order, with default member
// initializers as the defaults a missing member reads as, `std::optional` for whatever may be
// absent (texts, lists, maps, records, and the optional forms of value types; a plain type refuses
// JSON null, an optional reads it as absent, a json::Value keeps it), `operator==` defaulted, and
// one BOOST_DESCRIBE_STRUCT line listing every member. A list element or map value of a type that
// can be absent is optional too (`std::vector<std::optional<std::string>>`), so that one null
// element neither fails the reply nor turns into a value of its own when the list is sent back; the
// binding refuses to compile the plain form.
//
//     struct OriginRef {
//         std::optional<std::string> repository;
//         ...
//         ExtensionData extra;
//         friend bool operator==(const OriginRef&, const OriginRef&) = default;
//     };
//     BOOST_DESCRIBE_STRUCT(OriginRef, (), (repository, ..., extra))
//     DUVRAN_JSON_BOUND_ONCE(OriginRef)
//
// The second line declares the record's binding, which its folder's Bindings*.cpp defines with
// DUVRAN_JSON_BINDING(OriginRef): the binding is compiled there once instead of in every file that
// reads or writes the record. A record without it still works, compiled wherever it is used.
//
// A record template lists its members with BOOST_DESCRIBE_CLASS inside its body instead.
// Enumerations are `enum class X : std::int32_t` with camelCase enumerators and one
// BOOST_DESCRIBE_ENUM line.
#pragma once

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/OrderedMap.h"
#include "platform/json/RawText.h"
#include "platform/json/Value.h"
#include "platform/text/Secret.h"
#include "platform/time/DateTimeOffset.h"
#include "platform/time/Moment.h"

namespace duvran::contracts {

// A byte string, written as standard Base64 with padding.
using Bytes = std::vector<std::uint8_t>;

// A private key or another secret text: a plain JSON string under both sets (request bodies must
// carry it), but taken out of whatever a command prints of the record (RedactAs, Redaction.h).
using text::Secret;

// The members a lenient read found that the record does not declare, with their raw values; written
// after the declared members, except under the strict set, which neither fills nor writes it. A
// record's member of this type must be named `extra`; it stays absent when nothing was found.
using ExtensionData = std::optional<json::Value::Object>;

// The elements of a list read from JSON that are there, in order: most readers have nothing to do
// with a null element, and walk past it.
template <class T>
class PresentElements {
public:
    class Iterator {
    public:
        Iterator(const std::optional<T>* at, const std::optional<T>* end) : at_(at), end_(end) { Skip(); }
        const T& operator*() const { return **at_; }
        const T* operator->() const { return &**at_; }
        Iterator& operator++() {
            ++at_;
            Skip();
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

    private:
        void Skip() {
            while (at_ != end_ && !at_->has_value()) ++at_;
        }
        const std::optional<T>* at_;
        const std::optional<T>* end_;
    };
    explicit PresentElements(const std::vector<std::optional<T>>& list)
        : first_(list.data()), last_(list.data() + list.size()) {}
    Iterator begin() const { return {first_, last_}; }
    Iterator end() const { return {last_, last_}; }

private:
    const std::optional<T>* first_;
    const std::optional<T>* last_;
};

template <class T>
PresentElements<T> Present(const std::vector<std::optional<T>>& list) {
    return PresentElements<T>(list);
}
// An absent list has no elements.
template <class T>
PresentElements<T> Present(const std::optional<std::vector<std::optional<T>>>& list) {
    static const std::vector<std::optional<T>> none;
    return PresentElements<T>(list ? *list : none);
}
// The view would outlive a list that is about to go: keep the list in a variable first.
template <class T>
void Present(std::vector<std::optional<T>>&&) = delete;
template <class T>
void Present(std::optional<std::vector<std::optional<T>>>&&) = delete;

// The elements that are there, as a list of their own: for readers that sort, count or index them.
template <class T>
std::vector<T> PresentList(const std::vector<std::optional<T>>& list) {
    std::vector<T> present;
    present.reserve(list.size());
    for (const std::optional<T>& element : list) {
        if (element) present.push_back(*element);
    }
    return present;
}
template <class T>
std::vector<T> PresentList(const std::optional<std::vector<std::optional<T>>>& list) {
    return list ? PresentList(*list) : std::vector<T>();
}
// From a list that is going anyway, the elements are moved.
template <class T>
std::vector<T> PresentList(std::vector<std::optional<T>>&& list) {
    std::vector<T> present;
    present.reserve(list.size());
    for (std::optional<T>& element : list) {
        if (element) present.push_back(std::move(*element));
    }
    return present;
}
template <class T>
std::vector<T> PresentList(std::optional<std::vector<std::optional<T>>>&& list) {
    return list ? PresentList(std::move(*list)) : std::vector<T>();
}

// The text a map holds under a key: none when the key is missing or its value is null.
inline const std::string* TextAt(const json::OrderedMap<std::optional<std::string>>& map, std::string_view key) {
    const std::optional<std::string>* value = map.Find(key);
    return value && *value ? &**value : nullptr;
}
inline const std::string* TextAt(const std::optional<json::OrderedMap<std::optional<std::string>>>& map,
                                 std::string_view key) {
    return map ? TextAt(*map, key) : nullptr;
}

// A list of texts as views print it and lookups match it: a null element is the empty text, and an
// absent list has no texts.
inline std::vector<std::string> TextsOf(const std::optional<std::vector<std::optional<std::string>>>& list) {
    std::vector<std::string> texts;
    if (!list) return texts;
    texts.reserve(list->size());
    for (const std::optional<std::string>& text : *list) texts.push_back(text.value_or(std::string()));
    return texts;
}

// A list built in code, where every element is there.
template <class T>
std::vector<std::optional<T>> Elements(std::vector<T> items) {
    std::vector<std::optional<T>> list;
    list.reserve(items.size());
    for (T& item : items) list.emplace_back(std::move(item));
    return list;
}

struct JsonBinding;

// The argument by which a record's binding compiled once is found (in the record's own namespace).
template <class T>
struct JsonTag {};
#define DUVRAN_JSON_BOUND_ONCE(Type) \
    const ::duvran::contracts::JsonBinding& JsonBindingOf(::duvran::contracts::JsonTag<Type>);

// A member read and written by a converter of its own instead of its type's binding.
struct JsonOwnConverter {
    std::string_view member;
    const JsonBinding* converter;
};

// The departures from the default scheme that a record makes, as a specialization beside the
// record; every name is a member's JSON name. Any of these may be left out:
//
//     template <> struct JsonMarkings<ReadStart> {
//         // A read fails unless the object has these members (JSON null counts as present).
//         static constexpr std::string_view mustAppear[] = {"consumer", "address"};
//         // Written as null when absent instead of being left out.
//         static constexpr std::string_view writeNull[] = {...};
//         // Absent after a read whose JSON lacks them, though a value built in code starts with
//         // their default (optional members only).
//         static constexpr std::string_view absentWhenMissing[] = {...};
//         // Never left out: one that holds nothing (a raw value never read or set) fails the
//         // write, so that a peer's value of presence is never silently dropped.
//         static constexpr std::string_view alwaysWritten[] = {"data"};
//         // Names of computed values: read past and dropped under either set, never written.
//         static constexpr std::string_view ignored[] = {...};
//         static constexpr JsonOwnConverter converters[] = {{"telemetry", &OnOffConverter}};
//         // Read as their default (the member's initializer) when JSON null, where a plain number
//         // or flag would fail the read: members a record's description defaults "when missing or
//         // null".
//         static constexpr std::string_view nullAsDefault[] = {"versions"};
//         // Secret members that RedactAs keeps: the ones a command prints once, on purpose.
//         static constexpr std::string_view revealed[] = {"key"};
//     };
template <class T>
struct JsonMarkings {};

// The record that a record's member held as raw JSON is declared as, where the record's kind declares
// one: a stored document's status is the status record of its kind. `member` names it (its JSON name)
// and `type` is the record; what prints the record reads that member as it (RedactAs). Empty where no
// record is declared.
template <class R>
struct RawMemberRecord {};

// The status record of the stored documents whose spec is `Spec`, where its kind declares one: a
// specialization beside the spec names it as `type`.
template <class Spec>
struct DocumentStatusOf {};

}  // namespace duvran::contracts
