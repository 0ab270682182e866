#include "contracts/json/KeyWithholding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::contracts {
namespace {

const std::string kMark = R"("[private key withheld]")";

struct Case {
    const char* name;
    std::string json;
    std::string removed;  // as JSON and YAML print it
    std::string marked;   // as a person reads it
};

std::string Withholding(const std::string& text, KeyWithholding how, bool runsOnly = false) {
    json::Value value = json::Parse(text);
    const Withheld withheld = runsOnly ? WithholdKeyRuns(value, how) : WithholdKeys(value, how);
    if (withheld == Withheld::Whole) return "(whole)";
    const std::string written = json::Write(value);
    EXPECT_EQ(withheld == Withheld::Nothing, written == json::Write(json::Parse(text))) << written;
    return written;
}

// A key goes from the text that begins it through the text that ends it, wherever it stands: the
// elements of a list, one member of a list's records (at any depth of members), a list inside them.
TEST(KeyWithholding, AKeyGoesFromItsBeginTextThroughItsEndText) {
    const Case cases[] = {
        {"a list of a key's lines",
         R"({"hostnames":["a","-----BEGIN PRIVATE KEY-----","MIIE","-----END PRIVATE KEY-----","b"]})",
         R"({"hostnames":["a","b"]})",
         R"({"hostnames":["a",)" + kMark + "," + kMark + "," + kMark + R"(,"b"]})"},
        {"with CR LF and indented",
         R"(["  -----BEGIN RSA PRIVATE KEY-----\r","  MIIE\r","  -----END RSA PRIVATE KEY-----\r",null,"x"])",
         R"([null,"x"])", R"(["  [private key withheld]",)" + kMark + "," + kMark + R"(,null,"x"])"},
        {"a begin line without its end: to the list's end",
         R"({"notes":["a","key: -----BEGIN EC PRIVATE KEY-----","MIIE","b"],"after":"c"})",
         R"({"notes":["a"],"after":"c"})",
         R"({"notes":["a","key: [private key withheld]",)" + kMark + "," + kMark + R"(],"after":"c"})"},
        {"one member of a list's records",
         R"({"items":[{"seq":1,"reason":"-----BEGIN PRIVATE KEY-----","n":"x"},{"seq":2,"reason":"MIIE"},)"
         R"({"seq":3,"reason":"-----END PRIVATE KEY-----"},{"seq":4,"reason":"fine"}]})",
         R"({"items":[{"seq":1,"n":"x"},{"seq":2},{"seq":3},{"seq":4,"reason":"fine"}]})",
         R"({"items":[{"seq":1,"reason":)" + kMark + R"(,"n":"x"},{"seq":2,"reason":)" + kMark +
             R"(},{"seq":3,"reason":)" + kMark + R"(},{"seq":4,"reason":"fine"}]})"},
        {"a member deeper in the records, and a record without it between",
         R"([{"a":{"b":"-----BEGIN PRIVATE KEY-----"}},{"c":1},{"a":{"b":"MIIE\n-----END PRIVATE KEY-----"}},)"
         R"({"a":{"b":"kept"}}])",
         R"([{"a":{}},{"c":1},{"a":{}},{"a":{"b":"kept"}}])",
         R"([{"a":{"b":)" + kMark + R"(}},{"c":1},{"a":{"b":)" + kMark + R"(}},{"a":{"b":"kept"}}])"},
        {"a list inside a record is a list of its own",
         R"({"x":[{"lines":["-----BEGIN PRIVATE KEY-----","MIIE"]},{"lines":["kept"]}]})",
         R"({"x":[{"lines":[]},{"lines":["kept"]}]})",
         R"({"x":[{"lines":[)" + kMark + "," + kMark + R"(]},{"lines":["kept"]}]})"},
        {"a whole key in one text, and a member's name",
         R"({"k":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----","-----BEGIN PRIVATE KEY-----":1,"n":2})",
         R"({"n":2})", R"({"k":)" + kMark + R"(,"n":2})"},
        {"texts apart from a list begin no run",
         R"({"a":"-----BEGIN PRIVATE KEY-----","b":"MIIE"})", R"({"b":"MIIE"})",
         R"({"a":"-----BEGIN PRIVATE KEY-----","b":"MIIE"})"},
        {"nothing to withhold", R"({"a":["x",{"b":"y"}],"c":"-----BEGIN CERTIFICATE-----"})",
         R"({"a":["x",{"b":"y"}],"c":"-----BEGIN CERTIFICATE-----"})",
         R"({"a":["x",{"b":"y"}],"c":"-----BEGIN CERTIFICATE-----"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Withholding(c.json, KeyWithholding::Remove), c.removed);
        EXPECT_EQ(Withholding(c.json, KeyWithholding::Mark), c.marked);
    }
    EXPECT_EQ(Withholding(R"("-----BEGIN PRIVATE KEY-----\nA")", KeyWithholding::Remove), "(whole)");
}

