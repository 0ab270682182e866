#include "cli/administration/PlatformAuthorityCommands.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/base/UsageRefusal.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/kit/CertificateFiles.h"
#include "cli/options/CommonOptions.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Records.h"
#include "cli/session/CommandActions.h"
#include "cli/trust/PinnedAuthority.h"
#include "contracts/api/PlatformAuthorityView.h"
#include "contracts/json/Redaction.h"
#include "platform/files/Files.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// "SHA-256 fingerprint <fp>. " and what the authority may sign, then where its revocation list is.
std::string Summary(const contracts::PlatformAuthorityView& view, const std::string& fingerprint) {
    std::string summary = "SHA-256 fingerprint " + fingerprint + ". ";
    const auto names = contracts::TextsOf(view.names);
    if (names.empty()) {
        summary += "No name constraints: a machine that trusts it trusts it for any name.";
    } else {
        summary += "Signs only names under " + Cells::Joined(names) + ".";
    }
    if (view.revocationList && !view.revocationList->empty()) {
        summary += " Revocation list: " + *view.revocationList + ".";
    }
    return summary;
}

int GetAuthority(Session& session, const Verb::TextOption& toOption, const Verb::TextOption& formatOption) {
    Shell& shell = session.Shell;
    const auto& parse = session.Parse;
    const std::string format = CommonOptions::Read(parse, formatOption).value_or("pem");
    if (format != "pem" && format != "der") {
        return shell.Fail(CliError(ExitCodes::kUsage, "unknown --format '" + format + "': use pem or der."));
    }
    const auto to = CommonOptions::Read(parse, toOption);
    if (to && to->empty()) {
        return shell.Fail(CliError(ExitCodes::kUsage, UsageRefusal::NeedsValue("--to"), std::nullopt,
                                   std::vector<Fix>{UsageRefusal::Help(parse)}));
    }
    // DER is never written to standard output.
    if (format == "der" && !to) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "--format der needs --to.",
                     std::vector<std::string>{"Add --to, such as --to platform-authority.crt."}));
    }

    const ApiResponse reply = session.HubClient.Get(PinnedAuthority::kAuthorityRoute, shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    const auto view = DuvranClient::Read<contracts::PlatformAuthorityView>(reply.Body);

    // The fingerprint shown is the one of the certificate written, never the hub's word for it: a
    // reply whose words and certificate disagree, or without a certificate, is no authority to trust.
    // Only that one certificate is written or printed, so a text that holds anything else that
    // begins a block (a second authority nobody checked, a private key) is no authority either.
    const auto sole = CertificateFiles::OnlyCertificate(view.certificate.value_or(""), shell.Stop());
    if (!sole) return shell.Fail(ApiFailure::UnreadableReply());
    const crypto::Certificate& certificate = sole->Certificate;
    // The hub's text as it came when it is that block alone, white space around it or not; else
    // the block on its own line.
    const std::string& sent = *view.certificate;
    const std::string pem = text::Trim(sent) == sole->Text ? sent : sole->Text + "\n";
    const std::string fingerprint = PinnedAuthority::Fingerprint(certificate);
    if (view.fingerprint && PinnedAuthority::Normalised(*view.fingerprint) != fingerprint) {
        return shell.Fail(ApiFailure::UnreadableReply());
    }

    if (to) {
        files::WriteFileAtomic(files::JoinPath(shell.CurrentDirectory, *to),
                               format == "der" ? certificate.ToDer() : pem, 0644);
    }
    if (session.Invocation.Format != OutputFormat::Table) {
        // The reply as the hub sent it, but for its certificate text, which is the one checked, and
        // for what the view does not declare: the stored authority holds a private key, and a
        // member beside the view's may be it under any name.
        json::Value shown = json::Parse(reply.Body);
        contracts::KeepDeclared<contracts::PlatformAuthorityView>(shown);
        if (pem != sent) {
            for (auto& [name, member] : shown.AsObject()) {
                if (text::EqualsIgnoreCase(name, "certificate")) member = json::Value::String(pem);
            }
        }
        Records::Write(shell.Out, shown, session.Invocation.Format);
        return ExitCodes::kSuccess;
    }
    const std::string summary = Summary(view, fingerprint);
    if (to) {
        const std::string subject =
            view.subject && !view.subject->empty() ? *view.subject : certificate.Subject();
        shell.Out.WriteLine(TerminalText::Visible("Platform authority " + subject + " written to " + *to +
                                                  " as " + (format == "der" ? "DER" : "PEM") + ". " +
                                                  summary));
    } else {
        // Kept byte for byte for a file it is redirected to; on a terminal what the hub sent can't
        // steer it.
        shell.Out.Write(shell.OutputIsTerminal ? TerminalText::VisibleLines(pem) : pem);
        shell.Error.WriteLine(TerminalText::Visible(summary));
    }
    return ExitCodes::kSuccess;
}

}  // namespace

void PlatformAuthorityCommands::AddTo(TreeOptions& options, cmdline::Command& root, Shell& shell) {
    cmdline::Command* platform = nullptr;
    for (const auto& command : root.Subcommands()) {
        if (command->Name() != "platform") continue;
        if (platform != nullptr) throw std::logic_error("the root has two platform commands");
        platform = command.get();
    }
    if (platform == nullptr) throw std::logic_error("the root has no platform command");
    auto authority = Verb::Named("authority", "Get the platform authority's certificate.");
    authority->Add(Get(options, shell));
    platform->Add(authority);
}

std::shared_ptr<cmdline::Command> PlatformAuthorityCommands::Get(TreeOptions& options, Shell& shell) {
    auto command =
        Verb::Named("get", "Get the platform authority's certificate and its SHA-256 fingerprint.");
    auto to = Verb::Text("--to", "File to write the certificate to. Defaults to standard output for pem.");
    to->SetHelpName("file");
    auto format =
        Verb::Text("--format", "Format: pem, or der for a .crt file Windows opens. Defaults to pem.");
    command->Add(to);
    command->Add(format);
    return CommandActions::OnAnyServer(std::move(command), options, shell, [to, format](Session& session) {
        return GetAuthority(session, *to, *format);
    });
}

}  // namespace duvran::cli
