// The version of the contracts library and the moment it was built.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/time/Moment.h"

namespace duvran::build_stamp {
extern const char* const kVersion;
extern const char* const kBuildTime;
}  // namespace duvran::build_stamp

namespace duvran::contracts {

struct DuvranVersion {
    static const std::string& Version();
    static std::optional<Moment> BuildTime();
    // A build-time text read as a moment in UTC (no offset means UTC), or none.
    static std::optional<Moment> BuildTimeIn(std::string_view text);
};

}  // namespace duvran::contracts
