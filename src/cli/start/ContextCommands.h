// The `context` group: lists, selects, shows, changes, renames and deletes the stored contexts, and
// keeps the stored API keys in step with them. Everything works on this machine, except that
// setting an environment asks the hub whether it is a production environment.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/Invocation.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct ContextCommands {
    // `context` with list, use, show, set, rename and delete, in that order.
    static std::shared_ptr<cmdline::Command> Group(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextList(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextUse(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextShow(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextSet(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextRename(TreeOptions& options, Shell& shell);
    static std::shared_ptr<cmdline::Command> ContextDelete(TreeOptions& options, Shell& shell);

    // Changes the named context (the current one when none) with the --server, --project and --env
    // given on the command line.
    static int ContextSetRun(const TreeOptions& options, Invocation& invocation,
                             const cmdline::ParseResult& parse, std::optional<std::string> name);
    // A warning when the hub says the environment is a production one, or can't say; nothing
    // without a server and a key for this run.
    static void WarnAboutProduction(Shell& shell, Invocation& invocation, std::string_view environment);

    // The first of "--server", "--project" and "--env" given as an empty text.
    static std::optional<std::string> GivenNoName(const std::optional<std::string>& server,
                                                  const std::optional<std::string>& project,
                                                  const std::optional<std::string>& environment);
    // The refusal of a name a context can't be given (exit 2): the empty name, which the next read
    // of "config.yaml" drops, and one starting with "-", which no command line could name again.
    static std::optional<CliError> NotAName(std::string_view name);
    // "There is no context '{name}'." or, without a name, "No current context." (exit 2).
    static CliError NoContext(std::optional<std::string_view> name);
    // The part of a key between its first and second underscore; none when there is no such part.
    static std::optional<std::string> KeyId(std::optional<std::string_view> key);
};

}  // namespace duvran::cli
