/*
 * Builds the commands that create an API subscription in one environment, issue its first
 * credential and replace a later one. A run resolves its target, prints the Target line, passes
 * the production guard, asks for confirmation where needed and then writes to the hub. Creating
 * takes two requests, a PUT for the subscription and then, for types with an issued secret, a POST
 * for the credential; the two key commands read the stored subscription and go on to the same
 * POST. All three meet in Mint, which has one chance to show the secret, so from the POST on it
 * tracks whether the secret was shown, refused or lost. Shell.Writes carries what the run has
 * already changed, so that a failure after a write is worded differently from one before it.
 */
#include "cli/apis/SubscriptionCommands.h"

#include <utility>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/OnceShown.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/output/ShellWords.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/SubscriptionCredentials.h"
#include "contracts/grammars/Wording.h"
#include "contracts/json/Redaction.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using contracts::ApiSubscriptionSpec;
using SubscriptionDocument = contracts::Document<ApiSubscriptionSpec>;

constexpr std::string_view kArgument = "Subscription, as project/name.";
// A status alone isn't taken as the reason for a refusal. Mint also wants the error code
// credential_not_issued beside this one, and Refusal wants forbidden beside 403, before either
// adds words of its own.
constexpr int kHubConflict = 409;
constexpr int kHubForbidden = 403;

using Place = SubscriptionCommands::Place;

// Keeps the project, the name and the resolved environment, which is what Mint needs for its
// route, its messages and the commands it suggests.
SubscriptionCommands::Minted MintedOf(const Place& place) {
    return {place.Project, place.Name, place.Environment.Value};
}

// The options one create command was built with. The same objects are added to the command and
// captured by its handler, because a parsed value is looked up by the option object itself. Both
// places that offer a create get a set of their own.
struct CreateOptions {
    std::shared_ptr<Verb::TextArgument> Subscription;
    std::shared_ptr<Verb::TextOption> Gateway;
    std::shared_ptr<Verb::TextOption> Api;
    std::shared_ptr<Verb::TextOption> Type;
    std::shared_ptr<Verb::TextOption> Owner;
    std::shared_ptr<Verb::TextOption> RateLimit;
    std::shared_ptr<Verb::TextOption> Expires;
    std::shared_ptr<Verb::TextsOption> Header;
    std::shared_ptr<Verb::TextOption> Username;
    std::shared_ptr<Verb::TextOption> OidcIssuer;
    std::shared_ptr<Verb::TextOption> OidcAudience;
    std::shared_ptr<Verb::TextOption> CertificateAuthority;
    std::shared_ptr<Verb::TextOption> CertificateName;
};

// Shared by the create and key commands so that the option reads alike in each; every call makes a
// new option. The value never enters the subscription's spec: it travels in the credential
// request, and Mint uses it again for the printed label.
std::shared_ptr<Verb::TextOption> Username() {
    return Verb::Text("--username",
                      "The username of a basic credential. Defaults to the subscription's current username, "
                      "or its name.");
}

