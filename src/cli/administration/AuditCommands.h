// The audit log: records listed newest first and worded like activity items, or the records and the
// hub's log lines of one correlation id merged in time order, oldest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/client/Routes.h"
#include "cli/output/Table.h"
#include "cli/views/LogEntry.h"
#include "contracts/records/AuditRecord.h"
#include "platform/cmdline/Symbols.h"
#include "platform/time/Moment.h"

namespace duvran::cli {

class Shell;
class Session;
struct TreeOptions;

struct AuditCommands {
    // Adds the audit group with query and show to the root.
    static void AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell);

    // One page of "api/v1/audit" with the pairs, printed; the hint names the next page.
    static int Read(Session& call, const std::vector<QueryPair>& query);

    // The outcome with " (dry run)" when the record was a dry run.
    static std::string Outcome(const contracts::AuditRecord& record);
    // The actor's stored text; empty without an actor.
    static std::string Who(const contracts::AuditRecord& record);
    // "<kind> <id>".
    static std::string TargetText(const contracts::RecordRef& target);
    // "<action> [<target> ]<outcome>[ from <ip>][: <reason>]".
    static std::string Describe(const contracts::AuditRecord& record);
    // The hub's newest-first records in the reverse order.
    static std::vector<contracts::AuditRecord> OldestFirst(std::vector<contracts::AuditRecord> records);

    // Prints the records of a correlation id among its log lines as the lines arrive: each line after
    // every record at or before its time. Only the records are held.
    class ShowWriter {
      public:
        ShowWriter(Session& call, std::vector<contracts::AuditRecord> records);
        void Line(const std::string& line);
        // Prints the records no line came after, and the table's header when nothing was printed.
        void End();

      private:
        void RecordsUntil(Moment moment);

        Session& call_;
        std::vector<contracts::AuditRecord> queue_;
        std::size_t next_ = 0;
        std::optional<StreamedTable> table_;
        // The correlation's log lines are one stream: a key written over several is withheld whole.
        LogLines logLines_;
        std::int64_t lines_ = 0;
    };
};

}  // namespace duvran::cli
