/*
 * Creates an environment and changes a stored one, from command-line flags to the spec written to
 * the hub. Declare makes the flags shared by Create and Set; the actions of both check the words
 * first, build an EnvironmentSpec and send it. Creating starts from fixed defaults, while setting
 * reads the stored record, lays the given flags over it and writes the whole spec back with the
 * revision it read. Before that write, RestartRefused and LoweringRefused ask about restarts and
 * deleted data, and a refusal at either one ends the command with nothing saved. The order
 * matters: refusals from the flags alone, then reads from the hub, then questions, then the write.
 */
#include "cli/configuration/EnvironmentWrites.h"

#include <algorithm>
#include <utility>

#include "cli/base/Durations.h"
#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/kit/Api.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/kit/LaunchDefaultsFlags.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "contracts/api/Document.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/SizeGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/BudgetDefaults.h"
#include "contracts/specs/DeploymentSpec.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using contracts::BudgetDefaults;
using contracts::Budgets;
using contracts::DuvranJson;
using contracts::EnvironmentSpec;
using contracts::Protection;
using contracts::StreamState;
using EnvironmentFlags = EnvironmentWrites::EnvironmentFlags;

// The schedule runs budget came with this release.
constexpr HubRelease kRunsBudget{2026, 2, 2};

// A budget that has a stream of its own, and so can be lowered below what the stream holds.
struct StreamBudget {
    // The budget's name in the stored JSON, by which MayLower and LoweringRefused look up the old
    // value.
    std::string_view Member;
    // The stream's name as the hub lists it; Row matches it exactly.
    std::string_view Stream;
    // What the stream holds, in the words of the question put to the user.
    std::string_view Word;
    // The limit that applies when the budget is 0 or less; it depends on the stream's replicas, so
    // it can't be worked out before the stream has been read.
    std::int64_t (*Default)(std::int32_t replicas);
    // Reads the budget from the typed budgets; none means it isn't being sent, and LoweringRefused
    // then passes over it.
    std::optional<std::int64_t> (*Of)(const Budgets& budgets);
};

// The entity store and idempotency sizes have no row here, so lowering them is saved without a
// question.
constexpr StreamBudget kStreamBudgets[] = {
    {"eventsBytes", "events", "events", &BudgetDefaults::EventsBytes,
     [](const Budgets& b) { return std::optional<std::int64_t>(b.eventsBytes); }},
    {"entityEventsBytes", "entities", "entity events", &BudgetDefaults::EntityEventsBytes,
     [](const Budgets& b) { return std::optional<std::int64_t>(b.entityEventsBytes); }},
    {"runsBytes", "runs", "schedule runs", &BudgetDefaults::RunsBytes,
     [](const Budgets& b) { return b.runsBytes; }},
    {"deadLetterBytes", "dead-letters", "dead letters", &BudgetDefaults::DeadLetterBytes,
     [](const Budgets& b) { return std::optional<std::int64_t>(b.deadLetterBytes); }},
};

// Counts a null member as absent, the same as a missing one, and a node that isn't an object as
// having no members.
bool Has(const json::Value& node, std::string_view name) {
    const json::Value* member = node.IsObject() ? node.AsObject().Find(name) : nullptr;
    return member != nullptr && !member->IsNull() && !member->IsUndefined();
}

