/*
 * Builds the commands that create, revoke, list and describe API keys, and runs them against the
 * hub. Each builder binds its options to a lambda that reads them from the parsed words once a
 * session exists and passes them to a handler. Creating a key is the delicate path: the words are
 * checked first, the owner is settled next, and after the POST two guards track whether the key
 * text was shown and whether the change was applied. Listing and describing either print the hub's
 * JSON with stored hashes taken out, or read it into typed documents and lay these out as text.
 */
#include "cli/access/ApiKeyCommands.h"

#include <chrono>
#include <utility>

#include "cli/access/Users.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/ActorEmails.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/HeldGrants.h"
#include "cli/kit/OnceShown.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Detail.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/CliLogin.h"
#include "contracts/api/WhoAmI.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::ApiKeySpec;
using KeyDocument = contracts::Document<ApiKeySpec>;

// The kind word for written lines and record shapes. DescribeKey spells the same word out, so the
// two change together.
constexpr std::string_view kApiKeyKind = "api-key";
// The first release that mints keys holding all their owner's access.
constexpr HubRelease kAllAccess{2026, 2, 3};
// Works both ways: it is the --expires word that asks for a key without an expiry, and the text
// shown when an expiry or a last use is missing.
constexpr std::string_view kNever = "never";

// Handles to the options of one create command. The same objects are added to the command and
// captured by its lambda, because a value is looked up in the parse result through the option
// object itself.
struct CreateOptions {
    std::shared_ptr<Verb::TextOption> Name;
    std::shared_ptr<Verb::TextOption> User;
    std::shared_ptr<Verb::TextOption> Expires;
    std::shared_ptr<Verb::TextsOption> Grant;
    std::shared_ptr<Verb::TextOption> Integrations;
    std::shared_ptr<Verb::TextOption> Apis;
    std::shared_ptr<Verb::FlagOption> PlatformAdmin;
    std::shared_ptr<Verb::FlagOption> AllAccess;
};

std::shared_ptr<Verb::TextArgument> KeyId() {
    return Verb::Required("key-id", "The API key's ID.", Verb::Place::Name);
}

// A spec that leaves the flag out counts as a narrow key, one that holds just its own grants.
bool FollowsOwner(const ApiKeySpec& spec) {
    return spec.followsOwner.value_or(false);
}

// Shows the day without the time, while LastUse keeps the time. An expiry that isn't stated reads
// as "never".
std::string Expiry(const std::optional<DateTimeOffset>& expiresAt) {
    const auto at = Cells::Stated(expiresAt);
    return at ? Cells::Day(at) : std::string(kNever);
}

std::string LastUse(const std::optional<DateTimeOffset>& lastUsedAt) {
    const auto at = Cells::Stated(lastUsedAt);
    return at ? Cells::Time(at) : std::string(kNever);
}

// The commands that list the caller's keys and revoke the one made, by its ID when the answer gave
// one.
std::vector<Fix> LostKeyFixes(const std::optional<std::string>& id) {
    // The ID is quoted as a shell word so that the printed command can be pasted as it stands.
    // With no ID, or an empty one, the command keeps the placeholder <key-id>, and the listing
    // command before it is the way to find the ID.
    return {{"To see your API keys, run:", "duvran get apikeys"},
            {"To revoke it, run:", "duvran apikey revoke " + (id && !id->empty() ? ShellWords::Word(*id)
                                                                                  : std::string("<key-id>"))}};
}

// The ID of the key an answer stored, when it reads as one.
std::optional<std::string> KeyIdIn(std::string_view body) {
    // A body that doesn't read must not end the run here, as the key already exists by then. The
    // ID merely improves the advice, so a JSON error gives no ID and the caller goes on.
    try {
        const auto minted = DuvranClient::Read<contracts::MintedApiKey>(body);
        if (minted.key) return minted.key->id;
    } catch (const json::JsonError&) {
    }
    return std::nullopt;
}

// The raw JSON of a reply as it may be printed: every stored hash taken out.
template <class Shape>
void PrintRedacted(const Session& call, std::string_view body) {
    // Shape chooses which members count as hashes, so it has to be the type the body really holds:
    // the minted reply for create, the plain key document for describe.
    Records::Write(call.Shell.Out, body, call.Invocation.Format, contracts::RedactAs<Shape>);
}

