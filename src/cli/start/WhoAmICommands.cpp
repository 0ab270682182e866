/*
 * Reads one record from the hub and prints it in three parts: aligned label rows, a grants table
 * when there are grants, and advice on the kind of key. WhoAmI hands Print to the session as the
 * printer of the reply. Print asks ServerSource how to label the server and calls
 * WriteWhichKindOfKey last, so the advice can speak of "the grants listed" above it. Everything
 * comes from the session and the record; nothing is kept between calls.
 */
#include "cli/start/WhoAmICommands.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Url.h"
#include "cli/context/ServerAddress.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Table.h"
#include "cli/session/CommandActions.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

std::shared_ptr<cmdline::Command> WhoAmICommands::WhoAmI(TreeOptions& options, Shell& shell) {
    return CommandActions::OnServer(
        Verb::Named("whoami", "Show the server, the context, the key's owner and its grants."), options,
        shell, [](Session& session, const cmdline::ParseResult&) {
            // The inner lambda holds the session by reference, so it must run before this action
            // returns. The redaction function goes along for the session to use on the same body.
            return session.Read(
                kRoute,
                [&session](std::string_view body) {
                    Print(session, DuvranClient::Read<contracts::WhoAmI>(body));
                    return ExitCodes::kSuccess;
                },
                contracts::RedactAs<contracts::WhoAmI>);
        });
}

void WhoAmICommands::Print(Session& session, const contracts::WhoAmI& record) {
    const Invocation& invocation = session.Invocation;
    const bool fromVariable = session.Shell.Variable("DUVRAN_API_KEY").has_value();
    // The conditional makes a temporary optional, and binding it to a const reference keeps it
    // alive to the end of the method.
    const auto& id = record.actor ? record.actor->id : std::nullopt;
    const bool email = record.email && !record.email->empty();
    const bool grants = record.grants && !record.grants->empty();

    std::vector<std::pair<std::string_view, std::string>> rows{
        {"Server", Url::ForDisplay(session.Server()) + " (" + ServerSource(session) + ")"},
        {"Key", id.value_or("-") + (fromVariable ? " (DUVRAN_API_KEY)" : "")},
        {"User", email ? *record.email : "-"},
        {"Platform admin", record.platformAdmin ? "yes" : "no"},
    };
    // The row appears only when there is no table to follow. An administrator gets a plain "none",
    // because access doesn't depend on grants there.
    if (!grants)
        rows.emplace_back("Grants", record.platformAdmin ? "none" : "none (no access to any project)");

    // The width is that of the longest label plus one for its colon, so resize pads and never
    // cuts. With "Platform admin" (14 characters) each label fills 15, and after two spaces the
    // values start 17 characters in.
    std::size_t longest = 0;
    for (const auto& [label, value] : rows) longest = std::max(longest, label.size());
    std::string text;
    for (const auto& [label, value] : rows) {
        std::string shown(label);
        shown.push_back(':');
        shown.resize(longest + 1, ' ');
        text.append(shown).append("  ").append(TerminalText::Visible(value)).push_back('\n');
    }
    session.Shell.Out.Write(text);

    if (grants) {
        session.Shell.Out.Write("\nGRANTS\n");
        Table table({"PROJECT", "ROLE", "ENVIRONMENTS", "INTEGRATIONS", "APIS"});
        for (const contracts::Grant& grant : contracts::Present(*record.grants)) {
            // The last two cells use the same two lists in opposite order: GrantScope takes the
            // column's own list first and the other kind's second.
            table.Add(
                {grant.project.value_or(""), grant.role.value_or(""),
                 Cells::Scope(contracts::TextsOf(grant.environments)),
                 Cells::GrantScope(contracts::TextsOf(grant.integrations), contracts::TextsOf(grant.apis)),
                 Cells::GrantScope(contracts::TextsOf(grant.apis), contracts::TextsOf(grant.integrations))});
        }
        table.Write(session.Shell.Out, session.Shell.Error, invocation.NoHeaders, invocation.Quiet);
    }
    WriteWhichKindOfKey(session, record);
}

std::string WhoAmICommands::ServerSource(const Session& session) {
    const Invocation& invocation = session.Invocation;
    // The context is tested first, so a --server that names the same address as the context is
    // still reported as "context <name>". The variable is what remains, without a test of its own.
    if (invocation.Context && ServerAddress::Same(invocation.Context->Server, session.Server()))
        return "context " + invocation.Context->Name;
    if (invocation.ServerFromOption) return "--server";
    return "DUVRAN_SERVER";
}

void WhoAmICommands::WriteWhichKindOfKey(Session& session, const contracts::WhoAmI& record) {
    // The flag has three states: absent prints no advice, false explains a key with fixed grants,
    // and true goes on to the sign-in provider.
    if (!record.keyFollowsOwner) return;
    Shell& shell = session.Shell;
    const std::string server = session.Server();
    const auto& context = session.Invocation.Context;
    const std::vector<std::string> login{Invocation::LoginCommand(
        server, context ? std::optional<std::string_view>(context->Name) : std::nullopt)};
    if (!*record.keyFollowsOwner) {
        shell.Suggest(
            shell.Out,
            "This key holds the grants listed and not roles added later. For a key that follows your "
            "roles, run:",
            login);
        return;
    }
    if (!record.keyProvider || record.keyProvider->empty()) return;
    const std::string& provider = *record.keyProvider;

    std::string lead;
    // The day count is the span between the two times, cut to whole days: 7 days and 12 hours
    // reads as 7. Both times are needed; with either missing the sign-in is told as not confirmed.
    if (record.providerConfirmedAt && record.providerRolesUntil) {
        const auto& until = record.providerRolesUntil->utc;
        const auto days =
            std::chrono::duration_cast<std::chrono::days>(until - record.providerConfirmedAt->utc);
        const std::string count = std::to_string(days.count());
        // The end itself is outside the period, so at exactly that instant the key is already
        // described as expired.
        if (shell.Clock.Now() < until) {
            shell.Out.Write("\n" +
                            TerminalText::Visible("From your sign-in at " + provider + ". Counts for " +
                                                  count + " days after your last sign-in there.") +
                            "\n");
            return;
        }
        // Both leads end in a comma because the shared sentence below continues with " so this key
        // holds only".
        lead = "Your sign-in at " + provider + " is more than " + count + " days old,";
    } else {
        lead = "Your sign-in at " + provider + " is not confirmed,";
    }
    shell.Suggest(
        shell.Out,
        TerminalText::Visible(lead + " so this key holds only the roles given to you directly. Sign in to " +
                              Url::ForDisplay(server) + " in a browser, or run:"),
        login);
}

}  // namespace duvran::cli
