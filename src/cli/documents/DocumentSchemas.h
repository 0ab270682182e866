// The built-in JSON Schemas of the resource document kinds and the checker that words a fault of
// a document against them as a sentence at a line of its file. It reads a small part of JSON
// Schema: member names, required members, types, the items of lists, and the duration and size
// patterns; the hub judges the rest (constants, enumerations, bounds, references).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/documents/Finding.h"
#include "cli/documents/MemberLines.h"
#include "cli/documents/YamlDocument.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class DocumentSchemas {
  public:
    // One fault of a value against a schema. Exactly one of Meant, NotADuration, Missing, Expected
    // and NotASize is set, except for an unknown member without a suggestion, which has none.
    struct Fault {
        std::string Name;
        // The dotted path of the object that holds the member, empty at the top of the value.
        std::string Parent;
        // The member's pointer, by which its line is found; for a missing member, its object's.
        std::string Pointer;
        // The declared name that an unknown one equals ignoring case.
        std::optional<std::string> Meant;
        std::optional<std::string> NotADuration;
        bool Missing = false;
        // The allowed types in words, when the value has another type.
        std::optional<std::string> Expected;
        std::optional<std::string> NotASize;

        // "Fault { Name = ..., Parent = ..., ... }"
        std::string ToString() const;
        friend bool operator==(const Fault&, const Fault&) = default;
    };

    static constexpr std::string_view kResourceName = "schemas.json";
    // The member names a manifest holds for its metadata, left out of its spec check.
    static constexpr std::string_view kManifestOnly[] = {"name", "project"};
    static constexpr std::string_view kTypeNames[] = {"string", "integer", "number", "boolean",
                                                      "array",  "object",  "null"};

    // The text of the program's resource (a byte-order mark dropped); the built-in one unless
    // another is given. None throws the refusal that the schemas are missing (exit 1).
    static std::string_view Read();
    static std::string_view Read(std::optional<std::string_view> resource);
    // Made on first use, once per process, from Read(): a run that checks nothing never parses it.
    static const DocumentSchemas& BuiltIn();
    // The schemas of a text such as the hub's reply; none when it isn't JSON, isn't an object or
    // is an empty one.
    static std::optional<DocumentSchemas> Parse(std::string_view text);

    // The refusals of one document against the schema of its kind; none for a document without a
    // node or a kind, or of a kind without a schema object here.
    std::vector<Finding> Check(const YamlDocument& document) const;
    // The refusals of an integration.yaml's fields (the flattened manifest, an object) against the
    // spec schema of kind integration, required members included.
    std::vector<Finding> CheckManifest(std::string_view file, std::string_view text,
                                       const json::Value& manifest) const;

    // The faults of a value against the schema of a kind, as the checks find them before they are
    // worded; `top` as for a whole document. None without that kind.
    std::vector<Fault> Faults(const json::Value& value, std::string_view kind, bool top) const;
    // The set as it was read: kind word to schema.
    const json::Value& Root() const;

    // The allowed types of a schema in words when the value has none of them; none for null, an
    // absent value, a schema without types or with a type name outside the seven.
    static std::optional<std::string> WrongKind(const json::Value& schema, const json::Value& value);
    static std::string_view KindInWords(std::string_view type);
    static std::string_view Article(std::string_view kind);
    static bool IsRequirementsKind(const Fault& fault, std::string_view parent);
    static Finding Refused(std::string_view file, std::int32_t linesBefore, const MemberLines::Map& lines,
                           const Fault& fault, std::string_view subject);

    struct Compiled;

  private:
    explicit DocumentSchemas(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace duvran::cli
