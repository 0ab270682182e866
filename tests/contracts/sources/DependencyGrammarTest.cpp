/*
 * Pins how one dependency declaration is read, both as a list entry and as part of a //DEPS
 * comment in source code. Read and ReadDepsLine give readings that keep the entry and its origin
 * and add an outcome, an optional normalised form and an optional message. The same text can end
 * differently on the two paths, because Camel itself treats them differently. Both tests send
 * their readings through one comparison helper, and the last test covers the text-splitting
 * helpers on their own. Messages are compared word for word, so a change of wording in the grammar
 * has to be made here too.
 */
#include "contracts/sources/DependencyGrammar.h"

#include <gtest/gtest.h>

namespace duvran::contracts {
namespace {

using Outcome = DependencyOutcome;

// One expected reading. Rows that are Ignored or Refused have no normalised form and always a
// message. An Accepted row can have a message too, and then it is a warning that doesn't keep the
// dependency out of the build.
struct Expected {
    std::string_view entry;
    Outcome outcome;
    std::optional<std::string> normalised;
    std::optional<std::string> message;
};

// Compares the parts that vary by rule and leaves Entry and Origin to the caller. A wrong outcome
// prints the whole reading, since the outcome alone wouldn't show which rule was applied.
void ExpectReading(const DependencyReading& reading, const Expected& c) {
    EXPECT_EQ(reading.Outcome, c.outcome) << reading.ToString();
    EXPECT_EQ(reading.Normalised, c.normalised);
    EXPECT_EQ(reading.Message, c.message);
}

// Ignored stands for an entry that Camel starts without, so the build leaves it out as well.
// Refused is kept for an entry that is blank or has a comma, where the list itself can't be read
// as one dependency per entry.
TEST(DependencyGrammar, ListEntries) {
    const Expected cases[] = {
        {"camel-kafka", Outcome::Accepted, "camel:kafka", std::nullopt},
        {"camel:kafka", Outcome::Accepted, "camel:kafka", std::nullopt},
        {" camel:kafka:4.8.0 ", Outcome::Accepted, "camel:kafka", std::nullopt},  // the integration's own line
        {"camel:kafka:4.4.0", Outcome::Accepted, "camel:kafka",
         "For 'camel:kafka:4.4.0' camel run loads version 4.4.0, while this build takes camel-kafka from the "
         "integration's Camel line 4.8.0. Write camel:kafka to take the Camel line's version."},
        {"camel:kafka:", Outcome::Ignored, std::nullopt,
         "Camel can't download 'camel:kafka:' and starts without it, so the build leaves it out. Write camel:kafka."},
        {"camel:camel-kafka", Outcome::Ignored, std::nullopt,
         "Camel looks for org.apache.camel:camel-camel-kafka for 'camel:camel-kafka', fails with 'Could not find "
         "artifact org.apache.camel:camel-camel-kafka' and starts without it, so the build leaves it out. Write "
         "camel:kafka."},
        {"camel:Kafka", Outcome::Ignored, std::nullopt,
         "Camel looks for org.apache.camel:camel-Kafka for 'camel:Kafka', fails with 'Could not find artifact "
         "org.apache.camel:camel-Kafka' and starts without it, so the build leaves it out. A component name is "
         "lower-case letters, digits and '-'."},
        {"org.apache.camel:camel-kafka", Outcome::Accepted, "camel:kafka", std::nullopt},
        {"mvn:org.apache.camel:camel-kafka", Outcome::Accepted, "camel:kafka", std::nullopt},
        {"org.apache.camel:camel-kafka:4.8.0", Outcome::Accepted, "org.apache.camel:camel-kafka:4.8.0", std::nullopt},
        {"org.apache.camel:Other", Outcome::Accepted, "org.apache.camel:Other", std::nullopt},
        {"org.foo:bar:1.0", Outcome::Accepted, "mvn:org.foo:bar:1.0", std::nullopt},
        {"mvn:org.foo:bar:1.0", Outcome::Accepted, "mvn:org.foo:bar:1.0", std::nullopt},
        {"mvn@2.0:org.foo:bar:1.0", Outcome::Accepted, "mvn@2.0:org.foo:bar:1.0", std::nullopt},
        {"org.foo:bar:jar:jdk8:1.0", Outcome::Accepted, "mvn:org.foo:bar:jar:jdk8:1.0", std::nullopt},
        {"org.foo:bar", Outcome::Ignored, std::nullopt,
         "Camel ignores 'org.foo:bar' because it has no version, and adds nothing to the classpath, so the build "
         "leaves it out. Add the version, as mvn:org.foo:bar:<version>."},
        {"mvn:", Outcome::Ignored, std::nullopt,
         "Camel ignores 'mvn:' because it has no version, and adds nothing to the classpath, so the build leaves it "
         "out. Add the version, as mvn:<group>:<artifact>:<version>."},
        {"org.foo::1.0", Outcome::Ignored, std::nullopt,
         "Camel fails on 'org.foo::1.0' with 'Bad artifact coordinates org.foo::1.0' and starts without it, so the "
         "build leaves it out. Fill in the empty part."},
        {"org.foo:bar:1.0:jdk8", Outcome::Ignored, std::nullopt,
         "Camel reads 'org.foo:bar:1.0:jdk8' as type '1.0' and version 'jdk8', fails with 'Could not find artifact' "
         "and starts without it, so the build leaves it out. For a jar without a classifier, write "
         "mvn:org.foo:bar:1.0."},
        {"org.foo:bar:1.0-SNAPSHOT", Outcome::Ignored, std::nullopt,
         "'org.foo:bar:1.0-SNAPSHOT' is a snapshot version, which this installation's repositories don't serve, so "
         "the build leaves it out. Name a released version."},
        {"org.foo:bar:1.0-snapshot", Outcome::Ignored, std::nullopt,
         "'org.foo:bar:1.0-snapshot' is a snapshot version, which this installation's repositories don't serve, so "
         "the build leaves it out. Name a released version."},
        {"org.foo:bar:[1.0", Outcome::Ignored, std::nullopt,
         "Camel can't resolve the version range '[1.0' of 'org.foo:bar:[1.0', which is cut short, and starts without "
         "it, so the build leaves it out. Camel splits camel.jbang.dependencies at every comma, so declare a range on "
         "a //DEPS line."},
        {"org.foo:bar:LATEST", Outcome::Accepted, "mvn:org.foo:bar:LATEST",
         "'org.foo:bar:LATEST' resolves to whatever release is newest when the build runs, and the version records "
         "the release it got. Name a version to build the same jars every time."},
        {"github:me/repo", Outcome::Ignored, std::nullopt,
         "Camel reads 'github' as a Maven group in 'github:me/repo', fails with 'Could not find artifact' and starts "
         "without it, so the build leaves it out. Name the artifact as mvn:<group>:<artifact>:<version>."},
        {"FILE:lib/x.jar", Outcome::Ignored, std::nullopt,
         "Camel ignores 'FILE:lib/x.jar' and adds nothing to the classpath, so the build leaves it out. To use a jar, "
         "put the jar in the integration's directory."},
        {"agent:x.jar", Outcome::Ignored, std::nullopt,
         "'agent:x.jar' declares a Java agent, and a deployment starts only the platform's own agent, so the build "
         "leaves it out."},
        {"org.apache.camel:camel-bom:4.10.0@pom", Outcome::Ignored, std::nullopt,
         "Camel imports no BOM, so 'org.apache.camel:camel-bom:4.10.0@pom' adds nothing to the classpath and the "
         "build leaves it out. Name each artifact with its version."},
        {"plainword", Outcome::Ignored, std::nullopt,
         "Camel ignores 'plainword', which is neither camel-<component> nor <group>:<artifact>:<version>, and adds "
         "nothing to the classpath, so the build leaves it out. Write mvn:<group>:<artifact>:<version>."},
        {"   ", Outcome::Refused, std::nullopt,
         "The dependency at 'integration.yaml' is empty. Remove the empty entry or name the dependency."},
        {"org.foo:bar:[1.0,2.0)", Outcome::Refused, std::nullopt,
         "The dependency 'org.foo:bar:[1.0,2.0)' at 'integration.yaml' has a comma, where Camel starts another "
         "dependency. Declare one dependency per entry, and a version range with a comma on a //DEPS line."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The last argument is the integration's Camel line, which decides whether a version
        // written on a camel: entry deserves a warning.
        auto reading = DependencyGrammar::Read(c.entry, "integration.yaml", "4.8.0");
        // The entry is reported exactly as written. For ' camel:kafka:4.8.0 ' the outer spaces are
        // ignored for the reading but stay in Entry.
        EXPECT_EQ(reading.Entry, c.entry);
        EXPECT_EQ(reading.Origin, "integration.yaml");
        ExpectReading(reading, c);
    }
}

// With no Camel line there is nothing to compare the written version with, so even 4.8.0 is warned
// about, though the same entry passes silently when the line is 4.8.0. The message then names the
// Camel line without a number.
TEST(DependencyGrammar, VersionWarningWithoutAKnownCamelLine) {
    auto reading = DependencyGrammar::Read("camel:kafka:4.8.0", "integration.yaml", std::nullopt);
    EXPECT_EQ(reading.Message,
              "For 'camel:kafka:4.8.0' camel run loads version 4.8.0, while this build takes camel-kafka from the "
              "integration's Camel line. Write camel:kafka to take the Camel line's version.");
    // The full text form is pinned because failed comparisons print it. The message part is taken
    // from the reading, as its wording was compared just before.
    EXPECT_EQ(reading.ToString(),
              "DependencyReading { Entry = camel:kafka:4.8.0, Origin = integration.yaml, Outcome = Accepted, "
              "Normalised = camel:kafka, Message = " +
                  *reading.Message + " }");
}

// Reads whole source lines, where one line can give no reading, one or several. Spaces separate
// the entries here, so a comma can be part of a version range, which a list entry can't have.
TEST(DependencyGrammar, DepsLines) {
    struct Case {
        std::string_view line;
        // No value means the Camel version is unknown, and messages then show <Camel version> in
        // its place.
        std::optional<std::string_view> camelVersion;
        // In the order the entries stand on the line. Empty means that the line declares nothing.
        std::vector<Expected> readings;
    };
    // Placeholders are filled in before the coordinates are judged: ${v:1.0} turns
    // org.foo:bar:${v:1.0} into org.foo:bar:1.0, while ${v} has no default and is refused because
    // Camel would fail at start. In org.foo:${a:x}:${b:1} only the first is replaced, which leaves
    // org.foo:x:${b:1} and no usable version. A version on camel:kafka is fatal to the entry here,
    // unlike in a list, since Camel appends its own version and looks for 4.8.0:4.8.0. The marker
    // may be indented or have an extra slash, but '// DEPS' and '//deps' don't count.
    const Case cases[] = {
        {"//DEPS org.foo:bar:[1.0,2.0)", "4.8.0",
         {{"org.foo:bar:[1.0,2.0)", Outcome::Accepted, std::nullopt,
           "'org.foo:bar:[1.0,2.0)' is a range of versions, which resolves to the newest release in it when the build "
           "runs, and the version records the release it got. Name one version to build the same jars every time."}}},
        {"//DEPS org.foo:bar:${v}", "4.8.0",
         {{"org.foo:bar:${v}", Outcome::Refused, std::nullopt,
           "Camel fails at start on 'org.foo:bar:${v}' with 'Cannot find JVM system property: v for dependency: "
           "org.foo:bar:${v}'. Give the placeholder a default, as ${v:<value>}, or write the value."}}},
        {"//DEPS org.foo:bar:${v:1.0}", "4.8.0", {{"org.foo:bar:${v:1.0}", Outcome::Accepted, "mvn:org.foo:bar:1.0", std::nullopt}}},
        {"//DEPS org.foo:${a:x}:${b:1}", "4.8.0",
         {{"org.foo:${a:x}:${b:1}", Outcome::Ignored, std::nullopt,
           "Camel replaces only the first ${name:default} of 'org.foo:${a:x}:${b:1}', can't download "
           "'org.foo:x:${b:1}' and starts without it, so the build leaves it out. Write the value."}}},
        {"//DEPS a,b", "4.8.0",
         {{"a,b", Outcome::Ignored, std::nullopt,
           "Camel reads 'a,b' as one dependency, which it can't download, and starts without it, so the build leaves "
           "it out. Declare each dependency on its own, separated by a space."}}},
        {"//DEPS camel:kafka:4.8.0", "4.8.0",
         {{"camel:kafka:4.8.0", Outcome::Ignored, std::nullopt,
           "On a //DEPS line Camel looks for org.apache.camel:camel-kafka:4.8.0:4.8.0 for 'camel:kafka:4.8.0', fails "
           "with 'Error downloading' and starts without it, so the build leaves it out. Write camel:kafka, which takes "
           "the Camel version."}}},
        {"//DEPS camel:kafka:4.8.0", std::nullopt,
         {{"camel:kafka:4.8.0", Outcome::Ignored, std::nullopt,
           "On a //DEPS line Camel looks for org.apache.camel:camel-kafka:4.8.0:<Camel version> for "
           "'camel:kafka:4.8.0', fails with 'Error downloading' and starts without it, so the build leaves it out. "
           "Write camel:kafka, which takes the Camel version."}}},
        {"//DEPS camel-kafka:4.8.0", "4.8.0",
         {{"camel-kafka:4.8.0", Outcome::Ignored, std::nullopt,
           "On a //DEPS line Camel reads 'camel-kafka:4.8.0' as the Maven group 'camel-kafka' with no version and "
           "adds nothing to the classpath, so the build leaves it out. Write camel:kafka."}}},
        {"  ///DEPS   camel:kafka  'org.foo:bar:1.0'   camel-sql ", "4.8.0",
         {{"camel:kafka", Outcome::Accepted, "camel:kafka", std::nullopt},
          {"org.foo:bar:1.0", Outcome::Accepted, "mvn:org.foo:bar:1.0", std::nullopt},
          {"camel-sql", Outcome::Accepted, "camel:sql", std::nullopt}}},
        {"//DEPS org.apache.camel:camel-bom:4.10.0@pom", "4.8.0",
         {{"org.apache.camel:camel-bom:4.10.0@pom", Outcome::Ignored, std::nullopt,
           "Camel imports no BOM, so 'org.apache.camel:camel-bom:4.10.0@pom' adds nothing to the classpath and the "
           "build leaves it out. Name each artifact with its version."}}},
        {"// DEPS x", "4.8.0", {}},
        {"//deps x", "4.8.0", {}},
        {"import foo.Bar;", "4.8.0", {}},
        {"//DEPS", "4.8.0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto readings = DependencyGrammar::ReadDepsLine(c.line, "Route.java:3", c.camelVersion);
        // This has to stop the test on a mismatch, because the loop below uses one index for both
        // lists and would read past the end of the shorter one.
        ASSERT_EQ(readings.size(), c.readings.size());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            EXPECT_EQ(readings[i].Entry, c.readings[i].entry);
            // Every entry of a line reports the same origin, so three entries on one line can't be
            // told apart by origin alone.
            EXPECT_EQ(readings[i].Origin, "Route.java:3");
            ExpectReading(readings[i], c.readings[i]);
        }
    }
}

// Covers the helpers directly, where a wrong split would be hard to trace back from a reading's
// message.
TEST(DependencyGrammar, SplitAtSpacesKeepsQuotedSpaces) {
    using V = std::vector<std::string>;
    // A run of spaces counts as one separator and gives no empty piece. The expected vector stands
    // in parentheses because the macro would otherwise take the comma inside its braces as the
    // start of another argument.
    EXPECT_EQ(DependencyGrammar::SplitAtSpaces("a  b"), (V{"a", "b"}));
    // Quotes around a piece are removed and protect its spaces, while a quote of the other kind
    // inside them is an ordinary character, so 'c"d' becomes c"d.
    EXPECT_EQ(DependencyGrammar::SplitAtSpaces("\"a b\" 'c\"d'"), (V{"a b", "c\"d"}));
    EXPECT_EQ(DependencyGrammar::SplitAtSpaces("'a'"), (V{"a"}));
    // A quote that is never closed isn't a quotation, so it stays in the piece and nothing is
    // lost.
    EXPECT_EQ(DependencyGrammar::SplitAtSpaces("'a"), (V{"'a"}));
    // Comment signs are removed only as far as the //DEPS marker, whose own two slashes must
    // remain: '# ' goes from the first text and a single slash from the second.
    EXPECT_EQ(DependencyGrammar::WithoutLeadingCommentSigns("# //DEPS a"), "//DEPS a");
    EXPECT_EQ(DependencyGrammar::WithoutLeadingCommentSigns("///DEPS a"), "//DEPS a");
    // Follows Java's String.split, which keeps empty pieces in the middle and drops those at the
    // end. 'a::b::' splits into a, empty, b, empty, empty, and the last two go. The inner empty
    // piece matters, since it is how org.foo::1.0 can be seen to lack a part.
    EXPECT_EQ(DependencyGrammar::SplitAsJava("a::b::"), (std::vector<std::string_view>{"a", "", "b"}));
    // Four empty pieces, all at the end, leave nothing. Code that takes the first piece has to
    // allow for an empty result.
    EXPECT_TRUE(DependencyGrammar::SplitAsJava(":::").empty());
    // The text of the first placeholder is replaced wherever it occurs, so both ${v:1} become 1,
    // while the different ${w:2} is left alone. Nothing is missing because v has a default.
    auto [replaced, missing] = DependencyGrammar::WithFirstPlaceholderReplaced("${v:1}-${v:1}-${w:2}");
    EXPECT_EQ(replaced, "1-1-${w:2}");
    EXPECT_EQ(missing, std::nullopt);
}

}  // namespace
}  // namespace duvran::contracts
