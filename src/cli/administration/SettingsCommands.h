// The installation's settings: `settings get` (and `get settings`) shows them with the hub's
// addresses, certificates, telemetry stores and API-gateway entrances; `settings set` changes them,
// refuses what an older hub can't store, previews what a shorter telemetry retention erases, and
// uploads and removes hub certificates. The key file of a hub certificate goes only into its upload
// body; every document printed as JSON or YAML leaves the certificates' keys out.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/HubReleases.h"
#include "cli/kit/Groups.h"
#include "cli/options/Verb.h"
#include "contracts/api/InstallationSettings.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"
#include "platform/console/ConsoleStreams.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;
class WriteEnd;

struct SettingsCommands {
    // The first hub release that knows the settings added after the first one.
    static constexpr HubRelease kFirstLater{2026, 2, 2};

    // --logs-retention, --metrics-retention and --traces-retention.
    struct RetentionFlags {
        std::shared_ptr<Verb::TextOption> Logs;
        std::shared_ptr<Verb::TextOption> Metrics;
        std::shared_ptr<Verb::TextOption> Traces;

        friend bool operator==(const RetentionFlags&, const RetentionFlags&) = default;
    };

    // The values of --hub-certificate and --remove-hub-certificate as given.
    struct HubCertificateFlags {
        std::optional<std::vector<std::string>> Upload;
        std::optional<std::vector<std::string>> Remove;

        bool Any() const { return (Upload && !Upload->empty()) || (Remove && !Remove->empty()); }
        friend bool operator==(const HubCertificateFlags&, const HubCertificateFlags&) = default;
    };

    // One certificate to upload under its name: {"chain": ..., "key": ...}, the key held as a secret.
    struct Upload {
        std::string Name;
        contracts::CertificateUpload Body;
    };

    // A setting only hubs from a release on know, as an option of `settings set`.
    struct LaterOption {
        const Verb::TextOption* Text = nullptr;
        const Verb::FlagOption* Flag = nullptr;
        std::string_view Label;
        HubRelease Release;
    };

    // A setting only hubs from a release on store, as a member of the settings.
    struct LaterMember {
        std::string_view Label;
        HubRelease Release;
        void (*Without)(contracts::SettingsSpec& spec);
        bool Held;
    };

    struct RetentionResult {
        std::optional<contracts::TelemetryRetention> Value;
        std::vector<std::string> Erasure;
        std::optional<CliError> Error;
    };

    struct WithoutLater {
        contracts::SettingsSpec Settings;
        std::optional<std::string> Note;
        std::optional<CliError> Error;
    };

    // `settings` with get and set on the root, and `get settings`.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
    static std::shared_ptr<cmdline::Command> Get(TreeOptions& options, Shell& shell,
                                                 cmdline::SymbolText name);
    static std::shared_ptr<cmdline::Command> Set(TreeOptions& options, Shell& shell);

    // Telemetry retention: the options read and merged into the current retention, then the hub's
    // preview of what the merged retention erases.
    static RetentionResult TelemetryRetention(Session& session, const contracts::SettingsSpec& spec,
                                              const RetentionFlags& flags);
    static RetentionResult RetentionChange(Session& session, const contracts::SettingsSpec& spec,
                                           const RetentionFlags& flags);
    // The refusal of a given retention that isn't whole days from 1d to 3650d (exit 2), which the
    // words alone decide; none when each is one.
    static std::optional<CliError> RetentionRefusal(const cmdline::ParseResult& parse,
                                                    const RetentionFlags& flags);
    // "30d" for whole days, else the duration's text; empty for none.
    static std::string RetentionText(std::optional<Ticks> value);
    // The whole days, fractions cut off, and "d".
    static std::string DaysText(Ticks duration);
    static std::vector<std::string> Undone(const std::vector<std::string>& erasureLines);

