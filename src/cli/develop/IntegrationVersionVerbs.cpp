// An integration's built versions: the list with the one 'latest' stands for, one version in
// detail, a new build on a Camel line, a build's output; and the Camel lines the hub offers.
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/fleet/DeploymentBody.h"
#include "cli/fleet/LatestVersion.h"
#include "cli/kit/ActorEmails.h"
#include "cli/output/Cells.h"
#include "cli/session/ListTable.h"
#include "cli/session/Rows.h"
#include "cli/session/Session.h"
#include "cli/session/TargetLine.h"
#include "cli/session/Written.h"
#include "contracts/api/ApplyResult.h"
#include "contracts/api/CamelLines.h"
#include "contracts/sources/IntegrationVersions.h"
#include "platform/json/JsonError.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

namespace {

using VersionDocument = contracts::Document<contracts::IntegrationVersionSpec>;

// Not under a project or an integration, so CamelLines needs no target.
constexpr std::string_view kCamelLines = "api/v1/camel-lines";

// A time equal to kMinMoment counts as not set and gives an empty text instead of a date.
std::string CreatedTime(const DateTimeOffset& at) {
    return at.utc != kMinMoment ? Cells::Time(at.utc) : "";
}

// Gives the repository, "@" and the shortened commit; without a repository the text starts at the
// "@".
std::string AppliedFrom(const contracts::OriginRef& origin) {
    return origin.repository.value_or("") + "@" + Cells::ShortCommit(origin.commit);
}

// Treats an empty text like an absent one, for the notes read from the hub as well as for the
// options of CreateVersion.
bool Filled(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

std::string IntegrationVerbs::Note(const contracts::IntegrationVersionSpec& spec) {
    // Being deployable is tested first, so a good version without a note gives an empty cell, not
    // a failure. A failed one with the note "no such jar" gives "build failed (no such jar)".
    if (contracts::IntegrationVersions::IsDeployable(spec)) return spec.note.value_or("");
    if (Filled(spec.note)) return "build failed (" + *spec.note + ")";
    return "build failed";
}

// Joins three reads into one table: the versions themselves, what each environment runs, and the
// emails of the creators.
int IntegrationVerbs::Versions(Session& session, std::optional<std::string_view> integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration.value_or(""), target, refusal)) return session.Shell.Fail(*refusal);
    const std::string route = Routes::Versions(target.Project.Value, target.Name);
    return ListTable::Read<VersionDocument>(session, route, [&](std::vector<VersionDocument>& versions) {
        // Sorts the list in place, and the rows below keep that order.
        HighestFirst(versions);
        const std::optional<std::string> latest = LatestVersion::Of(versions);
        // Empty when the status read fails; the versions are then still listed, with nothing under
        // "deployed in".
        const Deployed deployed = DeployedVersions(session, target);
        // Collected first so that the emails are asked for once for the whole list and not once
        // per row. Versions without a creator are skipped.
        std::vector<std::string> creators;
        for (const VersionDocument& version : versions) {
            if (version.createdBy) creators.push_back(*version.createdBy);
        }
        const ActorEmails emails = ActorEmails::Read(session, creators);
        const bool quiet = session.Invocation.Quiet;

        Table table({"version", "camel", "created", "by", "note", "deployed in"});
        table.Empty = "Integration " + target.Qualified() + " has no version.";
        for (const VersionDocument& version : versions) {
            // A version without a spec still gets its row, from a default spec.
            const contracts::IntegrationVersionSpec spec =
                version.spec.value_or(contracts::IntegrationVersionSpec{});
            const std::string number = spec.version.value_or("");
            // Without a latest version no row is marked, and environments that follow "latest"
            // match none.
            const bool isLatest = latest && *latest == number;
            std::vector<std::string> where;
            for (const auto& [environment, at] : deployed) {
                // An environment can name the version or follow "latest". With 1.4.0 the latest,
                // one environment at "1.4.0" and another at "latest" both appear in the 1.4.0 row;
                // one at "1.3.0" appears in that row only.
                if (at == number || (at == "latest" && isLatest)) where.push_back(environment);
            }
            // In quiet mode the number stays bare, so the cell reads "1.4.0" and not "1.4.0
            // (latest)".
            table.Add({number + (isLatest && !quiet ? " (latest)" : ""), spec.camelVersion.value_or(""),
                       CreatedTime(version.createdAt), emails.Of(version.createdBy), Note(spec),
                       Cells::Joined(where)});
        }
        table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders, quiet);
        return ExitCodes::kSuccess;
    });
}

