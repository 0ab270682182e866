// The diff verb of the inner loop: the apply planned step by step, with file and field changes.
#include <vector>

#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/develop/FieldDiff.h"
#include "cli/develop/LoopVerbs.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"

namespace duvran::cli {
namespace {

// The diff's own codes: a failed plan step ends it 1 whatever that failure's code was.
constexpr int kPlanFailed = 1;
constexpr int kWouldChange = 2;
constexpr int kWouldRefuse = 7;

}  // namespace

// Plans in the order the later steps need: the integration directories first, then the documents
// with the directories' rows in hand, then the prune. Each step hands back rows, and the exit code
// comes from all of them at the end. A refused row outranks a changed one: one refusal among five
// changes ends 7, changes alone end 2, and no change ends 0.
int LoopVerbs::Diff(const TreeOptions& options, Session& session, const cmdline::ParseResult& parse) {
    Shell& shell = session.Shell;
    std::optional<CliError> refusal;
    const std::optional<PublishRequest> request =
        Request(options, session, parse, "duvran diff", true, refusal);
    if (!request) return shell.Fail(*refusal);
    const bool table = session.Invocation.Format == OutputFormat::Table;
    // The code that Fail returns is dropped on purpose, so every failed step ends the diff with
    // the same code.
    const auto failed = [&shell](const CliError& failure) {
        shell.Fail(failure);
        return kPlanFailed;
    };

    std::vector<Publish::Row> directoryRows;
    for (const auto& directory : request->Set->Integrations) {
        const std::string project = Publish::ProjectOf(directory->Project(), request->Project);
        Publish::DirectoryPlan plan =
            Publish::PlanDirectory(session, *request->Set, project, directory, request->Version);
        if (plan.Failure) return failed(*plan.Failure);
        // A table is written as each directory is planned, so what was printed before a failed
        // step stays on screen. The other formats write nothing until every step has succeeded.
        if (table && !plan.Rows.empty()) {
            const std::vector<Publish::Row> told = Rows::Told(plan.Rows);
            const std::span<const Publish::Row> rows(told);
            // The first row goes out alone so that its file changes stand directly under it, and
            // the remaining rows follow. The emptiness check above is what allows first(1) and
            // subspan(1); with a single row the second write gets an empty span.
            Rows::Write(shell, OutputFormat::Table, rows.first(1), true);
            WriteFileChanges(shell, plan.Reply);
            Rows::Write(shell, OutputFormat::Table, rows.subspan(1), true);
        }
        directoryRows.insert(directoryRows.end(), plan.Rows.begin(), plan.Rows.end());
    }

    std::vector<Publish::Row> planned;
    if (!request->Set->Documents.empty()) {
        Publish::Step step = Publish::PlanDocuments(session, *request, directoryRows);
        if (step.Failure) return failed(*step.Failure);
        planned = std::move(step.Rows);
    }
    std::vector<std::string> notAppliedBefore;
    if (request->Prune) {
        Publish::Pruning pruning = Publish::Prune(session, *request, *request->Prune, nullptr);
        if (pruning.Failure) return failed(*pruning.Failure);
        planned.insert(planned.end(), pruning.Rows.begin(), pruning.Rows.end());
        notAppliedBefore = std::move(pruning.NotAppliedBefore);
    }

    if (table) {
        // The changes are read by the same index as the planned rows below, so the two lists must
        // stay in step: row k is followed by the field lines at k.
        const std::vector<FieldDiff::Shown> changes = FieldDiff::Read(session, *request, planned);
        const std::vector<Publish::Row> told = Rows::Told(planned);
        for (std::size_t k = 0; k < planned.size(); ++k) {
            shell.Out.WriteLine(Rows::Line(told[k], true));
            for (const std::string& line : changes[k]) shell.Out.WriteLine(line);
        }
    } else {
        // Copied rather than moved, because the exit code below still needs the directory rows.
        std::vector<Publish::Row> all = directoryRows;
        all.insert(all.end(), planned.begin(), planned.end());
        Rows::Write(shell, session.Invocation.Format, all, true);
    }
    if (request->Prune) Publish::WriteNotAppliedBefore(shell, *request->Prune, notAppliedBefore, true);

    std::vector<Publish::Row> all = std::move(directoryRows);
    all.insert(all.end(), planned.begin(), planned.end());
    for (const Publish::Row& row : all) {
        if (Rows::IsRefused(row)) return kWouldRefuse;
    }
    return Rows::AnyChange(all) ? kWouldChange : ExitCodes::kSuccess;
}

// Prints nothing without a reply or a file list. Unchanged files are skipped, while a file with no
// change word is still listed with that word blank.
void LoopVerbs::WriteFileChanges(Shell& shell, const std::optional<contracts::SourceDryRun>& reply) {
    if (!reply || !reply->files) return;
    for (const contracts::FileChange& file : contracts::Present(*reply->files)) {
        const std::string change = file.change.value_or("");
        if (change == "unchanged") continue;
        shell.Out.WriteLine("  " + TerminalText::Visible(change) + " " +
                            TerminalText::Visible(file.path.value_or("")));
    }
}

}  // namespace duvran::cli
