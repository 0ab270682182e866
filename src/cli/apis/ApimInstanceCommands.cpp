/*
 * List reads the instance reports and prints a table with one row per report. RowOf flattens a
 * report into text cells and calls Behind for each gateway entry the report lists as behind.
 * RowOf's cells and List's column names are matched by position, so a column has to be added to
 * both at the same place.
 */
#include "cli/apis/ApimInstanceCommands.h"

#include <vector>

#include "cli/client/Pages.h"
#include "cli/fleet/GatewayInstances.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

using contracts::ApimInstanceReport;

std::vector<std::string> RowOf(const ApimInstanceReport& report) {
    // The hub's reports may lack their status, entrances, tables or behind list: those read as none.
    const contracts::ApimInstanceStatus* status = report.status ? &*report.status : nullptr;
    // These starting values are what a report without a status shows: no entrances and "0" tables.
    std::string entrances;
    std::string tables = "0";
    if (status != nullptr) {
        for (const auto& entrance : contracts::Present(status->entrances)) {
            if (!entrances.empty()) entrances += ", ";
            entrances += entrance.name.value_or("");
        }
        // A missing list keeps the "0" set above, the same text an empty list gives. Three tables
        // with one refused read "3, 1 refused"; the refused one is part of the total.
        if (status->tables) {
            std::size_t count = 0;
            std::size_t refused = 0;
            for (const auto& table : contracts::Present(status->tables)) {
                ++count;
                if (table.refused) ++refused;
            }
            tables = std::to_string(count);
            if (refused > 0) tables += ", " + std::to_string(refused) + " refused";
        }
    }
    std::string behind;
    for (const auto& entry : contracts::Present(report.behind)) {
        if (!behind.empty()) behind += ", ";
        behind += ApimInstanceCommands::Behind(entry);
    }
    // The agent id decides the place: a report that has one runs at a site, one without it on the
    // hub. The last cell needs a status to say "yes", so a report without one reads "no".
    return {report.name.value_or("no agent record"),
            report.agentId.value_or(""),
            report.agentId ? "site" : "hub",
            status != nullptr ? status->buildVersion.value_or("") : "",
            report.online ? "yes" : "no",
            entrances,
            tables,
            behind,
            status != nullptr && status->limitsCountedAlone ? "yes" : "no"};
}

}  // namespace

std::shared_ptr<cmdline::Command> ApimInstanceCommands::List(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("apim-instances",
                    "List the APIM instances, with their entrances and the gateway revisions they serve.",
                    {"apim-instance"});
    return CommandActions::OnServer(command, options, shell, [](Session& call, const cmdline::ParseResult&) {
        using Reports = std::vector<ApimInstanceReport>;
        return ListTable::Read<ApimInstanceReport>(
            call, GatewayInstances::kReportsRoute, [&call](Reports& reports) {
                // The order here is the order of the cells in RowOf.
                Table table({"name", "id", "where", "version", "online", "entrances", "tables", "behind",
                             "counting alone"});
                // Shown in place of rows when the list is empty, which still ends with exit code
                // 0.
                table.Empty = "No APIM instances reported.";
                for (const auto& report : reports) table.Add(RowOf(report));
                table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders,
                            call.Invocation.Quiet);
                return 0;
            });
    });
}

std::string ApimInstanceCommands::Behind(const contracts::ApimInstanceBehind& behind) {
    const std::string gateway = behind.gateway.value_or("");
    // The hostname is looked at first, so an entry that has one is described by its old
    // certificate and its revision numbers aren't shown. Without one, revision 4 against current 6
    // reads "(revision 4, current 6)" after the gateway's name.
    if (behind.hostname) return gateway + " (old certificate of " + *behind.hostname + ")";
    return gateway + " (revision " + std::to_string(behind.revision) + ", current " +
           std::to_string(behind.current) + ")";
}

}  // namespace duvran::cli
