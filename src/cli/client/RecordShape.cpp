#include "cli/client/RecordShape.h"

#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Whether the member names the record the text names: left out and null name nothing.
bool NamesIt(const json::Value* member, std::string_view text) {
    if (member == nullptr || member->IsUndefined() || member->IsNull()) return true;
    if (member->IsString()) return member->AsString() == text;
    if (member->IsNumber()) return member->AsNumberText() == text;
    return false;
}

}  // namespace

RecordShape RecordShape::And(std::string member, std::string text) const {
    RecordShape more = *this;
    more.Names.emplace_back(std::move(member), std::move(text));
    return more;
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
