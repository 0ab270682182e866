/*
 * Holds labels as an ordered list of key and value pairs, filled from key=value texts or from a
 * hub document, and compares or prints them. The entries are a vector, and the index maps a key to
 * its position there, so the two must change together.
 */
#include "cli/kit/Labels.h"

#include "cli/output/JsonRows.h"
#include "contracts/json/LabelTexts.h"

namespace duvran::cli {

void LabelMap::Set(std::string key, std::optional<std::string> value) {
    // The key is copied here because a new entry still takes it below; the size before the append
    // is the position that entry gets.
    const auto [at, added] = index_.try_emplace(key, entries_.size());
    if (!added) {
        entries_[at->second].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

const std::optional<std::string>* LabelMap::Find(std::string_view key) const {
    const auto at = index_.find(std::string(key));
    // The pointer reaches into the entries, so a later Set that adds a key may leave it dangling.
    return at == index_.end() ? nullptr : &entries_[at->second].second;
}

LabelMap Labels::Read(const std::vector<std::string>& values) {
    LabelMap labels;
    for (const auto& value : values) {
        const auto at = value.find('=');
        if (at == std::string::npos) {
            labels.Set(value, "");
        } else {
            // "a=b=c" becomes key "a" with value "b=c".
            labels.Set(value.substr(0, at), value.substr(at + 1));
        }
    }
    return labels;
}

std::optional<LabelMap> Labels::Of(const json::Value& document) {
    const json::Value* labels = JsonRows::Spec(document).AsObject().Find("labels");
    if (labels == nullptr || !labels->IsObject()) return std::nullopt;
    LabelMap map;
    for (const auto& [key, value] : labels->AsObject()) {
        map.Set(std::string(key),
                value.IsNull() ? std::nullopt : std::optional<std::string>(contracts::LabelText(value)));
    }
    return map;
}

bool Labels::Matches(const std::optional<LabelMap>& labels, const LabelMap& wanted) {
    if (wanted.Empty()) return true;
    if (!labels) return false;
    for (const auto& [key, value] : wanted.Entries()) {
        const auto* held = labels->Find(key);
        // A wanted "k=" matches a null or empty label, but not a missing one.
        if (held == nullptr || held->value_or("") != value.value_or("")) return false;
    }
    return true;
}

std::string Labels::Text(const std::optional<LabelMap>& labels) {
    std::string text;
    if (!labels) return text;
    for (const auto& [key, value] : labels->Entries()) {
        // Each pair adds at least "=", so the text is empty only before the first.
        if (!text.empty()) text.append(", ");
        text.append(key).append("=").append(value.value_or(""));
    }
    return text;
}

}  // namespace duvran::cli
