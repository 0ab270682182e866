/*
 * Builds the commands that create, set, list, describe and delete roles, and runs them against a
 * server session. Group hands each verb to its place in the command tree; when one runs, its
 * action takes the arguments from the parse and passes them to a helper, which sends the request
 * through Api. Setting a role reads the stored one first, because its revision, and its
 * description when none is given, go into the write. Describing a role also looks for the projects
 * where it is granted, and loses that line rather than failing when the reads don't succeed.
 */
#include "cli/access/RoleCommands.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/api/Document.h"
#include "contracts/api/Roles.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using RoleDocument = contracts::Document<contracts::RoleSpec>;

constexpr std::string_view kRoleKind = "role";
constexpr std::string_view kRoles = "api/v1/roles";
// The "built in" answers come from this list alone, not from anything in the server's reply.
constexpr std::array<std::string_view, 4> kSeeded = {"viewer", "editor", "deployer", "admin"};

// Gives the project ids in GrantedIn an order that doesn't depend on which read found them first.
struct OrdinalLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return text::CompareOrdinal(a, b) < 0;
    }
};

std::shared_ptr<Verb::TextArgument> RoleName(cmdline::SymbolText description) {
    return Verb::Required("name", std::move(description), Verb::Place::Name);
}

// The verbs as one word of a suggested command: each verb quoted as it needs, joined by commas,
// which a shell reads back as the one list.
std::string VerbsWord(const std::vector<std::string>& verbs) {
    // The comma stays outside the quoting, and goes in only once there is a word before it: read
    // and author become read,author.
    std::string word;
    for (const std::string& verb : verbs) {
        if (!word.empty()) word += ',';
        word += ShellWords::Word(verb);
    }
    return word;
}

// Serves both create and set, and returns the exit code. A set sends a Put tied to the stored
// revision, while a create has no revision and instead carries the refusal to show if the name is
// taken.
int WriteRole(Session& call, const std::string& name, const std::optional<std::string>& verbsText,
              std::optional<std::string> description, bool set) {
    // A missing option and an empty one are refused alike, before any request is made.
    if (!verbsText || verbsText->empty()) {
        return call.Shell.Fail(
            CliError(ExitCodes::kUsage, "--verbs is required, such as --verbs read,author.", std::nullopt,
                     std::vector<Fix>{{"To see the roles and their verbs, run:", "duvran get roles"}}));
    }
    const std::string route = Routes::Role(name);
    std::optional<Precondition> revision;
    if (set) {
        // The read has to come before the write: its revision is the Put's precondition, tying the
        // change to the role as it was read. If the read is refused, nothing is written.
        const StoredRecord current = StoredRecord::Read(call, route, RecordShape::Of("role", {.id = name}));
        if (current.Refusal()) return call.Shell.Fail(*current.Refusal());
        revision = current.Revision();
        // The body carries the whole spec, so leaving out --description would otherwise send a
        // role without one. With "Ships builds" stored, a set that gives only --verbs read sends
        // that description again. An option that was given, even as empty text, isn't replaced
        // here.
        if (!description) {
            auto stored = JsonRows::OptionalText(current.Spec(), "description");
            if (stored && !stored->empty()) description = std::move(stored);
        }
    }
    TargetLine::PrintServer(call);
    const std::vector<std::string> verbs = Arguments::Split(*verbsText);
    const contracts::RoleSpec spec{.description = std::move(description),
                                   .verbs = contracts::Elements(verbs)};
    std::string body = DuvranClient::Write(spec);
    const std::vector<std::string> details = {"verbs " + Cells::Joined(verbs)};
    if (set)
        return Api::Put(call, route, RecordShape::Of(kRoleKind, {.id = name}), std::move(body),
                        contracts::RedactAs<contracts::Document<contracts::RoleSpec>>, kRoleKind, name,
                        std::move(revision), details);
    // Creating ops with read,author when it exists suggests "duvran role set ops --verbs
    // read,author". The description isn't part of the suggestion, and the set then keeps the
    // stored one.
    const CliError exists = Api::ExistsRefusal(
        "Role '" + name + "'", "duvran role set " + ShellWords::Word(name) + " --verbs " + VerbsWord(verbs));
    return Api::Create(call, route, RecordShape::Of(kRoleKind, {.id = name}), std::move(body),
                       contracts::RedactAs<contracts::Document<contracts::RoleSpec>>, kRoleKind, name,
                       details, exists);
}

