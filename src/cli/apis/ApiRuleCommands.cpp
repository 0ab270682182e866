/*
 * SetRules builds the command and SetRulesOf runs it: it checks the options, loads the deployment,
 * edits the gateway's entry under "rules" in the loaded document, asks for confirmation and writes
 * the document back. Narrowing builds that entry and is called twice when rules are given. The
 * first call has no current rules and serves to refuse bad options before a request is made; the
 * second merges the options into the rules the deployment holds.
 */
#include "cli/apis/ApiRuleCommands.h"

#include <utility>

#include "cli/apis/ApiDeployCommands.h"
#include "cli/fleet/ApiDeployments.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/JsonRows.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

// The same option objects are added to the command and later used as keys to read the parsed
// values. A new rule option therefore has to appear here, in SetRules and in the call to
// Narrowing.
struct RuleOptions {
    std::shared_ptr<Verb::TextArgument> Version = ApiDeployCommands::VersionArgument();
    std::shared_ptr<Verb::TextOption> Gateway =
        Verb::Text("--gateway", "The gateway whose rules to make stricter.");
    std::shared_ptr<Verb::TextOption> Networks = Verb::Text(
        "--networks", "Address ranges that may call this API, within the gateway's own, comma separated.");
    std::shared_ptr<Verb::TextOption> ClientCertificate = Verb::Text(
        "--client-certificate", "Whether callers need a client certificate: optional or required.");
    std::shared_ptr<Verb::TextsOption> Authority = Verb::Values(
        "--authority", "A gateway authority whose client certificates this API accepts. Can be repeated.",
        Verb::Place::Name);
    std::shared_ptr<Verb::TextOption> CallerLimit =
        Verb::Text("--caller-limit", "Calls per caller address, as N/W, such as 600/1m.");
    std::shared_ptr<Verb::TextOption> SubscriptionLimit =
        Verb::Text("--subscription-limit",
                   "Calls per subscription that sets no limit of its own, as N/W, such as 600/1m.");
    std::shared_ptr<Verb::FlagOption> Clear =
        Verb::Flag("--clear", "Remove this API's stricter rules on the gateway.");
};

// An empty text counts as not given, so it neither changes a rule nor satisfies the check for at
// least one.
bool Given(const std::optional<std::string>& text) {
    return text && !text->empty();
}

int SetRulesOf(Session& call, const cmdline::ParseResult& parse, const RuleOptions& options) {
    const std::string gateway = CommonOptions::Read(parse, *options.Gateway).value_or("");
    if (gateway.empty())
        return call.Shell.Fail(CliError(ExitCodes::kUsage, "Name the gateway with --gateway <gateway>."));
    const bool clear = CommonOptions::Read(parse, *options.Clear);
    // Binds the parsed options so that both calls judge the same words and differ just in the
    // current rules.
    const auto narrowed = [&](const json::Value* current) {
        return ApiRuleCommands::Narrowing(current, CommonOptions::Read(parse, *options.Networks),
                                          CommonOptions::Read(parse, *options.ClientCertificate),
                                          CommonOptions::Read(parse, *options.Authority),
                                          CommonOptions::Read(parse, *options.CallerLimit),
                                          CommonOptions::Read(parse, *options.SubscriptionLimit));
    };
    // The rules given are the words' own: what they refuse, they refuse before the first request.
    const ApiDeployCommands::Deployed one =
        ApiDeployCommands::One(call, parse.GetValue(*options.Version), [&]() -> std::optional<CliError> {
            // Clearing builds no rules, so the refusal for giving none must not apply to it.
            if (clear) return std::nullopt;
            // Only a refusal matters here. The rules built from null are thrown away, since the
            // deployment's current ones aren't known yet.
            auto rules = narrowed(nullptr);
            if (auto* refusal = std::get_if<CliError>(&rules)) return std::move(*refusal);
            return std::nullopt;
        });
    if (one.Stopped) return one.ExitCode;
    const std::string& env = one.EnvironmentName();
    const std::string qualified = one.Name.Qualified();
    // This document is written back as a whole, so members the command doesn't touch have to stay
    // in it.
    json::Value body = ApiDeployCommands::KeepingDefinition(one.Document);

    bool on = false;
    // The gateway must be one the deployment is on, for --clear as well; otherwise rules could be
    // stored for a gateway that doesn't serve it.
    for (const auto& name : JsonRows::Items(body, "gateways")) on = on || name == gateway;
    if (!on) {
        return call.Shell.Fail(CliError(
            ExitCodes::kUsage, "'" + qualified + "' in '" + env + "' isn't on gateway '" + gateway + "'.",
            std::nullopt,
            std::vector<Fix>{{"Put it there with:", ApiDeployCommands::Suggested("set-gateways", one.Name,
                                                                                 env, {"--add", gateway})}}));
    }
    json::Value::Object& members = body.AsObject();
    json::Value* rules = members.Find("rules");
    // The pointer leads into body, so edits made through byGateway land in the document that is
    // written. A missing "rules", or one of another kind, is replaced by an empty object before
    // AsObject is called on it.
    if (!rules || !rules->IsObject()) rules = &members.Set("rules", json::Value(json::Value::Object{}));
    json::Value::Object& byGateway = rules->AsObject();
    if (clear) {
        // Takes out this gateway's entry alone; the rules of the deployment's other gateways stay.
        byGateway.Remove(gateway);
    } else {
        const json::Value* current = byGateway.Find(gateway);
        // Narrowing copies the current entry, so this has to come before the Remove below, which
        // would leave the pointer dangling. The local name hides the outer pointer, while
        // byGateway still refers to the deployment's object.
        auto rules = narrowed(current && current->IsObject() ? current : nullptr);
        if (auto* refusal = std::get_if<CliError>(&rules)) return call.Shell.Fail(*refusal);
        // Set last, so the gateway changed most recently comes last.
        byGateway.Remove(gateway);
        byGateway.Append(gateway, std::move(std::get<json::Value>(rules)));
    }

    // Asked once the new document is complete, so a bad change fails before the user is
    // questioned, and a refusal here leaves the server's deployment unchanged.
    const auto stop = ApiDeployCommands::Ask(call.Options, call, env,
                                             "The rules of '" + qualified + "' on gateway '" + gateway +
                                                 "' in production environment '" + env + "' will change.");
    if (stop.Stopped) return stop.ExitCode;
    // The revision belongs to the document that body was built from, so both have to come from the
    // same load.
    return ApiDeployments::Write(call, env, one.Name, body, one.Revision);
}

}  // namespace

