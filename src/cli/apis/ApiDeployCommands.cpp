/*
 * Builds the commands that change where an API version is served, and carries them out through the
 * hub. Command binds a handler to its version argument and options; the handler then resolves
 * version and environment, prints the target line, reads the stored deployment, asks, and only
 * after that sends the change. Rollback, undeploy and set-gateways share that start through One;
 * deploy and promote do it themselves, because a target without a deployment is no refusal there.
 * A handler that writes a body sends it with the revision of the read it was built on, so the two
 * must come from the same read.
 */
#include "cli/apis/ApiDeployCommands.h"

#include <functional>
#include <utility>

#include "cli/apis/ApiRuleCommands.h"
#include "cli/client/Routes.h"
#include "cli/fleet/ApiDeployments.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/ShellWords.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

// The kind word for dry-run lines and for the delete; the record shape of an undeploy uses it too,
// so the three agree.
constexpr std::string_view kKind = "api-deployment";

using Parse = cmdline::ParseResult;
using Action = std::function<int(Session& call, const Parse& parse, const std::string& argument)>;

// The command with its argument first, then the options in the order given, bound to the hub.
std::shared_ptr<cmdline::Command> Command(TreeOptions& options, Shell& shell, cmdline::SymbolText name,
                                          cmdline::SymbolText description,
                                          std::initializer_list<std::shared_ptr<cmdline::OptionBase>> added,
                                          Action action) {
    // The argument object made here is both added to the command and captured by the action. It
    // has to be the same object, since the parse result is asked for the value by that symbol. The
    // handler thus receives the plain text and still has to parse it as project/api@version.
    auto command = Verb::Named(name, description);
    auto argument = ApiDeployCommands::VersionArgument();
    command->Add(argument);
    for (const auto& option : added) command->Add(option);
    return CommandActions::OnServer(
        std::move(command), options, shell,
        [argument, action = std::move(action)](Session& call, const Parse& parse) {
            return action(call, parse, parse.GetValue(*argument));
        });
}

// Reads the parse kept in the session, so a handler needn't pass its own.
bool DryRun(const Session& call) {
    return CommonOptions::Read(call.Parse, *call.Options.Common.DryRun);
}

// The last two parts of the target line are left empty: a deployment is addressed by server,
// project and environment here. Handlers call this before their first read of a deployment, so the
// user sees the target even when that read fails.
void PrintTarget(Session& call, const ApiVersionName& name, const Sourced& environment) {
    TargetLine::Print(call, TargetLine::Compose(call.Server(), Sourced{name.Project, name.ProjectSource},
                                                environment, std::nullopt, std::nullopt));
}

// Looks for "gateways" directly in the value given. A request body has it there, but a stored
// document keeps it in its spec, so callers holding a document pass JsonRows::Spec of it.
std::vector<std::string> GatewaysOf(const json::Value& spec) {
    return JsonRows::Items(spec, "gateways");
}

// "gateways a, b", or the words for none.
std::string GatewaysText(const json::Value& body, std::string_view none, std::string_view tail = {}) {
    // The tail is added only when there are gateways: with a and b and the tail " in place of c"
    // the text is "gateways a, b in place of c", while an empty list gives the words for none and
    // drops the tail.
    const std::vector<std::string> gateways = GatewaysOf(body);
    if (gateways.empty()) return std::string(none);
    return "gateways " + Cells::Joined(gateways) + std::string(tail);
}

// A deep copy of the spec's member appended to the body, or JSON null when the spec has none.
void AppendCopy(json::Value& body, const json::Value& document, std::string_view member,
                bool nullWhenMissing) {
    const json::Value* value = JsonRows::Spec(document).AsObject().Find(member);
    if (value) {
        body.AsObject().Set(member, *value);
    } else if (nullWhenMissing) {
        // An explicit null tells the hub something other than a missing member does, so the caller
        // chooses. With the flag false, the body is left without the member.
        body.AsObject().Set(member, json::Value::Null());
    }
}