// A role's verbs as one cell: joined with ", ", a verb that is null as the empty text.
std::string VerbsCell(const std::optional<contracts::RoleSpec>& spec) {
    // Stays empty when the role has no spec or no verbs. A null verb keeps its place, so read
    // followed by null gives "read, ".
    std::vector<std::string> verbs;
    if (spec && spec->verbs) {
        for (const std::optional<std::string>& verb : *spec->verbs) verbs.push_back(verb.value_or(""));
    }
    return Cells::Joined(verbs);
}

// A role as the binding reads it, members named in any case; JSON that doesn't read throws
// json::JsonError (the unreadable reply).
RoleDocument RoleOf(const json::Value& document) {
    // Read is handed a copy, which leaves the caller's document as it was.
    return contracts::DuvranJson::Read<RoleDocument>(json::Value(document), contracts::DuvranJson::Lenient);
}

void PrintRole(Session& call, const json::Value& document) {
    // Read before the first line is written, so a document that doesn't read throws without
    // leaving half a role on the screen.
    const RoleDocument role = RoleOf(document);
    // Named as identity names a role: its id, else its name.
    const std::string id = RecordShape::Of(kRoleKind, {}).NameOf(role);
    // No spec, no description and an empty description all end up as "-".
    std::string description = role.spec ? role.spec->description.value_or("") : "";
    if (description.empty()) description = "-";
    const std::string uid = role.uid.value_or("");
    console::TextWriter& out = call.Shell.Out;
    out.WriteLine(TerminalText::Visible("role " + id));
    out.WriteLine(TerminalText::Visible("ID: " + (uid.empty() ? std::string("-") : uid)));
    out.WriteLine(TerminalText::Visible("description " + description));
    out.WriteLine(TerminalText::Visible("verbs " + VerbsCell(role.spec)));
    // Seeded gives only "yes" or "no", so this line needs no TerminalText::Visible, unlike the
    // others, which hold text from the reply.
    out.WriteLine("built in " + RoleCommands::Seeded(id));
    // No value means the grants couldn't be determined, and the line is left out; an empty list
    // means none were found, and prints "-". These reads start after the lines above have been
    // written.
    if (const auto projects = RoleCommands::GrantedIn(call, id)) {
        out.WriteLine(TerminalText::Visible(
            "granted in " + (projects->empty() ? std::string("-") : Cells::Joined(*projects))));
    }
}

// Whether a member of the project holds the role; a failed or unreadable read counts as no.
bool MembersGrant(Session& call, const std::string& project, std::string_view role) {
    bool grants = false;
    try {
        const ApiResponse members = Pages::EachRowOf<contracts::Document<contracts::MemberSpec>>(
            call.HubClient, Routes::Members(project), *call.Wait, call.Shell.Stop(),
            [&grants, role](const contracts::Document<contracts::MemberSpec>& member) {
                // Once one member matches, the result stays true for the remaining rows and pages.
                grants = grants || (member.spec && RoleCommands::Grants(*member.spec, role));
            });
        // A match doesn't count if the read as a whole failed: a hit on the first page followed by
        // a failed second page gives false.
        return members.Ok() && grants;
    } catch (const json::JsonError&) {
        // Caught here so that one unreadable project is passed over; in GrantedIn's own catch it
        // would cost the whole note.
        return false;
    }
}

