/*
 * Implements the deadletters commands: list and show read, while resend and discard share one path
 * that differs by verb. Act either takes typed sequence numbers through OneByOne, which reads the
 * letters, asks once and then writes them one at a time, or sends a filter through OnSet, which
 * counts with a dry run, asks and then acts. Both resolve the environment and ask before changing
 * anything. Flags gives list, resend and discard the same filter, so what was listed can be acted
 * on with the same options.
 */
#include "cli/events/DeadLetterCommands.h"

#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/events/CloudEventLines.h"
#include "cli/events/EventCommands.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Paging.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/resolution/Names.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Page.h"
#include "contracts/api/StoredEvent.h"
#include "contracts/grammars/EventFamilies.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

using contracts::DeadLetter;

// The one verb the code compares with; whatever isn't resend takes the discard path. A third verb
// would need its own branch in each of those places, or it would delete letters.
constexpr std::string_view kResend = "resend";
constexpr std::string_view kListLeadIn = "To list the dead letters, run:";

// A missing option and one typed as '' read the same, so an empty filter value doesn't narrow.
std::string Typed(const cmdline::ParseResult& parse, const Verb::TextOption& option) {
    return CommonOptions::Read(parse, option).value_or("");
}

struct LetterListOptions {
    DeadLetterCommands::Flags Filter;
    std::shared_ptr<Verb::TextOption> Before =
        Verb::Text("--before", "Read dead letters older than this seq.");
    std::shared_ptr<Verb::TextOption> After =
        Verb::Text("--after", "Read dead letters newer than this seq, or 0 for the oldest.");
    std::shared_ptr<Verb::TextOption> Order =
        Verb::Text("--order", "The order: newest or oldest first. Defaults to newest.");
    std::shared_ptr<Verb::NumberOption> Limit =
        Verb::Number("--limit", "How many dead letters to read, at most 1,000.", "a whole number");
};

