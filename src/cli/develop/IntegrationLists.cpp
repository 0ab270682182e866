// duvran get integrations and duvran describe integration: the project's integrations as a table
// narrowed by kind and labels, and one integration in detail with its files, versions and
// deployments, or its README, or one file of its stored source.
#include <algorithm>

#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/develop/IntegrationVerbs.h"
#include "cli/develop/SemVerOrder.h"
#include "cli/kit/Labels.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/json/DuvranJson.h"
#include "contracts/specs/SpecSource.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using IntegrationDocument = contracts::Document<contracts::IntegrationSpec>;
using VersionDocument = contracts::Document<contracts::IntegrationVersionSpec>;

// The one address ReadDeployments pages through. The table's deployment count and the detail's
// deployments, reference version and delivery sections all start from what it returns.
std::string StatusRoute(const Target& target) {
    return Routes::Integration(target.Project.Value, target.Name) + "/status";
}

// Every page of the integration's status route; none when it can't be read.
std::optional<IntegrationVerbs::Deployments> ReadDeployments(Session& session, const Target& target) {
    // CollectRows fills the rows page by page. When a later page fails, the rows of the earlier
    // ones are dropped with it, so a caller gets the whole list or none, not a part that looks
    // complete.
    IntegrationVerbs::Deployments rows;
    try {
        if (!Pages::CollectRows(session.HubClient, StatusRoute(target), *session.Wait, session.Shell.Stop(),
                                rows)
                 .Ok())
            return std::nullopt;
    } catch (const json::JsonError&) {
        // A row that can't be read counts like a refused reply. Letting the exception out would
        // end the whole table of List over one integration's status.
        return std::nullopt;
    }
    return rows;
}

// Every page of the versions, highest first; empty when they can't be read.
std::vector<VersionDocument> ReadVersions(Session& session, const Target& target) {
    std::vector<VersionDocument> versions;
    try {
        if (!Pages::CollectRows(session.HubClient, Routes::Versions(target.Project.Value, target.Name),
                                *session.Wait, session.Shell.Stop(), versions)
                 .Ok())
            return {};
    } catch (const json::JsonError&) {
        return {};
    }
    // Sorted once after the last page, because the order has to hold across pages:
    // AddVersionsAndDeployments takes the first deployed version it meets and the front one as the
    // highest.
    IntegrationVerbs::HighestFirst(versions);
    return versions;
}

// The items of a table cell, joined into one text. An identifier "java" with value "17" gives
// "java=17"; a missing half becomes empty, so the same identifier without a value gives "java=".
std::string Requirements(
    const std::optional<std::vector<std::optional<contracts::Capability>>>& requirements) {
    std::vector<std::string> items;
    if (requirements) {
        for (const auto& requirement : contracts::Present(*requirements))
            items.push_back(requirement.identifier.value_or("") + "=" + requirement.value.value_or(""));
    }
    return Cells::Joined(items);
}

// The same "identifier=value" items as in Requirements, but kept apart, since the detail takes a
// list where the table takes one cell. The two must change together, or the list and the detail
// would word a requirement differently.
std::vector<std::string> RequirementItems(
    const std::optional<std::vector<std::optional<contracts::Capability>>>& requirements) {
    std::vector<std::string> items;
    if (requirements) {
        for (const auto& requirement : contracts::Present(*requirements))
            items.push_back(requirement.identifier.value_or("") + "=" + requirement.value.value_or(""));
    }
    return items;
}

// Compares whole segments between slashes, not substrings: "a/../b" and ".." are found, while
// "a..b/c" and ".../c" pass.
bool HasDotDotSegment(std::string_view path) {
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        // The last segment has no slash after it, so its length is npos, which substr takes as "to
        // the end". It is tested before the loop may end, so a trailing ".." is seen too.
        if (path.substr(start, end == std::string_view::npos ? path.npos : end - start) == "..") return true;
        if (end == std::string_view::npos) return false;
        start = end + 1;
    }
}

}  // namespace

void IntegrationVerbs::HighestFirst(std::vector<VersionDocument>& versions) {
    // The comparison must be a strict "greater than": answering true for equal versions would
    // break the ordering std::stable_sort requires. Versions that compare equal stay in the hub's
    // order, and a document without a spec or version takes part as an empty text.
    std::stable_sort(versions.begin(), versions.end(),
                     [](const VersionDocument& a, const VersionDocument& b) {
                         return SemVerOrder::Compare(a.spec ? a.spec->version.value_or("") : "",
                                                     b.spec ? b.spec->version.value_or("") : "") > 0;
                     });
}

