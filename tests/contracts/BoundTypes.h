// The rules every bound record type keeps, and those of the arrays of records and of the
// enumerations. Each area lists its own types in its own test file with DUVRAN_BOUND_TYPES,
// DUVRAN_BOUND_ARRAYS and DUVRAN_BOUND_ENUMS, so the lists compile side by side and a new record joins
// the list of its area. Every listed type's name is also kept, so that a test can tell which of the
// types the contract binds no list holds.
//
// A listed type costs its list only a small description: its binding, how to make, compare and
// destroy one, and its markings (BoundCase below). The checks themselves are compiled once, in
// BoundTypeChecks.cpp, and registered per listed type under the names typed tests would have
// ("Area/BoundType/3.EmptyObjectReadsLenientlyAndWritesStrictly"), so a list of fifty records no
// longer compiles fifty copies of every check and of its assertions.
#pragma once

#include <gtest/gtest.h>

#include <boost/describe/enumerators.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "contracts/json/DuvranJson.h"
#include "contracts/json/Redaction.h"
#include "platform/json/OrderedMap.h"

namespace duvran::contracts {

// A listed type's name as the contract's list of bound types spells it: the type's own name
// without namespaces ("Document<KameletSpec>"), "Wire." before a wire message's ("Wire.Desired"),
// since several share their short names with transfer types, and "array of X" for a list of X.
template <class T>
struct BoundTypeName {
    static std::string Get() {
        const std::string name = binding_detail::ShortTypeName(typeid(T));
        const bool wire = ::testing::internal::GetTypeName<T>().starts_with("duvran::contracts::wire::");
        return wire ? "Wire." + name : name;
    }
};
template <class T>
struct BoundTypeName<std::vector<T>> {
    static std::string Get() { return "array of " + BoundTypeName<T>::Get(); }
};
template <class T>
struct BoundTypeName<std::vector<std::optional<T>>> {
    static std::string Get() { return "array of " + BoundTypeName<T>::Get(); }
};

// The names of every type some area lists, filled before the tests run.
inline std::set<std::string>& ListedBoundTypes() {
    static std::set<std::string> names;
    return names;
}
// The names of the secrets each listed type declares at any depth (revealed ones too), by type.
inline std::map<std::string, std::vector<std::string_view>>& ListedSecretNames() {
    static std::map<std::string, std::vector<std::string_view>> names;
    return names;
}
// How the redaction walks each listed type's JSON, by type.
inline std::map<std::string, redaction_detail::PlanRef>& ListedPlans() {
    static std::map<std::string, redaction_detail::PlanRef> plans;
    return plans;
}
template <class... T>
bool ListBoundTypes(::testing::Types<T...>*) {
    (ListedBoundTypes().insert(BoundTypeName<T>::Get()), ...);
    ((ListedSecretNames()[BoundTypeName<T>::Get()] = redaction_detail::DeclaredSecretNames<T>()), ...);
    ((ListedPlans()[BoundTypeName<T>::Get()] =
          redaction_detail::TopPlanOf<typename redaction_detail::Unwrapped<T>::type>()),
     ...);
    return true;
}

// A JSON null element of a record list reads as an absent element, so the list's elements are optional.
template <class T>
using ArrayOf = std::vector<std::optional<T>>;

template <class T>
constexpr bool kHasMustAppear = requires {
    JsonMarkings<T>::mustAppear;
};
// Such a type read from {} differs from one built in code by the members marked.
template <class T>
constexpr bool kHasAbsentWhenMissing = requires {
    JsonMarkings<T>::absentWhenMissing;
};

// Such a type holds nothing in a member that is always written until the member is read or set, so
// it cannot be written as built in code or read from {}.
template <class T>
constexpr bool kHasAlwaysWritten = requires {
    JsonMarkings<T>::alwaysWritten;
};

// Such a type keeps the members it does not know (its extension data).
template <class T>
constexpr bool kHasExtra = requires(T t) {
    t.extra;
};

// A bound type seen through its binding: the checks read, write, make and compare values of it
// without knowing it.
struct ErasedType {
    const JsonBinding* binding;
    std::size_t size;
    std::size_t align;
    void (*construct)(void* at);  // the value built in code, T{}
    void (*destroy)(void* at);
    bool (*equal)(const void* left, const void* right);
};

template <class T>
ErasedType ErasedTypeOf() {
    return {&BindingOf<T>(),
            sizeof(T),
            alignof(T),
            [](void* at) { ::new (at) T{}; },
            [](void* at) { static_cast<T*>(at)->~T(); },
            [](const void* left, const void* right) {
                return *static_cast<const T*>(left) == *static_cast<const T*>(right);
            }};
}

// What the checks of one listed type need of it.
struct BoundCase {
    std::string name;
    // The type's full name as typed tests show it, which test listings and CTest names carry.
    std::string typeParam;
    ErasedType type;
    bool mustAppear = false;
    bool absentWhenMissing = false;
    bool alwaysWritten = false;
    bool hasExtra = false;
    // Arrays: the optional form of the list, the element, and the list of two elements built in code.
    std::optional<ErasedType> optional;
    std::optional<ErasedType> element;
    void (*constructTwo)(void* at) = nullptr;
    // Enumerations: each member's declared name and number.
    std::vector<std::pair<std::string_view, std::int32_t>> members;
};

template <class T>
BoundCase RecordCase() {
    return {.name = BoundTypeName<T>::Get(),
            .typeParam = ::testing::internal::GetTypeName<T>(),
            .type = ErasedTypeOf<T>(),
            .mustAppear = kHasMustAppear<T>,
            .absentWhenMissing = kHasAbsentWhenMissing<T>,
            .alwaysWritten = kHasAlwaysWritten<T>,
            .hasExtra = kHasExtra<T>};
}

template <class T>
BoundCase ArrayCase() {
    return {.name = BoundTypeName<ArrayOf<T>>::Get(),
            .typeParam = ::testing::internal::GetTypeName<ArrayOf<T>>(),
            .type = ErasedTypeOf<ArrayOf<T>>(),
            .mustAppear = kHasMustAppear<T>,
            .optional = ErasedTypeOf<std::optional<ArrayOf<T>>>(),
            .element = ErasedTypeOf<T>(),
            .constructTwo = [](void* at) {
                ::new (at) ArrayOf<T>{T{}, T{}};
            }};
}

template <class E>
BoundCase EnumCase() {
    static_assert(sizeof(E) == sizeof(std::int32_t));
    BoundCase built{.name = BoundTypeName<E>::Get(),
                    .typeParam = ::testing::internal::GetTypeName<E>(),
                    .type = ErasedTypeOf<E>(),
                    .optional = ErasedTypeOf<std::optional<E>>()};
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&built](auto member) {
        built.members.emplace_back(member.name, static_cast<std::int32_t>(member.value));
    });
    return built;
}

