/*
 * Builds the commands that add, list and remove a project's members, and carries them out against
 * the hub. Adding checks the typed options, resolves the user to an id, and then writes a whole
 * body merged from the stored record and those options. The merge runs in a callback that
 * StoredRecord::Put hands the current record, so both the refusal to widen a limit and the notes
 * about kept limits rest on that record. A single table describes the environment, integration and
 * API limits, and the checks, the refusal and the notes all loop over it. Removing resolves the
 * user in the same way, asks for confirmation and deletes by id.
 */
#include "cli/access/MemberCommands.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_set>
#include <utility>
#include <variant>

#include "cli/access/Users.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/HeldGrants.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/resolution/DeletedRecords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/grammars/Wording.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::MemberSpec;
using Names = MemberCommands::Names;

constexpr std::string_view kMemberKind = "member";
// The status that makes the result line say "created"; another successful status says "updated".
constexpr int kCreated = 201;

// One limit of a membership, in the order add handles them.
struct Limit {
    // Written with its dashes, because it is pasted into messages and into the command that
    // Widened suggests.
    std::string_view Option;
    // Has to equal the kind the status uses for deleted records, since DeletedOf compares the two
    // as text. The noun shown to the user is derived from it as well.
    std::string_view Kind;
    // A pointer to member rather than a value, so the constant table can be applied to whichever
    // Limits a run has.
    std::optional<std::string> MemberCommands::Limits::*Given;
    // The names are what is shown and sent back; the uids below serve only to match the stored
    // limit against deleted records.
    Names MemberSpec::*StoredNames;
    Names MemberSpec::*StoredUids;
    // The complete refusal text for an option that holds no entry.
    std::string_view NamesNothing;
    // Follows the list of names in a note about a limit that was kept.
    std::string_view KeptAdvice;
    // Ends this limit's part of the refusal that Widened builds.
    std::string_view DeletedAdvice;
};

constexpr std::string_view kWholeProject = "--integrations '*' --apis '*' for the whole project.";

// The order is visible to users: NamesNothing reports the first match, and refusal texts,
// suggested options and notes come out in this sequence. A further limit needs a row here, a field
// in Limits and an assignment in BuildBody.
const std::array<Limit, 3> kLimits{{
    {"--env", "environment", &MemberCommands::Limits::Environments, &MemberSpec::environments,
     &MemberSpec::environmentUids,
     "--env lists no environment. Give it a list of environments, or '*' for every environment.",
     "To change them, give --env, or --env '*' for every environment.",
     "Give --env a list of environments, or remove the member and add them again, which gives them every "
     "environment."},
    {"--integrations", "integration", &MemberCommands::Limits::Integrations, &MemberSpec::integrations,
     &MemberSpec::integrationUids,
     "--integrations lists no integration. Give it a list of integrations, or --integrations '*' --apis '*' "
     "for the whole project.",
     "To change them, give --integrations, or --integrations '*' --apis '*' for the whole project.",
     "Give --integrations a list of integrations, or remove the member and add them again, which gives them "
     "the whole project unless the add below keeps a list of APIs, and then only those APIs."},
    {"--apis", "api", &MemberCommands::Limits::Apis, &MemberSpec::apis, &MemberSpec::apiUids,
     "--apis lists no API. Give it a list of APIs, or --integrations '*' --apis '*' for the whole project.",
     "To change them, give --apis, or --integrations '*' --apis '*' for the whole project.",
     "Give --apis a list of APIs, or remove the member and add them again, which gives them the whole "
     "project unless the add below keeps a list of integrations, and then only those integrations."},
}};

// Forms the plural by adding an "s", so the noun of a new limit has to take a regular plural.
std::string PluralOf(const Limit& limit) {
    return contracts::DeletedBindings::NounOf(limit.Kind) + "s";
}

// Ignores blanks around the star, so " * " counts, while "*,prod" doesn't and is split as a list.
// An absent value gives false, which is why callers that care test for absence separately.
bool IsStar(const std::optional<std::string>& value) {
    return value && text::Trim(*value) == "*";
}

