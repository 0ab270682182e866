// The texts a deployment write sends, and the maps read from the repeatable `k=v` and
// `Name: value` options. Nothing here sends or prints: the verbs send the texts and word the
// refusal of a text that doesn't read.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/OrderedMap.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

struct Body {
    // Keys compare exactly; a later value of a key replaces the earlier one where it stands.
    using Texts = json::OrderedMap<std::string>;
    // The overrides of a deployment: a missing value is a key without one (JSON null).
    using OverrideMap = json::OrderedMap<std::optional<std::string>>;

    // Either the map, or the first text that didn't read.
    struct PairResult {
        std::optional<Texts> Map;
        std::optional<std::string> Bad;
    };

    // Opens an object, lets `write` write its members, closes it; compact text.
    static std::string Object(const std::function<void(json::Writer&)>& write);
    // "version" and "state" only when given and not empty; "variableOverrides" whenever a map is
    // given, an empty one as {}.
    static std::string Deployment(std::optional<std::string_view> version,
                                  std::optional<std::string_view> state,
                                  const std::optional<OverrideMap>& variableOverrides);
    static std::string Restart(std::int64_t restartNonce);
    // The nonce after `current`; the largest wraps to the smallest instead of overflowing.
    static std::int64_t NextNonce(std::int64_t current);
    // The current entries without the removed names, then the added ones set in place or appended.
    static OverrideMap Overrides(const std::optional<OverrideMap>& current, const Texts& added,
                                 const std::vector<std::string>& removed);
    // Each text split at its first "="; one without "=", or starting with it, is handed back.
    static PairResult Pairs(const std::optional<std::vector<std::string>>& texts);
    // Each text split at the earlier of its first ":" (not a leading one) and its first "=", name
    // and value trimmed; one without a separator, or starting with it, is handed back.
    static PairResult Headers(const std::optional<std::vector<std::string>>& texts);
};

}  // namespace duvran::cli