// Creates the deployment or replaces the one stored. Unlike promote and set-gateways it appends no
// definition to the body. Everything that can be refused from the command line alone is checked
// before the deployment is read.
int DeployOf(Session& call, const Parse& parse, const std::string& argument,
             const std::shared_ptr<Verb::TextOption>& gatewaysFlag) {
    ApiVersionName name;
    std::optional<CliError> refusal;
    if (!ApiVersionName::TryRead(call, argument, name, refusal)) return call.Shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (auto refused = call.EnvironmentForWrite("--env", environment)) return call.Shell.Fail(*refused);
    const auto& flags = call.Options.DeliveryFlags;
    const Body::PairResult pairs = Body::Pairs(CommonOptions::Read(parse, *flags.Set));
    // Bad holds the first --set value that couldn't be read as a pair; Map is used further down,
    // so this check has to come before it.
    if (pairs.Bad)
        return call.Shell.Fail(CliError(ExitCodes::kUsage, "'" + *pairs.Bad + "' isn't a k=v value."));
    const std::string& env = environment.Value.Value;
    PrintTarget(call, name, environment.Value);

    // A missing record is fine here: the body is then built from a null document, as for a first
    // deployment. Only a refusal of the read ends the command.
    const StoredRecord read = ApiDeployments::Read(call, env, name);
    if (read.Refusal()) return call.Shell.Fail(*read.Refusal());
    json::Value body = ApiDeployments::BodyFrom(read.Found() ? &read.Document() : nullptr);
    const std::vector<std::string> gateways =
        Arguments::Split(CommonOptions::Read(parse, *gatewaysFlag).value_or(""));
    // Without --gateways the body keeps the gateways BodyFrom gave it, so deploying again doesn't
    // move the version. An empty value for the flag counts as not given.
    if (!gateways.empty()) ApiDeployments::OnGateways(body, gateways);
    // Overrides sets before it removes, so a key given to both --set and --unset ends up removed.
    ApiDeployCommands::Overrides(body, *pairs.Map, CommonOptions::Read(parse, *flags.Unset));
    // Taken after the changes to the body, so the question and the dry-run line name the gateways
    // that will be sent.
    const std::string on = GatewaysText(body, "the default gateways");

    // Asked ahead of the dry-run branch, so a stop here ends a dry run too.
    const auto stop = ApiDeployCommands::Ask(
        call.Options, call, env,
        "This will deploy '" + name.Qualified() + "' to production environment '" + env + "' on " + on + ".");
    if (stop.Stopped) return stop.ExitCode;
    if (DryRun(call)) {
        const std::optional<std::string> details[] = {"on " + on};
        Written::Line(call, kKind, env + "/" + name.Qualified(), "would deploy", details);
        return ExitCodes::kSuccess;
    }
    return ApiDeployments::Write(call, env, name, body, read.Revision());
}

