/*
 * Collects the last-hour lines and the line about APIs in front of the integration, then prints
 * them as one block. Both reads only add to a shared list, so a failed or empty read shortens the
 * block and the caller gets no error.
 */
#include "cli/develop/StatusFigures.h"

#include <unordered_set>
#include <vector>

#include "cli/base/TerminalText.h"
#include "cli/session/Session.h"
#include "cli/views/IntegrationFigures.h"
#include "cli/views/TelemetryReads.h"
#include "contracts/grammars/Wording.h"

namespace duvran::cli {

void StatusFigures::Write(Session& session, const Target& target, std::span<const std::string> environments,
                          const std::optional<std::string>& environment) {
    // Lines are held back until both reads are done, because the empty line above them is written
    // only when at least one follows.
    std::vector<std::string> lines;
    // One after the other: the first refusal (no access, a slow store) would meet the next ones too.
    for (const std::string& name : environments) {
        FiguresReply read = IntegrationFigures::Read(session, target, name, {});
        if (read.Failure) {
            // A 501 stops the loop like other failures, but without a warning.
            if (read.Failure->Status != 501) TelemetryReads::Warn(session, *read.Failure);
            break;
        }
        if (auto line = IntegrationFigures::LastHour(*read.Figures, name)) lines.push_back(std::move(*line));
    }

    TelemetryFilter::Pairs query = TelemetryFilter::Of(target);
    query.emplace_back("environment", environment.value_or(""));
    const auto related = TelemetryReads::Beside<contracts::RelatedEntities>(
        session, TelemetryFilter::Route("api/v1/traces/_related", query));
    std::vector<std::string> apis;
    if (related) {
        // Duplicates are judged by the finished text, so two versions of one API stay apart while
        // identical entries collapse into the first, in the hub's order.
        std::unordered_set<std::string> seen;
        for (const auto& api : contracts::Present(related->apis)) {
            std::string text = Behind(api);
            if (seen.insert(text).second) apis.push_back(std::move(text));
        }
    }
    if (!apis.empty()) {
        lines.push_back(apis.size() == 1 ? "Behind API " + apis.front() + ", seen in its traces."
                                         : "Behind APIs " + contracts::SentenceList::Join(apis) +
                                               ", seen in their traces.");
    }

    if (lines.empty()) return;
    session.Shell.Out.WriteLine("");
    for (const std::string& line : lines) session.Shell.Out.WriteLine(TerminalText::Visible(line));
}

std::string StatusFigures::Behind(const contracts::RelatedEntity& entity) {
    // An absent project still leaves the slash: name "orders" alone gives "/orders".
    std::string text = entity.project.value_or("") + "/" + entity.name.value_or("");
    if (entity.version && !entity.version->empty()) text += " " + *entity.version;
    if (!entity.exists) text += " (deleted)";
    return text;
}

}  // namespace duvran::cli
