/*
 * Builds the commands that show and change the installation's settings. A change reads the stored
 * record, lays the given flags over it, shows the result, asks, and writes the whole record back.
 * The Try functions take a starting record and return either a merged value or an error; they run
 * twice, first on empty settings to refuse bad words before the settings are requested, then on
 * the stored ones to make the real values. Hub certificates travel separately: they follow a
 * successful settings write, or go alone when no other setting was named.
 */
#include "cli/administration/SettingsCommands.h"

#include <stdexcept>
#include <utility>

#include "cli/base/Durations.h"
#include "cli/base/TerminalText.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/kit/LaunchDefaultsFlags.h"
#include "cli/kit/StoredRecord.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/Confirmation.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/DocumentStatus.h"
#include "contracts/grammars/SizeGrammar.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/Parser.h"
#include "platform/json/Writer.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::SettingsSpec;
using contracts::SettingsStatus;

// The release paired with the option for builds without a network limit in Later; the other
// entries there carry kFirstLater.
constexpr HubRelease kNetworkLimit{2026, 2, 3};

// The options of `settings set`, shared by the command and its action.
struct SetFlags {
    // The members are shared pointers so that the copy captured by the action in Set points to the
    // same option objects that were added to the command; the parse result is asked about those
    // very objects.
    std::shared_ptr<Verb::TextOption> PublicBaseUrl;
    std::shared_ptr<Verb::TextOption> LocalAccounts;
    std::shared_ptr<Verb::NumberOption> BundleKeepVersions;
    std::shared_ptr<Verb::TextOption> BundleMaxAge;
    std::shared_ptr<Verb::FlagOption> NoBundleMaxAge;
    std::shared_ptr<Verb::TextOption> DefaultCamelVersion;
    std::shared_ptr<Verb::TextOption> BackupEvery;
    std::shared_ptr<Verb::NumberOption> BackupKeep;
    std::shared_ptr<Verb::TextOption> BackupCopyTo;
    std::shared_ptr<Verb::FlagOption> NoBackupCopy;
    std::shared_ptr<Verb::FlagOption> TwoFactorRequired;
    std::shared_ptr<Verb::FlagOption> AllowBuildsWithoutNetworkLimit;
    std::shared_ptr<Verb::TextOption> AllowedNetworks;
    std::shared_ptr<Verb::FlagOption> NoAllowedNetworks;
    std::shared_ptr<Verb::TextOption> TelemetryBatchMaxBytes;
    std::shared_ptr<Verb::TextOption> BuildHeap;
    SettingsCommands::RetentionFlags Retention;
    std::shared_ptr<Verb::TextsOption> HubCertificate;
    std::shared_ptr<Verb::TextsOption> RemoveHubCertificate;
    // Filled last in Set, by a call that is given the command, and not through the list the other
    // options are added from.
    LaunchDefaultsFlags Launch;

    // Every option but the two certificate ones, present on the line even with an empty value.
    bool AnyGiven(const cmdline::ParseResult& parse) const {
        // A new settings option must be listed here as well. Left out, it would be ignored without
        // a word when given beside a certificate option, because ChangeSettings would take the
        // path that handles certificates alone.
        const cmdline::OptionBase* options[] = {
            PublicBaseUrl.get(),    LocalAccounts.get(),     BundleKeepVersions.get(),
            BundleMaxAge.get(),     NoBundleMaxAge.get(),    DefaultCamelVersion.get(),
            BackupEvery.get(),      BackupKeep.get(),        BackupCopyTo.get(),
            NoBackupCopy.get(),     TwoFactorRequired.get(), AllowBuildsWithoutNetworkLimit.get(),
            AllowedNetworks.get(),  NoAllowedNetworks.get(), TelemetryBatchMaxBytes.get(),
            BuildHeap.get(),        Retention.Logs.get(),    Retention.Metrics.get(),
            Retention.Traces.get(), Launch.Properties.get(), Launch.JvmOptions.get(),
            Launch.None.get(),
        };
        for (const cmdline::OptionBase* option : options) {
            // Asks whether the option is on the line and not what it holds, so a flag given as
            // false counts too.
            if (parse.Find(*option) != nullptr) return true;
        }
        return false;
    }