// The kind goes to the hub in the query, while labels are matched here row by row. After that the
// two outputs part: json and yaml pass rows on through ReadRows, and the table collects typed
// documents first, then asks the hub for more about each one.
int IntegrationVerbs::List(Session& session) {
    Sourced project;
    std::optional<CliError> refusal;
    if (!session.TryProject(project, refusal)) return session.Shell.Fail(*refusal);
    const TreeOptions& options = session.Options;
    const std::string kind = CommonOptions::Read(session.Parse, *options.DeliveryFlags.Kind).value_or("");
    const std::vector<std::string> labels = CommonOptions::Read(session.Parse, *options.Common.Labels);
    const LabelMap wanted = Labels::Read(labels);

    const std::array<QueryPair, 1> query{QueryPair{"type", kind}};
    const std::string route = Routes::WithQuery(Routes::Integrations(project.Value), query);
    // With json or yaml each kept row is written, as it came, once it reads; the table keeps its typed rows.
    if (session.Invocation.Format != OutputFormat::Table) {
        return session.ReadRows(route,
                                {.shown =
                                     [&wanted](json::Value& item) {
                                         // Labels are matched on the raw row before the typed
                                         // read, so a row the labels exclude is skipped even if it
                                         // wouldn't read as an integration.
                                         if (!Labels::Matches(Labels::Of(item), wanted)) return false;
                                         // The result is dropped on purpose: the read is there to
                                         // throw on a row that is no integration document. It
                                         // works on a copy, because the item itself is what gets
                                         // written.
                                         contracts::DuvranJson::Read<IntegrationDocument>(
                                             json::Value(item), contracts::DuvranJson::Lenient);
                                         return true;
                                     }},
                                contracts::RedactAs<IntegrationDocument>);
    }
    std::vector<IntegrationDocument> documents;
    ApiResponse reply;
    try {
        // All pages are gathered before the first row is worked out. A JsonError from the callback
        // leaves EachRow and lands in the catch below, which ends the command without a table.
        reply = Pages::EachRow(session.HubClient, route, *session.Wait, session.Shell.Stop(),
                               [&](json::Value& item) {
                                   if (!Labels::Matches(Labels::Of(item), wanted)) return;
                                   // The item is moved from here, so the label check has to come
                                   // before this line.
                                   documents.push_back(contracts::DuvranJson::Read<IntegrationDocument>(
                                       std::move(item), contracts::DuvranJson::Lenient));
                               });
    } catch (const json::JsonError&) {
        return session.Shell.Fail(ApiFailure::UnreadableReply());
    }
    // A failure on a later page also ends here, and the documents already gathered are not shown
    // as if they were the whole list.
    if (!reply.Ok()) return session.Fail(reply);

    // Starts with a space so it can be left out without a gap: kind "mft" in project "shop" gives
    // "Project shop has no integration of kind mft.", and no kind gives "Project shop has no
    // integration."
    const std::string kindPart = kind.empty() ? "" : " of kind " + kind;
    Table table({"name", "kind", "latest", "camel", "requirements", "deployments"});
    table.Empty = labels.empty()
                      ? "Project " + project.Value + " has no integration" + kindPart + "."
                      : "No integration" + kindPart + " with these labels in project " + project.Value + ".";
    // Each row is named as identity names it (its name, else its own name inside its id). One without
    // a name has no route to its deployments: it is left out, and the list doesn't end as whole.
    const RecordShape shape = RecordShape::Integration({.project = project.Value});
    std::int64_t nameless = 0;
    for (const IntegrationDocument& document : documents) {
        const contracts::IntegrationSpec spec = document.spec.value_or(contracts::IntegrationSpec{});
        const Target target{project, shape.NameOf(document), std::nullopt};
        // Checked before the two lookups below, because both build their route from this name.
        if (target.Name.empty()) {
            ++nameless;
            continue;
        }
        // Every named row costs up to two further lookups, one for its status and one for its
        // latest version, made one after the other. Neither can fail the list: an unreadable
        // status shows as 0 deployments.
        const Deployed deployed = DeployedVersions(session, target);
        std::optional<std::string> camel = LatestCamel(session, target, spec.latestVersion);
        // The latest version's own Camel version wins. The value on the integration stands in when
        // there is no latest version, when it can't be read or when it names none.
        if (!camel) camel = spec.camelVersion;
        table.Add({target.Name, spec.type.value_or(""), spec.latestVersion.value_or(""), camel.value_or(""),
                   Requirements(spec.requirements), std::to_string(deployed.size())});
    }
    // A list of nameless rows alone is no empty list.
    if (nameless == 0 || table.RowCount() > 0)
        table.Write(session.Shell.Out, session.Shell.Error, session.Invocation.NoHeaders,
                    session.Invocation.Quiet);
    // Comes after the table, so the readable rows are still printed. With three rows of which one
    // is nameless, two are listed, the warning counts 1 and the command ends with the unreadable
    // reply's failure, which tells a script that the list isn't whole.
    if (nameless > 0) {
        session.Shell.Warn(ApiFailure::LeftOut(nameless, "integration", "project '" + project.Value + "'"));
        return session.Shell.Fail(ApiFailure::UnreadableReply());
    }
    return ExitCodes::kSuccess;
}

