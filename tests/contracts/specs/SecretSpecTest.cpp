/*
 * Follows a secret through each place its value can appear: the text sent to store it, the reply
 * that reveals it, the error of a refused read and the document prepared for printing. Writing and
 * revealing must give the value exactly, while the error and the printed text must not contain it.
 * The redaction cases work on raw JSON and use the record type only to decide what goes, so the
 * rest of the document keeps its order and spelling.
 */
#include "contracts/specs/SecretSpec.h"

#include <gtest/gtest.h>

#include "SpecCases.h"
#include "contracts/api/Document.h"
#include "contracts/api/Page.h"
#include "contracts/json/Redaction.h"
#include "platform/text/Base64.h"

namespace duvran::contracts {
namespace {

TEST(SecretSpec, WrittenAsTheSetCommandSendsIt) {
    // This array has no closing zero byte, so the length is passed with sizeof. Three bytes make
    // exactly four Base64 characters, AQID, with no padding.
    const char fileBytes[] = {0x01, 0x02, 0x03};
    struct Case {
        const char* name;
        SecretSpec spec;
        const char* body;
    } cases[] = {
        {"text secret", {.keyId = "", .value = Secret("v")}, R"({"keyId":"","value":"v"})"},
        {"file secret",
         {.keyId = "", .value = Secret(text::Base64Encode({fileBytes, sizeof fileBytes})), .format = "file"},
         R"({"keyId":"","value":"AQID","format":"file"})"},
        {"stored description carried over",
         {.description = "db password", .keyId = "", .value = Secret("v")},
         R"({"description":"db password","keyId":"","value":"v"})"},
        {"the value is written as any text is",
         {.keyId = "", .value = Secret("a\"<b>\n")},
         R"({"keyId":"","value":"a\u0022\u003Cb\u003E\n"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DuvranJson::Write(c.spec, DuvranJson::Strict), c.body);
    }
}

TEST(SecretSpec, ReadsAndWritesBack) {
    // Null members are dropped, so a secret of nulls writes {}, but an empty value stays as "".
    // Names match in any case, as Format and VALUE show.
    const SpecCase cases[] = {
        {"stored secret in declaration order", R"({"value":"","keyId":"k1","description":"d"})",
         R"({"description":"d","keyId":"k1","value":""})"},
        {"nulls read as absent", R"({"description":null,"keyId":null,"value":null,"format":null})", "{}"},
        {"file format", R"({"Format":"file","VALUE":"AQID"})", R"({"value":"AQID","format":"file"})"},
        {"a value that is not text fails", R"({"value":5})", nullptr},
        {"unknown member", R"({"keyId":"k1","zz":{"a":1.50}})", R"({"keyId":"k1"})",
         R"({"keyId":"k1","zz":{"a":1.50}})"},
    };
    CheckSpecCases<SecretSpec>(cases);
}

// A missing or null value gives none, while an empty one is a real secret of length zero.
TEST(SecretSpec, RevealReplyGivesTheValueOrNone) {
    struct Case {
        const char* reply;
        std::optional<std::string> value;
    } cases[] = {
        {R"({"keyId":"k1","value":"s3cret"})", "s3cret"},
        {R"({"value":""})", ""},
        {"{}", std::nullopt},
        {R"({"value":null})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto revealed = DuvranJson::Read<SecretSpec>(c.reply, DuvranJson::Lenient);
        // Both sides must agree on presence before the value is dereferenced below.
        ASSERT_EQ(revealed.value.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(revealed.value->Reveal(), *c.value);
        }
    }
}

TEST(SecretSpec, ARefusedReadDoesNotQuoteTheValue) {
    const std::string refusal = RefusalOf<SecretSpec>(R"({"value":{"text":"hunter2"}})");
    // RefusalOf gives "(read)" when nothing was thrown. Without this check a read that wrongly
    // succeeded would pass the search below.
    EXPECT_NE(refusal, "(read)");
    EXPECT_EQ(refusal.find("hunter2"), std::string::npos) << refusal;
}

// Parses the text, redacts it as T and writes it back as it was read otherwise.
template <class T>
std::string Redacted(std::string_view text) {
    json::Value raw = json::Parse(text);
    // Changes the parsed value in place, so what is left is written in its original order.
    RedactAs<T>(raw);
    return json::Write(raw);
}

TEST(SecretSpec, PrintedDocumentsLoseTheValueAndNothingElse) {
    struct Case {
        const char* name;
        std::string (*redact)(std::string_view);
        const char* json;
        const char* redacted;
    } cases[] = {
        // The status is raw JSON: a member there under the secret's name goes too. What the spec does
        // not declare can't be told from a secret, and goes whole.
        {"one document", Redacted<Document<SecretSpec>>,
         R"({"v":1,"kind":"secret","spec":{"description":"d","keyId":"k1","Value":"v","format":"file",)"
         R"("zz":[1.50,null]},"status":{"value":"gone","state":"kept"},"name":"db"})",
         R"({"v":1,"kind":"secret","spec":{"description":"d","keyId":"k1","format":"file"},)"
         R"("status":{"state":"kept"},"name":"db"})"},
        {"a page of documents", Redacted<Page<Document<SecretSpec>>>,
         R"({"items":[{"spec":{"value":"a"}},{"spec":null},{"spec":{"keyId":"k2","value":"b"}}]})",
         R"({"items":[{"spec":{}},{"spec":null},{"spec":{"keyId":"k2"}}]})"},
        {"a bare reveal reply", Redacted<SecretSpec>, R"({"keyId":"k1","value":"v"})", R"({"keyId":"k1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.redact(c.json), c.redacted);
    }
}

}  // namespace
}  // namespace duvran::contracts