// Works with two deployments: the definition comes from the source environment, while the rest of
// the body and the revision come from the target. Mixing them up would carry the source's gateways
// or overrides into the target.
int PromoteOf(Session& call, const Parse& parse, const std::string& argument,
              const std::shared_ptr<Verb::TextOption>& gatewaysFlag) {
    ApiVersionName name;
    std::optional<CliError> refusal;
    if (!ApiVersionName::TryRead(call, argument, name, refusal)) return call.Shell.Fail(*refusal);
    const auto& flags = call.Options.DeliveryFlags;
    const std::string from = CommonOptions::Read(parse, *flags.From).value_or("");
    // There is no default source, so this is refused before the target is resolved or a deployment
    // is read. An empty --from counts as missing.
    if (from.empty())
        return call.Shell.Fail(
            CliError(ExitCodes::kUsage, "--from required: name the environment to promote from."));
    ResolvedEnvironment target;
    if (const std::string to = CommonOptions::Read(parse, *flags.To).value_or(""); !to.empty()) {
        // Named on the line, so the production guard has nothing to ask for.
        target = ResolvedEnvironment{Sourced{to, "--to"}, true};
    } else if (auto refused = ApiDeployCommands::Into(call, target)) {
        return call.Shell.Fail(*refused);
    }
    const std::string& into = target.Value.Value;
    PrintTarget(call, name, target.Value);

    // The source has to be deployed, since its definition is what gets promoted. The target read
    // below may find nothing, which makes this the target's first deployment.
    const StoredRecord source = ApiDeployments::Read(call, from, name);
    if (source.Refusal()) return call.Shell.Fail(*source.Refusal());
    if (source.Missing()) {
        return call.Shell.Fail(CliError(
            ExitCodes::kNotFound,
            "'" + name.Qualified() + "' isn't deployed in '" + from + "': nothing to promote.", std::nullopt,
            std::vector<Fix>{
                {"Deploy it there first:", ApiDeployCommands::Suggested("deploy", name, from)}}));
    }
    const StoredRecord current = ApiDeployments::Read(call, into, name);
    if (current.Refusal()) return call.Shell.Fail(*current.Refusal());

    json::Value body = ApiDeployments::BodyFrom(current.Found() ? &current.Document() : nullptr);
    // A source without a definition is sent as null rather than left out, so the body states what
    // the source has.
    AppendCopy(body, source.Document(), "definition", true);
    // Has to be filled before OnGateways changes the body, while the old list can still be read
    // from it. With a and b stored and --gateways c, the question says "on gateways c in place of
    // a, b".
    std::string inPlaceOf;
    if (const auto gateways = Arguments::Split(CommonOptions::Read(parse, *gatewaysFlag).value_or(""));
        !gateways.empty()) {
        // A target that served nowhere named has nothing to be replaced.
        if (const auto old = GatewaysOf(body); current.Found() && !old.empty())
            inPlaceOf = " in place of " + Cells::Joined(old);
        ApiDeployments::OnGateways(body, gateways);
    }
    // Shown in the question and the dry-run line so the user can tell which definition is meant;
    // it isn't put in the body.
    const std::string digest =
        ApiDeployments::ShortDigest(JsonRows::OptionalText(source.Spec(), "definitionDigest"));
    const std::string on = GatewaysText(body, "its default gateways", inPlaceOf);

    const auto stop = ApiDeployCommands::Ask(
        call.Options, call, into,
        "This will promote '" + name.Qualified() + "' (definition " + digest + ") from '" + from +
            "' into production environment '" + into + "' on " + on + ".");
    if (stop.Stopped) return stop.ExitCode;
    if (DryRun(call)) {
        const std::optional<std::string> details[] = {"definition " + digest, "on " + on};
        Written::Line(call, kKind, into + "/" + name.Qualified(), "would promote", details);
        return ExitCodes::kSuccess;
    }
    // The revision is the target's, because that is the record being replaced. The source's
    // revision would belong to another deployment.
    return ApiDeployments::Write(call, into, name, body, current.Revision());
}

// Builds no body: the request names the deployment, and the hub determines what it goes back to.
// One has already refused a version that isn't deployed.
int RollbackOf(Session& call, const Parse&, const std::string& argument) {
    const ApiDeployCommands::Deployed one = ApiDeployCommands::One(call, argument);
    if (one.Stopped) return one.ExitCode;
    const std::string& env = one.EnvironmentName();
    const auto stop = ApiDeployCommands::Ask(
        call.Options, call, env,
        "This will roll '" + one.Name.Qualified() + "' back in production environment '" + env +
            "' on gateways " + Cells::Joined(GatewaysOf(JsonRows::Spec(one.Document))) + ".");
    if (stop.Stopped) return stop.ExitCode;
    const ApiResponse reply = call.HubClient.Send(
        "POST", Routes::ApiDeployment(env, one.Name.Project, one.Name.Api, one.Name.Version) + "/rollback",
        std::nullopt, call.Headers(), call.Shell.Stop());
    // The reply is printed here because this change doesn't go through ApiDeployments::Write.
    return ApiDeployments::Print(call, env, one.Name, reply, "rolled back");
}

