/*
 * Builds the command tree for users and carries the commands out against the hub. The builder
 * methods declare arguments and options and capture them in a lambda; when the command runs, that
 * lambda reads the values and hands them, with the Session, to a function in the unnamed namespace
 * or to WriteResetLink. A command on one existing user goes through OnUser, which turns the ID or
 * e-mail given into a FoundUser before the verb sends its own request. Verbs test reply.Ok()
 * before they report a change as made, and return the exit code. Creating a user and resetting a
 * password both end in WriteResetLink, which requests the link and prints it.
 */
#include "cli/access/UserCommands.h"

#include <functional>
#include <utility>
#include <vector>

#include "cli/access/ApiKeyCommands.h"
#include "cli/access/ProviderCommands.h"
#include "cli/access/UserRecords.h"
#include "cli/access/Users.h"
#include "cli/base/RunRefusals.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Passwords.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::UserRow;
using contracts::UserSpec;

// The collection route: CreateUser posts to it and ListUsers pages through it. Requests about one
// user go to Routes::User with the ID instead.
constexpr std::string_view kUsers = "api/v1/users";
constexpr std::string_view kUserKind = "user";
// The first release that signs a user out everywhere on a password reset or a disable.
constexpr HubRelease kSignsOut{2026, 2, 5};

// Used in two places, so the wording has to fit both: as the help text of the disable command, and
// as a note printed after a user has been disabled.
constexpr std::string_view kDisableDescription =
    "Disabling a user signs them out of every browser and every CLI login, and deletes their all-access "
    "API keys. API keys of any other kind are refused until the user is enabled.";

using UserVerb = std::function<int(Session& call, const FoundUser& user)>;

// A command that names one existing user: the user is looked up before the verb runs, and a
// lookup that fails ends the command with nothing else sent. The argument comes first; the
// command's own options follow.
std::shared_ptr<cmdline::Command> OnUser(TreeOptions& options, Shell& shell,
                                         std::shared_ptr<cmdline::Command> command, UserVerb verb) {
    // The same argument object goes to the command and, by copy of its handle, into the lambda.
    // The lambda runs after this function has returned and uses the object to ask the parse result
    // for its value.
    auto user = Verb::Required("user", "The user, by ID or e-mail.", Verb::Place::Name);
    command->Add(user);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [user, verb = std::move(verb)](Session& call, const cmdline::ParseResult& parse) {
            const FoundUser found = Users::Find(call, parse.GetValue(*user));
            if (!found.Found) return call.Shell.Fail(*found.Error);
            // The verbs dereference the user's ID with no check of their own, so they must be
            // reached only past the test of Found above.
            return verb(call, found);
        });
}

// Makes an option given as an empty text count as one not given. For create, an empty
// --display-name then gets the same refusal as a missing one; for set, it leaves the stored name
// as it is, so set can't blank a name.
std::optional<std::string> NonEmpty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

