// Removing from an ordered map: the others keep their order, and lookups stay right once a large
// map's index has been built.
#include "platform/json/OrderedMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace duvran::json {
namespace {

std::vector<std::string> Keys(const OrderedMap<int>& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}

TEST(OrderedMap, RemoveKeepsTheOthersInOrder) {
    OrderedMap<int> map{{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_TRUE(map.Remove("b"));
    EXPECT_FALSE(map.Remove("b"));
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "c"}));
    map.Set("b", 4);
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"a", "c", "b"}));
}

TEST(OrderedMap, RemoveFromAnIndexedMap) {
    OrderedMap<int> map;
    for (int i = 0; i < 40; ++i) map.Append("k" + std::to_string(i), i);
    ASSERT_NE(map.Find("k39"), nullptr);  // builds the index
    EXPECT_TRUE(map.Remove("k3"));
    EXPECT_EQ(map.Find("k3"), nullptr);
    ASSERT_NE(map.Find("k39"), nullptr);
    EXPECT_EQ(*map.Find("k39"), 39);
    map.Set("k3", 100);
    EXPECT_EQ(map.size(), 40u);
    EXPECT_EQ(Keys(map).back(), "k3");
    EXPECT_EQ(*map.Find("k4"), 4);
}

}  // namespace
}  // namespace duvran::json
