/*
 * Hangs a bare record command under the get group, so groups.Get must be set.
 */
#include "cli/commands/RecordCommands.h"

#include "cli/options/Verb.h"

namespace duvran::cli {

void RecordCommands::AddTo(TreeOptions& /*options*/, const Groups& groups, Shell& /*shell*/) {
    groups.Get->Add(Verb::Named("record", "Print a record's kind and address from its ID."));
}

}  // namespace duvran::cli
