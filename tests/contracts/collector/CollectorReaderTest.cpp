/*
 * Pins how the collector section under spec is cut out of a YAML document and read as a text of
 * its own. Most tests pass a text through ReadDocuments or ReadCollector and compare the result:
 * the text, the document line it starts on, and a node tree whose positions count from the start
 * of that text. The later tests take the parts alone: the tree's entries by path, the conversion
 * between offsets and positions, and the scope that decides where an alias may stand. Lines and
 * columns start at 1, and an end lies just past the last character.
 */
#include <gtest/gtest.h>

#include "contracts/collector/CollectorAliasScope.h"
#include "contracts/collector/CollectorReader.h"
#include "contracts/collector/CollectorTree.h"
#include "contracts/collector/TextLines.h"
#include "platform/yaml/YamlNodes.h"
#include "contracts/collector/CollectorTestSupport.h"

namespace duvran::contracts {
namespace {

using testing_support::Forwarding;
using testing_support::ReadCollector;
using testing_support::ReadDocuments;

// Returns the key node of a pair, where Member returns the value, so a test can check where the
// name itself is written. The first match wins, and nullptr means that the mapping has no such
// key.
const CollectorNode* Key(const CollectorNode& mapping, std::string_view name) {
    for (const CollectorPair& pair : mapping.pairs) {
        if (pair.key->value == name) return pair.key;
    }
    return nullptr;
}

TEST(CollectorReader, InlineCollectorStartsAtItsBrace) {
    std::string text = "kind: telemetry-forwarding\nspec:\n  collector: {receivers: {otlp: {}}}\n";
    auto configurations = ReadDocuments(text);
    ASSERT_EQ(configurations.size(), 1u);
    const CollectorConfiguration& c = *configurations[0];
    EXPECT_EQ(c.text, "{receivers: {otlp: {}}}");
    // Together with a node's line this gives the document line: firstLine + line - 1, here 3 + 1 -
    // 1 = 3.
    EXPECT_EQ(c.firstLine, 3);
    EXPECT_EQ(c.root->start, (Position{1, 1}));
    // The text has 23 characters, so the end is column 24, one past the closing brace.
    EXPECT_EQ(c.root->end, (Position{1, 24}));
    const CollectorNode* receivers = Key(*c.root, "receivers");
    ASSERT_NE(receivers, nullptr);
    EXPECT_EQ(receivers->start, (Position{1, 2}));
    const CollectorNode* otlp = c.root->Member("receivers");
    EXPECT_EQ(otlp->start, (Position{1, 13}));  // column 26 of the document, less 14, plus 1
}

TEST(CollectorReader, BlockCollectorIsDedentedWithTheCommentsThatBelongToIt) {
    struct Case {
        const char* name;
        std::string document;
        std::string text;
        int firstLine;
        Position receivers;
    } cases[] = {
        {"indented by four",
         "kind: telemetry-forwarding\nspec:\n  collector:\n    receivers:\n      otlp: {}\n    service:\n      pipelines: {}\n  audit: {}\n",
         "receivers:\n  otlp: {}\nservice:\n  pipelines: {}", 4, {1, 1}},
        {"a comment above indented by four is the first line",
         "kind: telemetry-forwarding\nspec:\n  collector:\n    # mine\n\n    receivers:\n      otlp: {}\n  audit: {}\n",
         "# mine\n\nreceivers:\n  otlp: {}", 4, {3, 1}},
        {"a comment above indented by two is not",
         "kind: telemetry-forwarding\nspec:\n  collector:\n  # the document's\n    receivers:\n      otlp: {}\n  audit: {}\n",
         "receivers:\n  otlp: {}", 5, {1, 1}},
        {"a trailing comment on the last line and comments below it",
         "spec:\n  collector:\n    receivers:\n      otlp: {}  # last\n    # below\n  # the document's\n  audit: {}\n",
         "receivers:\n  otlp: {}  # last\n# below", 3, {1, 1}},
        {"a block mapping ends at its last value, not at the next key",
         "spec:\n  collector:\n    a: 1\n\n\n  audit: {}\n", "a: 1", 3, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto configurations = ReadDocuments(c.document);
        ASSERT_EQ(configurations.size(), 1u);
        ASSERT_NE(configurations[0], nullptr);
        EXPECT_EQ(configurations[0]->text, c.text);
        EXPECT_EQ(configurations[0]->firstLine, c.firstLine);
        // The last case has no receivers key, so its positions are skipped and only text and
        // firstLine are compared.
        if (const CollectorNode* receivers = Key(*configurations[0]->root, "receivers")) {
            EXPECT_EQ(receivers->start, c.receivers);
            // A block mapping starts at its first key. That is otlp, one line below receivers and
            // still indented by two after the dedent, hence column 3.
            EXPECT_EQ(configurations[0]->root->Member("receivers")->start, (Position{c.receivers.line + 1, 3}));
        }
    }
}

TEST(CollectorReader, BlockScalarsEndAtTheirLastLineUnlessKept) {
    auto clipped = ReadCollector("a: |\n  one\n  two\n\n\nb: 1\n");
    EXPECT_EQ(clipped->root->Member("a")->end, (Position{3, 6}));
    auto kept = ReadCollector("a: |+\n  one\n  two\n\n\nb: 1\n");
    EXPECT_EQ(kept->root->Member("a")->end, (Position{6, 1}));
    auto folded = ReadCollector("x:\n  a: >-\n    one\n\n  b: 1\n");
    EXPECT_EQ(folded->root->Member("x")->Member("a")->end, (Position{3, 8}));
    EXPECT_EQ(folded->root->Member("x")->end, (Position{5, 7}));
}

TEST(CollectorReader, CarriageReturnsStayInTheTextAndLeaveTheLines) {
    std::string document = "kind: k\r\nspec:\r\n  collector:\r\n    a: 1\r\n    b: 2\r\n";
    auto configurations = ReadDocuments(document);
    ASSERT_EQ(configurations.size(), 1u);
    const CollectorConfiguration& c = *configurations[0];
    // The carriage return between the two lines stays, so the text keeps the document's bytes. The
    // final one is gone because the block ends at its last value.
    EXPECT_EQ(c.text, "a: 1\r\nb: 2");
    TextLines lines(c.text);
    for (std::int32_t n = 1; n <= lines.LineCount(); ++n) EXPECT_FALSE(lines.Line(n).ends_with('\r')) << n;
    EXPECT_EQ(c.root->Member("b")->start, (Position{2, 4}));
    TextLines documentLines(document);
    EXPECT_EQ(documentLines.Line(1), "kind: k");
}

// The result has one slot for each document, in order, and a null slot stands for a document
// without spec.collector. Callers must therefore test a slot before using it. A spec that is a
// list counts as having no collector, while a collector that is a plain scalar still gives a
// configuration.
TEST(CollectorReader, DocumentsWithoutACollectorGiveNoConfiguration) {
    auto configurations = ReadDocuments("kind: a\n---\nspec: [1]\n---\nspec:\n  other: 1\n---\nspec:\n  collector: 7\n");
    ASSERT_EQ(configurations.size(), 4u);
    EXPECT_EQ(configurations[0], nullptr);
    EXPECT_EQ(configurations[1], nullptr);
    EXPECT_EQ(configurations[2], nullptr);
    ASSERT_NE(configurations[3], nullptr);
    EXPECT_EQ(configurations[3]->root->value, "7");  // not a mapping: the rules say so
    EXPECT_TRUE(ReadDocuments("").empty());

    // OfCollector takes a text that is the collector itself, with no spec around it. A text of
    // comments alone is not an error, so Read returns no error and the list stays empty.
    CollectorReader comments = CollectorReader::OfCollector("# only a comment\n");
    EXPECT_FALSE(comments.Read());
    EXPECT_TRUE(comments.Configurations().empty());

    // Only the first document of a collector text is kept; the second is dropped without an error.
    CollectorReader two = CollectorReader::OfCollector("a: 1\n---\nb: 2\n");
    EXPECT_FALSE(two.Read());
    ASSERT_EQ(two.Configurations().size(), 1u);
    EXPECT_NE(two.Configurations()[0]->root->Member("a"), nullptr);
}

// An anchor that contains its own alias would make the tree endless. Read returns the error and
// leaves no configuration behind, so a caller can't go on with half a tree.
TEST(CollectorReader, RefusedTextsAreNotRead) {
    CollectorReader self = CollectorReader::OfCollector("a: &x [*x]\n");
    std::optional<yaml::Error> error = self.Read();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "An alias refers to the list or mapping it's in. Write the value out where it's used.");
    EXPECT_TRUE(self.Configurations().empty());
}

TEST(CollectorReader, AliasesInsideTheCollectorHaveTargets) {
    std::string document =
        "spec:\n"
        "  shared: &outside {endpoint: x}\n"
        "  collector:\n"
        "    exporters:\n"
        "      otlp: &base {endpoint: x, timeout: 5s}\n"
        "      otlp/2: {<<: *base, endpoint: y}\n"
        "      otlp/3: *outside\n";
    auto configurations = ReadDocuments(document);
    const CollectorConfiguration& c = *configurations.at(0);
    const CollectorNode* exporters = c.root->Member("exporters");
    const CollectorNode* second = exporters->Member("otlp/2");
    std::vector<std::pair<std::string, std::string>> members;
    for (const CollectorMember& m : second->Members()) members.emplace_back(m.key, *m.value->value);
    // The merge key itself is not listed. The mapping's own endpoint 'y' wins over the merged 'x',
    // and timeout comes from *base.
    EXPECT_EQ(members, (std::vector<std::pair<std::string, std::string>>{{"endpoint", "y"}, {"timeout", "5s"}}));
    const CollectorNode* third = CollectorTree::Member(exporters, "otlp/3");
    ASSERT_NE(third, nullptr);
    // The anchor sits under spec.shared, outside the collector's text, so the node carries the
    // alias name and the outside mark for the rules to report.
    EXPECT_TRUE(third->AnchorOutside());
    EXPECT_EQ(third->alias, "outside");
}

// Own keys come first even when they are written after the merge, so w leads. Among merged
// mappings the earlier one wins: y is 1 from *a, and *b adds only z.
TEST(CollectorReader, MergesOfSeveralMappingsTakeTheFirstOnesKeysFirst) {
    auto c = ReadCollector("a: &a {x: 1, y: 1}\nb: &b {y: 2, z: 2}\nc: {<<: [*a, *b], w: 0}\n");
    std::vector<std::string> keys;
    std::vector<std::string> values;
    for (const CollectorMember& m : c->root->Member("c")->Members()) {
        keys.emplace_back(m.key);
        values.push_back(*m.value->value);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"w", "x", "y", "z"}));
    EXPECT_EQ(values, (std::vector<std::string>{"0", "1", "1", "2"}));
}

