/*
 * Compiles the JSON schemas of document kinds into linked nodes and walks parsed documents against
 * them, giving findings with line numbers. Parse builds a Compiled set once, shared and constant
 * afterwards. A Walk then goes through the value and the nodes side by side and gathers Fault
 * records, which hold paths but no finished message. Check and CheckManifest drop the faults that
 * the spec checks word themselves, and only when some remain do they build the map from pointers
 * to lines and let Refused word each one. Only part of JSON Schema takes effect: type, two known
 * patterns, properties, additionalProperties, required and items.
 */
#include "cli/documents/DocumentSchemas.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_map>
#include <utility>

#include "cli/base/CliError.h"
#include "cli/documents/SchemasResource.h"
#include "cli/documents/ValueRefusals.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Numbers.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

// A schema is turned once into these nodes, so that a check looks nothing up by keyword and
// builds no text until it finds a fault.
namespace schemas_detail {

enum class Pattern : std::uint8_t { None, Duration, Size };

// What "type" allows, as the checker reads it.
struct TypeRule {
    // False means that anything passes: the schema has no usable type, or one of its names isn't
    // in kTypeNames.
    bool checks = false;
    bool object = false;
    bool array = false;
    bool string = false;
    bool numeric = false;
    bool boolean = false;
    // The allowed types as a message says them: ["string", "integer", "null"] gives "text or a
    // whole number". Null adds no words.
    std::string words;

    static TypeRule Of(const json::Value& schema) {
        TypeRule rule;
        if (!schema.IsObject()) return rule;
        const json::Value* type = schema.AsObject().Find("type");
        if (type == nullptr) return rule;
        std::vector<std::string_view> names;
        if (type->IsString()) {
            names.push_back(type->AsString());
        } else if (type->IsArray()) {
            for (const json::Value& entry : type->AsArray())
                names.push_back(entry.IsString() ? std::string_view(entry.AsString()) : std::string_view());
        }
        if (names.empty()) return rule;
        // One unknown name turns the whole rule off, since a partial rule could refuse a value
        // which that name allows.
        for (std::string_view name : names) {
            const auto& known = DocumentSchemas::kTypeNames;
            if (std::find(std::begin(known), std::end(known), name) == std::end(known)) return rule;
        }
        rule.checks = true;
        std::vector<std::string_view> said;
        for (std::string_view name : names) {
            rule.object |= name == "object";
            rule.array |= name == "array";
            rule.string |= name == "string";
            rule.numeric |= name == "integer" || name == "number";
            rule.boolean |= name == "boolean";
            if (name == "null") continue;
            const std::string_view words = DocumentSchemas::KindInWords(name);
            if (std::find(said.begin(), said.end(), words) != said.end()) continue;
            said.push_back(words);
            if (!rule.words.empty()) rule.words += " or ";
            rule.words += words;
        }
        return rule;
    }

    // Gives the words of the expected type when the value doesn't fit. A rule of "null" alone has
    // no words, so it finds no fault with any value.
    std::optional<std::string> Check(const json::Value& value) const {
        if (!checks || Fits(value) || words.empty()) return std::nullopt;
        return words;
    }

    // Looser than JSON Schema: null fits every rule, a string rule also takes numbers and
    // booleans, and a numeric rule takes text that reads as a number, so "8080" fits an integer.
    bool Fits(const json::Value& value) const {
        switch (value.GetKind()) {
            case json::Value::Kind::Undefined:
            case json::Value::Kind::Null:
                return true;
            case json::Value::Kind::Object:
                return object;
            case json::Value::Kind::Array:
                return array;
            case json::Value::Kind::String:
                return string || (numeric && ReadsAsNumber(value.AsString()));
            case json::Value::Kind::Number:
                return numeric || string;
            case json::Value::Kind::Bool:
                return boolean || string;
        }
        return true;
    }

