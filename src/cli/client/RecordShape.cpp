#include "cli/client/RecordShape.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "contracts/api/Document.h"
#include "contracts/grammars/ConfigurationKinds.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::ConfigurationKinds;
using contracts::RecordName;

// What a member holds as a name: its text (a number, its digits); none for null, an empty text or
// a member left out, which name nothing. Anything else is no name, and names no record asked for.
struct Said {
    bool Names = false;
    bool Readable = true;
    std::string_view Text;
};

Said SaidBy(const json::Value& member) {
    if (member.IsUndefined() || member.IsNull()) return {};
    if (member.IsString()) return member.AsString().empty() ? Said{} : Said{true, true, member.AsString()};
    if (member.IsNumber()) return {true, true, member.AsNumberText()};
    return {true, false, {}};
}

constexpr std::size_t kLongestAddress = 1024;

bool IsSeparator(char ch) {
    return ch == '.' || ch == '/' || ch == ':' || ch == '@';
}

// Whether `id` is names of the record joined by separators, the record's own among them. Each
// position is tried once with and once without the own name behind it, so a long id costs little.
class JoinedNames {
  public:
    JoinedNames(std::string_view id, std::span<const std::string_view> names, std::string_view self)
        : id_(id), names_(names), self_(self), tried_(2 * (id.size() + 1), 0) {}

    bool From(std::size_t at, bool own) {
        std::uint8_t& tried = tried_[2 * at + (own ? 1 : 0)];
        if (tried != 0) return false;
        tried = 1;
        for (const std::string_view name : names_) {
            if (name.empty() || id_.substr(at, name.size()) != name) continue;
            const std::size_t end = at + name.size();
            const bool held = own || name == self_;
            if (end == id_.size()) {
                if (held) return true;
                continue;
            }
            if (IsSeparator(id_[end]) && From(end + 1, held)) return true;
        }
        return false;
    }

  private:
    std::string_view id_;
    std::span<const std::string_view> names_;
    std::string_view self_;
    std::vector<std::uint8_t> tried_;
};

// The record's own name, which its id is or holds: the id or the name asked by, else (an API's
// deployment goes by no name) its version.
const std::optional<std::string>& OwnName(const RecordShape::Asked& asked) {
    return asked.id ? asked.id : asked.name ? asked.name : asked.version;
}

// Whether the reply's id names the record: its name (the command asked by it or by the id), or its
// address made of what the command asked for, its own name among them.
bool IdNames(std::string_view id, const RecordShape::Asked& asked) {
    const std::optional<std::string>& self = OwnName(asked);
    if (!self) return true;
    if (id == *self) return true;
    // Joined names are a few resource names long; anything longer names no record asked for.
    if (id.size() > kLongestAddress) return false;
    std::array<std::string_view, 7> names{};
    std::size_t count = 0;
    for (const std::optional<std::string>* name : {&asked.id, &asked.name, &asked.project, &asked.environment,
                                                    &asked.integration, &asked.api, &asked.version}) {
        if (*name && !(*name)->empty()) names[count++] = **name;
    }
    return JoinedNames(id, std::span<const std::string_view>(names.data(), count), *self).From(0, false);
}

// What the command asked for by the name, if it asked by it: a record's id and its name are one.
std::optional<std::string> AskedBy(const RecordShape::Asked& asked, RecordName name) {
    switch (name) {
        case RecordName::id:
            return OwnName(asked);
        case RecordName::uid:
            return asked.uid;
        case RecordName::name:
            return asked.name ? asked.name : asked.id;
        case RecordName::project:
            return asked.project;
        case RecordName::environment:
            return asked.environment;
        case RecordName::integration:
            return asked.integration;
        case RecordName::api:
            return asked.api;
        case RecordName::version:
            return asked.version;
        case RecordName::stream:
            return asked.stream;
        case RecordName::seq:
            return asked.seq ? std::optional<std::string>(std::to_string(*asked.seq)) : std::nullopt;
    }
    return std::nullopt;
}

