/*
 * Feeds short YAML texts to Load and checks the node tree or the refusal that comes back. Refusals
 * are mostly compared with their exact line, column and offset, so changing a sample text means
 * working out its marks again; lines and columns count from 1, offsets from 0. LoadLimits carries
 * the switches a test turns. TestGate is the one helper with state: it is told what a load reads
 * and answers where aliases may stand.
 */
#include <gtest/gtest.h>

#include <stop_token>
#include <string>
#include <vector>

#include "platform/yaml/YamlNodes.h"
#include "platform/yaml/YamlPrinters.h"

namespace duvran::yaml {
namespace {

// Each level is a key indented two spaces more than the one above, and the innermost alone has a
// scalar value, so levels is the number of mappings: 2 gives "a:" with "  a: 1" below it.
std::string NestedMappings(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += std::string(static_cast<std::size_t>(2 * i), ' ') + (i + 1 < levels ? "a:\n" : "a: 1\n");
    return text;
}

std::string NestedSequences(int levels) { return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']'); }

std::string ListAliasedTimes(int times) {
    std::string text = "l: &a [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\nr:\n";
    for (int i = 0; i < times; ++i) text += "- *a\n";
    return text;
}

Error Limit(Mark at, std::string message) { return Error{at, at, std::move(message), true}; }

TEST(YamlNodes, NestingLimits) {
    LoadLimits documents = LoadLimits::ForDocuments(nullptr);
    EXPECT_TRUE(Load(NestedMappings(64), documents).Ok());
    // The 65th mapping is refused where its key starts. The 64 lines before it hold 4032 spaces
    // and 64 times three more characters, 4224 in all; its own indent of 128 makes that offset
    // 4352, column 129.
    LoadResult deep = Load(NestedMappings(65), documents);
    ASSERT_FALSE(deep.Ok());
    EXPECT_EQ(*deep.error, Limit({65, 129, 4352}, "A document can nest lists and mappings at most 64 levels deep. Use fewer levels."));
    EXPECT_TRUE(deep.documents.empty());

    EXPECT_TRUE(Load(NestedSequences(1000)).Ok());
    LoadResult tooDeep = Load(NestedSequences(1001));
    ASSERT_FALSE(tooDeep.Ok());
    EXPECT_EQ(*tooDeep.error, Limit({1, 1001, 1000}, "Lists and mappings are nested more than 1000 levels deep. Use fewer levels."));
}

TEST(YamlNodes, AliasRepetitionsAreCountedAsTheyAreRead) {
    EXPECT_TRUE(Load(ListAliasedTimes(9090)).Ok());  // 9090 × 11 values
    // 9090 aliases make 99990 values, within the 100000; one more makes 100001. The refusal points
    // at that last alias, just after its "- ".
    LoadResult refused = Load(ListAliasedTimes(9091));
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.error->message, "Aliases repeat more than 100000 values. Write the values out where they're used.");
    EXPECT_EQ(refused.error->start.line, 2 + 9091);
    EXPECT_EQ(refused.error->start.column, 3);

    // Aliases of a collection full of aliases count every value they stand for.
    std::string nested = "a: &a [x, x, x, x, x, x, x, x, x]\nb: &b [*a, *a, *a, *a, *a, *a, *a, *a, *a]\n"
                         "c: &c [*b, *b, *b, *b, *b, *b, *b, *b, *b]\nd: &d [*c, *c, *c, *c, *c, *c, *c, *c, *c]\n"
                         "e: &e [*d, *d, *d, *d, *d, *d, *d, *d, *d]\nf: [*e]\n";
    // By the same count a holds 10 values, b 91, c 820, d 7381 and e 66430. The aliases inside b
    // to e add up to 74718, so those lines pass, and *e on the last line brings the total to
    // 141148. Its mark is the 206 characters of the first five lines plus four.
    LoadResult bomb = Load(nested);
    ASSERT_FALSE(bomb.Ok());
    EXPECT_EQ(bomb.error->start, (Mark{6, 5, 210}));

    LoadLimits small;
    // [1, 2] counts as 3 values, so one alias meets the limit exactly and a second, making 6, is
    // over it.
    small.maxAliasValues = 3;
    EXPECT_TRUE(Load("a: &a [1, 2]\nb: *a\n", small).Ok());
    EXPECT_EQ(Load("a: &a [1, 2]\nb: *a\nc: *a\n", small).error->message,
              "Aliases repeat more than 3 values. Write the values out where they're used.");
}

