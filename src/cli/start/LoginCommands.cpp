#include "cli/start/LoginCommands.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "cli/base/CleanUps.h"
#include "cli/base/TerminalText.h"
#include "cli/base/UsageRefusal.h"
#include "cli/browser/BrowserLogin.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Url.h"
#include "cli/context/ContextFile.h"
#include "cli/context/Credentials.h"
#include "cli/context/ServerAddress.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/HiddenInput.h"
#include "cli/output/ShellWords.h"
#include "cli/resolution/Invocation.h"
#include "cli/session/CommandActions.h"
#include "cli/start/AuthorityLogin.h"
#include "cli/start/ContextCommands.h"
#include "cli/start/ReadableProjects.h"
#include "cli/start/WhoAmICommands.h"
#include "cli/trust/AuthorityFiles.h"
#include "cli/trust/PinnedAuthority.h"
#include "cli/trust/ServerCertificateCheck.h"
#include "platform/files/Files.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// A SHA-256 digest in hexadecimal.
constexpr std::size_t kFingerprintDigits = 64;
// How much of a long line is gathered before it is written.
constexpr std::size_t kLinePiece = 64 * 1024;

void Tell(Shell& shell, std::string_view line) {
    shell.Out.WriteLine(TerminalText::Visible(line));
}

std::optional<std::string_view> ViewOf(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

// The login left the context without a project: which projects the key could use, or how to get one.
void GiveProjectHints(Shell& shell, std::string_view server, std::string_view login, const ApiKey& key,
                      const std::optional<std::string>& authority, const contracts::WhoAmI& whoAmI) {
    auto projects = ReadableProjects::Read(shell, server, login, key,
                                           ServerCertificateCheck::Handler(ViewOf(authority)), &whoAmI);
    if (!projects) return;
    if (!projects->Empty()) {
        Tell(shell, "The context has no project.");
        // Written a piece at a time: a hub of many projects would make this one long line.
        std::string line = "Projects this key can access: ";
        bool any = false;
        try {
            projects->Each([&](std::string_view name) {
                if (any) line += ", ";
                any = any || !name.empty();
                line += TerminalText::Visible(name);
                if (line.size() >= kLinePiece) {
                    shell.Out.Write(line);
                    line.clear();
                }
            });
        } catch (const files::FileError&) {
            // The names put aside in the temporary folder could not be read back: the line ends
            // where they stopped, and the hint is dropped.
            shell.Out.WriteLine(line);
            return;
        }
        shell.Out.WriteLine(line + ".");
        shell.Suggest(shell.Out, "Set one with:", {"duvran context set --project <name>"});
    } else if (whoAmI.platformAdmin) {
        Tell(shell, "This installation has no projects.");
        shell.Suggest(shell.Out, "Create one with:", {"duvran project create <name>"});
    } else if (whoAmI.grants && whoAmI.grants->empty()) {
        Tell(shell, "This key has no grants.");
        shell.Suggest(shell.Out, "To create a key with a grant, run:",
                      {"duvran apikey create --name <name> --grant <project>/<role>"});
        shell.Suggest(shell.Out, "A platform administrator creates a platform admin key with:",
                      {"duvran apikey create --name <name> --platform-admin"});
    } else {
        Tell(shell, "No projects this key can read.");
        shell.Suggest(shell.Out,
                      "A platform administrator creates one with:", {"duvran project create <name>"});
    }
}

// A key as the user gave it: trimmed, and none when nothing but blanks is left.
std::optional<ApiKey> KeyOf(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    const auto trimmed = text::Trim(*typed);
    if (trimmed.empty()) return std::nullopt;
    return ApiKey(std::string(trimmed));
}

}  // namespace

void LoginCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    root.Add(Login(options, shell));
    root.Add(Logout(options, shell));
    root.Add(ContextCommands::Group(options, shell));
    root.Add(WhoAmICommands::WhoAmI(options, shell));
}

std::shared_ptr<cmdline::Command> LoginCommands::Login(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("login", "Log in to a server and make it the current context.");
    auto server = Verb::Required("server-url", "The base URL of the server.", Verb::Place::Name);
    auto name = Verb::Text("--name", "The context's name. Defaults to the server's host[:port].");
    auto fingerprint =
        Verb::Text("--authority-fingerprint",
                   "The SHA-256 fingerprint of the platform authority to trust, for a login without "
                   "a terminal.");
    command->Add(server);
    command->Add(name);
    command->Add(fingerprint);
    command->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&options, &shell, server, name, fingerprint](const cmdline::ParseResult& parse,
                                                      const cmdline::InvocationSettings&) {
            return LoginRun(options, shell, parse, CommonOptions::Read(parse, *server).value_or(""),
                            CommonOptions::Read(parse, *name), CommonOptions::Read(parse, *fingerprint));
        }));
    return command;
}

