#include "cli/client/RecordShape.h"

#include <algorithm>

#include "contracts/grammars/ConfigurationKinds.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::ConfigurationKinds;

// Whether the member names the record the text names: left out and null name nothing.
bool NamesIt(const json::Value* member, std::string_view text) {
    if (member == nullptr || member->IsUndefined() || member->IsNull()) return true;
    if (member->IsString()) return member->AsString() == text;
    if (member->IsNumber()) return member->AsNumberText() == text;
    return false;
}

// Whether the member says one of the kinds (a kind word is text, compared exactly).
bool IsKind(const json::Value& member, const std::vector<std::string>& kinds) {
    if (member.IsUndefined() || member.IsNull()) return true;
    if (!member.IsString()) return false;
    return std::find(kinds.begin(), kinds.end(), member.AsString()) != kinds.end();
}

}  // namespace

RecordShape RecordShape::Of(std::string_view kind, Named names) {
    return RecordShape{{std::string(kind)}, std::move(names), true};
}

RecordShape RecordShape::Integration(Named names) {
    return RecordShape{std::vector<std::string>(ConfigurationKinds::Integrations.begin(),
                                                ConfigurationKinds::Integrations.end()),
                       std::move(names), true};
}

RecordShape RecordShape::Settings() {
    return Of("settings", {{"id", "install"}});
}

RecordShape RecordShape::OrKind(std::string kind) const {
    RecordShape more = *this;
    more.Kinds.push_back(std::move(kind));
    return more;
}

RecordShape RecordShape::And(std::string member, std::string text) const {
    RecordShape more = *this;
    more.Names.emplace_back(std::move(member), std::move(text));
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
    for (const auto& [name, value] : reply.AsObject()) {
        if (HasSpec && text::EqualsIgnoreCase(name, "spec")) {
            if (name != "spec" || !value.IsObject()) return false;
            spec = true;
        }
        if (!Kinds.empty()) {
            if (text::EqualsIgnoreCase(name, "kind") && !IsKind(value, Kinds)) return false;
            if (text::EqualsIgnoreCase(name, "apiVersion") && !NamesIt(&value, ConfigurationKinds::ApiVersion))
                return false;
        }
        for (const auto& [member, typed] : Names) {
            if (text::EqualsIgnoreCase(name, member) && !NamesIt(&value, typed)) return false;
        }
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
