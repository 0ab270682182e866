// The variable and secret commands, and what they share: the two kinds of value, the value target a
// command line names (a project's or an integration's own value, its default or one environment's
// override), its hub routes, the target line, the refusals with their grant hint and the record of
// a dry run. A value's environment comes only from --env on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/kit/Groups.h"
#include "cli/kit/SecretInput.h"
#include "cli/kit/StoredRecord.h"
#include "cli/kit/ValueReach.h"
#include "cli/options/Verb.h"
#include "cli/output/Confirmation.h"
#include "cli/session/Target.h"
#include "cli/session/Written.h"
#include "platform/cmdline/Symbols.h"
#include "platform/text/Secret.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

// A secret's value is read as SecretInput reads it (SecretCommands::TryReadValue, TryReadFile).
struct SecretCommands : SecretInput {
    // A kind of value: the word of messages, the collection word of its routes, and the grant verb
    // a project-wide write or delete needs.
    struct Kind {
        std::string Noun;
        std::string Route;
        std::string Verb;

        static const Kind& Variable();
        static const Kind& Secret();

        friend bool operator==(const Kind&, const Kind&) = default;
    };

    // One variable or secret at one level.
    struct ValueTarget {
        // None for a project value.
        std::optional<std::string> Integration;
        // The value's name, its project with where it came from, and the environment of an
        // override (none for a default).
        cli::Target Target;

        // "<project>/<name>", then " (integration <integration>)".
        std::string Named() const;
        // "integration <integration>", or none for a project value.
        std::optional<std::string> Owner() const;
        // " for <environment>" of an override; the empty text for a default.
        std::string ForEnvironment() const;
        WrittenAddress Address() const;
        // The words that select the same level: --integration, then --env, those that apply.
        std::vector<std::string> Flags() const;

        friend bool operator==(const ValueTarget&, const ValueTarget&) = default;
    };

    // Adds variable and secret to the root, and their kinds to the generic verbs.
    static void AddTo(TreeOptions& options, cmdline::Command& root, const Groups& groups, Shell& shell);
    static std::shared_ptr<cmdline::Command> SecretReveal(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteVariable(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DeleteSecret(TreeOptions& options, Shell& shell);

    // The name argument ("project/name" or a name of the resolved project) and --integration.
    static bool TryValue(const Session& session, std::optional<std::string_view> name,
                         std::optional<std::string_view> integration, ValueTarget& target,
                         std::optional<CliError>& error);
    // --integration against the project: "project/integration" must name that same project.
    static bool TryIntegration(std::optional<std::string_view> text, std::string_view project,
                               std::optional<std::string>& integration, std::optional<CliError>& error);
    static std::string Route(const ValueTarget& target, const Kind& kind);
    static std::string Collection(const Kind& kind, std::string_view project,
                                  const std::optional<std::string>& environment,
                                  const std::optional<std::string>& integration);
    // "integration <project>/<integration>", or "project <project>".
    static std::string Owner(std::string_view project, const std::optional<std::string>& integration);
    static void WriteTargetLine(const Session& session, const ValueTarget& target);
    static std::shared_ptr<Verb::TextOption> Integration(cmdline::SymbolText description);
    // The reply's refusal; a 403 "forbidden" to a project value also says which grant it needs.
    static CliError Refusal(const ValueTarget& target, const Kind& kind, const ApiResponse& reply,
                            std::string_view verb);
    // With json or yaml, the record of a dry run, with the stored document's id when it exists.
    static void WriteStoredRecord(Session& session, const ValueTarget& target, const Kind& kind,
                                  std::string_view outcome);

    static int Reveal(Session& session, std::optional<std::string_view> name,
                      std::optional<std::string_view> integration);
    static CliError RevealFailure(const ValueTarget& target, const ApiResponse& reply);
    static int Delete(Session& session, std::optional<std::string_view> name,
                      std::optional<std::string_view> integration, const Kind& kind, bool dryRun, bool yes);
    static std::string DeleteQuestion(const ValueTarget& target, const Kind& kind);
    // "1 deployment uses it:", "<n> deployments use it:".
    static std::string UseIt(std::size_t count);
    // " <text>", or nothing for an empty text.
    static std::string Suffix(std::string_view text);

    // Setting values.
    struct Source {
        std::optional<std::string> FromFile;
        std::optional<std::string> Description;
        bool AsFile = false;
    };
    // What one set run was told besides its value.
    struct SetFlags {
        bool Restart = false;
        bool DryRun = false;
        bool Yes = false;
    };
    // The request body, made from the stored value (missing when there is none).
    using BodyOf = std::function<std::string(const StoredRecord& current)>;
    // The stored value a write of the target reads: its project, name, environment and integration.
    static RecordShape Shape(const ValueTarget& target, const Kind& kind);

    static std::shared_ptr<cmdline::Command> VariableSet(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> SecretSet(TreeOptions& options, Shell& shell);
    static std::shared_ptr<Verb::FlagOption> Restart();
    static int SetVariable(Session& session, std::optional<std::string_view> name,
                           std::optional<std::string_view> integration, const std::string& value,
                           const std::optional<std::string>& description, SetFlags flags);
    static int SetSecret(Session& session, std::optional<std::string_view> name,
                         std::optional<std::string_view> integration, const Source& source, SetFlags flags);
    // The write both set verbs share; `shown` when the target line is already printed. `line` is
    // the quoted command that sets the same value again.
    static int WriteValue(Session& session, const ValueTarget& target, const Kind& kind, const BodyOf& body,
                          const std::string& line, SetFlags flags, bool shown);
    // The production question before a restart that reaches production environments.
    static Confirmation::Stop Ask(Session& session, const Reach& reach, bool yes);
    // "1 deployment takes the new value at its next start:", "<n> deployments take ...".
    static std::string TakesTheValue(std::size_t count);
    static Fix RestartLine(std::size_t count, std::string_view line);

    // Listing and describing values.
    static std::shared_ptr<cmdline::Command> Variables(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> Secrets(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> DescribeVariable(TreeOptions& options, Shell& shell);
    static int ListVariables(Session& session, std::optional<std::string_view> project, bool resolved,
                             std::optional<std::string_view> integration);
    static int ListSecrets(Session& session, std::optional<std::string_view> project,
                           std::optional<std::string_view> integration);
    // One level's list ({"items":[...]}) with the integrations' own values of that environment
    // merged in; none after a printed failure, with its exit code.
    struct Listed {
        std::optional<std::string> Text;
        int ExitCode = 0;
    };
    static Listed List(Session& session, std::string_view project,
                       const std::optional<std::string>& environment,
                       const std::optional<std::string>& integration, const Kind& kind);
    // What one deployment receives; secret entries masked.
    static int Resolved(Session& session, std::string_view project,
                        std::optional<std::string_view> integration);
    static int Describe(Session& session, std::optional<std::string_view> name,
                        std::optional<std::string_view> integration);
    // The empty text of a list of one environment; none for defaults.
    static std::optional<std::string> NoValue(const Kind& kind, std::string_view project,
                                              const std::optional<std::string>& integration,
                                              const std::optional<std::string>& environment);
    // The note after an empty list of defaults.
    static void NoDefault(Session& session, const Kind& kind, std::string_view project,
                          const std::optional<std::string>& integration);
    static constexpr std::string_view kMask = "********";
};

}  // namespace duvran::cli