int LoginCommands::LoginRun(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                            std::string_view server, const std::optional<std::string>& name,
                            const std::optional<std::string>& fingerprint) {
    const auto url = ServerAddress::TryRead(server);
    const std::string shown = Url::ForDisplay(server);
    if (!url) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "'" + shown +
                                            "' isn't a server URL. Use an http or https URL, such as "
                                            "https://duvran.example.com."));
    }
    const CommonOptions& common = options.Common;
    const auto projectOption = CommonOptions::Read(parse, *common.Project);
    const auto environmentOption = CommonOptions::Read(parse, *common.Env);
    // An empty name makes a context that the next read of "config.yaml" drops, key and all.
    for (const auto& [option, value] :
         {std::pair{"--name", &name}, std::pair{"--authority-fingerprint", &fingerprint},
          std::pair{"--project", &projectOption}, std::pair{"--env", &environmentOption}}) {
        if (*value && (*value)->empty()) {
            return shell.Fail(CliError(ExitCodes::kUsage, UsageRefusal::NeedsValue(option), std::nullopt,
                                       std::vector<Fix>{UsageRefusal::Help(parse)}));
        }
    }
    if (name) {
        if (auto refusal = ContextCommands::NotAName(*name)) return shell.Fail(*refusal);
    }
    // Checked before the server is asked anything: a mistyped fingerprint could never match.
    if (fingerprint && PinnedAuthority::Normalised(*fingerprint).size() != kFingerprintDigits) {
        return shell.Fail(CliError(ExitCodes::kUsage,
                                   "'" + *fingerprint +
                                       "' isn't a SHA-256 fingerprint. Use its 64 hexadecimal digits, as "
                                       "'duvran platform authority get' shows them."));
    }

    ContextFile file = ContextFile::Read(shell.ConfigDirectory, shell.Stop());
    const std::string contextName = name ? *name : ServerAddress::ContextName(*url);
    const std::string login = Invocation::LoginCommand(server, contextName);

    if (ServerAddress::LeavesKeyUnencrypted(*url)) {
        shell.Warn(ServerAddress::UnencryptedSentence(shown),
                   {Fix{"To log in over an encrypted address, run:",
                        Invocation::LoginCommand(ServerAddress::Encrypted(*url), contextName)}});
    }

    std::optional<StoredContext> existing;
    if (const StoredContext* found = file.Find(contextName)) existing = *found;
    if (existing && !ServerAddress::Same(existing->Server, server)) {
        return shell.Fail(CliError(
            ExitCodes::kUsage,
            "The context '" + contextName + "' already points to " + Url::ForDisplay(existing->Server) + ".",
            std::nullopt,
            std::vector<Fix>{{"To log in under another context name, run:",
                              Invocation::LoginCommand(server, std::nullopt) + " --name <name>"},
                             {"To delete that context first, run:",
                              "duvran context delete " + ShellWords::Word(contextName)}}));
    }

    // Whatever the keyring keeps under a name no context holds would be read before the key this
    // login stores, and sent to this server once the keyring answers again: where the keyring can't
    // tell what it keeps there, nothing is saved, and the refusal comes before the hub is asked
    // anything or a key is made for the login. The login again as given, kept out of the keyring,
    // keeps the key in the file: a key the keyring keeps beside it then makes the context's commands
    // refuse until a login replaces both, and is never sent.
    KeyChange stored(shell, contextName, existing.has_value());
    const auto cantClear = [&] {
        std::string again = login;
        for (const auto& [option, value] :
             {std::pair{"--project", &projectOption}, std::pair{"--env", &environmentOption},
              std::pair{"--authority-fingerprint", &fingerprint}}) {
            if (*value) again += " " + std::string(option) + " " + ShellWords::Word(**value);
        }
        return shell.Fail(
            Credentials::KeptKey("Can't save context '" + contextName +
                                     "': the keyring may hold a key under its name that couldn't be removed.",
                                 {Fix{"Or keep the key in the credentials file, out of the keyring, with:",
                                      "DUVRAN_KEYRING=off " + again}}));
    };
    if (!stored.CanClear()) return cantClear();

    const AuthorityLogin::Trust trust =
        AuthorityLogin::TrustFor(shell, server, contextName, fingerprint, existing ? &*existing : nullptr);
    if (trust.Stopped) return *trust.Stopped;

    GivenKey given;
    if (auto variable = shell.Variable("DUVRAN_API_KEY")) {
        given.Key.emplace(std::move(*variable));
    } else {
        given = Key(shell, server, login, trust.Certificate);
    }
    if (!given.Key) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "No API key was given.", std::nullopt,
                     std::vector<Fix>{{"To pipe it in, run:", "echo $DUVRAN_API_KEY | " + login}}));
    }
    const ApiKey& key = *given.Key;

    const Checked checked = Check(shell, server, login, key, given.Position, trust.Certificate);
    if (checked.Failed) return checked.ExitCode;

    const auto project = projectOption ? projectOption : existing ? existing->Project : std::nullopt;
    const auto environment = environmentOption ? environmentOption
                             : existing        ? existing->Environment
                                               : std::nullopt;

    // The key is proved: now the key, the authority file and the context, in that order. The key
    // goes first because its store is what most often fails (a keyring that doesn't answer, Ctrl+C
    // while it is asked, a file that can't be written): a login that stops there leaves the
    // configuration as it was, not a current context without a key. Until config.yaml holds the
    // context, the key stored is taken back on every way out, an abandon's included.
    CleanUps::Held change = shell.OnAbandon.Add(
        [&stored]() -> CleanUps::Step { return [&stored] { stored.TakeBack(); }; },
        "the key stored for context '" + contextName + "' before config.yaml was saved");
    bool kept = false;
    const bool saved = change.While([&] {
        if (!stored.Store(key.Reveal())) {
            kept = true;
            return;
        }
        if (trust.Certificate && trust.Fingerprint)
            AuthorityFiles::Write(shell.ConfigDirectory, *trust.Fingerprint, *trust.Certificate);
        // Read again under the lock: a context another run saved during the round trip stays.
        file.Change(shell, [&](ContextFile& now) {
            now.Put(StoredContext{contextName, std::string(server), project, environment, trust.Fingerprint});
            now.Current = contextName;
        });
        shell.ChangeSaved = true;
        change.GiveUp();
    });
    if (!saved) throw OperationCancelled();
    // The keyring answered the look before the key was made, and not the removal now.
    if (kept) return cantClear();

    if (trust.Newly)
        Tell(shell, "Context '" + contextName + "' trusts platform authority " + *trust.Fingerprint + ".");
    if (existing) {
        Tell(shell,
            "Context '" + contextName + "' updated and made current (" + Kept(project, environment) + ").");
    } else {
        Tell(shell, "Context '" + contextName + "' saved and made current (server " + shown +
                       Describe(project, environment) + ").");
    }
    // A key the keyring may keep under the name beside the one the file now holds: a later run
    // that reads both refuses the context until a login where the keyring answers replaces it.
    if (auto stale = stored.Stale()) {
        const std::string remains = Credentials::BesideTheNewKey(*stale, contextName);
        const auto replacement = Credentials::Replacement(*stale, login);
        if (*stale == KeyringOutcome::NoAnswer) {
            shell.Warn(remains, replacement ? std::vector<Fix>{*replacement} : std::vector<Fix>{});
        } else {
            Tell(shell, remains);
            if (replacement) shell.Suggest(shell.Out, replacement->LeadIn, {replacement->Command});
        }
    }
    if (!project) GiveProjectHints(shell, server, login, key, trust.Certificate, *checked.WhoAmI);
    return ExitCodes::kSuccess;
}