// The version goes into the route and the record's shape as the caller gave it; this method
// doesn't check it.
int IntegrationVerbs::DescribeVersion(Session& session, std::optional<std::string_view> integration,
                                      std::string_view version) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration.value_or(""), target, refusal)) return session.Shell.Fail(*refusal);
    return session.Read(
        Routes::Version(target.Project.Value, target.Name, version),
        RecordShape::Of("integration-version", {.name = std::string(version),
                                                .project = target.Project.Value,
                                                .integration = target.Name,
                                                .version = std::string(version)})
            .WithoutSpec(),
        [&](std::string_view body) {
            WriteVersion(session, target, body);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<VersionDocument>);
}

void IntegrationVerbs::WriteVersion(Session& session, const Target& target, std::string_view body) {
    // A body that is no version document is the unreadable reply, never an empty detail.
    const auto document = DuvranClient::Read<VersionDocument>(body);
    const contracts::IntegrationVersionSpec spec =
        document.spec.value_or(contracts::IntegrationVersionSpec{});
    std::vector<std::string> creators;
    if (document.createdBy) creators.push_back(*document.createdBy);
    const ActorEmails emails = ActorEmails::Read(session, creators);
    // Points into the local spec, so it is good until the method returns. It is null for a version
    // without a manifest, and the rows that need one are then left out.
    const contracts::BundleManifest* manifest = spec.manifest ? &*spec.manifest : nullptr;

    Detail detail;
    detail.Add("version", target.Qualified() + " " + spec.version.value_or(""));
    // The rows appear in the order of these calls, so moving a call moves its row.
    detail.Add("ID", document.uid);
    if (document.origin) detail.Add("applied from", AppliedFrom(*document.origin));
    detail.Add("created", CreatedTime(document.createdAt));
    detail.Add("by", emails.Of(document.createdBy));
    detail.Add("note", spec.note);
    detail.Add("source digest", spec.sourceDigest);
    detail.Add("bundle digest", spec.bundleDigest);
    if (manifest) detail.Add("runtime", manifest->runtime);
    detail.Add("camel", spec.camelVersion);
    if (manifest) {
        detail.Add("kamelets version", manifest->kameletsVersion);
        detail.Add("launcher", manifest->launcherSha256);
        detail.Add("java", std::to_string(manifest->javaMin));
        detail.Add("memory", std::to_string(manifest->memoryMb) + " MB");
        detail.Add("dependencies", contracts::TextsOf(manifest->declaredDependencies));
    }
    // Each requirement becomes "identifier=value"; a missing value leaves the text ending in "=".
    std::vector<std::string> requirements;
    if (spec.requirements) {
        for (const auto& requirement : contracts::Present(*spec.requirements))
            requirements.push_back(requirement.identifier.value_or("") + "=" +
                                   requirement.value.value_or(""));
    }
    detail.Add("requirements", requirements);
    detail.Add("variables", contracts::TextsOf(spec.variableNames));
    detail.Add("secrets", contracts::TextsOf(spec.secretNames));
    // Both the manifest and its list can be absent, so each is tested before use. An entry reads
    // "name (source) sha256", with missing parts left empty.
    if (manifest && manifest->kamelets) {
        std::vector<std::string> kamelets;
        for (const auto& kamelet : contracts::Present(*manifest->kamelets)) {
            kamelets.push_back(kamelet.name.value_or("") + " (" + kamelet.source.value_or("") + ") " +
                               kamelet.sha256.value_or(""));
        }
        detail.Add("kamelets", kamelets);
    }
    // Built even without a manifest, in which case the table is added with no rows.
    Table jars({"jar", "kind", "sha256"});
    if (manifest && manifest->jars) {
        for (const auto& jar : contracts::Present(*manifest->jars))
            jars.Add({jar.gav.value_or(""), jar.kind.value_or(""), jar.sha256.value_or("")});
    }
    detail.AddTable("jars", std::move(jars));
    detail.Write(session.Shell.Out);
}

