// The settings table with its caller line and warnings, the settings an older hub lacks, and the
// telemetry retention a `settings set` merges and previews.
#include <utility>

#include "cli/administration/SettingsCommands.h"
#include "cli/base/Durations.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/kit/LaunchDefaultsFlags.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/ByteSizes.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"
#include "contracts/json/DuvranJson.h"

namespace duvran::cli {

namespace {

using contracts::SettingsSpec;
using contracts::TelemetryRetention;

// One tick is 100 nanoseconds, so a day is 864,000,000,000 ticks. The first factor is 64 bits wide
// so that the product is too; it doesn't fit in 32 bits.
constexpr std::int64_t kTicksPerDay = std::int64_t{24} * 3600 * 10'000'000;
constexpr std::int64_t kMostRetentionDays = 3650;

// Tests only the remainder: 36 hours leave half a day and fail, while zero passes. The range is
// left to RetentionOf.
bool WholeDays(Ticks value) {
    return value.count() % kTicksPerDay == 0;
}

// A retention option's days, 1 to 3650 whole days; none for a text that isn't one.
std::optional<Ticks> RetentionOf(std::string_view text) {
    const auto value = Durations::Parse(text);
    // Whole days are checked before the division below, which would otherwise round 36 hours down
    // to 1 day and accept them. With both checks, 48 hours pass as 2 days and 3651 days are
    // refused.
    if (!value || !WholeDays(*value)) return std::nullopt;
    const std::int64_t days = value->count() / kTicksPerDay;
    if (days < 1 || days > kMostRetentionDays) return std::nullopt;
    return value;
}

// "a", "a or b", "a, b or c".
std::string Alternatives(const std::vector<std::string>& labels) {
    // Needs at least one label, as front, back and size() - 1 have no meaning for an empty list;
    // the caller returns before this when nothing was dropped. Two labels skip the commas, because
    // the joined part then holds a single one.
    if (labels.size() == 1) return labels.front();
    return Cells::Joined(std::span(labels.data(), labels.size() - 1)) + " or " + labels.back();
}

}  // namespace

// Looks only at the command line, so it needs no hub. It reports the first bad option in the order
// logs, metrics, traces, and an empty text counts as not given.
std::optional<CliError> SettingsCommands::RetentionRefusal(const cmdline::ParseResult& parse,
                                                           const RetentionFlags& flags) {
    for (const Verb::TextOption* option : {flags.Logs.get(), flags.Metrics.get(), flags.Traces.get()}) {
        const auto text = CommonOptions::Read(parse, *option);
        if (!text || text->empty() || RetentionOf(*text)) continue;
        return CliError(ExitCodes::kUsage, "'" + *text + "' isn't a retention: write " +
                                               std::string(option->Name()) +
                                               " as whole days from 1d to 3650d, such as 30d.");
    }
    return std::nullopt;
}

// Gives the retention to save: the options given, laid over the settings' own values or, where the
// settings hold none, over those the hub reports. With logs 30d and metrics 90d stored, a traces
// option of 7d gives 30d, 90d and 7d.
SettingsCommands::RetentionResult SettingsCommands::TelemetryRetention(Session& session,
                                                                       const SettingsSpec& spec,
                                                                       const RetentionFlags& flags) {
    // Pairs each option with the member it sets. The index ties this list to the array of given
    // values, so both loops must run over it in the same order.
    const std::pair<const Verb::TextOption*, std::optional<Ticks> TelemetryRetention::*> options[] = {
        {flags.Logs.get(), &TelemetryRetention::logs},
        {flags.Metrics.get(), &TelemetryRetention::metrics},
        {flags.Traces.get(), &TelemetryRetention::traces},
    };
    // Refusing first saves a request for a mistyped value, and it means that RetentionOf below has
    // a value for each text that isn't empty.
    if (auto refusal = RetentionRefusal(session.Parse, flags)) return {std::nullopt, {}, std::move(refusal)};
    std::optional<Ticks> given[3];
    bool any = false;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto text = CommonOptions::Read(session.Parse, *options[i].first);
        if (!text || text->empty()) continue;
        given[i] = RetentionOf(*text);
        any = true;
    }
    // With no option given, the settings' value goes back untouched. If it is absent it stays
    // absent, so a change to something else doesn't write a retention into the settings.
    if (!any) return {spec.telemetryRetention, {}, std::nullopt};