// The stored document is needed only to name the gateways in the question; the delete itself goes
// by the names in the route.
int UndeployOf(Session& call, const Parse&, const std::string& argument) {
    const ApiDeployCommands::Deployed one = ApiDeployCommands::One(call, argument);
    if (one.Stopped) return one.ExitCode;
    const std::string& env = one.EnvironmentName();
    const ApiVersionName& name = one.Name;
    const auto stop = ApiDeployCommands::Ask(
        call.Options, call, env,
        "This will undeploy '" + name.Qualified() + "' from production environment '" + env + "' (gateways " +
            Cells::Joined(GatewaysOf(JsonRows::Spec(one.Document))) + ").");
    if (stop.Stopped) return stop.ExitCode;
    // The fields go by position: the version stands first and again last, with the API just before
    // it, and the two fields in the middle don't apply to a deployment.
    const WrittenAddress address{name.Version, name.Project, env,         std::nullopt,
                                 std::nullopt, name.Api,     name.Version};
    return Api::Delete(call, Routes::ApiDeployment(env, name.Project, name.Api, name.Version), kKind,
                       env + "/" + name.Qualified(), address,
                       RecordShape::Of(kKind, {.project = name.Project,
                                               .environment = env,
                                               .api = name.Api,
                                               .version = name.Version}));
}

// Gateways given twice count once: the list is what the deployment will be served on.
void AddOnce(std::vector<std::string>& list, const std::string& gateway) {
    // Keeps the order of first appearance: adding b and then c to a, b gives a, b, c. The scan is
    // linear, which suits lists typed by hand.
    for (const auto& there : list) {
        if (there == gateway) return;
    }
    list.push_back(gateway);
}