    static bool ReadsAsNumber(std::string_view text) {
        return text::ParseDouble(text::Trim(text)).has_value();
    }
};

struct Node;

// A member the schema declares: its own schema, the schema true, or some other value.
struct Declared {
    std::string name;
    // Null when the member's schema isn't an object. Unless acceptsAll is set, the member is then
    // treated like an undeclared one.
    const Node* schema = nullptr;
    bool acceptsAll = false;
};

struct Node {
    TypeRule type;
    Pattern pattern = Pattern::None;
    std::vector<Declared> declared;
    // "additionalProperties": false refuses undeclared members, a schema checks them, anything
    // else (absent or true) lets them be.
    bool refusesOthers = false;
    // Node pointers here own nothing; they point into Compiled::nodes.
    const Node* others = nullptr;
    std::vector<std::string> required;
    const Node* items = nullptr;

    // Compares with exact case: a name that differs only in case counts as undeclared, which lets
    // Walk suggest the right one.
    const Declared* Find(std::string_view name) const {
        for (const Declared& member : declared) {
            if (member.name == name) return &member;
        }
        return nullptr;
    }
};

}  // namespace schemas_detail

using schemas_detail::Declared;
using schemas_detail::Node;
using schemas_detail::Pattern;

struct DocumentSchemas::Compiled {
    json::Value root;
    // A deque, because Compile holds a reference to its node and hands out pointers while nested
    // calls append more; a vector would move the nodes as it grows.
    std::deque<Node> nodes;
    std::unordered_map<std::string, const Node*> kinds;

    // The schema must be an object, which each caller tests first. Recursion is as deep as the
    // schema, and Parse caps that at 256 levels.
    const Node* Compile(const json::Value& schema) {
        Node& node = nodes.emplace_back();
        const json::Value::Object& members = schema.AsObject();
        node.type = schemas_detail::TypeRule::Of(schema);
        if (const json::Value* pattern = members.Find("pattern"); pattern != nullptr && pattern->IsString()) {
            // Patterns are recognised by their exact text and never run as regular expressions;
            // any other pattern leaves None and isn't checked.
            if (pattern->AsString() == DurationValues::kPattern) node.pattern = Pattern::Duration;
            if (pattern->AsString() == SizeValues::kPattern) node.pattern = Pattern::Size;
        }
        if (const json::Value* properties = members.Find("properties");
            properties != nullptr && properties->IsObject()) {
            node.declared.reserve(properties->AsObject().size());
            for (const auto& [name, member] : properties->AsObject()) {
                Declared declared{name};
                if (member.IsObject()) declared.schema = Compile(member);
                declared.acceptsAll = member.IsBool() && member.AsBool();
                node.declared.push_back(std::move(declared));
            }
        }
        if (const json::Value* others = members.Find("additionalProperties"); others != nullptr) {
            if (others->IsObject()) node.others = Compile(*others);
            node.refusesOthers = others->IsBool() && !others->AsBool();
        }
        if (const json::Value* required = members.Find("required");
            required != nullptr && required->IsArray()) {
            for (const json::Value& entry : required->AsArray()) {
                if (entry.IsString()) node.required.push_back(entry.AsString());
            }
        }
        if (const json::Value* items = members.Find("items"); items != nullptr && items->IsObject())
            node.items = Compile(*items);
        return &node;
    }

    const Node* Kind(std::string_view kind) const {
        auto found = kinds.find(std::string(kind));
        return found == kinds.end() ? nullptr : found->second;
    }

    // The spec schema of kind integration, which a manifest is checked against.
    const Node* ManifestSpec() const {
        const Node* integration = Kind("integration");
        if (integration == nullptr) return nullptr;
        const Declared* spec = integration->Find("spec");
        return spec == nullptr ? nullptr : spec->schema;
    }
};

namespace {

// One check: the dotted parent and the pointer grow and shrink in place as the walk goes down and
// up, and become texts only in a fault.
class Walk {
  public:
    explicit Walk(std::vector<DocumentSchemas::Fault>& faults) : faults_(faults) {}