// The expiry to send: none for "never", the default for an empty or missing value, else a duration
// from now or a date. A moment in the past is sent as it is: the hub decides.
bool TryExpiry(const std::optional<std::string>& given, bool platformAdmin, Moment now,
               std::optional<DateTimeOffset>& expiresAt, std::optional<CliError>& refusal) {
    // Compared before any parsing, since "never" is neither a duration nor a date.
    if (given && *given == kNever) {
        expiresAt.reset();
        return true;
    }
    // The moment starts as the default and TryMoment replaces it when --expires has text. With a
    // clock at 1 March, a plain key gets 30 May (90 days) and a platform admin key 31 March (30
    // days).
    Moment moment = now + std::chrono::days(platformAdmin ? 30 : 90);
    if (given && !given->empty() && !Arguments::TryMoment(*given, "--expires", now, moment, refusal)) {
        return false;
    }
    expiresAt = DateTimeOffset{moment, 0};
    return true;
}

// Runs in a fixed order: checks that need just the words, then the hub's release, then the owner,
// then the POST. Everything that can refuse the command comes before the POST, because after it a
// failure may leave a live key behind.
int CreateKey(Session& call, const CreateOptions& options) {
    const auto& parse = call.Parse;
    const auto name = CommonOptions::Read(parse, *options.Name);
    if (!name || name->empty()) return call.Shell.Fail(CliError(ExitCodes::kUsage, "--name is required."));
    const auto grantTexts = CommonOptions::Read(parse, *options.Grant);
    const std::string integrations = CommonOptions::Read(parse, *options.Integrations).value_or("");
    const std::string apis = CommonOptions::Read(parse, *options.Apis).value_or("");
    const bool platformAdmin = CommonOptions::Read(parse, *options.PlatformAdmin);
    const bool allAccess = CommonOptions::Read(parse, *options.AllAccess);

    // An all-access key takes no limits of its own, so any narrowing option is refused by name
    // instead of being dropped silently. --user and --expires stay allowed with it.
    if (allAccess) {
        const auto flags =
            ApiKeyCommands::NarrowKeyFlags(!grantTexts.empty(), integrations, apis, platformAdmin);
        if (!flags.empty()) return call.Shell.Fail(ApiKeyCommands::BothKindsOfKeyRefused(flags));
    }

    // The grants and the expiry are the words' own: refused before the first request.
    std::vector<contracts::Grant> grants;
    // Shared by the two checks below. It is dereferenced only after one of them returned false, so
    // a check that fails has to fill it.
    std::optional<CliError> refusal;
    if (!Arguments::TryGrants(grantTexts, integrations, apis, "Give one --grant per command.", grants,
                              refusal)) {
        return call.Shell.Fail(*refusal);
    }

    const Moment now = call.Shell.Clock.Now();
    std::optional<DateTimeOffset> expiresAt;
    if (!TryExpiry(CommonOptions::Read(parse, *options.Expires), platformAdmin, now, expiresAt, refusal)) {
        return call.Shell.Fail(*refusal);
    }
    // Asked just for all-access keys, so a narrow key can still be made on a hub older than that
    // release.
    if (allAccess) {
        if (auto refused = call.RequireHub(kAllAccess, "duvran apikey create --all-access")) {
            return call.Shell.Fail(*refused);
        }
    }

    // Settled before the target line, which shows the owner's label. When the caller owns the key,
    // UserId is empty and is sent that way.
    const ApiKeyCommands::Owner owner =
        ApiKeyCommands::OwnerOf(call, CommonOptions::Read(parse, *options.User).value_or(""));
    if (owner.Error) return call.Shell.Fail(*owner.Error);

    // The two kinds of key fill different members: followsOwner alone, or platformAdmin with the
    // grants. The grants are moved into the body, so they can't be used after this.
    contracts::ApiKeyWrite body{.name = *name, .userId = owner.UserId, .expiresAt = expiresAt};
    if (allAccess) {
        body.followsOwner = true;
    } else {
        body.platformAdmin = platformAdmin;
        body.grants = contracts::Elements(std::move(grants));
    }

    // Printed before the request goes out, so the server and the owner are on screen even if the
    // request then fails.
    TargetLine::Print(call, TargetLine::Compose(call.Server(), std::nullopt, std::nullopt,
                                                Sourced{owner.Label, owner.Source}, std::nullopt));
    // From the status of the hub's answer on, the key exists and its text is shown only once: a run
    // that ends before it is shown says so, with the commands that list and revoke it.
    OnceShown once(call.Shell, "API key '" + *name + "'", LostKeyFixes(std::nullopt));
    // The guard follows the request in steps: Sending before it leaves, Taken handed to Send, and
    // Answered with the status afterwards. Failed, Show and Words come after these, so the calls
    // must keep this order around Send.
    once.Sending();
    const ApiResponse reply =
        call.HubClient.Send("POST", Routes::kApiKeys, DuvranClient::Json(DuvranClient::Write(body)),
                            call.Headers(), call.Shell.Stop(), once.Taken());
    once.Answered(reply.Status);
    // An answer that said it took the write and never came whole lost the key; one that never came
    // may have made it: either is said with the commands that list and revoke it.
    if (!reply.Ok()) return call.Shell.Fail(once.Failed(reply.Status, call.Failure(reply)));
    // The advice was made without an ID, as none existed yet. Now an ID of k7 turns "duvran apikey
    // revoke <key-id>" into "duvran apikey revoke k7"; a body that gives no ID leaves the
    // placeholder.
    once.Fixes(LostKeyFixes(KeyIdIn(reply.Body)));
    // From here on the key exists on the hub: whatever fails to read, the change was applied.
    WriteEnd end(call);
    // The lambda prints the result or throws. It has no exit code of its own: that comes from End
    // once the lost-key check below has had its turn.
    end.Took(reply, [&] {
        if (call.Invocation.Format != OutputFormat::Table) {
            // The key text is revealed on purpose: this is the one time it is shown. Then, as in the
            // table, a reply without the stored key (and the ID to revoke it by) doesn't read.
            const auto print = [&] { PrintRedacted<contracts::MintedApiKey>(call, reply.Body); };
            // Taken straight from the body and not from the typed document, so the key text is
            // found even when another member doesn't fit its type.
            const std::optional<std::string> credential = JsonRows::MemberText(reply.Body, "credential");
            if (credential && !credential->empty()) {
                // A false answer from Show ends the lambda here, so the check of the key document
                // is skipped.
                if (!once.Show(print)) return;
            } else {
                // Printed outside Show, because no key text was shown. The guard therefore stays
                // armed, and the block after Took reports the key as lost.
                print();
            }
            // Checked after printing, on purpose: the user already has the key text when the reply
            // turns out to lack its document or ID.
            const auto minted = DuvranClient::Read<contracts::MintedApiKey>(reply.Body);
            if (!minted.key || minted.key->id.value_or("").empty())
                Written::Unreadable("holds no key document");
            return;
        }
        // Declared outside the try because the lines after it use the value. A failed read leaves
        // the lambda by the rethrow, so the optional is filled whenever those lines run.
        std::optional<contracts::MintedApiKey> read;
        try {
            read = DuvranClient::Read<contracts::MintedApiKey>(reply.Body);
            // The line is made of the stored key: without its document (and the ID to revoke it by)
            // there is no line to print, and the reply is one that doesn't read.
            if (!read->key || read->key->id.value_or("").empty())
                Written::Unreadable("holds no key document");
        } catch (const json::JsonError&) {
            // The key stays live whether or not the rest of the reply reads, so its text is shown
            // first: this is the one time it can be.
            const std::optional<std::string> credential = JsonRows::MemberText(reply.Body, "credential");
            // The result of Show isn't needed here, since the error is thrown on whether or not
            // the text was written.
            if (credential && !credential->empty()) {
                once.Show([&] {
                    call.Shell.Out.WriteLine("API key (shown once): " +
                                             TerminalText::Revealed(text::Secret(*credential)));
                });
            }
            // Passes the failure on to Took. Without it the code would go on and dereference an
            // optional that may be empty.
            throw;
        }
        const contracts::MintedApiKey& minted = *read;
        // Without the key text the reply is no minted key, whatever else it holds: none of it is
        // printed, and the run ends saying the change was applied.
        if (!minted.credential || minted.credential->Empty()) Written::Unreadable("holds no key");
        // The key document was checked above, but its spec may still be missing. An empty spec
        // then stands in, and the line falls back to the name typed on the command line.
        const KeyDocument stored = minted.key.value_or(KeyDocument{});
        const ApiKeySpec spec = stored.spec.value_or(ApiKeySpec{});
        const std::string grantsText = ApiKeyCommands::GrantsCell(stored);
        const std::optional<std::string> details[] = {"id " + stored.id.value_or(""),
                                                      "expires " + Expiry(spec.expiresAt),
                                                      "grants " + (grantsText.empty() ? "none" : grantsText)};
        // The summary line and the key text go out in one Show, so they count as a single showing.
        once.Show([&] {
            Written::Line(call, kApiKeyKind, spec.name.value_or(*name), "created", details);
            call.Shell.Out.WriteLine("API key (shown once): " + TerminalText::Revealed(*minted.credential));
        });
    });
    // An answer that held no key text to show: the key was made all the same, and is lost.
    if (once.Armed()) {
        // The words are taken before the guard stands down, and standing down keeps it from
        // telling of the same loss a second time. The fixes are dereferenced, so Words must give
        // an error that carries them.
        const CliError lost = once.Words();
        once.StandDown();
        end.Left(lost.Message, *lost.Fixes);
    }
    return end.End();
}