// Checks the target and the Camel version before anything is sent, then posts the build request
// and turns the reply's rows into the exit code.
int IntegrationVerbs::CreateVersion(Session& session, std::optional<std::string_view> integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration.value_or(""), target, refusal)) return session.Shell.Fail(*refusal);
    const DeliveryFlags& flags = session.Options.DeliveryFlags;
    const std::optional<std::string> camel = CommonOptions::Read(session.Parse, *flags.CamelVersion);
    // An empty --camel-version is refused like a missing one, with the usage exit code and the
    // command that lists the choices.
    if (!Filled(camel)) {
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "--camel-version <version> is required.", std::nullopt,
                     std::vector<Fix>{{"To list the Camel versions, run:", "duvran get camel-lines"}}));
    }
    const std::optional<std::string> version = CommonOptions::Read(session.Parse, *flags.PublishVersion);
    const std::optional<std::string> note = CommonOptions::Read(session.Parse, *flags.Note);
    // Printed for the table format only; the other formats go without this line.
    if (session.Invocation.Format == OutputFormat::Table) {
        TargetLine::Print(session, TargetLine::Compose(session.Server(), target.Project, std::nullopt,
                                                       std::nullopt, std::nullopt));
    }
    // The Camel version is always in the body. An empty or missing version or note is left out
    // altogether instead of being sent as "", so with neither the body holds camelVersion alone.
    const std::string body = Body::Object([&](json::Writer& writer) {
        writer.Name("camelVersion");
        writer.String(*camel);
        if (Filled(version)) {
            writer.Name("version");
            writer.String(*version);
        }
        if (Filled(note)) {
            writer.Name("note");
            writer.String(*note);
        }
    });
    // Posts to the same route that Versions lists from, with the session's publish headers.
    const ApiResponse reply =
        session.HubClient.Send("POST", Routes::Versions(target.Project.Value, target.Name),
                               DuvranClient::Json(body), session.PublishHeaders(), session.Shell.Stop());
    // The rows are the result: a reply without them still built the version.
    int code = ExitCodes::kSuccess;
    // The callback changes code by reference, and End takes it by value, so Took has to come
    // before End. Where the callback doesn't get as far as Rows::Code, code is still kSuccess.
    WriteEnd end(session);
    end.Took(reply, [&] {
        const auto rows = DuvranClient::ReadArray<contracts::ApplyResult>(reply.Body);
        Rows::Write(session.Shell, session.Invocation.Format, rows, false);
        code = Rows::Code(rows);
    });
    return end.End(code);
}

// Takes a target that is already resolved, unlike the verbs that start from the integration's
// name.
int IntegrationVerbs::BuildOutput(Session& session, const Target& target, std::string_view version) {
    const ApiResponse reply = session.HubClient.Get(
        Routes::Version(target.Project.Value, target.Name, version) + "/build", session.Shell.Stop());
    // A failed reply is reported through the session, and its body is not printed as build output.
    if (!reply.Ok()) return session.Fail(reply);
    // The body is passed on as plain text; nothing here parses it.
    WriteLines(session, reply.Body);
    return ExitCodes::kSuccess;
}

int IntegrationVerbs::CamelLines(Session& session) {
    const ApiResponse reply = session.HubClient.Get(kCamelLines, session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // A body that is no object is the unreadable reply in every format, never an empty table; one
    // that lists no lines lists none.
    const auto lines = DuvranClient::Read<contracts::CamelLines>(reply.Body);
    // The reply was decoded above, so the table callback uses those lines and ignores the body it
    // is handed.
    return session.Print(
        reply.Body,
        [&session, &lines](std::string_view) {
            Table table({"version", "kamelets", "launcher", "java", "default"});
            for (const contracts::CamelLine& line : contracts::PresentList(lines.lines)) {
                // The version must be present before the comparison: two empty optionals are
                // equal, so a line without a version would otherwise be marked as the default
                // whenever the reply names none.
                const bool isDefault = line.version && lines.default_ == line.version;
                // Missing texts become blank cells, while the Java number is printed for every
                // line.
                table.Add({line.version.value_or(""), line.kameletsVersion.value_or(""),
                           line.launcherSha256.value_or(""), std::to_string(line.javaMin),
                           isDefault ? "*" : ""});
            }
            table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                        session.Invocation.Quiet);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::CamelLines>);
}

}  // namespace duvran::cli
