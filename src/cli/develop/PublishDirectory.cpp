// Publishing one integration directory: its declaration, the blobs the hub lacks, its manifest.
#include <algorithm>
#include <tuple>
#include <unordered_set>

#include "cli/base/Shell.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Routes.h"
#include "cli/client/SourceUpload.h"
#include "cli/develop/Publish.h"
#include "cli/documents/Declarations.h"
#include "cli/documents/DocumentSchemas.h"
#include "cli/documents/IntegrationFiles.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"

namespace duvran::cli {

namespace {

using Row = contracts::ApplyResult;

// The generated declaration carries this file name and so do the findings about the manifest, so
// messages about either point at the same file.
constexpr std::string_view kManifestFile = "integration.yaml";

// Whether a manifest that failed may have published the source all the same: its answer never came
// whole (the upload before it took, so the run's unanswered write is this one), or the answer was
// a success that isn't the API's.
bool PublishUntold(const Session& session, const ApiResponse& reply) {
    // Asked only once the reply isn't Ok. A 503 that did arrive, with no write left unanswered,
    // gives false, and the failure then says the source wasn't published.
    return session.Shell.Writes.Unanswered || (reply.Status >= 200 && reply.Status <= 299);
}

// Only the row's side is folded to lower case, and only for ASCII letters, so `kind` must be
// passed in lower case: "Kamelet" in a row matches "kamelet", never the other way round. A row
// without a kind compares as empty text.
bool IsKind(const Row& row, std::string_view kind) {
    // The conditional yields a temporary copy; binding it to the const reference keeps it alive
    // until the return, so the iterators below stay valid.
    const std::string& text = row.kind ? *row.kind : std::string();
    return std::equal(text.begin(), text.end(), kind.begin(), kind.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

// The base of every row made here for the directory itself. The outcome is left unset, so each
// caller must fill it in.
Row DirectoryRow(const IntegrationSource& directory, const std::string& project) {
    Row row;
    row.kind = "integration";
    row.name = directory.Name;
    row.project = project;
    return row;
}

}  // namespace

// Local checks come first, so a bad manifest is refused before anything is sent. Then the order is
// fixed: declaration, missing blobs, manifest. A refusal of this one directory comes back as a row
// with no Failure, while a Failure is left for what Outcome judges should stop the walk.
Publish::Step Publish::PublishOne(Session& session, const std::shared_ptr<IntegrationSource>& source,
                                  const PublishRequest& request) {
    IntegrationSource& directory = *source;
    const std::string project = ProjectOf(directory.Project(), request.Project);
    std::optional<std::string> refusal = ManifestRefusal(directory);
    std::optional<std::string> version;
    // Version may rewrite the manifest on disk, so it runs only for a manifest that passed the
    // check. The tie sets both values, of which at most one is present.
    if (!refusal) std::tie(version, refusal) = Version(session, directory, request);
    if (refusal) return {{Refused(directory, project, *refusal)}, std::nullopt};

    // A plan leaves here, ahead of the upload and of every call made without the dry-run flag.
    if (request.DryRun) {
        DirectoryPlan plan = PlanDirectory(session, *request.Set, project, source, version);
        if (plan.Failure) return Outcome(directory, project, *plan.Failure);
        return {std::move(plan.Rows), std::nullopt};
    }

    DuvranClient& client = session.HubClient;
    // This has to be asked before Declare, which sends the integration's own document: afterwards
    // the integration could be there because of this very run. The answer is used at the end, to
    // mark the rows as created.
    const bool exists = client.Get(Routes::Integration(project, directory.Name), session.Shell.Stop()).Ok();

    Step declared = Declare(session, *request.Set, directory, project, version, false);
    if (declared.Failure) return Outcome(directory, project, *declared.Failure);
    if (auto refused = DeclarationRefusal(declared.Rows, directory, project))
        return {{std::move(*refused)}, std::nullopt};
    // Whether the declaration changed what the hub stores, as its rows tell it: one taken without a
    // row may have.
    const bool changed = declared.Rows.empty() ||
                         std::any_of(declared.Rows.begin(), declared.Rows.end(), [](const Row& row) {
                             // Worked out before the loop below moves rows away. Outcomes
                             // "unchanged" and "warning" together give false; one row with no
                             // outcome reads as "" and makes it true, so doubt counts as a change.
                             const std::string outcome = row.outcome.value_or("");
                             return outcome != "unchanged" && outcome != "warning" && outcome != "refused";
                         });
    std::vector<Row> kameletWarnings;
    std::vector<Row> nextStarts;
    // Two sorts of row survive the declaration: kamelet warnings, added after the manifest's rows,
    // and next-start notes, which Noted filters once it is known whether a version was built. A
    // kamelet warning that also has a next start goes to the first list only.
    for (Row& row : declared.Rows) {
        if (IsKind(row, "kamelet") && row.outcome == "warning") {
            kameletWarnings.push_back(std::move(row));
        } else if (row.nextStart) {
            nextStarts.push_back(std::move(row));
        }
    }

    // The declaration's rows kept tell nothing of what it changed: a failure of the upload (the ask
    // for the missing blobs, a blob) or of the manifest says it.
    if (auto failure = Upload(session, directory, project)) {
        return Noted(Outcome(directory, project,
                             AfterDeclaration(session, changed, directory, project, std::move(*failure))),
                     nextStarts);
    }
    const std::vector<contracts::FileRef> files = directory.FileRefs();
    // The version chosen by Version wins; without one the manifest's declared version is sent. No
    // route texts go along, unlike in a plan, because the blobs have been uploaded by now.
    const ApiResponse reply = SourceUpload::PutManifest(
        client, project, directory.Name, files, false, version ? version : directory.DeclaredVersion(),
        std::nullopt, session.PublishHeaders(), session.Shell.Stop());
    if (!reply.Ok()) {
        return Noted(Outcome(directory, project,
                             AfterDeclaration(session, changed, directory, project,
                                              reply.Error.value_or(ApiFailure::UnreadableReply()),
                                              PublishUntold(session, reply))),
                     nextStarts);
    }
    Step result;
    try {
        result.Rows = DuvranClient::ReadArray<Row>(reply.Body);
    } catch (const json::JsonError&) {
        // The hub took the source all the same: its rows are what is missing.
        return Noted(Outcome(directory, project, ApiFailure::UnreadableAfterWrite(session.Shell.Writes)),
                     nextStarts);
    }
    // Done before the kamelet warnings are appended, so that only the manifest's own rows are
    // turned into created ones.
    if (!exists) {
        for (Row& row : result.Rows) row = Rows::AsCreated(std::move(row));
    }
    result.Rows.insert(result.Rows.end(), std::make_move_iterator(kameletWarnings.begin()),
                       std::make_move_iterator(kameletWarnings.end()));
    return Noted(std::move(result), nextStarts);
}

// Asks the hub for its plan without uploading a blob. A refused declaration ends it with one row,
// no Reply and no Failure, so a caller can't take a missing Reply alone as an error.
Publish::DirectoryPlan Publish::PlanDirectory(Session& session, const ApplySet& set,
                                              const std::string& project,
                                              const std::shared_ptr<IntegrationSource>& source,
                                              const std::optional<std::string>& version) {
    const IntegrationSource& directory = *source;
    DirectoryPlan plan;
    DuvranClient& client = session.HubClient;
    // A project that the set itself brings may not exist on the hub yet, so its absence there must
    // not fail the plan. Declare sends that document along instead.
    if (ProjectDocument(set, project) == nullptr) {
        const ApiResponse reply = client.Get(Routes::Project(project), session.Shell.Stop());
        if (!reply.Ok()) {
            plan.Failure = reply.Error;
            return plan;
        }
    }
    Step declared = Declare(session, set, directory, project, version, true);
    if (declared.Failure) {
        plan.Failure = std::move(declared.Failure);
        return plan;
    }
    if (auto refused = DeclarationRefusal(declared.Rows, directory, project)) {
        plan.Rows.push_back(std::move(*refused));
        return plan;
    }

    std::vector<contracts::RouteFileText> texts;
    for (const IntegrationFile& file : IntegrationFiles::Read(source).Files) {
        // A plan uploads no blobs, so the text of route and Java files travels in the request
        // itself. Files in other roles, or without text, are passed over.
        if ((file.Role != contracts::CamelFileRole::Route && file.Role != contracts::CamelFileRole::Java) ||
            !file.Text) {
            continue;
        }
        texts.push_back({file.File.Path, *file.Text});
    }
    const std::vector<contracts::FileRef> files = directory.FileRefs();
    const ApiResponse reply = SourceUpload::PutManifest(
        client, project, directory.Name, files, true, version ? version : directory.DeclaredVersion(),
        std::move(texts), session.PublishHeaders(), session.Shell.Stop());
    if (!reply.Ok()) {
        plan.Failure = reply.Error;
        return plan;
    }
    try {
        // A hub that has nothing to say of the plan answers null: the directory is planned unchanged.
        plan.Reply = DuvranClient::Read<std::optional<contracts::SourceDryRun>>(reply.Body);
    } catch (const json::JsonError&) {
        // Nothing was written by a plan, so this is the plain unreadable reply and not the
        // after-write one PublishOne uses.
        plan.Failure = ApiFailure::UnreadableReply();
        return plan;
    }
    // The directory's own row comes first and its warnings follow, one row each: a plan with two
    // warnings gives three rows.
    plan.Rows.push_back(Planned(directory, project, plan.Reply));
    if (!plan.Reply) return plan;
    for (const std::string& warning : contracts::Present(plan.Reply->warnings)) {
        Row row = DirectoryRow(directory, project);
        row.outcome = "warning";
        row.error = warning;
        plan.Rows.push_back(std::move(row));
    }
    return plan;
}

Publish::Step Publish::Declare(Session& session, const ApplySet& set, const IntegrationSource& directory,
                               const std::string& project, const std::optional<std::string>& version,
                               bool dryRun) {
    // `documents` holds pointers, so this local must outlive the Configure call below.
    YamlDocument declaration;
    declaration.File = std::string(kManifestFile);
    declaration.Text = Declarations::Document(directory, project, version);
    Documents documents;
    // Only a plan sends the project document too, placed ahead of the declaration that depends on
    // it. A real run sends the declaration alone.
    const YamlDocument* projectDocument = dryRun ? ProjectDocument(set, project) : nullptr;
    if (projectDocument != nullptr) documents.push_back(projectDocument);
    documents.push_back(&declaration);

    // A fresh request, so the command's environment and erasure don't reach the declaration; only
    // the project and the dry run carry over.
    PublishRequest request;
    request.Project = project;
    request.DryRun = dryRun;
    Step step = Configure(session, request, documents, {}, nullptr);
    if (projectDocument != nullptr) {
        // The project document was sent only to support the plan; its row would otherwise be taken
        // for one about this directory.
        std::erase_if(step.Rows, [](const Row& row) { return IsKind(row, "project"); });
    }
    return step;
}

// Finds the first row refused for validation and relabels a copy as the directory's, keeping its
// error. Rows refused with another sort of code don't match, and none is returned when no row
// does.
std::optional<Publish::Row> Publish::DeclarationRefusal(std::span<const Row> rows,
                                                        const IntegrationSource& directory,
                                                        const std::string& project) {
    for (const Row& row : rows) {
        if (row.outcome != "refused" || !ApiFailure::IsValidation(Rows::ErrorCode(row))) continue;
        Row refused = row;
        refused.kind = "integration";
        refused.name = directory.Name;
        refused.project = project;
        return refused;
    }
    return std::nullopt;
}

// The pointer leads into the set, so it holds only while the set's documents are left in place.
// The first match wins; null means the set has no such project.
const YamlDocument* Publish::ProjectDocument(const ApplySet& set, std::string_view project) {
    for (const YamlDocument& document : set.Documents) {
        if (document.Kind() == "project" && document.Name() == project) return &document;
    }
    return nullptr;
}

// Returns none on success, also when the hub lacks nothing. It must finish before the manifest is
// sent, since the manifest refers to these files.
std::optional<CliError> Publish::Upload(Session& session, const IntegrationSource& directory,
                                        const std::string& project) {
    DuvranClient& client = session.HubClient;
    const std::vector<contracts::FileRef> files = directory.FileRefs();
    MissingBlobs missing =
        SourceUpload::Missing(client, project, directory.Name, files, session.Shell.Stop());
    if (missing.Error) return missing.Error;
    const std::unordered_set<std::string> lacking(missing.Digests.begin(), missing.Digests.end());
    std::vector<const SourceFile*> sent;
    for (const SourceFile& file : directory.Files) {
        // Files are matched by digest, not by path, and keep the directory's order.
        if (lacking.contains(file.Sha256)) sent.push_back(&file);
    }
    // With 3 of 12 files lacking it reads "Uploading 3/12 files, building...". Nothing is written
    // when there is nothing to send.
    if (session.Shell.Interactive && !sent.empty()) {
        session.Shell.Error.WriteLine("Uploading " + std::to_string(sent.size()) + "/" +
                                      std::to_string(directory.Files.size()) + " files, building...");
    }
    for (const SourceFile* file : sent) {
        // The first failure ends the upload; the files after it aren't tried.
        if (auto failure = SourceUpload::Put(client, project, directory.Name, *file, session.Shell.Stop())) {
            return failure;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Publish::ManifestRefusal(const IntegrationSource& directory) {
    std::vector<Finding> findings;
    const std::string_view text = directory.ManifestText ? std::string_view(*directory.ManifestText) : "";
    // The schema check needs a parsed object. Anything else skips it and is left to the
    // ReadsNothing test below.
    if (directory.Manifest && directory.Manifest->IsObject()) {
        findings = DocumentSchemas::BuiltIn().CheckManifest(kManifestFile, text, *directory.Manifest);
    }
    if (directory.ReadsNothing()) {
        Finding nothing;
        nothing.File = std::string(kManifestFile);
        nothing.Line = 1;
        nothing.Message =
            "no integration fields found. Write them at the top level, such as version: 1.0.0, or use a "
            "document of kind integration.";
        findings.push_back(std::move(nothing));
    }
    if (findings.empty()) return std::nullopt;
    // All findings go into one line, so the user sees them together: two findings A and B give
    // "invalid_spec: A B".
    std::string refusal = "invalid_spec:";
    for (const Finding& finding : findings) refusal += " " + finding.ToString();
    return refusal;
}

std::pair<std::optional<std::string>, std::optional<std::string>> Publish::Version(
    Session& session, IntegrationSource& directory, const PublishRequest& request) {
    // An explicit version beats a bump, and the manifest is then left untouched.
    if (request.Version && !request.Version->empty()) return {request.Version, std::nullopt};
    const std::optional<std::string> declared = directory.DeclaredVersion();
    // Both values empty means no version was chosen here; PublishOne and PlanDirectory then send
    // the declared one. A bump that yields nothing ends the same way.
    if (!request.Bump || request.Bump->empty() || !declared) return {};
    std::optional<std::string> bumped = IntegrationSource::Bump(*declared, *request.Bump);
    if (!bumped) return {};
    // A plan reports the bumped version but must leave the manifest as it is.
    if (request.DryRun) return {bumped, std::nullopt};
    std::string refusal;
    if (!directory.TryWriteDeclaredVersion(*bumped, refusal)) return {std::nullopt, refusal};
    session.Lines().WriteLine(std::string(kManifestFile) + " updated to " + *bumped);
    return {bumped, std::nullopt};
}

Publish::Step Publish::Outcome(const IntegrationSource& directory, const std::string& project,
                               const CliError& failure) {
    // Exit codes from kAccess to kUnavailable, both included, are returned as a Failure without a
    // row. Other failures concern this directory alone and become its refused row.
    if (failure.ExitCode >= ExitCodes::kAccess && failure.ExitCode <= ExitCodes::kUnavailable) {
        return {{}, failure};
    }
    // A row has a single error text, so the failure's parts are flattened into lines. Message "A",
    // command "b" and a fix "Run:" with "c" give "A", "b", "Run:" and an indented "c".
    std::string error = failure.Message;
    for (const std::string& line : failure.Commands.value_or(std::vector<std::string>{}))
        error += "\n" + line;
    for (const std::string& line : failure.Extra.value_or(std::vector<std::string>{})) error += "\n" + line;
    // The way on from a failure that left something undone stands in the row too.
    for (const Fix& fix : failure.Fixes.value_or(std::vector<Fix>{})) error += "\n" + fix.LeadIn + "\n  " + fix.Command;
    return {{Refused(directory, project, std::move(error))}, std::nullopt};
}

CliError Publish::AfterDeclaration(Session& session, bool changed, const IntegrationSource& directory,
                                   const std::string& project, CliError failure, bool untold) {
    if (!changed) return failure;
    // Extra is used below without a test, so Applied must return it filled; Fixes may be empty and
    // is created when needed.
    CliError applied = ApiFailure::Applied(std::move(failure));
    const std::string source = "The source of integration '" + project + "/" + directory.Name + "'";
    if (untold) {
        applied.Extra->push_back(source + " may have been published.");
        return applied;
    }
    applied.Extra->push_back(source + " wasn't published.");
    if (!applied.Fixes) applied.Fixes.emplace();
    applied.Fixes->push_back({"To publish it, run:", session.Shell.TypedLine});
    return applied;
}

Publish::Row Publish::Refused(const IntegrationSource& directory, const std::string& project,
                              std::string error) {
    Row row = DirectoryRow(directory, project);
    row.outcome = "refused";
    row.error = std::move(error);
    return row;
}

Publish::Step Publish::Noted(Step result, std::span<const Row> nextStarts) {
    // Taken before the notes are appended, so they can't count as a built version themselves.
    const bool built = std::any_of(result.Rows.begin(), result.Rows.end(), Rows::BuiltAVersion);
    for (const Row& row : nextStarts) {
        // Once a version was built, a note about "latest" is dropped and one about a pinned
        // version such as 1.2.0 stays. When nothing was built, as after a failure, all notes stay.
        // The step's Failure passes through untouched.
        if (!built || !row.nextStart || row.nextStart->version != "latest") result.Rows.push_back(row);
    }
    return result;
}

Publish::Row Publish::Planned(const IntegrationSource& directory, const std::string& project,
                              const std::optional<contracts::SourceDryRun>& reply) {
    Row row = DirectoryRow(directory, project);
    // A missing reply and a reply without an outcome both read as "unchanged", but only the latter
    // still hands over its version and error.
    row.outcome = reply && reply->outcome ? *reply->outcome : "unchanged";
    if (reply) {
        row.version = reply->version;
        row.error = reply->error;
    }
    return row;
}

}  // namespace duvran::cli
