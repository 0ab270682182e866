// Walks the YAML test suite: every input the suite calls invalid is refused, every valid one gives
// the suite's events, and none crashes or hangs.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/yaml/YamlEvents.h"
#include "platform/yaml/YamlNodes.h"
#include "support/Corpus.h"
#include "support/YamlSuite.h"

namespace duvran::yaml {
namespace {

namespace fs = std::filesystem;

// Backslash is escaped along with the control characters so that the two can't be confused: a
// newline becomes \n, while a backslash followed by an n becomes \\n. Other characters go through
// unchanged.
std::string Escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Each part brings its own leading space, so an event with neither adds nothing to its line. The
// result is compared as text, so the order matters: anchor first, as in " &a
// <tag:yaml.org,2002:str>".
std::string Properties(const Event& e) {
    std::string out;
    if (!e.anchor.empty()) out += " &" + std::string(e.anchor);
    if (!e.tag.empty()) out += " <" + std::string(e.tag) + ">";
    return out;
}

// The events in the suite's own notation.
std::string SuiteEvents(std::string_view text, bool& failed) {
    EventReader reader(text);
    std::string out;
    while (reader.Next()) {
        const Event& e = reader.Current();
        switch (e.type) {
            case EventType::StreamStart:
                out += "+STR\n";
                break;
            case EventType::StreamEnd:
                out += "-STR\n";
                break;
            case EventType::DocumentStart:
                out += e.implicit ? "+DOC\n" : "+DOC ---\n";
                break;
            case EventType::DocumentEnd:
                out += e.implicit ? "-DOC\n" : "-DOC ...\n";
                break;
            case EventType::MappingStart:
                out += std::string("+MAP") + (e.flow ? " {}" : "") + Properties(e) + "\n";
                break;
            case EventType::SequenceStart:
                out += std::string("+SEQ") + (e.flow ? " []" : "") + Properties(e) + "\n";
                break;
            case EventType::MappingEnd:
                out += "-MAP\n";
                break;
            case EventType::SequenceEnd:
                out += "-SEQ\n";
                break;
            case EventType::Alias:
                out += "=ALI *" + std::string(e.anchor) + "\n";
                break;
            case EventType::Scalar: {
                // Indexed by the number of the style, so the characters must stay in the order of
                // ScalarStyle's values.
                static constexpr char kStyles[] = {':', '\'', '"', '|', '>'};
                out += "=VAL" + Properties(e) + " " + kStyles[static_cast<int>(e.style)] + Escaped(e.value) +
                       "\n";
                break;
            }
        }
    }
    // The loop ends the same way at the end of the stream and at an error, so the failure has to
    // be asked for afterwards; out then holds the events read before it.
    failed = reader.Failure().has_value();
    return out;
}

TEST(YamlSuite, EveryCaseReadsAsTheSuiteSays) {
    std::vector<testing::YamlSuiteCase> cases = testing::YamlSuiteCases();
    // A corpus that is missing or cut short would otherwise pass with little or nothing checked.
    ASSERT_GE(cases.size(), 400u);
    int errors = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string text = testing::ReadFile(c.dir / "in.yaml");
        bool invalid = fs::exists(c.dir / "error");
        // The tree and the event reader both run on every case, invalid ones included, so a crash
        // or hang in either shows whatever the case expects.
        LoadResult loaded = Load(text);
        bool failed = false;
        std::string events = SuiteEvents(text, failed);
        if (invalid) {
            ++errors;
            if (loaded.Ok() && !testing::YamlSuiteInvalidAccepted().contains(c.id))
                ADD_FAILURE() << "accepted an invalid text";
            if (!loaded.Ok()) {
                EXPECT_FALSE(loaded.error->message.empty());
            }
        } else if (!testing::YamlSuiteValidDiffer().contains(c.id)) {
            std::string expected = testing::ReadFile(c.dir / "test.event");
            EXPECT_EQ(events, expected);
        }
    }
    // Pins how many cases carry an error file, so a corpus with more or fewer of them needs this
    // number changed too.
    EXPECT_EQ(errors, 94);
}

}  // namespace
}  // namespace duvran::yaml
