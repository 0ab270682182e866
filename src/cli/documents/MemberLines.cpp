/*
 * Turns a parsed YAML tree into a map from pointer path to line. The text entry points load or
 * pick a document and hand its starting node to Of, which starts the recursive walk with an empty
 * path. Text that can't be used gives an empty map rather than an error, so a caller must be ready
 * to find no line.
 */
#include "cli/documents/MemberLines.h"

#include "cli/base/Yaml.h"
#include "cli/documents/Declarations.h"

namespace duvran::cli {

namespace {

// Duplicate keys are let through here: the first occurrence keeps its line.
yaml::LoadLimits Limits() {
    yaml::LoadLimits limits = yaml::LoadLimits::ForFiles();
    limits.refuseDuplicateKeys = false;
    return limits;
}

// One walk with one path, grown and cut back in place, so a member costs no allocation of its own
// beyond its map entry.
void Walk(const yaml::Document& document, yaml::NodeId id, std::string& path, MemberLines::Map& lines) {
    const yaml::Node& node = document[id];
    if (node.IsMapping()) {
        const std::size_t pairs = document.PairCount(id);
        for (std::size_t index = 0; index < pairs; ++index) {
            const yaml::Pair pair = document.PairAt(id, index);
            const yaml::Node& key = document[pair.key];
            // A list or mapping used as a key has no pointer form, so the pair is left out
            // together with all below its value.
            if (!key.IsScalar()) continue;
            const std::size_t kept = path.size();
            MemberLines::AppendMember(path, key.value);
            // try_emplace leaves an earlier entry alone. The value of a repeated key is still
            // walked, so members that only the later occurrence has get their lines too.
            lines.try_emplace(path, key.start.line);
            Walk(document, pair.value, path, lines);
            // Cuts off this member's part, and so must follow the recursion; otherwise the next
            // sibling would be filed beneath this one.
            path.resize(kept);
        }
    } else if (node.IsSequence()) {
        std::size_t index = 0;
        for (yaml::NodeId item : document.Items(id)) {
            const std::size_t kept = path.size();
            MemberLines::AppendElement(path, index++);
            lines.try_emplace(path, document[item].start.line);
            Walk(document, item, path, lines);
            path.resize(kept);
        }
    }
}

}  // namespace

MemberLines::Map MemberLines::OfDocument(std::string_view text) {
    yaml::LoadResult loaded = yaml::Load(text, Limits());
    if (!loaded.Ok() || loaded.documents.empty()) return {};
    const yaml::Document& document = loaded.documents.front();
    if (document.Root() == yaml::kNoNode) return {};
    return Of(document, document.Root());
}

MemberLines::Map MemberLines::OfManifest(std::string_view text) {
    try {
        const std::optional<DeclaredFields> fields = Declarations::Written(text);
        if (!fields) return {};
        // Mapping is a node id within this same Document(), so the two must be passed together.
        return Of(fields->Document(), fields->Mapping);
    } catch (const YamlError&) {
        return {};
    }
}

MemberLines::Map MemberLines::Of(const yaml::Document& document, yaml::NodeId node) {
    Map lines;
    if (node == yaml::kNoNode) return lines;
    std::string path;
    Walk(document, node, path, lines);
    return lines;
}

std::string MemberLines::Member(std::string_view path, std::string_view key) {
    std::string out(path);
    AppendMember(out, key);
    return out;
}

std::string MemberLines::Element(std::string_view path, std::size_t index) {
    std::string out(path);
    AppendElement(out, index);
    return out;
}

void MemberLines::AppendMember(std::string& path, std::string_view key) {
    path.push_back('/');
    // Escaping in one pass keeps the "~" of an escape just written from being escaped again: key
    // "a/b~c" appends "/a~1b~0c".
    for (char c : key) {
        if (c == '~') {
            path.append("~0");
        } else if (c == '/') {
            path.append("~1");
        } else {
            path.push_back(c);
        }
    }
}

void MemberLines::AppendElement(std::string& path, std::size_t index) {
    path.push_back('/');
    path.append(std::to_string(index));
}

}  // namespace duvran::cli
