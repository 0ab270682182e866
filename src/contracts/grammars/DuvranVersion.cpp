/*
 * Turns the build stamp's strings into a version text and an optional moment. Each is worked out
 * on the first call and kept, and an empty build time gives none without reaching the parser.
 */
#include "contracts/grammars/DuvranVersion.h"

#include "platform/time/Iso8601.h"

namespace duvran::contracts {

const std::string& DuvranVersion::Version() {
    static const std::string version = build_stamp::kVersion;
    return version;
}

std::optional<Moment> DuvranVersion::BuildTime() {
    static const std::optional<Moment> time = BuildTimeIn(build_stamp::kBuildTime);
    return time;
}

std::optional<Moment> DuvranVersion::BuildTimeIn(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return ParseIsoMoment(text);
}

}  // namespace duvran::contracts