// Creates the user in one request and asks for the set-password link in a second, with a lookup
// between them when the create reply yields no ID. There is no rollback: once the first request
// succeeds the user stays, so each later failure has to say what was applied or how to get the
// link.
int CreateUser(Session& call, const std::string& email, const std::optional<std::string>& displayName,
               bool platformAdmin) {
    // Checked before anything is sent, so this refusal leaves no user behind.
    if (!displayName) return call.Shell.Fail(CliError(ExitCodes::kUsage, "--display-name is required."));
    // The kind and the required password reset are fixed here, not options. The list of external
    // logins is set but empty, which differs from leaving the member unset.
    const UserSpec spec{.kind = "local",
                        .email = email,
                        .displayName = *displayName,
                        .passwordResetRequired = true,
                        .platformAdmin = platformAdmin,
                        .externalLogins = std::vector<std::optional<contracts::ExternalLogin>>{}};
    const ApiResponse reply = call.HubClient.Send(
        "POST", kUsers, DuvranClient::Json(DuvranClient::Write(spec)), call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // The user exists from here on, and the link is asked for on its route: the ID is the reply's,
    // or, when the reply names none, the one the hub has for the address that was sent.
    std::optional<UserRow> row;
    // Tells apart the two ways to end up without a row. A body that can't be read sets this, and
    // the run ends as a failure even after the link is shown; a body that reads but names no ID
    // leaves it false, and the run can still succeed once the lookup has supplied the ID.
    bool unread = false;
    try {
        row = DuvranClient::Read<UserRow>(reply.Body);
        // An empty ID is treated like a missing one, because the ID becomes part of the route the
        // link is requested on.
        if (!row->id || row->id->empty()) row.reset();
    } catch (const json::JsonError&) {
        unread = true;
    }
    std::string id;
    if (row) {
        id = *row->id;
    } else {
        const FoundUser found = Users::Find(call, email);
        if (!found.Found) {
            // The suggested command names the address, since no ID is known on this path.
            const Fix link{"To issue the user's set-password link, run:",
                           "duvran user reset-password " + ShellWords::Word(email)};
            // A directory that answers without the user just made is an answer that doesn't read; a
            // read that failed is told as it failed (a key refused, no access), beside what was
            // applied and the way on.
            const bool answered = found.Error && (*found.Error == Users::Missing(email) ||
                                                  *found.Error == RunRefusals::UnreadableReply());
            // A lookup that found nothing and gives no error is handled like an unreadable answer.
            // This test also has to come first, because the code below dereferences the error.
            if (!found.Error || answered)
                return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes, link));
            CliError failure = ApiFailure::Applied(*found.Error);
            // The list is made only when it is absent, so fixes the failure already carries are
            // kept and the link command comes after them.
            if (!failure.Fixes) failure.Fixes.emplace();
            failure.Fixes->push_back(link);
            return call.Shell.Fail(failure);
        }
        id = *found.Id;
    }
    // What the hub says it stored is preferred for the messages, and what was sent fills in. A
    // reply with an ID but no spec is therefore shown as a "local account" under the address that
    // was typed.
    const UserSpec created = row ? row->spec.value_or(spec) : spec;
    const std::string shown = created.email.value_or(email);
    TargetLine::PrintServer(call);
    // With json and yaml nothing is written here: WriteResetLink gets the create reply and prints
    // the user together with the link.
    if (call.Invocation.Format == OutputFormat::Table) {
        const std::optional<std::string> details[] = {"id " + id, created.kind.value_or("") + " account",
                                                      "password reset required"};
        Written::Line(call, kUserKind, shown, "created", details);
    }
    // The sign-out notes are off because an account made a moment ago has no earlier sign-ins to
    // end. The address is passed so that a refused link request can name the command that issues
    // the link later.
    const int code = UserCommands::WriteResetLink(call, id, shown, reply.Body, false);
    // The link is shown once, whatever else: then an answer that didn't read as the user ends the run
    // as it does with json and yaml, which can't print it.
    if (code == ExitCodes::kSuccess && unread && call.Invocation.Format == OutputFormat::Table)
        return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
    // When the link request failed, WriteResetLink has already reported it, so its code is passed
    // on and the unreadable create reply isn't reported on top.
    return code;
}

// The user found, by both names it goes by: its id, and the address the hub may name it by.
RecordShape Shape(const FoundUser& user) {
    return RecordShape::Of(kUserKind, {.id = user.Id, .name = user.Email});
}

