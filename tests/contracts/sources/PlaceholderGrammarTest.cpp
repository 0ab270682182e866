/*
 * Checks how names are found in integration files: {{...}} placeholders, kamelet references and
 * property reads. The rules depend on the file's extension, because comments and literals hide or
 * show a name differently in YAML, Java, XML and properties files. TryRead judges the text between
 * one pair of braces, the collecting functions turn whole files into sorted lists of distinct
 * names, and Classify words a finding for each placeholder that needs attention. Most tests run a
 * table of small sources through one of these functions, and one runs Classify over the real
 * kamelets.
 */
#include "contracts/sources/PlaceholderGrammar.h"

#include <gtest/gtest.h>

#include "support/Corpus.h"

namespace duvran::contracts {
namespace {

using Names = std::vector<std::string>;
using File = PlaceholderGrammar::File;

// Takes a vector so that a test can write its files as a braced list, which a span parameter
// wouldn't accept directly.
Names PlaceholdersOf(std::vector<File> files) {
    return PlaceholderGrammar::PlaceholdersOf(files);
}
// A rule's names for one file at a time.
struct SourceCase {
    const char* name;
    const char* path;
    const char* text;
    Names expected;
};

// Takes the rule as a function pointer, so placeholders, kamelet references and property
// references share one loop. Each file is passed alone, so names from one case can't reach
// another.
void ExpectNames(Names (*rule)(std::span<const File>), std::span<const SourceCase> cases) {
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        File file{c.path, c.text};
        EXPECT_EQ(rule({&file, 1}), c.expected);
    }
}

// There are three results: true with a name, true without one for a function such as env:HOME, and
// false for text that can't be read. Callers have to look at both the return value and the name.
TEST(PlaceholderGrammar, TryReadTellsNamesFunctionsAndRefusals) {
    struct Case {
        const char* inner;
        bool reads;
        std::optional<std::string_view> name;
    };
    // The name ends at the first colon, so db.url:jdbc:h2:mem gives db.url and the rest is its
    // default. A leading '?' marks the placeholder as optional and isn't part of the name. A
    // function word needs its colon, which is why plain env is a name. A default doesn't rescue a
    // bad name, as 'my name:x' shows.
    const Case cases[] = {
        {"db.url", true, "db.url"},
        {"?db.url", true, "db.url"},
        {"db.url:jdbc:h2:mem", true, "db.url"},
        {"env:HOME", true, std::nullopt},
        {"?sys:user.home", true, std::nullopt},
        {"configmap-binary:x/y", true, std::nullopt},
        {"env", true, "env"},
        {"", false, std::nullopt},
        {" db.url ", false, std::nullopt},
        {"my name", false, std::nullopt},
        {"-lead", false, std::nullopt},
        {"my name:x", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        // Starts with a value so that a TryRead which returns without clearing it fails the check
        // below.
        std::optional<std::string_view> name = "stale";
        EXPECT_EQ(PlaceholderGrammar::TryRead(c.inner, name), c.reads);
        EXPECT_EQ(name, c.name);
    }
    EXPECT_EQ(PlaceholderGrammar::FunctionPrefixes().size(), 19u);
}

TEST(PlaceholderGrammar, PlaceholdersOfFindsNamesAsCamelReadsThem) {
    const SourceCase cases[] = {
        {"plain, optional and default forms",
         "r.yaml",
         "a: {{db.url}} {{?db.url}} {{db.url:jdbc:h2:mem}}",
         {"db.url"}},
        {"functions give nothing", "r.yaml", "a: {{env:HOME}} {{sys:user.home}}", {}},
        {"a bare function word is a name", "r.yaml", "a: {{env}}", {"env"}},
        {"one backslash escapes", "r.yaml", "a: \\{{x}}", {}},
        {"two backslashes do not", "r.yaml", "a: \\\\{{x}}", {"x"}},
        {"only the innermost pair", "r.yaml", "a: {{a{{b}}}}", {"b"}},
        {"YAML comment line", "r.yaml", "# {{a}}\nb: 1", {}},
        {"YAML comment after a value", "r.yaml", "b: x # {{a}}", {}},
        {"YAML quoted scalar with a hash", "r.yaml", "b: \"x # {{a}}\"", {"a"}},
        {"YAML block scalar line starting with a hash", "r.yaml", "b: |\n  # {{a}}\n", {"a"}},
        {"Java literal", "R.java", "from(\"timer:x?period={{period}}\");", {"period"}},
        {"Java comment", "R.java", "// from(\"{{a}}\")\n/* {{b}} */", {}},
        {"Java braces split over two literals", "R.java", "to(\"{{\" + \"x}}\");", {}},
        {"XML comment", "r.xml", "<to uri=\"{{a}}\"/><!-- {{b}} -->", {"a"}},
        {"properties comment", "a.properties", "# {{a}}\nb={{c}}", {"c"}},
        {"other files as they stand", "notes.txt", "# {{a}}", {"a"}},
        {"ordinal order, distinct", "r.yaml", "{{b}} {{B}} {{a}} {{b}}", {"B", "a", "b"}},
    };
    ExpectNames(PlaceholderGrammar::PlaceholdersOf, cases);
    // Names from several files are merged into one list, and an empty file adds nothing to it.
    EXPECT_EQ(PlaceholdersOf({{"empty.yaml", ""}, {"r.yaml", "{{a}}"}}), Names{"a"});
}

// A template's parameters get their values from whoever uses the template, so they aren't
// properties that the integration has to supply.
TEST(PlaceholderGrammar, TemplateParametersAreHiddenInTheirOwnFileOnly) {
    // The parameter greeting is used in the template's own uri, while its default value refers to
    // hello, which still has to come from outside. The plain route also has a parameters list, to
    // show that only lists under routeTemplate count.
    const char* yamlTemplate =
        "- routeTemplate:\n"
        "    id: greeter\n"
        "    parameters:\n"
        "      - name: \"greeting\"\n"
        "        defaultValue: \"{{hello}}\"\n"
        "    from:\n"
        "      uri: \"timer:{{greeting}}\"\n"
        "- route:\n"
        "    parameters:\n"
        "      - name: not-a-parameter\n";
    EXPECT_EQ(PlaceholdersOf({{"t.camel.yaml", yamlTemplate}}), Names{"hello"});
    // The second file has no such template, so its {{greeting}} is an ordinary placeholder and the
    // name returns to the list.
    EXPECT_EQ(PlaceholdersOf({{"t.camel.yaml", yamlTemplate}, {"other.yaml", "x: {{greeting}}"}}),
              (Names{"greeting", "hello"}));

    EXPECT_EQ(PlaceholderGrammar::TemplateParameters("t.yaml", "", yamlTemplate),
              (std::set<std::string, std::less<>>{"greeting"}));
    EXPECT_EQ(PlaceholdersOf({{"t.xml",
                               "<routeTemplate><templateParameter name='p'/>"
                               "<from uri=\"{{p}}:{{q}}\"/></routeTemplate>"}}),
              Names{"q"});
    // The commented templateParameter("q") must not hide q, so comments have to be left out when
    // parameters are collected as well.
    EXPECT_EQ(PlaceholdersOf({{"T.java",
                               "routeTemplate(\"t\").templateParameter(\"p\")\n"
                               "  .from(\"timer:{{p}}\").to(\"{{q}}\");\n"
                               "// templateParameter(\"q\")"}}),
              Names{"q"});
}

TEST(PlaceholderGrammar, ClassifyWordsEachFinding) {
    const char* text =
        "- route:\n    from:\n      uri: \"{{ db.url }}\"\n      x: \"{{}}\" {{my name}}\n"
        "      y: {{my name:x}} {{?my name}} {{ok}} {{declared name}}\n";
    std::vector<std::string> declared = {"declared name"};
    auto findings = PlaceholderGrammar::Classify("r.yaml", text, declared, {});
    // The flag tells a refusal from a warning. Spaces around the name and empty braces are
    // refused, but {{my name}} is only a warning, because a properties file can still give that
    // key a value.
    std::vector<PlaceholderFinding> expected = {
        {3, "{{ db.url }}", true,
         "'{{ db.url }}' in 'r.yaml' line 3 has spaces around ' db.url '. Remove the spaces between the "
         "braces "
         "and the name."},
        {4, "{{}}", true, "'{{}}' in 'r.yaml' line 4 is empty. Write a name between the braces."},
        {4, "{{my name}}", false,
         "'{{my name}}' in 'r.yaml' line 4 refers to 'my name', which can't be a variable or secret name, so "
         "only a properties file of the integration can give it a value. Without one, Camel fails at start "
         "with 'Property with key [my name] not found'."},
    };
    EXPECT_EQ(findings, expected);

    EXPECT_TRUE(PlaceholderGrammar::Classify("r.java", "\"{{}}\"", {}, {}).empty());
    EXPECT_TRUE(PlaceholderGrammar::Classify("r.yaml", "# {{}}", {}, {}).empty());
    EXPECT_EQ(PlaceholderGrammar::Classify("R.XML", "<a>\r\n{{ x}}</a>", {}, {}).at(0).Line, 2);
}

// The properties a kamelet declares under spec.definition.properties (the corpus writes them at
// six spaces).
std::vector<std::string> DeclaredProperties(std::string_view text) {
    std::vector<std::string> names;
    // Four spaces after the line feed pick the list at the depth of spec.definition.properties and
    // pass over a properties key at another depth.
    std::size_t at = text.find("\n    properties:");
    if (at == std::string_view::npos) return names;
    // The search starts one past the line feed that was matched, or it would find that one again
    // instead of the end of the properties line.
    at = text.find('\n', at + 1);
    // At the top of each round, at is the line feed before the line to read.
    while (at != std::string_view::npos && at + 1 < text.size()) {
        std::size_t end = text.find('\n', at + 1);
        std::string_view line =
            text.substr(at + 1, (end == std::string_view::npos ? text.size() : end) - at - 1);
        // Moved on before the tests below, so that skipping a blank line still advances. After the
        // last line it is npos and ends the loop.
        at = end;
        std::size_t indent = line.find_first_not_of(' ');
        // A blank line doesn't end the list. Skipping it also means that line.back() below has a
        // character to look at.
        if (indent == std::string_view::npos) continue;
        // Less than six spaces means that the properties block is over.
        if (indent < 6) break;
        // Deeper lines are a property's own settings and are skipped. For '      period:' the
        // length is 13, and 13 - 7 leaves the 6 characters of period, without the indent and the
        // colon.
        if (indent == 6 && line.back() == ':') names.emplace_back(line.substr(6, line.size() - 7));
    }
    return names;
}

TEST(PlaceholderGrammar, CorpusKameletsGiveNoRefusedFinding) {
    auto files = testing::CorpusFiles("kamelets", ".yaml");
    // With no files the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.string());
        std::string text = testing::ReadFile(path);
        // A kamelet's own properties are passed as declared names, since its placeholders may
        // refer to them.
        auto declared = DeclaredProperties(text);
        for (const auto& finding :
             PlaceholderGrammar::Classify(path.filename().string(), text, declared, {})) {
            // Warnings are allowed in the corpus; only a refusal would stop a kamelet that is
            // already in use.
            EXPECT_FALSE(finding.Refused) << finding.Message;
        }
    }
}

TEST(PlaceholderGrammar, KameletReferencesInEveryForm) {
    // In the step forms the name must belong to the step itself. A name inside properties is
    // passed over, and one outside the step, as in '- kamelet:' followed by an unindented 'name:
    // x', isn't taken either. A URI loses its query, so kamelet:my-source?period=1 gives
    // my-source. kamelet:source and kamelet:sink are a kamelet's own two ends and refer to no
    // other kamelet. In Java, only a call after a dot counts as a step.
    const SourceCase cases[] = {
        {"URI form", "r.yaml", "- from:\n    uri: kamelet:my-source?period=1", {"my-source"}},
        {"block step form",
         "r.yaml",
         "steps:\n  - kamelet:\n      # comment\n\n      name: my-source\n",
         {"my-source"}},
        {"block step with the name deeper than the children",
         "r.yaml",
         "- kamelet:\n    properties:\n      name: x\n    name: 'my-source'\n",
         {"my-source"}},
        {"block step without a name", "r.yaml", "- kamelet:\nname: x\n", {}},
        {"flow form", "r.yaml", "- kamelet: {name: my-source}", {"my-source"}},
        {"flow form with nested name",
         "r.yaml",
         "- kamelet: {properties: {name: x}, name: \"my-source\"}",
         {"my-source"}},
        {"flow form without a name", "r.yaml", "- kamelet: {properties: {name: x}}\nname: y", {}},
        {"value form", "r.yaml", "- to:\n    kamelet: \"my-sink-x\"", {"my-sink-x"}},
        {"Java step", "R.java", "from(\"timer:x\")\n  .kamelet ( \"my-source\" );", {"my-source"}},
        {"Java URI in a literal", "R.java", "to(\"kamelet:my-sink\");", {"my-sink"}},
        {"Java comment", "R.java", "// to(\"kamelet:my-sink\");", {}},
        {"own endpoints", "k.yaml", "to: kamelet:sink\nfrom: kamelet:source", {}},
        {"part of a longer word", "r.yaml", "uri: my-kamelet:x", {}},
        {"call that is not a step", "R.java", "kamelet(\"x\"); a.mykamelet(\"y\");", {}},
        {"YAML comment", "r.yaml", "# uri: kamelet:x", {}},
    };
    ExpectNames(PlaceholderGrammar::KameletReferencesOf, cases);
}

TEST(PlaceholderGrammar, PropertyReferencesFromFunctionsAndJavaReads) {
    // A default is cut off, so c:1 gives c, and env:X gives nothing because it is a function. In
    // Java only a literal argument gives a name, so resolveProperty(name) is passed over, and so
    // is 'my name', which isn't a valid name.
    const SourceCase cases[] = {
        {"properties function", "r.yaml", "x: ${properties:a}", {"a"}},
        {"propertiesExist with negation", "r.yaml", "x: ${propertiesExist:!b}", {"b"}},
        {"function inside a property function", "r.yaml", "x: ${properties:env:X}", {}},
        {"default value", "r.yaml", "x: ${properties:c:1}", {"c"}},
        {"resolveProperty", "R.java", "resolveProperty(\"e\"); resolveProperty(name);", {"e"}},
        {"PropertyInject", "R.java", "@PropertyInject(value = \"d\", defaultValue = \"1\") int d;", {"d"}},
        {"PropertyInject literal first", "R.java", "@PropertyInject(\"f\") String f;", {"f"}},
        {"Java comment", "R.java", "// resolveProperty(\"g\")", {}},
        {"invalid name", "R.java", "resolveProperty(\"my name\")", {}},
    };
    ExpectNames(PlaceholderGrammar::PropertyReferencesOf, cases);
    EXPECT_EQ(PlaceholderGrammar::PropertyInjectName(" value = \"x\""), "x");
    // defaultValue must not be taken for value, though it ends in the same word. Without a name
    // there is no result.
    EXPECT_EQ(PlaceholderGrammar::PropertyInjectName("defaultValue = \"1\""), std::nullopt);
}

TEST(PlaceholderGrammar, PlaceholdersOfPlainTexts) {
    // These texts have no file type, so '#' starts no comment and a is found. The env function and
    // the escaped c are still left out, and b loses its default.
    std::vector<std::string_view> texts = {"# {{a}} {{env:X}}", "", "{{b:1}} \\{{c}}"};
    EXPECT_EQ(PlaceholderGrammar::Placeholders(texts), (Names{"a", "b"}));
}

TEST(PlaceholderGrammar, NameRefusal) {
    EXPECT_EQ(
        PlaceholderGrammar::NameRefusal("my name"),
        "'my name' isn't a variable or secret name the platform can use. A variable or secret name can use "
        "only letters (A-Z, a-z), digits, '.', '_' and '-'. It must start with a letter or digit and have "
        "at most 200 characters.");
}

}  // namespace
}  // namespace duvran::contracts