    contracts::TelemetryRetention merged;
    if (spec.telemetryRetention) {
        merged = *spec.telemetryRetention;
    } else {
        // The result is a whole retention, so the parts not named need a value from somewhere:
        // they are read from the hub here. If that fails, no value is returned, only the error.
        const ApiResponse reply = session.HubClient.Get(Routes::kTelemetryRetention, session.Shell.Stop());
        if (!reply.Ok()) return {std::nullopt, {}, session.Failure(reply)};
        merged = DuvranClient::Read<contracts::TelemetryRetention>(reply.Body);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (given[i]) merged.*(options[i].second) = given[i];
    }
    return {std::move(merged), {}, std::nullopt};
}

// Adds a preview to TelemetryRetention: the hub is asked with a GET what the merged retention
// would erase, and its lines are collected for the caller to show.
SettingsCommands::RetentionResult SettingsCommands::RetentionChange(Session& session,
                                                                    const SettingsSpec& spec,
                                                                    const RetentionFlags& flags) {
    RetentionResult retention = TelemetryRetention(session, spec, flags);
    // The same test as in TelemetryRetention: an option with an empty text isn't given.
    const auto named = [&session](const Verb::TextOption& option) {
        const auto text = CommonOptions::Read(session.Parse, option);
        return text && !text->empty();
    };
    // Without an option given there is no change to preview, so no request is sent. An error is
    // handed on as it came.
    if (retention.Error || !retention.Value ||
        !(named(*flags.Logs) || named(*flags.Metrics) || named(*flags.Traces))) {
        return retention;
    }
    const auto part = [](std::optional<Ticks> value) -> std::optional<std::string> {
        // A part whose text is empty is passed as no value, not as an empty one.
        std::string text = RetentionText(value);
        if (text.empty()) return std::nullopt;
        return text;
    };
    const auto logs = part(retention.Value->logs);
    const auto metrics = part(retention.Value->metrics);
    const auto traces = part(retention.Value->traces);
    const ApiResponse reply =
        session.HubClient.Get(Routes::TelemetryRetentionErasure(logs, metrics, traces), session.Shell.Stop());
    if (!reply.Ok()) {
        // The merged value stays in the result beside the error, so a caller must test Error
        // before it uses Value.
        retention.Error = session.Failure(reply);
        return retention;
    }
    const auto erasure = DuvranClient::Read<contracts::TelemetryErasure>(reply.Body);
    if (erasure.stores) {
        for (const auto& store : *erasure.stores) {
            // Stores without a line are left out, so an empty Erasure means there is nothing to
            // tell.
            if (store && store->line) retention.Erasure.push_back(*store->line);
        }
    }
    return retention;
}

// Whole days are written as days, so 720 hours read "30d". Another length, such as 36 hours, and a
// missing value go to Durations::Write.
std::string SettingsCommands::RetentionText(std::optional<Ticks> value) {
    if (value && WholeDays(*value)) return DaysText(*value);
    return Durations::Write(value);
}

// The division drops a remainder, and 36 hours would read "1d". RetentionText therefore tests
// WholeDays before it calls this.
std::string SettingsCommands::DaysText(Ticks duration) {
    return std::to_string(duration.count() / kTicksPerDay) + "d";
}

// The warning goes with a list of what is erased; with no such lines there is nothing to warn
// about.
std::vector<std::string> SettingsCommands::Undone(const std::vector<std::string>& erasureLines) {
    if (erasureLines.empty()) return {};
    return {"You can't undo this."};
}

