/*
 * Creates and changes a gateway by composing its spec as JSON and sending the whole of it to the
 * hub. Both commands take one path: the given options are tried on their own before the first
 * request, the spec is built, Change lays the options over it, the target line is printed,
 * production is confirmed, and Write sends the spec and prints the answer. Creating starts from an
 * empty spec, or from the rules of another gateway, and fills in defaults. Setting starts from the
 * stored spec and carries its revision into the write. A refusal before Write ends the run with
 * the hub unchanged.
 */
#include "cli/apis/GatewayWrites.h"

#include <utility>

#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/fleet/GatewayInstances.h"
#include "cli/kit/Api.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/CommandActions.h"
#include "cli/session/ProductionQuestion.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/Gateways.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kPublic = "public";
constexpr std::string_view kHostnames = "hostnames";
constexpr std::string_view kServerCertificates = "serverCertificates";

// The spec must already hold a JSON object. The result refers into it, so edits made through it
// land in the spec itself.
json::Value::Object& Members(json::Value& spec) {
    return spec.AsObject();
}

// A member stored as null counts as absent, so --like doesn't copy a null and a required member
// isn't met by one.
bool Holds(const json::Value& spec, std::string_view member) {
    const json::Value* value = spec.AsObject().Find(member);
    return value != nullptr && !value->IsNull() && !value->IsUndefined();
}

// The stored gateway; its refusal ends the command.
StoredRecord Stored(Session& call, std::string_view name) {
    // Nothing is printed here: the refusal stays in the record, and a caller must check Refusal()
    // before it uses Spec() or Revision().
    return StoredRecord::Read(call, Routes::Gateway(name), RecordShape::Of("gateway", {.id = std::string(name)}));
}

// Asks for both commands, with --yes read from this run's parse. When the answer is stopped, the
// caller must return its exit code and not go on to Write.
Confirmation::Stop Confirm(const TreeOptions& options, Session& call, std::string_view environment,
                           std::string_view question) {
    return ProductionQuestion::Ask(call, environment, {}, question,
                                   CommonOptions::Read(call.Parse, *options.Common.Yes));
}

// A gateway is written for an environment and not for one project, so the project is left out of
// the line.
void PrintTarget(Session& call, const Sourced& environment) {
    TargetLine::Print(
        call, TargetLine::Compose(call.Server(), std::nullopt, environment, std::nullopt, std::nullopt));
}

// Layers the new spec so that later steps win: the members --like copies, then the starting
// values, then the options through Change, and last the default entrance, which depends on who
// serves the gateway. With --like and --networks internet, for example, the copied networks are
// replaced.
int RunCreate(const TreeOptions& options, const GatewayWrites::Flags& flags,
              const std::shared_ptr<Verb::TextOption>& like, Session& call, const cmdline::ParseResult& parse,
              const std::string& name) {
    Shell& shell = call.Shell;
    // The name goes into the route and the messages, so its form is checked before anything else.
    if (!contracts::DocumentNames::IsValid(name)) {
        return shell.Fail(CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(name)));
    }
    if (auto refusal = GatewayWrites::WordsRefusal(call, parse, flags, name)) return shell.Fail(*refusal);
    ResolvedEnvironment environment;
    if (auto refusal = call.EnvironmentForWrite("--env", environment)) return shell.Fail(*refusal);
    json::Value spec{json::Value::Object{}};
    // An empty --like counts as not given, and the spec then starts with no members.
    if (const auto other = CommonOptions::Read(parse, *like); other && !other->empty()) {
        const StoredRecord stored = Stored(call, *other);
        if (stored.Refusal()) return shell.Fail(*stored.Refusal());
        const json::Value& source = stored.Spec();
        // The other gateway's environment, hostnames, projects, display name and server
        // certificates stay behind. A member it lacks or holds as null isn't copied, so the checks
        // for networks and entrances below still find it missing.
        for (std::string_view member : GatewayWrites::LikeFields) {
            if (!Holds(source, member)) continue;
            Members(spec).Set(member, *source.AsObject().Find(member));
        }
    }
    const std::string& env = environment.Value.Value;
    const auto servedBy = CommonOptions::Read(parse, *flags.ServedBy);
    // These five members are sent even when no option names them. They must be set before Change,
    // which adds to the hostnames array and can turn default on; set after it, they would wipe out
    // what the options gave.
    Members(spec).Set("environment", json::Value::String(env));
    Members(spec).Set("servedBy", json::Value::String(servedBy.value_or("hub")));
    Members(spec).Set("default", json::Value::Boolean(CommonOptions::Read(parse, *flags.Default)));
    Members(spec).Set("projects", json::Value(json::Value::Array{}));
    Members(spec).Set(kHostnames, json::Value(json::Value::Array{}));
    if (auto refusal = GatewayWrites::Change(call, parse, flags, spec, name)) return shell.Fail(*refusal);
    // Networks come from --networks or --like. No default is filled in: without either, the
    // command ends here, before the target line and the question.
    if (!Holds(spec, "networks")) {
        return shell.Fail(CliError(
            ExitCodes::kUsage, "Gateway '" + name + "' needs --networks.",
            std::vector<std::string>{"Use --networks internet, or address ranges such as 10.0.0.0/8."}));
    }
    // Runs only when neither --entrance nor --like gave entrances, and after Change, so that
    // servedBy has its final value. A site gateway gets its entrance without a request, while a
    // hub gateway needs the hub's settings.
    if (!Holds(spec, "entrances")) {
        auto entrances = GatewayWrites::DefaultEntrances(call, name, JsonRows::Text(spec, "servedBy"));
        if (auto* refusal = std::get_if<CliError>(&entrances)) return shell.Fail(*refusal);
        Members(spec).Set("entrances", JsonRows::Strings(std::get<std::vector<std::string>>(entrances)));
    }
    // Printed before the question, so the user sees the server and the environment before
    // answering.
    PrintTarget(call, environment.Value);
    const auto stop =
        Confirm(options, call, env, "Create gateway '" + name + "' in production environment '" + env + "'?");
    if (stop.Stopped) return stop.ExitCode;
    // The null record makes this a create: there is no revision to pass, and a name already taken
    // is refused.
    return GatewayWrites::Write(call, name, spec, nullptr);
}

