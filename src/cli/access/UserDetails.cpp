// describe user: the account's own settings, then the sections read from other routes. The
// sections are best effort, so a key that may read users but not projects or keys still describes
// the user; the exit code is that of the user's own read.
#include <utility>
#include <vector>

#include "cli/access/MemberCommands.h"
#include "cli/access/UserCommands.h"
#include "cli/access/UserRecords.h"
#include "cli/access/Users.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/ApiKeys.h"
#include "contracts/specs/ProjectSpec.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::UserSpec;

// A time's cell, "never" for none.
std::string OrNever(std::string cell) {
    // Callers pass what `Cells` made of an optional time, so an empty cell is read here as no time
    // at all.
    return cell.empty() ? "never" : cell;
}


// Every row of a list, typed and handed on as its page arrives; false when the hub refuses a page or
// sends a row that doesn't read, which leaves the section out.
template <class T, class Row>
bool EachRow(Session& call, std::string_view route, Row&& row) {
    // Rows reach `row` page by page, so a failure on a later page comes after earlier rows were
    // already handed on. A caller must drop what it gathered when this returns false. Only JSON
    // errors are turned into false here; another exception passes through to the command.
    try {
        return Pages::EachRowOf<T>(call.HubClient, route, *call.Wait, call.Shell.Stop(), row).Ok();
    } catch (const json::JsonError&) {
        return false;
    }
}

// Writes the title at once, so it may be called only after the section's read has succeeded. A
// refused section then leaves no heading behind, while one that was read and has no rows prints
// its title and "none".
void WriteSection(const Session& call, std::string_view title, const Table& table) {
    console::TextWriter& out = call.Shell.Out;
    out.WriteLine("");
    out.WriteLine(title);
    UserCommands::WriteRows(call, table, true);
}

// Failures up to and including the check of the reply decide the exit code. The section writers
// return nothing, so whatever happens to their reads, the command still ends with success once the
// account is printed.
int DescribeUser(Session& call, std::string_view named) {
    const FoundUser found = Users::Find(call, named);
    if (!found.Found) return call.Shell.Fail(*found.Error);
    // For a user named by ID, this request is the first proof that the account exists; for an
    // address, the directory has already given the ID.
    const ApiResponse reply = call.HubClient.Get(Routes::User(*found.Id), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // A successful status isn't enough: a body that doesn't read as a user record ends the command
    // here, before either output form has printed anything.
    if (!RecordShape::Of("user", {.id = found.Id, .name = found.Email}).WithoutSpec().Read(reply.Body))
        return call.Shell.Fail(ApiFailure::UnreadableReply());
    // JSON and YAML give the user's document alone. The memberships, keys and claims are neither
    // requested nor printed in these formats.
    if (call.Invocation.Format != OutputFormat::Table) {
        UserRecords::Print(call, reply.Body);
        return ExitCodes::kSuccess;
    }
    const auto row = DuvranClient::Read<contracts::UserRow>(reply.Body);
    // A reply without a spec is shown with the default values of an empty one. It is static so
    // that the reference below can bind to it without a copy.
    static const UserSpec none;
    const UserSpec& spec = row.spec ? *row.spec : none;
    Detail detail;
    // The two admin lines split one question: a role set on the account gives "yes" and an empty
    // mapped cell, even if a mapping grants it too. A role that comes only from a mapping gives
    // "no" and then "yes".
    detail.Add("user", spec.email)
        .Add("ID", row.uid)
        .Add("kind", UserCommands::KindOf(spec))
        .Add("platform admin", spec.platformAdmin ? "yes" : "no")
        .Add("mapped platform admin", !spec.platformAdmin && spec.mappedPlatformAdmin ? "yes" : "")
        .Add("disabled", spec.disabled ? "yes" : "no")
        .Add("last login", OrNever(Cells::Time(Cells::Stated(spec.lastLoginAt))));
    // Written before the section reads start, so the account's settings are already out when a
    // later request is slow or refused.
    detail.Write(call.Shell.Out);
    // The ID in the reply wins over the one the lookup gave, which serves only when the reply has
    // none. The section routes and the membership comparison all use this value.
    const std::string id = row.id.value_or(*found.Id);
    UserCommands::WriteMemberships(call, id, spec.platformAdmin);
    UserCommands::WriteKeys(call, id);
    UserCommands::WriteClaims(call, id);
    return ExitCodes::kSuccess;
}

}  // namespace

std::shared_ptr<cmdline::Command> UserCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("user", "Show one user with memberships, API keys and the claims of their last sign-in.");
    auto user = Verb::Required("user", "The user, by ID or e-mail.", Verb::Place::Name);
    command->Add(user);
    // The handler runs after this function has returned, so it captures `user` by value; the same
    // argument object is then used to look up the typed word.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [user](Session& call, const cmdline::ParseResult& parse) {
                                        return DescribeUser(call, parse.GetValue(*user));
                                    });
}