// Whether the member, one of the record's names, names the record asked for.
bool NamesAsked(const json::Value& member, RecordName name, const RecordShape::Asked& asked) {
    const Said said = SaidBy(member);
    if (!said.Names) return true;
    if (!said.Readable) return false;
    const std::optional<std::string> typed = AskedBy(asked, name);
    if (!typed) return true;
    if (said.Text == *typed) return true;
    return name == RecordName::id && member.IsString() && IdNames(said.Text, asked);
}

// Whether the member says one of the kinds (a kind word is text, compared exactly).
bool IsKind(const json::Value& member, const std::vector<std::string>& kinds) {
    if (member.IsUndefined() || member.IsNull()) return true;
    if (!member.IsString()) return false;
    return std::find(kinds.begin(), kinds.end(), member.AsString()) != kinds.end();
}

bool IsApiVersion(const json::Value& member) {
    if (member.IsUndefined() || member.IsNull()) return true;
    return member.IsString() && member.AsString() == ConfigurationKinds::ApiVersion;
}

// The name a member of a reply spells, without regard to case.
bool SpelledName(std::string_view member, RecordName& name) {
    for (std::size_t at = 0; at < contracts::kRecordNameMembers.size(); ++at) {
        if (text::EqualsIgnoreCase(member, contracts::kRecordNameMembers[at])) {
            name = static_cast<RecordName>(at);
            return true;
        }
    }
    return false;
}

const contracts::RecordNames kDocumentNames = contracts::NamesOf<contracts::Document<json::Value>>();

}  // namespace

RecordShape RecordShape::Of(std::string_view kind, Asked asked) {
    return RecordShape{{std::string(kind)}, std::move(asked), kDocumentNames, true};
}

RecordShape RecordShape::Integration(Asked asked) {
    return RecordShape{std::vector<std::string>(ConfigurationKinds::Integrations.begin(),
                                                ConfigurationKinds::Integrations.end()),
                       std::move(asked), kDocumentNames, true};
}

RecordShape RecordShape::Settings() {
    return Of("settings", {.id = "install"});
}

RecordShape RecordShape::Environment(std::string_view name) {
    return Of("environment", {.id = std::string(name), .environment = std::string(name)});
}

RecordShape RecordShape::Project(std::string_view name) {
    return Of("project", {.id = std::string(name), .project = std::string(name)});
}

RecordShape RecordShape::OrKind(std::string kind) const {
    RecordShape more = *this;
    more.Kinds.push_back(std::move(kind));
    return more;
}

RecordShape RecordShape::WithoutSpec() const {
    RecordShape flat = *this;
    flat.HasSpec = false;
    return flat;
}

bool RecordShape::Holds(const json::Value& reply) const {
    if (!reply.IsObject()) return false;
    // Replies are bound without regard to the case of member names, so every spelling of a member
    // counts: each must say what the record is. The spec is edited where it stands, as "spec": one
    // spelled otherwise would leave the edit without it.
    bool spec = false;
    for (const auto& [member, value] : reply.AsObject()) {
        if (HasSpec && text::EqualsIgnoreCase(member, "spec")) {
            if (member != "spec" || !value.IsObject()) return false;
            spec = true;
            continue;
        }
        if (text::EqualsIgnoreCase(member, "kind")) {
            if (!IsKind(value, Kinds)) return false;
            continue;
        }
        if (text::EqualsIgnoreCase(member, "apiVersion")) {
            if (!IsApiVersion(value)) return false;
            continue;
        }
        RecordName name{};
        if (SpelledName(member, name) && Members.Has(name) && !NamesAsked(value, name, Names)) return false;
    }
    return spec || !HasSpec;
}

std::optional<json::Value> RecordShape::Read(std::string_view body) const {
    try {
        json::Value reply = json::Parse(body);
        if (!Holds(reply)) return std::nullopt;
        return reply;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace duvran::cli