// Fills every field the flags leave out with a fixed default. Nothing is read from an existing
// environment: a name already in use ends in the refusal passed to Api::Create, which points to
// env set.
int CreateEnvironment(Session& call, const cmdline::ParseResult& parse, const std::string& name,
                      const EnvironmentFlags& flags, const Verb::FlagOption& production) {
    Shell& shell = call.Shell;
    if (!contracts::DocumentNames::IsValid(name)) {
        return shell.Fail(CliError(ExitCodes::kUsage, contracts::DocumentNames::EnvironmentRefusal(name)));
    }
    if (name == "default") {
        return shell.Fail(
            CliError(ExitCodes::kUsage,
                     "Environment name 'default' is reserved for default values. Choose another name."));
    }
    // What the words alone refuse is refused before the first request.
    Budgets budgets;
    std::optional<CliError> error;
    // With no stored spec, the sizes not given start at 0, except the entity store, which starts
    // at kEntityStoreBytes.
    if (!EnvironmentWrites::TryBudgets(parse, flags, nullptr, budgets, error)) return shell.Fail(*error);
    std::optional<Ticks> age;
    if (!EnvironmentWrites::TryWrittenOfflineStartMaxAge(parse, flags, age, error)) return shell.Fail(*error);
    // A file that can't be used throws a CliException instead of filling error, so there is no
    // refusal to test here.
    auto certificates =
        EnvironmentWrites::Certificates(shell, CommonOptions::Read(parse, *flags.TrustedCertificates));
    // Asks the hub for its release only when --runs-bytes was given, as nothing else sets a runs
    // budget on create. For the same reason the result can't carry a note here, only an error.
    auto sent = EnvironmentWrites::WithoutLaterBudgets(call, parse, flags, std::move(budgets));
    if (sent.Error) return shell.Fail(*sent.Error);

    EnvironmentSpec spec;
    // An empty text counts as no display name, so it isn't stored.
    if (auto display = CommonOptions::Read(parse, *flags.DisplayName); display && !display->empty()) {
        spec.displayName = std::move(display);
    }
    spec.order = CommonOptions::Read(parse, *flags.Order).value_or(1);
    spec.isProduction = CommonOptions::Read(parse, production);
    Protection protection;
    // Both allowances must be asked for, while starting offline is on unless turned off.
    protection.allowSecretReveal = CommonOptions::ReadFlag(parse, *flags.AllowSecretReveal).value_or(false);
    protection.allowLatestVersion = CommonOptions::ReadFlag(parse, *flags.AllowLatestVersion).value_or(false);
    protection.startOffline = CommonOptions::ReadFlag(parse, *flags.StartOffline).value_or(true);
    protection.offlineStartMaxAge = age;
    spec.protection = std::move(protection);
    spec.budgets = std::move(sent.Budgets);
    spec.trustedCertificates = std::move(certificates);

    EnvironmentWrites::PrintTarget(call, name);
    return Api::Create(call, Routes::Environment(name), RecordShape::Environment(name),
                       DuvranClient::Write(spec),
                       contracts::RedactAs<contracts::Document<contracts::EnvironmentSpec>>, "environment",
                       name, {"order " + std::to_string(spec.order)},
                       Api::ExistsRefusal("Environment '" + name + "'", "duvran env set " + name));
}

