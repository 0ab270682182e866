// The rules every bound record type keeps, as a typed test pattern; and those of the arrays of
// records and of the enumerations. Each area lists its own types in its own test file with
// DUVRAN_BOUND_TYPES, DUVRAN_BOUND_ARRAYS and DUVRAN_BOUND_ENUMS, so the lists compile side by side
// and a new record joins the list of its area. Every listed type's name is also kept, so that a
// test can tell which of the types the contract binds no list holds.
#pragma once

#include <gtest/gtest.h>

#include <boost/describe/enumerators.hpp>
#include <boost/mp11/algorithm.hpp>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

// A listed type's name as the contract's list of bound types spells it: the type's own name
// without namespaces ("Document<KameletSpec>"), and "array of X" for a list of X.
template <class T>
struct BoundTypeName {
    static std::string Get() { return binding_detail::ShortTypeName(typeid(T)); }
};
template <class T>
struct BoundTypeName<std::vector<T>> {
    static std::string Get() { return "array of " + BoundTypeName<T>::Get(); }
};

// The names of every type some area lists, filled before the tests run.
inline std::set<std::string>& ListedBoundTypes() {
    static std::set<std::string> names;
    return names;
}
template <class... T>
bool ListBoundTypes(::testing::Types<T...>*) {
    (ListedBoundTypes().insert(BoundTypeName<T>::Get()), ...);
    return true;
}

template <class T>
using ArrayOf = std::vector<T>;

template <class T>
class BoundType : public ::testing::Test {};
TYPED_TEST_SUITE_P(BoundType);

template <class T>
constexpr bool kHasMustAppear = requires { JsonMarkings<T>::mustAppear; };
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

TYPED_TEST_P(BoundType, EmptyObjectReadsLenientlyAndWritesStrictly) {
    if constexpr (kHasMustAppear<TypeParam>) {
        EXPECT_THROW(DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient), json::JsonError);
        if constexpr (kHasAlwaysWritten<TypeParam>) {
            EXPECT_THROW(DuvranJson::Write(TypeParam{}, DuvranJson::Strict), json::JsonError);
        } else {
            EXPECT_NO_THROW(DuvranJson::Write(TypeParam{}, DuvranJson::Strict));
        }
    } else {
        const auto value = DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient);
        if constexpr (!kHasAbsentWhenMissing<TypeParam>) {
            EXPECT_EQ(value, TypeParam{});
        }
        if constexpr (kHasAlwaysWritten<TypeParam>) {
            EXPECT_THROW(DuvranJson::Write(value, DuvranJson::Strict), json::JsonError);
            return;
        }
        const std::string written = DuvranJson::Write(value, DuvranJson::Strict);
        EXPECT_EQ(DuvranJson::Read<TypeParam>(written, DuvranJson::Strict), value) << written;
    }
}

TYPED_TEST_P(BoundType, UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra) {
    constexpr std::string_view unknown = R"({"zzUnknown":1})";
    EXPECT_THROW(DuvranJson::Read<TypeParam>(unknown, DuvranJson::Strict), json::JsonError);
    if constexpr (!kHasMustAppear<TypeParam> && !kHasAlwaysWritten<TypeParam>) {
        const std::string written =
            DuvranJson::Write(DuvranJson::Read<TypeParam>(unknown, DuvranJson::Lenient), DuvranJson::Lenient);
        const bool kept = written.find(R"("zzUnknown":1)") != std::string::npos;
        EXPECT_EQ(
            kept, requires(TypeParam t) { t.extra; })
            << written;
    }
}

REGISTER_TYPED_TEST_SUITE_P(BoundType, EmptyObjectReadsLenientlyAndWritesStrictly,
                            UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra);

// The array of a bound record, as replies carry it: [] reads as empty, JSON null as no array, and
// each element by the element's binding.
template <class T>
void CheckArrayOf() {
    SCOPED_TRACE(binding_detail::ShortTypeName(typeid(T)));
    EXPECT_TRUE(DuvranJson::Read<std::vector<T>>("[]", DuvranJson::Lenient).empty());
    EXPECT_EQ(DuvranJson::Read<std::optional<std::vector<T>>>("null", DuvranJson::Lenient), std::nullopt);
    EXPECT_EQ(DuvranJson::Write(DuvranJson::Read<std::vector<T>>("[{},{}]", DuvranJson::Lenient),
                                DuvranJson::Strict),
              "[" + DuvranJson::Write(T{}, DuvranJson::Strict) + "," +
                  DuvranJson::Write(T{}, DuvranJson::Strict) + "]");
}

// An array of records (the type parameter is the list): [] is an empty list, JSON null no list, each
// element goes through the record's binding, in order.
template <class L>
class BoundArray : public ::testing::Test {};
TYPED_TEST_SUITE_P(BoundArray);