// Edits a copy of the stored spec and sends all of it back. The order settles options that
// contradict each other: --no-default is applied before Change, so --default wins when both are
// given, while removals come after Change, so a hostname both added and removed ends up removed.
int RunSet(const TreeOptions& options, const GatewayWrites::Flags& flags,
           const std::shared_ptr<Verb::FlagOption>& noDefault,
           const std::shared_ptr<Verb::TextsOption>& removeHostname,
           const std::shared_ptr<Verb::TextsOption>& removeCertificate, Session& call,
           const cmdline::ParseResult& parse, const std::string& name) {
    Shell& shell = call.Shell;
    if (auto refusal = GatewayWrites::WordsRefusal(call, parse, flags, name)) return shell.Fail(*refusal);
    const StoredRecord current = Stored(call, name);
    if (current.Refusal()) return shell.Fail(*current.Refusal());
    // A copy, because Write still needs the record as it was read for its revision.
    json::Value spec = current.Spec();
    const std::string before = json::Write(spec);
    if (CommonOptions::Read(parse, *noDefault)) Members(spec).Set("default", json::Value::Boolean(false));
    // Only --env itself moves a gateway: the environment variable and the context don't.
    if (const auto env = CommonOptions::Read(parse, *options.Common.Env); env && !env->empty()) {
        Members(spec).Set("environment", json::Value::String(*env));
    }
    if (auto refusal = GatewayWrites::Change(call, parse, flags, spec, name)) return shell.Fail(*refusal);
    GatewayWrites::Remove(spec, kHostnames, CommonOptions::Read(parse, *removeHostname));
    GatewayWrites::Remove(spec, kServerCertificates, CommonOptions::Read(parse, *removeCertificate));
    // Compares the whole text from before and after the edits, so options that were given but
    // leave the spec as stored are refused too. A --remove-hostname that names no stored hostname,
    // with no other option, ends here without a write.
    if (json::Write(spec) == before) {
        return shell.Fail(CliError(
            ExitCodes::kUsage, "Nothing to change on gateway '" + name + "'.",
            std::vector<std::string>{"Set a flag such as --hostname, --networks, --entrance, "
                                     "--client-certificate, --caller-limit or --server-certificate."}));
    }
    // Taken from the edited spec and not the stored one: with --env, the target line and the
    // question name the environment the gateway moves to.
    const std::string env = JsonRows::Text(spec, "environment");
    PrintTarget(call, Sourced{env, "gateway"});
    const auto stop =
        Confirm(options, call, env, "Change gateway '" + name + "' in production environment '" + env + "'?");
    if (stop.Stopped) return stop.ExitCode;
    // The stored record makes this a change and supplies the revision the edits were based on.
    const int code = GatewayWrites::Write(call, name, spec, &current);
    // Kept to the table format: in the others the output is the record alone, and more lines after
    // it would spoil it for a program that reads it.
    if (code == ExitCodes::kSuccess && call.Invocation.Format == OutputFormat::Table) {
        GatewayInstances::WriteServed(call, name, JsonRows::Text(spec, "servedBy"));
    }
    return code;
}

}  // namespace