    // Walks the members of an object or the elements of an array; a scalar has nothing to walk.
    // With top set, missing required members aren't reported and the members' types aren't
    // checked. Member passes top on to metadata alone, so inside spec both checks apply.
    // CheckManifest starts with top unset because it begins at the spec's level.
    void Faults(const json::Value& value, const Node& schema, bool top) {
        if (value.IsArray()) {
            if (schema.items == nullptr) return;
            std::size_t index = 0;
            // Elements are only walked into: an element's own type or pattern isn't tested, so a
            // scalar in a list raises no fault.
            for (const json::Value& element : value.AsArray()) {
                const std::size_t kept = pointer_.size();
                MemberLines::AppendElement(pointer_, index++);
                Faults(element, *schema.items, false);
                pointer_.resize(kept);
            }
            return;
        }
        if (!value.IsObject()) return;
        const json::Value::Object& members = value.AsObject();
        if (!top) {
            for (const std::string& name : schema.required) {
                if (members.Find(name) != nullptr) continue;
                // pointer_ still names the containing object here, so the finding is looked up by
                // the parent's line: the missing field has none.
                DocumentSchemas::Fault& fault = Add(name);
                fault.Missing = true;
            }
        }
        for (const auto& [name, member] : members) {
            const std::size_t kept = pointer_.size();
            MemberLines::AppendMember(pointer_, name);
            Member(name, member, schema, top);
            pointer_.resize(kept);
        }
    }

  private:
    // Picks the schema for a member: its declared one, else that of additionalProperties. With
    // neither, the member is a fault only if the schema refuses others.
    void Member(const std::string& name, const json::Value& value, const Node& schema, bool top) {
        const Declared* declared = schema.Find(name);
        if (declared != nullptr && declared->acceptsAll) return;
        const Node* own = declared == nullptr ? nullptr : declared->schema;
        if (own == nullptr) {
            if (schema.others != nullptr) {
                own = schema.others;
            } else {
                // A schema that declares no members refuses none, even with
                // "additionalProperties": false.
                if (!schema.refusesOthers || schema.declared.empty()) return;
                DocumentSchemas::Fault& fault = Add(name);
                // A match that ignores case becomes the suggestion: Version finds version.
                for (const Declared& candidate : schema.declared) {
                    if (!text::EqualsIgnoreCase(candidate.name, name)) continue;
                    fault.Meant = candidate.name;
                    break;
                }
                return;
            }
        }
        MemberFaults(value, *own, name, top && name == "metadata", !top);
    }

    // Gives at most one fault for the member itself, and such a fault ends the descent, so a wrong
    // value isn't also blamed for its contents. The pattern goes first, so its message wins over
    // the type's, and it is tested even where checkType is false.
    void MemberFaults(const json::Value& value, const Node& schema, const std::string& name, bool top,
                      bool checkType) {
        if (schema.pattern == Pattern::Duration) {
            if (auto text = DurationValues::NotADuration(value)) {
                Add(name).NotADuration = std::move(text);
                return;
            }
        } else if (schema.pattern == Pattern::Size) {
            if (auto text = SizeValues::NotASize(value)) {
                Add(name).NotASize = std::move(text);
                return;
            }
        }
        if (checkType) {
            if (auto words = schema.type.Check(value)) {
                Add(name).Expected = std::move(words);
                return;
            }
        }
        if (!value.IsObject() && !value.IsArray()) return;
        // The parent path takes names only, while pointer_ also takes element indexes: a fault in
        // the second element of spec.steps has the parent spec.steps.
        const std::size_t kept = parent_.size();
        if (!parent_.empty()) parent_.push_back('.');
        parent_ += name;
        Faults(value, schema, top);
        parent_.resize(kept);
    }

    // The reference holds only until the next Add, which may reallocate the vector, so callers
    // fill in the fault at once.
    DocumentSchemas::Fault& Add(const std::string& name) {
        DocumentSchemas::Fault& fault = faults_.emplace_back();
        fault.Name = name;
        fault.Parent = parent_;
        fault.Pointer = pointer_;
        return fault;
    }

