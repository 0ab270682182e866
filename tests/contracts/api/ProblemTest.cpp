// Problems as the hub reports them, and the folding of a text and command lines into one line.
#include <gtest/gtest.h>

#include "contracts/api/Problem.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecCases.h"

namespace duvran::contracts {
namespace {

using List = std::vector<std::optional<std::string>>;
using Items = std::optional<List>;

TEST(Problem, OneLineFoldsATextAndItsItems) {
    // The text comes first, then the items in single quotes, joined by commas and closed by a full
    // stop: T with a and b gives T 'a', 'b'. An empty or absent text is dropped together with the
    // space after it, but an empty or absent item keeps its place as ''. Without items the text
    // stands alone, with no full stop added.
    const struct {
        const char* name;
        std::optional<std::string> text;
        Items items;
        // Unset only when both the text and the items are absent; an empty text with an empty list
        // gives an empty line instead.
        std::optional<std::string> line;
    } cases[] = {
        {"text and two items", "T", List{"a", "b"}, "T 'a', 'b'."},
        {"empty text dropped", "", List{"x"}, "'x'."},
        {"absent text dropped", std::nullopt, List{"x"}, "'x'."},
        {"empty item kept", "T", List{"", "y"}, "T '', 'y'."},
        {"absent item kept", "T", List{std::nullopt}, "T ''."},
        {"no items", "T", List{}, "T"},
        {"absent items", "T", std::nullopt, "T"},
        {"empty text, no items", "", List{}, ""},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Problem::OneLine(c.text, c.items), c.line);
    }
}

TEST(Problem, ReadsWhatTheReplyGives) {
    const auto bare = DuvranJson::Read<Problem>(
        R"({"kind":"deployment-names-nothing","severity":"warning","title":"Nothing to run"})",
        DuvranJson::Lenient);
    // Comparing the whole struct also shows that the members missing from the reply stay unset.
    EXPECT_EQ(
        bare,
        (Problem{.kind = "deployment-names-nothing", .severity = "warning", .title = "Nothing to run"}));

    // A case holds a label, the input and the text expected back, or nullptr where the read must
    // fail. The time is written with the offset it came with, +02:00, and a null command keeps its
    // place in the list, while a null list is absent.
    const SpecCase cases[] = {
        {"every member, names in any case",
         R"({"Kind":"k","severity":"s","title":"t","detail":"d","since":"2024-05-01T03:04:05+02:00","project":"p","environment":"e","integration":"i","deploymentId":"di","agentId":"ai","agentName":"an","version":"1.0.0","keyId":"ki","figure":"95%","api":"p/a@1","gateway":"g","apimInstance":"ap","projectUid":"pu","environmentUid":"eu","integrationUid":"iu","deploymentUid":"du","apiUid":"au","gatewayUid":"gu","hostname":"h","authority":"ca","read":"r","readAddress":"ra","node":"n","named":"nm","COMMANDS":["duvran a","duvran b"],"zz":1})",
         R"({"kind":"k","severity":"s","title":"t","detail":"d","since":"2024-05-01T03:04:05+02:00","project":"p","environment":"e","integration":"i","deploymentId":"di","agentId":"ai","agentName":"an","version":"1.0.0","keyId":"ki","figure":"95%","api":"p/a@1","gateway":"g","apimInstance":"ap","projectUid":"pu","environmentUid":"eu","integrationUid":"iu","deploymentUid":"du","apiUid":"au","gatewayUid":"gu","hostname":"h","authority":"ca","read":"r","readAddress":"ra","node":"n","named":"nm","commands":["duvran a","duvran b"]})"},
        {"nulls are absent", R"({"kind":null,"title":null,"since":null,"commands":null})", "{}"},
        {"a null command line", R"({"commands":["a",null]})", R"({"commands":["a",null]})"},
        {"a title that is no text", R"({"title":1})", nullptr},
        {"commands not a list", R"({"commands":{"a":"b"}})", nullptr},
        {"a time that is no date", R"({"since":"today"})", nullptr},
    };
    CheckSpecCases<Problem>(cases);
}

TEST(Problem, SinceComparesInstants) {
    const auto a = DuvranJson::Read<Problem>(R"({"since":"2024-05-01T03:04:05+02:00"})", DuvranJson::Lenient);
    const auto b = DuvranJson::Read<Problem>(R"({"since":"2024-05-01T01:04:05Z"})", DuvranJson::Lenient);
    // 03:04:05 at +02:00 is 01:04:05 in UTC, so the two problems are equal although their texts
    // differ. Code that compares problems therefore sees no change when only the offset does.
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace duvran::contracts