    // Pairs options with the hub release they need, for WithoutLaterSettings. An entry fills
    // either the text option or the flag and leaves the other null.
    std::vector<SettingsCommands::LaterOption> Later() const {
        return {
            {TelemetryBatchMaxBytes.get(), nullptr, "Telemetry batch size", SettingsCommands::kFirstLater},
            {BuildHeap.get(), nullptr, "Build heap", SettingsCommands::kFirstLater},
            {Retention.Logs.get(), nullptr, "Telemetry retention", SettingsCommands::kFirstLater},
            {Retention.Metrics.get(), nullptr, "Telemetry retention", SettingsCommands::kFirstLater},
            {Retention.Traces.get(), nullptr, "Telemetry retention", SettingsCommands::kFirstLater},
            {nullptr, AllowBuildsWithoutNetworkLimit.get(), "Builds without a network limit", kNetworkLimit},
        };
    }
};

// None means that the setting stays as stored; the callers rely on this to leave unnamed settings
// alone.
std::optional<std::string> NonEmpty(const cmdline::ParseResult& parse, const Verb::TextOption& option) {
    return CommonOptions::ReadGiven(parse, option);
}

// The body of the settings write: the new settings whole, members this client doesn't know
// included, so that a change loses nothing. The retention goes in whole days as the hub words it,
// and the retention whose erasure was confirmed exactly as it was read.
std::string WriteBody(const SettingsSpec& next, const json::Value& storedSpec) {
    // The typed settings are written to JSON and parsed again so that single members can be
    // replaced in the tree before the final text is made.
    json::Value body = json::Parse(contracts::DuvranJson::Write(next, contracts::DuvranJson::Lenient));
    json::Value::Object& members = body.AsObject();
    if (json::Value* retention = members.Find("telemetryRetention");
        retention != nullptr && retention->IsObject() && next.telemetryRetention) {
        // The three durations are put back in the hub's own wording over what the general writer
        // made of them; a store without a value keeps what the writer produced.
        const std::pair<std::string_view, std::optional<Ticks>> stores[] = {
            {"logs", next.telemetryRetention->logs},
            {"metrics", next.telemetryRetention->metrics},
            {"traces", next.telemetryRetention->traces},
        };
        for (const auto& [name, value] : stores) {
            if (value)
                retention->AsObject().Set(std::string(name),
                                          json::Value::String(SettingsCommands::RetentionText(value)));
        }
    }
    // Taken from the raw JSON of the stored record, since a trip through the typed settings might
    // word it differently.
    const json::Value* confirmed =
        storedSpec.IsObject() ? storedSpec.AsObject().Find("telemetryErasureConfirmed") : nullptr;
    // Replaced only when both sides have the member: one that the new settings don't carry isn't
    // brought back from the stored ones.
    if (json::Value* written = members.Find("telemetryErasureConfirmed");
        written != nullptr && confirmed != nullptr) {
        *written = *confirmed;
    }
    return json::Write(body);
}