// Computes the new gateway list from the stored one, then writes the whole body back with the
// definition it had. Removals come first, then additions, then relays.
int SetGatewaysOf(Session& call, const Parse& parse, const std::string& argument,
                  const std::shared_ptr<Verb::TextOption>& add,
                  const std::shared_ptr<Verb::TextOption>& remove,
                  const std::shared_ptr<Verb::TextsOption>& via) {
    const std::vector<std::string> relays = Arguments::Split(CommonOptions::Read(parse, *via));
    // Runs the relay check on a throwaway object, so a malformed --via is refused before an
    // environment is resolved or a deployment read. The real body doesn't exist yet at this point,
    // and using Relays itself keeps the format rule in one place.
    const ApiDeployCommands::Deployed one = ApiDeployCommands::One(call, argument, [&relays] {
        json::Value scratch{json::Value::Object{}};
        return ApiDeployCommands::Relays(scratch, relays);
    });
    if (one.Stopped) return one.ExitCode;
    const std::string& env = one.EnvironmentName();
    const std::string qualified = one.Name.Qualified();
    json::Value body = ApiDeployCommands::KeepingDefinition(one.Document);

    const std::vector<std::string> removed =
        Arguments::Split(CommonOptions::Read(parse, *remove).value_or(""));
    std::vector<std::string> gateways;
    // Since removing comes before adding, a gateway named in both flags stays but moves to the
    // end: a, b with --remove a --add a,c becomes b, a, c. Removing a name that isn't in the list
    // has no effect.
    for (const auto& gateway : GatewaysOf(body)) {
        bool dropped = false;
        for (const auto& name : removed) dropped = dropped || name == gateway;
        if (!dropped) gateways.push_back(gateway);
    }
    for (const auto& gateway : Arguments::Split(CommonOptions::Read(parse, *add).value_or("")))
        AddOnce(gateways, gateway);
    // Looks at the list after both flags, so replacing the last gateway works: with only a stored,
    // --remove a --add b passes, while --remove a alone is refused and the user is pointed to
    // undeploy.
    if (gateways.empty()) {
        return call.Shell.Fail(
            CliError(ExitCodes::kUsage,
                     "Can't remove " + Cells::Joined(removed) + ": '" + qualified +
                         "' would have no gateway in '" + env + "'.",
                     std::nullopt,
                     std::vector<Fix>{{"Undeploy it instead with:",
                                       ApiDeployCommands::Suggested("undeploy", one.Name, env)}}));
    }

    // Has to run before OnGateways, while the body still holds the old gateways to compare with
    // the new list.
    const std::vector<std::string> notes = ApiDeployments::LeftWith(body, gateways, qualified);
    ApiDeployments::OnGateways(body, gateways);
    // The same values already passed this check inside One and the outcome depends on them alone,
    // so this call is there to put the relays into the body.
    if (auto refused = ApiDeployCommands::Relays(body, relays)) return call.Shell.Fail(*refused);
    // Both sides went through KeepingDefinition and OnGateways, so what those steps do to a body
    // doesn't count as a change. Adding a gateway that is already listed gives equal texts and
    // ends here, before a question or a write.
    if (json::Write(body) == ApiDeployCommands::Normalised(one.Document)) {
        return call.Shell.Fail(CliError(ExitCodes::kUsage,
                                        "Nothing to change on '" + qualified + "' in '" + env + "'.",
                                        std::vector<std::string>{"Use --add, --remove or --via."}));
    }
    // Held back until it is certain that there is a change, and printed before the question so the
    // user can weigh them.
    for (const auto& note : notes) call.Shell.Note(note);

    const auto stop =
        ApiDeployCommands::Ask(call.Options, call, env,
                               "This will serve '" + qualified + "' in production environment '" + env +
                                   "' on gateways " + Cells::Joined(gateways) + ".");
    if (stop.Stopped) return stop.ExitCode;
    return ApiDeployments::Write(call, env, one.Name, body, one.Revision);
}

}  // namespace

void ApiDeployCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    auto api = Verb::Named("api", "Deploy, promote and roll back API versions.");
    api->Add(Deploy(options, shell));
    api->Add(Promote(options, shell));
    api->Add(Rollback(options, shell));
    api->Add(Undeploy(options, shell));
    api->Add(SetGateways(options, shell));
    api->Add(ApiRuleCommands::SetRules(options, shell));
    root.Add(std::move(api));
}

std::shared_ptr<cmdline::Command> ApiDeployCommands::Deploy(TreeOptions& options, Shell& shell) {
    const auto& common = options.Common;
    // Made once here, then both added to the command and captured by the handler, which has to
    // read the same option object that was parsed.
    auto gateways = GatewaysFlag();
    return Command(options, shell, "deploy", "Deploy an API version to an environment's gateways.",
                   {gateways, options.DeliveryFlags.Set, options.DeliveryFlags.Unset, common.DryRun,
                    common.Yes, common.Reason},
                   [gateways](Session& call, const Parse& parse, const std::string& argument) {
                       return DeployOf(call, parse, argument, gateways);
                   });
}

std::shared_ptr<cmdline::Command> ApiDeployCommands::Promote(TreeOptions& options, Shell& shell) {
    const auto& common = options.Common;
    auto gateways = GatewaysFlag();
    return Command(
        options, shell, "promote",
        "Deploy what one environment serves to another, keeping the target's gateways and overrides.",
        {options.DeliveryFlags.From, options.DeliveryFlags.To, gateways, common.DryRun, common.Yes,
         common.Reason},
        [gateways](Session& call, const Parse& parse, const std::string& argument) {
            return PromoteOf(call, parse, argument, gateways);
        });
}

