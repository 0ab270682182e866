/*
 * Reads the production mark through the session and turns it into one of three ways on: go ahead,
 * stop with an exit code, or ask. Ask runs Screen first and reaches Confirmation only for a
 * production mark.
 */
#include "cli/session/ProductionQuestion.h"

#include <span>
#include <string>

#include "cli/client/ApiFailure.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/Session.h"

namespace duvran::cli {

ProductionQuestion::Marked ProductionQuestion::Screen(Session& session, std::string_view environment,
                                                      bool yes) {
    const ProductionRule::Marked mark = session.ProductionMark(environment);
    if (mark.Value == ProductionRule::Mark::NotProduction) return {};
    if (mark.Value == ProductionRule::Mark::Unknown) {
        if (yes) return {};
        // An unknown mark that carries no error still needs words, so the unreadable reply stands
        // in. The fix is added to whatever fixes the error already has, and the list must exist
        // before push_back.
        CliError refusal = mark.Error.value_or(ApiFailure::UnreadableReply());
        if (!refusal.Fixes) refusal.Fixes.emplace();
        refusal.Fixes->push_back({"To confirm, run:", session.Shell.TypedLineWith("-y")});
        return {false, {true, session.Shell.Fail(refusal)}};
    }
    return {true, {}};
}

Confirmation::Stop ProductionQuestion::Ask(Session& session, std::string_view environment,
                                           std::string_view consequence, std::string_view question,
                                           bool yes) {
    if (const Marked marked = Screen(session, environment, yes); !marked.Asks) return marked.Stop;
    // An empty consequence asks the question alone.
    const std::string consequences[] = {std::string(consequence)};
    // Views one element or none of the local array, which must stay alive until Asked returns.
    const std::span<const std::string> said(consequences, consequence.empty() ? 0 : 1);
    return Confirmation::Stopped(session.Shell, Confirmation::Asked(session.Shell, said, question, yes));
}

}  // namespace duvran::cli