// Changes only what the flags name and sends the rest back as it was read. Each step before
// Api::Put can end the command, so a refusal or a declined question leaves the stored environment
// untouched.
int SetEnvironment(Session& call, const cmdline::ParseResult& parse, const std::string& name,
                   const EnvironmentFlags& flags, const LaunchDefaultsFlags& launch,
                   const Verb::FlagOption& noCertificates) {
    Shell& shell = call.Shell;
    // What the words alone refuse is refused before the first request: the sizes, the duration, the
    // Camel settings and the certificate files given. The budgets are made again from the stored ones.
    Budgets budgets;
    std::optional<CliError> error;
    if (!EnvironmentWrites::TryBudgets(parse, flags, nullptr, budgets, error)) return shell.Fail(*error);
    std::optional<Ticks> age;
    if (!EnvironmentWrites::TryWrittenOfflineStartMaxAge(parse, flags, age, error)) return shell.Fail(*error);
    if (auto refusal = LaunchDefaultsFlags::Refusal(launch, parse)) return shell.Fail(*refusal);
    const bool removeCertificates = CommonOptions::Read(parse, noCertificates);
    const auto paths = CommonOptions::Read(parse, *flags.TrustedCertificates);
    // Three states: none keeps the stored certificates, an empty list removes them, and a filled
    // list replaces them. Turning the empty list into none would make the removal flag do nothing.
    std::optional<std::vector<std::optional<std::string>>> certificates;
    if (removeCertificates) {
        // Removal wins over --trusted-certificates: when both are given, the files aren't even
        // read.
        certificates.emplace();
    } else {
        certificates = EnvironmentWrites::Certificates(shell, paths);
    }

    const std::string route = Routes::Environment(name);
    // The record is kept to the end of the command: storedSpec and storedBudgets point into it,
    // and its revision goes with the write.
    const StoredRecord current = StoredRecord::Read(call, route, RecordShape::Environment(name));
    if (current.Refusal()) return shell.Fail(*current.Refusal());
    const json::Value& storedSpec = current.Spec();
    // Read whole, so that what this client doesn't know of the spec goes back as it came.
    EnvironmentSpec spec = DuvranJson::Read<EnvironmentSpec>(storedSpec, DuvranJson::Lenient);

    // Now the stored sizes are the starting point. With 1 GiB stored for events and only
    // --runs-bytes given, events go back as 1 GiB; the budgets of the first pass would have reset
    // them to 0.
    if (!EnvironmentWrites::TryBudgets(parse, flags, &storedSpec, budgets, error)) return shell.Fail(*error);
    auto sent = EnvironmentWrites::WithoutLaterBudgets(call, parse, flags, std::move(budgets));
    if (sent.Error) return shell.Fail(*sent.Error);
    std::optional<contracts::LaunchDefaults> launchDefaults;
    if (!LaunchDefaultsFlags::TryApply(launch, parse, spec.launchDefaults, true, launchDefaults, error)) {
        return shell.Fail(*error);
    }
    // No certificate flag was given, so the stored list goes back unchanged.
    if (!certificates) certificates = spec.trustedCertificates;

    EnvironmentWrites::PrintTarget(call, name);
    if (sent.Note) shell.Note(*sent.Note);
    const bool yes = CommonOptions::Read(parse, *call.Options.Common.Yes);
    // Goes by the flags, not by comparing contents: giving the same certificates again asks the
    // question too.
    if (auto stop = EnvironmentWrites::RestartRefused(call, name, removeCertificates || !paths.empty(), yes);
        stop.Stopped) {
        return stop.ExitCode;
    }
    // Taken from the JSON and not from the typed spec, because LoweringRefused treats a budget
    // that was never stored differently from a stored 0.
    const json::Value* storedBudgets = EnvironmentWrites::ObjectOf(&storedSpec, "budgets");
    if (auto stop = EnvironmentWrites::LoweringRefused(call, name, storedBudgets, sent.Budgets, yes);
        stop.Stopped) {
        return stop.ExitCode;
    }

    // An empty text is first stored as given and then turned into no name by the next line, which
    // is how "" removes the display name.
    if (auto display = CommonOptions::Read(parse, *flags.DisplayName)) spec.displayName = std::move(display);
    if (spec.displayName && spec.displayName->empty()) spec.displayName.reset();
    // The flag comes first, then the stored order, then 1. The JSON is asked because the typed
    // order can't show whether the member was there.
    if (auto order = CommonOptions::Read(parse, *flags.Order)) {
        spec.order = *order;
    } else if (!Has(storedSpec, "order")) {
        spec.order = 1;
    }
    // A stored protection without startOffline reads true, the hub's own default, and goes back so.
    Protection protection = spec.protection.value_or(Protection{});
    // Each flag is applied only when given, so a stored true isn't switched off by a command that
    // doesn't mention it.
    if (auto given = CommonOptions::ReadFlag(parse, *flags.AllowSecretReveal))
        protection.allowSecretReveal = *given;
    if (auto given = CommonOptions::ReadFlag(parse, *flags.AllowLatestVersion))
        protection.allowLatestVersion = *given;
    if (auto given = CommonOptions::ReadFlag(parse, *flags.StartOffline)) protection.startOffline = *given;
    if (age) protection.offlineStartMaxAge = age;
    spec.protection = std::move(protection);
    // TryBudgets builds the budgets anew from the six sizes, so the extra part of the stored ones
    // has to be moved over before the next line replaces them.
    if (spec.budgets) sent.Budgets.extra = std::move(spec.budgets->extra);
    spec.budgets = std::move(sent.Budgets);
    spec.trustedCertificates = std::move(certificates);
    spec.launchDefaults = std::move(launchDefaults);

    // The kept values all come from the revision read above, so that revision is handed to the
    // write.
    const int code =
        Api::Put(call, route, RecordShape::Environment(name), DuvranJson::Write(spec, DuvranJson::Lenient),
                 contracts::RedactAs<contracts::Document<contracts::EnvironmentSpec>>, "environment", name,
                 current.Revision());
    // Launch defaults matter at the next start, so the hint appears only when one of their flags
    // was used and the write succeeded.
    if (code == ExitCodes::kSuccess && LaunchDefaultsFlags::Named(launch, parse)) {
        LaunchDefaultsFlags::WriteNextStart(call, name);
    }
    return code;
}

}  // namespace

