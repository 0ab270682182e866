/*
 * Checks that a variable's description and value are both optional: absent or null, they are left
 * out of the written text, while an empty value is kept.
 */
#include "contracts/specs/VariableSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"

namespace duvran::contracts {
namespace {

TEST(VariableSpec, ReadsAndWritesBack) {
    // The input "Value" comes back as "value" and after the description, so name and order are the
    // record's, not the input's.
    const SpecCase cases[] = {
        {"empty object", "{}", "{}"},
        {"value only", R"({"value":"x"})", R"({"value":"x"})"},
        {"empty value is written", R"({"Value":"","description":"d"})", R"({"description":"d","value":""})"},
        {"nulls read as absent", R"({"description":null,"value":null})", "{}"},
        {"a value that is not text fails", R"({"value":1})", nullptr},
        {"unknown member", R"({"value":"x","zz":{"a":1.50}})", R"({"value":"x"})",
         R"({"value":"x","zz":{"a":1.50}})"},
    };
    CheckSpecCases<VariableSpec>(cases);
}

TEST(VariableSpec, EmptyObjectHasNeitherDescriptionNorValue) {
    const auto spec = DuvranJson::Read<VariableSpec>("{}", DuvranJson::Lenient);
    EXPECT_FALSE(spec.description);
    EXPECT_FALSE(spec.value);
    // The unset description leaves no member behind, not even a null.
    EXPECT_EQ(DuvranJson::Write(VariableSpec{.value = "x"}, DuvranJson::Strict), R"({"value":"x"})");
}

}  // namespace
}  // namespace duvran::contracts
