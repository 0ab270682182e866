// The records a document's status reports as deleted.
#include "cli/resolution/DeletedRecords.h"

#include <gtest/gtest.h>

#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

TEST(DeletedRecords, OnlyArraysOfTextsCount) {
    const auto status = std::optional<json::Value>(
        json::Parse(R"({"deleted":{"project":["p1",2,"p2"],"role":"r1","channel":["c1"]}})"));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(DeletedRecords::Of(status), (Pairs{{"project", "p1"}, {"project", "p2"}, {"channel", "c1"}}));
    EXPECT_EQ(DeletedRecords::Of(status, "project"), json::Parse(R"(["p1","p2"])"));
    EXPECT_EQ(DeletedRecords::Of(status, "Project"), json::Parse("[]"));

    for (const char* other : {R"([1])", R"({"deleted":[]})", R"({"other":{}})"}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(DeletedRecords::Of(std::optional<json::Value>(json::Parse(other))).empty());
    }
    EXPECT_TRUE(DeletedRecords::Of(std::nullopt).empty());
}

}  // namespace
}  // namespace duvran::cli