// Adds the flags to the command and returns the same objects, because an action looks up its
// values in the parse result by these objects. Create and Set each call it once for every command
// they build, so no two commands share these flags.
EnvironmentFlags EnvironmentWrites::Declare(TreeOptions& options, cmdline::Command& command) {
    // The values fill the fields by position. Several neighbours are text flags of one type, so
    // two swapped lines would still compile and would put one budget's text into another.
    EnvironmentFlags flags{
        Verb::Text("--display-name", "The environment's display name. \"\" removes it."),
        Verb::Number("--order", "The environment's place in the promotion order. Defaults to 1 on create.",
                     "a whole number"),
        Verb::Flag("--allow-secret-reveal", "Allow secret values to be revealed here."),
        Verb::Flag("--allow-latest",
                   "Allow deployments to follow the latest version in a production environment."),
        Verb::Flag("--start-offline", "Allow deployments to start while the platform is unreachable."),
        Verb::Text(
            "--offline-start-max-age",
            "How long a site runs or starts its deployments while the platform is unreachable, such as 24h "
            "or 7d."),
        Verb::Text("--events-bytes",
                   "Size limit for events (channel events, webhook receipts and transfer records)."),
        Verb::Text("--entity-events-bytes", "Size limit for entity events (entity puts and changes)."),
        Verb::Text("--runs-bytes", "Size limit for schedule runs (the record of each run of a schedule)."),
        Verb::Text("--entity-store-bytes", "Entity store size. Defaults to 512MiB on create."),
        Verb::Text("--dead-letter-bytes", "Size limit for dead letters."),
        Verb::Text("--idempotency-bytes", "Size limit for handled events."),
        Verb::Values("--trusted-certificates", "Trusted PEM file for deployments (may be repeated).",
                     Verb::Place::Path),
    };
    command.Add(flags.DisplayName);
    command.Add(flags.Order);
    command.Add(flags.AllowSecretReveal);
    command.Add(flags.AllowLatestVersion);
    command.Add(flags.StartOffline);
    command.Add(flags.OfflineStartMaxAge);
    command.Add(flags.EventsBytes);
    command.Add(flags.EntityEventsBytes);
    command.Add(flags.RunsBytes);
    command.Add(flags.EntityStoreBytes);
    command.Add(flags.DeadLetterBytes);
    command.Add(flags.IdempotencyBytes);
    command.Add(flags.TrustedCertificates);
    // The reason option isn't made here but comes from the shared options, so it isn't part of the
    // returned flags.
    command.Add(options.Common.Reason);
    return flags;
}

