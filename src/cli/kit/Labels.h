// Label filters given with -l (key=value), and whether a document's labels hold every one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/json/Value.h"

namespace duvran::cli {

// Labels by key (ordinal, case-sensitive), in the order keys were first added. A stored label may
// be null: it stays none, so that a label map written back holds it as it came.
class LabelMap {
  public:
    // A later value of a key replaces the earlier one; the key keeps its place.
    void Set(std::string key, std::optional<std::string> value);
    const std::optional<std::string>* Find(std::string_view key) const;
    const std::vector<std::pair<std::string, std::optional<std::string>>>& Entries() const {
        return entries_;
    }
    bool Empty() const { return entries_.empty(); }

    friend bool operator==(const LabelMap& a, const LabelMap& b) { return a.entries_ == b.entries_; }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // key to its entry
};

struct Labels {
    // Each value split at its first '='; a value without one is a key with the empty value.
    static LabelMap Read(const std::vector<std::string>& values);
    // The labels of a hub document: its spec's "labels" when that is an object, each value as its
    // text (contracts::LabelText: true as "yes", a whole number in decimal, anything else as its
    // JSON text), a null as none; none otherwise.
    static std::optional<LabelMap> Of(const json::Value& document);
    // Whether the labels hold every wanted pair exactly (a null label as the empty text); absent labels
    // match only nothing wanted.
    static bool Matches(const std::optional<LabelMap>& labels, const LabelMap& wanted);
    // "k=v, k2=v2" (a null label "k="); empty for absent labels.
    static std::string Text(const std::optional<LabelMap>& labels);
    static std::string Text(const json::Value& document) { return Text(Of(document)); }
};

}  // namespace duvran::cli
