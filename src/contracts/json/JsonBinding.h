// The bindings: how each type is read from a JSON value and written to a JSON writer. Value types
// have one fixed binding each; optional values, lists, maps, enumerations and records get theirs
// from the templates below. A record's binding is one generic reader and writer walking a member
// table that is built once per type, on first use, so a record costs little code of its own.
#pragma once

#include <boost/describe/enumerators.hpp>
#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "contracts/json/JsonRecord.h"
#include "platform/json/JsonError.h"
#include "platform/json/OrderedMap.h"
#include "platform/json/RawText.h"
#include "platform/json/Value.h"
#include "platform/json/Writer.h"

namespace duvran::contracts {

// One of the two option sets (DuvranJson::Strict, DuvranJson::Lenient).
struct JsonOptions {
    // Member names matched exactly, undeclared members refused, extension data neither filled
    // nor written. Otherwise names match without regard to case and undeclared members are kept
    // in the record's extension data, or skipped.
    bool strict = false;
    // Set while a text is read: the text the value tree came from, for the binding that keeps a
    // value's exact text (RawJsonConverter). Without it that binding writes the value's tokens.
    const json::ParsedSource* source = nullptr;
};

struct JsonBinding {
    // Reads the JSON value into the object at `out`, replacing what it held; may move from the
    // value. Throws json::JsonError.
    void (*read)(json::Value& value, void* out, JsonOptions options);
    void (*write)(json::Writer& writer, const void* in, JsonOptions options);
    // Whether the object at `in` is absent, so that a record leaves the member out; null for
    // types that always hold a value.
    bool (*absent)(const void* in);
    // Set on converters attached to single members: the member type they serve, and their name.
    const std::type_info* type = nullptr;
    std::string_view name = {};
};

// The binding of T; a type without one does not compile.
template <class T, class = void>
struct JsonBindingFor;

// A record declared with DUVRAN_JSON_BOUND_ONCE has its binding compiled once, in its folder's
// Bindings*.cpp; any other type's is instantiated here.
template <class T>
const JsonBinding& BindingOf() {
    if constexpr (requires { JsonBindingOf(JsonTag<T>{}); }) {
        return JsonBindingOf(JsonTag<T>{});
    } else {
        return JsonBindingFor<T>::Get();
    }
}

template <class T>
void ReadInto(json::Value& value, T& out, JsonOptions options) {
    BindingOf<T>().read(value, &out, options);
}

// The fixed bindings of value types (JsonBinding.cpp).
#define DUVRAN_JSON_FIXED_BINDING(Type)       \
    template <>                               \
    struct JsonBindingFor<Type> {             \
        static const JsonBinding& Get();      \
    };
DUVRAN_JSON_FIXED_BINDING(bool)
DUVRAN_JSON_FIXED_BINDING(std::int32_t)
DUVRAN_JSON_FIXED_BINDING(std::int64_t)
DUVRAN_JSON_FIXED_BINDING(std::uint64_t)
DUVRAN_JSON_FIXED_BINDING(double)
DUVRAN_JSON_FIXED_BINDING(std::string)
DUVRAN_JSON_FIXED_BINDING(Bytes)
DUVRAN_JSON_FIXED_BINDING(DateTimeOffset)
DUVRAN_JSON_FIXED_BINDING(Ticks)
DUVRAN_JSON_FIXED_BINDING(json::Value)
DUVRAN_JSON_FIXED_BINDING(json::RawText)
DUVRAN_JSON_FIXED_BINDING(Secret)
#undef DUVRAN_JSON_FIXED_BINDING

namespace binding_detail {

// Readable name of a type for messages: the demangled name without namespaces.
std::string ShortTypeName(const std::type_info& type);

[[noreturn]] void FailConversion(std::string_view what);

// The loops of lists and maps, shared by all element types.
struct ListAccess {
    std::size_t elementSize;
    void* (*resize)(void* list, std::size_t count);  // returns the first element
    std::size_t (*size)(const void* list);
    const void* (*data)(const void* list);
};
void ReadList(json::Value& value, void* list, const ListAccess& access, const JsonBinding& element,
              JsonOptions options);
void WriteList(json::Writer& writer, const void* list, const ListAccess& access, const JsonBinding& element,
               JsonOptions options);

struct MapAccess {
    void (*clear)(void* map, std::size_t reserve);
    void* (*append)(void* map, std::string key);  // returns the new, default value
    // Calls back with each key and value in order.
    void (*each)(const void* map, void (*visit)(void* context, const std::string& key, const void* value),
                 void* context);
};
void ReadMap(json::Value& value, void* map, const MapAccess& access, const JsonBinding& element,
             JsonOptions options);
void WriteMap(json::Writer& writer, const void* map, const MapAccess& access, const JsonBinding& element,
              JsonOptions options);

struct EnumTable {
    std::string name;
    std::vector<std::pair<std::string_view, std::int32_t>> members;
};
std::int32_t ReadEnum(const EnumTable& table, const json::Value& value);
void WriteEnum(const EnumTable& table, json::Writer& writer, std::int32_t number);

struct RecordMember {
    std::string_view jsonName;
    std::size_t offset;
    const JsonBinding* binding;
    const std::type_info* type;
    bool mustAppear = false;
    bool writeNull = false;
    bool absentWhenMissing = false;
    bool alwaysWritten = false;
    // JSON null reads as the member's default rather than failing or reading as absent.
    bool nullAsDefault = false;
    // Makes an optional member absent; null for other types.
    void (*clear)(void* member) = nullptr;
    // Puts the member's default back; set only in records that mark members nullAsDefault.
    void (*toDefault)(void* member) = nullptr;
};

struct RecordTable {
    std::string name;
    std::vector<RecordMember> members;
    std::vector<std::string_view> ignored;
    std::ptrdiff_t extraOffset = -1;
    bool hasMustAppear = false;
    bool hasAbsentWhenMissing = false;
    void (*reset)(void* record) = nullptr;
};

struct Markings {
    std::span<const std::string_view> mustAppear;
    std::span<const std::string_view> writeNull;
    std::span<const std::string_view> absentWhenMissing;
    std::span<const std::string_view> alwaysWritten;
    std::span<const std::string_view> ignored;
    std::span<const JsonOwnConverter> converters;
    std::span<const std::string_view> nullAsDefault;
};
// Checks that every marking names a member (and that each converter serves its member's type).
void ApplyMarkings(RecordTable& table, const Markings& markings);

void ReadRecord(const RecordTable& table, json::Value& value, void* record, JsonOptions options);
void WriteRecord(const RecordTable& table, json::Writer& writer, const void* record, JsonOptions options);

// A member's JSON name: its declared name without the trailing underscore of a C++ keyword.
constexpr std::string_view JsonNameOf(std::string_view declared) {
    return !declared.empty() && declared.back() == '_' ? declared.substr(0, declared.size() - 1) : declared;
}

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
RecordTable BuildRecordTable() {
    RecordTable table;
    table.name = ShortTypeName(typeid(T));
    table.reset = [](void* record) { *static_cast<T*>(record) = T{}; };
    const T probe{};
    const auto* base = reinterpret_cast<const char*>(&probe);
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto member) {
        using Descriptor = decltype(member);
        using Member = std::remove_cvref_t<decltype(probe.*Descriptor::pointer)>;
        auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*Descriptor::pointer)) - base);
        if constexpr (std::string_view(Descriptor::name) == "extra") {
            static_assert(std::is_same_v<Member, ExtensionData>, "a record's member `extra` holds its ExtensionData");
            table.extraOffset = static_cast<std::ptrdiff_t>(offset);
        } else {
            RecordMember entry{JsonNameOf(Descriptor::name), offset, &BindingOf<Member>(), &typeid(Member)};
            if constexpr (kIsOptional<Member>) {
                entry.clear = [](void* field) { static_cast<Member*>(field)->reset(); };
            }
            if constexpr (requires { JsonMarkings<T>::nullAsDefault; }) {
                entry.toDefault = [](void* field) {
                    static const T defaults{};
                    *static_cast<Member*>(field) = defaults.*Descriptor::pointer;
                };
            }
            table.members.push_back(entry);
        }
    });
    using Marked = JsonMarkings<T>;
    Markings markings;
    if constexpr (requires { Marked::mustAppear; }) markings.mustAppear = Marked::mustAppear;
    if constexpr (requires { Marked::writeNull; }) markings.writeNull = Marked::writeNull;
    if constexpr (requires { Marked::absentWhenMissing; })
        markings.absentWhenMissing = Marked::absentWhenMissing;
    if constexpr (requires { Marked::alwaysWritten; }) markings.alwaysWritten = Marked::alwaysWritten;
    if constexpr (requires { Marked::ignored; }) markings.ignored = Marked::ignored;
    if constexpr (requires { Marked::converters; }) markings.converters = Marked::converters;
    if constexpr (requires { Marked::nullAsDefault; }) markings.nullAsDefault = Marked::nullAsDefault;
    ApplyMarkings(table, markings);
    return table;
}