// The stored spec as it goes back whole: the options given changed, the provider's confirmation
// cleared (a change here is no sign-in through the provider), and everything else as it was read,
// the secrets and the members this program doesn't know included, since a PUT replaces the spec.
UserSpec Changed(UserSpec spec, const std::optional<std::string>& displayName,
                 std::optional<bool> platformAdmin, std::optional<bool> breakGlass) {
    // An absent value keeps the stored one, while false is a value and switches the setting off.
    // With only breakGlass given as true, the display name and the platform admin setting go back
    // as they were read.
    if (displayName) spec.displayName = *displayName;
    if (platformAdmin) spec.platformAdmin = *platformAdmin;
    if (breakGlass) spec.breakGlass = *breakGlass;
    spec.providerConfirmedAt.reset();
    spec.confirmingProviderUid.reset();
    return spec;
}

// Reads the stored record, changes the copy and puts the whole spec back. A failed read ends the
// command before the PUT, which would otherwise replace the spec with one that was never read.
int SetUser(Session& call, const FoundUser& user, const std::optional<std::string>& displayName,
            std::optional<bool> platformAdmin, std::optional<bool> breakGlass) {
    const std::string route = Routes::User(*user.Id);
    const StoredRecord read = StoredRecord::Read(call, route, Shape(user));
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    const auto row = read.As<UserRow>();
    const UserSpec spec = Changed(row.spec.value_or(UserSpec{}), displayName, platformAdmin, breakGlass);
    const std::string body = contracts::DuvranJson::Write(spec, contracts::DuvranJson::Lenient);
    // The headers come from the record that was read, not from call.Headers() as in the other
    // requests here, so this write depends on that read and the two have to stay together.
    const ApiResponse written =
        call.HubClient.Send("PUT", route, DuvranClient::Json(body), read.Headers(call), call.Shell.Stop());
    if (!written.Ok()) return call.Fail(written);
    TargetLine::PrintServer(call);
    // The reply is the stored user and can hold secrets, so the redaction for a user row is passed
    // along with it.
    return Written::Answered(call, written, Shape(user), contracts::RedactAs<UserRow>, [&] {
        // The revision shown is the one from the PUT's reply, not the one that was read before the
        // change.
        const std::optional<std::string> details[] = {Written::Revision(written.Revision)};
        Written::Line(call, kUserKind, spec.email.value_or(""), "updated", details);
    });
}

