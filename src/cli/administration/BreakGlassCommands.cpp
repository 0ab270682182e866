/*
 * Builds the breakglass verb and, when it runs, fetches the hub's break-glass window with one GET
 * and prints it as labelled rows. The verb's action calls ShowWindow, which answers a 404 itself
 * and hands other replies to the session's PrintRead, along with the printer for a window and the
 * redactor for the same record type.
 */
#include "cli/administration/BreakGlassCommands.h"

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/options/Verb.h"
#include "cli/output/Cells.h"
#include "cli/output/Detail.h"
#include "cli/session/CommandActions.h"
#include "cli/session/Session.h"
#include "contracts/api/BreakGlassWindow.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kBreakGlass = "api/v1/break-glass";
constexpr std::int32_t kNoWindow = 404;

int ShowWindow(Session& call) {
    const ApiResponse reply = call.HubClient.Get(kBreakGlass, call.Shell.Stop());
    // No open window is an answer, not a failure: it goes to standard output whatever the format,
    // so that a script reading the window sees why there is none.
    if (reply.Status == kNoWindow) {
        call.Shell.Out.WriteLine(TerminalText::Visible(call.Failure(reply).Message));
        // The exit code is 0 with or without an open window, so a script has to tell the two apart
        // by the output.
        return ExitCodes::kSuccess;
    }
    return call.PrintRead(
        reply,
        [&call](std::string_view body) {
            const auto window = DuvranClient::Read<contracts::BreakGlassWindow>(body);
            // When the join is empty, the from row below reads "any address"; otherwise it lists
            // the cidrs.
            const std::string from = Cells::Joined(contracts::TextsOf(window.cidrs));
            Detail detail;
            detail.Add("open until", Cells::Time(window.until))
                .Add("opened", Cells::Time(window.openedAt))
                .Add("opened by", window.openedBy)
                .Add("from", from.empty() ? std::string("any address") : from)
                .Add("sign-ins", std::to_string(window.uses));
            detail.Write(call.Shell.Out);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::BreakGlassWindow>);
}

}  // namespace

std::shared_ptr<cmdline::Command> BreakGlassCommands::Status(TreeOptions& options, Shell& shell) {
    return CommandActions::OnServer(
        Verb::Named("breakglass", "Show the open break-glass window."), options, shell,
        [](Session& call, const cmdline::ParseResult&) { return ShowWindow(call); });
}

}  // namespace duvran::cli