std::shared_ptr<cmdline::Command> ApiDeployCommands::Rollback(TreeOptions& options, Shell& shell) {
    // The handler reads no options of its own, so it is passed as it is; --yes and --reason are
    // read from the session's parse or by shared code.
    return Command(options, shell, "rollback", "Roll a deployment back to the definition it served before.",
                   {options.Common.Yes, options.Common.Reason}, RollbackOf);
}

std::shared_ptr<cmdline::Command> ApiDeployCommands::Undeploy(TreeOptions& options, Shell& shell) {
    return Command(options, shell, "undeploy", "Undeploy an API version from an environment.",
                   {options.Common.Yes, options.Common.Reason}, UndeployOf);
}

std::shared_ptr<cmdline::Command> ApiDeployCommands::SetGateways(TreeOptions& options, Shell& shell) {
    // These three belong to this command alone, so they are made here and captured instead of
    // coming from TreeOptions.
    auto add = Verb::Text("--add", "Gateways to add, comma separated.");
    auto remove = Verb::Text("--remove", "Gateways to remove, comma separated.");
    auto via = Verb::Values(
        "--via", "A hub gateway that relays calls to a site gateway, as HUB=SITE. Can be repeated.",
        Verb::Place::Name);
    return Command(options, shell, "set-gateways",
                   "Change the gateways of a deployment, keeping its definition.",
                   {add, remove, via, options.Common.Yes, options.Common.Reason},
                   [add, remove, via](Session& call, const Parse& parse, const std::string& argument) {
                       return SetGatewaysOf(call, parse, argument, add, remove, via);
                   });
}

std::shared_ptr<Verb::TextOption> ApiDeployCommands::GatewaysFlag() {
    return Verb::Text("--gateways", "The gateways that serve the version, comma separated.");
}

std::shared_ptr<Verb::TextArgument> ApiDeployCommands::VersionArgument() {
    return Verb::Required("apiversion", "The version, as project/api@version.", Verb::Place::Name);
}

// On success the result holds the document and the revision of one read, which callers must keep
// together when they write. Callers have to test Stopped first: a stopped result has no document,
// and its error is already printed.
ApiDeployCommands::Deployed ApiDeployCommands::One(
    Session& call, std::string_view argument, const std::function<std::optional<CliError>()>& wordsRefusal) {
    Deployed one;
    std::optional<CliError> refusal;
    // Moves the result out from under the function, so its value must be returned at once, as the
    // uses below do; nothing may touch the result afterwards.
    const auto stopped = [&](const CliError& error) {
        one.Stopped = true;
        one.ExitCode = call.Shell.Fail(error);
        return std::move(one);
    };
    if (!ApiVersionName::TryRead(call, argument, one.Name, refusal)) return stopped(*refusal);
    // The default is an empty std::function, and calling one throws, hence the test.
    if (wordsRefusal) {
        if (auto refused = wordsRefusal()) return stopped(*refused);
    }
    if (auto refused = call.EnvironmentForWrite("--env", one.Environment)) return stopped(*refused);
    const std::string env = one.EnvironmentName();
    PrintTarget(call, one.Name, one.Environment.Value);
    const StoredRecord read = ApiDeployments::Read(call, env, one.Name);
    if (read.Refusal()) return stopped(*read.Refusal());
    if (read.Missing()) {
        return stopped(CliError(
            ExitCodes::kNotFound, "'" + one.Name.Qualified() + "' isn't deployed in '" + env + "'.",
            std::nullopt, std::vector<Fix>{{"To deploy it, run:", Suggested("deploy", one.Name, env)}}));
    }
    one.Document = read.Document();
    one.Revision = read.Revision();
    return one;
}

// Callers pass the full consequence, so they call this once the change is worked out and before
// they send it. When the answer has Stopped set they must end with its ExitCode and send nothing.
Confirmation::Stop ApiDeployCommands::Ask(const TreeOptions& options, Session& call,
                                          std::string_view environment, std::string_view consequence) {
    return ProductionQuestion::Ask(call, environment, consequence, "Continue?",
                                   CommonOptions::Read(call.Parse, *options.Common.Yes));
}

