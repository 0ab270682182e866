// `init` and `validate`: scaffolding a new integration directory or generated document, and running
// the checks an apply runs without sending anything, with the two questions only a hub can answer
// (its Camel versions, the kamelets a project already has). Neither needs a stored context or key;
// each asks the hub only when a server and key are set and there is something to ask.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "cli/documents/ApplySet.h"
#include "cli/documents/DocumentSchemas.h"
#include "cli/documents/Finding.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/documents/LauncherKeys.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/Invocation.h"
#include "contracts/api/CamelLines.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Shell;

struct ScaffoldVerbs {
    // A server check that didn't run: why, what to do, and the commands that do it.
    struct Unchecked {
        std::string Because;
        std::string Next;
        std::optional<std::vector<Fix>> Fixes;

        std::string ToString() const;
        friend bool operator==(const Unchecked&, const Unchecked&) = default;
    };

    // A kamelet file of a directory that holds its name and that the integration reaches.
    struct ReachedKamelet {
        std::string File;  // on the disk
        std::string Name;

        friend bool operator==(const ReachedKamelet&, const ReachedKamelet&) = default;
    };

    struct ServerResult {
        std::vector<Finding> Findings;
        std::int32_t Unchecked = 0;
    };

    // The schemas to check with, or the refusal; exactly one is set.
    struct SchemasResult {
        std::optional<DocumentSchemas> Schemas;
        std::optional<CliError> Refusal;
    };

    // The Camel lines the hub offers (none when it wasn't asked or failed), or the refusal of a
    // --camel-version it doesn't offer.
    struct LinesResult {
        std::optional<contracts::CamelLines> Lines;
        std::optional<CliError> Refusal;
    };

    static constexpr std::string_view kFallbackLine = "4.22.x";

    static int Init(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                    std::string_view name);
    static int Validate(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse);

    static LinesResult Lines(Invocation& invocation, const std::optional<std::string>& camelVersion);
    // The files of an integration directory, "Created <name>/" and the next step.
    static int Integration(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                           Invocation& invocation, std::string_view name,
                           const std::optional<contracts::CamelLines>& lines, std::string_view kind,
                           const std::string& folder);
    // One generated document; without a project the new folder goes again.
    static int Generated(Shell& shell, Invocation& invocation, std::string_view name, std::string_view kind,
                         const std::string& folder);

    static std::string ManifestDescription(std::string_view name, std::string_view camelVersion);
    static void WriteCallAddress(Shell& shell, std::string_view name);
    static void WriteNext(Shell& shell, const Invocation& invocation, std::string_view name);
    static void WriteJoined(Shell& shell, const Invocation& invocation, std::string_view name);
    static void WriteChangesChannel(Shell& shell, const Invocation& invocation, std::string_view name);
    static void WriteApplyNext(Shell& shell, std::string_view name, std::string_view project,
                               std::string_view environment);

    static SchemasResult Schemas(Invocation& invocation, bool refresh);
    // `files` holds the set's directories, in the set's order.
    static ServerResult ServerFindings(Invocation& invocation, const std::vector<IntegrationFiles>& files);
    struct KameletQuestion {
        const IntegrationFiles* Files = nullptr;
        std::vector<ReachedKamelet> Kamelets;
    };
    static ServerResult ShadowedKamelets(DuvranClient& client, const Invocation& invocation,
                                         const std::vector<KameletQuestion>& questions);
    static std::vector<ReachedKamelet> ReachedKamelets(const IntegrationFiles& files);

    // "3 documents and 1 integration".
    static std::string Checked(const ApplySet& set);
    static std::optional<Unchecked> Unasked(Invocation& invocation);
    static Unchecked Failed(const Invocation& invocation, const ApiResponse& reply);
    static Unchecked Unreadable(const Invocation& invocation);
    static Finding LineUnchecked(const IntegrationSource& source, const CamelVersionDeclaration& declaration,
                                 const Unchecked& unchecked);
    static Finding KameletsUnchecked(const IntegrationSource& source,
                                     const std::vector<ReachedKamelet>& kamelets,
                                     const std::optional<std::string>& project, const Unchecked& unchecked);
    // Refusals plainly, warnings with their fixes, notes but those at a refusal's line; the summary
    // on standard output when nothing was refused. Gives the exit code.
    static int Report(Shell& shell, const std::vector<Finding>& findings, const ApplySet& set,
                      std::int32_t unchecked);
};

}  // namespace duvran::cli
