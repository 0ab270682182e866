/*
 * Loads YAML text into node documents and converts those into JSON values. Load is the throwing
 * gate to the yaml library, and Converted is the recursion beneath the conversions, with ToJson as
 * its public form. Document first looks up the resource's kind, which decides where scalars stay
 * text; ParseOne and Read convert without one. Faults travel as YamlError with the node's or
 * reader's marks until a caller that knows the file adds the place: ParseLocal attaches it to the
 * same error, while ParseDocuments and ParseFile replace the error with a Refusal.
 */
#include "cli/base/Yaml.h"

#include <algorithm>
#include <cmath>

#include "cli/base/Cancellation.h"
#include "contracts/collector/CollectorAliasScope.h"
#include "contracts/grammars/DocumentScalars.h"
#include "contracts/sources/ProxyTextPositions.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::DocumentScalars;
using contracts::ScalarValue;

json::Value JsonOf(const ScalarValue& value, std::string_view written) {
    switch (value.kind) {
        case ScalarValue::Kind::Null:
            return json::Value::Null();
        case ScalarValue::Kind::Bool:
            return json::Value::Boolean(value.boolean);
        case ScalarValue::Kind::Integer:
            return json::Value::Number(value.integer);
        case ScalarValue::Kind::Float:
            // A number beyond the double range keeps its text: JSON can hold it, a double cannot.
            if (!std::isfinite(value.floating)) return json::Value::Number(std::string(written));
            return json::Value::Number(*value.JsonText());
        case ScalarValue::Kind::Number:
            return json::Value::Number(value.text);
        case ScalarValue::Kind::Text:
            break;
    }
    return json::Value::String(value.text);
}

// The node's own marks go into the error, so LineOf can later point at the offending node.
[[noreturn]] void Refuse(const yaml::Node& node, std::string_view message) {
    throw YamlError(yaml::Error{node.start, node.end, std::string(message), false});
}

// The node itself, or the node an alias stands for.
const yaml::Node& Resolved(const yaml::Document& document, yaml::NodeId& id) {
    // The caller's id is updated too, because callers go on to use it for Items or PairCount,
    // which must see the target and not the alias.
    id = document.Followed(id);
    const yaml::Node& node = document[id];
    if (node.IsAlias()) Refuse(node, Yaml::kAliasHereMessage);
    return node;
}

// Each pair of the mapping in order, its key's text and its value; the key must be a scalar.
template <class Convert>
json::Value ToObject(const yaml::Document& document, yaml::NodeId mapping, Convert&& convert) {
    json::Value::Object object;
    const std::size_t pairs = document.PairCount(mapping);
    object.Reserve(pairs);
    for (std::size_t index = 0; index < pairs; ++index) {
        auto [key, value] = document.PairAt(mapping, index);
        const yaml::Node& keyNode = Resolved(document, key);
        // A JSON member name is text, so a list or mapping can't serve as a key. A scalar key is
        // used as written and never typed: 'true: x' gives the member "true".
        if (!keyNode.IsScalar()) Refuse(keyNode, yaml::kNonScalarKeyMessage);
        object.Set(std::string(keyNode.value), convert(keyNode.value, value));
    }
    return json::Value(std::move(object));
}