// An option given as empty text counts as not given: --gateway "" leaves the gateway unset, just
// as leaving the option out does.
bool NonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Asks the hub for a key or password and prints it once.
int Mint(Session& call, const SubscriptionCommands::Minted& minted, const ApiSubscriptionSpec& spec,
         const std::optional<std::string>& username, std::optional<std::string_view> created, bool rotating) {
    // The first credential and a replacement are asked for with the same request. The hub isn't
    // told which is meant: rotating only picks the line printed afterwards, so the callers must
    // have settled beforehand that replacing is allowed.
    const contracts::SubscriptionCredentialRequest request{username};
    // From the status of the hub's answer on, the credential exists and is shown only once: a run
    // that ends before it is shown says so, with the commands that list the subscriptions and issue
    // a new credential in its place.
    OnceShown once(call.Shell,
                   std::string(spec.type == "basic" ? "The password" : "The key") + " of subscription '" +
                       minted.Full() + "'",
                   {{"To replace it, run:",
                     SubscriptionCommands::RotateCommand(minted.Project, minted.Name, minted.Environment())},
                    {"To see the project's subscriptions, run:",
                     ShellWords::Line({"duvran", "get", "subscriptions", "--project", minted.Project, "--env",
                                       minted.Environment()})}});
    // A request sent may have made the credential before its answer came: a way out of the run
    // from then on says so.
    once.Sending();
    const ApiResponse reply = call.HubClient.Send(
        "POST", Routes::Subscription(minted.Environment(), minted.Project, minted.Name) + "/credential",
        DuvranClient::Json(DuvranClient::Write(request)), call.Headers(), call.Shell.Stop(), once.Taken());
    // Has to come before the branches below, since what Armed() says there depends on the status
    // reported here.
    once.Answered(reply.Status);
    if (!reply.Ok()) {
        // An answer that said it took the write and never came whole lost the credential; one that
        // never came may have made it: either is said with the command that replaces it.
        if (once.Armed() || reply.Status == 0)
            return call.Shell.Fail(once.Failed(reply.Status, call.Failure(reply)));
        // The subscription this run created stays without a secret: said, with the command that
        // issues its first one (never the create again, which would find it made).
        const bool created = call.Shell.Writes.Took;
        // Adds to a refusal what the run has already done. In this block created is a flag that
        // hides the parameter of the same name; when it is false the failure passes unchanged.
        // Extra is used without a test, so this relies on Applied having filled it, while Fixes
        // may still be empty and is made first.
        const auto refused = [&](CliError failure) {
            if (!created) return failure;
            failure = ApiFailure::Applied(std::move(failure));
            failure.Extra->push_back(spec.type == "basic" ? "No password was issued." : "No key was issued.");
            if (!failure.Fixes) failure.Fixes.emplace();
            failure.Fixes->push_back(
                {"To issue it, run:", ShellWords::Line({"duvran", "subscription", "key",
                                                        minted.Project + "/" + minted.Name, "--env",
                                                        minted.Environment()})});
            return failure;
        };
        const auto error = DuvranClient::Refusal(reply.Body);
        // Both the status and the code must match, so another conflict falls through to the
        // general refusal below. The type in the message is the one in spec, as the refusal isn't
        // read for one: for oidc it ends "type 'oidc' doesn't use one."
        if (reply.Status == kHubConflict && error && error->code == "credential_not_issued") {
            return call.Shell.Fail(refused(CliError(
                ExitCodes::kRefused, "Subscription '" + minted.Full() + "' has no key or password: type '" +
                                         spec.type.value_or("") + "' doesn't use one.")));
        }
        // Two layers: Refusal may add the access that is needed, then refused adds that the
        // subscription was made and how to issue its credential.
        return call.Shell.Fail(
            refused(SubscriptionCommands::Refusal(call, reply, minted.Project, minted.Environment())));
    }
    if (call.Invocation.Format != OutputFormat::Table) {
        // The secret is revealed on purpose: this is the one time it is shown.
        WriteEnd end(call);
        // In these formats the output is one record, so nothing else may be written around it: the
        // lines about revoking and rotating belong to the table path.
        end.Took([&] {
            const auto write = [&] {
                // Here created is the parameter again: the body of the create's reply, written
                // together with the credential. The key commands pass none, and neither does a
                // create whose reply didn't read, so in those cases the credential is written
                // alone.
                if (created) {
                    SubscriptionCommands::WriteCreated(call, *created, reply.Body);
                } else {
                    Records::Write(call.Shell.Out, reply.Body, call.Invocation.Format,
                                   contracts::RedactAs<contracts::SubscriptionCredential>);
                }
            };
            // Looked up singly, because it decides how the reply is written. A reply with a
            // missing or empty secret is still written, but outside Show, so that it doesn't count
            // as the credential having been shown.
            const std::optional<std::string> secret = JsonRows::MemberText(reply.Body, "secret");
            if (secret && !secret->empty()) {
                once.Show(write);
            } else {
                write();
            }
        });
        // An answer that didn't read showed nothing: the credential was made all the same, and is
        // lost.
        if (once.Armed()) {
            // The words are copied before once stands down, and the loss then goes out through end
            // with the fixes given to once at the top.
            const CliError lost = once.Words();
            once.StandDown();
            end.Left(lost.Message, *lost.Fixes);
        }
        return end.End();
    }
    contracts::SubscriptionCredential credential;
    // Turns false when the reply can't be read as a credential. It is looked at in the last
    // return, so the secret is printed first and the run still ends as a failure.
    bool whole = true;
    try {
        credential = DuvranClient::Read<contracts::SubscriptionCredential>(reply.Body);
    } catch (const json::JsonError&) {
        // The secret is issued whether or not the rest of the reply reads: it is shown all the
        // same (this is the one time it can be), then the failure.
        whole = false;
        // The failed read assigned nothing, so credential is still empty and its two needed
        // members are picked out one at a time. If the type can't be recovered, the secret is
        // labelled as an API key below.
        credential.type = JsonRows::MemberText(reply.Body, "type");
        if (auto secret = JsonRows::MemberText(reply.Body, "secret"))
            credential.secret = text::Secret(std::move(*secret));
    }
    // A reply without the secret issued nothing that can be shown, whatever else it holds.
    if (!credential.secret || credential.secret->Empty())
        return call.Shell.Fail(once.Lost(ApiFailure::UnreadableAfterWrite(call.Shell.Writes)));
    // From here the wording follows the type in the hub's answer; the messages prepared before the
    // answer came had to use the type in spec.
    const bool basic = credential.type == "basic";
    auto& out = call.Shell.Out;
    // These lines come before the secret, so that it stands by itself after a blank line at the
    // end. The first wording claims a revocation, which is why callers pass rotating as true only
    // when a secret had been issued.
    if (rotating) {
        out.WriteLine(basic ? "The previous password is revoked." : "The previous key is revoked.");
    } else {
        call.Shell.Suggest(
            out, basic ? "To replace the password later:" : "To rotate the key later:",
            {SubscriptionCommands::RotateCommand(minted.Project, minted.Name, minted.Environment())});
    }
    out.WriteLine("");
    once.Show([&] {
        const std::string secret = TerminalText::Revealed(*credential.secret);
        if (basic) {
            // The label names the username asked for in this run, else the one in the spec, else
            // the subscription's name. For subscription app with stored username svc, --username
            // ops shows ops, no option shows svc, and with neither it shows app.
            std::string shownName = minted.Name;
            if (username) {
                shownName = *username;
            } else if (spec.credential && spec.credential->basicUsername) {
                shownName = *spec.credential->basicUsername;
            }
            // Visible is applied to the label alone. The secret is joined on afterwards as
            // Revealed gives it, because a character changed for display would leave the caller
            // with a password that doesn't work.
            out.WriteLine(TerminalText::Visible("Password for username '" + shownName + "' (shown once): ") +
                          secret);
        } else {
            out.WriteLine("API key (shown once): " + secret);
        }
    });
    return whole ? ExitCodes::kSuccess : call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
}

