/*
 * Checks documents against the JSON schema of their kind, and checks the built-in schemas
 * themselves. The DocumentSchemas tests pass YAML text or hand-made JSON values to the checker and
 * compare the whole ordered list of findings, so a changed file, line, wording or order fails a
 * test. The SchemasResource tests read the built-in schema tree as plain JSON: small helpers
 * follow a path, list names or walk nested schemas, and the results are held against tables and
 * samples written here. The two groups meet in the scaffolded documents, which are generated from
 * templates and must pass the built-in schemas without findings.
 */
#include "cli/documents/DocumentSchemas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "cli/base/Yaml.h"
#include "cli/documents/FindingsSupport.h"
#include "cli/documents/IntegrationSource.h"
#include "cli/documents/ValueRefusals.h"
#include "contracts/sources/IntegrationTemplates.h"
#include "platform/json/Parser.h"

namespace duvran::cli {
namespace {

using testing_support::OneDocument;
using testing_support::Refusal;

// Goes in as the file of the split text and comes back out in the expected findings, so both sides
// of a comparison must use it.
constexpr std::string_view kFile = "/work/docs/app.yaml";

// OneDocument records a test failure when the text doesn't split into exactly one document, then
// goes on with the first. Texts with a "---" separator need testing_support::Documents instead.
std::vector<Finding> Check(std::string_view text) {
    return DocumentSchemas::BuiltIn().Check(OneDocument(text, kFile));
}

std::string Deployment(std::string_view spec) {
    return "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  project: shop\n  "
           "environment: dev\n" +
           std::string(spec);
}

// The sentence comes from DurationValues, so these cases pin down which subject and text are
// reported, and a rewording there needs no change here.
std::string Duration(std::string_view subject, std::string_view text) {
    return DurationValues::Refusal(subject, text);
}

// Each case pairs a YAML text with the exact findings it must give. A missing member is reported
// at the line of the object that lacks it, while a wrong or unknown member is reported at its own
// line.
TEST(DocumentSchemas, FaultsAreWordedAtTheirLines) {
    const std::string mft =
        "apiVersion: duvran/v1\nkind: mft\nmetadata:\n  name: copy\n  project: shop\nspec:\n"
        "  schedule: '0 0 * * * ?'\n  source: {}\n  destination: {}\n  operation: copy\n  requirements: "
        "[linux]\n";
    const std::string integration =
        "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\n  project: shop\nspec:\n"
        "  requirements: [linux]\n";
    const std::string policy =
        "apiVersion: duvran/v1\nkind: entity-store-policy\nmetadata:\n  name: orders\nspec:\n"
        "  maxBytes: ";
    const std::string retention =
        "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\nspec:\n"
        "  bundleRetention:\n    keepVersions: 3\n    maxAge: ";
    // Some expected lists show what suppresses a finding. A null spec gives none, although "spec:
    // {}" reports each required member. A misspelt "Spec" gives the spelling finding alone,
    // without a second one for the absent "spec". In a list of objects, an element that isn't an
    // object, such as the 5 among the certificates, is passed over. An unknown or absent kind has
    // no schema to check against, so it gives nothing.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Finding> findings;
    } cases[] = {
        {"a deployment without spec.version",
         Deployment("spec:\n  state: started\n"),
         {Refusal(std::string(kFile), 7,
                  "Field 'spec.version' is required on a deployment document. Add it.")}},
        {"a member that differs from a declared one in letter case",
         Deployment("Spec:\n  version: 1.0.0\n"),
         {Refusal(std::string(kFile), 7,
                  "field 'Spec' isn't a field of a deployment document. Did you mean 'spec'?")}},
        {"a settings document with metadata",
         "apiVersion: duvran/v1\nkind: settings\nmetadata:\n  name: x\nspec: null\n",
         {Refusal(std::string(kFile), 3,
                  "field 'metadata' isn't a field of a settings document. Remove it or fix its spelling.")}},
        {"a map member whose values must be text",
         Deployment("spec:\n  version: 1.0.0\n  variableOverrides:\n    a: [1]\n"),
         {Refusal(std::string(kFile), 10,
                  "Field 'spec.variableOverrides.a' must be text on a deployment document.")}},
        {"a duration member given a number",
         retention + "90\n",
         {Refusal(std::string(kFile), 8, Duration("field 'maxAge' under 'spec.bundleRetention'", "90"))}},
        {"a duration member given 0", retention + "0\n", {}},
        {"a size with a unit", policy + "1.5GiB\n", {}},
        {"a size with a space before its unit", policy + "1.5 GiB\n", {}},
        {"a size with an unknown unit",
         policy + "12XB\n",
         {Refusal(std::string(kFile), 6, SizeValues::Refusal("field 'maxBytes' under 'spec'", "12XB"))}},
        {"a null spec where members are required", Deployment("spec:\n"), {}},
        {"an mft's requirements as a list",
         mft,
         {Refusal(std::string(kFile), 11,
                  "Field 'spec.requirements' must be a set of fields on an mft document.")}},
        {"an integration's requirements as a list, left to the spec checks", integration, {}},
        {"an unknown member under metadata",
         "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: orders\n  colour: red\nspec:\n  "
         "version: 1.0.0\n",
         {Refusal(
             std::string(kFile), 5,
             "field 'colour' under 'metadata' isn't a field of a deployment document. Remove it or fix its "
             "spelling.")}},
        {"a metadata member of another type",
         "apiVersion: duvran/v1\nkind: deployment\nmetadata:\n  name: [a]\n"
         "spec:\n  version: 1.0.0\n",
         {}},
        {"an empty spec with required members",
         "apiVersion: duvran/v1\nkind: change-tracking\nmetadata:\n  name: orders\nspec: {}\n",
         {Refusal(std::string(kFile), 5,
                  "Field 'spec.type' is required on a change-tracking document. Add it."),
          Refusal(std::string(kFile), 5,
                  "Field 'spec.parameters' is required on a change-tracking document. Add it."),
          Refusal(std::string(kFile), 5,
                  "Field 'spec.offsetTable' is required on a change-tracking document. Add it."),
          Refusal(std::string(kFile), 5,
                  "Field 'spec.channel' is required on a change-tracking document. Add it.")}},
        {"missing members first, then members in document order",
         "apiVersion: duvran/v1\nkind: gateway\nmetadata:\n  name: edge\nspec:\n  networks: [internet]\n"
         "  default: maybe\n  hostname: x\n  callerLimit:\n    window: 90\n",
         {Refusal(std::string(kFile), 5,
                  "Field 'spec.environment' is required on a gateway document. Add it."),
          Refusal(std::string(kFile), 5, "Field 'spec.entrances' is required on a gateway document. Add it."),
          Refusal(std::string(kFile), 7, "Field 'spec.default' must be true or false on a gateway document."),
          Refusal(std::string(kFile), 8,
                  "field 'hostname' under 'spec' isn't a field of a gateway document. Remove it or fix its "
                  "spelling."),
          Refusal(std::string(kFile), 9,
                  "Field 'spec.callerLimit.permitLimit' is required on a gateway document. Add it."),
          Refusal(std::string(kFile), 10, Duration("field 'window' under 'spec.callerLimit'", "90"))}},
        {"a list's object elements against its items, at their own lines",
         "apiVersion: duvran/v1\nkind: gateway\nmetadata:\n  name: edge\nspec:\n  environment: dev\n"
         "  entrances: [public]\n  networks: [internet]\n  serverCertificates:\n    - name: a\n"
         "      chain: x\n    - name: b\n      pem: y\n    - 5\n",
         {Refusal(std::string(kFile), 12,
                  "Field 'spec.serverCertificates.chain' is required on a gateway document. Add it."),
          Refusal(std::string(kFile), 13,
                  "field 'pem' under 'spec.serverCertificates' isn't a field of a gateway document. Remove "
                  "it or fix "
                  "its spelling.")}},
        {"a string that reads as a number where a whole number goes",
         "apiVersion: duvran/v1\nkind: environment\nmetadata:\n  name: dev\nspec:\n  protection: {}\n"
         "  budgets: {entityStoreBytes: 1GiB}\n  order: ' 2.5e1 '\n",
         {}},
        {"a string that doesn't read as a number where a whole number goes",
         "apiVersion: duvran/v1\nkind: environment\nmetadata:\n  name: dev\nspec:\n  protection: {}\n"
         "  budgets: {entityStoreBytes: 1GiB}\n  order: first\n",
         {Refusal(std::string(kFile), 8,
                  "Field 'spec.order' must be a whole number on an environment document.")}},
        {"a list where text goes",
         Deployment("spec:\n  version: [1]\n"),
         {Refusal(std::string(kFile), 8, "Field 'spec.version' must be text on a deployment document.")}},
        {"an openApi that takes anything",
         "apiVersion: duvran/v1\nkind: api-version\nmetadata:\n  name: v1\nspec:\n  type: proxy\n"
         "  openApi: {openapi: 3.0.0, whatever: [1, {a: b}]}\n",
         {}},
        {"an open kind member of an event channel",
         "apiVersion: duvran/v1\nkind: event-channel\nmetadata:\n"
         "  name: orders\nspec:\n  type: log\n  retention: 30d\n",
         {}},
        {"an unknown kind", "apiVersion: duvran/v1\nkind: widget\nmetadata:\n  name: w\nspec:\n  x: 1\n", {}},
        {"no kind", "apiVersion: duvran/v1\nmetadata:\n  name: w\nspec:\n  x: 1\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole vectors, so order counts: the gateway case expects the missing members of
        // an object before the faults of the members it has.
        EXPECT_EQ(Check(c.text), c.findings);
    }
}

TEST(DocumentSchemas, LinesOfALaterDocumentAreTheFilesLines) {
    const std::string text =
        "apiVersion: duvran/v1\nkind: project\nmetadata:\n  name: shop\nspec: {}\n---\n" +
        Deployment("spec:\n  state: started\n");
    const std::vector<YamlDocument> documents = testing_support::Documents(text, kFile);
    // An ASSERT, because the lines after it index both documents.
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_TRUE(DocumentSchemas::BuiltIn().Check(documents[0]).empty());
    EXPECT_EQ(
        DocumentSchemas::BuiltIn().Check(documents[1]),
        std::vector<Finding>{Refusal(std::string(kFile), 13,
                                     "Field 'spec.version' is required on a deployment document. Add it.")});
}

// Uses a small schema of its own to reach shapes that take anything: the schema true, and an
// object schema that forbids additional properties but declares none, which is treated as open.
TEST(DocumentSchemas, TheSchemaTrueAndOpenSchemasAcceptEveryMember) {
    const auto schemas = DocumentSchemas::Parse(R"({
        "thing": {"type": "object", "additionalProperties": false,
                  "properties": {"spec": {"type": "object", "additionalProperties": false,
                                          "properties": {"any": true, "closedButEmpty": {"additionalProperties": false},
                                                         "list": {"type": "array", "items": {"required": ["id"]}},
                                                         "n": {"type": ["integer", "null"]}}}}}})");
    ASSERT_TRUE(schemas);
    // Built to give a single fault. "any" and "closedButEmpty" accept what they hold, the text
    // "12" reads as an integer, and the list's first element isn't an object, so its required "id"
    // isn't looked for. The second element is an empty object and lacks it.
    const json::Value value = json::Value(json::Value::Object{
        {"spec", json::Value(json::Value::Object{
                     {"any", json::Value(json::Value::Array{json::Value::Number(1)})},
                     {"closedButEmpty", json::Value(json::Value::Object{{"x", json::Value::Null()}})},
                     {"list", json::Value(json::Value::Array{json::Value::String("a"),
                                                             json::Value(json::Value::Object{})})},
                     {"n", json::Value::String("12")},
                 })}});
    const auto faults = schemas->Faults(value, "thing", true);
    ASSERT_EQ(faults.size(), 1u);
    // The parent names the list without an index, as the messages do, while the pointer keeps the
    // zero-based index: /spec/list/1 is the second element. The pointer is what tells two elements
    // of one list apart.
    EXPECT_EQ(faults[0].ToString(),
              "Fault { Name = id, Parent = spec.list, Pointer = /spec/list/1, Meant = , NotADuration = , "
              "Missing = True, Expected = , NotASize =  }");
    // A kind the schemas don't hold gives no faults instead of an error.
    EXPECT_TRUE(schemas->Faults(value, "other", true).empty());
}

// Parse signals bad input through an empty result, not an exception. An array, a string, an object
// without members and text that breaks off midway are refused alike.
TEST(DocumentSchemas, ParseTakesOnlyANonEmptyObject) {
    for (const char* text : {"", "[]", "{}", "{\"a\": ", "\"x\""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DocumentSchemas::Parse(text));
    }
    // Parse accepts a kind whose schema is not an object. Check then has no rules to apply and
    // reports nothing, even for a spec with an undeclared member.
    const auto schemas = DocumentSchemas::Parse("{\"deployment\": 5}");
    ASSERT_TRUE(schemas);
    EXPECT_TRUE(schemas->Check(OneDocument(Deployment("spec:\n  x: 1\n"))).empty());
}

// WrongKind returns the wording of what was expected, or nullopt when there is no fault to report.
TEST(DocumentSchemas, WrongKindWordsTheAllowedTypes) {
    // Takes the type as JSON text, so that a case can give a single name, a list of names or
    // something malformed.
    auto schema = [](std::string_view type) {
        return json::Value(json::Value::Object{{"type", json::Parse(type)}});
    };
    const json::Value list = json::Value(json::Value::Array{});
    const json::Value object = json::Value(json::Value::Object{});
    // The wording follows the order of the type list, joined with "or", and leaves "null" out. An
    // integer is judged by whether the value reads as a plain number: 1.5 passes as text or
    // number, while "0x10" and "inf" don't. Scalars such as true pass as text. A type that can't
    // be put in words, such as "strange", 5 or "null" alone, gives nullopt even for a list.
    struct Case {
        const char* type;
        json::Value value;
        std::optional<std::string> expected;
    } cases[] = {
        {R"(["integer","string"])", object, "a whole number or text"},
        {R"(["integer","number","null"])", list, "a whole number or a number"},
        {R"(["array","object","boolean"])", json::Value::String("x"),
         "a list or a set of fields or true or false"},
        {R"(["integer","null"])", json::Value::String("1.5"), std::nullopt},
        {R"("integer")", json::Value::Number("1.5"), std::nullopt},
        {R"("integer")", json::Value::String("0x10"), "a whole number"},
        {R"("integer")", json::Value::String("inf"), "a whole number"},
        {R"("boolean")", json::Value::Number(1), "true or false"},
        {R"("string")", json::Value::Boolean(true), std::nullopt},
        {R"("string")", json::Value::Null(), std::nullopt},
        {R"(["string","strange"])", list, std::nullopt},
        {R"(["string",5])", list, std::nullopt},
        {R"(5)", list, std::nullopt},
        {R"("null")", list, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(DocumentSchemas::WrongKind(schema(c.type), c.value), c.expected);
    }
}

// The article goes by sound and not by letter: "mft" takes "an" because it is spoken letter by
// letter.
TEST(DocumentSchemas, WordsOfKindsAndArticles) {
    EXPECT_EQ(DocumentSchemas::Article("mft"), "an");
    EXPECT_EQ(DocumentSchemas::Article("environment"), "an");
    EXPECT_EQ(DocumentSchemas::Article("integration"), "an");
    EXPECT_EQ(DocumentSchemas::Article("deployment"), "a");
    EXPECT_EQ(DocumentSchemas::KindInWords("string"), "text");
    // A name that isn't a schema type falls back to "text".
    EXPECT_EQ(DocumentSchemas::KindInWords("anything"), "text");
}

// A manifest has no envelope: the members of an integration's spec stand at its first level.
// Messages therefore name 'version' and not 'spec.version', and say "integration.yaml" where a
// document's message names its kind.
TEST(DocumentSchemas, ManifestFieldsAreCheckedFromTheirFirstLevel) {
    const std::string text =
        "name: orders\nproject: shop\nversion: [1]\nrequirements: [linux]\ncamelVersion: 4.8.0\n"
        "colour: red\njvm:\n  Options: [x]\n";
    const auto node = Yaml::ParseOne(text);
    ASSERT_TRUE(node);
    // The list under requirements gives no finding here either. 'Options' shows that nested
    // members are checked too, with the closest declared spelling suggested when only letter case
    // differs.
    EXPECT_EQ(
        DocumentSchemas::BuiltIn().CheckManifest("app/integration.yaml", text, *node),
        (std::vector<Finding>{
            Refusal("app/integration.yaml", 3, "Field 'version' must be text on integration.yaml."),
            Refusal("app/integration.yaml", 6,
                    "field 'colour' isn't a field of integration.yaml. Remove it or fix its spelling."),
            Refusal("app/integration.yaml", 8,
                    "field 'Options' under 'jvm' isn't a field of integration.yaml. Did you mean 'options'?"),
        }));
    // The lines of an integration document's spec are found under the flattened names.
    const std::string document =
        "apiVersion: duvran/v1\nkind: integration\nmetadata:\n  name: orders\nspec:\n"
        "  description: x\n  colour: red\n";
    const json::Value flattened = IntegrationSource::Flattened(*Yaml::ParseOne(document));
    EXPECT_EQ(
        DocumentSchemas::BuiltIn().CheckManifest("integration.yaml", document, flattened),
        std::vector<Finding>{Refusal("integration.yaml", 7,
                                     "field 'colour' isn't a field of integration.yaml. Remove it or fix its "
                                     "spelling.")});
    // A null manifest has no members to check and gives no findings.
    EXPECT_TRUE(
        DocumentSchemas::BuiltIn().CheckManifest("integration.yaml", "", json::Value::Null()).empty());
}

// The resource itself.

const json::Value& Resource() {
    // Handed out by reference, because the tests below keep references and pointers into this
    // tree.
    return DocumentSchemas::BuiltIn().Root();
}

// Follows object members by name and returns null when a step is missing or leads through
// something that isn't an object. An empty path gives the schema itself.
const json::Value* At(const json::Value& schema, std::initializer_list<std::string_view> path) {
    const json::Value* node = &schema;
    for (std::string_view step : path) {
        // Tests the result of the previous step, so a missing member in the middle of a path ends
        // the walk before it is dereferenced. The result of the last step is returned as found,
        // null included.
        if (node == nullptr || !node->IsObject()) return nullptr;
        node = node->AsObject().Find(step);
    }
    return node;
}

// Turns a JSON list into strings that can be compared. An entry that isn't text becomes "?", which
// keeps the length and makes the comparison fail visibly.
std::vector<std::string> Texts(const json::Value* list) {
    std::vector<std::string> texts;
    // Null and non-lists count as empty, so a schema without a "required" list equals an expected
    // empty one.
    if (list == nullptr || !list->IsArray()) return texts;
    for (const json::Value& entry : list->AsArray())
        texts.push_back(entry.IsString() ? entry.AsString() : "?");
    return texts;
}

// Gives the member names in the order the object yields them, so the tests that compare them also
// fix the order of the members. Null and non-objects give an empty list.
std::vector<std::string> Names(const json::Value* object) {
    std::vector<std::string> names;
    if (object == nullptr || !object->IsObject()) return names;
    for (const auto& [name, value] : object->AsObject()) names.push_back(name);
    return names;
}

// Pins the outer shape of each kind's schema. Adding a kind, or changing its metadata or required
// members, means changing the table here too.
TEST(SchemasResource, HoldsTheKindsWithTheirEnvelopes) {
    using List = std::vector<std::string>;
    const List integrationMeta{"name", "project"};
    const List both{"name", "project"};
    // One row for each kind. Without a metadata value the kind must not declare metadata at all,
    // which differs from declaring an empty one. The required metadata can be fewer than the
    // declared: a variable may name an environment and an integration but needs only name and
    // project.
    struct Kind {
        const char* kind;
        std::optional<List> metadata;
        List metadataRequired;
        bool nullableSpec;
        List specRequired;
    } kinds[] = {
        {"settings",
         std::nullopt,
         {},
         true,
         {"publicBaseUrl", "localAccounts", "bundleRetention", "defaultCamelVersion"}},
        {"telemetry-forwarding", std::nullopt, {}, true, {"audit", "collector"}},
        {"project", List{"name"}, {"name"}, true, {}},
        {"environment", List{"name"}, {"name"}, true, {"protection", "budgets"}},
        {"gateway", List{"name"}, {"name"}, true, {"environment", "entrances", "networks"}},
        {"role", List{"name"}, {"name"}, true, {"verbs"}},
        {"variable", List{"name", "project", "environment", "integration"}, both, true, {"value"}},
        {"secret", List{"name", "project", "environment", "integration"}, both, true, {}},
        {"kamelet", integrationMeta, both, true, {"yaml"}},
        {"integration", integrationMeta, both, false, {}},
        {"mft", integrationMeta, both, false, {"schedule", "source", "destination", "operation"}},
        {"schedule", integrationMeta, both, false, {"cron", "command"}},
        {"event-channel", integrationMeta, both, false, {}},
        {"event-source", integrationMeta, both, false, {"type"}},
        {"event-subscription", integrationMeta, both, false, {"source", "channel"}},
        {"change-tracking", integrationMeta, both, false, {"type", "parameters", "offsetTable", "channel"}},
        {"api", integrationMeta, both, true, {"prefix"}},
        {"api-version", List{"name", "project", "api"}, List{"name", "project", "api"}, true, {"type"}},
        {"api-deployment",
         List{"name", "project", "environment", "api"},
         List{"name", "project", "environment", "api"},
         true,
         {}},
        {"api-subscription",
         List{"name", "project", "environment"},
         List{"name", "project", "environment"},
         true,
         {"type"}},
        {"member", integrationMeta, both, true, {"role"}},
        {"entity-store-policy",
         List{"name", "project", "environment"},
         List{"name", "project", "environment"},
         true,
         {}},
        {"deployment",
         List{"name", "project", "environment"},
         List{"name", "project", "environment"},
         true,
         {"version"}},
    };
    List order;
    for (const Kind& k : kinds) order.push_back(k.kind);
    // Compares the whole list first, so an extra, missing or reordered kind fails here. The loop
    // below looks up only the kinds of the table and would not notice an extra one.
    EXPECT_EQ(Names(&Resource()), order);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        const json::Value& schema = *Resource().AsObject().Find(k.kind);
        EXPECT_EQ(*At(schema, {"$schema"}),
                  json::Value::String("https://json-schema.org/draft/2020-12/schema"));
        EXPECT_EQ(*At(schema, {"title"}), json::Value::String(k.kind));
        EXPECT_EQ(*At(schema, {"type"}), json::Value::String("object"));
        EXPECT_EQ(*At(schema, {"additionalProperties"}), json::Value::Boolean(false));
        EXPECT_EQ(*At(schema, {"properties", "apiVersion", "const"}), json::Value::String("duvran/v1"));
        EXPECT_EQ(*At(schema, {"properties", "kind", "const"}), json::Value::String(k.kind));
        // The presence of metadata changes both the declared properties and the required list, so
        // each form is compared in full.
        if (k.metadata) {
            EXPECT_EQ(Names(At(schema, {"properties"})), (List{"apiVersion", "kind", "metadata", "spec"}));
            EXPECT_EQ(Texts(At(schema, {"required"})), (List{"apiVersion", "kind", "metadata", "spec"}));
            EXPECT_EQ(*At(schema, {"properties", "metadata", "type"}), json::Value::String("object"));
            EXPECT_EQ(*At(schema, {"properties", "metadata", "additionalProperties"}),
                      json::Value::Boolean(false));
            EXPECT_EQ(Names(At(schema, {"properties", "metadata", "properties"})), *k.metadata);
            EXPECT_EQ(Texts(At(schema, {"properties", "metadata", "required"})), k.metadataRequired);
        } else {
            EXPECT_EQ(Names(At(schema, {"properties"})), (List{"apiVersion", "kind", "spec"}));
            EXPECT_EQ(Texts(At(schema, {"required"})), (List{"apiVersion", "kind", "spec"}));
        }
        const json::Value* specType = At(schema, {"properties", "spec", "type"});
        // Stops the test before the pointer is dereferenced below.
        ASSERT_NE(specType, nullptr);
        // A spec that may be null is written as the list "object", "null" in that order, and one
        // that may not as the plain string "object". The comparison is of JSON values, so another
        // spelling of the same meaning fails.
        EXPECT_EQ(*specType,
                  k.nullableSpec ? json::Parse(R"(["object","null"])") : json::Value::String("object"));
        EXPECT_EQ(Texts(At(schema, {"properties", "spec", "required"})), k.specRequired);
    }
}

// Every schema object of the resource, with the dotted path that leads to it.
void EachSchema(const json::Value& schema, const std::string& path,
                const std::function<void(const json::Value&, const std::string&)>& visit) {
    // Skips the boolean schemas, such as "additionalProperties": false, which the recursion below
    // hands in without checking.
    if (!schema.IsObject()) return;
    // A schema is visited before the schemas nested in it. References are not followed, so a node
    // with "$ref" is visited just as it stands.
    visit(schema, path);
    if (const json::Value* properties = schema.AsObject().Find("properties");
        properties && properties->IsObject()) {
        for (const auto& [name, member] : properties->AsObject())
            EachSchema(member, path + "." + name, visit);
    }
    // The suffix "[]" marks the elements of a list and ".*" the values of a map, so a path shows
    // how its schema was reached and can't be mistaken for that of a named member.
    if (const json::Value* items = schema.AsObject().Find("items")) EachSchema(*items, path + "[]", visit);
    if (const json::Value* others = schema.AsObject().Find("additionalProperties"))
        EachSchema(*others, path + ".*", visit);
}

// Guards against a schema using a keyword or type outside the known sets. Extend these sets only
// together with the checker, or a new rule could stand in the schemas without being applied.
TEST(SchemasResource, UsesOnlyTheKeywordsAndTypesTheCheckerKnows) {
    const std::set<std::string> keywords{"type",        "properties", "required",  "additionalProperties",
                                         "items",       "pattern",    "const",     "enum",
                                         "minimum",     "maximum",    "minLength", "default",
                                         "description", "title",      "$schema",   "$ref"};
    const std::set<std::string> types{"object", "array", "string", "integer", "number", "boolean", "null"};
    std::vector<std::string> refs;
    for (const auto& [kind, schema] : Resource().AsObject()) {
        EachSchema(schema, kind, [&](const json::Value& node, const std::string& path) {
            for (const auto& [keyword, value] : node.AsObject()) {
                EXPECT_TRUE(keywords.contains(keyword)) << path << ": " << keyword;
                // Only the path is collected, and the number and place of the references are
                // checked after the walk.
                if (keyword == "$ref") refs.push_back(path);
                if (keyword != "type") continue;
                // A type is either one name or a list of names, and both forms go through the same
                // loop. A list entry that isn't text arrives as "?" and fails the lookup.
                for (const std::string& type :
                     value.IsArray() ? Texts(&value) : std::vector<std::string>{value.AsString()})
                    EXPECT_TRUE(types.contains(type)) << path << ": " << type;
            }
        });
    }
    // The count catches a reference that was added or dropped, and the prefix check below keeps
    // references confined to the previous state of an api-deployment.
    EXPECT_EQ(refs.size(), 5u);
    for (const std::string& ref : refs) EXPECT_TRUE(ref.starts_with("api-deployment.spec.previous.")) << ref;
    // The walk skips boolean schemas, so this member, which accepts anything, has to be checked
    // directly.
    EXPECT_EQ(*At(Resource(), {"api-version", "properties", "spec", "properties", "openApi"}),
              json::Value::Boolean(true));
}

// Durations and sizes are recognised by their pattern, which must equal the constant of
// DurationValues or SizeValues character for character. An equivalent but differently written
// pattern would not be found here.
TEST(SchemasResource, MarksDurationsAndSizesWhereTheyAre) {
    std::set<std::string> durations, sizes;
    for (const auto& [kind, schema] : Resource().AsObject()) {
        EachSchema(schema, kind, [&](const json::Value& node, const std::string& path) {
            const json::Value* pattern = node.AsObject().Find("pattern");
            // Leaves only this visit; the walk goes on into the nested schemas.
            if (pattern == nullptr) return;
            if (pattern->AsString() == DurationValues::kPattern) durations.insert(path);
            if (pattern->AsString() == SizeValues::kPattern) sizes.insert(path);
        });
    }
    // These paths are samples, so a duration that isn't listed can be added without touching the
    // test. The same holds for the sizes below.
    for (const char* path : {"settings.spec.backupEvery", "api-version.spec.connection.connectTimeout",
                             "entity-store-policy.spec.maxAge", "gateway.spec.callerLimit.window"}) {
        EXPECT_TRUE(durations.contains(path)) << path;
    }
    // The kinds come from the templates, so a kind added there must also declare
    // bundleRetention.maxAge as a duration.
    for (const auto kind : contracts::IntegrationTemplates::IntegrationKinds()) {
        EXPECT_TRUE(durations.contains(std::string(kind) + ".spec.bundleRetention.maxAge")) << kind;
    }
    for (const char* path : {"settings.spec.telemetryBatchMaxBytes", "project.spec.budgets.storeBytes",
                             "entity-store-policy.spec.maxBytes", "entity-store-policy.spec.maxValueBytes",
                             "environment.spec.budgets.entityStoreBytes"}) {
        EXPECT_TRUE(sizes.contains(path)) << path;
    }
}

// Ties the templates to the schemas: a document the CLI scaffolds must not be refused by its own
// check.
TEST(SchemasResource, TheScaffoldedDocumentsPass) {
    for (const auto kind : contracts::IntegrationTemplates::IntegrationKinds()) {
        if (kind == "integration") continue;  // scaffolded as a directory, below
        SCOPED_TRACE(kind);
        EXPECT_EQ(Check(contracts::IntegrationTemplates::Document(kind, "orders", "shop")),
                  std::vector<Finding>{});
    }
    // The API file is split and its documents are checked one by one, since Check takes a single
    // document.
    for (const YamlDocument& document :
         testing_support::Documents(contracts::IntegrationTemplates::ApiFile("orders", "shop", "dev"))) {
        SCOPED_TRACE(document.Text);
        EXPECT_EQ(DocumentSchemas::BuiltIn().Check(document), std::vector<Finding>{});
    }
    for (const char* camelVersion : {"", "4.10.2"}) {
        const std::string manifest =
            contracts::IntegrationTemplates::Manifest("orders", camelVersion, "4.10.x");
        // A manifest goes through CheckManifest because it has no apiVersion, kind or spec around
        // its fields.
        EXPECT_EQ(
            DocumentSchemas::BuiltIn().CheckManifest("integration.yaml", manifest, *Yaml::ParseOne(manifest)),
            std::vector<Finding>{});
    }
}

// The mark has to go because JSON text starts with its first token; a parser may refuse the three
// bytes EF BB BF in front of the brace.
TEST(SchemasResource, IsReadWithoutAByteOrderMarkAndRefusedWhenMissing) {
    EXPECT_EQ(DocumentSchemas::Read(std::string_view("\xEF\xBB\xBF{}")), "{}");
    EXPECT_TRUE(DocumentSchemas::Read().starts_with("{"));
    try {
        // Passing nullopt stands for a resource that isn't there. FAIL is reached only if no
        // exception comes, and an exception of another type leaves the test and fails it as well.
        DocumentSchemas::Read(std::nullopt);
        FAIL() << "no refusal";
    } catch (const CliException& refusal) {
        // Compares the complete error, including the advice and the suggested command, so a change
        // to the wording shown to the user has to be made here too.
        EXPECT_EQ(refusal.Error(), CliError(1, "This CLI's built-in document schemas are missing.",
                                            std::vector<std::string>{"Install the CLI again."},
                                            std::vector<Fix>{{"Or fetch the schemas from the server:",
                                                              "duvran validate --refresh-schemas"}}));
    }
}

}  // namespace
}  // namespace duvran::cli
