/*
 * Checks how YAML documents are classified as generated, which flow text stands beside a row, and
 * where fields sit in the source text. The first three tests build small documents through one
 * helper and hand them to GeneratedDocuments, whose flow keys have the same slash-separated shape
 * as those of Rows::FlowKey. The last two work on raw text and compare maps from pointers to
 * one-based lines, so a surplus entry fails them just as a missing one does.
 */
#include "cli/documents/GeneratedDocuments.h"

#include <gtest/gtest.h>

#include "cli/documents/FindingsSupport.h"
#include "cli/documents/MemberLines.h"
#include "cli/documents/Rows.h"

namespace duvran::cli {
namespace {

using testing_support::OneDocument;

// The parts are joined as they come, so metadata must be lines indented by two spaces and ending
// in a newline, and spec must bring its own top-level key.
YamlDocument Generated(std::string_view kind, std::string_view metadata, std::string_view spec) {
    return OneDocument("apiVersion: duvran/v1\nkind: " + std::string(kind) + "\nmetadata:\n" +
                       std::string(metadata) + std::string(spec));
}

TEST(GeneratedDocuments, WhichDocumentsAreGeneratedAndWhichRun) {
    struct Case {
        const char* name;
        YamlDocument document;
        bool generated;
        bool runsNowhere;
        std::optional<std::string> type;
    } cases[] = {
        {"a channel without a type",
         Generated("event-channel", "  name: orders\n", "spec:\n  retention: 1d\n"), true, true,
         std::nullopt},
        {"a channel with an empty type",
         Generated("event-channel", "  name: orders\n", "spec:\n  type: ''\n"), true, true, ""},
        {"a channel with a type", Generated("event-channel", "  name: orders\n", "spec:\n  type: kafka\n"),
         true, false, "kafka"},
        {"a number as type", Generated("event-source", "  name: a\n", "spec:\n  type: 5\n"), true, false,
         "5"},
        {"a list as type", Generated("event-source", "  name: a\n", "spec:\n  type: [timer]\n"), true, false,
         std::nullopt},
        {"a schedule without a name", Generated("schedule", "  project: shop\n", "spec: {}\n"), false, false,
         std::nullopt},
        {"an integration", Generated("integration", "  name: a\n", "spec: {}\n"), false, false, std::nullopt},
        {"a deployment", Generated("deployment", "  name: a\n", "spec:\n  type: x\n"), false, false, "x"},
        {"a spec that is a list", Generated("mft", "  name: a\n", "spec: [1]\n"), true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GeneratedDocuments::IsGenerated(c.document), c.generated);
        EXPECT_EQ(GeneratedDocuments::RunsNowhere(c.document), c.runsNowhere);
        // Runs isn't the plain opposite of RunsNowhere: a deployment gives false for both, because
        // it isn't generated at all.
        EXPECT_EQ(GeneratedDocuments::Runs(c.document), c.generated && !c.runsNowhere);
        // An empty type reads as an empty text and a missing one as nullopt, yet both leave a
        // channel running nowhere. A list has no text either, but the event source that holds it
        // still runs.
        EXPECT_EQ(GeneratedDocuments::WrittenType(c.document), c.type);
    }
}

TEST(GeneratedDocuments, FlowsAreKeyedByTheRowsTheyStandBeside) {
    ApplySet set;
    set.Documents = {
        Generated("event-source", "  name: orders-in\n", "spec:\n  type: timer\n"),
        Generated("event-source", "  name: bare\n  project: crm\n", "spec: {}\n"),
        Generated("event-subscription", "  name: sub\n", "spec:\n  source: orders-in\n  channel: orders\n"),
        Generated("event-channel", "  name: quiet\n", "spec: {}\n"),
        Generated("event-channel", "  name: orders\n", "spec:\n  type: kafka\n"),
        Generated("schedule", "  name: nightly\n", "spec:\n  cron: x\n"),
        Generated("event-channel", "  name: orders\n", "spec:\n  type: log\n"),
    };
    // Of the two channels named orders the later one holds, so the text names log and not kafka.
    // The untyped channel and the schedule get no entry, while a source without a type keeps one
    // with an empty left side. The passed project fills in where metadata names none; bare keeps
    // its own crm.
    EXPECT_EQ(GeneratedDocuments::Flows(set, "shop"),
              (GeneratedDocuments::FlowMap{
                  {"event-source/shop/orders-in", "timer -> orders-in"},
                  {"event-source/crm/bare", " -> bare"},
                  {"event-subscription/shop/sub", "orders-in -> orders"},
                  {"event-channel/shop/orders", "delivers to log"},
              }));
    // Without a project the segment stays in the key as an empty one, hence the two slashes.
    EXPECT_EQ(GeneratedDocuments::Flows(set, std::nullopt).count("event-source//orders-in"), 1u);
    EXPECT_EQ(Rows::FlowKey("variable", std::nullopt, "DB_URL", "orders"), "variable//orders/DB_URL");
}

TEST(GeneratedDocuments, SpecCellsAreTexts) {
    const YamlDocument document = Generated(
        "schedule", "  name: a\n", "spec:\n  cron: '0 0 * * *'\n  on: true\n  n: 5\n  list: [1, a]\n");
    EXPECT_EQ(GeneratedDocuments::Spec(document, "cron"), "0 0 * * *");
    EXPECT_EQ(GeneratedDocuments::Spec(document, "n"), "5");
    // A list comes back as compact JSON: the number stays bare and the plain YAML text gains
    // quotes.
    EXPECT_EQ(GeneratedDocuments::Spec(document, "list"), R"([1,"a"])");
    EXPECT_EQ(GeneratedDocuments::Spec(document, "missing"), "");
}

TEST(MemberLines, PointersOfMembersAndElementsFindTheirLines) {
    using Map = MemberLines::Map;
    EXPECT_EQ(MemberLines::OfDocument("kind: x\nmetadata:\n  name: a\n"),
              (Map{{"/kind", 1}, {"/metadata", 2}, {"/metadata/name", 3}}));
    // Pointers escape as in JSON Pointer: a slash in a key becomes ~1 and a tilde becomes ~0.
    EXPECT_EQ(MemberLines::OfDocument("a/b~c: 1\n"), (Map{{"/a~1b~0c", 1}}));
    EXPECT_EQ(MemberLines::OfDocument("spec:\n  steps:\n    - a\n    -\n      x: 1\n  steps: 2\n"),
              (Map{{"/spec", 1},
                   {"/spec/steps", 2},
                   {"/spec/steps/0", 3},
                   {"/spec/steps/1", 5},
                   {"/spec/steps/1/x", 5}}));
    EXPECT_EQ(MemberLines::OfDocument("? [a]\n: 1\nb: 2\n"), (Map{{"/b", 3}}));
    EXPECT_TRUE(MemberLines::OfDocument("a: [\n").empty());
    EXPECT_TRUE(MemberLines::OfDocument("").empty());
    EXPECT_TRUE(MemberLines::OfDocument("- 1\n- 2\n").size() == 2);
    EXPECT_EQ(MemberLines::Member("/spec", "~/"), "/spec/~0~1");
    EXPECT_EQ(MemberLines::Element("/spec/steps", 12), "/spec/steps/12");
}

TEST(MemberLines, AManifestMapsTheFieldsItFlattens) {
    using Map = MemberLines::Map;
    EXPECT_EQ(MemberLines::OfManifest("name: a\nversion: 1.0.0\n"), (Map{{"/name", 1}, {"/version", 2}}));
    EXPECT_EQ(
        MemberLines::OfManifest("apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: a\nspec:\n"
                                "  version: 1.0.0\n"),
        (Map{{"/version", 6}}));
    // A list at the root maps nothing here, whereas OfDocument gives its elements entries.
    EXPECT_TRUE(MemberLines::OfManifest("- a\n").empty());
    EXPECT_TRUE(MemberLines::OfManifest("a: [\n").empty());
}

}  // namespace
}  // namespace duvran::cli