std::shared_ptr<cmdline::Command> GatewayWrites::Create(TreeOptions& options, Shell& shell,
                                                        std::string_view word) {
    auto command = Verb::Named(cmdline::SymbolText(std::string(word)), "Create a gateway in an environment.");
    auto name = Verb::Required("name", "The gateway to create.", Verb::Place::Name);
    command->Add(name);
    auto like =
        Verb::Text("--like",
                   "A gateway to copy networks, entrances, client certificate rules, limits, upstreams "
                   "and request size from.");
    command->Add(like);
    Flags flags = Declare(options, *command, false);
    // The action keeps a plain pointer to the tree's options, so they must outlive the command.
    // The options made here are captured as shared pointers and live as long as the action does.
    const TreeOptions* tree = &options;
    return CommandActions::OnServer(
        command, options, shell, [tree, flags, like, name](Session& call, const cmdline::ParseResult& parse) {
            return RunCreate(*tree, flags, like, call, parse, parse.GetValue(*name));
        });
}

std::shared_ptr<cmdline::Command> GatewayWrites::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Change a gateway, keeping the fields you don't set.");
    auto name = Verb::Required("name", "The gateway.", Verb::Place::Name);
    command->Add(name);
    auto noDefault = Verb::Flag("--no-default", "Make it no longer a default gateway.");
    // Removal needs options of its own because --hostname and --server-certificate add to the
    // stored lists and don't replace them.
    auto removeHostname = Verb::Values("--remove-hostname", "A hostname to remove. Repeat for each hostname.",
                                       Verb::Place::Name);
    auto removeCertificate = Verb::Values(
        "--remove-server-certificate",
        "An uploaded certificate to remove, by name. Repeat for each certificate.", Verb::Place::Name);
    command->Add(noDefault);
    command->Add(removeHostname);
    command->Add(removeCertificate);
    Flags flags = Declare(options, *command, true);
    const TreeOptions* tree = &options;
    return CommandActions::OnServer(command, options, shell,
                                    [tree, flags, noDefault, removeHostname, removeCertificate, name](
                                        Session& call, const cmdline::ParseResult& parse) {
                                        return RunSet(*tree, flags, noDefault, removeHostname,
                                                      removeCertificate, call, parse, parse.GetValue(*name));
                                    });
}

GatewayWrites::Flags GatewayWrites::Declare(TreeOptions& options, cmdline::Command& command, bool changes) {
    // Filled by position, in the order of the members of Flags. Neighbours of the same type, such
    // as --networks and --served-by, would compile if swapped and then write each other's member,
    // so a new option must go in at the same place in both.
    Flags flags{
        Verb::Text("--display-name", "The gateway's display name, or \"\" to remove it."),
        Verb::Values("--hostname", "A hostname callers use to reach the gateway. Repeat for each hostname.",
                     Verb::Place::Name),
        Verb::Text("--networks",
                   "Who may call: internet, or address ranges such as 10.0.0.0/8, comma separated."),
        Verb::Text("--served-by",
                   "Who serves it: hub, or site for site agents with the capability gateway=<name>."),
        Verb::Values(
            "--entrance",
            "An entrance the gateway listens on. Repeat for each. Defaults to the hub's entrance when the "
            "hub has one.",
            Verb::Place::Name),
        Verb::Text("--projects",
                   "The projects that may use the gateway, comma separated, or \"\" for any project."),
        Verb::Flag(
            "--default",
            "Make it a default gateway, used by deployments and subscriptions of its projects that don't "
            "choose one."),
        Verb::Text(
            "--relay-from",
            "The hub gateways of the same environment that may relay calls into this site gateway, comma "
            "separated."),
        Verb::Values(
            "--server-certificate",
            "A certificate for its hostnames, as NAME=CHAIN.pem,KEY.pem. Repeat for each certificate.",
            Verb::Place::Name),
        Verb::Text(
            "--certificate-source",
            "Who signs its hostnames: automatic, public (the installation's public authority), platform, "
            "uploaded, or a certificate authority's name."),
        std::make_shared<GatewayRuleFlags>(changes)};
    // An option takes effect through three places: its member in Flags, its Add here, and the line
    // in Change that reads it.
    command.Add(flags.DisplayName);
    command.Add(flags.Hostnames);
    command.Add(flags.Networks);
    command.Add(flags.ServedBy);
    command.Add(flags.Entrances);
    command.Add(flags.Projects);
    command.Add(flags.Default);
    command.Add(flags.RelayFrom);
    command.Add(flags.ServerCertificates);
    command.Add(flags.CertificateSource);
    flags.Rules->AddTo(command);
    // These two belong to the tree and aren't part of Flags, which is why Confirm reads --yes
    // through the tree's options.
    command.Add(options.Common.Yes);
    command.Add(options.Common.Reason);
    return flags;
}

