// Result lines of writes and the records that describe them.
#include "cli/session/Written.h"

#include <gtest/gtest.h>

#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

TEST(Written, Compose) {
    struct Case {
        std::optional<std::string_view> kind;
        std::string_view name;
        std::vector<std::optional<std::string>> details;
        std::string line;
    };
    // Absent and empty details are dropped, and the parentheses go too when nothing remains, so
    // the first row keeps just "revision 7". The gateway row, whose first detail contains a comma
    // itself, expects "; " between details, while the api row expects ", ". An empty name adds no
    // second space.
    const Case cases[] = {
        {"secret", "db", {std::nullopt, Written::Revision("\"7\""), ""}, "secret db updated (revision 7)"},
        {"secret", "db", {}, "secret db updated"},
        {"gateway", "", {"hosts a.ex, b.ex", "revision 2"}, "gateway updated (hosts a.ex, b.ex; revision 2)"},
        {"api", "orders", {"version 1.2.0", "revision 3"}, "api orders updated (version 1.2.0, revision 3)"},
        {std::nullopt, "db", {}, " db updated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Written::Compose(c.kind, c.name, "updated", c.details), c.line);
    }
    EXPECT_EQ(Written::Compose("secret", "db", "updated", {std::nullopt, "revision 7", ""}),
              "secret db updated (revision 7)");
}

// Revision takes the tag with its surrounding quotes and strips them; an empty or absent tag gives
// no text, which Compose then skips. Version matches "latest" by exact case, so "Latest" is
// treated as an ordinary version.
TEST(Written, RevisionAndVersion) {
    EXPECT_EQ(Written::Revision("\"12\""), "revision 12");
    EXPECT_EQ(Written::Revision(""), std::nullopt);
    EXPECT_EQ(Written::Revision(std::nullopt), std::nullopt);
    EXPECT_EQ(Written::Version("latest"), "follows latest");
    EXPECT_EQ(Written::Version("Latest"), "version Latest");
    EXPECT_EQ(Written::Version("1.2.0"), "version 1.2.0");
    EXPECT_EQ(Written::Version(""), std::nullopt);
}

TEST(Written, TheRecordOfAWrite) {
    ApiResponse reply;
    reply.Body = R"({"id":"01J","uid":"u-1","name":"orders"})";
    reply.Revision = "\"12\"";
    WrittenAddress address = WrittenAddress::Of(nullptr);
    EXPECT_EQ(address.Name, "");
    const json::Value answer =
        json::Parse(R"({"name":"orders","project":"sales","environment":"","api":"a"})");
    address = WrittenAddress::Of(&answer);
    // The answer has no type, so it is set by hand here. Its environment is empty, and the records
    // below leave that key out altogether.
    address.Type = "integration";

    // The same reply is recorded twice to show that the outcome decides about the uid: "deleted"
    // includes it, "updated" leaves it out. The quoted tag "12" becomes the bare JSON number 12.
    EXPECT_EQ(Written::RecordText("integration", address, "deleted", &reply),
              R"({"kind":"integration","name":"orders","project":"sales","type":"integration","api":"a",)"
              R"("outcome":"deleted","revision":12,"id":"01J","uid":"u-1"})");
    EXPECT_EQ(Written::RecordText("integration", address, "updated", &reply),
              R"({"kind":"integration","name":"orders","project":"sales","type":"integration","api":"a",)"
              R"("outcome":"updated","revision":12,"id":"01J"})");

    struct Case {
        std::optional<std::string> tag;
        bool numbered;
    };
    // The revision is written just when the quoted text is a whole number that fits 64 unsigned
    // bits: 18446744073709551615 is the largest such value, and one more drops the key. Weak tags,
    // letters, a minus sign and an empty tag drop it as well.
    const Case tags[] = {{"W/\"12\"", false},
                         {"\"abc\"", false},
                         {"\"-1\"", false},
                         {"\"18446744073709551615\"", true},
                         {"\"18446744073709551616\"", false},
                         {"", false}};
    for (const Case& c : tags) {
        SCOPED_TRACE(c.tag.value_or("(none)"));
        reply.Revision = c.tag;
        const std::string record = Written::RecordText(std::nullopt, {}, std::nullopt, &reply);
        EXPECT_EQ(record.find("\"revision\"") != std::string::npos, c.numbered) << record;
    }
    // Kind, name and outcome are present even without a value, as null, whereas the other keys
    // vanish when there is nothing to put in them.
    EXPECT_EQ(Written::RecordText(std::nullopt, {}, std::nullopt, nullptr),
              R"({"kind":null,"name":null,"outcome":null})");
}

}  // namespace
}  // namespace duvran::cli