TYPED_TEST_P(BoundArray, ElementsInOrderThroughTheRecordsBinding) {
    using T = typename TypeParam::value_type;
    EXPECT_TRUE(DuvranJson::Read<TypeParam>("[]", DuvranJson::Lenient).empty());
    EXPECT_EQ(DuvranJson::Write(TypeParam{}, DuvranJson::Strict), "[]");
    EXPECT_EQ(DuvranJson::Read<std::optional<TypeParam>>("null", DuvranJson::Lenient), std::nullopt);
    EXPECT_THROW(DuvranJson::Read<TypeParam>("null", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(DuvranJson::Read<TypeParam>("[{},1]", DuvranJson::Lenient), json::JsonError);
    const std::string one = DuvranJson::Write(T{}, DuvranJson::Strict);
    const std::string two = DuvranJson::Write(TypeParam{T{}, T{}}, DuvranJson::Strict);
    EXPECT_EQ(two, "[" + one + "," + one + "]");
    if constexpr (!kHasMustAppear<T>) {
        EXPECT_EQ(DuvranJson::Read<TypeParam>(two, DuvranJson::Strict), (TypeParam{T{}, T{}}));
    }
}

REGISTER_TYPED_TEST_SUITE_P(BoundArray, ElementsInOrderThroughTheRecordsBinding);

// An enumeration: each member read from its word (in any case, with blanks around it) or its number
// and written as its word; a word no member has, and JSON null, refused unless the form is optional.
template <class E>
class BoundEnum : public ::testing::Test {};
TYPED_TEST_SUITE_P(BoundEnum);

TYPED_TEST_P(BoundEnum, MembersByWordAndNumber) {
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<TypeParam>>([](auto member) {
        const std::string word(binding_detail::JsonNameOf(member.name));
        SCOPED_TRACE(word);
        const std::string number = std::to_string(static_cast<std::int32_t>(member.value));
        EXPECT_EQ(DuvranJson::Write(member.value, DuvranJson::Strict), "\"" + word + "\"");
        EXPECT_EQ(DuvranJson::Read<TypeParam>("\" " + word + " \"", DuvranJson::Strict), member.value);
        std::string upper = word;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(DuvranJson::Read<TypeParam>("\"" + upper + "\"", DuvranJson::Lenient), member.value);
        EXPECT_EQ(DuvranJson::Read<TypeParam>(number, DuvranJson::Strict), member.value);
        EXPECT_EQ(DuvranJson::Read<TypeParam>("\"" + number + "\"", DuvranJson::Lenient), member.value);
    });
    EXPECT_THROW(DuvranJson::Read<TypeParam>(R"("zzUnknown")", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(DuvranJson::Read<TypeParam>("null", DuvranJson::Lenient), json::JsonError);
    EXPECT_THROW(DuvranJson::Read<TypeParam>("true", DuvranJson::Lenient), json::JsonError);
    EXPECT_EQ(DuvranJson::Read<std::optional<TypeParam>>("null", DuvranJson::Lenient), std::nullopt);
}

REGISTER_TYPED_TEST_SUITE_P(BoundEnum, MembersByWordAndNumber);

}  // namespace duvran::contracts

// Checks every listed type against the shared rules; `area` names the list in test output.
#define DUVRAN_BOUND_TYPES(area, ...)                                    \
    namespace duvran::contracts {                                        \
    using area##BoundRecords = ::testing::Types<__VA_ARGS__>;            \
    INSTANTIATE_TYPED_TEST_SUITE_P(area, BoundType, area##BoundRecords); \
    [[maybe_unused]] const bool area##RecordsListed =                    \
        ListBoundTypes(static_cast<area##BoundRecords*>(nullptr));       \
    }

// Checks the array of each listed record type.
#define DUVRAN_BOUND_ARRAYS(area, ...)                                                           \
    namespace duvran::contracts {                                                                \
    using area##BoundArrays = boost::mp11::mp_transform<ArrayOf, ::testing::Types<__VA_ARGS__>>; \
    INSTANTIATE_TYPED_TEST_SUITE_P(area, BoundArray, area##BoundArrays);                         \
    [[maybe_unused]] const bool area##ArraysListed =                                             \
        ListBoundTypes(static_cast<area##BoundArrays*>(nullptr));                                \
    }

// Checks each listed enumeration.
#define DUVRAN_BOUND_ENUMS(area, ...)                                                                        \
    namespace duvran::contracts {                                                                            \
    using area##BoundEnums = ::testing::Types<__VA_ARGS__>;                                                  \
    INSTANTIATE_TYPED_TEST_SUITE_P(area, BoundEnum, area##BoundEnums);                                       \
    [[maybe_unused]] const bool area##EnumsListed = ListBoundTypes(static_cast<area##BoundEnums*>(nullptr)); \
    }
