// The `version` command and the root's --version: the client's version and platform beside the
// version the hub reports, as lines or as one JSON or YAML record, with the start-up animation
// where the terminal allows it; and the hidden welcome after an installation.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/OutputFormat.h"
#include "cli/resolution/Invocation.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/cmdline/Symbols.h"

namespace duvran::cli {

struct VersionCommands {
    // The server half of the answer.
    struct ServerReply {
        // The server asked, when there is one (shown without user information).
        std::optional<std::string> Url;
        // The hub's product version, when it answered.
        std::optional<std::string> Version;
        // The line printed for the server, terminal-safe.
        std::string Line;
        // Advice printed under the line; the command still succeeds.
        std::optional<CliError> WhatToDo;
        // A failure that fails the command.
        std::optional<CliError> Refusal;

        friend bool operator==(const ServerReply&, const ServerReply&) = default;
    };

    // The version command, not yet on the root.
    static std::shared_ptr<cmdline::Command> Version(TreeOptions& options, Shell& shell);
    // The action of the root's --version: the version command without its flags.
    static std::shared_ptr<cmdline::Action> RootAction(TreeOptions& options, Shell& shell);

    static int VersionRun(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                          bool afterInstall);
    // Plays the wake-up scene when the terminal allows it; prints nothing else. Always 0.
    static int Welcome(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse);
    // Asks the hub for its version with the run's key, when there are a server and a key.
    static ServerReply Server(Invocation& invocation, std::stop_token cancel);
    // The server line and its advice (table form); a refusal fails the command.
    static int Print(Shell& shell, const ServerReply& reply);
    // Both halves as one record (json and yaml).
    static int Record(Shell& shell, const ServerReply& reply, OutputFormat format);
    // The error's extra lines and fixes on standard error, under an empty line; not its message.
    static void WriteWhatToDo(Shell& shell, const CliError& error);
    // "duvran <client version> (<platform>)".
    static std::string VersionLine();
    // This machine's operating system and the process's architecture, such as "linux/x64".
    static std::string Platform();
};

}  // namespace duvran::cli
