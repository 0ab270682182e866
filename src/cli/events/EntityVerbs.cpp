// The entities of one type: the listing with each value's size as the hub sent it, one entity with
// its value or its kept revisions, and the delete.
#include <utility>
#include <vector>

#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/events/EntityCommands.h"
#include "cli/kit/Arguments.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/Records.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Page.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::EsEntry;
using contracts::EsRevision;

// The delete uses this kind for the record it reads beforehand and for the lines it writes, so the
// two agree.
constexpr std::string_view kEntityKind = "entity";

std::shared_ptr<Verb::TextArgument> IdArgument() {
    return Verb::Required("id", "The entity's ID.", Verb::Place::Value);
}

// An ID that is missing would name the type's listing instead of an entity.
std::optional<CliError> NoId(std::string_view id) {
    if (!id.empty()) return std::nullopt;
    return CliError(ExitCodes::kUsage, "An entity ID is required.");
}

// One instance is shared by the command, which parses these options, and by ListEntities, which
// reads them back through the same pointers. A new option has to be added in EntityList too.
struct EntityListOptions {
    std::shared_ptr<Verb::TextArgument> Type = EntityCommands::TypeArgument();
    std::shared_ptr<Verb::TextOption> UpdatedSince =
        Verb::Text("--updated-since", "Show entities updated since this time, such as 1h or 2026-09-01.");
    std::shared_ptr<Verb::TextOption> IdPrefix =
        Verb::Text("--id-prefix", "Show only entities whose ID starts with this text.");
    std::shared_ptr<Verb::NumberOption> Limit =
        Verb::Number("--limit", "Number of entities to read, at most 1,000.", "a whole number");
    std::shared_ptr<Verb::TextOption> Before = Verb::Text("--before", "Show the entities before this ID.");
    std::shared_ptr<Verb::TextOption> After = Verb::Text("--after", "Show the entities after this ID.");
};

// The text for an empty table comes from the caller, because only the caller knows whether another
// page follows.
void WriteEntities(const Session& call, std::span<const EntityCommands::EntityRow> rows,
                   const std::optional<std::string>& empty) {
    Table table({"ID", "UPDATED", "BYTES"});
    table.Empty = empty;
    for (const auto& [entry, bytes] : rows) {
        // BYTES counts the value's JSON text as it stands in the reply: an empty string counts 2
        // for its quotes and null counts 4. An entity without a value gets a blank cell, which
        // keeps it apart from those.
        table.Add({entry.id.value_or(""), Cells::Second(entry.updatedAt),
                   bytes ? std::to_string(*bytes) : std::string()});
    }
    const Invocation& run = call.Invocation;
    table.Write(call.Shell.Out, call.Shell.Error, run.NoHeaders, run.Quiet);
}