// Fetches the record once and either prints its JSON or lays it out in sections for the table. In
// the table format the later sections may take the session to look up more, so the settings
// themselves come first.
int ShowSettings(Session& session) {
    const ApiResponse reply = session.HubClient.Get(Routes::kSettings, session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    if (session.Invocation.Format != OutputFormat::Table) {
        // Checked before anything is printed, so that a reply that isn't an answer doesn't reach
        // the output.
        JsonRows::RequireAnswer(reply.Body);
        Records::Write(session.Shell.Out, SettingsCommands::Shown(reply.Body), session.Invocation.Format);
        return ExitCodes::kSuccess;
    }
    const auto document = DuvranClient::Read<contracts::Document<SettingsSpec>>(reply.Body);
    // A record without a spec is shown as default settings instead of failing.
    const SettingsSpec spec = document.spec.value_or(SettingsSpec{});
    const auto status = contracts::StatusAs<SettingsStatus>(document);
    console::TextWriter& out = session.Shell.Out;
    SettingsCommands::Write(out, spec, session.Invocation.NoHeaders);
    SettingsCommands::WriteCallerLine(out, status);
    // The null stands for the erasure lines, which only a change has.
    SettingsCommands::WriteWarnings(out, status, nullptr);
    SettingsCommands::WriteHubAddresses(session, status);
    SettingsCommands::WriteCertificates(session, spec.certificates, status);
    SettingsCommands::WriteTelemetryStores(session);
    SettingsCommands::WriteEntrances(session, spec);
    return ExitCodes::kSuccess;
}

// What the words alone refuse, in the order the settings are made: no stored settings are needed to
// find it, so it is refused before the first request.
std::optional<CliError> WordsRefusal(const cmdline::ParseResult& parse, const SetFlags& flags) {
    // Stands in for the stored settings. The merged results below are thrown away; this pass only
    // wants to know whether a Try function objects.
    const SettingsSpec none;
    std::optional<Ticks> maxAge;
    SettingsSpec next;
    std::optional<std::vector<std::optional<std::string>>> networks;
    std::optional<std::int64_t> batch;
    std::optional<CliError> error;
    // The checks run in the same order as in ChangeSettings, so with two bad values the same one
    // is reported by either pass. The first refusal ends the chain.
    if (!SettingsCommands::TryBundleMaxAge(parse, none, *flags.BundleMaxAge, *flags.NoBundleMaxAge, maxAge,
                                           error) ||
        !SettingsCommands::TryBackups(parse, none, *flags.BackupEvery, *flags.BackupKeep, *flags.BackupCopyTo,
                                      *flags.NoBackupCopy, next, error)) {
        return error;
    }
    // Checked between the backups and the networks because the launch defaults are applied at that
    // place in the real merge.
    if (auto refusal = LaunchDefaultsFlags::Refusal(flags.Launch, parse)) return refusal;
    if (!SettingsCommands::TryAllowedNetworks(parse, none, *flags.AllowedNetworks, *flags.NoAllowedNetworks,
                                              networks, error) ||
        !SettingsCommands::TryTelemetryBatch(parse, none, *flags.TelemetryBatchMaxBytes, batch, error)) {
        return error;
    }
    // Comes last, as the retention change does in ChangeSettings; none here means that the words
    // are fine.
    return SettingsCommands::RetentionRefusal(parse, flags.Retention);
}

// Everything that can be refused locally is refused first, then the stored settings are read,
// merged, shown and confirmed, and a single PUT writes them. The certificate changes run last and
// supply the exit code.
int ChangeSettings(Session& session, const SetFlags& flags) {
    const cmdline::ParseResult& parse = session.Parse;
    Shell& shell = session.Shell;
    // None and an empty list are kept apart: none means that the option wasn't on the line at all.
    const SettingsCommands::HubCertificateFlags certificates{
        parse.Find(*flags.HubCertificate) ? std::optional(CommonOptions::Read(parse, *flags.HubCertificate))
                                          : std::nullopt,
        parse.Find(*flags.RemoveHubCertificate)
            ? std::optional(CommonOptions::Read(parse, *flags.RemoveHubCertificate))
            : std::nullopt};
    // Every certificate file is read, and refused, before the settings are written.
    std::vector<SettingsCommands::Upload> uploads;
    if (std::optional<CliError> refused; !SettingsCommands::TryUploads(
            session, certificates.Upload.value_or(std::vector<std::string>{}), uploads, refused)) {
        return shell.Fail(*refused);
    }
    if (auto refused = WordsRefusal(parse, flags)) return shell.Fail(*refused);
    // With certificate options alone, the settings are neither read nor written, so nothing is
    // confirmed here and there is no settings reply to pass on.
    if (certificates.Any() && !flags.AnyGiven(parse)) {
        WriteEnd end(session);
        return SettingsCommands::HubCertificates(session, certificates, uploads, std::nullopt, end);
    }

    // The record is kept whole because three things are taken from it later: the typed document,
    // the raw spec for WriteBody and the headers of the write.
    const StoredRecord read = StoredRecord::Read(session, Routes::kSettings, RecordShape::Settings());
    if (read.Refusal()) return shell.Fail(*read.Refusal());
    const auto document = read.As<contracts::Document<SettingsSpec>>();
    const SettingsSpec stored = document.spec.value_or(SettingsSpec{});
    const auto status = contracts::StatusAs<SettingsStatus>(document);
    std::optional<std::string> adminAddress;
    if (status && status->hubAddresses) {
        // The first address with the admin UI role is used. WriteChange needs it when the public
        // address changes and falls back to the old public address if there is none.
        for (const auto& address : contracts::Present(*status->hubAddresses)) {
            if (address.role == "admin UI") {
                adminAddress = address.name;
                break;
            }
        }
    }

    // The merge starts from the settings this returns, while the stored ones stay untouched for
    // the comparison in WriteChange.
    auto later = SettingsCommands::WithoutLaterSettings(session, stored, flags.Later());
    if (later.Error) return shell.Fail(*later.Error);
    // A reference into later, which must therefore live until the merge is done.
    const SettingsSpec& spec = later.Settings;

    std::optional<Ticks> maxAge;
    SettingsSpec next;
    std::optional<contracts::LaunchDefaults> launchDefaults;
    std::optional<std::vector<std::optional<std::string>>> networks;
    std::optional<std::int64_t> batch;
    std::optional<CliError> error;
    // TryBackups overwrites the whole of next with the starting settings, so it has to run before
    // any other member is set. For that reason the other functions give their results in separate
    // locals, which are moved into next further down.
    if (!SettingsCommands::TryBundleMaxAge(parse, spec, *flags.BundleMaxAge, *flags.NoBundleMaxAge, maxAge,
                                           error) ||
        !SettingsCommands::TryBackups(parse, spec, *flags.BackupEvery, *flags.BackupKeep, *flags.BackupCopyTo,
                                      *flags.NoBackupCopy, next, error) ||
        !LaunchDefaultsFlags::TryApply(flags.Launch, parse, spec.launchDefaults, false, launchDefaults,
                                       error) ||
        !SettingsCommands::TryAllowedNetworks(parse, spec, *flags.AllowedNetworks, *flags.NoAllowedNetworks,
                                              networks, error) ||
        !SettingsCommands::TryTelemetryBatch(parse, spec, *flags.TelemetryBatchMaxBytes, batch, error)) {
        return shell.Fail(*error);
    }
    // Kept apart from the chain because it yields two things: the new retention, and the lines on
    // what would be erased. Those lines drive the question, the write route and the printed
    // change.
    auto retention = SettingsCommands::RetentionChange(session, spec, flags.Retention);
    if (retention.Error) return shell.Fail(*retention.Error);

    // Replaces a member only when its option was given, so the value copied from the starting
    // settings survives otherwise.
    const auto take = [&parse](const Verb::TextOption& option, std::optional<std::string>& member) {
        if (auto given = NonEmpty(parse, option)) member = std::move(given);
    };
    take(*flags.PublicBaseUrl, next.publicBaseUrl);
    take(*flags.LocalAccounts, next.localAccounts);
    take(*flags.DefaultCamelVersion, next.defaultCamelVersion);
    take(*flags.BuildHeap, next.buildHeap);
    contracts::BundleRetention bundle;
    // The retention is built anew, so both members must be filled. With 5 versions and 30 days
    // stored, --bundle-keep-versions 10 gives 10 versions and still 30 days. With no flag and
    // nothing stored, the count is 0.
    bundle.keepVersions = CommonOptions::Read(parse, *flags.BundleKeepVersions)
                              .value_or(spec.bundleRetention ? spec.bundleRetention->keepVersions : 0);
    bundle.maxAge = maxAge;
    next.bundleRetention = std::move(bundle);
    next.launchDefaults = std::move(launchDefaults);
    next.allowedNetworks = std::move(networks);
    next.telemetryBatchMaxBytes = batch;
    next.telemetryRetention = std::move(retention.Value);
    // The optional tells a flag that wasn't given from one given as false; a plain bool would
    // switch the setting off on every unrelated change.
    if (auto given = CommonOptions::ReadFlag(parse, *flags.TwoFactorRequired))
        next.twoFactorRequired = *given;
    if (auto given = CommonOptions::ReadFlag(parse, *flags.AllowBuildsWithoutNetworkLimit)) {
        next.allowBuildsWithoutNetworkLimit = *given;
    }

    TargetLine::Print(session, "Target: " + session.Server());
    if (later.Note) shell.Note(*later.Note);
    const bool dryRun = CommonOptions::Read(parse, *session.Options.Common.DryRun);
    const bool yes = CommonOptions::Read(parse, *session.Options.Common.Yes);
    // The change is shown before the write when the user must decide on it or asked for a dry run,
    // and otherwise after it succeeded. The same flag is tested again below, so it is printed once
    // either way.
    const bool showFirst = dryRun || Confirmation::WouldAsk(shell, yes);
    if (showFirst) SettingsCommands::WriteChange(session, stored, next, adminAddress, retention.Erasure);
    // Leaves before the question and the PUT, and so before the certificate changes as well; the
    // files and words have been checked by then.
    if (dryRun) {
        shell.Error.WriteLine("Nothing was written: dry run.");
        return ExitCodes::kSuccess;
    }
    // The retention that would erase data adds its consequences to the question; without any, the
    // question stands alone.
    const auto consequences = SettingsCommands::Undone(retention.Erasure);
    if (auto stop = Confirmation::Unless(shell, consequences, "Save these settings?", yes); stop.Stopped) {
        return stop.ExitCode;
    }

    // The route depends on whether data would be erased, which by now the user has been asked
    // about. The headers come from the record read above, the one that the body was merged from.
    const ApiResponse written = session.HubClient.Send(
        "PUT", Routes::SettingsWrite(!retention.Erasure.empty()),
        DuvranClient::Json(WriteBody(next, read.Spec())), read.Headers(session), shell.Stop());
    if (!written.Ok()) return session.Fail(written);
    // The answer is read as the settings in every format before anything is printed of the write:
    // the change and the line are made of what was sent, the warnings are the reply's, and the
    // certificate writes go on either way.
    WriteEnd end(session);
    end.Took([&] {
        Written::ReadAs(written.Body, contracts::RedactAs<contracts::Document<SettingsSpec>>);
        // An empty body still counts as a successful write: the change and the line are printed,
        // and only the warnings, which need the record, are skipped.
        const bool answered = !text::Trim(written.Body).empty();
        // The warnings are the settings' own: an answer of another record tells none of them.
        if (answered && !RecordShape::Settings().Read(written.Body))
            Written::Unreadable("isn't the settings");
        // The other half of the rule on showFirst: without a question, the change is printed only
        // now that it has been accepted.
        if (!showFirst) SettingsCommands::WriteChange(session, stored, next, adminAddress, retention.Erasure);
        const std::optional<std::string> details[] = {Written::Revision(written.Revision)};
        Written::Line(session, "settings", "installation", "updated", details);
        if (!answered) return;
        // Read into the full type only after the checks above have shown that the body is a
        // settings record.
        const auto saved = DuvranClient::Read<contracts::Document<SettingsSpec>>(written.Body);
        SettingsCommands::WriteWarnings(session.Lines(), contracts::StatusAs<SettingsStatus>(saved),
                                        &retention.Erasure);
    });
    // Depends on the options being named on the line, not on whether their values differ from the
    // stored ones.
    if (LaunchDefaultsFlags::Named(flags.Launch, parse))
        LaunchDefaultsFlags::WriteNextStart(session, std::nullopt);
    // Gets the settings reply and the same WriteEnd, so that both parts of the command end as one.
    return SettingsCommands::HubCertificates(session, certificates, uploads, written, end);
}

}  // namespace