// A node as Yaml::ToJson turns it, with the stop looked at before each item of a list: the list of
// a long file is where the time goes.
json::Value Converted(const yaml::Document& document, yaml::NodeId id, bool forceText,
                      std::optional<std::string_view> kind, Yaml::MemberPath& path,
                      const std::stop_token& stop) {
    const yaml::Node& node = Resolved(document, id);
    switch (node.kind) {
        case yaml::NodeKind::Scalar: {
            // The text rule applies when the caller forces it or when the kind and the path so far
            // say so. Without a kind the path is not consulted.
            const bool holdsText =
                forceText || (kind && contracts::ProxyTextPositions::HoldsText(*kind, path));
            return JsonOf(DocumentScalars::Read(node.value, node.IsPlain(), holdsText, Yaml::TagOf(node)),
                          node.value);
        }
        case yaml::NodeKind::Sequence: {
            json::Value::Array items;
            const auto children = document.Items(id);
            items.reserve(children.size());
            // One empty entry stands for whichever item is being converted, so an item of 'spec:
            // {hosts: [a]}' is seen at spec, hosts, none. An exception skips the pop, so a path
            // can't be reused after a failure.
            path.emplace_back();
            for (yaml::NodeId item : children) {
                ThrowIfCancelled(stop);
                items.push_back(Converted(document, item, false, kind, path, stop));
            }
            path.pop_back();
            return json::Value(std::move(items));
        }
        case yaml::NodeKind::Mapping: {
            path.emplace_back();
            json::Value object = ToObject(document, id, [&](std::string_view key, yaml::NodeId value) {
                // Each key overwrites this level's single slot. That works because deeper levels
                // pop what they pushed before the next key is reached. The slot is a view of the
                // key's text, so the document must outlive the path.
                path.back() = key;
                return Converted(document, value, false, kind, path, stop);
            });
            path.pop_back();
            return object;
        }
        case yaml::NodeKind::Alias:
            break;
    }
    // Resolved has already refused a leftover alias, so this mainly closes the function for the
    // compiler: Refuse does not return.
    Refuse(node, Yaml::kAliasHereMessage);
}

}  // namespace

std::vector<yaml::Document> Yaml::Load(std::string_view text, const yaml::LoadLimits& limits) {
    yaml::LoadResult loaded = yaml::Load(text, limits);
    if (!loaded.Ok()) {
        // A stopped load also comes back as not Ok, so the stop is looked at first; otherwise a
        // cancelled run would be reported as faulty YAML.
        ThrowIfCancelled(limits.stop);
        throw YamlError(std::move(*loaded.error));
    }
    // The move is needed because a member of a local is not moved implicitly on return; without it
    // the documents would be copied.
    return std::move(loaded.documents);
}

std::vector<json::Value> Yaml::ParseDocuments(std::string_view file, std::string_view text, int linesBefore,
                                              std::stop_token stop) {
    try {
        // Declared before the limits that receive its address, and alive until the conversion is
        // over. Each call starts with a fresh scope.
        contracts::CollectorAliasScope scope;
        auto limits = yaml::LoadLimits::ForDocuments(&scope);
        limits.stop = stop;
        const auto stream = Load(text, limits);
        std::vector<json::Value> values;
        values.reserve(stream.size());
        // Converting inside the try lets a bad key or alias found only now become the file's
        // refusal, just like a load error.
        for (const auto& document : stream) values.push_back(Document(document));
        return values;
    } catch (const YamlError& failure) {
        throw Refusal(file, text, linesBefore, failure.Error());
    }
}

std::optional<json::Value> Yaml::ParseOne(std::string_view text, std::stop_token stop) {
    auto limits = yaml::LoadLimits::ForFiles();
    limits.stop = stop;
    const auto stream = Load(text, limits);
    // The whole stream has been loaded by now, so a fault in a later document fails the call even
    // though only the first is returned.
    if (stream.empty()) return std::nullopt;
    MemberPath path;
    return Converted(stream.front(), stream.front().Root(), false, std::nullopt, path, stop);
}

std::optional<json::Value> Yaml::ParseLocal(const std::string& path, std::string_view text,
                                            std::stop_token stop) {
    try {
        return ParseOne(text, stop);
    } catch (YamlError& failure) {
        // Caught by non-const reference so that the bare throw below passes on this same object
        // with its place set.
        failure.Locate({path, LineOf(failure.Error(), text)});
        throw;
    }
}

std::optional<json::Value> Yaml::ParseFile(std::string_view file, std::string_view text, int linesBefore) {
    try {
        return ParseOne(text);
    } catch (const YamlError& failure) {
        throw Refusal(file, text, linesBefore, failure.Error());
    }
}