    // The settings table, the caller line and the warnings (less those already shown).
    static void Write(console::TextWriter& writer, const contracts::SettingsSpec& spec, bool noHeaders);
    static std::string Retention(const std::optional<contracts::BundleRetention>& retention);
    static void WriteCallerLine(console::TextWriter& writer,
                                const std::optional<contracts::SettingsStatus>& status);
    static void WriteWarnings(console::TextWriter& writer,
                              const std::optional<contracts::SettingsStatus>& status,
                              const std::vector<std::string>* shown);
    // Settings of later releases: whether an option was given (an empty text isn't), which members
    // the settings hold, and the settings without those an older hub lacks.
    static bool Given(const cmdline::ParseResult& parse, const LaterOption& option);
    static std::vector<LaterMember> LaterMembers(const contracts::SettingsSpec& spec);
    static WithoutLater WithoutLaterSettings(Session& session, const contracts::SettingsSpec& spec,
                                             const std::vector<LaterOption>& laterOptions);

    // The sections of `settings get` after the table.
    static void WriteHubAddresses(const Session& session,
                                  const std::optional<contracts::SettingsStatus>& status);
    static std::string Served(const contracts::HubAddressNode& node);
    static void WriteCertificates(const Session& session,
                                  const std::optional<contracts::CertificateSettings>& certificates,
                                  const std::optional<contracts::SettingsStatus>& status);
    static void WriteTelemetryStores(Session& session);
    static void WriteEntrances(Session& session, const contracts::SettingsSpec& spec);
    // What a new public address means when its host differs from the one the hub serves at.
    static std::optional<std::string> OtherHost(std::string_view newAddress, std::string_view currentAddress);
    static void WriteOtherHost(Session& session, std::string_view newAddress,
                               std::string_view currentAddress);
    static void WriteAgents(Session& session, std::string_view publicBaseUrl);
    // The uploads of the --hub-certificate values, their files read, or the first refusal.
    static bool TryUploads(const Session& session, const std::vector<std::string>& values,
                           std::vector<Upload>& uploads, std::optional<CliError>& error);
    // Uploads (read by TryUploads before anything was written), then removals, each finished through
    // `end` (that of the settings write before them, if any); the last reply (or the settings
    // write's) printed as the record.
    static int HubCertificates(Session& session, const HubCertificateFlags& flags,
                               const std::vector<Upload>& uploads, const std::optional<ApiResponse>& reply,
                               WriteEnd& end);

    // The option checks of `settings set`, each refusing with exit 2.
    static bool TryBundleMaxAge(const cmdline::ParseResult& parse, const contracts::SettingsSpec& spec,
                                const Verb::TextOption& ageOption, const Verb::FlagOption& noAgeOption,
                                std::optional<Ticks>& maxAge, std::optional<CliError>& error);
    static bool TryBackups(const cmdline::ParseResult& parse, const contracts::SettingsSpec& spec,
                           const Verb::TextOption& everyOption, const Verb::NumberOption& keepOption,
                           const Verb::TextOption& copyOption, const Verb::FlagOption& noCopyOption,
                           contracts::SettingsSpec& settings, std::optional<CliError>& error);
    static bool TryAllowedNetworks(const cmdline::ParseResult& parse, const contracts::SettingsSpec& spec,
                                   const Verb::TextOption& option, const Verb::FlagOption& noOption,
                                   std::optional<std::vector<std::optional<std::string>>>& networks,
                                   std::optional<CliError>& error);
    static bool TryTelemetryBatch(const cmdline::ParseResult& parse, const contracts::SettingsSpec& spec,
                                  const Verb::TextOption& option, std::optional<std::int64_t>& bytes,
                                  std::optional<CliError>& error);
    // The new settings table, what the retention erases, and what a change of two-factor sign-in or
    // of the public address means.
    static void WriteChange(Session& session, const contracts::SettingsSpec& old,
                            const contracts::SettingsSpec& next,
                            const std::optional<std::string>& adminAddress,
                            const std::vector<std::string>& erasureLines);

    // The settings document (or a certificate reply) as it may be printed: no hub certificate's key.
    static json::Value Shown(std::string_view document);
};

}  // namespace duvran::cli