// Puts the settings group under the root and a second way to show the settings under the shared
// get group, which the caller must have made already.
void SettingsCommands::AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups,
                             Shell& shell) {
    // Checked before the first Add, so a missing group leaves the command tree as it was.
    if (!groups.Get) throw std::invalid_argument("groups");
    auto settings = Verb::Named("settings", "Show and change the installation's settings.");
    // Get is called twice because the two places need different names: "settings get" and "get
    // settings" are separate commands with the same action.
    settings->Add(Get(options, shell, "get"));
    groups.Get->Add(Get(options, shell, "settings"));
    settings->Add(Set(options, shell));
    root.Add(std::move(settings));
}

// The name is a parameter so that the command can stand in both groups.
std::shared_ptr<cmdline::Command> SettingsCommands::Get(TreeOptions& options, Shell& shell,
                                                        cmdline::SymbolText name) {
    auto command = Verb::Named(std::move(name), "Show the installation's settings.");
    return CommandActions::OnServer(
        command, options, shell,
        [](Session& session, const cmdline::ParseResult&) { return ShowSettings(session); });
}

// Makes the options, adds them to the command and gives the action a copy of the handles. A new
// setting needs its member in SetFlags, a place in the list below, an entry in AnyGiven and its
// merge in ChangeSettings.
std::shared_ptr<cmdline::Command> SettingsCommands::Set(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("set", "Change the installation's settings.");
    SetFlags flags;
    flags.PublicBaseUrl = Verb::Text("--public-base-url", "The address the platform is reached at.");
    flags.LocalAccounts =
        Verb::Text("--local-accounts", "Who can sign in with a local account: enabled or breakGlassOnly.");
    flags.BundleKeepVersions = Verb::Number(
        "--bundle-keep-versions", "How many built versions of each integration to keep.", "a whole number");
    flags.BundleMaxAge = Verb::Text("--bundle-max-age", "How long a built version is kept, such as 30d.");
    flags.NoBundleMaxAge = Verb::Flag("--no-bundle-max-age", "Remove the age limit on built versions.");
    flags.DefaultCamelVersion =
        Verb::Text("--default-camel-version", "The Camel version for integrations that don't set one.");
    flags.BackupEvery =
        Verb::Text("--backup-every", "How often to take a backup archive, from 1h to 365d, such as 6h.");
    flags.BackupKeep =
        Verb::Number("--backup-keep", "How many backup archives to keep on the server.", "a whole number");
    flags.BackupCopyTo =
        Verb::Text("--backup-copy-to", "Where to copy each backup archive, such as s3://backups/duvran.");
    flags.NoBackupCopy = Verb::Flag("--no-backup-copy", "Keep backup archives only on the server.");
    flags.TwoFactorRequired = Verb::Flag(
        "--two-factor-required",
        "Whether a platform administrator's password sign-in needs a code from an authenticator app.");
    // A flag that can be given as false, like the two-factor one: ChangeSettings reads both as
    // optional values, so they can be turned off again.
    flags.AllowBuildsWithoutNetworkLimit = Verb::Flag(
        "--allow-builds-without-network-limit",
        "Whether builds run on a host whose kernel can't limit a build step's network connections. "
        "Such a host refuses builds until this is true.");
    flags.AllowedNetworks = Verb::Text(
        "--allowed-networks",
        "The address ranges that can reach the hub addresses, comma separated, such as 203.0.113.7/32.");
    flags.NoAllowedNetworks = Verb::Flag("--no-allowed-networks",
                                         "Remove the allowed networks, so every address can reach the hub.");
    flags.TelemetryBatchMaxBytes =
        Verb::Text("--telemetry-batch-max-bytes",
                   "The largest batch of telemetry the hub accepts, from 8MiB to 64MiB, such as 16MiB.");
    flags.BuildHeap =
        Verb::Text("--build-heap",
                   "The most Java heap each Java process of a build uses, from 128m to 16g, such as 512m.");
    flags.Retention.Logs =
        Verb::Text("--logs-retention", "How long the log store keeps log lines, in days, such as 30d.");
    flags.Retention.Metrics =
        Verb::Text("--metrics-retention", "How long the metric store keeps metrics, in days, such as 90d.");
    flags.Retention.Traces =
        Verb::Text("--traces-retention", "How long the trace store keeps traces, in days, such as 7d.");
    flags.HubCertificate = Verb::Values(
        "--hub-certificate",
        "A certificate for the hub addresses, as NAME=CHAIN.pem,KEY.pem. Repeat for each certificate.",
        Verb::Place::Name);
    flags.RemoveHubCertificate = Verb::Values(
        "--remove-hub-certificate",
        "The name of an uploaded hub certificate to remove. Repeat for each certificate.", Verb::Place::Name);
    // The options are added to the command in this order. One missing here would have a handle in
    // SetFlags but would never be known to the command.
    const std::shared_ptr<cmdline::OptionBase> ordered[] = {
        flags.PublicBaseUrl,    flags.LocalAccounts,     flags.BundleKeepVersions,
        flags.BundleMaxAge,     flags.NoBundleMaxAge,    flags.DefaultCamelVersion,
        flags.BackupEvery,      flags.BackupKeep,        flags.BackupCopyTo,
        flags.NoBackupCopy,     flags.TwoFactorRequired, flags.AllowBuildsWithoutNetworkLimit,
        flags.AllowedNetworks,  flags.NoAllowedNetworks, flags.TelemetryBatchMaxBytes,
        flags.BuildHeap,        flags.Retention.Logs,    flags.Retention.Metrics,
        flags.Retention.Traces, flags.HubCertificate,    flags.RemoveHubCertificate,
    };
    for (const auto& option : ordered) command->Add(option);
    // The launch options are made with the command at hand, after the others and before the common
    // ones.
    flags.Launch = LaunchDefaultsFlags::ForInstallation(*command);
    command->Add(options.Common.DryRun);
    command->Add(options.Common.Yes);
    command->Add(options.Common.Reason);
    // The copy of flags keeps the option objects alive for as long as the action exists. The parse
    // result is ignored here because ChangeSettings takes it from the session.
    return CommandActions::OnServer(
        command, options, shell,
        [flags](Session& session, const cmdline::ParseResult&) { return ChangeSettings(session, flags); });
}