// The subscription a credential is made for, read after the Target line and the guard.
struct ReadForMint {
    // Filled on the one path that leaves Refusal empty. Callers therefore test Refusal first and
    // then use Spec without a check.
    std::optional<ApiSubscriptionSpec> Spec;
    std::optional<CliError> Refusal;
    Place Where;
};

// Does what both key commands need before they differ. It stops at the first refusal, in the order
// target, production guard, stored record, username; the username comes last because the type it
// is checked against is known only from the stored record.
ReadForMint Read(Session& call, const std::string& text, const std::optional<std::string>& username) {
    ReadForMint result;
    if (!SubscriptionCommands::TryTarget(call, text, result.Where, result.Refusal)) return result;
    if ((result.Refusal = SubscriptionCommands::Preamble(call, result.Where))) return result;
    const Place& where = result.Where;
    // Whether a key is issued or rotated, and for whom, is read from the subscription as stored.
    const StoredRecord stored = StoredRecord::Read(call, where.Route(), where.Stored());
    if (stored.Refusal()) {
        result.Refusal = stored.Refusal();
        return result;
    }
    // A stored record without a spec is treated as an empty one. Its type is then "", so a given
    // username is refused, and without one the run goes on.
    const ApiSubscriptionSpec spec = stored.As<SubscriptionDocument>().spec.value_or(ApiSubscriptionSpec{});
    // Assigns and tests in one step: the refusal, if there is one, is already in result when it
    // returns.
    if ((result.Refusal = SubscriptionCommands::UsernameRefusal(spec.type.value_or(""), username)))
        return result;
    result.Spec = spec;
    return result;
}

// Issues a credential where none has been issued. It asks for confirmation through
// ConfirmInProduction, unlike RotateKey, which puts its question whatever the environment.
int FirstKey(Session& call, const std::string& text, const std::optional<std::string>& username) {
    const ReadForMint read = Read(call, text, username);
    if (read.Refusal) return call.Shell.Fail(*read.Refusal);
    const Place& where = read.Where;
    // Mint sends the same request for a first credential and for a replacement, so this check is
    // what keeps the key command from replacing one that is in use. It comes before the question,
    // so nobody confirms a run that is then refused.
    if (contracts::SubscriptionTypes::HasIssuedSecret(read.Spec->credential)) {
        return call.Shell.Fail(
            CliError(ExitCodes::kRefused, "Subscription '" + where.Full() + "' already has a credential.",
                     std::nullopt,
                     std::vector<Fix>{{"Replace it with:",
                                       SubscriptionCommands::RotateCommand(where.Project, where.Name,
                                                                           where.Environment.Value.Value)}}));
    }
    const auto stop = SubscriptionCommands::ConfirmInProduction(
        call, where.Environment.Value.Value,
        "The credential of subscription '" + where.Full() + "' works in production and is printed once.",
        "Create it?");
    if (stop.Stopped) return stop.ExitCode;
    return Mint(call, MintedOf(where), *read.Spec, username, std::nullopt, false);
}