std::shared_ptr<cmdline::Command> ApiRuleCommands::SetRules(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set-rules", "Make a gateway's rules stricter for one deployment.");
    // Shared ownership keeps the options alive for the handler, which runs after this function has
    // returned.
    const auto rules = std::make_shared<RuleOptions>();
    command->Add(rules->Version);
    command->Add(rules->Gateway);
    command->Add(rules->Networks);
    command->Add(rules->ClientCertificate);
    command->Add(rules->Authority);
    command->Add(rules->CallerLimit);
    command->Add(rules->SubscriptionLimit);
    command->Add(rules->Clear);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    return CommandActions::OnServer(std::move(command), options, shell,
                                    [rules](Session& call, const cmdline::ParseResult& parse) {
                                        return SetRulesOf(call, parse, *rules);
                                    });
}

// Works on a copy, so a refusal halfway through leaves the caller's document as it was. The
// changed flag tells a real edit from a call that would hand back the current rules unaltered.
std::variant<json::Value, CliError> ApiRuleCommands::Narrowing(
    const json::Value* current, const std::optional<std::string>& networks,
    const std::optional<std::string>& mode, std::span<const std::string> authorities,
    const std::optional<std::string>& callerLimit, const std::optional<std::string>& subscriptionLimit) {
    json::Value rules = current && current->IsObject() ? *current : json::Value(json::Value::Object{});
    json::Value::Object& members = rules.AsObject();
    bool changed = false;
    // Tested for presence alone, unlike the options that go through Given: an empty --networks
    // still counts as a change and replaces the stored list.
    if (networks) {
        members.Set("networks", JsonRows::Strings(Arguments::Split(*networks)));
        changed = true;
    }
    const std::vector<std::string> accepted =
        Arguments::Split(std::vector<std::string>(authorities.begin(), authorities.end()));
    // Either option rebuilds the whole object, and the half not given comes from the old one. With
    // mode "optional" and authorities ["a"] stored, giving mode "required" keeps ["a"], while
    // giving authority "b" keeps "optional" and replaces the list with ["b"].
    if (Given(mode) || !accepted.empty()) {
        const json::Value* old = members.Find("clientCertificate");
        if (old && !old->IsObject()) old = nullptr;
        std::string kept = mode.value_or("");
        if (kept.empty() && old) kept = JsonRows::OptionalText(old, "mode").value_or("");
        json::Value::Object certificate;
        // An authority given with no mode, neither now nor stored, makes the certificate required.
        certificate.Append("mode", json::Value::String(kept.empty() ? "required" : kept));
        if (!accepted.empty()) {
            certificate.Append("authorities", JsonRows::Strings(accepted));
        } else if (const json::Value* had = old ? old->AsObject().Find("authorities") : nullptr) {
            certificate.Append("authorities", *had);
        }
        members.Set("clientCertificate", json::Value(std::move(certificate)));
        changed = true;
    }
    // Both limits follow the same steps, and the pairs hold pointers to the parameters so the
    // texts aren't copied. If the second limit is refused, the first has changed just the local
    // copy, which is dropped.
    for (const auto& [member, text] :
         {std::pair{"callerLimit", &callerLimit}, std::pair{"subscriptionLimit", &subscriptionLimit}}) {
        if (!Given(*text)) continue;
        std::optional<contracts::RateLimit> limit;
        std::optional<CliError> refusal;
        if (!Arguments::TryRateLimit(**text, limit, refusal)) return std::move(*refusal);
        members.Set(member, Arguments::Node(*limit));
        changed = true;
    }
    if (!changed) {
        return CliError(ExitCodes::kUsage,
                        "No rules given: use --networks, --client-certificate, --authority, --caller-limit, "
                        "--subscription-limit or --clear.");
    }
    return rules;
}

}  // namespace duvran::cli
