// The rules every bound record type keeps, as a typed test pattern. Each area lists its own record
// types in its own test file with DUVRAN_BOUND_TYPES, so the lists compile side by side and a new
// record joins the list of its area.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "contracts/json/DuvranJson.h"

namespace duvran::contracts {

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

TYPED_TEST_P(BoundType, EmptyObjectReadsLenientlyAndWritesStrictly) {
    if constexpr (kHasMustAppear<TypeParam>) {
        EXPECT_THROW(DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient), json::JsonError);
        EXPECT_NO_THROW(DuvranJson::Write(TypeParam{}, DuvranJson::Strict));
    } else {
        const auto value = DuvranJson::Read<TypeParam>("{}", DuvranJson::Lenient);
        if constexpr (!kHasAbsentWhenMissing<TypeParam>) {
            EXPECT_EQ(value, TypeParam{});
        }
        const std::string written = DuvranJson::Write(value, DuvranJson::Strict);
        EXPECT_EQ(DuvranJson::Read<TypeParam>(written, DuvranJson::Strict), value) << written;
    }
}

TYPED_TEST_P(BoundType, UnknownMemberRefusedStrictlyKeptLenientlyWhereThereIsExtra) {
    constexpr std::string_view unknown = R"({"zzUnknown":1})";
    EXPECT_THROW(DuvranJson::Read<TypeParam>(unknown, DuvranJson::Strict), json::JsonError);
    if constexpr (!kHasMustAppear<TypeParam>) {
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

}  // namespace duvran::contracts

// Checks every listed type against the shared rules; `area` names the list in test output.
#define DUVRAN_BOUND_TYPES(area, ...)                                         \
    namespace duvran::contracts {                                             \
    using area##BoundRecords = ::testing::Types<__VA_ARGS__>;                 \
    INSTANTIATE_TYPED_TEST_SUITE_P(area, BoundType, area##BoundRecords);      \
    }
