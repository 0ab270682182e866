/*
 * Builds the missing-channel warning from fixed words and the caller's names, ending with the
 * command that creates the channel. Since the text is compared exactly, changing a space or a
 * quote here stops the match.
 */
#include "contracts/records/WebhookChannels.h"

namespace duvran::contracts {

std::string WebhookChannels::Undeclared(std::optional<std::string_view> project,
                                        std::optional<std::string_view> api,
                                        std::optional<std::string_view> version,
                                        std::optional<std::string_view> channel) {
    const std::string_view p = project.value_or(""), a = api.value_or(""), v = version.value_or(""),
                           c = channel.value_or("");
    std::string text;
    // The fixed words stay under 200 characters and project and channel occur twice, so one
    // allocation is enough.
    text.reserve(200 + 2 * p.size() + a.size() + v.size() + 2 * c.size());
    text.append("The webhook '").append(p).append("/").append(a).append("@").append(v);
    text.append("' publishes into channel '").append(c);
    text.append("', but the project has no such channel, so no gateway serves it. ");
    text.append("Name a channel the project has, or create one:\n");
    text.append("duvran channel create ").append(p).append("/").append(c);
    return text;
}

}  // namespace duvran::contracts
