/*
 * Loads golden-vector files and checks the registered wire types against them, so that expected
 * JSON lives in data rather than in test code. LoadVectors splits a file into directives, builds
 * records and cases from them, and gathers mistakes in the file as faults so that one load can
 * report several. RunCase reads a case's text under its option sets and compares the written text,
 * equality and hashes; SweepRecord derives variants of one full document and checks how they read.
 * Written texts and failures reach both as plain strings through Outcome. The type registry must
 * be filled before a file is loaded.
 */
#include "contracts/wire/WireVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "contracts/wire/WireTypes.h"
#include "platform/json/JsonError.h"
#include "support/BuildPaths.h"
#include "support/Corpus.h"

namespace duvran::testing::wire {

namespace {

constexpr JsonOptions kStrict = contracts::DuvranJson::Strict;
constexpr JsonOptions kLenient = contracts::DuvranJson::Lenient;
constexpr JsonOptions kBothSets[] = {kStrict, kLenient};
// Stands in front of a failure's message where a written text was expected, so that a comparison
// shows what went wrong; no JSON text starts with it.
constexpr std::string_view kFails = "(fails) ";

const char* SetName(JsonOptions set) {
    return set.strict ? "strict" : "lenient";
}

std::string_view TrimBlanks(std::string_view text) {
    // Directives splits at '\n' alone, so a file with CRLF line ends leaves a '\r' on each line;
    // counting it as a blank removes it here.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = text.size();
        // A run of blanks gives no empty words: in "a  b" the second blank is found at its own
        // position, so end equals at and nothing is added.
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// What reading the text under one set and writing it under another gives, or kFails and the read
// failure's message.
std::string Outcome(const WireType& type, std::string_view text, JsonOptions read, JsonOptions write) {
    try {
        return type.reread(text, read, write);
    } catch (const json::JsonError& error) {
        return std::string(kFails) + error.Message();
    } catch (const json::JsonWriteError& error) {
        return std::string(kFails) + error.what();
    } catch (const std::exception& error) {
        // This text does not start with kFails, so Failed says no to it: an unexpected kind of
        // exception cannot pass for an expected JSON failure.
        return "(not a JSON failure) " + std::string(error.what());
    }
}

bool Failed(const std::string& outcome) {
    return outcome.starts_with(kFails);
}

// The machine's time zone for one case; the test main's UTC comes back after it.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const std::string& zone) : active_(!zone.empty()) {
        if (!active_) return;
        // The old value is copied into a string because the pointer from getenv may no longer hold
        // once setenv has changed the variable.
        if (const char* current = std::getenv("TZ")) saved_ = current;
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (!active_) return;
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            // A variable that was not set before is removed again, since an empty TZ does not mean
            // the same as none. The tzset below makes the C library take up the restored state.
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  private:
    bool active_;
    std::optional<std::string> saved_;
};

// One instruction of a vector file: the file and line it starts on, its first word, and the rest
// of the text with any continuation lines joined on.
struct Directive {
    std::string where;
    std::string keyword;
    std::string value;
};

std::vector<Directive> Directives(const std::string& fileName, const std::string& text,
                                  std::vector<std::string>& faults) {
    std::vector<Directive> directives;
    std::size_t number = 0;
    // The bound includes text.size() so that the loop also ends cleanly on a last line without a
    // newline; a text that does end in one gives a final empty line, which is skipped.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++number;
        const std::string_view trimmed = TrimBlanks(line);
        // Blank and # lines are dropped before indentation is looked at, so they may stand between
        // a directive and its continuation, but a continuation cannot itself begin with #.
        if (trimmed.empty() || trimmed.front() == '#') continue;
        const std::string where = fileName + ":" + std::to_string(number);
        if (line.front() == ' ' || line.front() == '\t') {
            if (directives.empty()) {
                faults.push_back(where + ": a continuation with nothing before it");
            } else {
                // Joined without a blank between: "in {"a":1," followed by an indented "b":2}
                // gives {"a":1,"b":2}. A blank that matters must therefore not stand at a line
                // break.
                directives.back().value += trimmed;
            }
            continue;
        }
        const std::size_t space = trimmed.find_first_of(" \t");
        directives.push_back(
            {where, std::string(trimmed.substr(0, space)),
             space == std::string_view::npos ? "" : std::string(TrimBlanks(trimmed.substr(space)))});
    }
    return directives;
}

// "<Type> [strict|lenient]: <what it shows>"
bool ReadCaseHeading(const std::string& heading, VectorCase& vector) {
    // The first colon ends the heading's type and set, so the name may hold more of them:
    // "RuntimeSpec strict: a: b" gives RuntimeSpec, the strict set and the name "a: b". Without a
    // set word the case runs under both.
    const std::size_t colon = heading.find(':');
    if (colon == std::string::npos) return false;
    const std::vector<std::string> words = Words(std::string_view(heading).substr(0, colon));
    vector.name = std::string(TrimBlanks(std::string_view(heading).substr(colon + 1)));
    if (words.empty() || words.size() > 2) return false;
    vector.type = words[0];
    if (words.size() == 1) {
        vector.sets.assign(std::begin(kBothSets), std::end(kBothSets));
    } else if (words[1] == "strict" || words[1] == "lenient") {
        vector.sets = {words[1] == "strict" ? kStrict : kLenient};
    } else {
        return false;
    }
    return true;
}

// A compact object's members as they stand in its text: each name with its `"name":value` span.
// The variants of a full document are made from these spans, so that its bytes, escapes and all,
// are what the record is expected to write back.
struct MemberText {
    std::string name;
    std::string text;
};

// Splits at the commas outside strings and nested values. In {"a":1,"b":[2,3]} the comma after 1
// ends the first member, the one in the list is passed over at depth 1, and the closing brace ends
// the second. A text not enclosed in braces gives no members.
std::vector<MemberText> MembersOf(const std::string& object) {
    std::vector<MemberText> members;
    if (object.size() < 2 || object.front() != '{' || object.back() != '}') return members;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 1;
    for (std::size_t i = 1; i < object.size(); ++i) {
        const char c = object[i];
        if (quoted) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string and a comma
                // or brace after it is not taken for structure.
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            // The scan starts behind the outer brace, so the object's own members are at depth 0,
            // and its closing brace falls through to the last branch.
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if ((c == ',' && depth == 0) || i + 1 == object.size()) {
            // In {} the closing brace stands at start itself, so no empty member is added.
            if (i > start) {
                std::string text = object.substr(start, i - start);
                // The name is cut from position 1, which relies on the span beginning with its
                // quote; this is why the object must be compact. It is taken before the text is
                // moved, as braced initializers are evaluated left to right.
                members.push_back({text.substr(1, text.find('"', 1) - 1), std::move(text)});
            }
            start = i + 1;
        }
    }
    return members;
}

// The object of these members, with the one at `skip` left out and `replace` put in its place.
std::string ObjectOf(const std::vector<MemberText>& members, std::size_t skip, const std::string& replace) {
    std::string object = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string& text = i == skip ? replace : members[i].text;
        // An empty replacement drops the member along with its comma: leaving out a from
        // {"a":1,"b":2} gives {"b":2}.
        if (text.empty()) continue;
        if (object.size() > 1) object += ',';
        object += text;
    }
    return object + "}";
}