template <class T>
const RecordTable& RecordTableOf() {
    static const RecordTable table = BuildRecordTable<T>();
    return table;
}

template <class E>
const EnumTable& EnumTableOf() {
    static const EnumTable table = [] {
        EnumTable built{ShortTypeName(typeid(E)), {}};
        boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto enumerator) {
            built.members.emplace_back(JsonNameOf(enumerator.name), static_cast<std::int32_t>(enumerator.value));
        });
        return built;
    }();
    return table;
}

// Whether a JSON null reads as absent for T: texts, secrets, records, lists and maps. Such a type
// held as a list element or map value is declared optional, so that a null element reads instead
// of failing the whole reply, and a read-modify-write sends it back as null.
template <class T, class = void>
constexpr bool kNullReadsAsAbsent = false;
template <>
inline constexpr bool kNullReadsAsAbsent<std::string> = true;
template <>
inline constexpr bool kNullReadsAsAbsent<Secret> = true;
template <class T>
constexpr bool kNullReadsAsAbsent<std::vector<T>> = !std::is_same_v<T, std::uint8_t>;
template <class T>
constexpr bool kNullReadsAsAbsent<json::OrderedMap<T>> = true;
template <class T>
constexpr bool kNullReadsAsAbsent<T, std::enable_if_t<boost::describe::has_describe_members<T>::value>> = true;

}  // namespace binding_detail

