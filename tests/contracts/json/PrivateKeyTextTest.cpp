#include "contracts/json/PrivateKeyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace duvran::contracts {
namespace {

TEST(PrivateKeyText, FindPrivateKeyGivesTheBlockItsKeyAndItsEnd) {
    const std::string begin = "-----BEGIN RSA PRIVATE KEY-----";
    const std::string end = "-----END RSA PRIVATE KEY-----";
    const struct {
        const char* name;
        std::string text;
        std::size_t from;
        std::optional<PrivateKeyBlock> block;
    } cases[] = {
        {"a whole block after a line", "a\n" + begin + "\nMIIE\n" + end + "\nb", 0,
         PrivateKeyBlock{2, 2 + begin.size(), 2 + begin.size() + 6, 2 + begin.size() + 6 + end.size()}},
        {"no end line: to the text's end", "x " + begin + "\nMIIE", 0,
         PrivateKeyBlock{2, 2 + begin.size(), 2 + begin.size() + 5, 2 + begin.size() + 5}},
        {"an end line of another label does not end it", begin + "\nA\n-----END CERTIFICATE-----", 0,
         PrivateKeyBlock{0, begin.size(), begin.size() + 28, begin.size() + 28}},
        {"the next block from an offset", begin + "\n" + end + "\n" + begin, 1,
         PrivateKeyBlock{begin.size() + end.size() + 2, 2 * begin.size() + end.size() + 2,
                         2 * begin.size() + end.size() + 2, 2 * begin.size() + end.size() + 2}},
        {"a certificate is none", "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----", 0,
         std::nullopt},
        {"a label cut by a line break is none", "-----BEGIN RSA\nPRIVATE KEY-----\nMIIE", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindPrivateKey(c.text, c.from);
        ASSERT_EQ(found.has_value(), c.block.has_value());
        if (!found) continue;
        EXPECT_EQ(found->begin, c.block->begin);
        EXPECT_EQ(found->key, c.block->key);
        EXPECT_EQ(found->keyEnd, c.block->keyEnd);
        EXPECT_EQ(found->end, c.block->end);
        EXPECT_TRUE(HoldsPrivateKey(c.text));
    }
}

}  // namespace
}  // namespace duvran::contracts
