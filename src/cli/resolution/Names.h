// The small name rules many command groups share: "project/name" arguments split and checked,
// display names of record owners and event publishers, and version texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contracts/api/RecordOwner.h"

namespace duvran::cli {

struct Names {
    struct Split {
        std::optional<std::string> Project;
        std::string Name;

        friend bool operator==(const Split&, const Split&) = default;
    };
    // At the first '/': the project before it and the name after it (which may hold more '/');
    // without one, no project and the whole text. None counts as empty.
    static Split SplitProject(std::optional<std::string_view> text);
    // The refusal of a "project/name" argument of a variable or secret, or of a kamelet; none when
    // both parts are good.
    static std::optional<std::string> ValueRefusal(std::optional<std::string_view> text);
    static std::optional<std::string> KameletRefusal(std::optional<std::string_view> text);

    // "project/name" (the name alone without a project), else the uid; " (deleted)" when it is gone.
    static std::string Of(const contracts::RecordOwner& owner);
    // The same, with "api:" and "/" and the version for an API.
    static std::string Of(const contracts::EventPublisher& publisher);

    // A semantic version without build metadata.
    static bool IsVersion(std::string_view text);
    static std::string VersionRefusal(std::string_view text);
};

}  // namespace duvran::cli