// Replaces the credential, or issues the first one if there is none. A missing credential is no
// refusal here; it only changes what is said afterwards.
int RotateKey(Session& call, const std::string& text, const std::optional<std::string>& username) {
    const ReadForMint read = Read(call, text, username);
    if (read.Refusal) return call.Shell.Fail(*read.Refusal);
    const bool yes = CommonOptions::Read(call.Parse, *call.Options.Common.Yes);
    // Asked in any environment, not just production, because callers that use the current
    // credential lose access as soon as it is replaced. A --yes is handed over as the answer.
    const auto stop = Confirmation::Stopped(
        call.Shell, Confirmation::Ask(call.Shell, "Rotating revokes the current credential, if there is one.",
                                      "Replace it?", yes));
    if (stop.Stopped) return stop.ExitCode;
    // Only a secret the hub has issued can be revoked: a credential of trust settings alone (or the
    // empty one every create writes) has none, and the line would claim what didn't happen.
    const bool rotating = contracts::SubscriptionTypes::HasIssuedSecret(read.Spec->credential);
    return Mint(call, MintedOf(read.Where), *read.Spec, username, std::nullopt, rotating);
}

// Creates the subscription and then, if its type has an issued secret, the credential. Mistakes in
// the options are reported before the guard, the question and the PUT, so a bad --expires changes
// nothing on the hub. After the PUT succeeds the subscription exists, and later failures must say
// so.
int Create(Session& call, const CreateOptions& options) {
    const auto& parse = call.Parse;
    Place where;
    std::optional<CliError> refusal;
    if (!SubscriptionCommands::TryTarget(call, parse.GetValue(*options.Subscription), where, refusal))
        return call.Shell.Fail(*refusal);
    // A missing --type and an empty one are refused alike. Nothing else about the word is tested
    // here: it goes into the spec as typed.
    const std::string type = CommonOptions::Read(parse, *options.Type).value_or("");
    if (type.empty()) {
        return call.Shell.Fail(
            CliError(ExitCodes::kUsage,
                     "--type is required: apikey, queryparameter, basic, oidc, anonymous or certificate."));
    }
    const std::optional<std::string> username = CommonOptions::Read(parse, *options.Username);
    // The type comes from the options here, so the username can be checked without reading
    // anything from the hub, unlike in the key commands.
    if (auto refused = SubscriptionCommands::UsernameRefusal(type, username))
        return call.Shell.Fail(*refused);

    // Designated initializers must follow the order in which Given declares its fields, so a new
    // field goes in the same position in both. Empty texts are passed on as they are; TrySpec
    // decides what they mean.
    SubscriptionCommands::Given given{.Name = where.Name,
                                      .Type = type,
                                      .Apis = CommonOptions::Read(parse, *options.Api),
                                      .Owner = CommonOptions::Read(parse, *options.Owner),
                                      .RateLimit = CommonOptions::Read(parse, *options.RateLimit),
                                      .Expires = CommonOptions::Read(parse, *options.Expires),
                                      .Headers = CommonOptions::Read(parse, *options.Header),
                                      .Trusted = {CommonOptions::Read(parse, *options.OidcIssuer),
                                                  CommonOptions::Read(parse, *options.OidcAudience),
                                                  CommonOptions::Read(parse, *options.CertificateAuthority),
                                                  CommonOptions::Read(parse, *options.CertificateName)},
                                      .Gateway = CommonOptions::Read(parse, *options.Gateway)};
    ApiSubscriptionSpec spec;
    if (!SubscriptionCommands::TrySpec(given, call.Shell.Clock.Now(), spec, refusal))
        return call.Shell.Fail(*refusal);

    if (auto guarded = SubscriptionCommands::Preamble(call, where)) return call.Shell.Fail(*guarded);
    const std::string full = where.Full();
    const std::string& environment = where.Environment.Value.Value;
    const auto stop = SubscriptionCommands::ConfirmInProduction(
        call, environment,
        "Creating subscription '" + full + "' gives its caller production access to the APIs it lists.",
        "Create it?");
    if (stop.Stopped) return stop.ExitCode;

    const ApiResponse reply =
        call.HubClient.Send("PUT", Routes::Subscription(environment, where.Project, where.Name),
                            DuvranClient::Json(DuvranClient::Write(spec)), call.Headers(), call.Shell.Stop());
    // Tested before the general refusal, so that a name already taken is answered with the command
    // that changes the existing subscription.
    if (Api::NameExists(reply, where.Name)) {
        return call.Shell.Fail(
            Api::ExistsRefusal("Subscription '" + full + "'",
                               ShellWords::Line({"duvran", "subscription", "set",
                                                 where.Project + "/" + where.Name, "--env", environment})));
    }
    if (!reply.Ok())
        return call.Shell.Fail(SubscriptionCommands::Refusal(call, reply, where.Project, environment));

    // The subscription exists from here on. A reply that doesn't read as it (a 201 without a body
    // among them, another record's answer) leaves the line and the key to what was sent: the key is
    // still asked for and shown, and the run then ends as the reply that doesn't read.
    SubscriptionDocument document;
    // Tells whether the reply can stand as the record of this subscription. It must match the
    // expected identity, read as a document and hold a spec. With an empty body it is false: the
    // spec sent takes over, Mint gets no record to write, and the run ends as unreadable after the
    // write.
    bool answered = where.Stored().WithoutSpec().Read(reply.Body).has_value();
    try {
        if (answered) document = DuvranClient::Read<SubscriptionDocument>(reply.Body);
    } catch (const json::JsonError&) {
        answered = false;
    }
    // The whole document is replaced, not just its spec, so a status that came in a reply without
    // a spec prints no warnings.
    if (!document.spec) {
        answered = false;
        document = SubscriptionDocument{};
        document.spec = spec;
    }
    // An answer that leaves its type out is of the type sent.
    if (!document.spec->type) document.spec->type = spec.type;
    const bool table = call.Invocation.Format == OutputFormat::Table;
    // In a table the line about the subscription is printed before the credential is asked for, so
    // it stands even if that request fails. The other formats wait and write both parts as one
    // record.
    if (table) SubscriptionCommands::WriteLine(call, full, "created", document);
    // Refers into document, which must not be assigned again from here on.
    const ApiSubscriptionSpec& answer = *document.spec;
    int code = ExitCodes::kSuccess;
    // Types without an issued secret skip the second request. For them a table is already
    // complete, and the other formats write the record with no credential part.
    if (contracts::SubscriptionTypes::IsIssued(answer.type)) {
        code = Mint(call, MintedOf(where), answer, username,
                    answered ? std::optional<std::string_view>(reply.Body) : std::nullopt, false);
    } else if (!table) {
        if (!answered) return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
        code = Written::Answered(call, [&] {
            SubscriptionCommands::WriteCreated(call, reply.Body, std::nullopt);
        });
    }
    // The record of the subscription is the reply's: the key was printed alone, and a reply that
    // didn't read ends the run alike in every format.
    if (code == ExitCodes::kSuccess && !answered)
        return call.Shell.Fail(ApiFailure::UnreadableAfterWrite(call.Shell.Writes));
    return code;
}