// The flag name passed is the one difference from the other writes: a promote names its target
// with --to, not --env.
std::optional<CliError> ApiDeployCommands::Into(Session& call, ResolvedEnvironment& environment) {
    return call.EnvironmentForWrite("--to", environment);
}

void ApiDeployCommands::Overrides(json::Value& body, const json::OrderedMap<std::string>& pairs,
                                  std::span<const std::string> names) {
    // Returns before the lookup so that a body without overrides doesn't gain an empty
    // "variableOverrides" object.
    if (pairs.empty() && names.empty()) return;
    json::Value::Object& members = body.AsObject();
    json::Value* overrides = members.Find("variableOverrides");
    // Something that isn't an object under this name is replaced, since AsObject below needs one.
    // The pointer refers to a member of the body, so nothing else may be added to the body while
    // it is in use.
    if (!overrides || !overrides->IsObject())
        overrides = &members.Set("variableOverrides", json::Value(json::Value::Object{}));
    json::Value::Object& set = overrides->AsObject();
    // With A=1 stored, the pairs A=2 and B=3 and the name A leave only B=3, because the removals
    // run after the sets. Removing is by name, whether the key was stored or just set.
    for (const auto& [key, value] : pairs) set.Set(key, json::Value::String(value));
    for (const auto& key : names) set.Remove(key);
}

std::optional<CliError> ApiDeployCommands::Relays(json::Value& body, std::span<const std::string> values) {
    for (const std::string& value : values) {
        const std::size_t equals = value.find('=');
        // The first equals sign divides the value, and both sides need at least one character:
        // "hub", "=site" and "hub=" are refused, while "a=b=c" gives hub a and site "b=c".
        if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
            return CliError(
                ExitCodes::kUsage,
                "'" + value + "' isn't a relay: --via accepts HUB=SITE, such as --via partner=factory.");
        }
        // Looked up again for each value, as an earlier round may have created the object. With no
        // values the loop doesn't run, so the body gets no empty "via".
        json::Value::Object& members = body.AsObject();
        json::Value* via = members.Find("via");
        if (!via || !via->IsObject()) via = &members.Set("via", json::Value(json::Value::Object{}));
        via->AsObject().Set(value.substr(0, equals),
                            json::Value::String(std::string_view(value).substr(equals + 1)));
    }
    return std::nullopt;
}

// A stored deployment without a definition leaves the member out here, whereas promote sends null
// for it: this body is meant to change nothing about what is served.
json::Value ApiDeployCommands::KeepingDefinition(const json::Value& document) {
    json::Value body = ApiDeployments::BodyFrom(&document);
    AppendCopy(body, document, "definition", false);
    return body;
}

std::string ApiDeployCommands::Normalised(const json::Value& document) {
    json::Value body = KeepingDefinition(document);
    // Puts the list back unchanged, so that the text carries the same effects of OnGateways as the
    // body of a real change. Without this step, a request that changes nothing could look like a
    // change.
    ApiDeployments::OnGateways(body, GatewaysOf(body));
    return json::Write(body);
}

std::string ApiDeployCommands::Suggested(std::string_view verb, const ApiVersionName& name,
                                         std::string_view environment,
                                         std::initializer_list<std::string_view> more) {
    // Kept as separate words so that ShellWords can quote them one by one. For deploy,
    // shop/orders@v2 and test, the words make up: duvran api deploy shop/orders@v2 --env test.
    std::vector<std::string> words{"duvran",         "api",   std::string(verb),
                                   name.Qualified(), "--env", std::string(environment)};
    for (std::string_view word : more) words.emplace_back(word);
    return ShellWords::Line(std::span<const std::string>(words));
}

}  // namespace duvran::cli
