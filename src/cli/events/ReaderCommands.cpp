/*
 * Lists how far integrations have come with their reads, and moves those reads back to a sequence
 * or past their unfinished events. A move takes two requests over the same route: a dry run whose
 * resets word the question, then, once confirmed, the real one whose resets word the result. Both
 * replies must pass AskedFor before a word of them is shown. Rewind and skip share their options
 * and the code in Move, told apart by one flag; Prompt and Moved turn the resets into text.
 */
#include "cli/events/ReaderCommands.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/events/EventCommands.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Page.h"

namespace duvran::cli {

namespace {

using contracts::ReaderReset;
using contracts::ReaderRow;

// The resets a reply lists; a null element has moved nothing.
std::vector<ReaderReset> ResetsOf(std::string_view body) {
    return contracts::PresentList(DuvranClient::Read<std::vector<std::optional<ReaderReset>>>(body));
}

// Serves both rewind and skip. ToSeq is made for either, but MoveCommand adds it to rewind alone,
// and Move reads it only there.
struct MoveOptions {
    std::shared_ptr<Verb::TextArgument> Integration =
        Verb::Required("integration", "The deployed integration, as project/name.", Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> Channel =
        Verb::Text("--channel",
                   "The channel it reads, as project/name or, in the integration's project, the name alone.");
    std::shared_ptr<Verb::TextOption> Transfer =
        Verb::Text("--transfer",
                   "The transfer whose runs it reads, as project/name or, in the integration's project, the "
                   "name alone.");
    std::shared_ptr<Verb::TextOption> Schedule =
        Verb::Text("--schedule",
                   "The schedule whose runs it reads, as project/name or, in the integration's project, the "
                   "name alone.");
    std::shared_ptr<Verb::TextOption> Type = Verb::Text(
        "--type",
        "The entity type whose changes it reads, as project/type or, in the integration's project, the type "
        "alone.");
    std::shared_ptr<Verb::TextOption> ToSeq = Verb::Text(
        "--to-seq", "The event's sequence number to deliver again from. Take it from the SEQ column.");
};

struct ReaderListOptions {
    std::shared_ptr<Verb::TextArgument> Channel =
        Verb::Optional("channel", "The channel read, as project/name or, in the project, the name alone.",
                       Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> Integration = Verb::Text(
        "--integration", "The reading integration, as project/name or, in the project, the name alone.");
};

// Builds the query from the typed filters, fetches the rows, and then lets call.Print choose
// between the table and the reply itself. Names are resolved before the read, so a bad one ends
// the command without listing anything.
int ListReaders(Session& call, const ReaderListOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);

    std::vector<QueryPair> query;
    // An integration brings its own project, so it takes precedence over the project option. With
    // shop/orders typed, the query holds project "shop" and integration "orders", and the branch
    // below is passed over.
    if (const std::string typed = CommonOptions::Read(parse, *options.Integration).value_or("");
        !typed.empty()) {
        Target integration;
        if (!call.TryTarget(typed, integration, refusal)) return shell.Fail(*refusal);
        query.emplace_back("project", integration.Project.Value);
        query.emplace_back("integration", integration.Name);
    } else if (call.Invocation.ProjectOption && !call.Invocation.ProjectOption->empty()) {
        // Only a project typed on this line narrows: one from the variable or the context would hide
        // the reads of every other project.
        query.emplace_back("project", *call.Invocation.ProjectOption);
    }
    if (const std::string typed = parse.GetValue(*options.Channel); !typed.empty()) {
        Target channel;
        if (!call.TryTarget(typed, channel, refusal)) return shell.Fail(*refusal);
        query.emplace_back("channel", channel.Qualified());
    }

