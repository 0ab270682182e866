/*
 * Prints the version of this program and that of the server it is set up for. VersionRun reads the
 * invocation, Server turns every outcome of asking into a ServerReply, and Print or Record writes
 * that reply as text or as data. A reply separates two sorts of trouble: WhatToDo is advice and
 * leaves the exit code at success, while Refusal fails the command. The program's own version is
 * written even when the server's can't be had, so a failure to read the settings is stored as a
 * reply and not raised at once.
 */
#include "cli/start/VersionCommands.h"

#include <utility>
#include <vector>

#include "cli/animation/BackgroundWork.h"
#include "cli/animation/StartupAnimation.h"
#include "cli/base/RunRefusals.h"
#include "cli/base/TerminalText.h"
#include "cli/base/Yaml.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Routes.h"
#include "cli/client/Url.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Records.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/grammars/DuvranVersion.h"

namespace duvran::cli {

namespace {

// Decided when the program is compiled, so it names the system the binary was built for.
constexpr std::string_view OperatingSystem() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "osx";
#elif defined(__linux__)
    return "linux";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "unknown";
#endif
}

// Also fixed at compile time: an x64 build run under emulation on an arm64 machine still says
// "x64".
constexpr std::string_view Architecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return "x64";
#elif defined(__i386__) || defined(_M_IX86)
    return "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    return "arm64";
#elif defined(__arm__) || defined(_M_ARM)
    return "arm";
#elif defined(__s390x__)
    return "s390x";
#elif defined(__powerpc64__) && defined(__LITTLE_ENDIAN__)
    // Needs the little-endian macro as well, so a big-endian PowerPC build falls through to
    // "unknown", as a 32-bit RISC-V one does below.
    return "ppc64le";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__loongarch64)
    return "loongarch64";
#else
    return "unknown";
#endif
}

// Keeps the member in the record with a null value, so a reader of the JSON finds the same members
// whether or not the server answered.
json::Value OptionalText(const std::optional<std::string>& value) {
    return value ? json::Value::String(*value) : json::Value::Null();
}

}  // namespace

std::shared_ptr<cmdline::Command> VersionCommands::Version(TreeOptions& options, Shell& shell) {
    auto command = Verb::Named("version", "Print the CLI and server versions.");
    auto afterInstall = Verb::Flag("--after-install", "Print the welcome message");
    afterInstall->SetHidden(true);
    auto welcome = Verb::Flag("--welcome", "Print the welcome message without the version lines");
    welcome->SetHidden(true);
    command->Add(afterInstall);
    command->Add(welcome);
    command->SetAction(std::make_shared<cmdline::FunctionAction>(
        [&options, &shell, afterInstall, welcome](const cmdline::ParseResult& parse,
                                                  const cmdline::InvocationSettings&) {
            const bool installed = CommonOptions::Read(parse, *afterInstall);
            if (CommonOptions::Read(parse, *welcome)) {
                // The two flags contradict each other, since one prints the version lines and the
                // other leaves them out; together they are a usage error.
                if (installed) {
                    return shell.Fail(
                        CliError(ExitCodes::kUsage, "--welcome and --after-install can't be used together."));
                }
                return Welcome(options, shell, parse);
            }
            return VersionRun(options, shell, parse, installed);
        }));
    return command;
}

// Runs the same code as the version command, with the welcome left out.
std::shared_ptr<cmdline::Action> VersionCommands::RootAction(TreeOptions& options, Shell& shell) {
    return std::make_shared<cmdline::FunctionAction>(
        [&options, &shell](const cmdline::ParseResult& parse, const cmdline::InvocationSettings&) {
            return VersionRun(options, shell, parse, false);
        });
}

int VersionCommands::VersionRun(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                                bool afterInstall) {
    const CommonOptions& common = options.Common;
    const auto outputText = CommonOptions::Read(parse, *common.Output);
    const OutputFormat format = Invocation::FormatOf(outputText);

    std::optional<Invocation> invocation;
    ServerReply refused;
    // Unreadable settings must not hide the program's own version, so the error is kept as a
    // refusal. Print and Record report it after the version is out.
    try {
        invocation.emplace(Invocation::Read(options, parse, shell));
    } catch (const CliException& failure) {
        refused.Refusal = failure.Error();
    } catch (const YamlError&) {
        refused.Refusal = RunRefusals::UnreadableYaml();
    }
    // Captures by reference and may run beside the animation, so invocation and refused are
    // declared before the work that uses them and outlive it.
    const auto server = [&invocation, &refused](std::stop_token cancel) {
        return invocation ? Server(*invocation, cancel) : refused;
    };

    auto animation = animation::StartupAnimation::TryStart(
        &shell.Terminal, shell.Interactive, shell.Variables, shell.NoColor, outputText.value_or(""),
        CommonOptions::Read(parse, *common.Quiet), afterInstall, &shell.OnAbandon);
    if (!animation) {
        if (format != OutputFormat::Table) return Record(shell, server(shell.Stop()), format);
        // Written before the request starts, so a slow server doesn't delay the line that needs no
        // server.
        shell.Out.WriteLine(VersionLine());
        return Print(shell, server(shell.Stop()));
    }

    // Said before the animation takes the terminal: the request itself runs beside it, silently.
    if (invocation) invocation->WarnBeforeSending();
    animation::BackgroundWork<ServerReply> work(server, shell.Stop());
    try {
        animation->PlayWhile(work, shell.Stop());
    } catch (...) {
        // When the animation is broken off by an exception, the version line is still written
        // before the exception goes on.
        shell.Out.WriteLine(VersionLine());
        throw;
    }
    // Ends the animation's hold on the terminal before ordinary lines are written; the order of
    // these steps matters.
    animation.reset();
    shell.Out.WriteLine(VersionLine());
    return Print(shell, work.Get());
}