// Tries the options on an empty spec that is then dropped, keeping only the refusal. The server
// certificate files are read in this pass too, so one that can't be read is refused before the
// first request. The real Change reads them again.
std::optional<CliError> GatewayWrites::WordsRefusal(Session& session, const cmdline::ParseResult& parse,
                                                    const Flags& flags, std::string_view name) {
    json::Value none{json::Value::Object{}};
    return Change(session, parse, flags, none, name, true);
}

// Lays the given options over the spec in place and skips those not given. After a refusal the
// spec may hold part of the changes, so a caller must drop it. The last parameter only reaches the
// rule options; the others act the same either way.
std::optional<CliError> GatewayWrites::Change(Session& session, const cmdline::ParseResult& parse,
                                              const Flags& flags, json::Value& spec, std::string_view name,
                                              bool wordsAlone) {
    json::Value::Object& members = Members(spec);
    // Three cases: without the option the stored name stays, empty text removes the member, and
    // other text replaces it.
    if (const auto display = CommonOptions::Read(parse, *flags.DisplayName)) {
        if (display->empty()) {
            members.Remove("displayName");
        } else {
            members.Set("displayName", json::Value::String(*display));
        }
    }
    // Hostnames are added to the stored ones, unlike networks, entrances and projects, whose lists
    // are replaced. Each is lowercased and compared with those kept so far, new ones included:
    // with "api" stored, --hostname API,Shop,shop gives "api" and "shop".
    if (const auto hostnames = CommonOptions::Read(parse, *flags.Hostnames); !hostnames.empty()) {
        json::Value::Array kept;
        if (const json::Value* stored = members.Find(kHostnames); stored != nullptr && stored->IsArray()) {
            kept = stored->AsArray();
        }
        for (const std::string& part : Arguments::Split(hostnames)) {
            const std::string lower = text::ToLowerInvariant(part);
            bool there = false;
            for (const json::Value& item : kept)
                there = there || (item.IsString() && item.AsString() == lower);
            if (!there) kept.push_back(json::Value::String(lower));
        }
        members.Set(kHostnames, json::Value(std::move(kept)));
    }
    if (const auto networks = CommonOptions::Read(parse, *flags.Networks)) {
        members.Set("networks", JsonRows::Strings(Arguments::Split(*networks)));
    }
    // Empty text is ignored here and leaves the member as it is, as for the certificate source
    // below.
    if (const auto servedBy = CommonOptions::Read(parse, *flags.ServedBy); servedBy && !servedBy->empty()) {
        members.Set("servedBy", json::Value::String(*servedBy));
    }
    if (const auto entrances = CommonOptions::Read(parse, *flags.Entrances); !entrances.empty()) {
        members.Set("entrances", JsonRows::Strings(Arguments::Split(entrances)));
    }
    // Empty text isn't skipped here as it is for --served-by: it is how a user opens the gateway
    // to any project.
    if (const auto projects = CommonOptions::Read(parse, *flags.Projects)) {
        members.Set("projects", JsonRows::Strings(Arguments::Split(*projects)));
    }
    // The flag can only turn this on. Leaving it out must not reset a stored true; turning it off
    // is left to --no-default.
    if (CommonOptions::Read(parse, *flags.Default)) members.Set("default", json::Value::Boolean(true));
    if (const auto relay = CommonOptions::Read(parse, *flags.RelayFrom)) {
        members.Set("relayFrom", JsonRows::Strings(Arguments::Split(*relay)));
    }
    if (const auto source = CommonOptions::Read(parse, *flags.CertificateSource);
        source && !source->empty()) {
        members.Set("certificateSource", json::Value::String(*source));
    }
    // The server certificate files are read only once the rule options have passed.
    if (auto refusal = flags.Rules->Apply(parse, spec, name, session.Shell.CurrentDirectory, wordsAlone))
        return refusal;
    return ServerCertificates(session, CommonOptions::Read(parse, *flags.ServerCertificates), spec, name);
}

