// The warning the hub gives for an API webhook that publishes into a channel its project lacks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace duvran::contracts {

struct WebhookChannels {
    // Two lines, no line feed at the end; the API commands recognise the hub's warning by
    // comparing it with this text character for character. An absent argument adds nothing.
    static std::string Undeclared(std::optional<std::string_view> project,
                                  std::optional<std::string_view> api,
                                  std::optional<std::string_view> version,
                                  std::optional<std::string_view> channel);
};

}  // namespace duvran::contracts
