/*
 * Fetches an environment's reader rows and turns reader data into the short phrases that views
 * print. The fetch is all or nothing: the rows come with the reply that tells whether they count.
 * The phrase builders are pure functions of their arguments and fill a missing part with empty
 * text.
 */
#include "cli/kit/ReaderRows.h"

#include "cli/client/Pages.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

// Callers must look at Reply before Items, since an environment without readers and a failed read
// both give no rows. The session's Wait must be set, as it is dereferenced here.
ReaderRows::Rows ReaderRows::Read(Session& session, std::string_view environment,
                                  std::span<const QueryPair> parameters) {
    Rows rows;
    rows.Reply = Pages::ReadAll(session.HubClient,
                                Routes::WithQuery(Routes::EnvironmentReaders(environment), parameters),
                                *session.Wait, session.Shell.Stop());
    if (!rows.Reply.Ok()) return rows;
    try {
        rows.Items = Pages::RowsOf<contracts::ReaderRow>(rows.Reply.Body);
        // The rows are read for tables: a key written over one member of several shows the mark.
        if (auto shown = Records::ForTable(std::span<const contracts::ReaderRow>(rows.Items)))
            rows.Items = std::move(*shown);
    } catch (const json::JsonError&) {
        // A row that does not read fails the read: a reader left out would look caught up.
        rows.Items.clear();
        // The reply was a success until now, so it is replaced as well; otherwise the caller would
        // take the cleared list for an environment with no readers.
        rows.Reply = ApiResponse::Failed(ApiFailure::UnreadableReply());
    }
    return rows;
}

// A family that is absent or not known here is worded as a channel.
std::string ReaderRows::Read(const contracts::RouteRead& read, std::string_view environment) {
    const std::string project = read.project.value_or("");
    const std::string_view family = read.family ? std::string_view(*read.family) : std::string_view();
    if (family == "mft") return "transfer " + project + "/" + read.channel.value_or("");
    if (family == "schedule") return "schedule " + project + "/" + read.channel.value_or("");
    if (family == "es") {
        std::string text = "entity type " + project + "/" + read.entityType.value_or("");
        // The environment is named only where it differs from the one being viewed, and only for
        // entity types.
        if (read.environment && *read.environment != environment) text += " in " + *read.environment;
        return text;
    }
    return "channel " + project + "/" + read.channel.value_or("");
}

std::string ReaderRows::Read(const contracts::ReaderReset& reset) {
    const std::string_view family = reset.family ? std::string_view(*reset.family) : std::string_view();
    const std::string source = reset.project.value_or("") + "/" + reset.name.value_or("");
    if (family == "mft") return "transfer " + source;
    if (family == "schedule") return "schedule " + source;
    if (family == "es") return "entity type " + source;
    return "channel " + source;
}

std::string ReaderRows::Delivery(const contracts::ReaderRow& row) {
    std::string text = row.delivery.value_or("");
    if (row.pending) text += ", " + std::to_string(*row.pending) + " behind";
    return text;
}

std::string ReaderRows::Events(std::int64_t count) {
    return count == 1 ? "1 event" : std::to_string(count) + " events";
}

// Division cuts the rest off: 3,599 seconds is "59 min", 3,600 is "1 h" and 90,000 is "1 d".
std::string ReaderRows::Age(std::int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds < 0 ? 0 : seconds) + " s";
    if (seconds < 3'600) return std::to_string(seconds / 60) + " min";
    if (seconds < 86'400) return std::to_string(seconds / 3'600) + " h";
    return std::to_string(seconds / 86'400) + " d";
}

}  // namespace duvran::cli