// Turns each value into an entry of the spec's list. For partners=a.pem,b.pem the entry gets the
// name "partners", the text of a.pem as its chain and that of b.pem as its key; with one file it
// has no key member. On a refusal, entries added for earlier values remain in the spec.
std::optional<CliError> GatewayWrites::ServerCertificates(Session& session,
                                                          std::span<const std::string> values,
                                                          json::Value& spec, std::string_view name) {
    if (values.empty()) return std::nullopt;
    json::Value::Object& members = Members(spec);
    json::Value* list = members.Find(kServerCertificates);
    if (list == nullptr || !list->IsArray())
        list = &members.Set(kServerCertificates, json::Value(json::Value::Array{}));
    for (const std::string& value : values) {
        // Splits at the first equals sign, so a later one belongs to the file list. Without one,
        // both parts stay empty and the value fails the check below.
        const std::size_t equals = value.find('=');
        const std::string certificate = equals == std::string::npos ? std::string() : value.substr(0, equals);
        const std::vector<std::string> files = equals == std::string::npos
                                                   ? std::vector<std::string>{}
                                                   : Arguments::Split(value.substr(equals + 1));
        if (certificate.empty() || files.empty() || files.size() > 2 ||
            !contracts::DocumentNames::IsValid(certificate)) {
            return CliError(
                ExitCodes::kUsage,
                "'" + value + "' isn't a --server-certificate value: write it as NAME=CHAIN.pem,KEY.pem.",
                std::nullopt,
                std::vector<Fix>{{"Example:", "duvran gateway set " + std::string(name) +
                                                  " --server-certificate partners=chain.pem,key.pem"}});
        }
        json::Value::Object entry;
        entry.Append("name", json::Value::String(certificate));
        // The order of the files gives them their meaning: the first is read as the certificate,
        // the second as the private key.
        for (std::size_t i = 0; i < files.size(); ++i) {
            // The key's text goes into the body only: never into a message.
            auto text = CertificateFiles::ReadHolding(
                files[i], session.Shell.CurrentDirectory,
                i == 0 ? CertificateFiles::Content::Certificate : CertificateFiles::Content::PrivateKey,
                "File '" + files[i] + "' of certificate '" + certificate + "'");
            if (auto* refusal = std::get_if<CliError>(&text)) return std::move(*refusal);
            entry.Append(i == 0 ? "chain" : "key",
                         json::Value::String(std::get<std::string>(std::move(text))));
        }
        // The old entry of that name goes and the new one is added at the end, so a name given
        // twice in one run keeps its last value. The loop must stop after the erase, which leaves
        // its iterator unusable.
        json::Value::Array& entries = list->AsArray();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (JsonRows::OptionalText(*it, "name") == certificate) {
                entries.erase(it);
                break;
            }
        }
        entries.push_back(json::Value(std::move(entry)));
    }
    return std::nullopt;
}

// A name that matches nothing is passed over without a refusal. A list that loses its last element
// stays in the spec as an empty array.
void GatewayWrites::Remove(json::Value& spec, std::string_view member, std::span<const std::string> values) {
    if (values.empty()) return;
    json::Value* list = Members(spec).Find(member);
    if (list == nullptr || !list->IsArray()) return;
    const std::vector<std::string> names =
        Arguments::Split(std::vector<std::string>(values.begin(), values.end()));
    // Decides how elements are read: certificates are objects with a name, hostnames are plain
    // strings. An element of another form is kept and not dropped.
    const bool byName = member == kServerCertificates;
    json::Value::Array& items = list->AsArray();
    std::erase_if(items, [&](const json::Value& item) {
        if (byName) {
            const auto itemName = JsonRows::OptionalText(item, "name");
            if (!item.IsObject() || !itemName) return false;
            for (const auto& n : names) {
                if (n == *itemName) return true;
            }
            return false;
        }
        if (!item.IsString()) return false;
        for (const auto& n : names) {
            if (text::EqualsIgnoreCase(n, item.AsString())) return true;
        }
        return false;
    });
}