// Builds one query from the filter, the reading position and the limit, then prints a page. Usage
// errors are found before the request is sent.
int ListLetters(Session& call, const LetterListOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    DeadLetterCommands::Flags::Read filter;
    if (!options.Filter.TryRead(call, filter, refusal)) return shell.Fail(*refusal);
    std::vector<QueryPair> query = std::move(filter.Pairs);
    std::vector<QueryPair> position;
    if (!Pages::TryPosition(parse, *options.Before, *options.After, *options.Order, position, refusal))
        return shell.Fail(*refusal);
    for (auto& pair : position) query.push_back(std::move(pair));
    if (const auto limit = CommonOptions::Read(parse, *options.Limit))
        query.emplace_back("limit", std::to_string(*limit));

    const std::string& name = environment.Value.Value;
    const ApiResponse reply =
        call.HubClient.Get(Routes::WithQuery(Routes::DeadLetters(name), query), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    std::optional<std::string> empty;
    // A reply with a next position isn't the end of the list, even if this page has no rows, so
    // "none found" is said only when there is nothing further to read.
    if (!reply.Next) {
        // The wording depends on the query: after a filter, an empty table says nothing about
        // whether the environment has dead letters at all.
        empty = Pages::Narrows(query) ? "No dead letters in environment " + name + " match the filters."
                                      : "No dead letters found in environment " + name + ".";
    }
    const int code = call.PrintRead(
        reply,
        [&](std::string_view body) {
            Table table({"SEQ", "TIME", "READER", "FROM", "DELIVERIES", "REASON"});
            table.Empty = empty;
            for (const DeadLetter& letter : Pages::RowsOf<DeadLetter>(body)) {
                table.Add({std::to_string(letter.seq), Cells::Second(letter.at),
                           letter.owner ? Names::Of(*letter.owner) : std::string(),
                           DeadLetterCommands::From(letter), std::to_string(letter.deliveries),
                           letter.reason.value_or("")});
            }
            table.Write(shell.Out, shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<DeadLetter>>);
    // Told after the rows, so the way to the next page follows what has just been read.
    Pages::WriteNext(call.Shell, call.Parse, reply.Next, "dead letters");
    return code;
}

struct LetterShowOptions {
    std::shared_ptr<Verb::TextOption> Seq =
        Verb::Text("--seq", "The dead letter's sequence number, from the SEQ column.");
    std::shared_ptr<Verb::FlagOption> Raw = Verb::Flag("--raw", "Print the event's body as it was stored.");
};

// Prints the letter's fields, then its headers in two groups, then the event's body. The event
// line joins the event's own number with its stream, for example "42 of orders", which is a
// different number from the letter's.
void WriteDetail(Shell& shell, const DeadLetter& letter, bool raw) {
    const CloudEventLines::Headers headers = CloudEventLines::Of(letter.headers);
    Detail detail(Detail::Dash::AsGiven);
    detail.Add("dead letter", std::to_string(letter.seq));
    detail.Add("reader", letter.owner ? Names::Of(*letter.owner) : std::string());
    detail.Add("time", Cells::Second(letter.at));
    detail.Add("event", std::to_string(letter.eventSeq) + " of " + letter.stream.value_or(""));
    detail.Add("from", DeadLetterCommands::From(letter));
    detail.Add("deliveries", std::to_string(letter.deliveries));
    detail.Add("reason", letter.reason);
    detail.AddRows("CloudEvents", CloudEventLines::Lines(headers));
    detail.AddRows("headers", CloudEventLines::OtherHeaders(headers));
    shell.Out.Write(detail.Compose() + "\n" + EventCommands::Body(letter.body, raw) + "\n");
}

int ShowLetter(Session& call, const LetterShowOptions& options) {
    Shell& shell = call.Shell;
    ResolvedEnvironment environment;
    std::optional<CliError> refusal;
    if (!call.TryEnvironment(environment, refusal)) return shell.Fail(*refusal);
    std::vector<std::string> texts;
    // The single --seq is put in a list so that show uses the same number rules as resend and
    // discard. A missing option leaves the list empty, and the parse has to refuse that, because
    // front() below needs one number.
    if (auto seq = CommonOptions::Read(call.Parse, *options.Seq)) texts.push_back(std::move(*seq));
    std::vector<std::int64_t> sequences;
    if (!EventCommands::TrySequences(texts, sequences)) return shell.Fail(DeadLetterCommands::NoSequence());
    const auto read = DeadLetterCommands::Read(call, environment.Value.Value, sequences.front());
    if (read.Error) return shell.Fail(*read.Error);
    const bool raw = CommonOptions::Read(call.Parse, *options.Raw);
    return call.Print(
        read.Body,
        [&](std::string_view) {
            WriteDetail(shell, *read.Letter, raw);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<DeadLetter>);
}

// What resend and discard share. Seq and All have no default because their help text depends on
// the verb; ActCommand fills them before the handler can run.
struct ActOptions {
    std::string Verb;
    DeadLetterCommands::Flags Filter;
    std::shared_ptr<Verb::TextsOption> Seq;
    std::shared_ptr<Verb::FlagOption> All;
};

// "<subject> in environment '<environment>' will be ..." for the letters read one by one.
std::string OneByOneConsequence(std::string_view verb, std::string_view environment,
                                std::span<const DeadLetter> letters) {
    // Names the letters in the question so that the user confirms them and not just a count: 8 and
    // 9 in dev give "Dead letters 8, 9 in environment 'dev' will be discarded. You can't undo
    // this."
    std::string subject;
    if (letters.size() == 1) {
        subject = "Dead letter " + std::to_string(letters.front().seq);
    } else {
        subject = "Dead letters ";
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (i > 0) subject += ", ";
            subject += std::to_string(letters[i].seq);
        }
    }
    subject += " in environment '" + std::string(environment) + "' will be ";
    // Discarding reads the same for one letter or several, so it returns before the resend
    // wording, where a single letter can name its reader.
    if (verb != kResend) return subject + "discarded. You can't undo this.";
    if (letters.size() == 1) {
        const DeadLetter& letter = letters.front();
        return subject + "resent to " + (letter.owner ? Names::Of(*letter.owner) : std::string()) + " only.";
    }
    return subject + "resent, each only to the integration it failed in.";
}

// "Dead letter 8 was not resent.", "Dead letters 8, 9 were not discarded.": the letters a stop left,
// the one the hub refused among them.
std::string LeftUndone(std::string_view verb, std::span<const std::int64_t> numbers) {
    std::string line = numbers.size() == 1 ? "Dead letter " : "Dead letters ";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) line += ", ";
        line += std::to_string(numbers[i]);
    }
    line += numbers.size() == 1 ? " was not " : " were not ";
    return line + (verb == kResend ? "resent." : "discarded.");
}

// The command that acts on those letters alone.
Fix RestCommand(std::string_view verb, std::string_view environment, std::span<const std::int64_t> numbers) {
    // Rebuilds the command with just the given numbers, so that running it doesn't repeat what is
    // already done. Discarding 8 and 9 in dev gives duvran deadletters discard --env dev --seq 8
    // --seq 9.
    std::vector<std::string> words{"duvran", "deadletters", std::string(verb), "--env",
                                   std::string(environment)};
    for (const std::int64_t seq : numbers) {
        words.emplace_back("--seq");
        words.push_back(std::to_string(seq));
    }
    const bool one = numbers.size() == 1;
    return {std::string(verb == kResend ? "To resend " : "To discard ") + (one ? "it" : "them") + ", run:",
            ShellWords::Line(words)};
}

// Acts on typed numbers in three stages: read them, ask once for the whole list, then write one
// request per letter in the order typed. It stops at the first letter that isn't taken. Letters
// written before that stay written, so the end has to tell what was done and what is left.
int OneByOne(Session& call, std::string_view verb, std::string_view environment,
             std::span<const std::int64_t> numbers, bool yes) {
    Shell& shell = call.Shell;
    // Every letter is read before anything is asked, so that a wrong number changes nothing.
    std::vector<DeadLetter> letters;
    letters.reserve(numbers.size());
    for (const std::int64_t seq : numbers) {
        auto read = DeadLetterCommands::Read(call, environment, seq);
        if (read.Error) return shell.Fail(*read.Error);
        // One letter is added per number, in the same order, and the loop below relies on that:
        // letters[at] and numbers[at] are the same dead letter.
        letters.push_back(std::move(*read.Letter));
    }
    const auto stop = Confirmation::Stopped(
        shell, Confirmation::Ask(shell, OneByOneConsequence(verb, environment, letters),
                                 DeadLetterCommands::Question(verb, letters.size()), yes));
    // Leaves before the first write, whatever stopped the question.
    if (stop.Stopped) return stop.ExitCode;

    const bool table = call.Invocation.Format == OutputFormat::Table;
    // What json or yaml prints: each record as written, with every member it always writes.
    json::Value::Array printed;
    // A letter whose reply does not read was acted on all the same: the next one is acted on too,
    // and the end says that the change was applied.
    WriteEnd end(call);
    // A failed letter ends the loop, while an unreadable reply doesn't, so the loop goes on
    // exactly as long as the hub accepts the writes.
    for (std::size_t at = 0; at < letters.size(); ++at) {
        DeadLetter& letter = letters[at];
        // The number typed and confirmed, never one taken from a reply.
        const std::string route = Routes::DeadLetter(environment, numbers[at]);
        const std::string seq = std::to_string(numbers[at]);
        // What a way out of the run leaves while this letter's write is in flight.
        if (end.Taken() > 0) {
            std::vector<std::string> lines{"Dead letter " + seq +
                                           (verb == kResend ? " may have been resent." : " may have been discarded.")};
            std::vector<Fix> rest;
            // The letter in flight isn't part of the suggested command, since running that could
            // resend it a second time.
            if (at + 1 < letters.size()) {
                const auto left = numbers.subspan(at + 1);
                lines.push_back(LeftUndone(verb, left));
                rest.push_back(RestCommand(verb, environment, left));
            }
            end.Pending(std::move(lines), std::move(rest));
        }
        bool took = false;
        if (verb == kResend) {
            const ApiResponse reply =
                call.HubClient.Send("POST", route + "/resend", std::nullopt, call.Headers(), shell.Stop());
            // Tells where the event goes and which event it repeats; the letter read before the
            // question supplies both, so they can be printed even if the reply is unreadable.
            const std::optional<std::string> details[] = {
                "to " + (letter.owner ? Names::Of(*letter.owner) : std::string()) + " only",
                "Duvran-Resend-Of: " + std::to_string(letter.eventSeq)};
            // The reply is the new event, in every format: one that doesn't read as it was resent
            // all the same, and ends the run as the reply that doesn't read. One of several is said
            // without the event it can't tell, so that the end, which says the change was applied,
            // isn't taken for the others alone.
            took = end.Took(
                reply,
                [&] {
                    // Reading the reply comes before anything is printed for this letter, so an
                    // unreadable one doesn't leave a half-told result and is handled by the second
                    // callback.
                    auto event = DuvranClient::Read<contracts::StoredEvent>(reply.Body);
                    // Sequence numbers start at 1: a reply without one names no event.
                    if (event.seq <= 0) Written::Unreadable("names no event");
                    if (table) {
                        Written::Line(call, "dead letter", seq,
                                      "resent as event " + std::to_string(event.seq) + " of " +
                                          event.stream.value_or(""),
                                      details);
                    } else {
                        // Collected instead of printed at once: json and yaml need one document
                        // for the whole run, while the table format prints a line per letter as it
                        // goes.
                        printed.push_back(EventCommands::Resent(event));
                    }
                },
                [&] {
                    if (letters.size() > 1) Written::Line(call, "dead letter", seq, "resent", details);
                });
        } else {
            const ApiResponse reply =
                call.HubClient.Send("DELETE", route, std::nullopt, call.Headers(), shell.Stop());
            took = end.Took(reply, [&] {
                if (table) {
                    shell.Out.WriteLine("dead letter " + seq + " discarded");
                    return;
                }
                // The copy printed with json or yaml leaves the event's body out.
                letter.body.reset();
                // Written and parsed again so that the printed record has the members the
                // contract's writer gives it, taken from the letter read earlier and not from the
                // reply to the delete.
                printed.push_back(json::Parse(DuvranClient::Write(letter)));
            });
        }
        if (!took) {
            // One letter named and refused: the command as typed is the one to run again.
            const std::size_t from = end.LeftFrom(at);
            // For a single letter that was refused nothing more is added. With several, the rest
            // is named even if the first one failed, because the later ones weren't tried.
            if (from < letters.size() && (end.Taken() > 0 || letters.size() > 1)) {
                const auto rest = numbers.subspan(from);
                end.Left(LeftUndone(verb, rest), RestCommand(verb, environment, rest));
            }
            // Going on after a refusal would make the list of what is left wrong, since it is one
            // run of numbers up to the end.
            break;
        }
    }
    // No record is no document: standard output holds nothing when no reply read.
    if (!table && !printed.empty()) {
        // The two verbs print different things: resend the new events, discard the dead letters
        // themselves. The latter pass through RedactAs here, before they are written.
        if (verb == kResend) {
            EventCommands::WriteResent(shell.Out, std::move(printed), call.Invocation.Format);
        } else {
            json::Value shown(std::move(printed));
            contracts::RedactAs<std::vector<std::optional<DeadLetter>>>(shown);
            Records::Write(shell.Out, shown, call.Invocation.Format);
        }
    }
    // The exit code comes from the end, which has seen each reply, and not from the last letter
    // alone.
    return end.End();
}

// The number of elements of a reply's array; any other root counts none, so nothing is acted on.
std::size_t CountOf(std::string_view body) {
    const json::Value root = json::Parse(body);
    return root.IsArray() ? root.AsArray().size() : 0;
}

// Acts on the letters a filter matches. The first request counts them with a dry run, the question
// quotes that count, and the second request does the work.
int OnSet(Session& call, std::string_view verb, std::string_view environment,
          const DeadLetterCommands::Flags::Read& filter, bool yes) {
    Shell& shell = call.Shell;
    json::Object members;
    for (const auto& [key, value] : filter.Pairs) {
        // Pairs without a value are left out of the body. If none has a value, as with --all alone
        // and no filter, the body is an empty object.
        if (value && !value->empty()) members.Set(key, json::Value::String(*value));
    }
    // Written once and sent twice, so the counted filter and the one acted on can't differ.
    const std::string body = json::Write(json::Value(std::move(members)));
    const std::string route = Routes::DeadLetterSet(environment, verb == kResend ? "_resend" : "_discard");
    // The dry run is the only difference between the two requests: route and body are the same, so
    // leaving out this pair would act before the user has been asked.
    const QueryPair dryRun[] = {{"dryRun", "true"}};
    const ApiResponse counted = call.HubClient.Send("POST", Routes::WithQuery(route, dryRun),
                                                    DuvranClient::Json(body), call.Headers(), shell.Stop());
    if (!counted.Ok()) return call.Fail(counted);
    // A count that does not read as the letters matched is no "none match": it is the unreadable
    // reply, and nothing is acted on.
    JsonRows::RequireAnswer(counted.Body, json::Value::Kind::Array);
    const std::size_t count = CountOf(counted.Body);
    // Nothing matched, so there is nothing to confirm; this is a success and not an error, and the
    // second request isn't sent.
    if (count == 0) {
        return call.Print(
            counted.Body,
            [&](std::string_view) {
                shell.Out.WriteLine("No dead letters match.");
                return ExitCodes::kSuccess;
            },
            contracts::RedactAs<std::vector<std::optional<DeadLetter>>>);
    }
    // The description brings its own leading space or is empty, so the parts join without a check:
    // "3 dead letters of sales/crm in environment 'dev' will be ...".
    std::string consequence = DeadLetterCommands::Letters(count) + filter.Description + " in environment '" +
                              std::string(environment) + "' will be ";
    consequence += verb == kResend ? "resent, each only to the integration it failed in."
                                   : "discarded. You can't undo this.";
    const auto stop = Confirmation::Stopped(
        shell, Confirmation::Ask(shell, consequence, DeadLetterCommands::Question(verb, count), yes));
    if (stop.Stopped) return stop.ExitCode;

    // Letters that fail between the count and this call are acted on too: the hub takes the filter
    // again, not the letters it counted.
    const ApiResponse acted =
        call.HubClient.Send("POST", route, DuvranClient::Json(body), call.Headers(), shell.Stop());
    return call.PrintWritten(
        acted,
        [&](const ApiResponse& reply) {
            // The count is the reply's: without its array nothing says how many were acted on.
            const json::Value root = json::Parse(reply.Body);
            if (!root.IsArray()) Written::Unreadable("holds no list of dead letters");
            // May differ from the number confirmed: if 3 were counted and one more failed before
            // the second request, this can say 4.
            shell.Out.WriteLine(std::string(verb == kResend ? "Resent " : "Discarded ") +
                                DeadLetterCommands::Letters(root.AsArray().size()) + " in environment '" +
                                std::string(environment) + "'.");
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<std::vector<std::optional<DeadLetter>>>);
}

// Decides between the two ways of acting. Typed numbers go to OneByOne; a filter or --all goes to
// OnSet. Both together, or neither, is a usage error, found before the environment is resolved or
// anything is sent to act on letters.
int Act(Session& call, const ActOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    std::optional<CliError> refusal;
    DeadLetterCommands::Flags::Read filter;
    if (!options.Filter.TryRead(call, filter, refusal)) return shell.Fail(*refusal);
    const std::vector<std::string> texts = parse.GetValue(*options.Seq);
    const bool all = CommonOptions::Read(parse, *options.All);
    const bool filtered = Pages::Narrows(filter.Pairs);
    // Numbers already say exactly which letters are meant; a filter beside them would leave open
    // whether it narrows or adds to them.
    if (!texts.empty() && (all || filtered))
        return shell.Fail(CliError(ExitCodes::kUsage, "--seq can't be used with a filter or --all."));
    // A bare resend or discard is refused instead of meaning everything, so acting on a whole
    // environment has to be asked for with --all.
    if (texts.empty() && !all && !filtered) {
        return shell.Fail(CliError(
            ExitCodes::kUsage, "--seq, a filter or --all is required.", std::nullopt,
            std::vector<Fix>{{std::string(kListLeadIn), "duvran deadletters list --env <environment>"}}));
    }
    ResolvedEnvironment environment;
    if (auto refused = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refused);
    // Only the table format shows the target line, and it comes before the question so that the
    // server and environment are visible when the user answers.
    if (call.Invocation.Format == OutputFormat::Table) {
        TargetLine::Print(call, TargetLine::Compose(call.Server(), std::nullopt, environment.Value,
                                                    std::nullopt, std::nullopt));
    }
    const bool yes = CommonOptions::Read(parse, *call.Options.Common.Yes);
    const std::string& name = environment.Value.Value;
    if (texts.empty()) return OnSet(call, options.Verb, name, filter, yes);
    std::vector<std::int64_t> numbers;
    // Checked before OneByOne, which expects real numbers and at least one of them, since it words
    // its question from the list.
    if (!EventCommands::TrySequences(texts, numbers)) return shell.Fail(DeadLetterCommands::NoSequence());
    return OneByOne(call, options.Verb, name, numbers, yes);
}

// Builds resend and discard from one set of options, so their filters and rules stay the same. The
// verb is copied into the options because the handler runs later, after the view passed in may be
// gone.
std::shared_ptr<cmdline::Command> ActCommand(TreeOptions& options, Shell& shell, std::string_view verb,
                                             cmdline::SymbolText description) {
    auto command = Verb::Named(std::string(verb), description);
    auto act = std::make_shared<ActOptions>();
    act->Verb = std::string(verb);
    const bool resend = verb == kResend;
    act->Seq = Verb::Numbers(
        "--seq", std::string(resend ? "The sequence number of a dead letter to resend. Repeat for each dead "
                                      "letter."
                                    : "The sequence number of a dead letter to discard. Repeat for each dead "
                                      "letter."));
    act->All = Verb::Flag("--all", std::string(resend ? "Resend every dead letter you may act on."
                                                      : "Discard every dead letter you may act on."));
    command->Add(act->Seq);
    command->Add(act->All);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    act->Filter.AddTo(*command);
    // Filled while it was mutable, shared as const from here on: the handler reads the options and
    // can't change them between runs.
    std::shared_ptr<const ActOptions> shared = std::move(act);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [shared](Session& call, const cmdline::ParseResult&) { return Act(call, *shared); });
}

}  // namespace