// Called once for each place the command appears in, with word as its name there. Each call builds
// a new command with options of its own, while both run the same Create.
std::shared_ptr<cmdline::Command> CreateCommand(TreeOptions& options, Shell& shell,
                                                cmdline::SymbolText word) {
    auto command = Verb::Named(std::move(word), "Create a subscription in one environment.");
    const CreateOptions given{
        .Subscription = SubscriptionCommands::Argument(),
        .Gateway =
            Verb::Text("--gateway",
                       "The subscription's gateway. Defaults to the environment's only gateway, or its "
                       "only default gateway that allows the project."),
        .Api = Verb::Text("--api", "The subscription's APIs, comma separated."),
        .Type = Verb::Text("--type",
                           "The authentication type: apikey, queryparameter, basic, oidc, anonymous or "
                           "certificate."),
        .Owner = Verb::Text("--owner", "Who the subscription is for. Defaults to the subscription's name."),
        .RateLimit = Verb::Text("--rate-limit", "The subscription's rate limit, as N/W, such as 600/1m."),
        .Expires = Verb::Text("--expires",
                              "When the subscription expires, as a duration such as 90d or a date such as "
                              "2027-01-01."),
        .Header = Verb::Values("--header",
                               "A header the gateway adds to this subscription's requests, as \"Name: "
                               "value\". Repeat for each header.",
                               Verb::Place::Name, {"-H"}),
        .Username = Username(),
        .OidcIssuer = Verb::Text("--oidc-issuer", "The issuer of the caller's tokens (type oidc)."),
        .OidcAudience =
            Verb::Text("--oidc-audience", "The audience the caller's tokens must have (type oidc)."),
        .CertificateAuthority = Verb::Text(
            "--certificate-authority",
            "The gateway authority that issues the caller's client certificate (type certificate)."),
        .CertificateName =
            Verb::Text("--certificate-name", "The name in the client certificate (type certificate).")};
    command->Add(given.Subscription);
    command->Add(given.Gateway);
    command->Add(given.Api);
    command->Add(given.Type);
    command->Add(given.Owner);
    command->Add(given.RateLimit);
    command->Add(given.Expires);
    command->Add(given.Header);
    command->Add(given.Username);
    command->Add(given.OidcIssuer);
    command->Add(given.OidcAudience);
    command->Add(given.CertificateAuthority);
    command->Add(given.CertificateName);
    // These two belong to the whole tree and aren't part of CreateOptions: their values are read
    // through call.Options, as ConfirmInProduction does for --yes.
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The handler runs long after this function has returned. Capturing given by value copies its
    // shared pointers, which keeps the option objects alive until then.
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [given](Session& call, const cmdline::ParseResult&) { return Create(call, given); });
}

