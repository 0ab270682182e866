/*
 * Provides `audit query` and `audit show`. A query is checked locally, sent as one request and
 * printed as a page of records. Show first collects the audit records of a correlation id, then
 * streams the log lines with the same id, and `ShowWriter` merges the two by time in table format.
 * The writer must be built with the complete records, then given the lines in order, then ended,
 * because records later than the last line wait in its queue until `End`.
 */
#include "cli/administration/AuditCommands.h"

#include <algorithm>
#include <array>
#include <ranges>

#include "cli/base/Shell.h"
#include "cli/client/LineStream.h"
#include "cli/client/Pages.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/ActivityWords.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/views/LogEntry.h"
#include "cli/views/LogReads.h"
#include "contracts/api/ActivityItem.h"
#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

using contracts::AuditRecord;

constexpr std::string_view kAudit = "api/v1/audit";
// The comparison with this list is exact, so "OK" is refused. The help of `--outcome` and the
// error message spell out the same four words and have to change with it.
constexpr std::array<std::string_view, 4> kOutcomes{"ok", "denied", "refused", "error"};

// The same option objects are added to the command and later used to look up the typed values, so
// they must live as long as the command can run.
struct QueryOptions {
    using Text = std::shared_ptr<Verb::TextOption>;
    Text Since = Verb::Text("--since", "How far back to read, such as 24h.");
    Text From = Verb::Text("--from", "Start of the window.");
    Text To = Verb::Text("--to", "End of the window.");
    Text Actor = Verb::Text("--actor", "Show only records by this actor, such as user:<id> or api-key:<id>.");
    Text Action =
        Verb::Text("--action", "Show only this action, as -o json prints it, such as SecretRevealed.");
    Text TargetKind = Verb::Text("--target-kind", "Show only targets of this kind, such as deployment.");
    Text Target = Verb::Text(
        "--target", "Show only the target at this address, such as production.finance.erp-invoice-export.");
    Text TargetId = Verb::Text("--target-id", "Show only the target with this ID, including a deleted one.");
    Text ProjectId =
        Verb::Text("--project-id", "Show only the project with this ID, including a deleted one.");
    Text EnvId = Verb::Text("--env-id", "Show only the environment with this ID, including a deleted one.");
    Text Outcome = Verb::Text("--outcome", "Show only ok, denied, refused or error.");
    std::shared_ptr<Verb::NumberOption> Limit =
        Verb::Number("--limit", "How many records to read, at most 1,000.", "a whole number");
    Text Before = Verb::Text("--before", "Read records older than this seq.");
    Text After = Verb::Text("--after", "Read records newer than this seq, or 0 for the oldest.");

    void AddTo(cmdline::Command& command) const {
        for (const Text& option :
             {Since, From, To, Actor, Action, TargetKind, Target, TargetId, ProjectId, EnvId, Outcome}) {
            command.Add(option);
        }
        // `Limit` is a number option and can't stand in the list of text options above; adding it
        // here keeps the order of the fields.
        command.Add(Limit);
        command.Add(Before);
        command.Add(After);
    }
};

