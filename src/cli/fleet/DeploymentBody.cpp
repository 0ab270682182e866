/*
 * Builds the JSON texts of deployment writes and turns repeated option texts into ordered maps.
 * Both request bodies go through one object writer, so a body only supplies its members. The two
 * parsers stop at the first text they can't split and return it in place of the map. The merge
 * applies added and removed names to the overrides a deployment has now.
 */
#include "cli/fleet/DeploymentBody.h"

#include <algorithm>

#include "platform/text/Utf8.h"

namespace duvran::cli {

std::string Body::Object(const std::function<void(json::Writer&)>& write) {
    json::Writer writer;
    writer.StartObject();
    write(writer);
    writer.EndObject();
    return writer.Take();
}

std::string Body::Deployment(std::optional<std::string_view> version, std::optional<std::string_view> state,
                             const std::optional<OverrideMap>& variableOverrides) {
    return Object([&](json::Writer& writer) {
        if (version && !version->empty()) {
            writer.Name("version");
            writer.String(*version);
        }
        if (state && !state->empty()) {
            writer.Name("state");
            writer.String(*state);
        }
        if (!variableOverrides) return;
        writer.Name("variableOverrides");
        writer.StartObject();
        for (const auto& [name, value] : *variableOverrides) {
            writer.Name(name);
            if (value) {
                writer.String(*value);
            } else {
                writer.Null();
            }
        }
        writer.EndObject();
    });
}

std::int64_t Body::NextNonce(std::int64_t current) {
    // Signed overflow is undefined in C++, so the addition is done unsigned: after
    // 9223372036854775807 comes -9223372036854775808.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(current) + 1U);
}

std::string Body::Restart(std::int64_t restartNonce) {
    return Object([&](json::Writer& writer) {
        writer.Name("restartNonce");
        writer.Int64(restartNonce);
    });
}

Body::OverrideMap Body::Overrides(const std::optional<OverrideMap>& current, const Texts& added,
                                  const std::vector<std::string>& removed) {
    OverrideMap changed;
    if (current) {
        for (const auto& [name, value] : *current) {
            // Removal touches the current entries alone, so a name both removed and added stays,
            // with its added value and behind the entries that were kept.
            if (std::find(removed.begin(), removed.end(), name) == removed.end()) changed.Append(name, value);
        }
    }
    for (const auto& [name, value] : added) changed.Set(name, value);
    return changed;
}

Body::PairResult Body::Pairs(const std::optional<std::vector<std::string>>& texts) {
    Texts map;
    if (texts) {
        for (const std::string& text : *texts) {
            const std::size_t equals = text.find('=');
            // "A=b=c" gives A the value "b=c" and "A=" gives it an empty one. "=b" is handed back,
            // and the pairs read before it are dropped.
            if (equals == std::string::npos || equals == 0) return {std::nullopt, text};
            map.Set(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return {std::move(map), std::nullopt};
}

Body::PairResult Body::Headers(const std::optional<std::vector<std::string>>& texts) {
    Texts map;
    if (texts) {
        for (const std::string& text : *texts) {
            std::size_t colon = text.find(':');
            const std::size_t equals = text.find('=');
            // A leading ":" doesn't separate: ":authority=x" names the header ":authority".
            if (colon == 0) colon = std::string::npos;
            // npos is the largest size_t, so the minimum is the separator that exists, and npos
            // only when neither does: "X-Id: a=b" splits at the colon, "X-Id=a:b" at the equals
            // sign.
            const std::size_t separator = std::min(colon, equals);
            if (separator == std::string::npos || separator == 0) return {std::nullopt, text};
            std::string_view whole = text;
            map.Set(std::string(text::Trim(whole.substr(0, separator))),
                    std::string(text::Trim(whole.substr(separator + 1))));
        }
    }
    return {std::move(map), std::nullopt};
}

}  // namespace duvran::cli
