/*
 * Checks how a hub document and a file document are turned into lines of field changes, and how a
 * plan row is matched to the documents it stands for. Changes takes the hub's document first and
 * the file's second and returns finished, indented lines. For matching, the documents are indexed
 * once, and then Applied looks a row up on the file's side with the command's project filled in,
 * while Exported and Same judge the hub's side. The look-ups return pointers into the indexed
 * list, so the tests fill the list before indexing it.
 */
#include "cli/develop/FieldDiff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contracts/api/ApplyResult.h"

namespace duvran::cli {
namespace {

using Texts = std::vector<std::string>;

// The text must hold exactly one document. EXPECT is used because gtest's ASSERT can't stand in a
// function that returns a value, so a wrong count is reported and the run goes on.
YamlDocument DocumentOf(const std::string& text) {
    std::vector<YamlDocument> documents = YamlDocument::Split("test.yaml", text);
    EXPECT_EQ(documents.size(), 1U);
    return documents.front();
}

TEST(FieldDiffTest, ChangesOfTheSpecMemberByMember) {
    // The hub's side is the old state and the file's the new one, so a field found just in the
    // file is added and one found just on the hub is removed.
    struct Case {
        const char* name;
        const char* hub;
        const char* file;
        Texts lines;
    };
    // Values are compared by meaning: 5 equals "5", and an empty mapping or list equals a missing
    // one. An explicit null is a change, not a removal. Mappings on both sides are walked member
    // by member into dotted names, but lists, and a mapping against a scalar, are shown whole as
    // JSON. YAML's \e is the escape character, which must be printed as the text \x1b and not sent
    // to the terminal.
    const Case cases[] = {
        {"scalars",
         "spec: {replicas: 1, version: 1.2.0}",
         "spec: {replicas: 2, version: 1.3.0}",
         {"  changed replicas: 1 -> 2", "  changed version: 1.2.0 -> 1.3.0"}},
        {"nested",
         "spec: {delivery: {retries: 3}}",
         "spec: {delivery: {retries: 5}}",
         {"  changed delivery.retries: 3 -> 5"}},
        {"added before removed",
         "spec: {owner: ann}",
         "spec: {description: Orders, replicas: 2}",
         {"  added description: Orders", "  added replicas: 2", "  removed owner: ann"}},
        {"empty against missing", "spec: {}", "spec: {labels: {}, steps: []}", {}},
        {"number against string", "spec: {count: 5}", "spec: {count: \"5\"}", {}},
        {"null", "spec: {a: 1}", "spec: {a: null}", {"  changed a: 1 -> null"}},
        {"lists whole",
         "spec: {hosts: [a, b]}",
         "spec: {hosts: [a, c]}",
         {"  changed hosts: [\"a\",\"b\"] -> [\"a\",\"c\"]"}},
        {"mapping against scalar", "spec: {a: {b: 1}}", "spec: {a: 2}", {"  changed a: {\"b\":1} -> 2"}},
        {"no spec on the hub", "metadata: {name: a}", "spec: {a: 1}", {"  added a: 1"}},
        {"terminal-safe", "spec: {a: x}", "spec: {a: \"y\\e[2J\"}", {"  changed a: x -> y\\x1b[2J"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is put in front here because the cases give just the part that differs.
        EXPECT_EQ(FieldDiff::Changes(DocumentOf(std::string("kind: deployment\n") + c.hub + "\n"),
                                     DocumentOf(std::string("kind: deployment\n") + c.file + "\n")),
                  c.lines);
    }
}

TEST(FieldDiffTest, ForwardingCollectorComparesAsText) {
    const std::string hub =
        "kind: telemetry-forwarding\nspec:\n  enabled: true\n  collector:\n    receivers:\n      otlp: {}\n"
        "    exporters:\n      debug: {}\n";
    const std::string file =
        "kind: telemetry-forwarding\nspec:\n  enabled: false\n  collector:\n    receivers:\n      otlp: {}\n"
        "    exporters:\n      debug: {}\n      otlphttp: {}\n";
    const Texts lines = FieldDiff::Changes(DocumentOf(hub), DocumentOf(file));
    // Ends the test on a wrong count, since the lines are then read by index.
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0], "  changed enabled: true -> false");
    // The line number is left open here; DiffTest pins it for a similar collector. The other
    // fields of the spec, such as enabled, still compare as plain values.
    EXPECT_TRUE(lines[1].starts_with("  added collector at line ")) << lines[1];
    EXPECT_EQ(lines[2], "    +   otlphttp: {}");
}

TEST(FieldDiffTest, RowsFindTheirDocuments) {
    PublishRequest request;
    request.Set = std::make_shared<ApplySet>();
    // Stands in for the project of documents that name none, as both orders documents do.
    request.Project = "shop";
    request.Set->Documents.push_back(
        DocumentOf("kind: deployment\nmetadata: {name: orders, environment: prod}\n"));
    request.Set->Documents.push_back(DocumentOf("kind: deployment\nmetadata: {name: orders}\n"));
    request.Set->Documents.push_back(
        DocumentOf("kind: member\nmetadata: {name: Ann@Example.com, project: shop}\n"));

    contracts::ApplyResult row;
    row.kind = "deployment";
    row.name = "orders";
    row.project = "shop";
    row.environment = "dev";
    const FieldDiff::Index set = FieldDiff::Indexed(request.Set->Documents);
    // The prod document is passed over for a dev row. The second names neither project nor
    // environment, so it matches through the command's shop. The comparison is by address, so a
    // copy with equal content would fail.
    EXPECT_EQ(FieldDiff::Applied(set, request, row), &request.Set->Documents[1]);
    row.project = "other";
    EXPECT_EQ(FieldDiff::Applied(set, request, row), nullptr);

    contracts::ApplyResult member;
    member.kind = "member";
    member.name = "ann@example.com";
    member.project = "shop";
    EXPECT_TRUE(FieldDiff::Same(request.Set->Documents[2], member));
    EXPECT_EQ(FieldDiff::Applied(set, request, member), nullptr);  // matched by case only on the hub's side
    EXPECT_EQ(FieldDiff::Exported(set, member), &request.Set->Documents[2]);
    // The row still carries the project "other" from above, and the document names none.
    EXPECT_FALSE(FieldDiff::Same(request.Set->Documents[1], row));
}

TEST(FieldDiffTest, KindsWithoutAProjectMatchWithAnAbsentOrEmptyOne) {
    // The command's project is what Applied may fill in for a document without one; rowProject is
    // what the hub's row says, where nullopt and an empty text are different inputs.
    struct Case {
        const char* name;
        const char* document;
        std::optional<std::string> rowProject;
        std::string commandProject;
        bool matches;
    };
    // For forwarding and settings, an absent and an empty project count as the same, and the
    // command's shop must not be filled in. A project really named in the file still prevents the
    // match. A deployment gets no such leniency: an empty project on its row matches neither shop
    // nor an absent one.
    const Case cases[] = {
        {"forwarding, no project anywhere", "kind: telemetry-forwarding\nspec: {}\n", std::nullopt, "", true},
        {"forwarding, the command has one", "kind: telemetry-forwarding\nspec: {}\n", std::nullopt, "shop", true},
        {"settings, an empty one on the row", "kind: settings\nmetadata: {name: install}\n", "", "shop", true},
        {"settings, an empty one in the file", "kind: settings\nmetadata: {name: install, project: \"\"}\n",
         std::nullopt, "", true},
        {"settings, a project named", "kind: settings\nmetadata: {name: install, project: shop}\n",
         std::nullopt, "shop", false},
        {"a deployment keeps absent and empty apart", "kind: deployment\nmetadata: {name: install}\n", "",
         "shop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublishRequest request;
        request.Set = std::make_shared<ApplySet>();
        request.Project = c.commandProject;
        request.Set->Documents.push_back(DocumentOf(c.document));
        const YamlDocument& document = request.Set->Documents.front();
        contracts::ApplyResult row;
        // Kind and name are copied from the document, so the project alone decides whether the two
        // match.
        row.kind = document.Kind();
        row.name = document.Name();
        row.project = c.rowProject;
        const FieldDiff::Index set = FieldDiff::Indexed(request.Set->Documents);
        EXPECT_EQ(FieldDiff::Applied(set, request, row), c.matches ? &document : nullptr);
        // Same is given no command project, yet must agree with Applied in each of these cases.
        EXPECT_EQ(FieldDiff::Same(document, row), c.matches);
    }
}

}  // namespace
}  // namespace duvran::cli