TEST(CollectorTree, EntriesByPath) {
    auto c = ReadCollector(
        "exporters::otlp/a:\n"
        "  endpoint: x\n"
        "service:\n"
        "  extensions: [one, two]\n"
        "  pipelines:\n"
        "    logs: {exporters: [otlp/a]}\n");
    CollectorTree tree(c->root);
    std::vector<std::string> paths;
    for (const CollectorEntry& e : tree.Entries()) {
        std::string joined;
        for (const std::string& name : e.path) joined += (joined.empty() ? "" : ".") + name;
        paths.push_back(joined + "@" + std::to_string(e.line));
    }
    // The key 'exporters::otlp/a' is split at '::' into two path names, and exporters gets no
    // entry because no line writes it alone. List items share their list's path, so
    // service.extensions appears three times: once for the list and once for each of its two
    // items.
    EXPECT_EQ(paths, (std::vector<std::string>{"exporters.otlp/a@1", "exporters.otlp/a.endpoint@2", "service@3",
                                               "service.extensions@4", "service.extensions@4", "service.extensions@4",
                                               "service.pipelines@5", "service.pipelines.logs@6",
                                               "service.pipelines.logs.exporters@6", "service.pipelines.logs.exporters@6"}));
    // Of the entries that share this path, At returns the one for the list, not an item.
    EXPECT_EQ(tree.At({"service", "extensions"})->node->kind, CollectorNodeKind::Sequence);
    EXPECT_EQ(tree.Items({"service", "extensions"}), (std::unordered_set<std::string>{"one", "two"}));
    // An empty path gives the top-level names. exporters is among them although it has no entry of
    // its own.
    auto under = tree.Under({});
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[0].first, "exporters");
    EXPECT_EQ(under[1].first, "service");
    EXPECT_EQ(*tree.At({"exporters", "otlp/a", "endpoint"})->Text(), "x");
    EXPECT_EQ(tree.At({"nothing"}), nullptr);
    EXPECT_THROW(CollectorTree(nullptr), std::invalid_argument);
}