// The caller picks the name and aliases, so the same command can stand under env and under a
// generic verb.
std::shared_ptr<cmdline::Command> EnvironmentWrites::Create(
    TreeOptions& options, Shell& shell, cmdline::SymbolText name,
    std::initializer_list<cmdline::SymbolText> aliases) {
    auto command = Verb::Named(std::move(name), "Create an environment.", aliases);
    auto argument = Verb::Required("name", "Environment name.", Verb::Place::Name);
    command->Add(argument);
    auto production =
        Verb::Flag("--production", "Make this a production environment (can't be changed later).");
    command->Add(production);
    auto flags = Declare(options, *command);
    // The action runs after this method has returned, so it captures the option handles by value;
    // references to these locals would dangle.
    return CommandActions::OnServer(
        command, options, shell,
        [argument, production, flags](Session& call, const cmdline::ParseResult& parse) {
            return CreateEnvironment(call, parse, parse.GetValue(*argument), flags, *production);
        });
}

// Unlike Create, it also takes the shared --yes, as only a change of a stored environment can lead
// to a question.
std::shared_ptr<cmdline::Command> EnvironmentWrites::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named(
        "set", "Change the protection, budgets, certificates or launch defaults of an environment.");
    auto argument = Verb::Required("name", "The environment.", Verb::Place::Name);
    command->Add(argument);
    auto noCertificates =
        Verb::Flag("--no-trusted-certificates", "Remove the environment's trusted certificates.");
    command->Add(noCertificates);
    command->Add(options.Common.Yes);
    auto flags = Declare(options, *command);
    auto launch = LaunchDefaultsFlags::ForEnvironment(*command);
    return CommandActions::OnServer(
        command, options, shell,
        [argument, noCertificates, flags, launch](Session& call, const cmdline::ParseResult& parse) {
            return SetEnvironment(call, parse, parse.GetValue(*argument), flags, launch, *noCertificates);
        });
}

// Works out all six sizes: the given flag, else the stored number, else the starting value. It
// returns false with error set at the first flag that can't be used, and budgets is then left as
// it was. A null storedSpec means there is nothing stored.
bool EnvironmentWrites::TryBudgets(const cmdline::ParseResult& parse, const EnvironmentFlags& flags,
                                   const json::Value* storedSpec, Budgets& budgets,
                                   std::optional<CliError>& error) {
    const json::Value* stored = EnvironmentWrites::ObjectOf(storedSpec, "budgets");
    const auto start = [stored](std::string_view member) {
        return JsonRows::Number(stored, member).value_or(0);
    };
    std::int64_t events = start("eventsBytes");
    std::int64_t entityEvents = start("entityEventsBytes");
    std::int64_t runs = start("runsBytes");
    std::int64_t entityStore = JsonRows::Number(stored, "entityStoreBytes").value_or(kEntityStoreBytes);
    std::int64_t deadLetters = start("deadLetterBytes");
    std::int64_t idempotency = start("idempotencyBytes");

    // Pairs each flag with the variable it overwrites, so one loop reads and checks them all.
    const std::pair<const Verb::TextOption*, std::int64_t*> sizes[] = {
        {flags.EventsBytes.get(), &events},
        {flags.EntityEventsBytes.get(), &entityEvents},
        {flags.RunsBytes.get(), &runs},
        {flags.EntityStoreBytes.get(), &entityStore},
        {flags.DeadLetterBytes.get(), &deadLetters},
        {flags.IdempotencyBytes.get(), &idempotency},
    };
    error.reset();
    for (const auto& [option, value] : sizes) {
        const auto given = CommonOptions::Read(parse, *option);
        if (!given) continue;
        // The size is written straight over the starting value: "512MiB" puts 536870912 in place
        // of the stored number.
        if (!contracts::SizeGrammar::TryRead(*given, *value)) {
            error = CliError(ExitCodes::kUsage, contracts::SizeGrammar::FlagRefusal(*given, option->Name()));
            return false;
        }
        // Only the entity store has to be above zero. A 0 for events, for example, passes, and
        // LoweringRefused reads it as the default for the stream's replicas.
        if (option == flags.EntityStoreBytes.get() && *value <= 0) {
            error = CliError(ExitCodes::kUsage,
                             "--entity-store-bytes must be a size above zero, such as 512MiB.");
            return false;
        }
    }
    // A runs budget is sent only when the flag was given or a size above zero is stored. Without
    // the flag, a stored 0 and a missing member both become none, which spares the release request
    // in WithoutLaterBudgets; a typed 0 stays 0.
    const bool runsGiven = CommonOptions::Read(parse, *flags.RunsBytes).has_value();
    budgets = Budgets{events,      entityEvents,
                      entityStore, deadLetters,
                      idempotency, runsGiven || runs > 0 ? std::optional<std::int64_t>(runs) : std::nullopt,
                      std::nullopt};
    return true;
}

