// get streams: an environment's streams and entity-store buckets, ranked as the event area knows
// them, with what each holds and the limits it is held to.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cli/base/Durations.h"
#include "cli/client/Pages.h"
#include "cli/events/EventCommands.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"
#include "contracts/api/StreamState.h"

namespace duvran::cli {

namespace {

using contracts::StreamState;

// Takes a pointer to a member so that one function serves both project and type. The reference
// points into the row or to the shared empty string, so it must not outlive the row.
const std::string& OwnerPart(const StreamState& row,
                             std::optional<std::string> contracts::StreamOwner::*part) {
    // Static because a reference to it is returned: a local string would be gone by the time the
    // caller reads it.
    static const std::string kNone;
    if (!row.owner || !((*row.owner).*part)) return kNone;
    return *((*row.owner).*part);
}

std::string TypeCell(const StreamState& row) {
    const std::string& project = OwnerPart(row, &contracts::StreamOwner::project);
    const std::string& type = OwnerPart(row, &contracts::StreamOwner::type);
    // Half an owner is no type name: with just one of the two parts known, the cell stays empty
    // instead of showing "shop/" or "/order".
    if (project.empty() || type.empty()) return "";
    return project + "/" + type;
}

int PrintStreams(Session& call, const std::vector<StreamState>& rows) {
    // Each row's rank is worked out once, not at every comparison.
    std::vector<std::pair<std::size_t, const StreamState*>> ranked;
    ranked.reserve(rows.size());
    // The list holds pointers into rows, so rows must not grow or be reordered until the table is
    // filled.
    for (const StreamState& row : rows)
        ranked.emplace_back(EventCommands::Order(row.stream.value_or("")), &row);
    // Orders by rank, then project, then type, as plain text comparison. A row without an owner
    // compares as empty text and so comes before the owned rows of its rank. Of two rows with rank
    // 2, shop/item precedes shop/order, and both follow billing/order. Rows equal in all three
    // keep the order of the reply, which is why the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        const auto& project = &contracts::StreamOwner::project;
        const auto& type = &contracts::StreamOwner::type;
        if (const int order = OwnerPart(*a.second, project).compare(OwnerPart(*b.second, project));
            order != 0)
            return order < 0;
        return OwnerPart(*a.second, type) < OwnerPart(*b.second, type);
    });
    Table table({"STREAM", "TYPE", "MESSAGES", "BYTES", "CONSUMERS", "REPLICAS", "MAX BYTES", "MAX AGE"});
    for (const auto& [rank, row] : ranked) {
        table.Add({row->stream.value_or(""), TypeCell(*row), std::to_string(row->messages),
                   EventCommands::Size(row->bytes), std::to_string(row->consumers),
                   std::to_string(row->replicas), EventCommands::Limit(row->maxBytes),
                   Durations::Write(row->maxAge)});
    }
    const Invocation& run = call.Invocation;
    table.Write(call.Shell.Out, call.Shell.Error, run.NoHeaders, run.Quiet);
    return ExitCodes::kSuccess;
}

}  // namespace

std::shared_ptr<cmdline::Command> EventCommands::Streams(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "streams", "List an environment's streams and entity store buckets with their usage and limits.");
    return CommandActions::OnServer(
        std::move(command), options, shell, [](Session& call, const cmdline::ParseResult&) {
            // The environment is part of the route, so it has to be resolved before the request
            // can be made. A refusal ends the command here, with nothing listed.
            ResolvedEnvironment environment;
            std::optional<CliError> refusal;
            if (!call.TryEnvironment(environment, refusal)) return call.Shell.Fail(*refusal);
            // The row printer is handed over as a callback, and its exit code is the callback's
            // result. It captures the session by reference, so it must run within this call.
            return ListTable::Read<StreamState>(
                call, Routes::Streams(environment.Value.Value),
                [&call](std::vector<StreamState>& rows) { return PrintStreams(call, rows); });
        });
}

std::size_t EventCommands::Order(std::string_view stream) {
    return StreamState::RankOf(stream).value_or(0);
}

}  // namespace duvran::cli