// The uids the status lists as deleted under the limit's kind that the member's stored uids also
// hold, in the status's order, each once.
std::vector<std::string> DeletedOf(const Limit& limit, const MemberSpec& stored,
                                   const std::optional<json::Value>& status) {
    std::vector<std::string> deleted;
    std::unordered_set<std::string_view> held;
    for (const std::string& uid : contracts::Present(stored.*limit.StoredUids)) held.insert(uid);
    // Without stored uids nothing can match, so the status isn't looked at.
    if (held.empty()) return deleted;
    std::unordered_set<std::string> seen;
    for (auto& [kind, uid] : DeletedRecords::Of(status)) {
        // The insert comes last, so only a uid that matched both kind and member is marked as
        // seen. With held uids {a, b} and deleted records b, c, b of this kind, the result is just
        // b.
        if (kind == limit.Kind && held.contains(uid) && seen.insert(uid).second) deleted.push_back(uid);
    }
    return deleted;
}

// What the last built body sent, for the result line and the notes after it.
struct Built {
    // Kept after the request because the result line describes what was sent, not what came back.
    MemberSpec Body;
    std::vector<std::string> Notes;
};

// Returns either the text to send or the refusal that takes its place, and fills built only in the
// first case. It assigns both fields whole instead of appending, so calling it again leaves
// nothing from an earlier call.
std::variant<std::string, CliError> BuildBody(const StoredRecord& current, std::string_view project,
                                              std::string_view user, const std::string& role,
                                              const MemberCommands::Limits& limits, Built& built) {
    MemberCommands::MemberDocument document;
    if (current.Found()) {
        document = current.As<MemberCommands::MemberDocument>();
        // Runs before the body is built, since a merged body would already hold the empty list
        // that stands for no limit.
        if (auto refusal = MemberCommands::Widened(project, user, role, limits, document)) return *refusal;
    }
    // A member only through claim mappings has no limits of its own to keep.
    const MemberSpec stored =
        document.spec && MemberCommands::IsDirect(*document.spec) ? *document.spec : MemberSpec{};
    // The body holds every limit, including those not typed; leaving one out would drop it from
    // the membership. With stored environments [prod] and only --apis billing typed, it carries
    // environments [prod], the stored integrations and APIs [billing].
    built.Body = MemberSpec{.role = role,
                            .environments = MemberCommands::Scope(limits.Environments, stored.environments),
                            .integrations = MemberCommands::Scope(limits.Integrations, stored.integrations),
                            .apis = MemberCommands::Scope(limits.Apis, stored.apis),
                            .source = "local"};
    // For a new member the stored spec is blank, so there are no notes on either path: Kept skips
    // limits without names.
    built.Notes =
        MemberCommands::IsDirect(stored) ? MemberCommands::Kept(limits, stored) : std::vector<std::string>{};
    return DuvranClient::Write(built.Body);
}