TEST(TextLines, LinesOffsetsAndMarks) {
    TextLines lines("ab\r\ncd\n\n");
    // The final newline opens a fourth, empty line.
    EXPECT_EQ(lines.LineCount(), 4);
    EXPECT_EQ(lines.Line(1), "ab");
    EXPECT_EQ(lines.Line(3), "");
    EXPECT_EQ(lines.Line(4), "");
    EXPECT_THROW(lines.Line(5), std::out_of_range);
    EXPECT_EQ(lines.OffsetOf({2, 2}), 5u);
    EXPECT_EQ(lines.OffsetOf({9, 9}), 8u);
    EXPECT_EQ(lines.MarkOf(5), (Position{2, 2}));
    EXPECT_EQ(lines.MarkOf(0), (Position{1, 1}));
    TextLines comments("  # a\n#b\n   x");
    EXPECT_TRUE(comments.IsCommentFrom(1, 3));
    // Column 4 is already past the '#', which stands in column 3.
    EXPECT_FALSE(comments.IsCommentFrom(1, 4));
    EXPECT_TRUE(comments.IsCommentFrom(2, 1));
    EXPECT_FALSE(comments.IsCommentFrom(3, 1));
}

TEST(CollectorAliasScope, PlacesAndKind) {
    // The scope is what the bounded loader consults for resource documents.
    CollectorAliasScope scope;
    // The calls must follow the order of the parser's events, because the scope works out keys and
    // values from that order. Next tells where the coming node would stand, so it is asked before
    // that node is passed in.
    scope.StartDocument();
    EXPECT_EQ(scope.Next(), kTop);
    scope.StartCollection(true);
    EXPECT_EQ(scope.Next(), kElsewhere);  // a key
    scope.Scalar("kind");
    scope.Scalar("telemetry-forwarding");
    scope.Scalar("spec");
    EXPECT_EQ(scope.Next(), kUnderSpec);
    scope.StartCollection(true);
    scope.Scalar("collector");
    EXPECT_EQ(scope.Next(), kInside);
    scope.StartCollection(true);
    scope.Scalar("k");
    EXPECT_EQ(scope.Next(), kInside);
    // This closes the mapping under collector and returns to spec, so the value of 'other' is no
    // longer inside.
    scope.EndCollection();
    scope.Scalar("other");
    EXPECT_EQ(scope.Next(), kElsewhere);
    EXPECT_EQ(scope.Kind(), "telemetry-forwarding");

    auto load = [](std::string_view text) {
        // Each load gets a new scope, so the kind and nesting of one text can't leak into the
        // next.
        CollectorAliasScope gate;
        return yaml::Load(text, yaml::LoadLimits::ForDocuments(&gate)).error;
    };
    EXPECT_FALSE(load(Forwarding("a: &x 1\nb: *x\n")));
    std::optional<yaml::Error> outside = load("kind: telemetry-forwarding\nspec:\n  a: &x 1\n  b: *x\n");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->start, (yaml::Mark{4, 6, 48}));
    std::optional<yaml::Error> otherKind = load("kind: other\nspec:\n  collector:\n    a: &x 1\n    b: *x\n    c: *x\n");
    ASSERT_TRUE(otherKind);
    EXPECT_EQ(otherKind->message, "Aliases aren't allowed in a document. Write the value out where it's used.");
    EXPECT_EQ(otherKind->start.line, 5);
}

}  // namespace
}  // namespace duvran::contracts