// The server is printed before the question, so the user knows where the key lives before
// agreeing. No request looks the key up first, which is why the ID also serves as its name in the
// written line.
int RevokeKey(Session& call, std::string_view id, bool yes) {
    TargetLine::PrintServer(call);
    const std::string consequence = "Anything that uses API key '" + std::string(id) + "' stops working.";
    const auto stop =
        Confirmation::Stopped(call.Shell, Confirmation::Ask(call.Shell, consequence, "Revoke it?", yes));
    // Nothing has been sent at this point, so a refusal leaves the key working.
    if (stop.Stopped) return stop.ExitCode;
    return Api::Delete(call, Routes::ApiKey(id), kApiKeyKind, id, WrittenAddress{.Name = std::string(id)},
                       RecordShape::Of(kApiKeyKind, {.id = std::string(id)}), std::nullopt, "revoked");
}

// Has two paths: structured formats write rows as pages arrive, while the table gathers them all
// first. Both use the same route and the same filter.
int ListKeys(Session& call, std::string_view user, bool expired) {
    std::optional<std::string> label;
    std::optional<std::string> userId;
    // With no user given, both optionals stay empty: the route gets no user and the empty-list
    // text names none.
    if (!user.empty()) {
        const FoundUser found = Users::Find(call, user);
        if (!found.Found) return call.Shell.Fail(*found.Error);
        userId = found.Id;
        label = found.Email;
    }
    // Read once, so that rows from late pages are judged by the same moment as those from the
    // first.
    const Moment now = call.Shell.Clock.Now();
    // A key without a spec or an expiry doesn't count as expired. The comparison is strict: at
    // 12:00:00 a key that ended at 11:59:59 is kept by --expired, and one that ends at 12:00:00 is
    // not.
    const auto kept = [expired, now](const KeyDocument& row) {
        return !expired || (row.spec && row.spec->expiresAt && row.spec->expiresAt->utc < now);
    };
    const std::string route = Routes::ApiKeysOf(userId);
    if (call.Invocation.Format != OutputFormat::Table) {
        // Each kept row written as its page arrives, as this program reads it, every stored hash taken out.
        return call.ReadRows(route,
                             {.shown =
                                  [&kept](json::Value& row) {
                                      // The row is moved into the typed key, so its old content
                                      // can't be relied on afterwards. A kept row is rebuilt from
                                      // the key below.
                                      const auto key = contracts::DuvranJson::Read<KeyDocument>(
                                          std::move(row), contracts::DuvranJson::Lenient);
                                      if (!kept(key)) return false;
                                      row = json::Parse(DuvranClient::Write(key));
                                      // Has to follow the rebuild, since the rebuilt row holds
                                      // whatever the typed key held, a hash included.
                                      contracts::RedactAs<KeyDocument>(row);
                                      return true;
                                  }},
                             contracts::RedactAs<KeyDocument>);
    }
    // The table sizes its columns by every row, and the owners' e-mails are looked up at once.
    std::vector<KeyDocument> rows;
    // Rows are filtered as they arrive, so those the user didn't ask for are not held in memory.
    const ApiResponse reply = Pages::EachRowOf<KeyDocument>(call.HubClient, route, *call.Wait,
                                                            call.Shell.Stop(), [&](KeyDocument&& row) {
                                                                if (kept(row)) rows.push_back(std::move(row));
                                                            });
    // A page that fails ends the command before the table is written, so a partial list can't pass
    // for a full one.
    if (!reply.Ok()) return call.Fail(reply);

    // Holds one entry for each row with an owner, so an ID repeats when a user owns several keys.
    // Rows without an owner are left out of the lookup.
    std::vector<std::string> owners;
    owners.reserve(rows.size());
    for (const KeyDocument& row : rows) {
        if (row.spec && row.spec->userId && !row.spec->userId->empty()) owners.push_back(*row.spec->userId);
    }
    const ActorEmails emails = ActorEmails::ReadIds(call, owners);

    Table table({"name", "id", "owner", "expires", "last used", "grants"});
    table.Empty = ApiKeyCommands::NoKeys(label, expired);
    table.NameColumn = 1;
    // Lets a row without a spec be read through the same reference as the others, with no copy
    // made for each row.
    static const ApiKeySpec none;
    for (const KeyDocument& row : rows) {
        const ApiKeySpec& spec = row.spec ? *row.spec : none;
        const std::string grants = ApiKeyCommands::GrantsCell(row);
        table.Add({spec.name.value_or(""), row.id.value_or(""), emails.OfUser(spec.userId.value_or("")),
                   Expiry(spec.expiresAt), LastUse(spec.lastUsedAt), grants.empty() ? "none" : grants});
    }
    table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders, call.Invocation.Quiet);
    return ExitCodes::kSuccess;
}