// Has to add each flag that TryRead asks the parse result about, so a new filter needs both.
void DeadLetterCommands::Flags::AddTo(cmdline::Command& command) const {
    command.Add(Channel);
    command.Add(Integration);
    command.Add(RecordId);
    command.Add(Since);
    command.Add(From);
    command.Add(To);
}

// Turns the filter flags into query pairs, and the integration and channel into words for the
// confirmation. On false, refusal is set and read may hold pairs collected so far, so it is to be
// used only on true.
bool DeadLetterCommands::Flags::TryRead(Session& call, Read& read, std::optional<CliError>& refusal) const {
    const cmdline::ParseResult& parse = call.Parse;
    // Cleared first, so a reused result doesn't keep pairs from an earlier reading.
    read = {};
    const std::string recordId = Typed(parse, *RecordId);
    const std::string integration = Typed(parse, *Integration);
    std::string integrationWords;
    if (!recordId.empty()) {
        // Both flags choose an integration, one by ID and one by name, and could point at two
        // different ones.
        if (!integration.empty()) {
            refusal = CliError(ExitCodes::kUsage, "--record-id and --integration can't be used together.");
            return false;
        }
        read.Pairs.emplace_back("recordUid", recordId);
        integrationWords = "the integration with ID " + recordId;
    }
    if (!integration.empty()) {
        Target target;
        if (!call.TryTarget(integration, target, refusal)) return false;
        // The integration is sent as two pairs, project and name, while the channel below is sent
        // as one qualified text. Both come from TryTarget, so the parts are resolved and not cut
        // from what was typed.
        read.Pairs.emplace_back("project", target.Project.Value);
        read.Pairs.emplace_back("integration", target.Name);
        integrationWords = target.Qualified();
    }
    std::string channelWords;
    if (const std::string typed = parse.GetValue(*Channel); !typed.empty()) {
        Target target;
        if (!call.TryTarget(typed, target, refusal)) return false;
        channelWords = target.Qualified();
        read.Pairs.emplace_back("channel", channelWords);
    }
    TimeWindow window;
    // A relative time needs a fixed now, and it comes from the shell's clock instead of the
    // system's, so one reading is used for the whole window.
    if (!Arguments::TryWindow(Typed(parse, *Since), Typed(parse, *From), Typed(parse, *To),
                              call.Shell.Clock.Now(), window, refusal))
        return false;
    for (auto& [name, value] : window) read.Pairs.emplace_back(std::move(name), std::move(value));
    // The leading spaces belong to the text, because OnSet puts it straight after the count. Both
    // parts together read " of sales/crm from channel sales/orders"; without either flag the text
    // stays empty.
    if (!integrationWords.empty()) read.Description = " of " + integrationWords;
    if (!channelWords.empty()) read.Description += " from channel " + channelWords;
    return true;
}