// Starts from the stored age and changes it only on request. The result is none both when no age
// was ever set and when the limit is removed.
bool SettingsCommands::TryBundleMaxAge(const cmdline::ParseResult& parse, const SettingsSpec& spec,
                                       const Verb::TextOption& ageOption, const Verb::FlagOption& noAgeOption,
                                       std::optional<Ticks>& maxAge, std::optional<CliError>& error) {
    error.reset();
    maxAge = spec.bundleRetention ? spec.bundleRetention->maxAge : std::nullopt;
    // Removal wins: if an age is given as well, its text isn't even parsed.
    if (CommonOptions::Read(parse, noAgeOption)) {
        maxAge.reset();
        return true;
    }
    if (const auto text = NonEmpty(parse, ageOption)) {
        // An unreadable text has already cleared maxAge when the error is made, so the value must
        // not be used after a false return.
        maxAge = Durations::Parse(*text);
        if (!maxAge) {
            error = CliError(ExitCodes::kUsage, Durations::Refusal(*text, ageOption.Name()));
            return false;
        }
    }
    return true;
}

// Copies the whole starting settings into the result and then changes the backup members. A caller
// must set other members only after this call, and must drop the result when it returns false.
bool SettingsCommands::TryBackups(const cmdline::ParseResult& parse, const SettingsSpec& spec,
                                  const Verb::TextOption& everyOption, const Verb::NumberOption& keepOption,
                                  const Verb::TextOption& copyOption, const Verb::FlagOption& noCopyOption,
                                  SettingsSpec& settings, std::optional<CliError>& error) {
    error.reset();
    settings = spec;
    if (const auto text = NonEmpty(parse, everyOption)) {
        settings.backupEvery = Durations::Parse(*text);
        if (!settings.backupEvery) {
            error = CliError(ExitCodes::kUsage, Durations::Refusal(*text, everyOption.Name()));
            return false;
        }
    }
    // The number is taken as parsed; no range is checked at this point.
    if (const auto keep = CommonOptions::Read(parse, keepOption)) settings.backupKeep = keep;
    // Removing the copy target wins over naming one, and with neither option the stored target
    // stays.
    if (CommonOptions::Read(parse, noCopyOption)) {
        settings.backupCopyTo.reset();
    } else if (auto copy = NonEmpty(parse, copyOption)) {
        settings.backupCopyTo = std::move(copy);
    }
    return true;
}

