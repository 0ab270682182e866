// Changing, switching and deleting one subscription. A change edits the stored JSON rather than the
// client's record of it, so members this client doesn't know go back to the hub as they were read.
#include <array>
#include <string_view>
#include <utility>

#include "cli/apis/SubscriptionCommands.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Parser.h"

namespace duvran::cli {

namespace {

using Place = SubscriptionCommands::Place;
using SubscriptionDocument = contracts::Document<contracts::ApiSubscriptionSpec>;

// The members the hub computes; they never go back in a write.
constexpr std::array<std::string_view, 1> kComputedMembers{"gatewayUid"};

// An option given with empty text counts as not given.
bool HasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Turns empty text into none, so that Empty and Apply only have to test whether a value is there.
std::optional<std::string> GivenOrNone(const std::optional<std::string>& text) {
    return HasText(text) ? text : std::nullopt;
}

// Writes the typed value with the contract's strict settings and parses that text again, which
// gives a JSON node that can be set into the stored spec.
template <class T>
json::Value Strict(const T& value) {
    return json::Parse(contracts::DuvranJson::Write(value, contracts::DuvranJson::Strict));
}

// Sets the given members of one kind of caller trust inside the credential; the rest stay.
void Credential(json::Object& spec, std::string_view kind,
                std::initializer_list<std::pair<std::string_view, const std::optional<std::string>*>> pairs) {
    // Without this check, a change of the owner alone would add empty credential objects to the
    // spec.
    bool any = false;
    for (const auto& pair : pairs) any = any || pair.second->has_value();
    if (!any) return;
    // Creates an object on the way down only where there is none; one that exists keeps its other
    // members. With --oidc-audience orders, credential.oidc.audience becomes "orders" and the
    // stored issuer stays.
    json::Value* credential = spec.Find("credential");
    if (credential == nullptr || !credential->IsObject())
        credential = &spec.Set("credential", json::Value(json::Object{}));
    json::Value* trust = credential->AsObject().Find(kind);
    if (trust == nullptr || !trust->IsObject())
        trust = &credential->AsObject().Set(std::string(kind), json::Value(json::Object{}));
    for (const auto& [name, value] : pairs) {
        if (*value) trust->AsObject().Set(std::string(name), json::Value::String(**value));
    }
}

// Checks the target and the options before it reads the subscription, so a mistake in them ends
// the run early. Then it edits a copy of the stored spec and sends the whole of it with the
// revision it was read at.
int Set(Session& call, const std::string& text, const SubscriptionCommands::Given& given) {
    Place where;
    std::optional<CliError> refusal;
    if (!SubscriptionCommands::TryTarget(call, text, where, refusal)) return call.Shell.Fail(*refusal);
    // The current time goes in because --expires may be a duration, which counts from now.
    SubscriptionCommands::Change change;
    if (!SubscriptionCommands::Change::TryRead(given, call.Shell.Clock.Now(), change, refusal))
        return call.Shell.Fail(*refusal);
    if (auto guarded = SubscriptionCommands::Preamble(call, where)) return call.Shell.Fail(*guarded);
    const std::string full = where.Full();
    const std::string route = where.Route();
    const StoredRecord current = StoredRecord::Read(call, route, where.Stored());
    if (current.Refusal()) return call.Shell.Fail(*current.Refusal());
    json::Object spec = current.Spec().AsObject();
    for (std::string_view member : kComputedMembers) spec.Remove(member);
    // Comes before the question, so a change that doesn't fit the subscription's type is refused
    // without asking the user to confirm it.
    if (auto refused = change.Apply(spec, full)) return call.Shell.Fail(*refused);
    const auto stop = SubscriptionCommands::ConfirmInProduction(
        call, where.Env(),
        "The change to subscription '" + full + "' applies to its caller's calls in production.",
        "Change it?");
    if (stop.Stopped) return stop.ExitCode;
    // Moves the spec out, so it can't be used after this line.
    const std::string sent = Records::Compact(json::Value(std::move(spec)));
    const ApiResponse reply = Api::Send(call, route, sent, current.Revision());
    if (!reply.Ok())
        return call.Shell.Fail(SubscriptionCommands::Refusal(call, reply, where.Project, where.Env()));
    // The line printed is built from the hub's reply and not from the spec that was sent.
    return Written::Answered(call, reply, where.Stored(), contracts::RedactAs<SubscriptionDocument>, [&] {
        const auto written = DuvranClient::Read<SubscriptionDocument>(reply.Body);
        if (!written.spec) Written::Unreadable("holds no subscription");
        SubscriptionCommands::WriteLine(call, full, "updated", written);
    });
}

// Sends a PATCH in which only the active field is set, so it needs neither the stored subscription
// nor its revision, unlike Set. Options can't be wrong here beyond the target, so the guard and
// the question follow at once.
int Switch(Session& call, const std::string& text, bool enable) {
    Place where;
    std::optional<CliError> refusal;
    if (!SubscriptionCommands::TryTarget(call, text, where, refusal)) return call.Shell.Fail(*refusal);
    if (auto guarded = SubscriptionCommands::Preamble(call, where)) return call.Shell.Fail(*guarded);
    const std::string full = where.Full();
    // Both directions ask, each with its own consequence, since disabling cuts off a caller just
    // as enabling lets one in.
    const auto stop =
        enable ? SubscriptionCommands::ConfirmInProduction(
                     call, where.Env(),
                     "Enabling subscription '" + full +
                         "' gives its caller production access to the APIs it lists.",
                     "Enable it?")
               : SubscriptionCommands::ConfirmInProduction(
                     call, where.Env(),
                     "Disabling subscription '" + full + "' refuses its caller's calls in production.",
                     "Disable it?");
    if (stop.Stopped) return stop.ExitCode;
    contracts::ApiSubscriptionEdit edit;
    edit.active = enable;
    const ApiResponse reply =
        call.HubClient.Send("PATCH", where.Route(), DuvranClient::Json(DuvranClient::Write(edit)),
                            call.Headers(), call.Shell.Stop());
    if (!reply.Ok())
        return call.Shell.Fail(SubscriptionCommands::Refusal(call, reply, where.Project, where.Env()));
    return Written::Answered(call, reply, where.Stored(), contracts::RedactAs<SubscriptionDocument>, [&] {
        Written::Line(call, SubscriptionCommands::kKind, full, enable ? "enabled" : "disabled");
    });
}

// Runs the production rule, the target line and the question itself, where Set and Switch go
// through Preamble and ConfirmInProduction. The question names no environment.
int Delete(Session& call, const std::string& text) {
    Place where;
    std::optional<CliError> refusal;
    if (!SubscriptionCommands::TryTarget(call, text, where, refusal)) return call.Shell.Fail(*refusal);
    // Comes before the target line and the question, so a run that the rule refuses shows neither.
    if (auto guarded =
            ProductionRule::Check(call.HubClient, call.Parse, where.Environment, "--env", call.Shell.Stop()))
        return call.Shell.Fail(*guarded);
    TargetLine::Print(call, TargetLine::Compose(call.Server(), Sourced{where.Project, where.ProjectSource},
                                                where.Environment.Value, std::nullopt, std::nullopt));
    const std::string full = where.Full();
    const bool yes = CommonOptions::Read(call.Parse, *call.Options.Common.Yes);
    const auto stop = Confirmation::Stopped(
        call.Shell,
        Confirmation::Ask(call.Shell, "Deleting subscription '" + full + "' refuses its caller's calls.",
                          "Delete it?", yes));
    if (stop.Stopped) return stop.ExitCode;
    const std::string route = where.Route();
    // Read before the DELETE, since the record can't be read once it is gone. A read that fails
    // doesn't stop the deletion: the record below is then written without the old content.
    auto before = call.ReadBeforeDelete(route, where.Stored());
    const ApiResponse reply =
        call.HubClient.Send("DELETE", route, std::nullopt, call.Headers(), call.Shell.Stop());
    if (!reply.Ok())
        return call.Shell.Fail(SubscriptionCommands::Refusal(call, reply, where.Project, where.Env()));
    Written::Line(call, SubscriptionCommands::kKind, full, "deleted");
    const WrittenAddress address{.Name = where.Name, .Project = where.Project, .Environment = where.Env()};
    Written::Record(call, SubscriptionCommands::kKind, address, "deleted",
                    before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

}  // namespace

// A new field needs its test here; without it, a run that sets only that field would be refused as
// having nothing to change.
bool SubscriptionCommands::Change::Empty() const {
    return !Apis && !Owner && !RateLimit && !ExpiresAt && !Headers && Trusted == Trust{};
}

// Turns the option texts into typed values. On false the reason is in the refusal and the change
// may be half filled, so it must not be applied. The stored subscription isn't known here: what
// depends on its type waits for Apply.
bool SubscriptionCommands::Change::TryRead(const Given& given, Moment now, Change& change,
                                           std::optional<CliError>& refusal) {
    // Starts from an empty change, so nothing from an earlier use can remain.
    change = Change{};
    if (HasText(given.RateLimit) && !Arguments::TryRateLimit(*given.RateLimit, change.RateLimit, refusal))
        return false;
    if (HasText(given.Expires)) {
        Moment moment = now;
        if (!Arguments::TryMoment(*given.Expires, "--expires", now, moment, refusal)) return false;
        // For 90d the moment is ninety days after the time passed in. The offset of 0 keeps it in
        // UTC.
        change.ExpiresAt = DateTimeOffset{moment, 0};
    }
    // An empty list means no --header was given. The member then stays unset, and Apply keeps the
    // stored headers.
    if (!given.Headers.empty()) {
        http::HeaderList headers;
        if (!Arguments::TryHeaders(given.Headers, headers, refusal)) return false;
        change.Headers = std::move(headers);
    }
    if (HasText(given.Apis)) change.Apis = Arguments::Split(*given.Apis);
    change.Owner = GivenOrNone(given.Owner);
    // Filled by position: issuer, audience, authority, certificate name, the order SetCommand uses
    // too. All four have the same type, so a swap would compile and set the wrong member.
    change.Trusted = {GivenOrNone(given.Trusted.Issuer), GivenOrNone(given.Trusted.Audience),
                      GivenOrNone(given.Trusted.Authority), GivenOrNone(given.Trusted.CertificateName)};
    // Tested after the texts are read, so --owner with empty text and nothing else is refused here
    // as well.
    if (change.Empty()) {
        refusal = CliError(ExitCodes::kUsage,
                           "No fields given: use an option such as --api, --owner or --rate-limit.");
        return false;
    }
    return true;
}

// Makes its checks before its first edit, so a refusal leaves the spec untouched. APIs, owner,
// rate limit, expiry and headers replace the stored member whole, while the trust values are
// merged into the stored credential.
std::optional<CliError> SubscriptionCommands::Change::Apply(json::Object& spec, std::string_view full) const {
    // A type that is missing or isn't text becomes empty text, which matches neither kind, so
    // trust options are refused on such a subscription.
    const json::Value* typed = spec.Find("type");
    const std::string type = typed != nullptr && typed->IsString()
                                 ? std::string(std::string_view(typed->AsString()))
                                 : std::string();
    // With --oidc-issuer on a subscription of type "certificate" the command is refused here.
    // Trust options of both kinds in one run are refused whatever the type, as it can satisfy only
    // one of the two checks.
    if ((Trusted.Issuer || Trusted.Audience) && type != "oidc") {
        return CliError(ExitCodes::kRefused, "Can't set the OIDC issuer or audience of subscription '" +
                                                 std::string(full) + "': its type is '" + type +
                                                 "', not 'oidc'.");
    }
    if ((Trusted.Authority || Trusted.CertificateName) && type != "certificate") {
        return CliError(ExitCodes::kRefused, "Can't set the certificate authority or name of subscription '" +
                                                 std::string(full) + "': its type is '" + type +
                                                 "', not 'certificate'.");
    }
    if (Apis) spec.Set("apis", JsonRows::Strings(*Apis));
    if (Owner) spec.Set("owner", json::Value::String(*Owner));
    if (RateLimit) spec.Set("rateLimit", Strict(*RateLimit));
    if (ExpiresAt) spec.Set("expiresAt", Strict(*ExpiresAt));
    if (Headers) {
        // Built from an empty object, so stored headers that aren't given again are gone after the
        // write.
        json::Object headers;
        for (const auto& [name, value] : *Headers) headers.Set(name, json::Value::String(value));
        spec.Set("additionalHeaders", json::Value(std::move(headers)));
    }
    // At most one of these two calls changes anything, because the checks above let through only
    // the kind that matches the type. The other gets no values and returns at once.
    Credential(spec, "oidc", {{"issuer", &Trusted.Issuer}, {"audience", &Trusted.Audience}});
    Credential(spec, "certificate", {{"authority", &Trusted.Authority}, {"name", &Trusted.CertificateName}});
    return std::nullopt;
}

std::shared_ptr<cmdline::Command> SubscriptionCommands::SetCommand(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Change the given fields of a subscription.");
    auto argument = Argument();
    auto api = Verb::Text("--api", "The subscription's APIs, comma separated. Replaces the current APIs.");
    auto owner = Verb::Text("--owner", "Who the subscription is for.");
    auto rateLimit = Verb::Text("--rate-limit", "The subscription's rate limit, as N/W, such as 600/1m.");
    auto expires =
        Verb::Text("--expires",
                   "When the subscription expires, as a duration such as 90d or a date such as 2027-01-01.");
    auto header =
        Verb::Values("--header",
                     "A header the gateway adds to this subscription's requests, as \"Name: value\". "
                     "Replaces the current headers. Repeat for each header.",
                     Verb::Place::Name, {"-H"});
    auto issuer = Verb::Text("--oidc-issuer", "The issuer of the caller's tokens (type oidc).");
    auto audience = Verb::Text("--oidc-audience", "The audience the caller's tokens must have (type oidc).");
    auto authority =
        Verb::Text("--certificate-authority",
                   "The gateway authority that issues the caller's client certificate (type certificate).");
    auto certificate =
        Verb::Text("--certificate-name", "The name in the client certificate (type certificate).");
    command->Add(argument);
    command->Add(api);
    command->Add(owner);
    command->Add(rateLimit);
    command->Add(expires);
    command->Add(header);
    command->Add(issuer);
    command->Add(audience);
    command->Add(authority);
    command->Add(certificate);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The capture copies the option pointers the action uses, which keeps them alive after this
    // function returns.
    return CommandActions::OnServer(
        std::move(command), options, shell, [=](Session& call, const cmdline::ParseResult& parse) {
            const Given given{
                .Apis = CommonOptions::Read(parse, *api),
                .Owner = CommonOptions::Read(parse, *owner),
                .RateLimit = CommonOptions::Read(parse, *rateLimit),
                .Expires = CommonOptions::Read(parse, *expires),
                .Headers = CommonOptions::Read(parse, *header),
                .Trusted = {CommonOptions::Read(parse, *issuer), CommonOptions::Read(parse, *audience),
                            CommonOptions::Read(parse, *authority),
                            CommonOptions::Read(parse, *certificate)}};
            return Set(call, parse.GetValue(*argument), given);
        });
}

// Builds both commands. The direction is fixed when the command is built and captured by the
// action, so no option of the run can turn it round.
std::shared_ptr<cmdline::Command> SubscriptionCommands::SwitchCommand(TreeOptions& options, Shell& shell,
                                                                      bool enable) {
    auto command = enable ? Verb::Named("enable", "Enable a subscription.")
                          : Verb::Named("disable", "Disable a subscription.");
    auto argument = Argument();
    command->Add(argument);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [argument, enable](Session& call, const cmdline::ParseResult& parse) {
                                        return Switch(call, parse.GetValue(*argument), enable);
                                    });
}

std::shared_ptr<cmdline::Command> SubscriptionCommands::DeleteCommand(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("subscription", "Delete a subscription.");
    auto argument = Argument();
    command->Add(argument);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // Only the argument is captured: Delete reads --yes from the session's own parse and options.
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [argument](Session& call, const cmdline::ParseResult& parse) {
                                        return Delete(call, parse.GetValue(*argument));
                                    });
}

}  // namespace duvran::cli