// Sends a PATCH with the one member that changes, so unlike SetUser it needs no read first and
// can't put back older values of the others.
int SetActive(Session& call, const FoundUser& user, bool disable) {
    const ApiResponse reply =
        call.HubClient.Send("PATCH", Routes::User(*user.Id),
                            DuvranClient::Json(disable ? R"({"disabled":true})" : R"({"disabled":false})"),
                            call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    TargetLine::PrintServer(call);
    return Written::Answered(call, reply, Shape(user), contracts::RedactAs<UserRow>, [&] {
        Written::Line(call, kUserKind, *user.Email, disable ? "disabled" : "enabled");
        // The order of the two tests matters: on enable the hub's release isn't asked for at all.
        // On a disable, a hub that EndsSignIns doesn't vouch for gets the plain line without the
        // note, since the note would promise more than is known.
        if (disable && UserCommands::EndsSignIns(call)) {
            console::TextWriter& lines = call.Lines();
            lines.WriteLine(kDisableDescription);
            lines.WriteLine(TerminalText::Visible(
                "The keys that are refused are listed with: duvran get apikeys --user " +
                ShellWords::Word(*user.Id)));
        }
    });
}

// Has the signature of a UserVerb, so ResetTotp passes it to OnUser directly, without a lambda
// around it.
int ClearTotp(Session& call, const FoundUser& user) {
    TargetLine::PrintServer(call);
    // The suffix decides what is deleted. DeleteUser sends its delete to the same route without
    // "/totp", and that removes the whole user.
    const ApiResponse reply = call.HubClient.Send("DELETE", Routes::User(*user.Id) + "/totp", std::nullopt,
                                                  call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kUserKind, *user.Email, "authenticator app cleared");
    return ExitCodes::kSuccess;
}

// The server line is printed ahead of the question, so the target is on screen before the person
// answers. The question and the result name the user by address, while the route uses the ID found
// by the lookup.
int DeleteUser(Session& call, const FoundUser& user, bool yes) {
    TargetLine::PrintServer(call);
    const auto stop = Confirmation::Unless(
        call.Shell, {}, "Delete user '" + *user.Email + "' with their memberships and API keys?", yes);
    // A stop at the confirmation returns its own exit code, and no delete request is sent.
    if (stop.Stopped) return stop.ExitCode;
    return Api::Delete(call, Routes::User(*user.Id), kUserKind, *user.Email, WrittenAddress{.Name = *user.Id},
                       Shape(user));
}

// The filters of the user list, combined with "and"; a filter that is off lets every row through.
// With Disabled and BreakGlass both on, a disabled user without break-glass passes the first test,
// fails the last and is dropped. With none on, every user is kept.
struct Filters {
    bool Disabled = false;
    bool PlatformAdmin = false;
    bool BreakGlass = false;

    // A platform admin only through a claim mapping is not one on the account.
    bool Keeps(const UserSpec& spec) const {
        return (!Disabled || spec.disabled) && (!PlatformAdmin || spec.platformAdmin) &&
               (!BreakGlass || spec.breakGlass);
    }
};

// Filters in this program, not on the hub: every page of users is fetched whatever the filters,
// and rows are dropped as they arrive. The json and yaml path streams the rows, while the table
// path collects them first.
int ListUsers(Session& call, const Filters& filters) {
    // Stands in for the spec of a row that has none, in the filter and in the table. It is static
    // so that both can refer to it without copying a spec for each row.
    static const UserSpec none;
    const auto kept = [&filters](const UserRow& row) { return filters.Keeps(row.spec ? *row.spec : none); };
    if (call.Invocation.Format != OutputFormat::Table) {
        // Each kept row written as its page arrives, as this program reads it and without its secrets.
        return call.ReadRows(kUsers,
                             {.shown =
                                  [&kept](json::Value& row) {
                                      // The row is moved into the read, so its old content is gone
                                      // afterwards. A kept row must be assigned again before true
                                      // is returned; for a dropped one it doesn't matter.
                                      const auto user = contracts::DuvranJson::Read<UserRow>(
                                          std::move(row), contracts::DuvranJson::Lenient);
                                      if (!kept(user)) return false;
                                      row = UserRecords::Shown(DuvranClient::Write(user));
                                      return true;
                                  }},
                             contracts::RedactAs<UserRow>);
    }
    // The table sizes its columns by every row.
    std::vector<UserRow> rows;
    const ApiResponse reply =
        Pages::EachRowOf<UserRow>(call.HubClient, kUsers, *call.Wait, call.Shell.Stop(), [&](UserRow&& row) {
            if (kept(row)) rows.push_back(std::move(row));
        });
    // Checked before the table is built, so a failure on a later page ends in an error and not in
    // a table with only the first pages.
    if (!reply.Ok()) return call.Fail(reply);
    Table table({"email", "kind", "platform admin", "disabled", "locked", "last login"});
    table.Empty = "No users match the filters.";
    for (const UserRow& row : rows) {
        const UserSpec& spec = row.spec ? *row.spec : none;
        // The time text is empty when the member isn't stated, and the cells below rely on that:
        // no lock time reads as "no" and no login time as "never". The lock time belongs to the
        // row, the last login to its spec.
        const std::string locked = Cells::Time(Cells::Stated(row.lockedUntil));
        const std::string login = Cells::Time(Cells::Stated(spec.lastLoginAt));
        table.Add({spec.email.value_or(""), UserCommands::KindOf(spec), UserCommands::PlatformAdminCell(spec),
                   spec.disabled ? "yes" : "no", locked.empty() ? "no" : "until " + locked,
                   login.empty() ? "never" : login});
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

}  // namespace

// The user group is put on the root here; the API key and provider commands are handed the root
// and the groups to add their own.
void UserCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    root.Add(UserGroup(options, shell, groups));
    ApiKeyCommands::AddTo(options, root, groups, shell);
    ProviderCommands::AddTo(options, root, groups, shell);
}

// Does more than return the user group: it also adds verbs to the shared create, get, describe and
// delete groups. It should therefore run once per tree, or those groups would get the same verbs
// twice.
std::shared_ptr<cmdline::Command> UserCommands::UserGroup(TreeOptions& options, Shell& shell,
                                                          const Groups& groups) {
    auto group = Verb::Named("user", "Create and change users.");
    group->Add(Create(options, shell, "create"));
    // Create is built a second time under another name, so "create user" and "user create" are two
    // command objects that run the same code.
    groups.Create->Add(Create(options, shell, "user"));
    group->Add(Set(options, shell));
    group->Add(
        Active(options, shell, "disable", cmdline::SymbolText(std::string(kDisableDescription)), true));
    group->Add(Active(options, shell, "enable", "Enable a disabled or locked user.", false));
    group->Add(ResetPassword(options, shell));
    group->Add(ResetTotp(options, shell));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    groups.Delete->Add(Delete(options, shell));
    return group;
}

std::shared_ptr<cmdline::Command> UserCommands::Create(TreeOptions& options, Shell& shell,
                                                       cmdline::SymbolText name) {
    auto command =
        Verb::Named(std::move(name),
                    "Create a user and print their set-password link once, when the installation has a "
                    "public base URL.");
    auto email = Verb::Required("email", "The user's e-mail address.", Verb::Place::Name);
    auto displayName = Verb::Text("--display-name", "The user's display name.");
    auto platformAdmin = Verb::Flag("--platform-admin", "Make the user a platform admin.");
    command->Add(email);
    command->Add(displayName);
    command->Add(platformAdmin);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [email, displayName, platformAdmin](Session& call, const cmdline::ParseResult& parse) {
            return CreateUser(call, parse.GetValue(*email),
                              NonEmpty(CommonOptions::Read(parse, *displayName)),
                              CommonOptions::Read(parse, *platformAdmin));
        });
}

