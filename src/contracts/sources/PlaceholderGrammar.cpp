/*
 * Finds the names integration sources refer to by scanning text, not by parsing it fully.
 * CamelSourceText first turns a file into the text to search; ForEachPair then hands out the brace
 * pairs, and TryRead splits each inner text into a property name or a function. The kamelet search
 * goes from one "kamelet" to the next and lets CamelReferenceAt choose the reader for a URI, a
 * YAML step or a Java call. The collecting methods copy names into strings and end in
 * SortDistinct, while Classify reports placeholders TryRead turns down. No state is kept between
 * calls.
 */
#include "contracts/sources/PlaceholderGrammar.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "contracts/grammars/ContractPatterns.h"
#include "contracts/sources/CamelSourceText.h"
#include "platform/text/Utf8.h"

namespace duvran::contracts {

namespace {


constexpr std::array<std::string_view, 19> kFunctionPrefixes = {
    "env",           "sys",    "service",       "service.host", "service.port",    "boolean", "bean",
    "ref",           "aws",    "gcp",           "azure",        "hashicorp",       "ibm",     "cyberark",
    "spring-config", "secret", "secret-binary", "configmap",    "configmap-binary"};

// One backslash before "{{" or "}}" escapes it; two do not.
bool Escaped(std::string_view text, std::size_t at) {
    // Only the two characters before `at` are looked at, so three backslashes read like two.
    return at > 0 && text[at - 1] == '\\' && !(at > 1 && text[at - 2] == '\\');
}

std::size_t IndexOfUnescaped(std::string_view text, std::string_view token, std::size_t from) {
    // Moves on by one character, not by the token's length, because matches can overlap: in \}}}
    // the "}}" at 1 is escaped, but the one at 2 follows a brace and is returned.
    for (std::size_t at = text.find(token, from); at != std::string_view::npos; at = text.find(token, at + 1)) {
        if (!Escaped(text, at)) return at;
    }
    return std::string_view::npos;
}

// Searches back no further than `from`, so a long run of "}}" after one "{{" stays linear.
std::size_t LastOpenBefore(std::string_view text, std::size_t close, std::size_t from) {
    // There must be room for a whole "{{" between `from` and `close`; without this test a `close`
    // of 0 would wrap round in close - 1.
    if (close < from + 2) return std::string_view::npos;
    // The condition lowers `at` before the body runs, so the first place tried is close - 2: in
    // {{}} `close` is 2 and the "{{" at 0 is found.
    for (std::size_t at = close - 1; at-- > from;) {
        if (text[at] == '{' && text[at + 1] == '{' && !Escaped(text, at)) return at;
    }
    return std::string_view::npos;
}

// Calls visit(open, close) for every placeholder of the text, in order: each unescaped "}}" pairs
// with the last unescaped "{{" before it since the previous pair, so {{a{{b}}}} holds only {{b}}.
template <typename Visit>
void ForEachPair(std::string_view text, Visit visit) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t close = IndexOfUnescaped(text, "}}", from);
        if (close == std::string_view::npos) return;
        std::size_t open = LastOpenBefore(text, close, from);
        if (open != std::string_view::npos) visit(open, close);
        // Goes past the "}}" even when nothing opened it, so the loop always advances.
        from = close + 2;
    }
}

std::string_view Inner(std::string_view text, std::size_t open, std::size_t close) {
    return text.substr(open + 2, close - open - 2);
}

void SortDistinct(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return text::CompareOrdinal(a, b) < 0; });
    // std::unique drops only equal neighbours, so the sort has to come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