// Fits the budgets to the hub's release. Callers must look at Error before using the budgets,
// since these come back in every case; Note is set only when a budget was dropped.
EnvironmentWrites::SentBudgets EnvironmentWrites::WithoutLaterBudgets(Session& session,
                                                                      const cmdline::ParseResult& parse,
                                                                      const EnvironmentFlags& flags,
                                                                      Budgets budgets) {
    const bool runsGiven = CommonOptions::Read(parse, *flags.RunsBytes).has_value();
    // No runs budget is to be sent, so the release doesn't matter and no request is made.
    if (!runsGiven && !budgets.runsBytes) return {std::move(budgets), std::nullopt, std::nullopt};
    auto hub = session.ReadHubRelease();
    if (hub.Error) return {std::move(budgets), std::nullopt, std::move(hub.Error)};
    // 2026.2.2 itself already counts as having the budget. A hub whose release isn't known falls
    // through and is treated as an earlier one.
    if (hub.Release && kRunsBudget <= *hub.Release) return {std::move(budgets), std::nullopt, std::nullopt};
    // A budget the user typed is refused, not dropped quietly; one that merely came from the
    // stored spec is dropped below with a note, so other changes can still be saved.
    if (runsGiven) {
        return {
            std::move(budgets), std::nullopt,
            CliError(
                ExitCodes::kUsage,
                "The schedule runs budget can't be set: this installation runs a release before 2026.2.2.",
                std::vector<std::string>{"Upgrade Duvran to set it."})};
    }
    budgets.runsBytes.reset();
    return {std::move(budgets),
            "This installation runs " +
                (hub.Version ? *hub.Version : std::string("a release before 2026.2.2")) +
                ", which has no schedule runs budget, so the environment will be saved without it.",
            std::nullopt};
}

// False means the text isn't a duration and error says so. True with an empty age means there was
// no limit to read, so callers test age itself and not just the result.
bool EnvironmentWrites::TryWrittenOfflineStartMaxAge(const cmdline::ParseResult& parse,
                                                     const EnvironmentFlags& flags, std::optional<Ticks>& age,
                                                     std::optional<CliError>& error) {
    age.reset();
    error.reset();
    const auto given = CommonOptions::Read(parse, *flags.OfflineStartMaxAge);
    if (!given || given->empty()) return true;
    age = Durations::Parse(*given);
    if (age) return true;
    error = CliError(ExitCodes::kUsage, Durations::Refusal(*given, "--offline-start-max-age"));
    return false;
}