// Unlike the bundle age and the backup copy, where the removing flag simply wins, a list together
// with its removal is refused here: which addresses can reach the hub isn't left to a precedence
// rule.
bool SettingsCommands::TryAllowedNetworks(const cmdline::ParseResult& parse, const SettingsSpec& spec,
                                          const Verb::TextOption& option, const Verb::FlagOption& noOption,
                                          std::optional<std::vector<std::optional<std::string>>>& networks,
                                          std::optional<CliError>& error) {
    error.reset();
    networks = spec.allowedNetworks;
    const auto text = NonEmpty(parse, option);
    const bool none = CommonOptions::Read(parse, noOption);
    // Compares the text and the value of the flag, so --no-allowed-networks=false beside a list is
    // no conflict.
    if (text && none) {
        error = CliError(ExitCodes::kUsage,
                         "--allowed-networks and --no-allowed-networks can't be used together.");
        return false;
    }
    if (text) {
        networks = contracts::Elements(Arguments::Split(*text));
    } else if (none) {
        // Makes a list that is present but empty, which is different from none: the setting is
        // written as an explicit empty list.
        networks.emplace();
    }
    return true;
}

// Gives the stored size unless a new one is named. The text is read into a local first, so a
// refused one leaves the stored size in place.
bool SettingsCommands::TryTelemetryBatch(const cmdline::ParseResult& parse, const SettingsSpec& spec,
                                         const Verb::TextOption& option, std::optional<std::int64_t>& bytes,
                                         std::optional<CliError>& error) {
    error.reset();
    bytes = spec.telemetryBatchMaxBytes;
    if (const auto text = NonEmpty(parse, option)) {
        std::int64_t read = 0;
        if (!contracts::SizeGrammar::TryRead(*text, read)) {
            error = CliError(ExitCodes::kUsage, contracts::SizeGrammar::FlagRefusal(*text, option.Name()));
            return false;
        }
        bytes = read;
    }
    return true;
}