// The grants section of a description: what the key holds, each grant as a row with its deleted
// targets marked, and the deleted projects and roles it named under the table.
void WriteGrants(const Session& call, const KeyDocument& document, const ApiKeySpec& spec) {
    console::TextWriter& out = call.Shell.Out;
    out.WriteLine("");
    out.WriteLine("GRANTS");
    // Such a key has no list of its own to lay out as a table, so one line says what it holds and
    // the section ends there.
    if (FollowsOwner(spec)) {
        out.WriteLine(
            HeldGrants::Write(spec.grants, spec.platformAdmin, document.status, true, std::nullopt));
        return;
    }
    const auto outside = HeldGrants::DeletedOutside(document.status, std::nullopt);
    const bool hasGrants = spec.grants && !spec.grants->empty();
    // The platform admin line doesn't replace the table: a key with both shows both. "none" is
    // written only when there are no grants and no deleted targets either, as it would contradict
    // the markers below.
    if (spec.platformAdmin) {
        out.WriteLine("platform admin");
    } else if (!hasGrants && outside.empty()) {
        out.WriteLine("none");
    }
    if (hasGrants) {
        Table table({"project", "role", "environments", "integrations", "apis"});
        for (const contracts::BoundGrant& bound : contracts::Present(spec.grants)) {
            // The project and role are dereferenced below without a check, so Named has to fill
            // both for every grant.
            const contracts::Grant grant = HeldGrants::Named(bound, document.status);
            const auto environments = contracts::TextsOf(grant.environments);
            const auto integrations = contracts::TextsOf(grant.integrations);
            const auto apis = contracts::TextsOf(grant.apis);
            // Each of the last two cells gets its own list first and the other list second, so the
            // swapped arguments are intended.
            table.Add({*grant.project, *grant.role, Cells::Scope(environments),
                       Cells::GrantScope(integrations, apis), Cells::GrantScope(apis, integrations)});
        }
        // The quiet setting isn't passed on, unlike in ListKeys, because this table is one part of
        // a larger description.
        table.Write(out, call.Shell.Error, call.Invocation.NoHeaders, false);
    }
    // These markers go straight to the terminal and not through a table, so they are made visible
    // text here.
    for (const std::string& marker : outside) out.WriteLine(TerminalText::Visible(marker));
}

