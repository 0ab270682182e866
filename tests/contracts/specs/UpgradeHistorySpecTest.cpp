/*
 * Runs an upgrade history through a table of JSON texts: its steps keep the order they came in,
 * and a step without a moment is written with the first moment of year 1.
 */
#include "contracts/specs/UpgradeHistorySpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"

namespace duvran::contracts {
namespace {

TEST(UpgradeHistorySpec, ReadsAndWritesBack) {
    // Where a case has a fourth text, it differs from the third in keeping the unknown member zz.
    const SpecCase cases[] = {
        {"a step without a moment", R"({"applied":[{"step":"s1","release":"2.3.0"}]})",
         R"({"applied":[{"step":"s1","release":"2.3.0","at":"0001-01-01T00:00:00+00:00"}]})"},
        {"steps in the hub's order",
         R"({"applied":[{"at":"2024-05-01T10:15:00.5+00:00","step":"b"},{"step":"a","zz":true}]})",
         R"({"applied":[{"step":"b","at":"2024-05-01T10:15:00.5+00:00"},{"step":"a","at":"0001-01-01T00:00:00+00:00"}]})",
         R"({"applied":[{"step":"b","at":"2024-05-01T10:15:00.5+00:00"},)"
         R"({"step":"a","at":"0001-01-01T00:00:00+00:00","zz":true}]})"},
        {"null moment fails", R"({"applied":[{"at":null}]})", nullptr},
        {"empty object", "{}", "{}"},
    };
    CheckSpecCases<UpgradeHistorySpec>(cases);
}

}  // namespace
}  // namespace duvran::contracts