// Optional forms: JSON null reads as absent, absent writes as null (a record leaves it out).
template <class T>
struct JsonBindingFor<std::optional<T>> {
    static const JsonBinding& Get() {
        static constexpr JsonBinding binding{
            [](json::Value& value, void* out, JsonOptions options) {
                auto& optional = *static_cast<std::optional<T>*>(out);
                if (value.IsNull()) {
                    optional.reset();
                } else {
                    ReadInto(value, optional.emplace(), options);
                }
            },
            [](json::Writer& writer, const void* in, JsonOptions options) {
                const auto& optional = *static_cast<const std::optional<T>*>(in);
                if (optional) {
                    BindingOf<T>().write(writer, &*optional, options);
                } else {
                    writer.Null();
                }
            },
            [](const void* in) { return !static_cast<const std::optional<T>*>(in)->has_value(); },
        };
        return binding;
    }
};

// Lists: a JSON array, element by element in order.
template <class T>
struct JsonBindingFor<std::vector<T>> {
    static_assert(!std::is_same_v<T, bool>, "a list of booleans is not bound");
    static_assert(!binding_detail::kNullReadsAsAbsent<T>, "a list element that JSON null makes absent is optional");
    static const JsonBinding& Get() {
        static constexpr binding_detail::ListAccess access{
            sizeof(T),
            [](void* list, std::size_t count) -> void* {
                auto& items = *static_cast<std::vector<T>*>(list);
                items.clear();
                items.resize(count);
                return items.data();
            },
            [](const void* list) { return static_cast<const std::vector<T>*>(list)->size(); },
            [](const void* list) -> const void* { return static_cast<const std::vector<T>*>(list)->data(); },
        };
        static constexpr JsonBinding binding{
            [](json::Value& value, void* out, JsonOptions options) {
                binding_detail::ReadList(value, out, access, BindingOf<T>(), options);
            },
            [](json::Writer& writer, const void* in, JsonOptions options) {
                binding_detail::WriteList(writer, in, access, BindingOf<T>(), options);
            },
            nullptr,
        };
        return binding;
    }
};