using KeyVerb = int (*)(Session& call, const std::string& text, const std::optional<std::string>& username);

// Wires up both key commands. They take the same argument and options and differ in name,
// description and the function in verb, so a change here reaches both.
std::shared_ptr<cmdline::Command> KeyCommand(TreeOptions& options, Shell& shell, cmdline::SymbolText word,
                                             cmdline::SymbolText description, KeyVerb verb) {
    auto command = Verb::Named(std::move(word), std::move(description));
    auto argument = SubscriptionCommands::Argument();
    auto username = Username();
    command->Add(argument);
    command->Add(username);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [argument, username, verb](Session& call, const cmdline::ParseResult& parse) {
            return verb(call, parse.GetValue(*argument), CommonOptions::Read(parse, *username));
        });
}

}  // namespace

// Environment first, as in prod/shop/app. This is the form used in messages; on the command line
// the same subscription is shop/app with --env prod.
std::string SubscriptionCommands::Place::Full() const {
    return Env() + "/" + Project + "/" + Name;
}

// The path that Read fetches and that Create writes to.
std::string SubscriptionCommands::Place::Route() const {
    return Routes::Subscription(Env(), Project, Name);
}

// The identity a record must have to be this subscription. Read uses it for the stored record, and
// Create uses it without the spec to tell whether the reply to the PUT is about the subscription
// it sent.
RecordShape SubscriptionCommands::Place::Stored() const {
    return RecordShape::Of("api-subscription", {.name = Name, .project = Project, .environment = Env()});
}

std::shared_ptr<Verb::TextArgument> SubscriptionCommands::Argument() {
    return Verb::Required("subscription", std::string(kArgument), Verb::Place::Name);
}

// Project and name are filled only after both the text and the environment have resolved. On
// false, refusal holds the reason and place must not be used. The source of the project is kept
// for the Target line.
bool SubscriptionCommands::TryTarget(const Session& call, const std::string& text, Place& place,
                                     std::optional<CliError>& refusal) {
    Target target;
    if (!call.TryTarget(text, target, refusal)) return false;
    if (!call.TryEnvironment(place.Environment, refusal)) return false;
    place.Project = target.Project.Value;
    place.ProjectSource = target.Project.Source;
    place.Name = target.Name;
    return true;
}

// The Target line, then the guard against a production environment this run didn't name.
std::optional<CliError> SubscriptionCommands::Preamble(Session& call, const Place& place) {
    TargetLine::Print(call, TargetLine::Compose(call.Server(), Sourced{place.Project, place.ProjectSource},
                                                place.Environment.Value, std::nullopt, std::nullopt));
    // Runs after the line is printed, so a user who is refused has already seen which target the
    // run had worked out. The place must have been filled by TryTarget before this.
    return ProductionRule::Check(call.HubClient, call.Parse, place.Environment, "--env", call.Shell.Stop());
}