// Finds the memberships by going through the projects: it first reads the whole project list, then
// the members of each project in turn, keeping the rows that match the user. The number of
// requests therefore grows with the number of projects.
void UserCommands::WriteMemberships(Session& call, std::string_view userId, bool platformAdmin) {
    using contracts::ProjectSpec;
    // Only the projects' names are kept, read as identity names a project (its id, else its name); a
    // row without one names no project whose members could be asked for.
    static const RecordShape kProject = RecordShape::Of("project", {});
    // The names are gathered before a member list is asked for, so a project list that breaks off
    // halfway ends the section without further requests.
    std::vector<std::string> ids;
    if (!EachRow<contracts::Document<ProjectSpec>>(call, Routes::kProjects,
                                                   [&ids](const contracts::Document<ProjectSpec>& project) {
                                                       std::string name = kProject.NameOf(project);
                                                       if (!name.empty()) ids.push_back(std::move(name));
                                                   })) {
        return;
    }
    Table table({"project", "role", "mapped", "environments", "integrations", "apis"});
    for (const std::string& id : ids) {
        // A project whose members can't all be read adds none of its rows.
        std::vector<std::vector<std::string>> rows;
        // A member is named as identity names it: its name, else its own name inside its id.
        const RecordShape named = RecordShape::Of("member", {.project = id});
        const bool read = EachRow<MemberCommands::MemberDocument>(
            call, Routes::Members(id), [&](const MemberCommands::MemberDocument& member) {
                // The match is exact, so `userId` has to be the user's ID; an e-mail address would
                // have to be the member's name to match.
                if (named.NameOf(member) != userId) return;
                std::vector<std::string> cells{id};
                // The project fills the first of the table's six columns, so `GrantCells` has to
                // supply the other five, in the order of the headers.
                for (auto& cell : MemberCommands::GrantCells(member)) cells.push_back(std::move(cell));
                rows.push_back(std::move(cells));
            });
        // One unreadable project doesn't end the section; the remaining projects are still read.
        if (!read) continue;
        for (auto& cells : rows) table.Add(std::move(cells));
    }
    // The title comes after the reads. A platform admin without memberships gets the line
    // "platform admin" and no "none"; with two memberships, that line and a table of two rows.
    // Someone who is an admin only by mapping is passed as false and can get "none".
    console::TextWriter& out = call.Shell.Out;
    out.WriteLine("");
    out.WriteLine("MEMBERSHIPS");
    if (platformAdmin) out.WriteLine("platform admin");
    WriteRows(call, table, !platformAdmin);
}

// Rows go straight into a local table, which is thrown away if a later page fails, so a partial
// list of keys is not shown as if it were complete.
void UserCommands::WriteKeys(Session& call, std::string_view userId) {
    Table table({"name", "id", "expires", "last used"});
    static const contracts::ApiKeySpec none;
    const bool read = EachRow<contracts::Document<contracts::ApiKeySpec>>(
        call, Routes::ApiKeysOf(userId), [&table](const contracts::Document<contracts::ApiKeySpec>& key) {
            const auto& spec = key.spec ? *key.spec : none;
            // A key without a spec still gets a row: an empty name, its ID, and "never" for both
            // times. Expiry is shown by day, last use by time.
            table.Add({spec.name.value_or(""), key.id.value_or(""),
                       OrNever(Cells::Day(Cells::Stated(spec.expiresAt))),
                       OrNever(Cells::Time(Cells::Stated(spec.lastUsedAt)))});
        });
    if (!read) return;
    WriteSection(call, "API KEYS", table);
}

// Unlike the other two sections, this reads a single reply and not pages. The claims are typed in
// full before the table is built, so one entry that doesn't read leaves out the whole section.
void UserCommands::WriteClaims(Session& call, std::string_view userId) {
    const ApiResponse reply = call.HubClient.Get(Routes::UserClaims(userId), call.Shell.Stop());
    if (!reply.Ok()) return;
    std::vector<contracts::UserClaims> claims;
    try {
        json::Value root = json::Parse(reply.Body);
        // Null passes on with no claims and prints the title with "none"; another value that isn't
        // an array, such as an object, leaves the section out.
        if (!root.IsNull() && !root.IsArray()) return;
        if (root.IsArray()) {
            claims.reserve(root.AsArray().size());
            for (json::Value& claim : root.AsArray()) {
                claims.push_back(contracts::DuvranJson::Read<contracts::UserClaims>(
                    std::move(claim), contracts::DuvranJson::Lenient));
            }
        }
    } catch (const json::JsonError&) {
        return;
    }
    Table table({"provider", "claim", "value", "mapping"});
    for (const auto& claim : claims) {
        const std::string provider = claim.provider.value_or("");
        const std::string name = claim.claim.value_or("");
        const auto values = contracts::Present(claim.values);
        // A claim with two values takes two rows with the same provider and claim. One without
        // values would vanish from the loop below, so it gets its own row with "none" and "-".
        if (values.begin() == values.end()) {
            table.Add({provider, name, "none", "-"});
            continue;
        }
        for (const auto& value : values) {
            table.Add({provider, name, value.value.value_or(""), value.mappingUid.value_or("-")});
        }
    }
    WriteSection(call, "SIGN-IN CLAIMS", table);
}

void UserCommands::WriteRows(const Session& call, const Table& table, bool noneWhenEmpty) {
    // The false takes the place of the quiet flag, so only `--no-headers` changes how a section's
    // table is written.
    if (table.RowCount() > 0) {
        table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, false);
    } else if (noneWhenEmpty) {
        call.Shell.Out.WriteLine("none");
    }
}

}  // namespace duvran::cli