int DeleteRole(Session& call, const std::string& name, bool yes) {
    TargetLine::PrintServer(call);
    // Said even with --yes: the access goes with the role whether or not anyone was asked.
    call.Lines().WriteLine(TerminalText::Visible("Memberships, claim mappings and API keys with role '" +
                                                 name + "' lose the access it grants."));
    // A stop brings its own exit code, and returning it here keeps the delete from being sent.
    const auto stop = Confirmation::Stopped(
        call.Shell, Confirmation::Asked(call.Shell, {}, "Delete role '" + name + "'?", yes));
    if (stop.Stopped) return stop.ExitCode;
    return Api::Delete(call, Routes::Role(name), kRoleKind, name, WrittenAddress{.Name = name},
                       RecordShape::Of(kRoleKind, {.id = name}));
}

}  // namespace

// Write is called three times because "role create", "role set" and "create role" are separate
// commands, each with its own symbols. The returned group holds only the first two, and placing it
// in the tree is left to the caller.
std::shared_ptr<cmdline::Command> RoleCommands::Group(TreeOptions& options, const Groups& groups,
                                                      Shell& shell) {
    auto group = Verb::Named("role", "Create and change roles.");
    group->Add(Write(options, shell, "create", false));
    group->Add(Write(options, shell, "set", true));
    groups.Create->Add(Write(options, shell, "role", false));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
    return group;
}

// The set flag chooses the help texts here and is also captured by the action, where it decides
// between replacing and creating.
std::shared_ptr<cmdline::Command> RoleCommands::Write(TreeOptions& options, Shell& shell,
                                                      cmdline::SymbolText name, bool set) {
    auto command = set ? Verb::Named(std::move(name), "Replace the verbs of a role.")
                       : Verb::Named(std::move(name), "Create a role from a set of verbs.");
    auto role = set ? RoleName("The role.") : RoleName("The role's name.");
    auto verbs = Verb::Text("--verbs", "The role's verbs, comma separated.");
    auto description = Verb::Text("--description", "What the role is for.");
    command->Add(role);
    command->Add(verbs);
    command->Add(description);
    command->Add(options.Common.Reason);
    // The action captures the symbols as shared pointers by value, since it runs after this
    // function has returned and looks up each value in the parse by its symbol.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [role, verbs, description, set](Session& call, const cmdline::ParseResult& parse) {
            return WriteRole(call, parse.GetValue(*role), CommonOptions::Read(parse, *verbs),
                             CommonOptions::Read(parse, *description), set);
        });
}

std::shared_ptr<cmdline::Command> RoleCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("roles", "List the roles with their verbs.");
    return CommandActions::OnServer(
        std::move(command), options, shell, [](Session& call, const cmdline::ParseResult&) {
            // Each row as the binding reads it, and named as identity names a role: its id, else its
            // name.
            const RecordShape named = RecordShape::Of(kRoleKind, {});
            // The row function holds a reference to the local shape, so it may only be used while
            // this call runs. Its cells must keep the order of the column names.
            return Api::List(
                call, kRoles, {"name", "verbs", "built-in"},
                [&named](const json::Value& item) -> std::optional<std::vector<std::string>> {
                    const RoleDocument role = RoleOf(item);
                    const std::string id = named.NameOf(role);
                    return std::vector<std::string>{id, VerbsCell(role.spec), Seeded(id)};
                },
                "", contracts::RedactAs<contracts::Document<contracts::RoleSpec>>);
        });
}

std::shared_ptr<cmdline::Command> RoleCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("role", "Show a role.");
    auto role = RoleName("The role.");
    command->Add(role);
    return CommandActions::OnServer(
        std::move(command), options, shell, [role](Session& call, const cmdline::ParseResult& parse) {
            const std::string name = parse.GetValue(*role);
            // The printing function needs the session as well as the document, because PrintRole
            // makes further requests to find the grants.
            return Api::Read(
                call, Routes::Role(name), RecordShape::Of("role", {.id = name}).WithoutSpec(),
                [&call](const json::Value& document) { PrintRole(call, document); },
                contracts::RedactAs<contracts::Document<contracts::RoleSpec>>);
        });
}