// Registers the checks of each case as the tests "<area>/<suite>/<index>.<check>" (BoundTypeChecks.cpp).
bool RegisterBoundRecords(const char* area, std::vector<BoundCase> cases);
bool RegisterBoundArrays(const char* area, std::vector<BoundCase> cases);
bool RegisterBoundEnums(const char* area, std::vector<BoundCase> cases);

template <class... T>
std::vector<BoundCase> RecordCases(::testing::Types<T...>*) {
    return {RecordCase<T>()...};
}
template <class... T>
std::vector<BoundCase> ArrayCases(::testing::Types<T...>*) {
    return {ArrayCase<T>()...};
}
template <class... T>
std::vector<BoundCase> EnumCases(::testing::Types<T...>*) {
    return {EnumCase<T>()...};
}

// A map of text to records, as a record's member carries it; its entries may be null when the
// element is optional.
template <class M>
struct BoundMapElement;
template <class V>
struct BoundMapElement<json::OrderedMap<V>> {
    using type = V;
};
template <class V>
struct BoundMapElement<json::OrderedMap<std::optional<V>>> {
    using type = V;
};
template <class... M>
bool ListBoundMaps(::testing::Types<M...>*) {
    (ListedBoundTypes().insert("map of text to " + BoundTypeName<typename BoundMapElement<M>::type>::Get()),
     ...);
    return true;
}

// {} reads as empty, JSON null as no map, and each entry in order by the element's binding.
template <class M>
void CheckMapOf() {
    using Element = typename BoundMapElement<M>::type;
    EXPECT_EQ(DuvranJson::Read<M>("{}", DuvranJson::Lenient).size(), 0u);
    EXPECT_EQ(DuvranJson::Read<std::optional<M>>("null", DuvranJson::Lenient), std::nullopt);
    const std::string element = DuvranJson::Write(Element{}, DuvranJson::Strict);
    const std::string two = R"({"b":)" + element + R"(,"a":)" + element + "}";
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<M>(two, DuvranJson::Lenient), DuvranJson::Strict), two);
    for (const char* refused : {"[]", R"({"a":1})"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<M>(refused, DuvranJson::Lenient), json::JsonError);
    }
}

}  // namespace duvran::contracts

// Checks every listed type against the shared rules; `area` names the list in test output.
#define DUVRAN_BOUND_TYPES(area, ...)                                                        \
    namespace duvran::contracts {                                                            \
    using area##BoundRecords = ::testing::Types<__VA_ARGS__>;                                \
    [[maybe_unused]] const bool area##RecordsListed =                                        \
        ListBoundTypes(static_cast<area##BoundRecords*>(nullptr)) &&                         \
        RegisterBoundRecords(#area, RecordCases(static_cast<area##BoundRecords*>(nullptr))); \
    }

// Checks the array of each listed record type.
#define DUVRAN_BOUND_ARRAYS(area, ...)                                                                  \
    namespace duvran::contracts {                                                                       \
    using area##BoundArrays = ::testing::Types<__VA_ARGS__>;                                            \
    [[maybe_unused]] const bool area##ArraysListed =                                                    \
        ListBoundTypes(static_cast<boost::mp11::mp_transform<ArrayOf, area##BoundArrays>*>(nullptr)) && \
        RegisterBoundArrays(#area, ArrayCases(static_cast<area##BoundArrays*>(nullptr)));               \
    }

// Checks each listed enumeration.
#define DUVRAN_BOUND_ENUMS(area, ...)                                                  \
    namespace duvran::contracts {                                                      \
    using area##BoundEnums = ::testing::Types<__VA_ARGS__>;                            \
    [[maybe_unused]] const bool area##EnumsListed =                                    \
        ListBoundTypes(static_cast<area##BoundEnums*>(nullptr)) &&                     \
        RegisterBoundEnums(#area, EnumCases(static_cast<area##BoundEnums*>(nullptr))); \
    }

// Checks each listed map of text to records (the map types as the records declare them).
#define DUVRAN_BOUND_MAPS(area, ...)                                                                      \
    namespace duvran::contracts {                                                                         \
    using area##BoundMaps = ::testing::Types<__VA_ARGS__>;                                                \
    [[maybe_unused]] const bool area##MapsListed = ListBoundMaps(static_cast<area##BoundMaps*>(nullptr)); \
    template <class M>                                                                                    \
    class area##BoundMap : public ::testing::Test {};                                                     \
    TYPED_TEST_SUITE(area##BoundMap, area##BoundMaps);                                                    \
    TYPED_TEST(area##BoundMap, EntriesGoThroughTheElementsBinding) {                                      \
        CheckMapOf<TypeParam>();                                                                          \
    }                                                                                                     \
    }
