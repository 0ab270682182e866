/*
 * Checks the project record, its nested budgets and its status through field comparisons and text
 * tables. Absent members are left out of the write, while a budgets object that was given writes
 * its store size even when that is zero.
 */
#include "contracts/specs/ProjectSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"

namespace duvran::contracts {
namespace {

TEST(ProjectSpec, DisplayNameAloneLeavesTheRestAbsent) {
    const auto spec = DuvranJson::Read<ProjectSpec>(R"({"displayName":"x"})", DuvranJson::Lenient);
    // Comparing the whole record also shows that labels and budgets are absent rather than empty.
    EXPECT_EQ(spec, (ProjectSpec{"x", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(ProjectSpec, BuiltWithEmptyLabelsOnlyWritesThem) {
    // An empty map is a given value, so it is written as {}, where an absent one would leave no
    // member.
    EXPECT_EQ(DuvranJson::Write(ProjectSpec{{}, {}, json::OrderedMap<std::optional<std::string>>{}, {}, {}},
                                DuvranJson::Strict),
              R"({"labels":{}})");
}

TEST(ProjectSpec, ReadsAndWritesBack) {
    const SpecCase cases[] = {
        {"members in declaration order",
         R"({"budgets":{"storeBytes":"1073741824"},"labels":{"Team":"a"},"description":"d","displayName":"x"})",
         R"({"displayName":"x","description":"d","labels":{"Team":"a"},"budgets":{"storeBytes":1073741824}})"},
        {"unknown members at both levels", R"({"budgets":{"zz":{"a":1.50}},"zz":{"a":1.50}})",
         R"({"budgets":{"storeBytes":0}})",
         R"({"budgets":{"storeBytes":0,"zz":{"a":1.50}},"zz":{"a":1.50}})"},
        {"null store size fails", R"({"budgets":{"storeBytes":null}})", nullptr},
    };
    CheckSpecCases<ProjectSpec>(cases);
}

TEST(ProjectStatus, DropsWhatItDoesNotKnow) {
    // The lenient write is the same as the strict one here: zz is dropped at the read, so no write
    // can bring it back.
    const SpecCase cases[] = {
        {"empty object", "{}", R"({"storeUsedBytes":0})"},
        {"used bytes", R"({"storeUsedBytes":12,"zz":1})", R"({"storeUsedBytes":12})",
         R"({"storeUsedBytes":12})"},
    };
    CheckSpecCases<ProjectStatus>(cases);
}

}  // namespace
}  // namespace duvran::contracts