int Yaml::DocumentCount(std::string_view text) {
    // Calls the library directly and not Load above, so a syntax error or an exceeded limit gives
    // 1 and is not thrown.
    yaml::LoadResult loaded = yaml::Load(text, yaml::LoadLimits::ForFiles());
    return loaded.Ok() ? static_cast<int>(loaded.documents.size()) : 1;
}

std::vector<json::Value> Yaml::Read(const std::vector<yaml::Document>& stream) {
    std::vector<json::Value> values;
    values.reserve(stream.size());
    MemberPath path;
    for (const auto& document : stream)
        values.push_back(ToJson(document, document.Root(), false, std::nullopt, path));
    return values;
}

json::Value Yaml::Document(const yaml::Document& document) {
    MemberPath path;
    yaml::NodeId root = document.Root();
    const yaml::Node& top = Resolved(document, root);
    const yaml::NodeId kindNode = top.IsMapping() ? document.Member(root, "kind") : yaml::kNoNode;
    // The missing-node test must come first, since the id is then used as an index. A root that is
    // no mapping, or whose kind is absent or not a scalar, is converted without a kind.
    if (kindNode == yaml::kNoNode || !document[document.Followed(kindNode)].IsScalar()) {
        return ToJson(document, root, false, std::nullopt, path);
    }
    const std::string_view kind = document[document.Followed(kindNode)].value;
    return ToObject(document, root, [&](std::string_view key, yaml::NodeId value) {
        yaml::NodeId followed = document.Followed(value);
        if (document[followed].IsMapping() && DocumentScalars::HoldsText(kind, key)) {
            // Only the direct members are forced to text. With {a: 1, b: {c: 2}} under such a key
            // the result is {"a": "1", "b": {"c": 2}}, because Converted does not hand forceText
            // down. Following the alias first gives an aliased mapping the same treatment.
            return ToObject(document, followed, [&](std::string_view, yaml::NodeId member) {
                MemberPath none;
                return ToJson(document, member, true, std::nullopt, none);
            });
        }
        // Restarts the path at this top-level key, so positions are matched from the document's
        // top.
        path.assign(1, key);
        return ToJson(document, value, false, kind, path);
    });
}

json::Value Yaml::ToJson(const yaml::Document& document, yaml::NodeId id, bool forceText,
                         std::optional<std::string_view> kind, MemberPath& path) {
    return Converted(document, id, forceText, kind, path, {});
}

std::optional<std::string_view> Yaml::TagOf(const yaml::Node& scalar) {
    if (scalar.tag.empty()) return std::nullopt;
    return scalar.tag;
}

std::optional<yaml::Error> Yaml::SyntaxError(std::string_view text) {
    return yaml::FirstSyntaxError(text);
}

Yaml::Problem Yaml::SyntaxProblem(std::string_view text) {
    auto error = SyntaxError(text);
    if (!error) return {};
    return {true, Detail(*error), LineOf(*error, text)};
}

int Yaml::LineOf(const yaml::Error& error, std::string_view text) {
    int lines = 1;
    int line = 0;
    for (std::size_t start = 0; start <= text.size();) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (!text::Trim(text.substr(start, end - start)).empty()) lines = line;
        start = end + 1;
    }
    return std::clamp(static_cast<int>(error.start.line), 1, lines);
}

std::string Yaml::Detail(const yaml::Error& error) {
    // The reader's messages carry no position of their own: the marks say where.
    return error.message;
}

CliException Yaml::Refusal(std::string_view file, std::string_view text, int linesBefore,
                           const yaml::Error& error) {
    const auto slash = file.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return CliException(CliError(ExitCodes::kBadInput, "'" + std::string(name) +
                                                           "' can't be read as YAML at line " +
                                                           std::to_string(LineOf(error, text) + linesBefore) +
                                                           ": " + Detail(error) + " Fix the file."));
}

}  // namespace duvran::cli