// Prints the new settings whole and not a list of differences; the old ones serve only to decide
// on the warnings. It is called once per command, before the question or after the write.
void SettingsCommands::WriteChange(Session& session, const SettingsSpec& old, const SettingsSpec& next,
                                   const std::optional<std::string>& adminAddress,
                                   const std::vector<std::string>& erasureLines) {
    // Lines go through the session and not straight to standard output, unlike in ShowSettings,
    // where the settings are the answer itself.
    console::TextWriter& lines = session.Lines();
    Write(lines, next, session.Invocation.NoHeaders);
    if (!erasureLines.empty()) {
        lines.WriteLine();
        // The erasure lines pass through Visible so that control characters in them can't act on
        // the terminal.
        for (const std::string& line : erasureLines) lines.WriteLine(TerminalText::Visible(line));
    }
    // Compared with the stored value so that a change to some other setting doesn't repeat the
    // warning on an installation where it is already off.
    if (old.twoFactorRequired && !next.twoFactorRequired) {
        session.Shell.Warn(
            "Two-factor sign-in turns off: platform administrators without an authenticator app sign in with "
            "a "
            "password alone.",
            {Fix{"To turn it back on, run:", "duvran settings set --two-factor-required=true"}});
    }
    // A missing address and an empty one are the same here, so going from one to the other isn't
    // reported as a move.
    const std::string nextAddress = next.publicBaseUrl.value_or("");
    if (nextAddress != old.publicBaseUrl.value_or("")) {
        // The address to compare with is the admin UI's own if the hub reported one, and otherwise
        // the public address that was stored until now.
        WriteOtherHost(session, nextAddress, adminAddress ? *adminAddress : old.publicBaseUrl.value_or(""));
        WriteAgents(session, nextAddress);
    }
}

}  // namespace duvran::cli