LoginCommands::GivenKey LoginCommands::Key(Shell& shell, std::string_view server,
                                           std::string_view loginCommand,
                                           const std::optional<std::string>& authorityPem) {
    if (shell.Keys == nullptr) {
        // Piped in: the line is read as it comes, without a prompt.
        if (auto key = KeyOf(HiddenInput::ReadAsTyped(shell, ""))) return {std::move(key), 0};
    }
    if (auto signedIn = BrowserLogin::Key(shell, server, loginCommand, ViewOf(authorityPem), shell.Stop())) {
        return {ApiKey(std::move(signedIn->Key)), signedIn->Position};
    }
    shell.Warn("Couldn't open a browser. Enter an API key.");
    return {KeyOf(HiddenInput::ReadAsTyped(shell, "API key: ")), 0};
}

LoginCommands::Checked LoginCommands::Check(Shell& shell, std::string_view server,
                                            std::string_view loginCommand, const ApiKey& key,
                                            std::int64_t position,
                                            const std::optional<std::string>& authorityPem) {
    // The authority being pinned is honoured before it is stored.
    DuvranClient client(Invocation::ClientOptions(shell, server, key.Reveal(), loginCommand,
                                                  ServerCertificateCheck::Handler(ViewOf(authorityPem))));
    // So the read sees the sign-in that minted the key.
    client.Raise(position);
    const ApiResponse reply = client.Get(WhoAmICommands::kRoute, shell.Stop());
    if (!reply.Ok()) return {std::nullopt, true, shell.Fail(*reply.Error)};
    return {DuvranClient::Read<contracts::WhoAmI>(reply.Body), false, ExitCodes::kSuccess};
}