// Reads the parameter names of route templates line by line, going by columns. `inTemplate` holds
// while keys stay right of the template key, `inParameters` while they stay right of its
// parameters key; there each name: line gives a name.
std::set<std::string, std::less<>> YamlTemplateParameters(std::string_view camelText) {
    std::set<std::string, std::less<>> names;
    bool inTemplate = false;
    bool inParameters = false;
    std::size_t templateColumn = 0;
    std::size_t parametersColumn = 0;
    std::size_t lineStart = 0;
    while (lineStart <= camelText.size()) {
        std::size_t lineEnd = camelText.find('\n', lineStart);
        // A last line without a line feed ends with the text; lineStart then becomes size + 1,
        // which stops the loop.
        if (lineEnd == std::string_view::npos) lineEnd = camelText.size();
        std::string_view line = camelText.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(' ') == std::string_view::npos) continue;

        std::size_t column = line.find_first_not_of(' ');
        // List dashes count as indent, so `column` is where the key starts: 6 for "    - name: a".
        // A list whose dashes stand right under parameters: is therefore still deeper than it.
        while (column + 1 < line.size() && line[column] == '-' && line[column + 1] == ' ') {
            column = line.find_first_not_of(' ', column + 1);
            // Nothing follows the dash: the content becomes empty, where substr would throw on
            // npos.
            if (column == std::string_view::npos) column = line.size();
        }
        std::string_view content = line.substr(column);

        // A line no deeper than the parameters key can end the list, end the template or open a
        // new one; deeper lines go to the name: branch.
        if (!inParameters || column <= parametersColumn) {
            // This must come before the line is read as a key, so that a parameters: outside the
            // template isn't taken for the template's own.
            if (inTemplate && column <= templateColumn) inTemplate = inParameters = false;
            if (content.starts_with("routeTemplate:") || content.starts_with("route-template:")) {
                inTemplate = true;
                inParameters = false;
                templateColumn = column;
            } else if (inTemplate && content.starts_with("parameters:")) {
                inParameters = true;
                parametersColumn = column;
            } else {
                inParameters = false;
            }
        } else if (content.starts_with("name:")) {
            std::string_view name = text::Trim(content.substr(5));
            while (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
            while (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
            names.emplace(name);
        }
    }
    return names;
}

bool IsKameletNameChar(char32_t c) {
    static constexpr std::string_view kStops = "\"#$&'()+,/:;<=>?[\\]`{|}";
    // The range test comes first because the cast is meant for ASCII only; any other character
    // belongs to a name unless it is white space.
    if (c < 0x80 && kStops.find(static_cast<char>(c)) != std::string_view::npos) return false;
    return !text::IsWhiteSpace(c);
}

std::optional<std::string_view> KameletNameAt(std::string_view t, std::size_t p) {
    std::size_t end = p;
    while (end < t.size()) {
        std::size_t at = end;
        // Decodes on the copy `at`, so `end` stays before the character that stops the name:
        // my-sink/a?b=c gives my-sink.
        if (!IsKameletNameChar(text::NextCodePoint(t, at))) break;
        end = at;
    }
    if (end == p) return std::nullopt;
    return t.substr(p, end - p);
}

std::optional<std::string_view> CamelValueName(std::string_view t, std::size_t p) {
    p = CamelSourceText::SkipBlanks(t, p);
    // Only the opening quote needs skipping; the closing one stops KameletNameAt.
    if (p < t.size() && (t[p] == '"' || t[p] == '\'')) ++p;
    return KameletNameAt(t, p);
}

// kamelet: {name: x, ...}: the name member of the flow mapping that starts at p.
std::optional<std::string_view> CamelFlowName(std::string_view t, std::size_t p) {
    int depth = 0;
    std::size_t q = p;
    while (q < t.size()) {
        char c = t[q];
        // Quoted text is jumped over whole, so a brace or comma inside it isn't taken for
        // structure. A quote that never closes gives no name.
        if (c == '"' || c == '\'') {
            std::size_t end = t.find(c, q + 1);
            if (end == std::string_view::npos) return std::nullopt;
            q = end + 1;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            // The mapping that starts at p closes here without a name member.
            if (depth == 1) return std::nullopt;
            --depth;
        } else if (depth == 1 && t.compare(q, 4, "name") == 0) {
            // Only a whole key at depth 1 counts: "rename" fails on the 'e' before it, "names" on
            // the 's' where ':' should follow. {parameters: {name: a}, name: b} gives b.
            auto before = CamelSourceText::PreviousVisible(t, q);
            if (before == U',' || before == U'{') {
                std::size_t colon = CamelSourceText::SkipBlanks(t, q + 4);
                if (colon < t.size() && t[colon] == ':') return CamelValueName(t, colon + 1);
            }
        }
        ++q;
    }
    return std::nullopt;
}

// kamelet: at the end of its line: the name: line of the block below it.
std::optional<std::string_view> CamelBlockName(std::string_view t, std::size_t i) {
    std::size_t lineBreak = t.rfind('\n', i);
    std::size_t lineStart = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
    // Counted in code points, since the text before the key may hold more than ASCII, while the
    // indents compared with it are plain spaces. For "- kamelet:" at the line start it is 2.
    const std::size_t column = text::CodePointCount(t.substr(lineStart, i - lineStart));
    std::size_t pos = t.find('\n', i);
    std::size_t childIndent = std::string_view::npos;
    while (pos != std::string_view::npos && pos < t.size()) {
        ++pos;
        std::size_t lineEnd = t.find('\n', pos);
        std::string_view line = t.substr(pos, (lineEnd == std::string_view::npos ? t.size() : lineEnd) - pos);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t indent = line.find_first_not_of(' ');
        // Blank and comment lines say nothing about nesting, so they neither end the block nor set
        // childIndent.
        bool passed = indent == std::string_view::npos || line[indent] == '#' || line.find_first_not_of(" \t") == std::string_view::npos;
        if (!passed) {
            if (indent <= column) return std::nullopt;
            // The first child line sets the members' indent, so a name: deeper down, such as one
            // under parameters:, isn't taken.
            if (childIndent == std::string_view::npos) childIndent = indent;
            if (indent == childIndent && line.substr(indent).starts_with("name:")) {
                return CamelValueName(t, pos + indent + 5);
            }
        }
        pos = lineEnd;
    }
    return std::nullopt;
}

// Tells three YAML shapes apart by what follows the colon: a line end or comment means a block
// below, '{' a flow mapping, anything else the name itself.
std::optional<std::string_view> CamelStepReference(std::string_view t, std::size_t i) {
    std::size_t p = CamelSourceText::SkipBlanks(t, i + 8);
    if (p >= t.size() || t[p] == '\n' || t[p] == '\r' || t[p] == '#') return CamelBlockName(t, i);
    if (t[p] == '{') return CamelFlowName(t, p);
    return CamelValueName(t, p);
}

// .kamelet("name") in Java.
std::optional<std::string_view> CamelJavaStepReference(std::string_view t, std::size_t i) {
    if (i > 0 && CamelSourceText::IsIdentifierChar(t[i - 1]) && t[i - 1] != '.') return std::nullopt;
    if (CamelSourceText::PreviousVisible(t, i) != U'.') return std::nullopt;
    std::size_t p = CamelSourceText::SkipWhitespace(t, i + 7);
    if (p >= t.size() || t[p] != '(') return std::nullopt;
    p = CamelSourceText::SkipWhitespace(t, p + 1);
    // Only a string literal shows the name; a variable or constant as the argument gives none.
    if (p >= t.size() || t[p] != '"') return std::nullopt;
    return KameletNameAt(t, p + 1);
}

std::optional<std::string_view> CamelReferenceAt(std::string_view t, std::size_t i) {
    std::size_t after = i + 7;
    if (after < t.size() && t[after] == ':') {
        // The tail of a longer word is neither the kamelet scheme nor the step key.
        if (i > 0 && CamelSourceText::IsIdentifierChar(t[i - 1])) return std::nullopt;
        // The URI form comes first: kamelet:my-sink has its name right after the colon. In
        // "kamelet: my-sink" a blank stands there, which gives no name, so the step reader takes
        // over.
        if (auto name = KameletNameAt(t, after + 1)) return name;
        return CamelStepReference(t, i);
    }
    return CamelJavaStepReference(t, i);
}

}  // namespace