int AddMember(Session& call, std::string_view project, std::string_view user,
              const std::optional<std::string>& role, const MemberCommands::Limits& limits) {
    // An empty --role is treated like a missing one. This and the next check need only the typed
    // options, so they come before the user is looked up.
    if (!role || role->empty()) {
        return call.Shell.Fail(CliError(ExitCodes::kUsage, "--role is required.", std::nullopt,
                                        std::vector<Fix>{{"To list the roles, run:", "duvran get roles"}}));
    }
    if (auto refusal = MemberCommands::NamesNothing(limits)) return call.Shell.Fail(*refusal);
    const FoundUser found = Users::Find(call, user);
    if (!found.Found) return call.Shell.Fail(*found.Error);
    // The e-mail is for display only, with the id standing in when there is none. The route and
    // the record shape use the id.
    const std::string email = found.Email.value_or(*found.Id);
    TargetLine::Print(call, TargetLine::Compose(call.Server(), Sourced{std::string(project), ""},
                                                std::nullopt, Sourced{email, ""}, std::nullopt));

    // Filled by the callback below through a reference and read again when the result is printed,
    // so it has to outlive both calls.
    Built built;
    const RecordShape shape = RecordShape::Of("member", {.name = *found.Id, .project = std::string(project)});
    // The callback sees the record as it is on the hub; a user who isn't a member yet is not an
    // error here but leads to a fresh membership.
    const ApiResponse reply = StoredRecord::Put(
        call, Routes::Member(project, *found.Id), shape, StoredRecord::Absent::NotFound,
        [&](const StoredRecord& current) { return BuildBody(current, project, user, *role, limits, built); });
    const int code = call.PrintWritten(
        reply, shape,
        [&](const ApiResponse& written) {
            // Described from the sent body, so limits that were kept appear beside those typed in
            // this run.
            const auto& sent = built.Body;
            const auto environments = contracts::TextsOf(sent.environments);
            const auto integrations = contracts::TextsOf(sent.integrations);
            const auto apis = contracts::TextsOf(sent.apis);
            // Integrations and APIs are each worded with the other list at hand, because an empty
            // list has two meanings. With both empty the grant covers the whole project; with APIs
            // [billing] and no integrations it covers that API and no integration.
            const std::optional<std::string> details[] = {
                "role " + *role, "environments " + Cells::Scope(environments),
                "integrations " + Cells::GrantScope(integrations, apis),
                "APIs " + Cells::GrantScope(apis, integrations), Written::Revision(written.Revision)};
            Written::Line(call, kMemberKind, std::string(project) + "/" + email,
                          written.Status == kCreated ? "created" : "updated", details);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<MemberSpec>>);
    // The notes say that limits were kept, which is true only once the write has succeeded.
    if (code != ExitCodes::kSuccess) return code;
    // Notes contain names read from the hub, so they pass through Visible before they reach the
    // terminal.
    for (const std::string& note : built.Notes) call.Lines().WriteLine(TerminalText::Visible(note));
    return code;
}

// The user is resolved before the question is asked, so an unknown user fails at once and the
// question can show the e-mail.
int RemoveMember(Session& call, std::string_view project, std::string_view user, bool yes) {
    const FoundUser found = Users::Find(call, user);
    if (!found.Found) return call.Shell.Fail(*found.Error);
    const std::string email = found.Email.value_or(*found.Id);
    TargetLine::Print(call, TargetLine::Compose(call.Server(), Sourced{std::string(project), ""},
                                                std::nullopt, std::nullopt, std::nullopt));
    const std::string name = std::string(project) + "/" + email;
    // When this stops the command it also supplies the exit code, and nothing has been deleted
    // yet.
    const auto stop = Confirmation::Unless(call.Shell, {}, "Remove member '" + name + "'?", yes);
    if (stop.Stopped) return stop.ExitCode;
    // The record is addressed by id, while the messages use the project and e-mail name built
    // above.
    return Api::Delete(call, Routes::Member(project, *found.Id), kMemberKind, name,
                       WrittenAddress{.Name = *found.Id, .Project = std::string(project)},
                       RecordShape::Of(kMemberKind, {.name = *found.Id, .project = std::string(project)}));
}

}  // namespace

std::shared_ptr<cmdline::Command> MemberCommands::Group(TreeOptions& options, const Groups& groups,
                                                        Shell& shell) {
    // Only the Get group is used here, so only it is required. It is checked before any command is
    // built.
    if (!groups.Get) throw std::invalid_argument("groups");
    auto group = Verb::Named("member", "Add and remove project members.");
    group->Add(Add(options, shell));
    group->Add(List(options, shell, "list"));
    group->Add(Remove(options, shell));
    // The same listing under a second name. List builds a new command on each call, so the two
    // groups don't share one object.
    groups.Get->Add(List(options, shell, "members"));
    return group;
}