std::shared_ptr<cmdline::Command> UserCommands::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Change a user's display name, platform admin or break-glass setting.");
    auto displayName = Verb::Text("--display-name", "The user's display name.");
    auto platformAdmin = Verb::Flag("--platform-admin", "Whether the user is a platform admin.");
    auto breakGlass = Verb::Flag("--break-glass", "Whether this is a break-glass account.");
    auto built = OnUser(options, shell, std::move(command),
                        [displayName, platformAdmin, breakGlass](Session& call, const FoundUser& user) {
                            // A UserVerb receives only the session and the user, so the option
                            // values are read from the parse result the session holds.
                            const auto& parse = call.Parse;
                            // ReadFlag yields an optional, unlike the plain Read that Create uses
                            // for its flag. A flag that wasn't given has to stay distinct from
                            // false here, or each set would switch off the settings it doesn't
                            // mention.
                            return SetUser(call, user, NonEmpty(CommonOptions::Read(parse, *displayName)),
                                           CommonOptions::ReadFlag(parse, *platformAdmin),
                                           CommonOptions::ReadFlag(parse, *breakGlass));
                        });
    // The command was moved into OnUser, so the options go on the one it returned. The lambda
    // already holds the same option objects, which is how it finds their values.
    built->Add(displayName);
    built->Add(platformAdmin);
    built->Add(breakGlass);
    built->Add(options.Common.Reason);
    return built;
}

// One builder for both directions: the bool picks the body SetActive sends and the wording of its
// result, while the caller supplies the matching name and description.
std::shared_ptr<cmdline::Command> UserCommands::Active(TreeOptions& options, Shell& shell,
                                                       cmdline::SymbolText name,
                                                       cmdline::SymbolText description, bool disable) {
    auto built =
        OnUser(options, shell, Verb::Named(std::move(name), std::move(description)),
               [disable](Session& call, const FoundUser& user) { return SetActive(call, user, disable); });
    built->Add(options.Common.Reason);
    return built;
}