int DescribeKey(Session& call, std::string_view id) {
    const ApiResponse reply = call.HubClient.Get(Routes::ApiKey(id), call.Shell.Stop());
    if (!reply.Ok()) return call.Fail(reply);
    // Checked before the format is looked at, so neither the JSON nor the text form prints
    // anything from a reply of the wrong shape.
    if (!RecordShape::Of("api-key", {.id = std::string(id)}).WithoutSpec().Read(reply.Body))
        return call.Shell.Fail(ApiFailure::UnreadableReply());
    if (call.Invocation.Format != OutputFormat::Table) {
        JsonRows::RequireAnswer(reply.Body);
        PrintRedacted<KeyDocument>(call, reply.Body);
        return ExitCodes::kSuccess;
    }
    const auto document = DuvranClient::Read<KeyDocument>(reply.Body);
    const ApiKeySpec spec = document.spec.value_or(ApiKeySpec{});
    const std::string owner = spec.userId.value_or("");
    std::string ownerShown = owner;
    // A key without an owner needs no e-mail lookup, and its owner line stays empty.
    if (!owner.empty()) {
        const std::string ids[] = {owner};
        ownerShown = ActorEmails::ReadIds(call, ids).OfUser(owner);
    }
    Detail detail;
    detail.Add("API key", spec.name)
        .Add("ID", document.id)
        .Add("owner", ownerShown)
        .Add("created", Cells::Day(document.createdAt))
        .Add("expires", Expiry(spec.expiresAt))
        .Add("last used", LastUse(spec.lastUsedAt));
    // Left out for a key that follows its owner: a "no" here could be read as a limit that such a
    // key doesn't have.
    if (!FollowsOwner(spec)) detail.Add("platform admin", spec.platformAdmin ? "yes" : "no");
    detail.Write(call.Shell.Out);
    WriteGrants(call, document, spec);
    return ExitCodes::kSuccess;
}

}  // namespace