std::span<const std::string_view> PlaceholderGrammar::FunctionPrefixes() {
    return kFunctionPrefixes;
}

// `name` stays unset both for a function and on failure, so callers that collect names test the
// result and `name`. In ?host:local the '?' goes, host is the candidate and the default local is
// dropped. env:HOME returns true without a name, but env without a colon is checked as a plain
// name.
bool PlaceholderGrammar::TryRead(std::string_view inner, std::optional<std::string_view>& name) {
    name.reset();
    if (inner.starts_with('?')) inner.remove_prefix(1);
    std::size_t colon = inner.find(':');
    std::string_view candidate = inner.substr(0, colon);
    if (colon != std::string_view::npos &&
        std::find(kFunctionPrefixes.begin(), kFunctionPrefixes.end(), candidate) != kFunctionPrefixes.end()) {
        return true;
    }
    if (!ContractPatterns::IsName(candidate)) return false;
    name = candidate;
    return true;
}

std::vector<std::string> PlaceholderGrammar::PlaceholdersOf(std::span<const File> files) {
    std::vector<std::string> names;
    for (const File& file : files) {
        if (file.Text.empty()) continue;
        const bool java = CamelSourceText::IsJava(file.Path);
        std::vector<std::int32_t> literals;
        std::string camel;
        if (java) {
            literals.resize(file.Text.size());
            camel = CamelSourceText::JavaStrings(file.Text, literals);
        } else {
            camel = CamelSourceText::CamelText(file.Path, file.Text);
        }
        // Taken per file: a parameter hides a placeholder of the same name only in the file that
        // declares it.
        auto parameters = TemplateParameters(file.Path, file.Text, camel);
        ForEachPair(camel, [&](std::size_t open, std::size_t close) {
            // Both ends must carry the same literal number, so a "{{" in one Java string and a
            // "}}" in another make no placeholder.
            if (java && literals[open] != literals[close]) return;
            std::optional<std::string_view> name;
            if (TryRead(Inner(camel, open, close), name) && name && !parameters.contains(*name)) {
                names.emplace_back(*name);
            }
        });
    }
    SortDistinct(names);
    return names;
}