// Usage mistakes are refused before a request is sent. The checks stop at the first failure: the
// outcome, then options that exclude each other, then the time window.
int Query(Session& call, const TreeOptions& options, const QueryOptions& own) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    const auto typed = [&parse](const Verb::TextOption& option) {
        return CommonOptions::Read(parse, option);
    };
    const std::optional<std::string> outcome = typed(*own.Outcome);
    if (outcome && std::ranges::find(kOutcomes, *outcome) == kOutcomes.end()) {
        return shell.Fail(CliError(
            ExitCodes::kUsage, "invalid --outcome '" + *outcome + "': use ok, denied, refused or error."));
    }
    // An empty value counts as given: the user named both ways of picking one record.
    const std::pair<const Verb::TextOption*, const Verb::TextOption*> pairs[] = {
        {own.TargetId.get(), own.Target.get()},
        {own.ProjectId.get(), options.Common.Project.get()},
        {own.EnvId.get(), options.Common.Env.get()},
    };
    // For example, `--target-id` together with `--target` is refused, and so is `--project-id`
    // with the common project option. The message names both options.
    for (const auto& [first, second] : pairs) {
        if (typed(*first) && typed(*second)) {
            return shell.Fail(CliError(ExitCodes::kUsage, std::string(first->Name()) + " and " +
                                                              std::string(second->Name()) +
                                                              " can't be used together."));
        }
    }
    // `TryWindow` fills `window` when it succeeds and `refusal` when it doesn't, so `refusal` is
    // read only on the false path. Options that weren't given are passed as empty text.
    TimeWindow window;
    std::optional<CliError> refusal;
    if (!Arguments::TryWindow(typed(*own.Since).value_or(""), typed(*own.From).value_or(""),
                              typed(*own.To).value_or(""), shell.Clock.Now(), window, refusal))
        return shell.Fail(*refusal);

    // The window's values are moved into the query, so `window` must not be read after this loop.
    std::vector<QueryPair> query;
    for (auto& [key, value] : window) query.emplace_back(key, std::move(value));
    query.emplace_back("actor", typed(*own.Actor));
    query.emplace_back("action", typed(*own.Action));
    query.emplace_back("targetKind", typed(*own.TargetKind));
    // The names on the wire differ from the option names: `--target
    // production.finance.erp-invoice-export` is sent as `targetId`, while `--target-id` is sent as
    // `targetUid`. Swapping them would search an address among IDs.
    query.emplace_back("targetId", typed(*own.Target));
    query.emplace_back("targetUid", typed(*own.TargetId));
    query.emplace_back("outcome", outcome);
    query.emplace_back("project", typed(*options.Common.Project));
    query.emplace_back("projectUid", typed(*own.ProjectId));
    query.emplace_back("environment", typed(*options.Common.Env));
    query.emplace_back("environmentUid", typed(*own.EnvId));
    // Without `--limit` no limit is added, which leaves the page size to the hub.
    if (const auto limit = CommonOptions::Read(parse, *own.Limit))
        query.emplace_back("limit", std::to_string(*limit));
    query.emplace_back("before", typed(*own.Before));
    query.emplace_back("after", typed(*own.After));
    return AuditCommands::Read(call, query);
}

// The audit records are read in full before the log stream is opened. If that read is refused, the
// command ends with nothing printed and the log is not asked for.
int Show(Session& call, const std::string& correlationId) {
    Shell& shell = call.Shell;
    std::vector<AuditRecord> records;
    const std::vector<QueryPair> audit{{"correlationId", correlationId}, {"limit", "1000"}};
    const ApiResponse read = Pages::CollectRows<AuditRecord>(call.HubClient, Routes::WithQuery(kAudit, audit),
                                                             *call.Wait, shell.Stop(), records);
    if (!read.Ok()) return call.Fail(read);

    LineStream lines = LogReads::Open(call, {{"correlationId", correlationId}, {"limit", "5000"}});
    // Built before the stream's failure is looked at, because the records must be printed even
    // when the log can't be read. In JSON and YAML, this constructor already prints them.
    AuditCommands::ShowWriter writer(call, std::move(records));
    if (lines.Failure()) {
        // Releases the queued records first, so they appear whether the failure ends as a warning
        // with success or as an error.
        writer.End();
        const ApiResponse& failed = *lines.Failure();
        // A hub without a log store still has the audit records, which are what was asked for.
        if (failed.Status == 501) {
            shell.Warn(failed.Error ? failed.Error->Message : std::string());
            return ExitCodes::kSuccess;
        }
        return call.Fail(failed);
    }
    bool ended = false;
    try {
        ended = lines.Read([&writer](const std::string& line) { writer.Line(line); }, shell.Stop());
    } catch (const CliException&) {
        // A line that does not read (or is over the cap) fails the read, but not before the
        // records merged so far, and the audit records still waiting, are printed.
        writer.End();
        throw;
    } catch (const json::JsonError&) {
        writer.End();
        throw;
    }
    // Reached when no exception was thrown, including when the stream broke off. The waiting
    // records are printed before `ended` decides the exit code, so a lost stream fails the command
    // but still shows what was read.
    lines.Dispose();
    writer.End();
    if (ended) return ExitCodes::kSuccess;
    return shell.Fail(LogReads::Lost(call, lines.Count()));
}

}  // namespace

