/*
 * Lists, describes and deletes a project's kamelets through the hub, and words the refusals that
 * need more explanation than the hub gives. Describe and Delete first pass their argument through
 * TryKamelet, which settles the project and the name before the kamelet is requested. Describe
 * turns to the usage list only after a not-found reply, to tell a platform kamelet from one that
 * doesn't exist. Delete keeps a fixed order of target line, question, read, request and report,
 * because the record can be read only while the kamelet still exists.
 */
#include "cli/develop/KameletVerbs.h"

#include "cli/base/TerminalText.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/output/Confirmation.h"
#include "cli/output/Table.h"
#include "cli/resolution/Names.h"
#include "cli/session/ListTable.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/Document.h"
#include "contracts/api/KameletUses.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kEmbedded = "embedded";

// "orders@1.2.0,1.3.0, billing@0.4.1".
std::string UsedBy(const contracts::KameletUse& use) {
    std::string cell;
    if (!use.usedBy) return cell;
    for (const auto& user : contracts::Present(*use.usedBy)) {
        if (!cell.empty()) cell += ", ";
        cell += user.integration.value_or("") + "@";
        // An integration without versions keeps its bare "@", as in "orders@".
        if (!user.versions) continue;
        const std::vector<std::string> versions = contracts::TextsOf(user.versions);
        // Versions are joined by a comma alone and integrations by a comma and a space, which
        // keeps the two levels apart in one cell.
        for (std::size_t i = 0; i < versions.size(); ++i) cell += (i ? "," : "") + versions[i];
    }
    return cell;
}

}  // namespace

bool KameletVerbs::TryKamelet(const Session& session, std::optional<std::string_view> text, Target& target,
                              std::optional<CliError>& refusal) {
    // The text is checked as a whole first, so the split below works only on text that passed.
    if (auto refused = Names::KameletRefusal(text)) {
        refusal = CliError(ExitCodes::kUsage, std::move(*refused));
        return false;
    }
    const Names::Split split = Names::SplitProject(text);
    Sourced project;
    // The empty text stands for "no project given" and leaves the choice to the usual resolution.
    // Callers dereference the refusal without a check, so each false return has to leave it set.
    if (!session.TryProject(split.Project.value_or(""), project, refusal)) return false;
    target = Target{std::move(project), split.Name, std::nullopt};
    return true;
}

int KameletVerbs::List(Session& session) {
    Sourced project;
    std::optional<CliError> refusal;
    if (!session.TryProject(project, refusal)) return session.Shell.Fail(*refusal);
    using Uses = std::vector<contracts::KameletUse>;
    return ListTable::Read<contracts::KameletUse>(
        session, Routes::KameletUsage(project.Value), [&session](Uses& uses) {
            Table table({"name", "source", "shadows", "used by"});
            for (const auto& use : uses) {
                table.Add({use.name.value_or(""), use.source.value_or(""),
                           use.shadowsCatalog ? "catalog" : "", UsedBy(use)});
            }
            table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                        session.Invocation.Quiet);
            return ExitCodes::kSuccess;
        });
}

bool KameletVerbs::IsThePlatforms(Session& session, const Target& target) {
    bool found = false;
    try {
        const ApiResponse reply = Pages::EachRowOf<contracts::KameletUse>(
            session.HubClient, Routes::KameletUsage(target.Project.Value), *session.Wait,
            session.Shell.Stop(), [&](const contracts::KameletUse& use) {
                // Keeps an earlier match, which a later row would otherwise overwrite with false.
                found = found || (use.name == target.Name && use.source == kEmbedded);
            });
        // A match counts only if the reply as a whole succeeded; a failure gives false even after
        // a row has matched.
        return found && reply.Ok();
    } catch (const json::JsonError&) {
        // A list that can't be parsed counts as no match, so Describe goes on to report the
        // not-found reply it already has.
        return false;
    }
}

int KameletVerbs::Describe(Session& session, std::optional<std::string_view> kamelet) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!TryKamelet(session, kamelet, target, refusal)) return shell.Fail(*refusal);
    const ApiResponse reply =
        session.HubClient.Get(Routes::Kamelet(target.Project.Value, target.Name), shell.Stop());
    // The order of the tests matters: the usage list is requested only once the reply is known to
    // be a not-found failure. Every other reply, failed or not, goes on to PrintRead.
    if (!reply.Ok() && session.Failure(reply).ExitCode == ExitCodes::kNotFound &&
        IsThePlatforms(session, target)) {
        return shell.Fail(
            CliError(ExitCodes::kNotFound,
                     "Kamelet '" + target.Name + "' comes with the platform and isn't a project kamelet.",
                     std::nullopt,
                     std::vector<Fix>{
                         {"Pull it with:", "duvran kamelets pull <dir> --project " + target.Project.Value}}));
    }
    return session.PrintRead(
        reply, RecordShape::Of("kamelet", {.name = target.Name, .project = target.Project.Value}).WithoutSpec(),
        [&shell](std::string_view body) {
            const auto document = DuvranClient::Read<contracts::Document<contracts::KameletSpec>>(body);
            std::string text =
                TerminalText::VisibleLines(document.spec ? document.spec->yaml.value_or("") : "");
            // Ends the output with a newline without doubling one the YAML already has; an empty
            // document prints as one empty line.
            if (!text.ends_with('\n')) text += '\n';
            shell.Out.Write(text);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::Document<contracts::KameletSpec>>);
}

CliError KameletVerbs::Refusal(const Target& target, const ApiResponse& reply) {
    // A reply without an error of its own still becomes a refusal, with an empty message.
    CliError error = reply.Error.value_or(CliError(ExitCodes::kRefused, ""));
    const auto refusal = DuvranClient::Refusal(reply.Body);
    // Both the status and the code must match, since a 403 with another code has a cause that this
    // permission wouldn't cure.
    if (reply.Status == 403 && refusal && refusal->code == "forbidden") {
        // Extra lines the error already has are kept, and the sentence goes after them.
        if (!error.Extra) error.Extra.emplace();
        error.Extra->push_back("Project kamelets need author on the whole project '" + target.Project.Value +
                               "', in every environment.");
    }
    return error;
}

int KameletVerbs::Delete(Session& session, std::optional<std::string_view> kamelet, bool yes) {
    Shell& shell = session.Shell;
    Target target;
    std::optional<CliError> refusal;
    if (!TryKamelet(session, kamelet, target, refusal)) return shell.Fail(*refusal);
    TargetLine::Print(session, TargetLine::Compose(session.Server(), target.Project, std::nullopt,
                                                   std::nullopt, std::nullopt));
    const auto stop = Confirmation::Stopped(
        shell, Confirmation::Asked(shell, {}, "Delete kamelet '" + target.Qualified() + "'?", yes));
    // Nothing has been sent at this point, so a stop here leaves the kamelet as it was.
    if (stop.Stopped) return stop.ExitCode;

    const std::string route = Routes::Kamelet(target.Project.Value, target.Name);
    // Has to come before the DELETE, after which there would be no record to read.
    const auto before = session.ReadBeforeDelete(
        route, RecordShape::Of("kamelet", {.name = target.Name, .project = target.Project.Value}));
    const ApiResponse reply =
        session.HubClient.Send("DELETE", route, std::nullopt, session.PublishHeaders(), shell.Stop());
    if (!reply.Ok()) return shell.Fail(Refusal(target, reply));
    Written::Line(session, "kamelet", target.Qualified(), "deleted");
    // A failed read doesn't hold up the delete; the report then gets a null record.
    Written::Record(session, "kamelet", WrittenAddress{target.Name, target.Project.Value}, "deleted",
                    before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli
