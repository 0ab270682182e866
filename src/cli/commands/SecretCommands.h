// The variable and secret commands, and what they share: the two kinds of value, the value target a
// command line names (a project's or an integration's own value, its default or one environment's
// override), its hub routes, the target line, the refusals with their grant hint and the record of
// a dry run. A value's environment comes only from --env on the command line.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/commands/Groups.h"
#include "cli/options/Verb.h"
#include "cli/session/Target.h"
#include "cli/session/Written.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

class Session;
class Shell;
struct TreeOptions;

struct SecretCommands {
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
};

}  // namespace duvran::cli