std::shared_ptr<cmdline::Command> MemberCommands::Add(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "add",
        "Give a user a role in a project, replacing any role they were given there. Without --integrations "
        "and "
        "--apis a new member's grant covers the whole project, and on an existing member only the values "
        "given change.");
    auto project = Verb::Required("project", "Project name.", Verb::Place::Name);
    auto user = Verb::Required("user", "The user, by ID or e-mail.", Verb::Place::Name);
    auto role = Verb::Text("--role", "The role to grant.");
    auto integrations = Verb::Text(
        "--integrations",
        "The integrations the grant covers, comma separated, or '*' for none. With --apis '*' as well, "
        "the grant covers the whole project.");
    auto apis =
        Verb::Text("--apis",
                   "The APIs the grant covers, comma separated, or '*' for none. With --integrations '*' "
                   "as well, the grant covers the whole project.");
    // Project comes before user, and the commands suggested by Widened write them in that order;
    // change both together.
    command->Add(project);
    command->Add(user);
    command->Add(role);
    command->Add(integrations);
    command->Add(apis);
    command->Add(options.Common.Reason);
    options.Common.DescribeEnv(*command,
                               "The environments the grant covers, comma separated, or '*' for every "
                               "environment, which a new member gets by default.");
    // The options are captured by value because the action runs at a time when this function's
    // locals are gone.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [project, user, role, integrations, apis](Session& call, const cmdline::ParseResult& parse) {
            // Only --env as typed here: the variable and the context name where commands run, not
            // what a grant covers.
            const Limits limits{call.Invocation.EnvironmentOption, CommonOptions::Read(parse, *integrations),
                                CommonOptions::Read(parse, *apis)};
            return AddMember(call, parse.GetValue(*project), parse.GetValue(*user),
                             CommonOptions::Read(parse, *role), limits);
        });
}

// The name is a parameter because the command is "list" in the member group and "members" under
// get.
std::shared_ptr<cmdline::Command> MemberCommands::List(TreeOptions& options, Shell& shell,
                                                       cmdline::SymbolText name) {
    auto command = Verb::Named(std::move(name), "List the members of a project.");
    auto project = Verb::Required("project", "Project name.", Verb::Place::Name);
    command->Add(project);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [project](Session& call, const cmdline::ParseResult& parse) {
                                        return Print(call, parse.GetValue(*project));
                                    });
}

std::shared_ptr<cmdline::Command> MemberCommands::Remove(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("remove", "Remove a user from a project.");
    auto project = Verb::Required("project", "Project name.", Verb::Place::Name);
    auto user = Verb::Required("user", "The user, by ID or e-mail.", Verb::Place::Name);
    // Copied out so the action captures the option itself and not the reference to the options
    // tree.
    const auto yes = options.Common.Yes;
    command->Add(project);
    command->Add(user);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [project, user, yes](Session& call, const cmdline::ParseResult& parse) {
                                        return RemoveMember(call, parse.GetValue(*project),
                                                            parse.GetValue(*user),
                                                            CommonOptions::Read(parse, *yes));
                                    });
}

int MemberCommands::Print(Session& call, std::string_view project) {
    // The table sizes its columns and looks up the members' e-mails at once, so it keeps the typed rows.
    std::vector<MemberDocument> rows;
    // Both callbacks work on rows by reference, which holds because ReadRows returns its exit code
    // before rows goes out of scope. The first collects a typed row, the second prints them
    // together.
    return call.ReadRows(
        Routes::Members(project),
        {[&rows](json::Value& row) {
             // The JSON row is moved into the reader and must not be used afterwards.
             rows.push_back(
                 contracts::DuvranJson::Read<MemberDocument>(std::move(row), contracts::DuvranJson::Lenient));
         },
         [&] {
             Table(call, project, rows)
                 .Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
             return ExitCodes::kSuccess;
         }},
        contracts::RedactAs<MemberDocument>);
}

std::optional<CliError> MemberCommands::NamesNothing(const Limits& limits) {
    for (const Limit& limit : kLimits) {
        // Such a value would leave Scope as the same empty list as the star, so a mistyped limit
        // would turn into no limit at all.
        if (HoldsNothing(limits.*limit.Given))
            return CliError(ExitCodes::kUsage, std::string(limit.NamesNothing));
    }
    return std::nullopt;
}

bool MemberCommands::HoldsNothing(const std::optional<std::string>& value) {
    return value && !IsStar(value) && Arguments::Split(*value).empty();
}

