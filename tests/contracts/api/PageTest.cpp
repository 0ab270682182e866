/*
 * Checks how a page of rows reads from JSON and is written back, first with raw JSON values as
 * rows and then with audit records. The tests read a text through DuvranJson, leniently or
 * strictly, and then look at the optional item list, at the text written from it, or at the
 * JsonError the read throws.
 */
#include <gtest/gtest.h>

#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/records/AuditRecord.h"

namespace duvran::contracts {
namespace {

using RawPage = Page<json::Value>;

TEST(Page, ItemsAbsentEmptyOrListed) {
    struct Case {
        const char* json;
        std::optional<std::size_t> count;
        const char* written;
    } cases[] = {
        {R"({"items":[]})", 0, R"({"items":[]})"},
        {R"({})", std::nullopt, R"({})"},
        {R"({"items":null})", std::nullopt, R"({})"},
        {R"({"items":[{"a":1},2]})", 2, R"({"items":[{"a":1},2]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto page = DuvranJson::Read<RawPage>(c.json, DuvranJson::Lenient);
        // Compares optionals, so an absent list and an empty one stay apart: {"items":[]} must
        // give 0, while {} and a null list give nullopt.
        EXPECT_EQ(page.items ? std::optional<std::size_t>(page.items->size()) : std::nullopt, c.count);
        // A null list is written as no member at all, so {"items":null} comes back as {}.
        EXPECT_EQ(DuvranJson::Write(page, DuvranJson::Strict), c.written);
    }
}

TEST(Page, LenientNamesAndStrictRefusals) {
    // The first text differs only by a name in another case, the second only by an unknown member,
    // so each is shown to be enough for the strict read to throw.
    for (const char* text : {R"({"Items":[1]})", R"({"items":[1],"total":1})"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DuvranJson::Read<RawPage>(text, DuvranJson::Lenient).items->size(), 1u);
        EXPECT_THROW(DuvranJson::Read<RawPage>(text, DuvranJson::Strict), json::JsonError);
    }
    // A null item is no row: the page doesn't read, whatever its rows are.
    for (const char* text :
         {R"({"items":{}})", R"({"items":"x"})", R"({"items":[null]})", R"({"items":[1,null]})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(DuvranJson::Read<RawPage>(text, DuvranJson::Lenient), json::JsonError);
    }
}

TEST(Page, RowsGoThroughTheirOwnBinding) {
    // The first seq is text and the second a number; both have to pass through the number reading
    // of AuditRecord.
    auto page =
        DuvranJson::Read<Page<AuditRecord>>(R"({"items":[{"seq":"2"},{"seq":1}]})", DuvranJson::Lenient);
    ASSERT_EQ(page.items->size(), 2u);
    EXPECT_EQ((*page.items)[0]->seq, 2);
    // A row that its own type refuses fails the page as a whole; no shorter list comes back.
    EXPECT_THROW(DuvranJson::Read<Page<AuditRecord>>(R"({"items":[{"at":null}]})", DuvranJson::Lenient),
                 json::JsonError);
    EXPECT_THROW(DuvranJson::Read<Page<AuditRecord>>(R"({"items":[{"seq":1},null]})", DuvranJson::Lenient),
                 json::JsonError);
}

}  // namespace
}  // namespace duvran::contracts