std::string LoginCommands::Kept(const std::optional<std::string>& project,
                                const std::optional<std::string>& environment) {
    if (project && environment) return "project " + *project + " and environment " + *environment + " kept";
    if (project) return "project " + *project + " kept";
    if (environment) return "environment " + *environment + " kept";
    return "no project or environment";
}

std::string LoginCommands::Describe(const std::optional<std::string>& project,
                                    const std::optional<std::string>& environment) {
    std::string described;
    if (project) described += ", project " + *project;
    if (environment) described += ", environment " + *environment;
    return described;
}

std::shared_ptr<cmdline::Command> LoginCommands::Logout(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("logout", "Remove a context's stored key (the context is kept).");
    auto context = Verb::Optional("context", "The context. Defaults to the current one.", Verb::Place::Name);
    command->Add(context);
    return CommandActions::OnThisMachine(
        command, options, shell,
        [&shell, context](Invocation& invocation, const cmdline::ParseResult& parse) {
            const ContextFile& file = invocation.Contexts;
            auto name = CommonOptions::Read(parse, *context);
            if (!name) name = file.Current;
            if (!name) return shell.Fail(ContextCommands::NoContext(name));

            // A name no context holds may still keep a key (a context deleted, or a change cut,
            // while the keyring didn't answer): what is stored under it goes as well, and only a
            // name under which neither store keeps anything is refused.
            const bool held = file.Find(*name) != nullptr;
            const KeyRemoval removal = Credentials::Delete(shell, *name);
            if (!held && !removal.InFile && removal.Keyring != KeyringOutcome::Done &&
                removal.Keyring != KeyringOutcome::NoAnswer) {
                return shell.Fail(ContextCommands::NoContext(name));
            }
            // What it removed stays removed, whatever becomes of the lines that say so.
            shell.ChangeSaved = removal.InFile || removal.Keyring == KeyringOutcome::Done;
            switch (removal.Keyring) {
                case KeyringOutcome::OutOfReach:
                case KeyringOutcome::NoAnswer:
                case KeyringOutcome::NotAsked:
                    if (removal.InFile)
                        Tell(shell, "Key of context '" + *name + "' removed from the credentials file.");
                    // Each followed by the logout it asks for, naming the context: logout alone
                    // would take the current one.
                    if (removal.Keyring == KeyringOutcome::NoAnswer) {
                        shell.Labelled(
                            Shell::kWarning,
                            Credentials::DidNotAnswer(*name) + " Unlock the keyring and run logout again.",
                            {Credentials::Removal(removal.Keyring, *name).Command}, {}, {});
                    } else {
                        Tell(shell, removal.Keyring == KeyringOutcome::NotAsked
                                        ? Credentials::NotAsked(*name) +
                                              " Run logout again without DUVRAN_KEYRING=off."
                                        : Credentials::KeptInTheStore(*name) +
                                              " Run logout again in a session that can use the keyring.");
                        Tell(shell, "  " + Credentials::Removal(removal.Keyring, *name).Command);
                    }
                    break;
                default:
                    Tell(shell, removal.Keyring == KeyringOutcome::Done || removal.InFile
                                   ? "Logged out of context '" + *name + "'."
                                   : "No stored key for context '" + *name + "'.");
                    break;
            }
            return ExitCodes::kSuccess;
        });
}

}  // namespace duvran::cli