// Builds the group and hangs it on the root. The options of list and show are held by their
// handlers through shared pointers, which keeps them alive until the command runs.
void DeadLetterCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto group =
        Verb::Named("deadletters", "Read, resend and discard the events integrations couldn't handle.");

    auto list = Verb::Named("list", "List the dead letters of an environment.");
    auto listed = std::make_shared<const LetterListOptions>();
    listed->Filter.AddTo(*list);
    list->Add(listed->Before);
    list->Add(listed->After);
    list->Add(listed->Order);
    list->Add(listed->Limit);
    group->Add(CommandActions::OnServer(
        std::move(list), options, shell,
        [listed](Session& call, const cmdline::ParseResult&) { return ListLetters(call, *listed); }));

    auto show = Verb::Named("show", "Print one dead letter with its event.");
    auto shown = std::make_shared<const LetterShowOptions>();
    show->Add(shown->Seq);
    show->Add(shown->Raw);
    group->Add(CommandActions::OnServer(
        std::move(show), options, shell,
        [shown](Session& call, const cmdline::ParseResult&) { return ShowLetter(call, *shown); }));

    group->Add(
        ActCommand(options, shell, "resend", "Resend dead letters to the integrations they failed in."));
    group->Add(ActCommand(options, shell, "discard", "Discard dead letters."));
    root.Add(std::move(group));
}