// The runs alone leave a text that holds a key itself to the redaction, which keeps what a record
// reveals.
TEST(KeyWithholding, TheRunsAloneLeaveAWholeKeysText) {
    EXPECT_EQ(Withholding(R"({"k":"-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----",)"
                          R"("l":["-----BEGIN PRIVATE KEY-----","A","-----END PRIVATE KEY-----","b"]})",
                          KeyWithholding::Remove, true),
              R"({"k":"-----BEGIN PRIVATE KEY-----\nA\n-----END PRIVATE KEY-----","l":["b"]})");
}

// A list whose records begin keys under ever new members and end none is refused once more runs are
// open than any record of the hub holds; as many as that are withheld.
TEST(KeyWithholding, AListThatBeginsKeysUnderEverNewMembersIsRefusedPastTheOpenRunsBound) {
    for (const std::size_t members : {KeyStream::kMostOpenRuns, KeyStream::kMostOpenRuns + 1}) {
        SCOPED_TRACE(members);
        std::string text = "[";
        for (std::size_t i = 0; i < members; ++i)
            text += (i == 0 ? "" : ",") + std::string(R"({"m)") + std::to_string(i) +
                    R"(":"-----BEGIN PRIVATE KEY-----"})";
        text += "]";
        json::Value value = json::Parse(text);
        if (members > KeyStream::kMostOpenRuns) {
            EXPECT_THROW(WithholdKeys(value, KeyWithholding::Remove), json::JsonError);
        } else {
            EXPECT_EQ(WithholdKeys(value, KeyWithholding::Remove), Withheld::Some);
            EXPECT_EQ(json::Write(value).find("BEGIN"), std::string::npos);
        }
    }
}

// The lines of a stream, one at a time: a key written line by line goes from its begin line through
// its end line, in the member that holds it, and a stray begin line holds the stream no longer than
// the longest key's lines.
TEST(KeyWithholding, AStreamWithholdsAKeyOverItsLinesAndGoesOnAfterAStrayBeginLine) {
    const std::vector<std::string> lines = {
        R"({"_id":"1","_msg":"starting"})",
        R"({"_id":"2","_msg":"key: -----BEGIN PRIVATE KEY-----"})",
        R"({"_id":"3","_msg":"MIIE","attr":"kept"})",
        R"({"_id":"4"})",
        R"({"_id":"5","_msg":"-----END PRIVATE KEY-----"})",
        R"({"_id":"6","_msg":"done"})",
        R"(-----BEGIN PRIVATE KEY-----)",
        R"(MIIE)",
        R"(-----END PRIVATE KEY-----)",
        R"(plain)",
    };
    const std::vector<std::string> removed = {
        R"({"_id":"1","_msg":"starting"})", R"({"_id":"2"})", R"({"_id":"3","attr":"kept"})",
        R"({"_id":"4"})", R"({"_id":"5"})", R"({"_id":"6","_msg":"done"})", "(whole)", "(whole)", "(whole)",
        R"("plain")"};
    KeyStream stream(KeyWithholding::Remove);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        SCOPED_TRACE(lines[at]);
        json::Value line = lines[at].starts_with("{") ? json::Parse(lines[at]) : json::Value::String(lines[at]);
        EXPECT_EQ(stream.Next(line) == Withheld::Whole ? "(whole)" : json::Write(line), removed[at]);
    }
    EXPECT_FALSE(stream.Open());

    KeyStream marked(KeyWithholding::Mark);
    json::Value begin = json::Parse(R"({"_msg":"-----BEGIN PRIVATE KEY-----"})");
    EXPECT_EQ(marked.Next(begin), Withheld::Some);
    for (std::size_t line = 1; line < KeyRun::kLongestKeyLines; ++line) {
        json::Value within = json::Parse(R"({"_msg":"MIIE"})");
        marked.Next(within);
        ASSERT_EQ(json::Write(within), R"({"_msg":)" + kMark + "}") << line;
    }
    EXPECT_FALSE(marked.Open());
    json::Value after = json::Parse(R"({"_msg":"goes on"})");
    EXPECT_EQ(marked.Next(after), Withheld::Nothing);
}

}  // namespace
}  // namespace duvran::contracts