std::vector<std::string> NamesOf(const std::string& outcome) {
    // A failure becomes a single "name", so a comparison of name lists fails and prints the
    // message instead of showing an empty list.
    if (Failed(outcome)) return {outcome};
    std::vector<std::string> names;
    for (MemberText& member : MembersOf(outcome)) names.push_back(std::move(member.name));
    return names;
}

bool Lists(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::filesystem::path VectorFolder() {
    return std::filesystem::path(duvran::testing::SourceDirectory()) / "tests/contracts/wire/vectors";
}

std::vector<std::string> VectorFileNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VectorFolder())) {
        if (entry.is_regular_file() && entry.path().extension() == ".vectors") {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no set order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// At most one of record and vector is set at a time, and it decides which directives are accepted.
// A directive that fits neither becomes a fault, and loading goes on.
VectorFile LoadVectors(const std::string& fileName) {
    VectorFile file;
    VectorRecord* record = nullptr;
    VectorCase* vector = nullptr;
    auto fault = [&](const Directive& directive, const std::string& what) {
        file.faults.push_back(directive.where + ": " + what);
    };
    for (const Directive& d : Directives(fileName, ReadFile(VectorFolder() / fileName), file.faults)) {
        const std::string& keyword = d.keyword;
        if (keyword == "record") {
            file.records.push_back({d.where, d.value, {}, {}, {}, {}, false});
            // Taken anew after every push, since growing the vector may move the records and leave
            // an older pointer dangling. The case pointer below follows the same rule.
            record = &file.records.back();
            vector = nullptr;
        } else if (keyword == "case") {
            file.cases.emplace_back();
            vector = &file.cases.back();
            vector->where = d.where;
            record = nullptr;
            if (!ReadCaseHeading(d.value, *vector))
                fault(d, "a case is headed <Type> [strict|lenient]: <name>");
        } else if (record != nullptr && (keyword == "required" || keyword == "value" || keyword == "raw")) {
            auto& names = keyword == "required" ? record->required
                          : keyword == "value"  ? record->values
                                                : record->raw;
            // Names add up over repeated lines, whereas a second full line replaces the first.
            for (std::string& name : Words(d.value)) names.push_back(std::move(name));
        } else if (record != nullptr && keyword == "full") {
            record->full = d.value;
        } else if (record != nullptr && keyword == "empty") {
            record->hasEmpty = true;
            // What the record says of {} becomes an ordinary case run by RunCase under both sets.
            // The record stays current, so its other directives may still follow.
            VectorCase empty;
            empty.where = d.where;
            empty.type = record->type;
            empty.name = "{} read as " + record->type;
            empty.sets.assign(std::begin(kBothSets), std::end(kBothSets));
            empty.in = "{}";
            if (d.value == "fail") {
                empty.fails = true;
            } else {
                empty.out = d.value;
            }
            // Pushing may move the cases, never the records.
            file.cases.push_back(std::move(empty));
        } else if (vector != nullptr && keyword == "tz") {
            vector->timeZone = d.value;
        } else if (vector != nullptr && keyword == "in") {
            vector->in = d.value;
        } else if (vector != nullptr && keyword == "out") {
            vector->out = d.value;
        } else if (vector != nullptr && keyword == "written") {
            // Only the first word is split off; the rest is the expected text, with its inner
            // blanks kept.
            const std::size_t space = d.value.find_first_of(" \t");
            const std::string set = d.value.substr(0, space);
            const std::string text = space == std::string::npos
                                         ? ""
                                         : std::string(TrimBlanks(std::string_view(d.value).substr(space)));
            if (set == "strict") {
                vector->writtenStrict = text;
            } else if (set == "lenient") {
                vector->writtenLenient = text;
            } else {
                fault(d, "written is followed by strict or lenient");
            }
        } else if (vector != nullptr && keyword == "fail") {
            vector->fails = true;
            // A bare fail accepts any failure message; with text behind it, the message must match
            // exactly.
            if (!d.value.empty()) vector->message = d.value;
        } else if (vector != nullptr && keyword == "same") {
            vector->same.push_back(d.value);
        } else if (vector != nullptr && keyword == "differs") {
            vector->differs.push_back(d.value);
        } else if (vector != nullptr && keyword == "hash-alike") {
            vector->hashAlike = true;
        } else {
            fault(d, "'" + keyword + "' is no directive here");
        }
    }
    // Checked after the last directive because a record's or case's lines may come in any order,
    // so what is missing is known only now.
    for (const VectorRecord& r : file.records) {
        if (FindWireType(r.type) == nullptr) file.faults.push_back(r.where + ": no wire type " + r.type);
        if (r.full.empty()) file.faults.push_back(r.where + ": the record has no full document");
        if (!r.hasEmpty) file.faults.push_back(r.where + ": the record says nothing of {}");
    }
    for (const VectorCase& c : file.cases) {
        if (FindWireType(c.type) == nullptr) file.faults.push_back(c.where + ": no wire type " + c.type);
        if (c.in.empty()) file.faults.push_back(c.where + ": the case reads nothing");
        const bool written = c.writtenStrict || c.writtenLenient;
        if (!c.out && !written && !c.fails && c.same.empty() && c.differs.empty()) {
            file.faults.push_back(c.where + ": the case expects nothing");
        }
        if (c.out && written) file.faults.push_back(c.where + ": out and written say the same twice");
        if (c.fails && (c.out || written || !c.same.empty() || !c.differs.empty())) {
            file.faults.push_back(c.where + ": a read that fails has nothing to write or compare");
        }
    }
    return file;
}

void RunCase(const VectorCase& c) {
    SCOPED_TRACE(c.where + " " + c.type + ": " + c.name);
    const WireType* type = FindWireType(c.type);
    ASSERT_NE(type, nullptr);
    // Lives until the function returns, so every read, write and comparison of the case happens in
    // its zone.
    const ScopedTimeZone zone(c.timeZone);
    for (JsonOptions set : c.sets) {
        SCOPED_TRACE(std::string("read ") + SetName(set));
        if (c.fails) {
            const std::string outcome = Outcome(*type, c.in, set, kStrict);
            EXPECT_TRUE(Failed(outcome)) << outcome;
            if (c.message) {
                EXPECT_EQ(outcome, std::string(kFails) + *c.message);
            }
            continue;
        }
        if (c.out) {
            // A lone = means that the input comes back unchanged. The text is expected under both
            // write sets, so a case read under both makes four comparisons.
            const std::string& expected = *c.out == "=" ? c.in : *c.out;
            for (JsonOptions write : kBothSets) {
                EXPECT_EQ(Outcome(*type, c.in, set, write), expected) << "written " << SetName(write);
            }
        }
        if (c.writtenStrict) {
            EXPECT_EQ(Outcome(*type, c.in, set, kStrict), *c.writtenStrict) << "written strict";
        }
        if (c.writtenLenient) {
            EXPECT_EQ(Outcome(*type, c.in, set, kLenient), *c.writtenLenient) << "written lenient";
        }
        // The comparison reads both texts and may throw, so the failure is caught here and the
        // remaining texts are still compared. The return and the ASSERT likewise leave this
        // lambda, not the whole case.
        const auto compare = [&](const std::string& other, bool equal) {
            SCOPED_TRACE(other);
            try {
                EXPECT_EQ(type->equal(c.in, other, set), equal);
                // Applies to differs as well as same, so a case can state that two unequal records
                // share a hash.
                if (!c.hashAlike) return;
                ASSERT_NE(type->hash, nullptr) << c.type << " has no hash";
                EXPECT_EQ(type->hash(c.in, set), type->hash(other, set));
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        };
        for (const std::string& other : c.same) compare(other, true);
        for (const std::string& other : c.differs) compare(other, false);
    }
}

void SweepRecord(const VectorRecord& r) {
    SCOPED_TRACE(r.where + " record " + r.type);
    const WireType* type = FindWireType(r.type);
    ASSERT_NE(type, nullptr);
    for (JsonOptions read : kBothSets) {
        for (JsonOptions write : kBothSets) {
            // Asserted, not merely expected: the variants below are cut from this text and
            // compared with it, so they say nothing unless it comes back byte for byte.
            ASSERT_EQ(Outcome(*type, r.full, read, write), r.full)
                << "read " << SetName(read) << ", written " << SetName(write);
        }
    }
    const std::vector<MemberText> members = MembersOf(r.full);
    // A member missing from the full document would never be swept below; the count makes a newly
    // declared member show up here.
    EXPECT_EQ(members.size(), type->members) << "the full document does not set every member";
    for (const auto* names : {&r.required, &r.values, &r.raw}) {
        for (const std::string& name : *names)
            EXPECT_TRUE(Lists(NamesOf(r.full), name)) << name << " is no member";
    }

    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::string& name = members[i].name;
        SCOPED_TRACE("member " + name);
        const bool required = Lists(r.required, name);
        const bool value = Lists(r.values, name);
        const bool raw = Lists(r.raw, name);
        // For {"a":1,"b":2} and the first member, without is {"b":2} and withNull is
        // {"a":null,"b":2}.
        const std::string without = ObjectOf(members, i, "");
        const std::string withNull = ObjectOf(members, i, "\"" + name + "\":null");
        for (JsonOptions set : kBothSets) {
            SCOPED_TRACE(std::string("read ") + SetName(set));
            const std::string dropped = Outcome(*type, without, set, kStrict);
            if (required || raw) {
                EXPECT_TRUE(Failed(dropped)) << "left out, it reads: " << dropped;
            } else if (value) {
                // Still written, with the value a missing member reads as.
                EXPECT_EQ(NamesOf(dropped), NamesOf(r.full));
            } else {
                EXPECT_EQ(dropped, without);
            }
            const std::string null = Outcome(*type, withNull, set, kStrict);
            // Null has three outcomes: a value member refuses it, a raw member keeps it, and the
            // others read it as absent. A required member is among the others: it has to appear,
            // but may be null, and is then left out when written.
            if (value) {
                EXPECT_TRUE(Failed(null)) << "null, it reads: " << null;
            } else if (raw) {
                EXPECT_EQ(null, withNull) << "null";
            } else {
                EXPECT_EQ(null, without) << "null";
            }
        }
    }

    std::string unknown = r.full;
    // Goes in before the closing brace, so {"a":1} becomes {"a":1,"zzUnknown":1}; a record without
    // members needs no comma.
    unknown.insert(unknown.size() - 1, std::string(members.empty() ? "" : ",") + "\"zzUnknown\":1");
    EXPECT_TRUE(Failed(Outcome(*type, unknown, kStrict, kStrict))) << "an unknown member read strictly";
    EXPECT_EQ(Outcome(*type, unknown, kLenient, kStrict), r.full) << "an unknown member read leniently";

    if (members.empty()) return;
    std::string first = members[0].text;
    // The two extra characters are the name's quotes: in "uid":"x" the first five are raised,
    // giving "UID":"x" with the value untouched. The first name needs a lower-case letter, or the
    // text would not change and the strict read would succeed.
    const auto nameEnd = first.begin() + static_cast<std::ptrdiff_t>(members[0].name.size() + 2);
    std::transform(first.begin(), nameEnd, first.begin(), [](unsigned char c) { return std::toupper(c); });
    const std::string shouted = ObjectOf(members, 0, first);
    EXPECT_TRUE(Failed(Outcome(*type, shouted, kStrict, kStrict)))
        << "the first name in capitals read strictly";
    EXPECT_EQ(Outcome(*type, shouted, kLenient, kStrict), r.full)
        << "the first name in capitals read leniently";
}

}  // namespace duvran::testing::wire