// Most settings keep their row when they aren't set, either empty or with words for what applies
// then, so a reader sees that the setting exists. These words are literals here and aren't read
// from the hub: change them along with the defaults they state.
void SettingsCommands::Write(console::TextWriter& writer, const SettingsSpec& spec, bool noHeaders) {
    Table table({"setting", "value"});
    const auto text = [](const std::optional<std::string>& value) { return value.value_or(""); };
    // An empty value stands in for missing launch defaults, so the two rows below need no test of
    // their own.
    const auto launch = spec.launchDefaults.value_or(contracts::LaunchDefaults{});
    table.Add({"publicBaseUrl", text(spec.publicBaseUrl)});
    table.Add({"localAccounts", text(spec.localAccounts)});
    table.Add({"installationId", text(spec.installationId)});
    table.Add({"signingKid", text(spec.signingKid)});
    table.Add({"bundleRetention", Retention(spec.bundleRetention)});
    table.Add({"defaultCamelVersion", text(spec.defaultCamelVersion)});
    table.Add({"launchDefaults.properties", LaunchDefaultsFlags::PropertiesText(launch.properties)});
    table.Add({"launchDefaults.jvmOptions", LaunchDefaultsFlags::OptionsText(launch.jvmOptions)});
    table.Add({"backupEvery", spec.backupEvery ? Durations::Write(spec.backupEvery)
                                               : "24h on one server, 6h on several (the default)"});
    table.Add({"backupKeep", spec.backupKeep ? std::to_string(*spec.backupKeep) : "7 (the default)"});
    table.Add({"backupCopyTo",
               spec.backupCopyTo ? *spec.backupCopyTo : "none (archives stay on the server that took them)"});
    table.Add({"twoFactorRequired", spec.twoFactorRequired ? "true" : "false"});
    // An empty list restricts nothing, the same as a missing one, so both read "every address".
    table.Add({"allowedNetworks", spec.allowedNetworks && !spec.allowedNetworks->empty()
                                      ? Cells::Joined(contracts::TextsOf(spec.allowedNetworks))
                                      : "every address"});
    table.Add({"telemetryBatchMaxBytes",
               spec.telemetryBatchMaxBytes ? ByteSizes::Of(static_cast<double>(*spec.telemetryBatchMaxBytes))
                                           : "8 MiB (the default)"});
    table.Add({"buildHeap", spec.buildHeap ? *spec.buildHeap : "256m (the default)"});
    table.Add({"allowBuildsWithoutNetworkLimit",
               spec.allowBuildsWithoutNetworkLimit.value_or(false) ? "true" : "false"});
    // Unlike the settings above, these rows are left out when no retention is set, as no default
    // is stated for them here.
    if (spec.telemetryRetention) {
        table.Add({"telemetryRetention.logs", RetentionText(spec.telemetryRetention->logs)});
        table.Add({"telemetryRetention.metrics", RetentionText(spec.telemetryRetention->metrics)});
        table.Add({"telemetryRetention.traces", RetentionText(spec.telemetryRetention->traces)});
    }
    writer.Write(table.Compose(noHeaders, false));
}

// Keeping 5 versions with no age limit reads "keep 5 versions"; an age limit adds ", at most ...
// old". No retention gives an empty cell.
std::string SettingsCommands::Retention(const std::optional<contracts::BundleRetention>& retention) {
    if (!retention) return "";
    std::string text = "keep " + std::to_string(retention->keepVersions) + " versions";
    if (retention->maxAge) text += ", at most " + Durations::Write(retention->maxAge) + " old";
    return text;
}

void SettingsCommands::WriteCallerLine(console::TextWriter& writer,
                                       const std::optional<contracts::SettingsStatus>& status) {
    if (status && status->callerLine && !status->callerLine->empty()) {
        writer.WriteLine(TerminalText::Visible(*status->callerLine));
    }
}

// A caller that has written some warnings already passes them as shown, and a warning with exactly
// the same text isn't repeated. A null pointer means none was shown, so each is written.
void SettingsCommands::WriteWarnings(console::TextWriter& writer,
                                     const std::optional<contracts::SettingsStatus>& status,
                                     const std::vector<std::string>* shown) {
    if (!status || !status->warnings) return;
    // A null warning has nothing to say, so it takes no line.
    for (const std::string& warning : contracts::Present(*status->warnings)) {
        if (shown && std::find(shown->begin(), shown->end(), warning) != shown->end()) continue;
        writer.WriteLine(TerminalText::Visible(warning));
    }
}