// Create and Revoke are each built twice, since they appear under two parents with different
// names: "apikey create" and "create apikey" are separate command objects that run the same
// handler.
void ApiKeyCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell) {
    auto group = Verb::Named("apikey", "Create and revoke API keys.");
    group->Add(Create(options, shell, "create"));
    groups.Create->Add(Create(options, shell, "apikey"));
    group->Add(Revoke(options, shell, "revoke"));
    groups.Delete->Add(Revoke(options, shell, "apikey"));
    groups.Get->Add(List(options, shell));
    groups.Describe->Add(Describe(options, shell));
    // Comes last because the group is moved away here and can't be added to afterwards.
    root.Add(std::move(group));
}

std::shared_ptr<cmdline::Command> ApiKeyCommands::Create(TreeOptions& options, Shell& shell,
                                                         cmdline::SymbolText name) {
    auto command = Verb::Named(std::move(name), "Create an API key and print it once.");
    // The help of --expires repeats the 90 and 30 days that TryExpiry applies, so a change to one
    // needs the other.
    CreateOptions given{
        .Name = Verb::Text("--name", "The key's name."),
        .User = Verb::Text("--user", "The user who owns the key, by ID or e-mail. Defaults to you."),
        .Expires =
            Verb::Text("--expires",
                       "When the key stops working, as a duration such as 90d, a date or never. Defaults "
                       "to 90d, or 30d for a platform admin key."),
        .Grant = Verb::Values("--grant", "A grant, as project/role[@env,...]. Repeat for each grant.",
                              Verb::Place::Name),
        .Integrations =
            Verb::Text("--integrations", "Integrations the grant is limited to, comma separated."),
        .Apis = Verb::Text("--apis", "APIs the grant is limited to, comma separated."),
        .PlatformAdmin = Verb::Flag("--platform-admin", "Make the key a platform admin."),
        .AllAccess = Verb::Flag("--all-access",
                                "Mint a key with all its owner's access, read again at every request.")};
    command->Add(given.Name);
    command->Add(given.User);
    command->Add(given.Expires);
    command->Add(given.Grant);
    command->Add(given.Integrations);
    command->Add(given.Apis);
    command->Add(given.PlatformAdmin);
    command->Add(given.AllAccess);
    // Offered on the two commands that change something, create and revoke, and not on list and
    // describe.
    command->Add(options.Common.Reason);
    // The handles are captured by copy, which keeps the options alive after this method returns
    // and until the command runs.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [given](Session& call, const cmdline::ParseResult&) { return CreateKey(call, given); });
}

std::shared_ptr<cmdline::Command> ApiKeyCommands::Revoke(TreeOptions& options, Shell& shell,
                                                         cmdline::SymbolText name) {
    auto command = Verb::Named(std::move(name), "Revoke an API key.");
    auto id = KeyId();
    // Copied out so that the lambda holds the option itself and no reference to the whole options
    // tree.
    const auto yes = options.Common.Yes;
    command->Add(id);
    command->Add(yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell, [id, yes](Session& call, const cmdline::ParseResult& parse) {
            return RevokeKey(call, parse.GetValue(*id), CommonOptions::Read(parse, *yes));
        });
}

