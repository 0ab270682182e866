// What a record header needs to declare a record with its JSON form: the member types that carry
// JSON meaning, the extension-data member and the markings. Include the binding (DuvranJson.h)
// only where records are read or written.
//
// A record is a plain struct whose members are named with their JSON names (a C++ keyword takes a
// trailing underscore: `namespace_` is "namespace"), in writing order, with default member
// initializers as the defaults a missing member reads as, `std::optional` for whatever may be
// absent (texts, lists, maps, records, and the optional forms of value types; a plain type refuses
// JSON null, an optional reads it as absent, a json::Value keeps it), `operator==` defaulted, and
// one BOOST_DESCRIBE_STRUCT line listing every member:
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
//         // Secret members that RedactAs keeps: the ones a command prints once, on purpose.
//         static constexpr std::string_view revealed[] = {"key"};
//     };
template <class T>
struct JsonMarkings {};

}  // namespace duvran::contracts