    std::vector<DocumentSchemas::Fault>& faults_;
    std::string parent_;
    std::string pointer_;
};

std::string Shown(const std::optional<std::string>& text) {
    return text.value_or("");
}

// The sum is made in 64 bits and cut to the range of the finding's line, so a huge offset can't
// overflow.
std::int32_t ClampedLine(std::int64_t line) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(line, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::vector<Finding> Worded(const std::vector<DocumentSchemas::Fault>& faults, std::string_view file,
                            std::int32_t linesBefore, const MemberLines::Map& lines,
                            std::string_view subject) {
    std::vector<Finding> findings;
    findings.reserve(faults.size());
    for (const DocumentSchemas::Fault& fault : faults)
        findings.push_back(DocumentSchemas::Refused(file, linesBefore, lines, fault, subject));
    return findings;
}

}  // namespace

std::string DocumentSchemas::Fault::ToString() const {
    return "Fault { Name = " + Name + ", Parent = " + Parent + ", Pointer = " + Pointer +
           ", Meant = " + Shown(Meant) + ", NotADuration = " + Shown(NotADuration) +
           ", Missing = " + (Missing ? "True" : "False") + ", Expected = " + Shown(Expected) +
           ", NotASize = " + Shown(NotASize) + " }";
}

std::string_view DocumentSchemas::Read() {
    return Read(SchemasResource::Text());
}

// The result is a view into the resource, not a copy, so the resource must outlive it.
std::string_view DocumentSchemas::Read(std::optional<std::string_view> resource) {
    if (!resource) {
        throw CliException(CliError(ExitCodes::kRefused, "This CLI's built-in document schemas are missing.",
                                    std::vector<std::string>{"Install the CLI again."},
                                    std::vector<Fix>{{"Or fetch the schemas from the server:",
                                                      "duvran validate --refresh-schemas"}}));
    }
    std::string_view text = *resource;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    return text;
}

const DocumentSchemas& DocumentSchemas::BuiltIn() {
    // The resource is part of the program and always a set of schemas; an empty set stands in
    // should it ever not be one.
    static const DocumentSchemas schemas = [] {
        // Runs once, on the first call, even with several threads. If Read throws, nothing is
        // stored and the next call tries again.
        std::optional<DocumentSchemas> parsed = Parse(Read());
        return parsed ? std::move(*parsed) : DocumentSchemas(std::make_shared<const Compiled>());
    }();
    return schemas;
}

// None for text that isn't JSON, nests deeper than 256 levels, isn't an object or is an empty one.
std::optional<DocumentSchemas> DocumentSchemas::Parse(std::string_view text) {
    json::Value root;
    try {
        root = json::Parse(text, json::ParseOptions{.maxDepth = 256});
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
    if (!root.IsObject() || root.AsObject().empty()) return std::nullopt;
    auto compiled = std::make_shared<Compiled>();
    compiled->root = std::move(root);
    for (const auto& [kind, schema] : compiled->root.AsObject()) {
        // A kind whose schema isn't an object is left out and then counts as unknown, which means
        // unchecked.
        if (schema.IsObject()) compiled->kinds.emplace(kind, compiled->Compile(schema));
    }
    return DocumentSchemas(std::move(compiled));
}

const json::Value& DocumentSchemas::Root() const {
    return compiled_->root;
}

std::vector<DocumentSchemas::Fault> DocumentSchemas::Faults(const json::Value& value, std::string_view kind,
                                                            bool top) const {
    std::vector<Fault> faults;
    if (const Node* schema = compiled_->Kind(kind)) Walk(faults).Faults(value, *schema, top);
    return faults;
}

std::vector<Finding> DocumentSchemas::Check(const YamlDocument& document) const {
    if (!document.Node) return {};
    const std::optional<std::string> kind = document.Kind();
    if (!kind) return {};
    const Node* schema = compiled_->Kind(*kind);
    if (schema == nullptr) return {};
    std::vector<Fault> faults;
    Walk(faults).Faults(*document.Node, *schema, true);
    // A wrong type of an integration's requirements has a sentence of its own in the spec checks.
    if (*kind == "integration") {
        std::erase_if(faults, [](const Fault& fault) { return IsRequirementsKind(fault, "spec"); });
    }
    if (faults.empty()) return {};
    const std::string subject = std::string(Article(*kind)) + " " + *kind + " document";
    return Worded(faults, document.File, document.LinesBefore, MemberLines::OfDocument(document.Text),
                  subject);
}

std::vector<Finding> DocumentSchemas::CheckManifest(std::string_view file, std::string_view text,
                                                    const json::Value& manifest) const {
    const Node* schema = compiled_->ManifestSpec();
    if (schema == nullptr || !manifest.IsObject()) return {};
    // The fields listed in kManifestOnly are taken out first, as the spec schema would otherwise
    // judge them as its own members.
    json::Value::Object fields;
    fields.Reserve(manifest.AsObject().size());
    for (const auto& [name, value] : manifest.AsObject()) {
        if (std::find(std::begin(kManifestOnly), std::end(kManifestOnly), name) != std::end(kManifestOnly))
            continue;
        fields.Append(name, value);
    }
    std::vector<Fault> faults;
    Walk(faults).Faults(json::Value(std::move(fields)), *schema, false);
    // The walk began at the fields themselves, so requirements has an empty parent here, not
    // "spec" as in Check.
    std::erase_if(faults, [](const Fault& fault) { return IsRequirementsKind(fault, ""); });
    if (faults.empty()) return {};
    return Worded(faults, file, 0, MemberLines::OfManifest(text), "integration.yaml");
}

// Reads the type rule anew on each call, so it works on any schema value, compiled or not; a
// schema that isn't an object never refuses.
std::optional<std::string> DocumentSchemas::WrongKind(const json::Value& schema, const json::Value& value) {
    return schemas_detail::TypeRule::Of(schema).Check(value);
}

std::string_view DocumentSchemas::KindInWords(std::string_view type) {
    if (type == "array") return "a list";
    if (type == "object") return "a set of fields";
    if (type == "boolean") return "true or false";
    if (type == "integer") return "a whole number";
    if (type == "number") return "a number";
    return "text";
}

std::string_view DocumentSchemas::Article(std::string_view kind) {
    // Spelled out, mft starts with a vowel sound, which the first-letter rule below would miss.
    if (kind == "mft") return "an";
    if (!kind.empty() && std::string_view("aeiou").find(kind.front()) != std::string_view::npos) return "an";
    return "a";
}

bool DocumentSchemas::IsRequirementsKind(const Fault& fault, std::string_view parent) {
    // Only the wrong-type fault matches; a missing requirements field is still reported.
    return fault.Expected && fault.Name == "requirements" && fault.Parent == parent;
}

Finding DocumentSchemas::Refused(std::string_view file, std::int32_t linesBefore,
                                 const MemberLines::Map& lines, const Fault& fault,
                                 std::string_view subject) {
    const std::string path = fault.Parent.empty() ? fault.Name : fault.Parent + "." + fault.Name;
    const std::string under = fault.Parent.empty() ? std::string() : " under '" + fault.Parent + "'";
    const std::string field = "field '" + fault.Name + "'" + under;
    std::string message;
    // The first branch that applies decides the message; a fault with none of these set is an
    // undeclared field without a suggestion. For Parent "spec", Name "jvm" and Expected "a set of
    // fields" on an integration document, the text is: Field 'spec.jvm' must be a set of fields on
    // an integration document.
    if (fault.Missing) {
        message = "Field '" + path + "' is required on " + std::string(subject) + ". Add it.";
    } else if (fault.Expected) {
        message = "Field '" + path + "' must be " + *fault.Expected + " on " + std::string(subject) + ".";
    } else if (fault.NotADuration) {
        message = DurationValues::Refusal(field, *fault.NotADuration);
    } else if (fault.NotASize) {
        message = SizeValues::Refusal(field, *fault.NotASize);
    } else if (fault.Meant) {
        message =
            field + " isn't a field of " + std::string(subject) + ". Did you mean '" + *fault.Meant + "'?";
    } else {
        message = field + " isn't a field of " + std::string(subject) + ". Remove it or fix its spelling.";
    }
    auto found = lines.find(fault.Pointer);
    const std::int64_t line =
        static_cast<std::int64_t>(linesBefore) + (found == lines.end() ? 1 : found->second);
    return Finding{std::string(file), std::move(message), std::nullopt, FindingSeverity::Refusal,
                   ClampedLine(line)};
}

}  // namespace duvran::cli