// Maps from text: a JSON object, keys as they are, in order.
template <class T>
struct JsonBindingFor<json::OrderedMap<T>> {
    static_assert(!binding_detail::kNullReadsAsAbsent<T>, "a map value that JSON null makes absent is optional");
    using Map = json::OrderedMap<T>;
    static const JsonBinding& Get() {
        static constexpr binding_detail::MapAccess access{
            [](void* map, std::size_t reserve) {
                auto& entries = *static_cast<Map*>(map);
                entries.Clear();
                entries.Reserve(reserve);
            },
            [](void* map, std::string key) -> void* { return &static_cast<Map*>(map)->Append(std::move(key), T{}); },
            [](const void* map, void (*visit)(void*, const std::string&, const void*), void* context) {
                for (const auto& [key, value] : *static_cast<const Map*>(map)) visit(context, key, &value);
            },
        };
        static constexpr JsonBinding binding{
            [](json::Value& value, void* out, JsonOptions options) {
                binding_detail::ReadMap(value, out, access, BindingOf<T>(), options);
            },
            [](json::Writer& writer, const void* in, JsonOptions options) {
                binding_detail::WriteMap(writer, in, access, BindingOf<T>(), options);
            },
            nullptr,
        };
        return binding;
    }
};

// Enumerations: written as the member's JSON text (or the number when no member has it); read
// from that text, a number, numeric text, or a comma list of names.
template <class E>
struct JsonBindingFor<E, std::enable_if_t<boost::describe::has_describe_enumerators<E>::value>> {
    static_assert(sizeof(E) == sizeof(std::int32_t) && std::is_signed_v<std::underlying_type_t<E>>,
                  "a bound enumeration is a 32-bit signed integer");
    static const JsonBinding& Get() {
        static constexpr JsonBinding binding{
            [](json::Value& value, void* out, JsonOptions) {
                *static_cast<E*>(out) = static_cast<E>(binding_detail::ReadEnum(binding_detail::EnumTableOf<E>(), value));
            },
            [](json::Writer& writer, const void* in, JsonOptions) {
                binding_detail::WriteEnum(binding_detail::EnumTableOf<E>(), writer,
                                          static_cast<std::int32_t>(*static_cast<const E*>(in)));
            },
            nullptr,
        };
        return binding;
    }
};

// Records: a JSON object, members in declaration order.
namespace binding_detail {
template <class T>
const JsonBinding& RecordBinding() {
    static constexpr JsonBinding binding{
        [](json::Value& value, void* out, JsonOptions options) {
            ReadRecord(RecordTableOf<T>(), value, out, options);
        },
        [](json::Writer& writer, const void* in, JsonOptions options) {
            WriteRecord(RecordTableOf<T>(), writer, in, options);
        },
        nullptr,
    };
    return binding;
}
}  // namespace binding_detail

template <class T>
struct JsonBindingFor<T, std::enable_if_t<boost::describe::has_describe_members<T>::value>> {
    static const JsonBinding& Get() { return binding_detail::RecordBinding<T>(); }
};

// The definition of a binding declared with DUVRAN_JSON_BOUND_ONCE, in the record's namespace.
#define DUVRAN_JSON_BINDING(Type)                                                               \
    const ::duvran::contracts::JsonBinding& JsonBindingOf(::duvran::contracts::JsonTag<Type>) { \
        return ::duvran::contracts::binding_detail::RecordBinding<Type>();                      \
    }

}  // namespace duvran::contracts
