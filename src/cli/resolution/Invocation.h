// The settings one run of a command works with, resolved once from the command line, the
// environment snapshot and the stored contexts (an option wins over its variable, which wins over
// the context): the context, server and key, the project, the raw --project and --env, the reason,
// the output format and the listing switches. It guards the key (a stored key goes only to the
// server it was stored for) and builds the run's hub client.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/client/DuvranClient.h"
#include "cli/context/ApiKey.h"
#include "cli/context/ContextFile.h"
#include "cli/context/StoredContext.h"
#include "cli/options/TreeOptions.h"
#include "cli/output/OutputFormat.h"
#include "cli/resolution/EnvironmentResolution.h"
#include "cli/resolution/ProjectResolution.h"
#include "platform/cmdline/ParseResult.h"

namespace duvran::cli {

class Invocation {
  public:
    // Never refuses: a missing context, server or key is for whoever needs one to report. An
    // unreadable "config.yaml" throws its refusal (exit 8).
    static Invocation Read(const TreeOptions& options, const cmdline::ParseResult& parse, cli::Shell& shell);

    // A hub command with no server: exit 2, one value for the whole run.
    static const CliError& NoServer();
    // "json" and "yaml" as named; anything else (none, "table", "csv") is the table.
    static OutputFormat FormatOf(std::optional<std::string_view> text);
    // "duvran login <server>", with "--name <name>" when a name is given that isn't the server's
    // own default context name. Quoted for the command line.
    static std::string LoginCommand(std::string_view server, std::optional<std::string_view> name);

    cli::Shell& Shell;
    // "config.yaml" as it was read at the start of the run.
    ContextFile Contexts;
    std::optional<StoredContext> Context;
    std::optional<std::string> Server;
    bool ServerFromOption = false;
    // --project, else DUVRAN_PROJECT, else the context's.
    std::optional<std::string> Project;
    std::optional<std::string> ProjectOption;
    std::optional<std::string> EnvironmentOption;
    // --reason, else DUVRAN_REASON.
    std::optional<std::string> Reason;
    OutputFormat Format = OutputFormat::Table;
    bool NoHeaders = false;
    bool Quiet = false;
    bool KeyFromVariable = false;
    // Why the context's stored key isn't sent to this run's server, as a refusal and as a clause
    // for other messages.
    std::optional<CliError> KeptBack;
    std::optional<std::string> KeptBackNote;

    // DUVRAN_API_KEY, or the context's stored key read at the first call (at most once; a store's
    // refusal is thrown then), or none.
    const std::optional<ApiKey>& Key();
    bool Warned() const { return warned_; }

    // Why a hub command has no key: the withheld key's refusal, else "There is no API key for this
    // context." (exit 3).
    CliError MissingKey(std::string_view server) const;
    // The login for the server, under the run's context's name when that context is for it.
    std::string LoginCommand(std::string_view server) const;
    // The unencrypted-key warning, at most once a run: a key from DUVRAN_API_KEY on its way to
    // another machine over plain http.
    void WarnBeforeSending();
    // The pinned authority's certificate (PEM) for the run's server: only the context's own, and
    // only while the run's server is the context's. A file that doesn't hold that certificate is
    // refused (exit 8).
    std::optional<std::string> Authority() const;
    // The run's hub client, after the warning; takes the key. It trusts what this machine trusts
    // and, beside it, chains that end in the pinned authority.
    std::unique_ptr<DuvranClient> Client();
    // The options of a hub client of this run: the shell's variables and clock and where it keeps what
    // the run's writes came to, the given server, key, login command and certificate check; no
    // configuration directory (no positions kept).
    static DuvranClientOptions ClientOptions(cli::Shell& shell, std::string_view server,
                                             std::string apiKey, std::string_view loginCommand,
                                             std::shared_ptr<http::TlsCheck> tlsCheck);

    // The sources of the project, with the nearest "project.yaml" when the caller works in a folder.
    ProjectSources ProjectSourcesOf(const std::optional<ProjectSources::Nearest>& nearest) const;
    EnvironmentSources EnvironmentSourcesOf() const;

  private:
    explicit Invocation(cli::Shell& shell) : Shell(shell) {}

    void WithholdKey();

    // Set once the key is known: from the variable at once, from the stores at the first call.
    std::optional<std::optional<ApiKey>> key_;
    bool warned_ = false;
};

}  // namespace duvran::cli