// An option holds either a Flag or a Text, and Text must be set when Flag isn't. For a flag, being
// on the command line is what counts, so an explicit false is given too; an empty text isn't.
bool SettingsCommands::Given(const cmdline::ParseResult& parse, const LaterOption& option) {
    if (option.Flag) return CommonOptions::ReadFlag(parse, *option.Flag).has_value();
    const auto text = CommonOptions::Read(parse, *option.Text);
    return text && !text->empty();
}

// One row for each setting that older hubs lack: its label, the first release that has it, how to
// clear it and whether this spec holds it. A setting without a row here is sent to older hubs
// unchanged. Held is taken from the spec passed in, while the clearing works on whichever spec it
// is handed.
std::vector<SettingsCommands::LaterMember> SettingsCommands::LaterMembers(const SettingsSpec& spec) {
    return {
        {"telemetry retention", SettingsCommands::kFirstLater, [](SettingsSpec& s) { s.telemetryRetention.reset(); },
         spec.telemetryRetention.has_value()},
        {"build heap", SettingsCommands::kFirstLater, [](SettingsSpec& s) { s.buildHeap.reset(); }, spec.buildHeap.has_value()},
        {"telemetry batch size", SettingsCommands::kFirstLater, [](SettingsSpec& s) { s.telemetryBatchMaxBytes.reset(); },
         spec.telemetryBatchMaxBytes.has_value()},
        {"builds without a network limit", HubRelease{2026, 2, 3},
         [](SettingsSpec& s) { s.allowBuildsWithoutNetworkLimit.reset(); },
         spec.allowBuildsWithoutNetworkLimit.has_value()},
    };
}

// Treats two cases differently when the hub is too old: a setting asked for on this command line
// is refused with an error, while one the spec merely holds is dropped and named in a note. The
// result carries the spec to send, the note and the error.
SettingsCommands::WithoutLater SettingsCommands::WithoutLaterSettings(
    Session& session, const SettingsSpec& spec, const std::vector<LaterOption>& laterOptions) {
    std::vector<const LaterOption*> given;
    for (const LaterOption& option : laterOptions) {
        if (Given(session.Parse, option)) given.push_back(&option);
    }
    std::vector<LaterMember> held;
    for (LaterMember& member : LaterMembers(spec)) {
        if (member.Held) held.push_back(member);
    }
    // With no such setting involved, the hub's release doesn't matter and the request for it is
    // saved.
    if (given.empty() && held.empty()) return {spec, std::nullopt, std::nullopt};

    const Session::HubReleaseReply hub = session.ReadHubRelease();
    if (hub.Error) return {spec, std::nullopt, hub.Error};
    // A hub whose release can't be told counts as too old. The comparison is strict, so a hub on
    // the very release that brought the setting has it.
    const auto tooNew = [&hub](const HubRelease& release) { return !hub.Release || *hub.Release < release; };
    // The options given are judged before anything is dropped, so that a setting someone asked for
    // isn't left out with only a note.
    for (const LaterOption* option : given) {
        if (!tooNew(option->Release)) continue;
        return {
            spec, std::nullopt,
            CliError(ExitCodes::kUsage,
                     std::string(option->Label) + " can't be set: this installation runs a release before " +
                         HubReleases::Text(option->Release) + ".",
                     std::vector<std::string>{"Upgrade Duvran to set it."})};
    }
    // The clearing works on a copy; the caller's spec keeps its values.
    SettingsSpec kept = spec;
    std::vector<std::string> dropped;
    for (const LaterMember& member : held) {
        if (!tooNew(member.Release)) continue;
        member.Without(kept);
        dropped.emplace_back(member.Label);
    }
    if (dropped.empty()) return {spec, std::nullopt, std::nullopt};
    // Names the hub's own version when it is known. Otherwise the first release with any of the
    // later settings is the best bound to state.
    const std::string release =
        hub.Release && hub.Version ? *hub.Version : "a release before " + HubReleases::Text(SettingsCommands::kFirstLater);
    // With one label the note ends "so it won't be saved", with several "so these won't be saved".
    return {std::move(kept),
            "This installation runs " + release + ", which has no setting for " + Alternatives(dropped) +
                ", so " + (dropped.size() == 1 ? "it" : "these") + " won't be saved.",
            std::nullopt};
}

}  // namespace duvran::cli
