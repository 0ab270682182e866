// The Camel setting a launch key names, so keys written in different shapes can be matched.
#pragma once

#include <string>
#include <string_view>

namespace duvran::contracts {

struct LaunchKeys {
    // Without '-' and in lower case: camel.main.stream-caching and camel.main.streamCaching both
    // name camel.main.streamcaching.
    static std::string CamelSettingOf(std::string_view key);
};

}  // namespace duvran::contracts
