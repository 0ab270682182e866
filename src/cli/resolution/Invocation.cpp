/*
 * Gathers a run's settings once in Read, then serves them to the command. Read also decides what
 * may happen to the key: it is taken from the variable, left for Key to fetch from the stores, or
 * withheld with a refusal that MissingKey later returns. Client ties this together: it warns,
 * obtains the key, looks up the pinned authority and builds the client from ClientOptions.
 */
#include "cli/resolution/Invocation.h"

#include <vector>

#include "cli/context/Credentials.h"
#include "cli/context/LoginLine.h"
#include "cli/context/ServerAddress.h"
#include "cli/options/CommonOptions.h"
#include "cli/trust/AuthorityFiles.h"
#include "cli/trust/ServerCertificateCheck.h"

namespace duvran::cli {

namespace {

// Server addresses in messages never show a user name or password.
std::string Shown(std::string_view server) {
    return Url::ForDisplay(server);
}

// Only an absent first value gives way to the second; one that is present but empty still wins.
std::optional<std::string> Joined(std::optional<std::string> first, std::optional<std::string> second) {
    return first ? std::move(first) : std::move(second);
}

}  // namespace

Invocation Invocation::Read(const TreeOptions& options, const cmdline::ParseResult& parse,
                            cli::Shell& shell) {
    const CommonOptions& common = options.Common;
    Invocation invocation(shell);
    invocation.Contexts = ContextFile::Read(shell.ConfigDirectory, shell.Stop());

    const auto contextName =
        Joined(CommonOptions::Read(parse, *common.Context), shell.Variable("DUVRAN_CONTEXT"));
    if (const StoredContext* found = invocation.Contexts.Find(contextName)) invocation.Context = *found;
    // Points into the invocation's own copy of the context, which stays in place while the rest of
    // the settings are read.
    const StoredContext* context = invocation.Context ? &*invocation.Context : nullptr;

    if (auto server = CommonOptions::Read(parse, *common.Server)) {
        invocation.Server = std::move(server);
        // Remembered so that WarnBeforeSending can tell the user which setting to change, the
        // option or the variable.
        invocation.ServerFromOption = true;
    } else if (auto variable = shell.Variable("DUVRAN_SERVER")) {
        invocation.Server = std::move(variable);
    } else if (context != nullptr) {
        invocation.Server = context->Server;
    }

    // The bare option is kept beside the merged project because ProjectSourcesOf reports each
    // source separately.
    invocation.ProjectOption = CommonOptions::Read(parse, *common.Project);
    invocation.Project = Joined(invocation.ProjectOption, shell.Variable("DUVRAN_PROJECT"));
    if (!invocation.Project && context != nullptr) invocation.Project = context->Project;
    invocation.EnvironmentOption = CommonOptions::Read(parse, *common.Env);
    invocation.Reason = Joined(CommonOptions::Read(parse, *common.Reason), shell.Variable("DUVRAN_REASON"));
    invocation.Format = FormatOf(CommonOptions::Read(parse, *common.Output));
    invocation.NoHeaders = CommonOptions::Read(parse, *common.NoHeaders);
    invocation.Quiet = CommonOptions::Read(parse, *common.Quiet);

    // The variable comes first and isn't bound to a context's server, so its key is used whichever
    // server was chosen.
    if (auto key = shell.Variable("DUVRAN_API_KEY")) {
        invocation.key_.emplace(ApiKey(std::move(*key)));
        invocation.KeyFromVariable = true;
    } else if (context != nullptr && ServerAddress::Same(invocation.Server, context->Server)) {
        // Read from the stores when first needed: a run that never sends anything never asks them.
    } else {
        // WithholdKey dereferences both the context and the server, so both must be present here.
        // With no server there is nothing to withhold the key from, and no refusal is prepared.
        if (context != nullptr && invocation.Server && !invocation.Server->empty()) invocation.WithholdKey();
        // Stores a known "no key": the outer optional is set and the inner one empty. Left unset,
        // Key would go to the stores and dereference a context that may be missing.
        invocation.key_.emplace();
    }
    return invocation;
}

// Prepares the refusal and the note without throwing. The advice depends on how many stored
// contexts are for the chosen server: none suggests a login, one is named outright, several are
// listed.
void Invocation::WithholdKey() {
    const std::string& name = Context->Name;
    const std::string ours = Shown(Context->Server);
    const std::string theirs = Shown(*Server);
    std::vector<std::string> others;
    for (const StoredContext& each : Contexts.Contexts) {
        if (ServerAddress::Same(each.Server, *Server)) others.push_back(each.Name);
    }
    KeptBackNote = "the key of context '" + name + "' is for " + ours + ", not " + theirs;
    std::optional<std::vector<Fix>> fixes;
    std::string line;
    if (others.empty()) {
        line = "Set DUVRAN_API_KEY to that server's key.";
        fixes = std::vector<Fix>{
            {"To log in to that server, run:", LoginCommand(*Server, std::nullopt) + " --name <name>"}};
    } else if (others.size() == 1) {
        line = "Use --context " + others.front() + ", or set DUVRAN_API_KEY to its key.";
    } else {
        std::string names;
        // The separator is put before each name but the first, so "staging" and "test" give
        // "staging, test".
        for (const auto& other : others) names += (names.empty() ? "" : ", ") + other;
        line = "Use --context (one of " + names + "), or set DUVRAN_API_KEY to its key.";
    }
    KeptBack =
        CliError(ExitCodes::kAccess,
                 "The key of context '" + name + "' wasn't sent to " + theirs + ": it's for " + ours + ".",
                 std::vector<std::string>{std::move(line)}, std::move(fixes));
}

const CliError& Invocation::NoServer() {
    static const CliError refusal(ExitCodes::kUsage, "No server given and no current context.",
                                  std::vector<std::string>{"Set one with --server <server>."},
                                  std::vector<Fix>{{"To log in, run:", "duvran login <server>"}});
    return refusal;
}

OutputFormat Invocation::FormatOf(std::optional<std::string_view> text) {
    // An absent text equals neither word and so falls through to the table.
    if (text == "json") return OutputFormat::Json;
    if (text == "yaml") return OutputFormat::Yaml;
    return OutputFormat::Table;
}

std::string Invocation::LoginCommand(std::string_view server, std::optional<std::string_view> name) {
    return LoginLine::For(server, name);
}

std::string Invocation::LoginCommand(std::string_view server) const {
    std::optional<std::string_view> name;
    // The name is added only for the context's own server; otherwise the suggested login would
    // carry this context's name to a different server.
    if (Context && ServerAddress::Same(Context->Server, server)) name = Context->Name;
    return LoginCommand(server, name);
}

const std::optional<ApiKey>& Invocation::Key() {
    // The context is present here because Read leaves the key unset only when a context matches
    // the server. If the read throws, the key stays unset and the next call tries again.
    if (!key_) key_.emplace(Credentials::Read(Shell, *Context));
    return *key_;
}

CliError Invocation::MissingKey(std::string_view server) const {
    // The withheld key comes first, since saying there is no key would be untrue for a context
    // that has one.
    if (KeptBack) return *KeptBack;
    return CliError(ExitCodes::kAccess, "There is no API key for this context.", std::nullopt,
                    std::vector<Fix>{{"To log in again, run:", LoginCommand(server)}});
}

void Invocation::WarnBeforeSending() {
    // A key from the stores never causes this warning; only one from the variable does.
    if (warned_ || !KeyFromVariable || !Server) return;
    const auto url = Url::Parse(*Server);
    if (!url || !ServerAddress::LeavesKeyUnencrypted(*url)) return;
    // Set only once a warning is due, so earlier calls that returned above don't use it up.
    warned_ = true;
    const std::string encrypted = ServerAddress::Encrypted(*url);
    const std::string line = ServerFromOption
                                 ? "To send it encrypted, use --server " + encrypted + "."
                                 : "To send it encrypted, set DUVRAN_SERVER to " + encrypted + ".";
    Shell.Labelled(cli::Shell::kWarning, ServerAddress::UnencryptedSentence(Shown(*Server)), {}, {line}, {});
}

std::optional<std::string> Invocation::Authority() const {
    // An authority pinned for one server must not vouch for another, so a run pointed elsewhere
    // gets none.
    if (!Context || !Context->AuthorityFingerprint || !ServerAddress::Same(Context->Server, Server))
        return std::nullopt;
    return AuthorityFiles::Read(Shell.ConfigDirectory, *Context->AuthorityFingerprint);
}

std::unique_ptr<DuvranClient> Invocation::Client() {
    // The warning has to precede anything the client sends. Reading the key next means a store's
    // refusal is thrown before a client exists.
    WarnBeforeSending();
    const auto& key = Key();
    const std::string server = Server.value_or("");
    // A missing server or key becomes an empty text here and isn't refused, so callers that need
    // either must check beforehand.
    DuvranClientOptions options = ClientOptions(Shell, server, key ? key->Reveal() : std::string(),
                                                LoginCommand(server), ServerCertificateCheck::Handler(Authority()));
    options.configurationDirectory = Shell.ConfigDirectory;
    return std::make_unique<DuvranClient>(std::move(options));
}

DuvranClientOptions Invocation::ClientOptions(cli::Shell& shell, std::string_view server, std::string apiKey,
                                              std::string_view loginCommand,
                                              std::shared_ptr<http::TlsCheck> tlsCheck) {
    DuvranClientOptions options;
    options.server = std::string(server);
    options.apiKey = std::move(apiKey);
    options.loginCommand = std::string(loginCommand);
    options.environment = shell.Variables;
    // The clock and the writes are passed as pointers into the shell, which must therefore outlive
    // the client built from these options.
    options.clock = &shell.Clock;
    options.tlsCheck = std::move(tlsCheck);
    options.writes = &shell.Writes;
    return options;
}

ProjectSources Invocation::ProjectSourcesOf(const std::optional<ProjectSources::Nearest>& nearest) const {
    ProjectSources sources;
    // The sources stay separate instead of using the merged Project, in which a flag and a
    // context's value can't be told apart.
    sources.Flag = ProjectOption;
    sources.Variable = Shell.Variable("DUVRAN_PROJECT");
    if (nearest) {
        sources.NearestProjectFile = nearest->Project;
        sources.NearestProjectFilePath = nearest->Path;
    }
    if (Context) sources.InContext = Context->Project;
    return sources;
}

EnvironmentSources Invocation::EnvironmentSourcesOf() const {
    // The order follows the struct's fields: flag, variable, context.
    return EnvironmentSources{EnvironmentOption, Shell.Variable("DUVRAN_ENV"),
                              Context ? Context->Environment : std::nullopt};
}

}  // namespace duvran::cli
