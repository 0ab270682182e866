/*
 * Turns a parsed integration.yaml into the document the hub receives, or changes its version in
 * the original text. Both paths start at Written, which finds the mapping that holds the fields
 * and keeps the parsed stream alive beside it. Document then re-emits the known fields through a
 * YAML emitter in a fixed order, while WithVersion uses only the version node's offsets and
 * splices the text. A YamlError from loading passes through both.
 */
#include "cli/documents/Declarations.h"

#include <algorithm>

#include "cli/base/Yaml.h"
#include "cli/documents/IntegrationSource.h"
#include "platform/yaml/YamlEmitter.h"

namespace duvran::cli {

namespace {

// A node as written: styles, flow and tags kept, aliases written out, no anchors.
void Copy(yaml::Emitter& emitter, const yaml::Document& document, yaml::NodeId id) {
    // Aliases are resolved and anchors dropped because only some fields are copied: an alias may
    // point at an anchor under a field that is left out.
    id = document.Followed(id);
    const yaml::Node& node = document[id];
    switch (node.kind) {
        case yaml::NodeKind::Scalar:
            emitter.Scalar(node.value, node.style, node.tag);
            return;
        case yaml::NodeKind::Sequence:
            emitter.SequenceStart(node.flow, {}, node.tag);
            for (yaml::NodeId item : document.Items(id)) Copy(emitter, document, item);
            emitter.SequenceEnd();
            return;
        case yaml::NodeKind::Mapping:
            emitter.MappingStart(node.flow, {}, node.tag);
            for (std::size_t index = 0; index < document.PairCount(id); ++index) {
                const yaml::Pair pair = document.PairAt(id, index);
                Copy(emitter, document, pair.key);
                Copy(emitter, document, pair.value);
            }
            emitter.MappingEnd();
            return;
        case yaml::NodeKind::Alias:
            break;
    }
    emitter.Scalar("", yaml::ScalarStyle::Plain);  // an alias left without its node reads as null
}

void Plain(yaml::Emitter& emitter, std::string_view text) {
    emitter.Scalar(text, yaml::ScalarStyle::Plain);
}
// Double quotes keep the value a string when it is read back: a plain 1.10 would be a number, a
// plain true a boolean.
void Quoted(yaml::Emitter& emitter, std::string_view text) {
    emitter.Scalar(text, yaml::ScalarStyle::DoubleQuoted);
}

// Puts a CR before every LF, so the input must have bare LF line ends; CR LF would become CR CR
// LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

}  // namespace

bool Declarations::IsDeclaration(std::string_view key) {
    return std::find(Keys.begin(), Keys.end(), key) != Keys.end();
}

std::optional<DeclaredFields> Declarations::Written(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    DeclaredFields fields{Yaml::Load(*text, yaml::LoadLimits::ForFiles())};
    if (fields.Stream.empty()) return std::nullopt;
    const yaml::Document& document = fields.Document();
    const yaml::NodeId root = document.Root();
    if (root == yaml::kNoNode || !document[root].IsMapping()) return std::nullopt;
    // Only a scalar kind of exactly "integration" selects the spec shape; a missing or different
    // kind leaves the root as the mapping. With the spec shape, a spec that is absent or isn't a
    // mapping gives none instead of falling back to the root.
    const yaml::NodeId kind = document.Member(root, "kind");
    if (kind != yaml::kNoNode && document[document.Followed(kind)].IsScalar() &&
        document[document.Followed(kind)].value == "integration") {
        const yaml::NodeId spec = document.Member(root, "spec");
        if (spec == yaml::kNoNode || !document[document.Followed(spec)].IsMapping()) return std::nullopt;
        fields.Mapping = document.Followed(spec);
    } else {
        fields.Mapping = root;
    }
    return fields;
}

std::string Declarations::Document(const IntegrationSource& directory, std::string_view project,
                                   std::optional<std::string_view> version) {
    const std::optional<DeclaredFields> fields = Written(directory.ManifestText);
    // An empty version counts as none given, so the declared one is kept.
    const bool newVersion = version && !version->empty();

    yaml::Emitter emitter(yaml::EmitterSettings{.indent = 2, .width = -1});
    emitter.StreamStart();
    emitter.DocumentStart(true);
    emitter.MappingStart();
    Plain(emitter, "apiVersion");
    Plain(emitter, "duvran/v1");
    Plain(emitter, "kind");
    Plain(emitter, "integration");
    Plain(emitter, "metadata");
    emitter.MappingStart();
    Plain(emitter, "name");
    Quoted(emitter, directory.Name);
    Plain(emitter, "project");
    Quoted(emitter, project);
    emitter.MappingEnd();
    Plain(emitter, "spec");
    emitter.MappingStart();
    bool versionWritten = false;
    if (fields) {
        const yaml::Document& document = fields->Document();
        // Looping over Keys, not over the written pairs, fixes the order and drops fields that
        // aren't listed.
        for (std::string_view key : Keys) {
            const yaml::NodeId value = document.Member(fields->Mapping, key);
            if (value == yaml::kNoNode) continue;
            Plain(emitter, key);
            if (key == "version" && newVersion) {
                Quoted(emitter, *version);
                versionWritten = true;
            } else {
                Copy(emitter, document, value);
            }
        }
    }
    // Reached when the manifest is absent or declares no version: the given one then comes last in
    // the spec.
    if (newVersion && !versionWritten) {
        Plain(emitter, "version");
        Quoted(emitter, *version);
    }
    emitter.MappingEnd();
    emitter.MappingEnd();
    emitter.DocumentEnd(false);
    emitter.StreamEnd();
    return WithCrLf(emitter.Text());
}

std::optional<std::string> Declarations::WithVersion(std::string_view text, std::string_view version) {
    const std::optional<DeclaredFields> fields = Written(text);
    if (!fields) return std::nullopt;
    const yaml::Document& document = fields->Document();
    const yaml::NodeId value = document.Member(fields->Mapping, "version");
    if (value == yaml::kNoNode) return std::nullopt;
    // The node isn't followed, so an alias fails the scalar test: its text lives elsewhere, and
    // other fields may share it.
    const yaml::Node& node = document[value];
    if (!node.IsScalar() || !node.anchor.empty() || node.start.line != node.end.line) return std::nullopt;
    std::string_view quote;
    switch (node.style) {
        case yaml::ScalarStyle::Plain:
            break;
        case yaml::ScalarStyle::SingleQuoted:
            quote = "'";
            break;
        case yaml::ScalarStyle::DoubleQuoted:
            quote = "\"";
            break;
        case yaml::ScalarStyle::Literal:
        case yaml::ScalarStyle::Folded:
            return std::nullopt;
    }
    // The offsets span the value with its quotes, hence the quotes are written again: with 1.3.0,
    // version: '1.2.0' # note becomes version: '1.3.0' # note.
    std::string out;
    out.reserve(text.size() + version.size());
    out.append(text.substr(0, node.start.offset)).append(quote).append(version).append(quote);
    out.append(text.substr(node.end.offset));
    return out;
}

}  // namespace duvran::cli
