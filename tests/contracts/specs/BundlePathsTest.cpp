/*
 * Checks the two rules that refuse a bundle file name, and the exact message a person gets to see.
 * The rules are separate calls that return a message or nothing, and a helper chains them in the
 * order that decides which message wins.
 */
#include "contracts/specs/BundlePaths.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

// The refusal a caller reports: the character rule first, the blank-name rule only when it passes.
std::optional<std::string> RefusalOf(std::string_view path) {
    // The order matters for "x:/ /y", which breaks both rules and must be reported for its colon,
    // not for its blank part.
    if (auto refusal = BundlePaths::InvalidCharacterRefusal(path)) return refusal;
    return BundlePaths::BlankNameRefusal(path);
}

TEST(BundlePaths, RefusesUnwritableNames) {
    struct Case {
        const char* name;
        std::string_view path;
        std::optional<std::string> refusal;
    };
    // The first bad character in the path is the one named, so "a:b\c" reports the colon. A part
    // is blank when it holds only white space, including a tab or the no-break space C2 A0. Empty
    // parts pass, which is why "a//b", "/a" and the empty path are not refused.
    const Case cases[] = {
        {"backslash", R"(routes\main.yaml)",
         R"(The file name 'routes\main.yaml' contains an invalid character '\'. Rename the file.)"},
        {"colon before a backslash", R"(a:b\c)",
         R"(The file name 'a:b\c' contains an invalid character ':'. Rename the file.)"},
        {"a part of one space", "a/ /b", "Part of the file name 'a/ /b' is only spaces. Rename the file."},
        {"spaces before the first slash", " /a",
         "Part of the file name ' /a' is only spaces. Rename the file."},
        {"a part of one tab", "a/\t", "Part of the file name 'a/\t' is only spaces. Rename the file."},
        {"a no-break space", "\xC2\xA0", "Part of the file name '\xC2\xA0' is only spaces. Rename the file."},
        {"a colon and a blank part", "x:/ /y",
         "The file name 'x:/ /y' contains an invalid character ':'. Rename the file."},
        {"doubled slash", "a//b", std::nullopt},
        {"leading slash", "/a", std::nullopt},
        {"trailing slash", "a/", std::nullopt},
        {"empty path", "", std::nullopt},
        {"spaces inside a name", "my routes/a b.yaml", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf(c.path), c.refusal);
    }
}

}  // namespace
}  // namespace duvran::contracts