// Turns the options into query pairs, fetches one page, prints it and then points to the next page
// if the hub named one.
int ListEntities(Session& call, const EntityListOptions& options) {
    Shell& shell = call.Shell;
    const cmdline::ParseResult& parse = call.Parse;
    Target target;
    ResolvedEnvironment resolved;
    std::optional<CliError> refusal;
    // TryType settles the type and the environment together for a read. The deletes use TryTarget
    // and EnvironmentForWrite instead.
    if (!EntityCommands::TryType(call, parse.GetValue(*options.Type), target, resolved, refusal))
        return shell.Fail(*refusal);

    std::vector<QueryPair> query;
    const auto since = CommonOptions::Read(parse, *options.UpdatedSince);
    // Empty text counts as not given, so it is neither parsed nor refused.
    if (since && !since->empty()) {
        // A relative time is counted back from the clock and sent as a fixed moment: "1h" asked at
        // 12:00 means 11:00.
        const auto moment = Arguments::Since(*since, shell.Clock.Now());
        if (!moment) return shell.Fail(Arguments::NotAMoment(*since, "--updated-since"));
        query.emplace_back("updatedSince", Arguments::Moment(*moment));
    }
    // Options that weren't given still go in as pairs without a value. The same list builds the
    // request and, below, decides how an empty result is worded.
    query.emplace_back("idPrefix", CommonOptions::Read(parse, *options.IdPrefix));
    const auto limit = CommonOptions::Read(parse, *options.Limit);
    query.emplace_back("limit", limit ? std::optional<std::string>(std::to_string(*limit)) : std::nullopt);
    query.emplace_back("before", CommonOptions::Read(parse, *options.Before));
    query.emplace_back("after", CommonOptions::Read(parse, *options.After));

    const std::string& environment = resolved.Value.Value;
    const ApiResponse reply = call.HubClient.Get(
        Routes::WithQuery(Routes::Entities(environment, target.Project.Value, target.Name), query),
        shell.Stop());
    // A page with a next link isn't the end of the list, however empty it is.
    std::optional<std::string> empty;
    if (!reply.Next) {
        const std::string lead = "No entity of type " + target.Qualified() + " in environment " + environment;
        // The wording tells an empty type from filters that match nothing, so a user who narrowed
        // the list doesn't take the type for empty.
        empty = Pages::Narrows(query) ? lead + " matches the filters." : lead + ".";
    }
    const int code = call.PrintRead(
        reply,
        [&](std::string_view body) {
            WriteEntities(call, EntityCommands::RowsOf(body), empty);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Page<EsEntry>>);
    // The pointer to the next page comes after the table and is skipped for a failed reply. The
    // exit code is already settled and doesn't depend on it.
    if (reply.Ok()) Pages::WriteNextByKey(shell, parse, reply.Next, "entities");
    return code;
}

// The rows keep the order of the reply; nothing is sorted here. A revision without data gets a
// blank cell.
void WriteRevisions(Shell& shell, const Invocation& run, std::string_view body) {
    Table table({"REVISION", "OP", "TIME", "DATA"});
    for (const EsRevision& revision : DuvranClient::ReadArray<EsRevision>(body)) {
        table.Add({std::to_string(revision.rev), revision.op.value_or(""), Cells::Second(revision.at),
                   revision.data ? Records::Readable(*revision.data, false) : std::string()});
    }
    table.Write(shell.Out, shell.Error, run.NoHeaders, run.Quiet);
}

void WriteEntity(Shell& shell, const Target& target, const ApiResponse& reply) {
    json::Value root = json::Parse(reply.Body);
    // The source pairs the reply's text with the tree parsed from it, so the value can be shown
    // from its own text. It has to be made while the tree is still whole.
    const json::ParsedSource source(reply.Body, root);
    // This must come before the tree is moved into the typed read on the next line, because it
    // looks the member up in that tree. The result is a view of text, so the reply has to outlive
    // it.
    const auto data = EntityCommands::DataOf(root, source);
    const auto entry = contracts::DuvranJson::Read<EsEntry>(std::move(root), contracts::DuvranJson::Lenient);
    Detail detail;
    detail.Add("entity", target.Qualified() + "/" + entry.id.value_or(""));
    // The revision is taken from the reply, not from the entity's document, which is why this
    // function gets the whole reply rather than its body.
    detail.Add("revision", Cells::Revision(reply.Revision));
    detail.Add("updated", Cells::Second(entry.updatedAt));
    // An entity without a value has nothing to show under its rows.
    if (!data) {
        detail.Write(shell.Out);
        return;
    }
    // The value is parsed again from its own text, since the first tree was given away above. The
    // blank line sets it apart from the rows.
    shell.Out.Write(detail.Compose() + "\n" + Records::Readable(json::Parse(*data)) + "\n");
}

// One command with two reads: the revisions are an array under their own route, the entity is a
// single document.
int GetEntity(Session& call, const std::string& type, const std::string& id, bool revisions) {
    Shell& shell = call.Shell;
    Target target;
    ResolvedEnvironment resolved;
    std::optional<CliError> refusal;
    if (!EntityCommands::TryType(call, type, target, resolved, refusal)) return shell.Fail(*refusal);
    // The ID is checked before a route is built from it, and after the type, so a call with both
    // wrong is told about the type first.
    if (auto missing = NoId(id)) return shell.Fail(*missing);
    const std::string route = Routes::Entity(resolved.Value.Value, target.Project.Value, target.Name, id);
    const Invocation& run = call.Invocation;
    // The expected kind is stated as an array because WriteRevisions reads the body as one.
    if (revisions)
        return call.Read(
            route + "/revisions",
            [&](std::string_view body) {
                WriteRevisions(shell, run, body);
                return ExitCodes::kSuccess;
            },
            contracts::RedactEachAs<EsRevision>, json::Value::Kind::Array);
    // The reply is held in a local variable so that the callback can use its revision as well as
    // its body.
    const ApiResponse reply = call.HubClient.Get(route, shell.Stop());
    return call.PrintRead(
        reply,
        [&](std::string_view) {
            WriteEntity(shell, target, reply);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<EsEntry>);
}

// Asks first, then reads the entity for the record, then deletes it. Nothing about the entity
// itself is fetched before the user agrees.
int DeleteEntity(Session& call, const std::string& type, const std::string& id, bool yes) {
    Shell& shell = call.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!call.TryTarget(type, target, refusal)) return shell.Fail(*refusal);
    // Stands before the environment and the question, so a missing ID is refused without asking
    // anyone to confirm.
    if (auto missing = NoId(id)) return shell.Fail(*missing);
    ResolvedEnvironment resolved;
    if (auto refused = call.EnvironmentForWrite("--env", resolved)) return shell.Fail(*refused);
    const std::string& environment = resolved.Value.Value;
    // Printed before the question, so the user sees the server, project and environment they are
    // about to agree to.
    TargetLine::Print(
        call, TargetLine::Compose(call.Server(), target.Project, resolved.Value, std::nullopt, std::nullopt));
    const std::string consequence = "Integrations that read the changes of '" + target.Qualified() +
                                    "' in environment '" + environment + "' receive the delete.";
    if (const auto stop =
            Confirmation::Stopped(shell, Confirmation::Ask(shell, consequence, "Delete it?", yes));
        stop.Stopped)
        return stop.ExitCode;

    const std::string route = Routes::Entity(environment, target.Project.Value, target.Name, id);
    // Once deleted, the entity can't be read, so its content is fetched now. A failed read doesn't
    // stop the delete; it just leaves the record without that content.
    const auto before = call.ReadBeforeDelete(route, RecordShape::Flat<contracts::EsEntry>(kEntityKind, {.id = id}));
    // No revision: the delete takes the entity as it is when it arrives.
    const ApiResponse reply =
        call.HubClient.Send("DELETE", route, std::nullopt, call.Headers(), shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kEntityKind, target.Qualified() + "/" + id, "deleted");
    // The address names the type as a fourth part, because an ID alone doesn't tell which type the
    // entity belongs to. A null pointer stands for an entity that couldn't be read beforehand.
    Written::Record(call, kEntityKind, WrittenAddress{id, target.Project.Value, environment, target.Name},
                    "deleted", before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

}  // namespace

// Finds the value by the same rule as the typed read, so the size or text shown belongs to the
// value that read takes.
std::optional<std::string_view> EntityCommands::DataOf(const json::Value& entry,
                                                       const json::ParsedSource& source) {
    // An item that isn't an object has no members to search, so it gives none here instead of
    // failing.
    if (!entry.IsObject()) return std::nullopt;
    // The member the lenient read takes: any letter case, the last one named.
    const json::Value* data = nullptr;
    // There is no break on purpose: a later match replaces an earlier one. For
    // {"data":1,"Data":22} the result is the text 22, 2 bytes long.
    for (const auto& [name, value] : entry.AsObject()) {
        if (text::EqualsIgnoreCase(name, "data")) data = &value;
    }
    if (data == nullptr) return std::nullopt;
    // The view points into text owned elsewhere and holds no copy, so it is valid only as long as
    // that text.
    return source.SpanOf(*data);
}

// Measures the values while the reply's text is at hand and keeps the sizes alone, so the rows
// don't depend on the body afterwards. A page {"items":[{"id":"a","data":{"x":1}},{"id":"b"}]}
// gives 7 bytes for the first row and none for the second.
std::vector<EntityCommands::EntityRow> EntityCommands::RowsOf(std::string_view body) {
    json::Value page = json::Parse(body);
    if (!page.IsObject()) throw json::JsonError("A page of a list must be a JSON object.");
    const json::ParsedSource source(body, page);
    std::vector<EntityRow> rows;
    json::Value* items = page.AsObject().Find("items");
    // A page without an items array counts as a page without rows, unlike a body that isn't an
    // object, which is an error.
    if (items == nullptr || !items->IsArray()) return rows;
    rows.reserve(items->AsArray().size());
    for (json::Value& item : items->AsArray()) {
        // Has to run before the item is moved into the typed read below, because a moved item may
        // no longer hold its members.
        const auto data = DataOf(item, source);
        const std::optional<std::size_t> bytes =
            data ? std::optional<std::size_t>(data->size()) : std::nullopt;
        // The item is moved because the page isn't needed again once its rows are built. The size
        // travels beside the entry, since the entry itself doesn't tell how long the text was.
        rows.push_back(
            {contracts::DuvranJson::Read<EsEntry>(std::move(item), contracts::DuvranJson::Lenient), bytes});
    }
    return rows;
}

std::shared_ptr<cmdline::Command> EntityCommands::EntityList(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("list", "List the entities of one type in id order.");
    // Shared and const: the lambda below keeps the options alive after this function returns, and
    // no run can change them.
    auto list = std::make_shared<const EntityListOptions>();
    command->Add(list->Type);
    command->Add(list->UpdatedSince);
    command->Add(list->IdPrefix);
    command->Add(list->Limit);
    command->Add(list->Before);
    command->Add(list->After);
    // The parse argument goes unused because ListEntities takes the parse result from the session.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [list](Session& call, const cmdline::ParseResult&) { return ListEntities(call, *list); });
}

std::shared_ptr<cmdline::Command> EntityCommands::EntityGet(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("get", "Print one entity.");
    auto type = EntityCommands::TypeArgument();
    auto id = IdArgument();
    auto revisions = Verb::Flag("--revisions", "Print the entity's kept revisions, newest first.");
    command->Add(type);
    command->Add(id);
    command->Add(revisions);
    // The lambda holds copies of the three pointers and unpacks them here, so GetEntity works on
    // plain values.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [type, id, revisions](Session& call, const cmdline::ParseResult& parse) {
                                        return GetEntity(call, parse.GetValue(*type), parse.GetValue(*id),
                                                         parse.GetValue(*revisions));
                                    });
}

// The confirmation flag belongs to the common options rather than to this command, so it is added
// here and read back through the session's options when the action runs.
std::shared_ptr<cmdline::Command> EntityCommands::EntityDelete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("delete", "Delete one entity.");
    auto type = EntityCommands::TypeArgument();
    auto id = IdArgument();
    command->Add(type);
    command->Add(id);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [type, id](Session& call, const cmdline::ParseResult& parse) {
                                        return DeleteEntity(call, parse.GetValue(*type), parse.GetValue(*id),
                                                            parse.GetValue(*call.Options.Common.Yes));
                                    });
}

}  // namespace duvran::cli