std::variant<std::vector<std::string>, CliError> GatewayWrites::DefaultEntrances(Session& session,
                                                                                 std::string_view name,
                                                                                 std::string_view servedBy) {
    // A gateway the hub doesn't serve gets its entrance without asking for the settings.
    if (servedBy != "hub") return std::vector<std::string>{"site"};
    // The public entrance is a candidate from the start and is skipped when the settings list it,
    // so it counts once. When the settings can't be had or read, it stays the only candidate and
    // becomes the default.
    std::vector<std::string> candidates{std::string(kPublic)};
    const ApiResponse reply = session.HubClient.Get(Routes::kSettings, session.Shell.Stop());
    if (reply.Ok()) {
        // Only the installation's settings name its entrances.
        if (auto document = RecordShape::Settings().Read(reply.Body)) {
            const json::Value& spec = JsonRows::Spec(*document);
            const json::Value* entrances = spec.AsObject().Find("apimEntrances");
            if (entrances != nullptr && entrances->IsArray()) {
                for (const json::Value& entrance : entrances->AsArray()) {
                    const std::string entranceName =
                        entrance.IsObject() ? JsonRows::Text(entrance, "name") : "";
                    if (!entranceName.empty() && entranceName != kPublic) candidates.push_back(entranceName);
                }
            }
        }
    }
    // A single candidate is the answer. When the settings also name "partner", the refusal lists
    // "public, partner" and its example uses --entrance public.
    if (candidates.size() == 1) return candidates;
    std::string list;
    for (const auto& candidate : candidates) list += (list.empty() ? "" : ", ") + candidate;
    return CliError(
        ExitCodes::kUsage,
        "Gateway '" + std::string(name) + "' needs --entrance: the hub has the entrances " + list + ".",
        std::vector<std::string>{"Add --entrance for each one."},
        std::vector<Fix>{{"Example:", "--entrance " + candidates.front()}});
}

int GatewayWrites::Write(Session& session, std::string_view name, const json::Value& spec,
                         const StoredRecord* stored) {
    const bool creates = stored == nullptr;
    const ApiResponse reply = Api::Send(session, Routes::Gateway(name), json::Write(spec),
                                        creates ? std::nullopt : stored->Revision());
    // Must come before the general failure, so that a create on a taken name points to gateway
    // set. On a change the name is expected to exist, so the check is skipped.
    if (creates && Api::NameExists(reply, name)) {
        return session.Shell.Fail(
            Api::ExistsRefusal("Gateway '" + std::string(name) + "'",
                               Fix{"To change it instead, run:", "duvran gateway set " + std::string(name)}));
    }
    if (!reply.Ok()) return session.Shell.Fail(session.Failure(reply));
    // The answer is read as JSON nodes in every format, as the status lines read it: what isn't one
    // document is no document, and the write that took is told all the same. A document of another
    // gateway is no answer of this write, and nothing is printed of it.
    const std::optional<json::Value> document = JsonRows::One(reply.Body);
    // The hub has taken the write by now; what follows only decides what is printed.
    return Written::Answered(session, [&] {
        if (document && !RecordShape::Of("gateway", {.id = std::string(name)}).WithoutSpec().Holds(*document))
            Written::Unreadable("isn't the gateway written");
        if (session.Invocation.Format != OutputFormat::Table) {
            if (document) {
                // The hub sends no stored key back, but what it echoes is never printed with one.
                json::Value shown = *document;
                // Redacts in place, so it has to come before the record is written out.
                contracts::RedactNodes<contracts::Document<contracts::GatewaySpec>>(shown);
                Records::Write(session.Shell.Out, shown, session.Invocation.Format);
            }
            return;
        }
        // The environment is read from the spec that was sent, which is there even when the reply
        // isn't a readable document.
        const std::optional<std::string> details[] = {"environment " + JsonRows::Text(spec, "environment"),
                                                      Written::Revision(reply.Revision)};
        // The status of the reply picks the word: 201 is a gateway created, another success one
        // updated.
        Written::Line(session, "gateway", name, reply.Status == 201 ? "created" : "updated", details);
        GatewayInstances::WriteStatus(session.Shell, document ? &*document : nullptr);
    });
}

}  // namespace duvran::cli
