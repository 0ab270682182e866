#include "contracts/json/KeyWithholding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "support/KeyForms.h"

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
// elements of a list (of a list of lists too), the members of one record, one member of a list's
// records (at any depth of members), a list inside them; its begin line cut between two of them too.
TEST(KeyWithholding, AKeyGoesFromItsBeginTextThroughItsEndText) {
    const Case cases[] = {
        {"a list of a key's lines",
         R"({"hostnames":["a","-----BEGIN PRIVATE KEY-----","MIIE","-----END PRIVATE KEY-----","b"]})",
         R"({"hostnames":["a","b"]})",
         R"({"hostnames":["a",)" + kMark + "," + kMark + "," + kMark + R"(,"b"]})"},
        {"with CR LF and indented",
         R"(["  -----BEGIN RSA PRIVATE KEY-----\r","  MIIE\r","  -----END RSA PRIVATE KEY-----\r",null,"x"])",
         R"([null,"x"])",
         R"(["  [private key withheld]",)" + kMark + R"(,"[private key withheld]\r",null,"x"])"},
        {"a begin line without its end: to the list's end",
         R"({"notes":["a","-----BEGIN EC PRIVATE KEY-----","MIIE","b"],"after":"c"})",
         R"({"notes":["a"],"after":"c"})",
         R"({"notes":["a",)" + kMark + "," + kMark + "," + kMark + R"(],"after":"c"})"},
        {"a begin line after other words, a key's line in the next text: from that text on",
         R"({"notes":["a","key: -----BEGIN EC PRIVATE KEY-----","MHcCAQEEIIrYSSNQFaA2Hwf1","b"],"after":"c"})",
         R"({"notes":["a","key: -----BEGIN EC PRIVATE KEY-----"],"after":"c"})",
         R"({"notes":["a","key: -----BEGIN EC PRIVATE KEY-----",)" + kMark + "," + kMark +
             R"(],"after":"c"})"},
        {"one member of a list's records",
         R"({"items":[{"seq":1,"n":"x","reason":"-----BEGIN PRIVATE KEY-----"},{"seq":2,"reason":"MIIE"},)"
         R"({"seq":3,"reason":"-----END PRIVATE KEY-----"},{"seq":4,"reason":"fine"}]})",
         R"({"items":[{"seq":1,"n":"x"},{"seq":2},{"seq":3},{"seq":4,"reason":"fine"}]})",
         R"({"items":[{"seq":1,"n":"x","reason":)" + kMark + R"(},{"seq":2,"reason":)" + kMark +
             R"(},{"seq":3,"reason":)" + kMark + R"(},{"seq":4,"reason":"fine"}]})"},
        {"a list of lists",
         R"({"rows":[["a"],["-----BEGIN PRIVATE KEY-----"],["MIIE","-----END PRIVATE KEY-----"],["b"]]})",
         R"({"rows":[["a"],[],[],["b"]]})",
         R"({"rows":[["a"],[)" + kMark + "],[" + kMark + "," + kMark + R"(],["b"]]})"},
        {"the begin line cut between two texts of a list",
         R"({"note":["-----BEGIN PRIVATE"," KEY-----\nMIIE","-----END PRIVATE KEY-----","after"]})",
         R"({"note":["-----BEGIN PRIVATE","after"]})",
         R"({"note":["-----BEGIN PRIVATE",)" + kMark + "," + kMark + R"(,"after"]})"},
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
         R"({"k":"-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----","-----BEGIN PRIVATE KEY-----\nMIIE":1,"n":2})",
         R"({"n":2})", R"({"k":)" + kMark + R"(,"n":2})"},
        {"the members of one record",
         R"({"id":"e1","a":"-----BEGIN PRIVATE KEY-----","b":"MIIE","c":"-----END PRIVATE KEY-----","d":"x"})",
         R"({"id":"e1","d":"x"})",
         R"({"id":"e1","a":)" + kMark + R"(,"b":)" + kMark + R"(,"c":)" + kMark + R"(,"d":"x"})"},
        {"a begin line cut between two members",
         R"({"a":"-----BEGIN PRIV","b":"ATE KEY-----\nMIIE\n-----END PRIVATE KEY-----","c":"x"})",
         R"({"a":"-----BEGIN PRIV","c":"x"})", R"({"a":"-----BEGIN PRIV","b":)" + kMark + R"(,"c":"x"})"},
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
        R"({"_id":"3","_msg":"MIIEvQIBADANBgkqhkiG9w0BAQEF","attr":"kept"})",
        R"({"_id":"4"})",
        R"({"_id":"5","_msg":"-----END PRIVATE KEY-----"})",
        R"({"_id":"6","_msg":"done"})",
        R"(-----BEGIN PRIVATE KEY-----)",
        R"(MIIE)",
        R"(-----END PRIVATE KEY-----)",
        R"(plain)",
    };
    const std::vector<std::string> removed = {R"({"_id":"1","_msg":"starting"})",
                                              R"({"_id":"2","_msg":"key: -----BEGIN PRIVATE KEY-----"})",
                                              R"({"_id":"3","attr":"kept"})",
                                              R"({"_id":"4"})",
                                              R"({"_id":"5"})",
                                              R"({"_id":"6","_msg":"done"})",
                                              "(whole)",
                                              "(whole)",
                                              "(whole)",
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

// The ways a reply may lay a key's texts out: as the elements of a list, of a list of lists, as the
// members of one record, as one member of consecutive records; `texts` are the key's, then a text
// after them.
std::vector<std::pair<const char*, json::Value>> Layouts(const std::vector<std::string>& texts) {
    json::Value::Array list;
    json::Value::Array lists;
    json::Value::Object members;
    json::Value::Array rows;
    for (std::size_t at = 0; at < texts.size(); ++at) {
        list.push_back(json::Value::String(texts[at]));
        lists.push_back(json::Value(json::Value::Array{json::Value::String(texts[at])}));
        members.Append("m" + std::to_string(at), json::Value::String(texts[at]));
        rows.push_back(json::Value(json::Value::Object{{"id", json::Value::String("r" + std::to_string(at))},
                                                       {"note", json::Value::String(texts[at])}}));
    }
    return {{"a list", json::Value(std::move(list))},
            {"a list of lists", json::Value(std::move(lists))},
            {"the members of a record", json::Value(std::move(members))},
            {"one member of consecutive records",
             json::Value(json::Value::Object{{"items", json::Value(std::move(rows))}})}};
}

const std::string kKeyMarker = "KEYxMARKx9";

// Each form of key, written each way and cut at every line or inside its begin line, laid out each
// way: nothing of it is left, and what follows it is.
TEST(KeyWithholding, EveryFormSpreadOverTextsIsWithheldAndWhatFollowsStays) {
    for (const testing::KeyForm& form : testing::KeyForms(kKeyMarker)) {
        for (const auto& spelling : testing::kKeySpellings) {
            const std::string whole = form.Whole(spelling.lineEnd, spelling.indent);
            std::vector<std::vector<std::string>> cuts;
            std::vector<std::string> lines;
            for (const std::string& line : form.lines) lines.push_back(std::string(spelling.indent) + line);
            cuts.push_back(lines);
            const std::size_t half = spelling.indent.size() + form.FirstLine().size() / 2;
            cuts.push_back({whole.substr(0, half), whole.substr(half)});
            for (auto& cut : cuts) {
                cut.push_back("after the key");
                for (auto& [layout, value] : Layouts(cut)) {
                    for (const KeyWithholding how : {KeyWithholding::Remove, KeyWithholding::Mark}) {
                        SCOPED_TRACE(std::string(form.name) + ", " + spelling.name + ", " + layout +
                                     ", cut before " + cut[1]);
                        json::Value withheld = value;
                        WithholdKeys(withheld, how);
                        const std::string written = json::Write(withheld);
                        EXPECT_EQ(written.find(kKeyMarker), std::string::npos) << written;
                        EXPECT_NE(written.find("after the key"), std::string::npos) << written;
                        // Each record's own name stays.
                        if (std::string_view(layout) == "one member of consecutive records") {
                            EXPECT_NE(written.find("\"r1\""), std::string::npos) << written;
                        }
                    }
                }
            }
        }
    }
}

// A text that only names a form's first line withholds nothing, neither itself nor what comes after
// it, in any layout.
TEST(KeyWithholding, ATextThatNamesAFirstLineWithholdsNothingAroundIt) {
    for (const testing::KeyForm& form : testing::KeyForms(kKeyMarker)) {
        for (const std::string& naming : testing::NamingTexts(form)) {
            for (auto& [layout, value] : Layouts({"starting", naming, "Billing", "Shop"})) {
                SCOPED_TRACE(naming + ", " + layout);
                const std::string text = json::Write(value);
                EXPECT_EQ(Withholding(text, KeyWithholding::Remove), text);
                EXPECT_EQ(Withholding(text, KeyWithholding::Mark), text);
            }
            KeyStream stream(KeyWithholding::Remove);
            for (const std::string& line : {naming, std::string("Billing"), std::string("Shop")}) {
                json::Value message(json::Value::Object{{"_msg", json::Value::String(line)}});
                EXPECT_EQ(stream.Next(message), Withheld::Nothing) << line;
            }
        }
    }
}

}  // namespace
}  // namespace duvran::contracts