std::shared_ptr<cmdline::Command> RoleCommands::Delete(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("role", "Delete a custom role.");
    auto role = RoleName("The role.");
    // The same symbol is added to the command and captured by the action, which reads the answer
    // back through it.
    const auto yes = options.Common.Yes;
    command->Add(role);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [role, yes](Session& call, const cmdline::ParseResult& parse) {
            return DeleteRole(call, parse.GetValue(*role), CommonOptions::Read(parse, *yes));
        });
}

// The match is exact, including case: "admin" gives "yes", "Admin" gives "no".
std::string RoleCommands::Seeded(std::string_view name) {
    return std::find(kSeeded.begin(), kSeeded.end(), name) != kSeeded.end() ? "yes" : "no";
}

// Returns the sorted project ids where an API key or a member holds the role. No value means it
// couldn't be determined, which callers must keep apart from an empty list.
std::optional<std::vector<std::string>> RoleCommands::GrantedIn(Session& call, std::string_view role) {
    // Where a role is granted is a note under the role: a read that fails, or a reply that can't be
    // read, leaves the note out (or the one project out) rather than failing the description.
    try {
        // Anyone but a platform admin stops here, before the projects, keys and members are read.
        // The body is only parsed once the reply is known to be good.
        const ApiResponse caller = call.HubClient.Get(Routes::kWhoAmI, call.Shell.Stop());
        if (!caller.Ok() || !DuvranClient::Read<contracts::WhoAmI>(caller.Body).platformAdmin)
            return std::nullopt;
        // Only the projects' IDs are kept: each project's members are read after the list, once the
        // keys' grants are known, in the order the reads always went.
        std::vector<std::string> ids;
        const RecordShape named = RecordShape::Of("project", {});
        const ApiResponse projects = Pages::EachRow(call.HubClient, Routes::kProjects, *call.Wait,
                                                    call.Shell.Stop(), [&ids, &named](json::Value& project) {
                                                        // A project without a name is skipped, as its id is
                                                        // needed for the members route.
                                                        std::string id = named.NameOf(project);
                                                        if (!id.empty()) ids.push_back(std::move(id));
                                                    });
        // Ids gathered before a failed page are dropped too, since a partial list would look
        // complete.
        if (!projects.Ok()) return std::nullopt;
        // A set, because keys and members can name the same project: a key in beta and members in
        // alpha and beta give alpha, beta.
        std::set<std::string, OrdinalLess> granted;
        const ApiResponse keys = Pages::EachRowOf<contracts::Document<contracts::ApiKeySpec>>(
            call.HubClient, Routes::kApiKeys, *call.Wait, call.Shell.Stop(),
            [&granted, role](const contracts::Document<contracts::ApiKeySpec>& key) {
                if (!key.spec || !key.spec->grants) return;
                for (const contracts::BoundGrant& grant : contracts::Present(*key.spec->grants)) {
                    // A grant that names no project can't be listed and is passed over. The
                    // project isn't compared with the ids read above.
                    if (grant.role == role && grant.project) granted.insert(*grant.project);
                }
            });
        if (!keys.Ok()) return std::nullopt;
        // Costs at least one request per project. A project whose members can't be read still
        // appears if a key already put it in the set.
        for (const std::string& id : ids) {
            if (MembersGrant(call, id, role)) granted.insert(id);
        }
        return std::vector<std::string>(granted.begin(), granted.end());
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// A member holds a role directly or through one of its mapped grants. Null entries are skipped,
// and a mapped grant's project isn't looked at.
bool RoleCommands::Grants(const contracts::MemberSpec& member, std::string_view role) {
    if (member.role == role) return true;
    if (!member.mapped) return false;
    return std::any_of(member.mapped->begin(), member.mapped->end(),
                       [role](const std::optional<contracts::BoundGrant>& grant) {
                           return grant && grant->role == role;
                       });
}

}  // namespace duvran::cli