// Reads --yes itself, so callers supply just the consequence and the question. A caller must
// return ExitCode when Stopped is set and write nothing before it has checked.
Confirmation::Stop SubscriptionCommands::ConfirmInProduction(Session& call, std::string_view environment,
                                                             std::string_view consequence,
                                                             std::string_view question) {
    return ProductionQuestion::Ask(call, environment, consequence, question,
                                   CommonOptions::Read(call.Parse, *call.Options.Common.Yes));
}

// "api-subscription <full> <verb> (details)", then the hub's warnings.
void SubscriptionCommands::WriteLine(const Session& call, std::string_view full, std::string_view verb,
                                     const SubscriptionDocument& document) {
    const ApiSubscriptionSpec spec = document.spec.value_or(ApiSubscriptionSpec{});
    const std::string apis = "APIs " + Cells::Joined(contracts::TextsOf(spec.apis));
    const std::string limit = Arguments::Write(spec.rateLimit);
    // A subscription without a gateway leaves that detail empty, while a missing rate limit is
    // spelled out. With gateway edge, type oidc and no limit, the details are "gateway edge",
    // "type oidc", the APIs and "no rate limit".
    const std::optional<std::string> details[] = {
        NonEmpty(spec.gateway) ? std::optional<std::string>("gateway " + *spec.gateway) : std::nullopt,
        "type " + spec.type.value_or(""), apis, limit.empty() ? "no rate limit" : "rate limit " + limit};
    Written::Line(call, SubscriptionCommands::kKind, full, verb, details);
    // Warnings are extra to a line that is already written, so a missing status, or one that isn't
    // an object, simply ends here.
    if (!document.status || !document.status->IsObject()) return;
    try {
        const auto status = contracts::DuvranJson::Read<contracts::SubscriptionStatus>(
            *document.status, contracts::DuvranJson::Lenient);
        for (const std::string& warning : contracts::Present(status.warnings))
            call.Lines().WriteLine(TerminalText::Visible(warning));
    } catch (const json::JsonError&) {
        // A status that doesn't read adds no warning.
    }
}

// The same form as Place::Full, so that Mint and its callers name a subscription alike.
std::string SubscriptionCommands::Minted::Full() const {
    return Environment() + "/" + Project + "/" + Name;
}

// Hangs the commands in the tree: some under the shared get, delete and create groups, the rest
// under a subscription group made here. The create command is built twice, which makes "duvran
// subscription create" and "duvran create subscription" equivalent.
void SubscriptionCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                                 Shell& shell) {
    groups.Get->Add(ListCommand(options, shell));
    groups.Delete->Add(DeleteCommand(options, shell));
    auto group = Verb::Named("subscription", "Manage API subscriptions.");
    group->Add(CreateCommand(options, shell, "create"));
    group->Add(SetCommand(options, shell));
    group->Add(KeyCommand(options, shell, "key",
                          "Create a subscription's first credential and print it once.", FirstKey));
    group->Add(KeyCommand(options, shell, "rotate-key",
                          "Replace the credential of a subscription and print the new one once.", RotateKey));
    group->Add(SwitchCommand(options, shell, false));
    group->Add(SwitchCommand(options, shell, true));
    groups.Create->Add(CreateCommand(options, shell, "subscription"));
    // Moving the group gives up this pointer to it, so its commands have to be added before this.
    root.Add(std::move(group));
}