// Folds the status rows into one value by environment. The result is empty both when nothing is
// deployed and when the status can't be read, so a caller can't tell the two apart.
IntegrationVerbs::Deployed IntegrationVerbs::DeployedVersions(Session& session, const Target& target) {
    Deployed deployed;
    if (auto deployments = ReadDeployments(session, target)) {
        for (const auto& deployment : *deployments) {
            // A deployment without a spec or version is still recorded, with an empty version, so
            // it counts as deployed in its environment.
            deployed.Set(contracts::Served::EnvironmentOf(&deployment),
                         deployment.spec ? deployment.spec->version.value_or("") : "");
        }
    }
    return deployed;
}

std::optional<std::string> IntegrationVerbs::LatestCamel(Session& session, const Target& target,
                                                         const std::optional<std::string>& version) {
    // An integration without a version has no version route to ask, so this ends before any
    // request.
    if (!version || version->empty()) return std::nullopt;
    const ApiResponse reply = session.HubClient.Get(
        Routes::Version(target.Project.Value, target.Name, *version), session.Shell.Stop());
    if (!reply.Ok()) return std::nullopt;
    try {
        const auto document = DuvranClient::Read<VersionDocument>(reply.Body);
        // A version that reads well but has no spec or no Camel version gives none as well, and
        // the caller falls back just as it does after a failed read.
        return document.spec ? document.spec->camelVersion : std::nullopt;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// The flags choose one of three outputs: a source file, the README or the full detail.
// Combinations that make no sense are refused before the first request made here, so a usage
// mistake is reported as one even when the hub can't answer.
int IntegrationVerbs::Describe(Session& session, std::optional<std::string_view> integration) {
    Target target;
    std::optional<CliError> refusal;
    if (!session.TryTarget(integration.value_or(""), target, refusal)) return session.Shell.Fail(*refusal);
    const TreeOptions& options = session.Options;
    const bool readme = CommonOptions::Read(session.Parse, *options.DeliveryFlags.Readme);
    const std::optional<std::string> sourceFile =
        CommonOptions::Read(session.Parse, *options.DeliveryFlags.SourceFile);
    const std::optional<std::string> version =
        CommonOptions::Read(session.Parse, *options.DeliveryFlags.FileVersion);
    if (readme && sourceFile)
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "--readme and --source-file can't be used together."));
    // The version only selects which stored source the file comes from. Neither the README nor the
    // detail reads it, so it is refused there instead of being silently ignored.
    if (version && !sourceFile)
        return session.Shell.Fail(CliError(ExitCodes::kUsage, "--version needs --source-file <path>."));
    // The path becomes part of the route, and in a URL path ".." means the parent: "../x" would
    // name an address outside the integration's source files.
    if (sourceFile && HasDotDotSegment(*sourceFile)) {
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "'" + *sourceFile +
                                            "' can't contain a '..' segment: give the path "
                                            "from the integration directory."));
    }

    const std::string route = Routes::Integration(target.Project.Value, target.Name);
    // Returns before the integration itself is read. If the integration doesn't exist, the failure
    // shown is the one the hub gives for the file request.
    if (sourceFile) return PrintSourceFile(session, route, *sourceFile, version);
    if (readme) {
        const ApiResponse reply = session.HubClient.Get(route + "/readme", session.Shell.Stop());
        if (!reply.Ok()) return session.Fail(reply);
        WriteLines(session, reply.Body);
        return ExitCodes::kSuccess;
    }
    const ApiResponse reply = session.HubClient.Get(route, session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // A body that is no integration document (no spec, another integration's) is the unreadable
    // reply in every format, never an empty detail.
    if (!RecordShape::Integration({.name = target.Name, .project = target.Project.Value}).Read(reply.Body))
        throw json::JsonError("An integration must be its document.");
    return session.Print(
        reply.Body,
        [&](std::string_view body) {
            // The order matters twice. The deployments found with the versions are handed to
            // AddDelivery, so the status route is read once, and the detail is written before
            // WriteDefinition, which writes its own block straight to the same output.
            Detail detail;
            AddIntegration(detail, target, body);
            const Deployments deployments = AddVersionsAndDeployments(session, detail, target);
            AddChannels(session, detail, target);
            AddDelivery(session, detail, target, deployments);
            detail.Write(session.Shell.Out);
            WriteDefinition(session, body);
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<IntegrationDocument>);
}

int IntegrationVerbs::PrintSourceFile(Session& session, std::string_view integrationRoute,
                                      std::string_view path, const std::optional<std::string>& version) {
    // Each segment is escaped on its own and the slashes are put back between them. Escaping the
    // path in one go would treat "routes/a b.xml" as one name and could hide the separator from
    // the hub.
    std::string escaped;
    for (std::size_t start = 0;;) {
        const std::size_t end = path.find('/', start);
        escaped +=
            Routes::Escape(path.substr(start, end == std::string_view::npos ? path.npos : end - start));
        // Leaving before the slash is added keeps the route from gaining one the path didn't have.
        if (end == std::string_view::npos) break;
        escaped += '/';
        start = end + 1;
    }
    const std::array<QueryPair, 1> query{QueryPair{"version", version}};
    const std::string route =
        Routes::WithQuery(std::string(integrationRoute) + "/source/files/" + escaped, query);
    const ApiResponse reply = session.HubClient.Get(route, session.Shell.Stop());
    if (!reply.Ok()) return session.Fail(reply);
    // The reply's media type decides, compared without case because media types are
    // case-insensitive. Binary content is refused before anything is written, with its size in the
    // message; a reply that names no type is printed as text.
    if (reply.MediaType && text::EqualsIgnoreCase(*reply.MediaType, "application/octet-stream")) {
        return session.Shell.Fail(CliError(ExitCodes::kRefused, "'" + std::string(path) +
                                                                    "' is a binary file of " +
                                                                    JsonRows::Bytes(reply.ContentLength) +
                                                                    ": only text files are printed."));
    }
    WriteLines(session, reply.Body);
    return ExitCodes::kSuccess;
}

void IntegrationVerbs::WriteLines(Session& session, std::string_view text) {
    std::string visible = TerminalText::VisibleLines(text);
    // Ends the output with a line break, so the shell's prompt starts on its own line. A text that
    // already ends with one gets no second.
    if (!visible.ends_with('\n')) visible += '\n';
    session.Shell.Out.Write(visible);
}

// Fills the fields that come from the integration's own document, with no further request. Unlike
// the sections added after it, this one catches no JsonError: without the main document there is
// no detail to show.
void IntegrationVerbs::AddIntegration(Detail& detail, const Target& target, std::string_view body) {
    const json::Value raw = JsonRows::Document(body);
    // Reads a copy, because the labels below are taken from the raw document and not from the
    // typed one.
    const auto document =
        contracts::DuvranJson::Read<IntegrationDocument>(json::Value(raw), contracts::DuvranJson::Lenient);
    const contracts::IntegrationSpec spec = document.spec.value_or(contracts::IntegrationSpec{});
    detail.Add("integration", target.Qualified());
    detail.Add("ID", document.uid);
    detail.Add("kind", spec.type);
    detail.Add("description", spec.description);
    detail.Add("labels", Labels::Text(raw));
    // Shown as "repository@commit" with the commit shortened; an integration without an origin
    // gets no such line.
    if (document.origin) {
        detail.Add("applied from", document.origin->repository.value_or("") + "@" +
                                       Cells::ShortCommit(document.origin->commit));
    }
    detail.Add("requirements", RequirementItems(spec.requirements));
    detail.Add("runtime", spec.runtime);
    detail.Add("camel", spec.camelVersion);
    detail.Add("dependencies", contracts::TextsOf(spec.dependencies));
    detail.Add("kamelets", contracts::TextsOf(spec.kamelets));
    if (spec.jvm) detail.Add("JVM options", contracts::TextsOf(spec.jvm->options));
    detail.Add("start offline", spec.startOffline ? "yes" : "no");
    if (spec.bundleRetention) detail.Add("bundle retention", Retained(spec.bundleRetention->keepVersions));
    detail.Add("latest version", spec.latestVersion);
    detail.Add("declared version", spec.declaredVersion);

    Table files({"file", "sha256", "kind"});
    for (const contracts::FileRef& file : contracts::SpecSource::Files(spec))
        files.Add({file.path.value_or(""), file.sha256.value_or(""),
                   IsLib(file.path.value_or("")) ? "lib" : "source"});
    detail.AddTable("files", std::move(files));
}

// The folder must be exactly "libs/" in lower case, while the ending may be in any case:
// "libs/a.JAR" and "libs/x/b.jar" are libraries, "lib/a.jar" and "libs/readme.txt" are sources.
bool IntegrationVerbs::IsLib(std::string_view path) {
    if (path.size() < 5 || !path.starts_with("libs/") || path.size() < 4) return false;
    // Can't wrap around: the prefix test above has already made sure of at least five characters.
    const std::string_view end = path.substr(path.size() - 4);
    return end[0] == '.' && (end[1] == 'j' || end[1] == 'J') && (end[2] == 'a' || end[2] == 'A') &&
           (end[3] == 'r' || end[3] == 'R');
}

std::string IntegrationVerbs::Retained(std::int64_t count) {
    return count == 1 ? "1 version" : std::to_string(count) + " versions";
}

// Adds the versions, the deployments table, and the variables and secrets of one reference
// version. The deployments are returned so that AddDelivery can use them without a second read.
IntegrationVerbs::Deployments IntegrationVerbs::AddVersionsAndDeployments(Session& session, Detail& detail,
                                                                          const Target& target) {
    const std::vector<VersionDocument> versions = ReadVersions(session, target);
    // A status that can't be read is treated as no deployments. The table is then empty and the
    // reference below falls back to the highest version.
    Deployments deployments = ReadDeployments(session, target).value_or(Deployments{});

    Table table({"environment", "version", "state"});
    for (const auto& deployment : deployments) {
        const contracts::DeploymentSpec spec = deployment.spec.value_or(contracts::DeploymentSpec{});
        table.Add({contracts::Served::EnvironmentOf(&deployment), spec.version.value_or(""),
                   FleetRows::Word(spec.state)});
    }
    // The reference is the highest version deployed in at least one environment, else the highest
    // of all. With versions 1.3.0, 1.2.0 and 1.1.0, of which 1.2.0 and 1.1.0 are deployed, it is
    // 1.2.0; with none deployed it is 1.3.0.
    const contracts::IntegrationVersionSpec* reference = nullptr;
    for (const VersionDocument& version : versions) {
        if (!version.spec) continue;
        const bool deployed =
            std::any_of(deployments.begin(), deployments.end(), [&](const auto& deployment) {
                // The deployment's version must be present before the comparison: two empty
                // optionals compare equal, which would make a version without a number look
                // deployed.
                return deployment.spec && deployment.spec->version &&
                       deployment.spec->version == version.spec->version;
            });
        if (deployed) {
            // Points into the versions list, which is const and lives until the method returns, so
            // the pointer stays valid for the lines below.
            reference = &*version.spec;
            break;
        }
    }
    // Only the front version is tried. If it has no spec there is no reference, and the variables
    // and secrets lines are left out.
    if (reference == nullptr && !versions.empty() && versions.front().spec)
        reference = &*versions.front().spec;

    std::vector<std::string> numbers;
    for (const VersionDocument& version : versions)
        numbers.push_back(version.spec ? version.spec->version.value_or("") : "");
    detail.Add("versions", numbers);
    if (reference != nullptr) {
        detail.Add("variables", contracts::TextsOf(reference->variableNames));
        detail.Add("secrets", contracts::TextsOf(reference->secretNames));
    }
    detail.AddTable("deployments", std::move(table));
    return deployments;
}

}  // namespace duvran::cli