TEST(YamlNodes, AliasRefusals) {
    struct Case {
        const char* name;
        const char* text;
        Mark at;
        const char* message;
    } cases[] = {
        {"an alias inside its own anchor", "&a [*a]", {1, 5, 4},
         "An alias refers to the list or mapping it's in. Write the value out where it's used."},
        {"a name defined again counts from the new node", "- &a 1\n- &a {k: *a}\n", {2, 10, 16},
         "An alias refers to the list or mapping it's in. Write the value out where it's used."},
        {"an anchor never defined", "a: *nope\n", {1, 4, 3},
         "The alias *nope refers to no anchor before it. Define &nope first, or write the value out where it's used."},
        {"anchors stay in their document", "a: &x 1\n---\nb: *x\n", {3, 4, 15},
         "The alias *x refers to no anchor before it. Define &x first, or write the value out where it's used."},
    };
    // The second case tells the two anchors apart: if the older &a still counted, *a would stand
    // for the 1 of the first item and the text would load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadResult result = Load(c.text);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.error->message, c.message);
        EXPECT_EQ(result.error->start, c.at);
    }

    LoadLimits lenient;
    lenient.refuseSelfAliases = false;
    // With the check off, the alias stays in the tree without a target and Followed gives back the
    // alias itself, so code that follows aliases can still end on an alias node.
    LoadResult kept = Load("&a [*a]", lenient);
    ASSERT_TRUE(kept.Ok());
    const Document& doc = kept.documents[0];
    NodeId alias = doc.Items(doc.Root())[0];
    EXPECT_TRUE(doc[alias].IsAlias());
    EXPECT_EQ(doc[alias].target, kNoNode);
    EXPECT_EQ(doc.Followed(alias), alias);
}

TEST(YamlNodes, KeyRefusals) {
    struct Case {
        const char* name;
        std::string text;
        bool refuseNonScalarKeys;
        std::optional<Error> error;
    } cases[] = {
        {"a key written twice", "a: 1\nb: 2\na: 3\n", false,
         Limit({3, 1, 10}, "The key 'a' is written twice in one mapping. Write each key once.")},
        {"quoted and plain keys of the same text", "{\"1\": x, 1: y}", false,
         Limit({1, 10, 9}, "The key '1' is written twice in one mapping. Write each key once.")},
        {"an alias key of the same text", "a: &k b\nb: 1\n*k : 2\n", false,
         Limit({3, 1, 13}, "The key 'b' is written twice in one mapping. Write each key once.")},
        {"the same key in two mappings", "x: {a: 1}\ny: {a: 1}\n", false, std::nullopt},
        {"a merge key and a quoted <<", "b: &b {x: 1}\nm:\n  <<: *b\n  \"<<\": x\n", false, std::nullopt},
        {"a quoted << and a merge key", "b: &b {x: 1}\nm: {'<<': x, <<: *b}\n", false, std::nullopt},
        {"two merge keys", "b: &b {x: 1}\nm:\n  <<: *b\n  <<: *b\n", false,
         Limit({4, 3, 27}, "The key '<<' is written twice in one mapping. Write each key once.")},
        {"two quoted <<", "m: {\"<<\": x, '<<': y}\n", false,
         Limit({1, 14, 13}, "The key '<<' is written twice in one mapping. Write each key once.")},
        {"a sequence as a key", "? [a]\n: 1\n", true,
         Limit({1, 3, 2}, "a mapping key must be plain text, not a sequence or a mapping.")},
        {"an alias of a mapping as a key", "a: &m {b: 1}\n*m : 2\n", true,
         Limit({2, 1, 13}, "a mapping key must be plain text, not a sequence or a mapping.")},
        {"a sequence as a key, allowed", "? [a]\n: 1\n", false, std::nullopt},
        {"a sequence value", "a: [b]\n", true, std::nullopt},
    };
    // Keys are compared by their text after aliases are followed, whatever their quoting, so "1"
    // and 1 clash. The exception is <<: plain it is a merge key, quoted an ordinary one, and one
    // of each may share a mapping. The refusal marks the later key of the two.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLimits limits;
        limits.refuseNonScalarKeys = c.refuseNonScalarKeys;
        LoadResult result = Load(c.text, limits);
        EXPECT_EQ(result.error, c.error);
    }

    // A mapping with many keys finds its duplicate as well as a small one.
    std::string many;
    for (int i = 0; i < 40; ++i) many += "k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    EXPECT_TRUE(Load(many).Ok());
    LoadResult twice = Load(many + "k7: again\n");
    ASSERT_FALSE(twice.Ok());
    EXPECT_EQ(*twice.error, Limit({41, 1, many.size()}, "The key 'k7' is written twice in one mapping. Write each key once."));
    // So does it tell a merge key from a quoted "<<" among many keys.
    const std::string merged = "b: &b {x: 1}\nm:\n" + [&many] {
        std::string indented;
        // Indents each line by two spaces to put the keys under m. The text has to end in a
        // newline: without one, find gives npos, adding 1 wraps it to 0, and the loop starts over
        // without end.
        for (std::size_t at = 0; at < many.size();) {
            const std::size_t end = many.find('\n', at) + 1;
            indented += "  " + many.substr(at, end - at);
            at = end;
        }
        return indented;
    }() + "  <<: *b\n  \"<<\": x\n";
    EXPECT_TRUE(Load(merged).Ok());
    EXPECT_FALSE(Load(merged + "  <<: *b\n").Ok());
    EXPECT_FALSE(Load(merged + "  '<<': y\n").Ok());

    LoadLimits allowed;
    allowed.refuseDuplicateKeys = false;
    EXPECT_TRUE(Load("a: 1\na: 2\n", allowed).Ok());
}

