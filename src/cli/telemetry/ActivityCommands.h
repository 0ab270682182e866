// The activity list: the hub's feed of recent changes to projects, one English sentence per change,
// with the many items one source upload leaves behind told as one row.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "contracts/api/ActivityItem.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Shell;
class Session;
struct TreeOptions;

struct ActivityCommands {
    // Adds activity to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    // The items in the hub's order with every run of one source upload kept as its first item.
    static std::vector<contracts::ActivityItem> Rows(std::vector<contracts::ActivityItem> items);
    // Whether b is a later request of the same source upload as a.
    static bool SameUpload(const contracts::ActivityItem& a, const contracts::ActivityItem& b);
    // The project and name of the integration whose source the item uploaded; none for any other item.
    static std::optional<std::pair<std::string, std::string>> UploadedIntegration(
        const contracts::ActivityItem& item);

    // The table of a page of items: the e-mails behind its actors read once, then one row per kept item.
    static int PrintTable(Session& call, std::span<contracts::ActivityItem> items,
                          const std::optional<std::string>& empty);
};

}  // namespace duvran::cli