std::set<std::string, std::less<>> PlaceholderGrammar::TemplateParameters(std::string_view path,
                                                                          std::string_view text,
                                                                          std::string_view camelText) {
    std::set<std::string, std::less<>> names;
    auto collect = [&](const text::Regex& pattern, std::string_view subject) {
        for (const auto& match : pattern.FindAll(subject)) {
            if (auto name = match.Group("name")) names.emplace(*name);
        }
    };
    if (CamelSourceText::IsJava(path)) {
        // Java is matched against its code without comments, because PlaceholdersOf passes only
        // the result of JavaStrings as camelText.
        std::string code = CamelSourceText::JavaWithoutComments(text);
        collect(ContractPatterns::JavaTemplateParameter(), code);
    } else if (CamelSourceText::IsXml(path)) {
        collect(ContractPatterns::XmlTemplateParameter(), camelText);
    } else if (CamelSourceText::IsYaml(path)) {
        names = YamlTemplateParameters(camelText);
    }
    return names;
}

std::vector<std::string> PlaceholderGrammar::PropertyReferencesOf(std::span<const File> files) {
    std::vector<std::string> names;
    auto addIfName = [&](std::optional<std::string_view> name) {
        if (name && ContractPatterns::IsName(*name)) names.emplace_back(*name);
    };
    for (const File& file : files) {
        if (file.Text.empty()) continue;
        std::string camel = CamelSourceText::CamelText(file.Path, file.Text);
        for (const auto& match : ContractPatterns::SimplePropertyFunction().FindAll(camel)) {
            std::string_view reference = match.Group("reference").value_or("");
            // The '!' negates the check and isn't part of the name.
            if (match.Group("function") == "propertiesExist") {
                while (reference.starts_with('!')) reference.remove_prefix(1);
            }
            std::optional<std::string_view> name;
            // TryRead also takes off a '?' and a default, whereas addIfName accepts a text only
            // when the whole of it is a name.
            if (TryRead(reference, name) && name) names.emplace_back(*name);
        }
        if (!CamelSourceText::IsJava(file.Path)) continue;
        std::string code = CamelSourceText::JavaWithoutComments(file.Text);
        for (const auto& match : ContractPatterns::ResolvePropertyCall().FindAll(code)) {
            addIfName(match.Group("literal"));
        }
        for (const auto& match : ContractPatterns::PropertyInjectAnnotation().FindAll(code)) {
            auto name = PropertyInjectName(match.Group("arguments").value_or(""));
            if (name) addIfName(std::string_view(*name));
        }
    }
    SortDistinct(names);
    return names;
}

// None when the arguments don't match or the name group is absent. The result is a copy, so it
// doesn't depend on `arguments`.
std::optional<std::string> PlaceholderGrammar::PropertyInjectName(std::string_view arguments) {
    auto match = ContractPatterns::PropertyInjectValue().Find(arguments);
    if (!match) return std::nullopt;
    auto name = match->Group("name");
    if (!name) return std::nullopt;
    return std::string(*name);
}