// Turns the texts of the options into the spec to send, without any request. The current time is
// passed in, so a duration in --expires is counted from the caller's clock. On false, refusal says
// why and spec is untouched, because it is first assigned after the last check.
bool SubscriptionCommands::TrySpec(const Given& given, Moment now, ApiSubscriptionSpec& spec,
                                   std::optional<CliError>& refusal) {
    std::optional<contracts::RateLimit> limit;
    if (NonEmpty(given.RateLimit) && !Arguments::TryRateLimit(*given.RateLimit, limit, refusal)) return false;
    std::optional<DateTimeOffset> expiresAt;
    if (NonEmpty(given.Expires)) {
        Moment moment = now;
        if (!Arguments::TryMoment(*given.Expires, "--expires", now, moment, refusal)) return false;
        expiresAt = DateTimeOffset{moment, 0};
    }
    http::HeaderList headers;
    if (!Arguments::TryHeaders(given.Headers, headers, refusal)) return false;
    const Trust& trust = given.Trusted;
    // Filled for the two types whose trust settings the caller must supply. For the others it is
    // sent empty, so the presence of a credential in a stored spec doesn't mean a secret was
    // issued; the key commands ask HasIssuedSecret for that.
    contracts::Credential credential;
    if (given.Type == "oidc") {
        // Both values are needed: an issuer without an audience is refused, and so is one given as
        // empty text.
        if (!NonEmpty(trust.Issuer) || !NonEmpty(trust.Audience)) {
            refusal =
                CliError(ExitCodes::kUsage,
                         "--oidc-issuer <url> and --oidc-audience <audience> are required for type 'oidc'.");
            return false;
        }
        credential.oidc = contracts::OidcCredential{trust.Issuer, trust.Audience, {}};
    } else if (given.Type == "certificate") {
        if (!NonEmpty(trust.Authority) || !NonEmpty(trust.CertificateName)) {
            refusal =
                CliError(ExitCodes::kUsage,
                         "--certificate-authority <authority> and --certificate-name <name> are required "
                         "for type 'certificate'.");
            return false;
        }
        credential.certificate = contracts::CertificateCredential{trust.Authority, trust.CertificateName, {}};
    }
    json::OrderedMap<std::optional<std::string>> additional;
    // Names and values are moved out, so headers must not be read after this loop. They are
    // appended in the order they were parsed.
    for (auto& [name, value] : headers) additional.Append(std::move(name), std::move(value));

    // Starts from an empty spec, so nothing a caller left in it is sent along.
    spec = ApiSubscriptionSpec{};
    spec.owner = NonEmpty(given.Owner) ? *given.Owner : given.Name;
    spec.active = true;
    // Without --api the list is present but empty.
    spec.apis = contracts::Elements(given.Apis ? Arguments::Split(*given.Apis) : std::vector<std::string>{});
    spec.type = given.Type;
    spec.credential = std::move(credential);
    spec.additionalHeaders = std::move(additional);
    spec.rateLimit = limit;
    spec.expiresAt = expiresAt;
    // Left unset when not given, which leaves the choice of gateway to the defaults described in
    // the option's help.
    if (NonEmpty(given.Gateway)) spec.gateway = given.Gateway;
    return true;
}

// No username is fine for any type; one that was given is accepted for basic alone. It tests
// whether the option has a value, not whether that is empty, so --username "" with type oidc is
// refused too.
std::optional<CliError> SubscriptionCommands::UsernameRefusal(std::string_view type,
                                                              const std::optional<std::string>& username) {
    if (!username || type == "basic") return std::nullopt;
    return CliError(ExitCodes::kUsage,
                    "--username applies only to type 'basic', not '" + std::string(type) + "'.");
}

// Words a failed reply, adding the access that is needed when the hub answers 403 with the code
// forbidden. Any other reply, including a 403 with a different code or an unreadable body, keeps
// the general failure as it is.
CliError SubscriptionCommands::Refusal(const Session& call, const ApiResponse& reply,
                                       std::string_view project, std::string_view environment) {
    CliError error = call.Failure(reply);
    if (reply.Status != kHubForbidden) return error;
    const auto refused = DuvranClient::Refusal(reply.Body);
    if (!refused || refused->code != "forbidden") return error;
    // Extra may be absent in the general failure; if it already has lines, this one is added after
    // them.
    if (!error.Extra) error.Extra.emplace();
    error.Extra->push_back("Needs author access in environment '" + std::string(environment) +
                           "' of project '" + std::string(project) +
                           "' for every API the subscription lists.");
    return error;
}

// The command that replaces a credential, used wherever a message points to it so that the wording
// can't drift apart. For project shop, name app and environment prod it is: duvran subscription
// rotate-key shop/app --env prod.
std::string SubscriptionCommands::RotateCommand(std::string_view project, std::string_view name,
                                                std::string_view environment) {
    const std::string target = std::string(project) + "/" + std::string(name);
    return ShellWords::Line({"duvran", "subscription", "rotate-key", target, "--env", environment});
}

// Writes a creation as one record with two parts, each taken from its own reply and redacted by
// its own type. An empty subscription text becomes an absent part, and credential is absent for
// types that have no issued secret.
void SubscriptionCommands::WriteCreated(const Session& call, std::string_view created,
                                        std::optional<std::string_view> credential) {
    Records::WriteParts(
        call.Shell.Out, call.Invocation.Format,
        {{"subscription", created.empty() ? std::nullopt : std::optional(created),
          contracts::RedactAs<SubscriptionDocument>},
         {"credential", credential, contracts::RedactAs<contracts::SubscriptionCredential>}});
}

}  // namespace duvran::cli