// Accepts aliases only in the mapping under the top-level key "open", and documents only when
// their top-level key "kind" is "yes".
class TestGate : public AliasGate {
public:
    // One gate serves several documents and loads, so a "yes" read in one must not answer for a
    // later document that has no "kind".
    void StartDocument() override {
        keys_.clear();
        depth_ = 0;
        kind_.clear();
        awaitingKey_.clear();
    }
    void StartCollection(bool mapping) override {
        Complete("");
        ++depth_;
        awaitingKey_.push_back(mapping);
        keys_.push_back("");
    }
    void EndCollection() override {
        --depth_;
        awaitingKey_.pop_back();
        keys_.pop_back();
        Complete("");
    }
    void Scalar(std::string_view value) override {
        // Has to run before Complete, which flips awaitingKey_ and would make this value look like
        // a key. The depth test comes first because at depth 0 the vectors are empty and back() is
        // undefined. For "kind: yes" the first call stores the key, and the second finds it and
        // keeps "yes".
        if (depth_ == 1 && !awaitingKey_.back() && keys_.back() == "kind") kind_ = value;
        Complete(value);
    }
    bool AcceptAlias() override {
        // An alias that is itself the value of "open" sits at depth 1 and is turned down; it must
        // be inside a collection there. The depth test also keeps front() off an empty vector.
        bool inside = depth_ >= 2 && keys_.front() == "open";
        Complete("");
        return inside;
    }
    bool DocumentAcceptsAliases() const override { return kind_ == "yes"; }

private:
    void Complete(std::string_view value) {
        if (depth_ == 0) return;
        if (awaitingKey_.back()) {
            keys_.back() = value;
            awaitingKey_.back() = false;
        } else if (keys_.size() == awaitingKey_.size()) {
            awaitingKey_.back() = true;
        }
    }
    int depth_ = 0;
    std::vector<std::string> keys_;
    std::vector<bool> awaitingKey_;
    std::string kind_;
};

TEST(YamlNodes, AliasGateDecidesWhereAliasesMayStand) {
    TestGate gate;
    LoadLimits limits = LoadLimits::ForDocuments(&gate);
    struct Case {
        const char* name;
        const char* text;
        std::optional<Error> error;
    } cases[] = {
        {"inside the open place of an accepting document", "kind: yes\nopen:\n  a: &x 1\n  b: *x\n", std::nullopt},
        {"outside the open place", "kind: yes\nshut: &x 1\nother: *x\n",
         Limit({3, 8, 28}, "Aliases aren't allowed in a document. Write the value out where it's used.")},
        {"a document that does not accept them: at its end, at the first alias", "kind: no\nopen:\n  a: &x 1\n  b: *x\n  c: *x\n",
         Limit({4, 6, 30}, "Aliases aren't allowed in a document. Write the value out where it's used.")},
        {"the decision is per document", "kind: yes\nopen: {a: &x 1, b: *x}\n---\nkind: no\nopen: {a: &x 1, b: *x}\n",
         Limit({5, 20, 65}, "Aliases aren't allowed in a document. Write the value out where it's used.")},
    };
    // In the third case both aliases are under "open", so AcceptAlias agrees to each. The refusal
    // comes from DocumentAcceptsAliases, and its mark goes back to the first alias.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.text, limits).error, c.error);
    }
    LoadResult none = Load("a: &x 1\nb: *x\n", LoadLimits::ForDocuments(nullptr));
    EXPECT_EQ(none.error, Limit({2, 4, 11}, "Aliases aren't allowed in a document. Write the value out where it's used."));
}

