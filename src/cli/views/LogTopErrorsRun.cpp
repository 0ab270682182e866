/*
 * Turns the command's options into one hub request and prints the reply as a table. The window and
 * the search are settled first, so a bad value ends the run before anything is sent. The narrowed
 * search is kept after the request because a refusal is matched against it.
 */
#include "cli/views/LogTopErrorsRun.h"

#include "cli/kit/Arguments.h"
#include "cli/options/LogFlags.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "cli/views/Figures.h"
#include "cli/views/LogRefusals.h"
#include "cli/views/LogSearch.h"
#include "contracts/api/TopErrors.h"

namespace duvran::cli {

// Returns the exit code: that of shell.Fail for a refusal, else what PrintRead gives.
int LogTopErrorsRun::Run(const LogTopErrors& topErrors, Session& session, const LogSource& source) {
    const cmdline::ParseResult& parse = session.Parse;
    const LogFlags& flags = topErrors.Flags();
    Shell& shell = session.Shell;
    // The options' own refusals were said before the first request (LogReads::Refusal).
    std::optional<CliError> refusal;
    TimeWindow window;
    if (!Arguments::TryWindow(parse.GetValue(*flags.Since), parse.GetValue(*flags.From),
                              parse.GetValue(*flags.To), shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);
    const std::string query = parse.GetValue(*flags.Query);
    std::optional<std::string> narrowed;
    // A false return has filled refusal, which is what makes the dereference valid.
    if (!LogSearch::TryNarrow(source.Condition, query, narrowed, refusal)) return shell.Fail(*refusal);

    std::vector<QueryPair> pairs(source.Parameters.begin(), source.Parameters.end());
    // Holds no value when the source has no condition and the query is blank.
    pairs.emplace_back("q", narrowed);
    pairs.emplace_back("correlationId", parse.GetValue(*flags.CorrelationId));
    pairs.insert(pairs.end(), window.begin(), window.end());
    const ApiResponse reply =
        session.HubClient.Get(Routes::WithQuery("api/v1/logs/top-errors", pairs), shell.Stop());
    if (!reply.Ok()) {
        // AsTyped goes first: it looks for the narrowed text at the start of the hub's own
        // message, which has to be still unaltered. Narrowed then works on the reworded refusal.
        const CliError typed = LogSearch::AsTyped(*reply.Error, reply.Status, query, narrowed);
        return shell.Fail(
            LogRefusals::Narrowed(topErrors.Options(), session, typed, reply.Status, reply.Body));
    }

    return session.PrintRead(
        reply,
        [&](std::string_view body) {
            const auto read = DuvranClient::Read<contracts::TopErrors>(body);
            Table table({"count", "exception", "route", "last", "message"});
            table.Empty = "No error lines in this window.";
            // A reply without rows is treated like one with an empty list: nothing is added and
            // the table's Empty text applies.
            if (read.rows) {
                for (const contracts::TopError& row : contracts::Present(*read.rows)) {
                    table.Add({Figures::Count(static_cast<double>(row.count)), row.exception.value_or(""),
                               row.route.value_or(""), Cells::Time(Cells::Stated(row.last)),
                               row.message.value_or("")});
                }
            }
            table.Write(shell.Out, shell.Error, session.Invocation.NoHeaders, session.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::TopErrors>);
}

}  // namespace duvran::cli