// Gives none both when there are no launch defaults and when the stored ones can't be read, so a
// caller can't tell the two apart. Only JSON errors are caught; others pass through.
std::optional<contracts::LaunchDefaults> EnvironmentWrites::StoredLaunchDefaults(
    const json::Value& storedSpec) {
    const json::Value* launch = EnvironmentWrites::ObjectOf(&storedSpec, "launchDefaults");
    if (launch == nullptr) return std::nullopt;
    try {
        return DuvranJson::Read<contracts::LaunchDefaults>(*launch, DuvranJson::Lenient);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// None when no path was given, which SetEnvironment takes as keeping the stored list. Otherwise it
// holds one text per path in the order given, and the first file that can't be used ends the
// command by an exception.
std::optional<std::vector<std::optional<std::string>>> EnvironmentWrites::Certificates(
    const Shell& shell, const std::vector<std::string>& paths) {
    if (paths.empty()) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const std::string& path : paths) {
        // Read as every certificate file is: a regular file of at most 1 MiB that holds its block.
        auto text = CertificateFiles::ReadHolding(path, shell.CurrentDirectory,
                                                  CertificateFiles::Content::Certificate,
                                                  "Certificate file '" + path + "'");
        if (auto* refusal = std::get_if<CliError>(&text)) throw CliException(std::move(*refusal));
        texts.push_back(std::get<std::string>(std::move(text)));
    }
    return contracts::Elements(std::move(texts));
}

// Lists the deployments a certificate change would restart and asks before going on. An empty Stop
// lets the caller continue; a stopped one carries the exit code to return.
Confirmation::Stop EnvironmentWrites::RestartRefused(Session& session, std::string_view name,
                                                     bool certificatesChange, bool yes) {
    if (!certificatesChange) return {};
    std::optional<ApiResponse> refused;
    auto rows = Pages::ReadAll<contracts::Document<contracts::DeploymentSpec>>(
        session.HubClient, Routes::EnvironmentDeployments(name),
        [&refused](const ApiResponse& reply) { refused = reply; }, *session.Wait, session.Shell.Stop());
    std::vector<std::string> started;
    while (auto row = rows.Next()) {
        // Goes by the desired state and not by what is running: a deployment meant to be stopped,
        // or one without a spec, isn't named.
        if (!row->spec || row->spec->state != contracts::DesiredState::started) continue;
        std::string shown = row->id.value_or("");
        // Ids are shown with slashes, so "sales.orders" is printed as "sales/orders".
        std::replace(shown.begin(), shown.end(), '.', '/');
        started.push_back(std::move(shown));
    }
    // The reader reports a refusal through the callback while the rows are being read, so it is
    // checked after the loop and before the list is used. Otherwise a failed read could pass for
    // an environment with nothing to restart.
    if (refused) return {true, session.Fail(*refused)};
    console::TextWriter& lines = session.Lines();
    if (started.empty()) {
        lines.WriteLine(
            TerminalText::Visible("No deployments to restart in environment '" + std::string(name) + "'."));
        return {};
    }
    lines.WriteLine(TerminalText::Visible("Saving restarts these deployments in environment '" +
                                          std::string(name) + "': " + Cells::Joined(started) + "."));
    return Confirmation::Stopped(session.Shell,
                                 Confirmation::Asked(session.Shell, {}, "Save and restart them?", yes));
}

// Asks before a lower budget deletes stored data. It works in two steps: MayLower picks the
// budgets that could fall without any request, and only then are the streams read to compare real
// limits and sizes. All the losses are shown together under a single question.
Confirmation::Stop EnvironmentWrites::LoweringRefused(Session& session, std::string_view name,
                                                      const json::Value* storedBudgets,
                                                      const Budgets& budgets, bool yes) {
    std::vector<const StreamBudget*> candidates;
    for (const StreamBudget& budget : kStreamBudgets) {
        const auto value = budget.Of(budgets);
        // A budget without a value isn't sent, so there is nothing to compare; that includes a
        // runs budget dropped by WithoutLaterBudgets.
        if (value && EnvironmentWrites::MayLower(storedBudgets, budget.Member, *value))
            candidates.push_back(&budget);
    }
    if (candidates.empty()) return {};

    std::optional<ApiResponse> refused;
    auto rows = Pages::ReadAll<StreamState>(
        session.HubClient, Routes::Streams(name), [&refused](const ApiResponse& reply) { refused = reply; },
        *session.Wait, session.Shell.Stop());
    std::vector<StreamState> streams;
    while (auto row = rows.Next()) streams.push_back(std::move(*row));
    if (refused) return {true, session.Fail(*refused)};

    std::vector<std::string> consequences;
    for (const StreamBudget* budget : candidates) {
        // A budget whose stream isn't in the hub's list has no known contents, so it is passed
        // over.
        const StreamState* row = Row(streams, budget->Stream);
        if (row == nullptr) continue;
        const std::int64_t value = *budget->Of(budgets);
        // A new value of 0 or less becomes the default for this stream's replicas, so both sides
        // of the comparison are real byte counts.
        const std::int64_t limit = value > 0 ? value : budget->Default(row->replicas);
        // A stored budget of 0 or less is the default for the stream's replicas, so that is its limit.
        const auto stored = JsonRows::Number(storedBudgets, budget->Member);
        // With no stored budget, the limit the stream reports is the one being lowered.
        const std::int64_t current = !stored       ? row->maxBytes
                                     : *stored > 0 ? *stored
                                                   : budget->Default(row->replicas);
        // Data is lost only when the new limit is below both the old limit and what the stream
        // holds. Going from 10 GiB to 2 GiB with 5 GiB held asks, as 2 is below both; with 1 GiB
        // held it doesn't. Equal values delete nothing.
        if (limit >= current || limit >= row->bytes) continue;
        consequences.push_back("Environment '" + std::string(name) + "' has " +
                               ByteSizes::Of(static_cast<double>(row->bytes)) + " of " +
                               std::string(budget->Word) + ", so lowering the budget to " +
                               ByteSizes::Of(static_cast<double>(limit)) + " deletes the oldest " +
                               std::string(budget->Word) + " at once.");
    }
    if (consequences.empty()) return {};
    console::TextWriter& lines = session.Lines();
    for (const std::string& consequence : consequences) lines.WriteLine(TerminalText::Visible(consequence));
    return Confirmation::Stopped(session.Shell,
                                 Confirmation::Asked(session.Shell, {}, "Lower and delete them?", yes));
}

// A first sieve that needs no request. It answers true whenever the limits can't be compared
// without the replicas, so a true answer is only a maybe, while false rules the budget out.
bool EnvironmentWrites::MayLower(const json::Value* storedBudgets, std::string_view member,
                                 std::int64_t value) {
    const auto stored = JsonRows::Number(storedBudgets, member);
    if (!stored) return true;
    // Going to the default may lower a stored size, but from default to default nothing changes:
    // stored 0 and new 0 give false.
    if (value <= 0) return *stored > 0;
    // A stored default may stand above the value given; the stream's replicas tell.
    return *stored <= 0 || value < *stored;
}

// Shows the server and the environment, marked as named by the argument. Both actions call it
// before any question or write, so the user sees what is about to be changed.
void EnvironmentWrites::PrintTarget(const Session& session, std::string_view name) {
    TargetLine::Print(
        session, TargetLine::Compose(session.Server(), std::nullopt, Sourced{std::string(name), "argument"},
                                     std::nullopt, std::nullopt));
}

// Accepts null and gives null for a missing member or one that isn't an object, so lookups can
// follow one another without checks between them. The result points into node and is valid only as
// long as node is.
const json::Value* EnvironmentWrites::ObjectOf(const json::Value* node, std::string_view member) {
    if (node == nullptr || !node->IsObject()) return nullptr;
    const json::Value* found = node->AsObject().Find(member);
    return found != nullptr && found->IsObject() ? found : nullptr;
}

// Gives the first row with that stream name, or null. The pointer leads into the caller's rows, so
// they must stay alive and unchanged while it is used.
const StreamState* EnvironmentWrites::Row(std::span<const StreamState> rows, std::string_view stream) {
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [stream](const StreamState& row) { return row.stream == stream; });
    return found == rows.end() ? nullptr : &*found;
}

}  // namespace duvran::cli