std::shared_ptr<cmdline::Command> ApiKeyCommands::List(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("apikeys", "List API keys.");
    auto user = Verb::Text("--user", "Show only this user's keys, by ID or e-mail.");
    auto expired = Verb::Flag("--expired", "Show only expired keys.");
    command->Add(user);
    command->Add(expired);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [user, expired](Session& call, const cmdline::ParseResult& parse) {
                                        // A missing --user becomes empty text, which ListKeys
                                        // takes as no filter; --user "" therefore lists the same
                                        // keys.
                                        return ListKeys(call, CommonOptions::Read(parse, *user).value_or(""),
                                                        CommonOptions::Read(parse, *expired));
                                    });
}

std::shared_ptr<cmdline::Command> ApiKeyCommands::Describe(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("apikey", "Show an API key with its grants.");
    auto id = KeyId();
    command->Add(id);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [id](Session& call, const cmdline::ParseResult& parse) {
                                        return DescribeKey(call, parse.GetValue(*id));
                                    });
}

// Gives either an error or a full owner, so callers test Error first. A named user costs a lookup
// and yields an ID to send; the caller's own case leaves the ID empty and asks the hub just for a
// label.
ApiKeyCommands::Owner ApiKeyCommands::OwnerOf(Session& call, std::string_view user) {
    if (!user.empty()) {
        FoundUser found = Users::Find(call, user);
        if (!found.Found) return Owner{std::move(found.Error), {}, {}, {}};
        // The e-mail makes the better label, and the ID stands in when the user has none.
        return Owner{std::nullopt, *found.Id, found.Email.value_or(*found.Id), "--user"};
    }
    const ApiResponse reply = call.HubClient.Get(Routes::kWhoAmI, call.Shell.Stop());
    if (!reply.Ok()) return Owner{call.Failure(reply), {}, {}, {}};
    // A reply that doesn't read throws out of this method. CreateKey calls it before its POST, so
    // no key has been made by then.
    const auto caller = DuvranClient::Read<contracts::WhoAmI>(reply.Body);
    // Falls back from the e-mail to the actor's ID, and to empty text when the reply holds
    // neither.
    std::string label = caller.email.value_or("");
    if (label.empty() && caller.actor) label = caller.actor->id.value_or("");
    return Owner{std::nullopt, "", std::move(label), "caller"};
}

// An empty result means no conflict with --all-access. An option given with empty text counts as
// not given, so --apis "" passes.
std::vector<std::string> ApiKeyCommands::NarrowKeyFlags(bool grant, std::string_view integrations,
                                                        std::string_view apis, bool platformAdmin) {
    std::vector<std::string> flags;
    if (grant) flags.emplace_back("--grant");
    if (!integrations.empty()) flags.emplace_back("--integrations");
    if (!apis.empty()) flags.emplace_back("--apis");
    if (platformAdmin) flags.emplace_back("--platform-admin");
    return flags;
}

CliError ApiKeyCommands::BothKindsOfKeyRefused(const std::vector<std::string>& flags) {
    std::string named;
    // Commas part the names except before the last, which gets "and". For three flags, i = 1 adds
    // ", " and i = 2 adds " and ", giving "--grant, --apis and --platform-admin". The list must
    // not be empty, which CreateKey checks before calling.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (i > 0) named += i + 1 == flags.size() ? " and " : ", ";
        named += flags[i];
    }
    return CliError(ExitCodes::kUsage, "--all-access and " + named +
                                           " can't be used together. One kind of key holds all its owner's "
                                           "access, and the other holds only what you give it.");
}

// With the label u1 and --expired this gives "No expired API keys for user u1."; with neither it
// is "No API keys."
std::string ApiKeyCommands::NoKeys(const std::optional<std::string>& label, bool expired) {
    std::string text = expired ? "No expired API keys" : "No API keys";
    if (label) text += " for user " + *label;
    return text + ".";
}

// Shared by the created line and the listing, so both word a key's grants alike. Each of them
// writes "none" itself when this comes back empty.
std::string ApiKeyCommands::GrantsCell(const KeyDocument& document) {
    static const ApiKeySpec none;
    const ApiKeySpec& spec = document.spec ? *document.spec : none;
    return HeldGrants::Write(spec.grants, spec.platformAdmin, document.status, FollowsOwner(spec),
                             std::nullopt);
}

}  // namespace duvran::cli