std::vector<std::string> PlaceholderGrammar::KameletReferencesOf(std::span<const File> files) {
    std::vector<std::string> names;
    for (const File& file : files) {
        if (file.Text.empty()) continue;
        std::string t = CamelSourceText::IsJava(file.Path) ? CamelSourceText::JavaWithoutComments(file.Text)
                                                           : CamelSourceText::CamelText(file.Path, file.Text);
        for (std::size_t i = t.find("kamelet"); i != std::string_view::npos; i = t.find("kamelet", i + 7)) {
            auto name = CamelReferenceAt(t, i);
            // source and sink are a kamelet's own endpoints, not kamelets.
            if (name && *name != "source" && *name != "sink") names.emplace_back(*name);
        }
    }
    SortDistinct(names);
    return names;
}

std::vector<std::string> PlaceholderGrammar::Placeholders(std::span<const std::string_view> texts) {
    std::vector<std::string> names;
    for (std::string_view text : texts) {
        // Unlike in PlaceholdersOf, template parameters stay in the result.
        ForEachPair(text, [&](std::size_t open, std::size_t close) {
            std::optional<std::string_view> name;
            if (TryRead(Inner(text, open, close), name) && name) names.emplace_back(*name);
        });
    }
    SortDistinct(names);
    return names;
}

std::vector<PlaceholderFinding> PlaceholderGrammar::Classify(std::string_view path, std::string_view text,
                                                             std::span<const std::string> declared,
                                                             std::span<const std::string> defined) {
    std::vector<PlaceholderFinding> findings;
    if (text.empty() || !(CamelSourceText::IsYaml(path) || CamelSourceText::IsXml(path))) return findings;
    // Offsets found in `camel` are used on `text` below, so CamelText has to keep every character
    // at its offset.
    std::string camel = CamelSourceText::CamelText(path, text);

    // Built on the first placeholder that needs it: most files never get that far.
    std::optional<std::unordered_set<std::string_view>> known;
    auto isKnown = [&](std::string_view name) {
        if (!known) {
            // The set holds views into the strings of `declared` and `defined`, which outlive it.
            known.emplace(declared.begin(), declared.end());
            known->insert(defined.begin(), defined.end());
        }
        return known->contains(name);
    };

    std::int32_t line = 1;
    std::size_t counted = 0;
    ForEachPair(camel, [&](std::size_t open, std::size_t close) {
        // Counts only the line feeds since the previous pair, which works because ForEachPair goes
        // forward. In "a: 1", a line feed and "b: {{}}", the "{{" is at 8 with one line feed
        // before it, so `line` is 2.
        line += static_cast<std::int32_t>(std::count(text.begin() + counted, text.begin() + open, '\n'));
        counted = open;
        std::string_view inner = Inner(camel, open, close);
        std::optional<std::string_view> name;
        if (TryRead(inner, name)) return;

        std::string raw(text.substr(open, close + 2 - open));
        std::string where = "'" + raw + "' in '" + std::string(path) + "' line " + std::to_string(line);
        if (inner.empty()) {
            findings.push_back({line, raw, true, where + " is empty. Write a name between the braces."});
            return;
        }
        // Comes before the space check, so a text that is known exactly as written passes even
        // with spaces around it.
        if (inner.starts_with('?') || inner.find(':') != std::string_view::npos || isKnown(inner)) return;
        std::string innerText(inner);
        if (text::Trim(inner).size() != inner.size()) {
            findings.push_back({line, raw, true,
                                where + " has spaces around '" + innerText +
                                    "'. Remove the spaces between the braces and the name."});
            return;
        }
        // Only a warning: {{my name}} gets here because its space is inside, while {{ name }} was
        // refused above.
        findings.push_back({line, raw, false,
                            where + " refers to '" + innerText +
                                "', which can't be a variable or secret name, so only a properties file of "
                                "the integration can give it a value. Without one, Camel fails at start with "
                                "'Property with key [" +
                                innerText + "] not found'."});
    });
    return findings;
}

// Builds the text only; it doesn't check the name.
std::string PlaceholderGrammar::NameRefusal(std::string_view name) {
    return "'" + std::string(name) +
           "' isn't a variable or secret name the platform can use. A variable or secret name can use only "
           "letters (A-Z, a-z), digits, '.', '_' and '-'. It must start with a letter or digit and have at "
           "most 200 characters.";
}

}  // namespace duvran::contracts