// Builds the message and the options for adding the member again in one pass over the limits. Both
// are thrown away unless at least one limit would be widened.
std::optional<CliError> MemberCommands::Widened(std::string_view project, std::string_view user,
                                                std::string_view role, const Limits& limits,
                                                const MemberDocument& current) {
    // Static, so that a record without a spec still gives the reference below something to refer
    // to.
    static const MemberSpec none;
    const MemberSpec& stored = current.spec ? *current.spec : none;
    std::string message;
    std::string keep;
    bool widened = false;
    for (const Limit& limit : kLimits) {
        const auto& given = limits.*limit.Given;
        const bool starOrAbsent = !given || IsStar(given);
        const auto names = contracts::TextsOf(stored.*limit.StoredNames);
        const auto deleted = DeletedOf(limit, stored, current.status);
        // All three conditions count. If one name survives, such as [prod] beside a deleted
        // environment, the limit still limits and can be kept or lifted. With no name left,
        // keeping or starring it would send an empty list, which means everything. A typed list
        // replaces the old targets, so it is fine.
        const bool problem = starOrAbsent && !deleted.empty() && names.empty();
        if (problem) {
            widened = true;
            std::vector<std::string> markers;
            markers.reserve(deleted.size());
            for (const auto& uid : deleted)
                markers.push_back(contracts::DeletedBindings::Text(limit.Kind, uid));
            if (!message.empty()) message += ' ';
            message += given ? std::string(limit.Option) + " '*' can't lift a limit to " + PluralOf(limit) +
                                   " that were deleted: "
                             : "Their " + PluralOf(limit) + " were deleted: ";
            message += Cells::Joined(markers);
            message += ". ";
            message += limit.DeletedAdvice;
        }
        // Collects what the suggested add must repeat. With --env prod typed, all integrations
        // deleted and stored APIs [billing, crm], keep becomes " --env prod --apis billing,crm". A
        // star is left out, since a new member has no limit there anyway.
        if (given && !IsStar(given)) {
            keep += " " + std::string(limit.Option) + " " + *given;
        } else if (!given && !problem && !names.empty()) {
            // Joined by a bare comma, so the list stays one word on the command line.
            keep += " " + std::string(limit.Option) + " " + Cells::Joined(names, ",");
        }
    }
    if (!widened) return std::nullopt;
    // Put in as typed: these are the user's own words, shown back to them.
    const std::string typed = std::string(project) + " " + std::string(user);
    // Removing comes first because it clears the stored record: the add that follows then finds
    // nothing to keep, and this check doesn't apply to it.
    return CliError(ExitCodes::kUsage, std::move(message), std::nullopt,
                    std::vector<Fix>{{"To remove the member, run:", "duvran member remove " + typed},
                                     {"Then to add them again, run:",
                                      "duvran member add " + typed + " --role " + std::string(role) + keep}});
}

std::vector<std::optional<std::string>> MemberCommands::Scope(const std::optional<std::string>& option,
                                                              const Names& stored) {
    // Kept as read, null elements and all: the body goes back to the hub.
    if (!option) return stored.value_or(std::vector<std::optional<std::string>>{});
    // Must precede the split, which would otherwise pass the star on as if it were a name.
    if (IsStar(option)) return {};
    return contracts::Elements(Arguments::Split(*option));
}

std::vector<std::string> MemberCommands::Kept(const Limits& limits, const MemberSpec& stored) {
    std::vector<std::string> notes;
    for (const Limit& limit : kLimits) {
        const auto names = contracts::TextsOf(stored.*limit.StoredNames);
        // A typed option isn't kept, even when it repeats the stored names, and a limit without
        // names has nothing to report. Stored environments [prod] give a note when --env is absent
        // and none when --env test is typed.
        if (limits.*limit.Given || names.empty()) continue;
        notes.push_back("Kept their " + PluralOf(limit) + ": " + Cells::Joined(names) + ". " +
                        std::string(limit.KeptAdvice));
    }
    return notes;
}

}  // namespace duvran::cli