int AuditCommands::Read(Session& call, const std::vector<QueryPair>& query) {
    Shell& shell = call.Shell;
    const ApiResponse reply = call.HubClient.Get(Routes::WithQuery(kAudit, query), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    std::optional<std::string> empty;
    // The message is set only when there is no next page. An empty page with a `Next` isn't the
    // end of the results, so saying that nothing matches could be wrong.
    if (!reply.Next)
        empty = Pages::Narrows(query) ? "No audit records match this query." : "No audit records found.";
    const int code = call.PrintRead(
        reply,
        [&call, &empty](std::string_view body) {
            const std::vector<AuditRecord> records = Pages::RowsOf<AuditRecord>(body);
            std::vector<std::string> actors;
            actors.reserve(records.size());
            // The actors of the whole page are gathered first so that one `ActorEmails` read
            // serves all rows. A record without an actor adds an empty entry.
            for (const AuditRecord& record : records) actors.push_back(Who(record));
            const ActorEmails emails = ActorEmails::Read(call, actors);
            Table table({"time", "actor", "action", "target", "outcome", "ip", "reason"});
            table.Empty = empty;
            for (const AuditRecord& record : records) {
                table.Add({Cells::Time(record.at), emails.Of(record.actor ? &*record.actor : nullptr),
                           ActivityWords::Of(contracts::ActivityItem::FromAudit(record)),
                           ActivityWords::TargetOf(record.target, record.project), Outcome(record),
                           record.ip.value_or(""), record.reason.value_or("")});
            }
            table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<AuditRecord>>);
    // The hint about further records follows the page itself, and the exit code stays that of the
    // printing.
    Pages::WriteNext(shell, call.Parse, reply.Next, "records");
    return code;
}

std::string AuditCommands::Outcome(const AuditRecord& record) {
    // A dry run with outcome "ok" becomes "ok (dry run)". An unset `dryRun` compares unequal to
    // true and adds nothing.
    std::string outcome = record.outcome.value_or("");
    if (record.dryRun == true) outcome += " (dry run)";
    return outcome;
}

// Gives the actor in its written form without a lookup. `ShowWriter` uses this, so `audit show`
// prints that form, while the query's table goes through `ActorEmails`.
std::string AuditCommands::Who(const AuditRecord& record) {
    return record.actor ? ActorEmails::Written(*record.actor) : std::string();
}

std::string AuditCommands::TargetText(const contracts::RecordRef& target) {
    return target.kind.value_or("") + " " + target.id.value_or("");
}

// Joins the parts into one cell, leaving out an absent target and an absent or empty address or
// reason. An action SecretRevealed on a deployment named a.b, denied with the reason "no grant",
// reads "SecretRevealed deployment a.b denied: no grant".
std::string AuditCommands::Describe(const AuditRecord& record) {
    std::string text = record.action.value_or("");
    text += ' ';
    if (record.target) text += TargetText(*record.target) + " ";
    text += Outcome(record);
    if (record.ip && !record.ip->empty()) text += " from " + *record.ip;
    if (record.reason && !record.reason->empty()) text += ": " + *record.reason;
    return text;
}

// Only reverses, so the result is oldest first only if the records came newest first. The table
// form doesn't rely on this and sorts by time.
std::vector<AuditRecord> AuditCommands::OldestFirst(std::vector<AuditRecord> records) {
    std::ranges::reverse(records);
    return records;
}

// Sets up one of two modes. With JSON or YAML the records are written here and `table_` stays
// empty; with a table they are sorted and queued. `Line` and `End` tell the modes apart by whether
// `table_` is set.
AuditCommands::ShowWriter::ShowWriter(Session& call, std::vector<AuditRecord> records)
    : call_(call), logLines_(call.Invocation.Format, call.Shell.OutputIsTerminal) {
    const Invocation& run = call.Invocation;
    if (run.Format != OutputFormat::Table) {
        // The records form one document with an `items` array, written whole before the first log
        // line, so these formats are not merged by time.
        json::Writer writer;
        writer.StartObject();
        writer.Name("items");
        writer.StartArray();
        // Written leniently, so that what a newer hub adds to a record's origin is printed too.
        for (const AuditRecord& record : OldestFirst(std::move(records)))
            contracts::DuvranJson::Write(writer, record, contracts::DuvranJson::Lenient);
        writer.EndArray();
        writer.EndObject();
        Records::Write(call.Shell.Out, writer.Take(), run.Format,
                       contracts::RedactAs<contracts::Page<AuditRecord>>);
        return;
    }
    table_.emplace(call.Shell.Out, run.NoHeaders, run.Quiet,
                   std::vector<std::string>{"time", "entry", "source", "detail"});
    // Rows are added while log lines still arrive, so room is made beforehand: a full timestamp,
    // five characters for the entry column, which "audit" fills exactly, and the names of the
    // actors.
    table_->Widen({Cells::Millisecond(Moment{}), "-----"});
    // `RecordsUntil` stops at the first record that is too late, so the queue must be in ascending
    // time. The stable sort keeps records of the same instant in the order they came.
    std::ranges::stable_sort(records, {}, [](const AuditRecord& record) { return record.at.utc; });
    for (const AuditRecord& record : records) table_->Widen({"", "", Who(record)});
    queue_ = std::move(records);
}

void AuditCommands::ShowWriter::Line(const std::string& line) {
    const Invocation& run = call_.Invocation;
    if (!table_) {
        const std::string text = logLines_.Format(line, {}, false);
        if (text.empty()) return;
        // The separator goes out once, before the first log line that prints, to part it from the
        // `items` document. `lines_` counts only printed lines, so one that formats to nothing
        // doesn't use up the separator.
        if (run.Format == OutputFormat::Yaml && lines_ == 0) call_.Shell.Out.Write("---\n");
        call_.Shell.Out.Write(text);
        ++lines_;
        return;
    }
    const LogEntry entry = logLines_.Entry(line);
    // With records at seconds 1 and 5 and a line at second 3, the first record is printed, then
    // the line, and the second record keeps waiting. A line without a time is printed at once and
    // releases no records.
    if (entry.Time) RecordsUntil(*entry.Time);
    std::string source = entry.Service.value_or("");
    // The space is added only after a service name, so a source on its own has no leading blank.
    if (entry.Source) source += (source.empty() ? "" : " ") + *entry.Source;
    table_->Add({Cells::Millisecond(entry.Time), entry.Level, std::move(source), entry.Message});
}

void AuditCommands::ShowWriter::End() {
    // The latest possible moment releases whatever is still queued. A second call would add no
    // rows, since `next_` is then at the end of the queue.
    if (table_) RecordsUntil(Moment::max());
}

void AuditCommands::ShowWriter::RecordsUntil(Moment moment) {
    // `next_` only moves forward, so a record is printed once. The comparison includes equality,
    // which puts a record ahead of a log line with the same time.
    for (; next_ < queue_.size() && queue_[next_].at.utc <= moment; ++next_) {
        const AuditRecord& record = queue_[next_];
        table_->Add({Cells::Millisecond(record.at), "audit", Who(record), Describe(record)});
    }
    // Called even when no record was due, so the table is begun although the queue may be empty.
    // It runs again with each timed line, so `Start` has to bear repeated calls.
    table_->Start();
}

void AuditCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto group = Verb::Named("audit", "Read the audit log.");

    auto query = Verb::Named("query", "List audit records, newest first.");
    auto own = std::make_shared<const QueryOptions>();
    own->AddTo(*query);
    // The handler keeps a plain pointer to the tree's options and reads the project and
    // environment options through it at run time, so `options` must outlive the command. `own` is
    // shared, and the captured copy keeps it alive.
    const TreeOptions* tree = &options;
    group->Add(CommandActions::OnServer(
        std::move(query), options, shell,
        [tree, own](Session& call, const cmdline::ParseResult&) { return Query(call, *tree, *own); }));

    auto show =
        Verb::Named("show", "Print the audit records and log lines of a correlation id, oldest first.");
    auto id = Verb::Required("correlation-id", "The correlation id.", Verb::Place::Name);
    show->Add(id);
    group->Add(CommandActions::OnServer(
        std::move(show), options, shell,
        [id](Session& call, const cmdline::ParseResult& parse) { return Show(call, parse.GetValue(*id)); }));
    root.Add(std::move(group));
}

}  // namespace duvran::cli