TEST(YamlNodes, TreeKeepsPositionsStylesTagsAndOrder) {
    std::string text =
        "z: &v !!str 12\n"
        "a: |\n"
        "  x\n"
        "m: {b: *v, 'c': \"d\"}\n"
        "s:\n"
        "- 1\n"
        "- ~\n"
        "---\n"
        "plain\n";
    LoadResult result = Load(text);
    ASSERT_TRUE(result.Ok());
    ASSERT_EQ(result.documents.size(), 2u);
    const Document& doc = result.documents[0];
    NodeId root = doc.Root();
    ASSERT_TRUE(doc[root].IsMapping());
    ASSERT_EQ(doc.PairCount(root), 4u);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < doc.PairCount(root); ++i) keys.emplace_back(doc[doc.PairAt(root, i).key].value);
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "m", "s"}));

    const Node& z = doc[doc.Member(root, "z")];
    EXPECT_EQ(z.value, "12");
    EXPECT_EQ(z.tag, "tag:yaml.org,2002:str");
    EXPECT_EQ(z.anchor, "v");
    EXPECT_TRUE(z.IsPlain());
    // The node starts at its anchor, not at its value: &v is at offset 3, while the text 12 begins
    // at offset 12. The end is just past the last character.
    EXPECT_EQ(z.start, (Mark{1, 4, 3}));
    EXPECT_EQ(z.end, (Mark{1, 15, 14}));

    const Node& a = doc[doc.Member(root, "a")];
    EXPECT_EQ(a.style, ScalarStyle::Literal);
    EXPECT_EQ(a.value, "x\n");
    EXPECT_FALSE(a.IsPlain());

    NodeId m = doc.Member(root, "m");
    EXPECT_TRUE(doc[m].flow);
    EXPECT_EQ(doc[m].start, (Mark{4, 4, 27}));
    EXPECT_EQ(doc[m].end, (Mark{4, 21, 44}));
    NodeId b = doc.Member(m, "b");
    EXPECT_TRUE(doc[b].IsAlias());
    EXPECT_EQ(doc[b].anchor, "v");
    EXPECT_EQ(doc[doc.Followed(b)].value, "12");
    EXPECT_EQ(doc[doc.PairAt(m, 1).key].style, ScalarStyle::SingleQuoted);
    EXPECT_EQ(doc[doc.Member(m, "c")].style, ScalarStyle::DoubleQuoted);
    EXPECT_EQ(doc.Member(m, "nothing"), kNoNode);

    NodeId s = doc.Member(root, "s");
    EXPECT_FALSE(doc[s].flow);
    ASSERT_EQ(doc.Items(s).size(), 2u);
    EXPECT_EQ(doc[doc.Items(s)[1]].value, "~");
    EXPECT_TRUE(doc.Items(root).empty());
    EXPECT_FALSE(doc.ExplicitStart());
    EXPECT_TRUE(result.documents[1].ExplicitStart());
    EXPECT_EQ(result.documents[1][result.documents[1].Root()].value, "plain");

    LoadResult empty = Load("# only a comment\n");
    EXPECT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.documents.empty());
}

TEST(YamlNodes, ARefusedTextGivesNoDocuments) {
    // The first document is already complete when the unclosed bracket is found, yet it is dropped
    // too, so a caller isn't handed part of a refused text.
    LoadResult result = Load("a: 1\n---\nb: [\n");
    ASSERT_FALSE(result.Ok());
    EXPECT_TRUE(result.documents.empty());
    EXPECT_FALSE(result.error->limit);
    EXPECT_EQ(result.error->message, "A '[' or '{' isn't closed. Close it with ']' or '}'.");
}

TEST(YamlNodes, AStopEndsALongLoad) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "- item " + std::to_string(i) + "\n";
    std::stop_source stop;
    LoadLimits limits;
    limits.stop = stop.get_token();
    // A token without a stop request changes nothing. The same text and limits fail below, so the
    // difference comes from the stop alone.
    EXPECT_TRUE(Load(text, limits).Ok());
    stop.request_stop();
    LoadResult stopped = Load(text, limits);
    ASSERT_FALSE(stopped.Ok());
    EXPECT_TRUE(stopped.documents.empty());
}

}  // namespace
}  // namespace duvran::yaml