// Says in words where the event came from, for both the table and the detail view. Without an
// owner, or with a subject that can't be read, the subject itself is returned, which may be empty.
std::string DeadLetterCommands::From(const DeadLetter& letter) {
    const std::string subject = letter.subject.value_or("");
    contracts::EventFamilies::Subject read;
    if (!letter.eventOwner || !contracts::EventFamilies::TryRead(subject, read)) return subject;
    const std::string owner = Names::Of(*letter.eventOwner);
    if (read.family == "mft") return "transfer " + owner;
    if (read.family == "schedule") return "schedule " + owner;
    if (read.family == "es") return "entity type " + owner;
    // The fallback for the remaining families, so a family added to the grammar shows as a channel
    // until it gets a line above.
    return "channel " + owner;
}

// Reads one letter for show and for OneByOne. Exactly one of Letter and Error is set on return, so
// callers check Error first and may then use Letter without another test.
DeadLetterCommands::ReadOutcome DeadLetterCommands::Read(Session& call, std::string_view environment,
                                                         std::int64_t seq) {
    const ApiResponse reply = call.HubClient.Get(Routes::DeadLetter(environment, seq), call.Shell.Stop());
    if (!reply.Ok()) {
        CliError error = call.Failure(reply);
        if (error.ExitCode == ExitCodes::kNotFound) {
            // The failure may come without a list of fixes, so one is created before adding; fixes
            // already there are kept and the list command follows them.
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back(
                {std::string(kListLeadIn),
                 ShellWords::Line({"duvran", "deadletters", "list", "--env", environment})});
        }
        return {std::nullopt, {}, std::move(error)};
    }
    // A reply about another letter than the one asked for doesn't read: nothing is acted on from it.
    const StoredRecord stored =
        StoredRecord::Of(call, reply, RecordShape::Flat<DeadLetter>("dead-letter", {.seq = seq}));
    if (stored.Refusal()) return {std::nullopt, {}, stored.Refusal()};
    auto letter = stored.As<DeadLetter>();
    // Sequence numbers start at 1, so a reply without one reads as 0 and names no letter.
    if (letter.seq != seq) return {std::nullopt, {}, ApiFailure::UnreadableReply()};
    // The body goes back beside the letter because show prints from it, while the table view uses
    // the parsed record.
    return {std::move(letter), reply.Body, std::nullopt};
}

// Shared by show and by resend and discard, so a missing and a malformed number get the same
// answer, with the command that lists valid ones.
CliError DeadLetterCommands::NoSequence() {
    return CliError(
        ExitCodes::kUsage, "--seq must be a dead letter's sequence number, from the SEQ column.",
        std::nullopt,
        std::vector<Fix>{{std::string(kListLeadIn), "duvran deadletters list --env <environment>"}});
}

// Follows the consequence sentence, which has already named the letters, so a pronoun is enough:
// one letter gives "Discard it?", three give "Discard them?".
std::string DeadLetterCommands::Question(std::string_view verb, std::size_t count) {
    return std::string(verb == kResend ? "Resend" : "Discard") + (count == 1 ? " it?" : " them?");
}

// Used in the question and in the result. Zero would read "0 dead letters", but the question isn't
// reached with none.
std::string DeadLetterCommands::Letters(std::size_t count) {
    return count == 1 ? "1 dead letter" : std::to_string(count) + " dead letters";
}

}  // namespace duvran::cli
