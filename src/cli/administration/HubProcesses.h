// The hub's own processes in the log store: the words a user names them by, their service names,
// and the search condition that selects their lines.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace duvran::cli {

struct HubProcesses {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> Names{{
        {"backend", "duvran-backend"},
        {"apim", "duvran-apim"},
    }};
    static constexpr std::array<std::string_view, 3> Services{"duvran-backend", "duvran-apim",
                                                              "duvran-agent"};

    // The service name of a process word, compared exactly; none for another word.
    static std::optional<std::string_view> ServiceOf(std::string_view word);
    // Lines of one of the three services that carry no project.
    static const std::string& Condition();
};

}  // namespace duvran::cli