    const std::string& name = environment.Value.Value;
    const auto rows = ReaderCommands::Read(call, name, query);
    // An empty table has two meanings, so the text depends on the query: with filters nothing
    // matched, without them the environment has no readers.
    const std::string empty = Pages::Narrows(query)
                                  ? "No readers in environment " + name + " match the filters."
                                  : "No readers found in environment " + name + ".";
    return call.Print(
        rows.Reply,
        [&](const ApiResponse&) {
            Table table({"INTEGRATION", "READS", "DELIVERY", "BEHIND", "OLDEST", "WORKING", "RETRYING",
                         "DEAD", "ASKING"});
            table.Empty = empty;
            for (const ReaderRow& row : rows.Items) {
                // The age of the oldest event is shown only with a backlog. A pending count that
                // is missing, zero or below leaves OLDEST empty even when the reply carries an
                // age.
                const bool behind = row.pending && *row.pending > 0;
                std::string asking;
                // Three outcomes: a missing number leaves the cell blank, as not known, a number
                // above zero reads "yes", and zero reads "no".
                if (row.asking) asking = *row.asking > 0 ? "yes" : "no";
                table.Add({row.project.value_or("") + "/" + row.integration.value_or(""),
                           ReaderCommands::Read(row.read.value_or(contracts::RouteRead{}), name),
                           row.delivery.value_or(""), Cells::Number(row.pending),
                           behind && row.oldestPendingSeconds ? ReaderCommands::Age(*row.oldestPendingSeconds)
                                                              : std::string(),
                           Cells::Number(row.working), Cells::Number(row.redelivering),
                           Cells::Number(row.deadLetters), std::move(asking)});
            }
            table.Write(shell.Out, shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<contracts::ReaderRow>>);
}

// A read's source in the integration's project unless it names its own.
void AddSource(std::vector<QueryPair>& query, std::string_view name, const std::optional<std::string>& typed,
               const std::string& project) {
    // An option left out adds no pair at all, which sets it apart from one typed as empty text,
    // whose pair is added below.
    if (!typed) return;
    // Only a bare name gets the integration's project: for project shop, "in" becomes "shop/in".
    // Text with a slash goes as typed, so a read may have its source in another project.
    if (!typed->empty() && typed->find('/') == std::string::npos) {
        query.emplace_back(std::string(name), project + "/" + *typed);
    } else {
        query.emplace_back(std::string(name), *typed);
    }
}

// The read a query pair asks to move, worded as a reset names its read ("channel shop/in"); none
// for a pair that names no read.
std::optional<std::string> AskedRead(const QueryPair& pair) {
    // These words must match the text ReaderRows::Read gives for a reset, since AskedFor compares
    // the two as whole strings. A difference in one of them would make every move that names such
    // a read end as an unreadable reply.
    static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
        {"channel", "channel "}, {"transfer", "transfer "}, {"schedule", "schedule "}, {"type", "entity type "}};
    if (!pair.second || pair.second->empty()) return std::nullopt;
    for (const auto& [name, word] : kWords) {
        if (pair.first == name) return std::string(word) + *pair.second;
    }
    return std::nullopt;
}

// Whether every reset of a plan or a move is one the command asked for: each names its read, and,
// where the line named reads, one of them. A reset of another read would word the question and
// the result lines of a move the user never asked for.
bool AskedFor(std::span<const QueryPair> query, std::span<const ReaderReset> resets) {
    // Pairs such as toSeq word no read and drop out here, so the list holds just the reads the
    // user named.
    std::vector<std::string> asked;
    for (const QueryPair& pair : query) {
        if (auto read = AskedRead(pair)) asked.push_back(std::move(*read));
    }
    for (const ReaderReset& reset : resets) {
        // A reset needs both its project and its name, even when the line named no read to compare
        // with.
        if (reset.project.value_or("").empty() || reset.name.value_or("").empty()) return false;
        // With no read named, the command covers all of the integration's reads, so any named
        // reset passes. With --channel shop/in, a reset of "channel shop/out" fails the whole
        // list. An empty list of resets passes either way.
        if (!asked.empty() && std::find(asked.begin(), asked.end(), ReaderRows::Read(reset)) == asked.end())
            return false;
    }
    return true;
}

// One refusal covers a missing and a malformed --to-seq, and its fix shows the command that lists
// the numbers.
CliError NoToSeq() {
    return CliError(ExitCodes::kUsage, "--to-seq must be an event's sequence number, from the SEQ column.",
                    std::nullopt,
                    std::vector<Fix>{{"List the events with:", "duvran events list --env <environment>"}});
}

// Runs in a fixed order: read the options, resolve the environment, plan with a dry run, check the
// plan, ask, move, and report. Every return before the second request leaves the reads where they
// are.
int Move(Session& call, const MoveOptions& options, bool rewind) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    std::optional<CliError> refusal;
    Target integration;
    if (!call.TryTarget(parse.GetValue(*options.Integration), integration, refusal))
        return shell.Fail(*refusal);