std::shared_ptr<cmdline::Command> UserCommands::ResetPassword(TreeOptions& options, Shell& shell) {
    auto built = OnUser(options, shell, Verb::Named("reset-password", "Issue a one-time set-password link."),
                        [](Session& call, const FoundUser& user) {
                            TargetLine::PrintServer(call);
                            // With no address, a refusal gets no "issue the link later" fix, which
                            // would only repeat this very command. With no created document, json
                            // and yaml print the link reply alone. The last argument turns on the
                            // sign-out notes.
                            return WriteResetLink(call, *user.Id, std::nullopt, std::nullopt, true);
                        });
    built->Add(options.Common.Reason);
    return built;
}

std::shared_ptr<cmdline::Command> UserCommands::ResetTotp(TreeOptions& options, Shell& shell) {
    auto built =
        OnUser(options, shell,
               Verb::Named("reset-totp",
                           "Reset a user's authenticator app. A platform admin or break-glass account sets "
                           "up a new one at their next sign-in."),
               &ClearTotp);
    built->Add(options.Common.Reason);
    return built;
}

std::shared_ptr<cmdline::Command> UserCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("users", "List users.");
    auto disabled = Verb::Flag("--disabled", "Show only disabled users.");
    auto platformAdmin =
        Verb::Flag("--platform-admin",
                   "Show only the users set as platform administrators on their account. A claim mapping can "
                   "also make a "
                   "person a platform administrator. They keep the platform administrator setting for 30 "
                   "days after their "
                   "last sign-in through the provider, unless you change the number of days with:\n"
                   "  duvran provider set --roles-count-for");
    auto breakGlass = Verb::Flag("--break-glass", "Show only break-glass accounts.");
    command->Add(disabled);
    command->Add(platformAdmin);
    command->Add(breakGlass);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [disabled, platformAdmin, breakGlass](Session& call, const cmdline::ParseResult& parse) {
            // The values are matched to the fields of Filters by position. All three are bools, so
            // a change in the order of the fields would compile and silently swap the filters.
            return ListUsers(call, Filters{CommonOptions::Read(parse, *disabled),
                                           CommonOptions::Read(parse, *platformAdmin),
                                           CommonOptions::Read(parse, *breakGlass)});
        });
}

std::shared_ptr<cmdline::Command> UserCommands::Delete(TreeOptions& options, Shell& shell) {
    // The handle is taken out of the options so that the lambda keeps the option itself and not a
    // reference to the TreeOptions.
    const auto yes = options.Common.Yes;
    auto built =
        OnUser(options, shell, Verb::Named("user", "Delete a user with their memberships and API keys."),
               [yes](Session& call, const FoundUser& user) {
                   return DeleteUser(call, user, CommonOptions::Read(call.Parse, *yes));
               });
    built->Add(yes);
    built->Add(options.Common.Reason);
    return built;
}

// The kind with a mark for a break-glass account, such as "local (break-glass)" for a local one.
std::string UserCommands::KindOf(const UserSpec& spec) {
    std::string kind = spec.kind.value_or("");
    if (spec.breakGlass) kind += " (break-glass)";
    return kind;
}

// The setting on the account wins over a claim mapping, so a user with both reads "yes". A user
// shown as "mapped" is one that the --platform-admin filter of the list leaves out, as that filter
// looks only at the account.
std::string UserCommands::PlatformAdminCell(const UserSpec& spec) {
    if (spec.platformAdmin) return "yes";
    return spec.mappedPlatformAdmin ? "mapped" : "no";
}

