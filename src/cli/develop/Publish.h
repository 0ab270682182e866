// The apply pipeline: one apply request (documents, integration directories, the command's project,
// environment and options) carried to the hub. The set is ordered, each directory is published as a
// new version (declared, its missing blobs uploaded, its manifest sent), the documents go to the
// configuration route as one YAML stream per environment group, an optional prune follows, and the
// rows are printed with the exit code. A dry run walks the same road asking for plans. Every
// request is awaited before the next; documents are handled by identity, never copied whole.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/develop/SettingsErasure.h"
#include "cli/documents/ApplySet.h"
#include "contracts/api/ApplyResult.h"
#include "contracts/api/ConfigurationPrune.h"
#include "contracts/api/SourceDryRun.h"

namespace duvran::cli {

class Session;
class Shell;

struct PublishRequest {
    std::shared_ptr<ApplySet> Set;
    // The resolved project, empty when none; documents and directories that name none fall back to it.
    std::string Project;
    std::optional<std::string> Environment;
    std::optional<std::string> Prune;
    bool DryRun = false;
    std::optional<std::string> Bump;
    std::optional<std::string> Version;
    // "--env" or "DUVRAN_ENV" when the user named the environment; none for the stored context.
    std::optional<std::string> EnvironmentNamedBy;
    // Full and lexically normal, in the order given; standard input is no path.
    std::vector<std::string> Paths;
    bool EraseOlder = false;

    friend bool operator==(const PublishRequest&, const PublishRequest&) = default;
};

struct Publish {
    using Row = contracts::ApplyResult;
    using Documents = std::vector<const YamlDocument*>;
    using Integration = std::pair<std::string, std::string>;  // project, name

    // Rows gathered in the order received, and what stopped the walk.
    struct Step {
        std::vector<Row> Rows;
        std::optional<CliError> Failure;
    };

    struct Order {
        Documents First;
        // Variables and secrets of integrations this apply creates, sent after the directories.
        Documents Later;
        // Deployment documents, sent last when one of them names a directory of the set.
        Documents Deployments;
        std::vector<Integration> Created;

        friend bool operator==(const Order&, const Order&) = default;
    };

    struct Result {
        std::vector<Row> Rows;
        int ExitCode = 0;
    };

    struct Pruning {
        std::vector<Row> Rows;
        std::vector<std::string> NotAppliedBefore;
        std::optional<CliError> Failure;
    };

    struct DirectoryPlan {
        std::vector<Row> Rows;
        // The hub's plan of the source; none after a failure or a refusal, and when it answered null.
        std::optional<contracts::SourceDryRun> Reply;
        std::optional<CliError> Failure;
    };

    // The whole pipeline, printed; the rows and the exit code.
    static Result Apply(Session& session, const PublishRequest& request);
    // A dry run of the configuration request, naming the versions the directories would create.
    static Step PlanDocuments(Session& session, const PublishRequest& request,
                              std::span<const Row> directoryRows);
    static Order OrderOf(Session& session, const PublishRequest& request);
    static Step Write(Session& session, const PublishRequest& request, const Order& order, SetWrites& writes);
    static Step Plan(Session& session, const PublishRequest& request, const Order& order);
    // One PUT per environment group of the documents; the request gives environment, dry run and
    // erasure. Writes (when given) record what the hub refused.
    static Step Configure(Session& session, const PublishRequest& request, const Documents& documents,
                          std::span<const std::string> builds, SetWrites* writes);
    // The environment groups: the documents and the environment sent with them.
    static std::vector<std::pair<Documents, std::optional<std::string>>> Requests(
        const PublishRequest& request, const Documents& documents);
    static std::vector<Row> Reworded(const PublishRequest& request, std::vector<Row> rows);
    static std::string MismatchRefusal(std::string_view namedBy, std::string_view environment,
                                       std::string_view documentEnvironment);
    // Names the rows the hub left unnamed (documents without a kind) and the API version rows, whose
    // documents without a project take the command's.
    static std::vector<Row> Named(const Documents& group, std::vector<Row> rows, std::string_view project);
    // The file-name part of a path; the whole path when it has none.
    static std::string FileName(std::string_view file);
    static bool WaitsForDirectories(const Row& row, const Order& order);

    // The project a document or directory belongs to: its own when it names one, else the command's.
    static std::string ProjectOf(const std::optional<std::string>& own, std::string_view command);

    static bool IsDeployment(const YamlDocument& document);
    static bool IsIntegrationValue(const YamlDocument& document);
    static bool Names(const YamlDocument& document, const Integration& integration);
    static bool NamesAVersion(std::string_view kind);

    // Publishing one directory (or planning it with a dry run).
    static Step PublishOne(Session& session, const std::shared_ptr<IntegrationSource>& directory,
                           const PublishRequest& request);
    static DirectoryPlan PlanDirectory(Session& session, const ApplySet& set, const std::string& project,
                                       const std::shared_ptr<IntegrationSource>& directory,
                                       const std::optional<std::string>& version);
    static Step Declare(Session& session, const ApplySet& set, const IntegrationSource& directory,
                        const std::string& project, const std::optional<std::string>& version, bool dryRun);
    static std::optional<Row> DeclarationRefusal(std::span<const Row> rows,
                                                 const IntegrationSource& directory,
                                                 const std::string& project);
    static const YamlDocument* ProjectDocument(const ApplySet& set, std::string_view project);
    static std::optional<CliError> Upload(Session& session, const IntegrationSource& directory,
                                          const std::string& project);
    static std::optional<std::string> ManifestRefusal(const IntegrationSource& directory);
    // The version to publish and a refusal, at most one of them; a bump is written back unless planned.
    static std::pair<std::optional<std::string>, std::optional<std::string>> Version(
        Session& session, IntegrationSource& directory, const PublishRequest& request);
    static Step Outcome(const IntegrationSource& directory, const std::string& project,
                        const CliError& failure);
    // A failure after the directory's declaration: when the declaration changed what the hub stores,
    // it says the change was applied, that the source wasn't published, and the command that
    // publishes it; after a declaration the hub left unchanged, it is the failure alone. A manifest
    // whose answer never came whole (`untold`) may have published the source: it is said so, and
    // no command publishes it again.
    static CliError AfterDeclaration(Session& session, bool changed,
                                     const IntegrationSource& directory, const std::string& project,
                                     CliError failure, bool untold = false);
    static Row Refused(const IntegrationSource& directory, const std::string& project, std::string error);
    static Step Noted(Step result, std::span<const Row> nextStarts);
    static Row Planned(const IntegrationSource& directory, const std::string& project,
                       const std::optional<contracts::SourceDryRun>& reply);

    // The prune at the end of an apply; a plan passes no writes.
    static Pruning Prune(Session& session, const PublishRequest& request, std::string_view name,
                         const SetWrites* writes);
    // The longest path that is the file or holds it; none when no path does.
    static std::optional<std::string_view> OwnerOf(const std::unordered_set<std::string_view>& paths,
                                                   std::string_view file);
    static void WriteNotAppliedBefore(Shell& shell, std::string_view name, std::span<const std::string> paths,
                                      bool planned);
};

}  // namespace duvran::cli