    const std::string& project = integration.Project.Value;
    std::vector<QueryPair> query;
    AddSource(query, "channel", CommonOptions::Read(parse, *options.Channel), project);
    AddSource(query, "transfer", CommonOptions::Read(parse, *options.Transfer), project);
    AddSource(query, "schedule", CommonOptions::Read(parse, *options.Schedule), project);
    AddSource(query, "type", CommonOptions::Read(parse, *options.Type), project);
    if (rewind) {
        const std::optional<std::string> toSeq = CommonOptions::Read(parse, *options.ToSeq);
        std::vector<std::string> texts;
        // Left out, --to-seq gives an empty list. TrySequences has to refuse that, because the
        // value is dereferenced below without another check.
        if (toSeq) texts.push_back(*toSeq);
        std::vector<std::int64_t> sequences;
        if (!EventCommands::TrySequences(texts, sequences)) return shell.Fail(NoToSeq());
        // Sent as typed: the hub reads "007" as 7.
        query.emplace_back("toSeq", *toSeq);
    }

    ResolvedEnvironment environment;
    // Resolved after the options are read, so a bad name or sequence is reported before any
    // question of the environment.
    if (auto refused = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refused);
    const std::string& name = environment.Value.Value;
    if (call.Invocation.Format == OutputFormat::Table) {
        TargetLine::Print(call, TargetLine::Compose(call.Server(), integration.Project, environment.Value,
                                                    std::nullopt, std::nullopt));
    }

    const std::string route =
        Routes::Deployment(name, project, integration.Name) + (rewind ? "/readers/rewind" : "/readers/skip");
    // The dry-run pair goes into a copy. The real request below sends query itself, so the two
    // differ in that pair alone.
    std::vector<QueryPair> planned = query;
    planned.emplace_back("dryRun", "true");
    const ApiResponse plan = call.HubClient.Send("POST", Routes::WithQuery(route, planned), std::nullopt,
                                                 call.Headers(), shell.Stop());
    if (!plan.Ok()) return call.Fail(plan);
    // The plan is checked before the question is put together, so the user is never asked to
    // confirm a read other than the ones named.
    const auto resets = ResetsOf(plan.Body);
    if (!AskedFor(query, resets)) return shell.Fail(ApiFailure::UnreadableReply());

    const std::string qualified = integration.Qualified();
    // Worded from the plan, so the user sees the event counts before anything moves.
    const auto question = ReaderCommands::Prompt(qualified, name, rewind, resets);
    // A rewind that would move no read has nothing to ask about and nothing to do.
    if (!question) return Confirmation::Stopped(shell, Confirmation::Answer::Declined).ExitCode;
    const bool yes = CommonOptions::Read(parse, *call.Options.Common.Yes);
    const auto stop =
        Confirmation::Stopped(shell, Confirmation::Ask(shell, question->Consequence, question->Prompt, yes));
    // A stop of whatever kind returns its own exit code, and the second request is not sent.
    if (stop.Stopped) return stop.ExitCode;

    const ApiResponse reply = call.HubClient.Send("POST", Routes::WithQuery(route, query), std::nullopt,
                                                  call.Headers(), shell.Stop());
    // The result is worded from the move the hub answers, in every format: one of a read not asked
    // for is no result of this move. With json or yaml the reply is printed as it read.
    constexpr contracts::Redaction kResets = contracts::RedactAs<std::vector<std::optional<ReaderReset>>>;
    // Once the request is out the move may have been applied, so the outcome goes through
    // WriteEnd, and its End gives the exit code instead of a plain success.
    WriteEnd end(call);
    end.Took(reply, [&] {
        Written::ReadAs(reply.Body, kResets);
        // Hides the plan's list of the same name on purpose of the result: events may have arrived
        // or been finished since the dry run, so the lines must take their counts from this reply.
        const auto resets = ResetsOf(reply.Body);
        if (!AskedFor(query, resets)) Written::Unreadable("names another read");
        if (call.Invocation.Format != OutputFormat::Table) {
            Written::Record(call, reply, kResets);
            return;
        }
        // One line for each read moved, so a skip over three reads prints three lines and a reply
        // with no resets prints none.
        for (const ReaderReset& reset : resets)
            call.Lines().WriteLine(TerminalText::Visible(ReaderCommands::Moved(qualified, rewind, reset)));
    });
    return end.End();
}

// Builds either command around the same action, with the flag captured by value to tell Move which
// one is running.
std::shared_ptr<cmdline::Command> MoveCommand(TreeOptions& options, Shell& shell, bool rewind) {
    auto command = rewind ? Verb::Named("rewind", "Deliver one read's events again from a sequence.")
                          : Verb::Named("skip",
                                        "Skip every event the integration's reads haven't finished, so it "
                                        "receives only what is published from now on.");
    // Shared with the action below, which runs after this function has returned and looks the
    // values up by these very option objects.
    auto move = std::make_shared<const MoveOptions>();
    command->Add(move->Integration);
    command->Add(move->Channel);
    command->Add(move->Transfer);
    command->Add(move->Schedule);
    command->Add(move->Type);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    if (rewind) command->Add(move->ToSeq);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [move, rewind](Session& call, const cmdline::ParseResult&) { return Move(call, *move, rewind); });
}

}  // namespace

// The two moves go under a "reader" group at the root, while the listing joins the existing get
// group as "readers".
void ReaderCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    auto reader = Verb::Named("reader", "Move where a deployed integration reads its events from.");
    reader->Add(MoveCommand(options, shell, false));
    reader->Add(MoveCommand(options, shell, true));
    root.Add(std::move(reader));