// Plays the welcome and prints no version lines. Where the animation can't start, for instance
// because the session doesn't allow it, nothing is shown and the command still succeeds.
int VersionCommands::Welcome(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse) {
    const CommonOptions& common = options.Common;
    auto animation = animation::StartupAnimation::TryStart(
        &shell.Terminal, shell.Interactive, shell.Variables, shell.NoColor,
        CommonOptions::Read(parse, *common.Output).value_or(""), CommonOptions::Read(parse, *common.Quiet),
        true, &shell.OnAbandon);
    if (animation) {
        // Stands in for a request that has already finished, so the animation has no answer to
        // wait for.
        animation::CompletedWork done;
        animation->PlayWhile(done, shell.Stop());
    }
    return ExitCodes::kSuccess;
}

// Each return fills the reply in the order Url, Version, Line, WhatToDo, Refusal. The first two
// feed the data output, the third the text output.
VersionCommands::ServerReply VersionCommands::Server(Invocation& invocation, std::stop_token cancel) {
    const std::string server = invocation.Server.value_or("");
    const std::string shown = Url::ForDisplay(server);
    // Comes before the key and the client, so a run that is kept back sends no request; its reason
    // goes into the line.
    if (invocation.KeptBack) {
        return {shown, std::nullopt,
                TerminalText::Visible("server: not asked (" + invocation.KeptBackNote.value_or("") + ")"),
                invocation.KeptBack, std::nullopt};
    }
    // With no server there is no key to look for. No server, no key and an empty key all end as
    // "not logged in", with a login command that names the server if it is known.
    const auto& key = server.empty() ? std::nullopt : invocation.Key();
    if (!key || key->Empty()) {
        const std::string login = server.empty() ? "duvran login <server>" : invocation.LoginCommand(server);
        // The absent Url makes the data output show a null server.
        return {std::nullopt, std::nullopt, "server: not logged in",
                CliError(ExitCodes::kAccess, "Not logged in.", std::nullopt,
                         std::vector<Fix>{{"To log in, run:", login}}),
                std::nullopt};
    }

    auto client = invocation.Client();
    const ApiResponse reply = client->Get(Routes::kVersion, cancel);
    client->Dispose();
    if (!reply.Ok()) {
        // Status 0 means that no HTTP answer came. That counts as advice, so the command succeeds;
        // an error status from a server that did answer is a refusal and fails it.
        if (reply.Status == 0) {
            return {shown, std::nullopt, "server: " + TerminalText::Visible(shown) + " couldn't be reached",
                    reply.Error, std::nullopt};
        }
        // The line can stay empty because both printers return on a refusal before they would
        // write it.
        return {shown, std::nullopt, "", std::nullopt, reply.Error};
    }
    const auto info = DuvranClient::Read<contracts::VersionInfo>(reply.Body);
    const std::string version = info.productVersion.value_or("");
    return {shown, version, TerminalText::Visible("server: " + shown + " " + version), std::nullopt,
            std::nullopt};
}

int VersionCommands::Print(Shell& shell, const ServerReply& reply) {
    // A refusal replaces the server line, so the error isn't preceded by a half-filled one.
    if (reply.Refusal) return shell.Fail(*reply.Refusal);
    shell.Out.WriteLine(reply.Line);
    if (reply.WhatToDo) WriteWhatToDo(shell, *reply.WhatToDo);
    return ExitCodes::kSuccess;
}

int VersionCommands::Record(Shell& shell, const ServerReply& reply, OutputFormat format) {
    json::Value::Object client;
    client.Set("version", json::Value::String(contracts::DuvranVersion::Version()));
    client.Set("platform", json::Value::String(Platform()));
    json::Value::Object record;
    record.Set("client", json::Value(std::move(client)));
    if (reply.Url) {
        json::Value::Object server;
        server.Set("url", json::Value::String(*reply.Url));
        server.Set("version", OptionalText(reply.Version));
        record.Set("server", json::Value(std::move(server)));
    } else {
        record.Set("server", json::Value::Null());
    }
    // Written before the refusal is looked at, so a failing run still leaves a complete record
    // with the client's version on the output.
    Records::Write(shell.Out, json::Value(std::move(record)), format);

    if (reply.Refusal) return shell.Fail(*reply.Refusal);
    // Without a version the reason goes to the error stream, which keeps the output stream to the
    // record alone and still parseable.
    if (!reply.Version) shell.Error.WriteLine(reply.Line);
    if (reply.WhatToDo) WriteWhatToDo(shell, *reply.WhatToDo);
    return ExitCodes::kSuccess;
}

// Writes only the extra lines and the suggested commands. The error's message is left out, since
// the reply's line has already said what happened.
void VersionCommands::WriteWhatToDo(Shell& shell, const CliError& error) {
    shell.Note("");
    if (error.Extra) {
        for (const auto& line : *error.Extra) shell.Note(line);
    }
    if (error.Fixes) {
        for (const auto& fix : *error.Fixes) {
            shell.Note(fix.LeadIn);
            shell.Note("  " + fix.Command);
        }
    }
}

// For a version of 1.2.3 built for 64-bit Linux this gives "duvran 1.2.3 (linux/x64)".
std::string VersionCommands::VersionLine() {
    return "duvran " + contracts::DuvranVersion::Version() + " (" + Platform() + ")";
}

std::string VersionCommands::Platform() {
    std::string platform(OperatingSystem());
    platform.push_back('/');
    platform.append(Architecture());
    return platform;
}

}  // namespace duvran::cli