// Requests a new link and prints it. The optional arguments are what separates its two uses: the
// address adds a way on to a refusal, the created document is printed with the link in json and
// yaml, and signOutNotes allows the notes in the table format. Each way out returns an exit code,
// with the failure already reported.
int UserCommands::WriteResetLink(Session& call, std::string_view id, std::optional<std::string_view> email,
                                 std::optional<std::string_view> createdDocument, bool signOutNotes) {
    const ApiResponse reply = call.HubClient.Send("POST", Routes::User(id) + "/password-reset", std::nullopt,
                                                  call.Headers(), call.Shell.Stop());
    if (!reply.Ok()) {
        // The failure is built first and reported below, not sent through call.Fail as elsewhere,
        // so that a fix can still be added to it.
        CliError error = call.Failure(reply);
        if (email) {
            if (!error.Fixes) error.Fixes.emplace();
            error.Fixes->push_back(Fix{"To issue the link later, run:",
                                       "duvran user reset-password " + ShellWords::Word(*email)});
        }
        return call.Shell.Fail(error);
    }
    if (call.Invocation.Format != OutputFormat::Table) {
        // Only CreateUser passes a document. Both replies are handed over together, so that the
        // new user and the link come out as one answer.
        if (createdDocument) {
            return Written::Answered(call,
                                     [&] { UserRecords::PrintCreated(call, *createdDocument, reply.Body); });
        }
        const int code = call.Print(
            reply.Body, [](std::string_view) { return ExitCodes::kSuccess; },
            contracts::RedactAs<contracts::PasswordResetLink>);
        // The link is the reply's whole point, in every format: an answer without one (204, an
        // empty 200) ends as it does in the table.
        const std::optional<std::string> url = JsonRows::MemberText(reply.Body, "url");
        // Looked at only when printing succeeded, so a printing failure keeps its own code. The
        // reply has been printed by then, and the missing link turns the result into a failure.
        if (code == ExitCodes::kSuccess && (!url || url->empty()))
            return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
        return code;
    }
    contracts::PasswordResetLink link;
    // Stays true only if the whole reply was read. When false, the link is still printed, the
    // validity line is left out and the run ends as a failure.
    bool whole = true;
    try {
        link = DuvranClient::Read<contracts::PasswordResetLink>(reply.Body);
    } catch (const json::JsonError&) {
        // The link works whether or not the rest of the reply reads: it is shown all the same (this
        // is the one time it can be), then the failure.
        whole = false;
        // The failed read assigned nothing, so the link object is still blank and only its URL is
        // filled in, taken from the raw reply. It is wrapped as a secret like the one a full read
        // gives, which is why the print below has to reveal it.
        if (auto url = JsonRows::MemberText(reply.Body, "url")) link.url = text::Secret(std::move(*url));
    }
    // The link is the reply's whole point: without one there is nothing to hand the user.
    if (!link.url || link.url->Empty())
        return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
    console::TextWriter& out = call.Shell.Out;
    // Create passes false, so the hub's release isn't asked for then. The notes come before the
    // link, which leaves the link as the last line of the output.
    if (signOutNotes && EndsSignIns(call)) {
        out.WriteLine(
            "A password reset signs the account out of every browser and every CLI login when the new "
            "password is "
            "set, and deletes its all-access API keys. API keys of any other kind keep working.");
        out.WriteLine(
            TerminalText::Visible("The keys that keep working are listed with: duvran get apikeys --user " +
                                  ShellWords::Word(email ? *email : id)));
    }
    if (whole && Cells::Stated(link.expiresAt))
        out.WriteLine("Link valid until " + Cells::Time(link.expiresAt));
    // Shown here once, on standard output only: it is never logged, stored or repeated.
    out.WriteLine("Set-password link (shown once): " + TerminalText::Revealed(*link.url));
    return whole ? ExitCodes::kSuccess : call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
}

bool UserCommands::EndsSignIns(Session& call) {
    const auto hub = call.ReadHubRelease();
    return !hub.Error && hub.Release && kSignsOut <= *hub.Release;
}

}  // namespace duvran::cli