    auto command = Verb::Named(
        "readers",
        "List the reads of the integrations deployed in an environment and how far each has come with its "
        "events.");
    auto list = std::make_shared<const ReaderListOptions>();
    command->Add(list->Channel);
    command->Add(list->Integration);
    groups.Get->Add(CommandActions::OnServer(
        std::move(command), options, shell,
        [list](Session& call, const cmdline::ParseResult&) { return ListReaders(call, *list); }));
}

// Returns none only for a rewind whose plan holds no reset; Move then ends as if the user had
// declined. A skip always gets a question, even when its total is 0.
std::optional<ReaderCommands::Question> ReaderCommands::Prompt(std::string_view integration,
                                                               std::string_view environment, bool rewind,
                                                               std::span<const ReaderReset> resets) {
    const std::string where = std::string(integration) + " in environment '" + std::string(environment) + "'";
    if (rewind) {
        if (resets.empty()) return std::nullopt;
        // A rewind is worded from the first reset alone, while a skip adds up the events of all of
        // them.
        const ReaderReset& reset = resets.front();
        std::string consequence = "Rewinding " + Read(reset) + " of " + where + " to sequence " +
                                  std::to_string(reset.sequence) + " of stream " + reset.stream.value_or("") +
                                  " delivers its " + Events(reset.events) + " again.";
        // A recreated read starts over for its events in progress as well, which the user has to
        // know before agreeing.
        if (reset.recreated) {
            consequence +=
                " The sequence lies before the read's start, so the events the read was working on are "
                "delivered again too.";
        }
        return Question{std::move(consequence), "Rewind it?"};
    }
    // The hub's counts are outside input: a sum that would wrap stops at the largest number.
    std::int64_t total = 0;
    for (const ReaderReset& reset : resets) {
        // The builtin reports the overflow and leaves a wrapped number in total, so total is
        // replaced at once. The sign of the added count tells which end was passed: the largest
        // number plus 5 stays the largest number.
        if (__builtin_add_overflow(total, reset.events, &total)) {
            total = reset.events > 0 ? std::numeric_limits<std::int64_t>::max()
                                     : std::numeric_limits<std::int64_t>::min();
        }
    }
    // The prompt follows the sum, not the number of reads: two reads with 1 and 0 unfinished
    // events give "Skip it?", and 2 and 3 give "Skip them?".
    return Question{where + " goes on past the " + Events(total) + " its reads haven't finished.",
                    total == 1 ? "Skip it?" : "Skip them?"};
}

// Words one reset as a result line. The sequence is where the read now stands: for a rewind it
// belongs to the main statement, for a skip it is a detail after the count of skipped events.
std::string ReaderCommands::Moved(std::string_view integration, bool rewind, const ReaderReset& reset) {
    if (rewind) {
        return Written::Compose(
            "reader", integration, "rewound to sequence " + std::to_string(reset.sequence),
            {Read(reset), "delivers " + Events(reset.events) + " from there",
             reset.recreated ? std::optional<std::string>("its consumer was created again") : std::nullopt});
    }
    return Written::Compose("reader", integration, "skipped " + Events(reset.events),
                            {Read(reset), "goes on from sequence " + std::to_string(reset.sequence)});
}

}  // namespace duvran::cli
