// The wire record types the tests know, by their short names. An area lists its records once with
// DUVRAN_WIRE_TYPES, which checks them against the rules every binding keeps (BoundTypes.h) and
// lets the golden-vector files (WireVectors.h) name them; the lists its records carry are checked
// with DUVRAN_WIRE_LISTS.
#pragma once

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "contracts/BoundTypes.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/wire/WireRecord.h"

namespace duvran::testing::wire {

using contracts::JsonOptions;

// What the vector runner does with one record type; every operation reads with the set it is given
// and throws json::JsonError where the read fails.
struct WireType {
    // The record's name without namespaces ("RuntimeSpec"), as the vector files name it.
    std::string name;
    // Reads the text under one set and writes the record under another.
    std::string (*reread)(std::string_view text, JsonOptions read, JsonOptions write);
    // Whether the two texts read as equal records.
    bool (*equal)(std::string_view a, std::string_view b, JsonOptions read);
    // The record's hash; null for a type without one.
    std::size_t (*hash)(std::string_view text, JsonOptions read);
    // How many members the record declares.
    std::size_t members;
};

// The members the record declares, less its extension data: counted from the member list alone, so
// that the record's binding, compiled once in the library, is not compiled here again.
template <class T>
std::size_t DeclaredMembers() {
    std::size_t count = 0;
    boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>([&](auto member) {
        if (std::string_view(decltype(member)::name) != "extra") ++count;
    });
    return count;
}

template <class T>
WireType WireTypeOf() {
    using contracts::DuvranJson;
    WireType type{contracts::binding_detail::ShortTypeName(typeid(T)),
                  [](std::string_view text, JsonOptions read, JsonOptions write) {
                      return DuvranJson::Write(DuvranJson::Read<T>(text, read), write);
                  },
                  [](std::string_view a, std::string_view b, JsonOptions read) {
                      return DuvranJson::Read<T>(a, read) == DuvranJson::Read<T>(b, read);
                  },
                  nullptr, DeclaredMembers<T>()};
    if constexpr (requires(const T& value) { std::hash<T>{}(value); }) {
        type.hash = [](std::string_view text, JsonOptions read) {
            return std::hash<T>{}(DuvranJson::Read<T>(text, read));
        };
    }
    return type;
}

// Adds the types to the registry when the test program starts.
struct WireTypeList {
    explicit WireTypeList(std::vector<WireType> types);
};

template <class... T>
std::vector<WireType> WireTypesOf() {
    return {WireTypeOf<T>()...};
}

// The registered type of that name, or null.
const WireType* FindWireType(std::string_view name);
const std::vector<WireType>& AllWireTypes();

template <class... T>
using ListsOf = ::testing::Types<contracts::wire::ListOf<T>...>;

}  // namespace duvran::testing::wire

namespace duvran::contracts {

// A list member's rules: [] and the elements in order, JSON null as no list, null elements kept,
// an element that must have a member failing the whole list, unknown members refused strictly.
template <class L>
class BoundWireList : public ::testing::Test {};
TYPED_TEST_SUITE_P(BoundWireList);

TYPED_TEST_P(BoundWireList, ElementsInOrderNullsKept) {
    using Element = typename TypeParam::value_type::value_type::value_type;
    using List = TypeParam;
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<List>("[]", DuvranJson::Lenient), DuvranJson::Strict), "[]");
    EXPECT_EQ(DuvranJson::Read<List>("null", DuvranJson::Strict), std::nullopt);
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<List>("[null]", DuvranJson::Strict), DuvranJson::Strict),
              "[null]");
    const std::string element = DuvranJson::Write(Element{}, DuvranJson::Strict);
    const std::string two = "[" + element + ",null," + element + "]";
    if constexpr (kHasMustAppear<Element>) {
        EXPECT_THROW(DuvranJson::Read<List>(two, DuvranJson::Lenient), json::JsonError);
    } else {
        EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<List>(two, DuvranJson::Strict), DuvranJson::Lenient),
                  two);
    }
    EXPECT_THROW(DuvranJson::Read<List>(R"([{"zzUnknown":1}])", DuvranJson::Strict), json::JsonError);
    for (const char* refused : {"{}", "[1]", R"(["x"])"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(DuvranJson::Read<List>(refused, DuvranJson::Lenient), json::JsonError);
    }
}

REGISTER_TYPED_TEST_SUITE_P(BoundWireList, ElementsInOrderNullsKept);

}  // namespace duvran::contracts

// The area's records, written as in namespace duvran::contracts (wire::HelloRequest, ...).
#define DUVRAN_WIRE_TYPES(area, ...)                                    \
    DUVRAN_BOUND_TYPES(area, __VA_ARGS__)                               \
    namespace duvran::contracts {                                       \
    static const ::duvran::testing::wire::WireTypeList area##WireTypes{ \
        ::duvran::testing::wire::WireTypesOf<__VA_ARGS__>()};           \
    }

// The element types of the area's record lists, each checked as a wire::ListOf.
#define DUVRAN_WIRE_LISTS(area, ...)                                                               \
    namespace duvran::contracts {                                                                  \
    using area##WireLists = ::duvran::testing::wire::ListsOf<__VA_ARGS__>;                         \
    INSTANTIATE_TYPED_TEST_SUITE_P(area, BoundWireList, area##WireLists);                          \
    [[maybe_unused]] const bool area##WireListsListed = ListBoundTypes(                            \
        static_cast<boost::mp11::mp_transform<ArrayOf, ::testing::Types<__VA_ARGS__>>*>(nullptr)); \
    }
