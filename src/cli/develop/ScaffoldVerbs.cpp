/*
 * Carries out two command-line verbs: init, which writes a starter folder, and validate, which
 * checks documents and integration directories. Init refuses bad input and taken names, may ask
 * the server for its Camel lines, then creates the folder and hands it to Integration or
 * Generated, which fill it and print the next command. Validate reads the paths, picks the
 * schemas, runs the local checks, adds what ServerFindings learns, and lets Report print the
 * findings and choose the exit code. Outside a schema refresh, a server that can't be asked
 * doesn't stop validate: the check that needed it becomes a warning.
 */
#include "cli/develop/ScaffoldVerbs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_set>
#include <utility>

#include "cli/base/AnimationTerminal.h"
#include "cli/base/Shell.h"
#include "cli/client/Pages.h"
#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/client/Url.h"
#include "cli/documents/Checks.h"
#include "cli/options/CommonOptions.h"
#include "contracts/grammars/DocumentNames.h"
#include "contracts/grammars/Wording.h"
#include "contracts/sources/CamelVersionRange.h"
#include "contracts/sources/IntegrationTemplates.h"
#include "platform/files/Files.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

using contracts::IntegrationTemplates;

constexpr std::string_view kSchemasRoute = "api/v1/schemas";

// The files init wrote so far; unless kept, they and the folder go again, so that a failed init
// leaves nothing behind.
class NewFolder {
  public:
    // Takes a folder that exists already: Init creates it, and from here on this object answers
    // for removing it.
    explicit NewFolder(std::string folder) : folder_(std::move(folder)) {}
    // Not copyable, since a copy's destructor would remove the files while the other object still
    // counts on them.
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;
    // Runs on an early return and on a throw alike. The files go before the folder because remove
    // doesn't delete a folder that still holds something; a folder into which something else was
    // put therefore stays. Errors go into a variable nobody reads, as a destructor must not throw
    // while another failure is under way.
    ~NewFolder() {
        if (kept_) return;
        std::error_code ignored;
        for (auto it = written_.rbegin(); it != written_.rend(); ++it) std::filesystem::remove(*it, ignored);
        std::filesystem::remove(folder_, ignored);
    }

    // Creates the file new (never over one that is there), UTF-8 as given, without a byte-order
    // mark. A failure throws the file's failure (exit 8).
    void Write(std::string_view name, std::string_view text) {
        const std::string path = files::JoinPath(folder_, name);
        // The "x" makes the open fail when the file exists, in one step with creating it, and the
        // "b" keeps line feeds as they are on every platform.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (file == nullptr) throw files::FileError{path, files::FileFailure::FromErrno(errno)};
        // Noted after the open and before the write: a file that was there already is never
        // listed, so the destructor can't delete it, while one that is only half written is listed
        // and goes.
        written_.push_back(path);
        const bool wrote = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // Saved here because fclose may set errno anew, and the first failure is the one to
        // report.
        const int writeError = errno;
        // Closing flushes what is still buffered, so a full disk may show only here; a failed
        // close counts as a failed write.
        const bool closed = std::fclose(file) == 0;
        if (!wrote || !closed)
            throw files::FileError{path, files::FileFailure::FromErrno(wrote ? errno : writeError)};
    }
    // Call once the last file is written. After it the destructor leaves everything in place, even
    // if printing the summary fails.
    void Keep() { kept_ = true; }

  private:
    std::string folder_;
    // Full paths in the order they were created.
    std::vector<std::string> written_;
    bool kept_ = false;
};

// Indents by two and fills the name up to the width, so descriptions line up: "integration.yaml"
// has 16 characters, and at width 24 it gets 8 blanks after it. The comparison comes before the
// subtraction because the sizes are unsigned and a name longer than the width would wrap around to
// a huge count.
std::string Padded(std::string_view file, std::size_t width) {
    std::string line = "  ";
    line += file;
    line.append(width > file.size() ? width - file.size() : 0, ' ');
    return line;
}

// An empty value counts as not given, so an option or variable set to "" falls through to the next
// source instead of being used.
bool Given(const std::optional<std::string>& value) {
    return value && !value->empty();
}

// " --project <p>" when --project was given, else nothing.
std::string ProjectPart(const Invocation& invocation) {
    return Given(invocation.ProjectOption) ? " --project " + *invocation.ProjectOption : std::string();
}

std::optional<std::string> ContextEnvironment(const Invocation& invocation) {
    return invocation.Context ? invocation.Context->Environment : std::nullopt;
}

// The server address in the form meant for messages. Use this rather than the raw value in any
// text printed; with no server it formats an empty string.
std::string Shown(const Invocation& invocation) {
    return Url::ForDisplay(invocation.Server.value_or(""));
}

bool HasServer(const Invocation& invocation) {
    return invocation.Server && !invocation.Server->empty();
}

// Folds a failed request and an unreadable body into the same empty result. A caller that must
// tell them apart looks at reply.Ok(), as ServerFindings does to choose between Unreadable and
// Failed.
std::optional<contracts::CamelLines> ReadLines(const ApiResponse& reply) {
    if (!reply.Ok()) return std::nullopt;
    try {
        return DuvranClient::Read<contracts::CamelLines>(reply.Body);
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

// The name of a kamelet's row, as identity names a kamelet: its name, else its own name inside its
// id; "" when it has none.
std::string RowName(const json::Value& row) {
    // Built on the first call and kept, as this runs once per row of a project's kamelets.
    static const RecordShape kKamelet = RecordShape::Of("kamelet", {});
    return kKamelet.NameOf(row);
}

// Tells the two kinds that make an integration directory from those that make a single document
// for a project. Init uses it twice, to demand a project and to pick the writer, and Unfit uses it
// to decide which project to check. A new kind that makes a directory has to be added here.
bool Generates(std::string_view kind) {
    return kind != "integration" && kind != "http-endpoint";
}

// The environment an API file names: --env, DUVRAN_ENV, the context's; none when none is set.
std::optional<std::string> ApiEnvironment(const Invocation& invocation) {
    // The order is the precedence: the first value that isn't empty wins. With no --env,
    // DUVRAN_ENV=test and a context on prod, the result is test.
    for (const auto& each : {invocation.EnvironmentOption, invocation.Shell.Variable("DUVRAN_ENV"),
                             ContextEnvironment(invocation)}) {
        if (Given(each)) return each;
    }
    return std::nullopt;
}

CliError NoProject() {
    return CliError(ExitCodes::kUsage, "No project is set.",
                    std::vector<std::string>{"Set one with --project <project>."},
                    std::vector<Fix>{{"To set a context's default project, run:",
                                      "duvran context set --project <project>"}});
}

// A Camel version as a manifest holds it between double quotes: letters, digits and ". _ + -", as
// an exact version or a line written M.m.x has them. Nothing else can end the text or add a line.
bool IsCamelVersionText(std::string_view version) {
    // The check for empty is needed because all_of is true for an empty text. "4.22.x" passes;
    // "4.22 x" and a range such as "[4.0,4.2)" don't, for the blank, the brackets and the comma.
    return !version.empty() && std::all_of(version.begin(), version.end(), [](char c) {
        return text::IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' ||
               c == '-';
    });
}

// The refusal of a value init would write where its place doesn't take it: a project or an
// environment that is no resource name (given on the line, or written into the document), a
// Camel version that is no version. Each lands as it is in a file or in a suggested command, so a
// blank, a quote or a line feed would change what the file or the command says.
std::optional<CliError> Unfit(const Invocation& invocation, std::string_view kind,
                              const std::optional<std::string>& camelVersion) {
    using contracts::DocumentNames;
    // For an api the environment ends up in the file and in the deploy command wherever it came
    // from, so the variable's and the context's are checked too. For other kinds WriteNext puts
    // only --env into a command, so only that one is checked.
    const bool api = kind == "api";
    // The --project value is checked for each kind, as it is repeated in suggested commands. The
    // project in effect, which may come from elsewhere, matters only when a document is generated
    // with it.
    for (const auto& project :
         {invocation.ProjectOption, Generates(kind) ? invocation.Project : std::nullopt}) {
        if (Given(project) && !DocumentNames::IsValid(*project))
            return CliError(ExitCodes::kUsage, DocumentNames::Refusal(*project));
    }
    for (const auto& environment :
         {invocation.EnvironmentOption, api ? ApiEnvironment(invocation) : std::nullopt}) {
        if (Given(environment) && !DocumentNames::IsValid(*environment))
            return CliError(ExitCodes::kUsage, DocumentNames::EnvironmentRefusal(*environment));
    }
    // An empty version passes here and is treated as none further on.
    if (Given(camelVersion) && !IsCamelVersionText(*camelVersion)) {
        return CliError(ExitCodes::kUsage, "'" + *camelVersion +
                                               "' isn't a Camel version: write an exact version or a line "
                                               "written M.m.x, such as 4.22.x.");
    }
    return std::nullopt;
}

}  // namespace

std::string ScaffoldVerbs::Unchecked::ToString() const {
    std::string fixes = "none";
    // No list prints as "none" and an empty one as "[]", so the two can be told apart.
    if (Fixes) {
        fixes = "[";
        for (std::size_t i = 0; i < Fixes->size(); ++i) fixes += (i > 0 ? ", " : "") + (*Fixes)[i].ToString();
        fixes += "]";
    }
    return "Unchecked { Because = " + Because + ", Next = " + Next + ", Fixes = " + fixes + " }";
}

// ---- init ----

int ScaffoldVerbs::Init(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                        std::string_view name) {
    // Comes first because the name becomes a folder, file names and part of the printed commands.
    if (!contracts::DocumentNames::IsValid(name))
        return shell.Fail(CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(name)));

    const std::string kind =
        CommonOptions::Read(parse, *options.DeliveryFlags.InitKind).value_or("integration");
    const auto kinds = IntegrationTemplates::TemplateNames();
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
        std::string words;
        for (const std::string_view each : kinds) words += (words.empty() ? "" : ", ") + std::string(each);
        return shell.Fail(
            CliError(ExitCodes::kUsage, "Unknown kind '" + kind + "'. Use one of: " + words + "."));
    }

    // Every refusal of what was typed comes before the hub is asked and before anything is made.
    Invocation invocation = Invocation::Read(options, parse, shell);
    const std::optional<std::string> camelVersion =
        CommonOptions::Read(parse, *options.DeliveryFlags.CamelVersion);
    // Must run before Lines and before the folder is made: it needs no server, and a refusal after
    // create_directory would have something to clean up.
    if (auto refusal = Unfit(invocation, kind, camelVersion)) return shell.Fail(*refusal);
    if (Generates(kind) && !Given(invocation.Project)) return shell.Fail(NoProject());
    const std::string folder = files::JoinPath(shell.CurrentDirectory, name);
    // Built once because the name can turn out to be taken at two points: at the look below, and
    // again when the folder is created.
    const CliError taken(ExitCodes::kUsage,
                         "Directory '" + std::string(name) + "' already exists. Choose another name.");
    std::error_code failure;
    // symlink_status doesn't follow links, so a link whose target is gone still counts as taken.
    // An error here isn't reported: the status then isn't one that exists, and create_directory
    // meets the same trouble and names it.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, failure))) return shell.Fail(taken);

    LinesResult lines = Lines(invocation, camelVersion);
    if (lines.Refusal) return shell.Fail(*lines.Refusal);

    std::error_code made;
    // Returns false without an error when a directory of that name is there already, which happens
    // if something made it after the look above. That case is answered as a taken name.
    if (!std::filesystem::create_directory(folder, made)) {
        // A folder that can't be made is a file failure naming it, not a name that is taken.
        if (made) throw files::FileError{folder, files::FileFailure::FromErrno(made.value())};
        return shell.Fail(taken);
    }
    // From here the folder exists. Both writers hand it to a NewFolder before doing anything else,
    // so a failure in them takes it away again.
    if (!Generates(kind))
        return Integration(options, shell, parse, invocation, name, lines.Lines, kind, folder);
    return Generated(shell, invocation, name, kind, folder);
}

// Asks the server for its Camel lines when there is a server and a key. Without them, or when the
// reply fails or can't be read, Lines stays empty and init goes on: init works offline, and a
// Camel version is then written without being compared with the installation's.
ScaffoldVerbs::LinesResult ScaffoldVerbs::Lines(Invocation& invocation,
                                                const std::optional<std::string>& camelVersion) {
    LinesResult result;
    if (!HasServer(invocation) || !invocation.Key()) return result;
    std::unique_ptr<DuvranClient> client = invocation.Client();
    result.Lines = ReadLines(client->Get(Routes::kCamelLines, invocation.Shell.Stop()));
    client->Dispose();
    // Refuses only on a list that was really read. Resolve gets the text as typed, so it may be an
    // exact version or a line such as 4.22.x.
    if (Given(camelVersion) && result.Lines &&
        !contracts::CamelVersionRange::Resolve(LauncherKeys::VersionsOf(*result.Lines), *camelVersion)) {
        result.Refusal = CliError(
            ExitCodes::kRefused, "'" + *camelVersion + "' isn't a Camel version this installation offers.",
            std::nullopt, std::vector<Fix>{{"To list the Camel versions, run:", "duvran get camel-lines"}});
    }
    return result;
}

// Writes the route, the properties and, unless --no-manifest is given, the manifest. The output
// starts only after Keep, so "Created" is never printed for a folder that is about to be removed.
int ScaffoldVerbs::Integration(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse,
                               Invocation& invocation, std::string_view name,
                               const std::optional<contracts::CamelLines>& lines, std::string_view kind,
                               const std::string& folder) {
    NewFolder written(folder);
    const bool endpoint = kind == "http-endpoint";
    const std::string route = std::string(name) + ".camel.yaml";
    written.Write(
        route, endpoint ? IntegrationTemplates::HttpEndpointRoute(name) : IntegrationTemplates::Route(name));
    written.Write("application.properties", IntegrationTemplates::ApplicationProperties);

    const bool manifest = !CommonOptions::Read(parse, *options.DeliveryFlags.NoManifest);
    const std::string camelVersion =
        CommonOptions::Read(parse, *options.DeliveryFlags.CamelVersion).value_or(std::string());
    if (manifest) {
        // The installation's default line when the server gave one, else the built-in one. It is
        // passed beside the version the user typed, which is empty when none was given.
        const std::string fallback =
            lines && Given(lines->default_) ? *lines->default_ : std::string(kFallbackLine);
        written.Write("integration.yaml", IntegrationTemplates::Manifest(name, camelVersion, fallback));
    }
    written.Keep();

    // "application.properties" has 22 characters, so 24 leaves it two blanks. A longer route name
    // widens the column: name "orders" gives a route of 17 characters and width 24, while a name
    // of 20 characters gives 31 and width 33.
    const std::size_t width = route.size() < 22 ? 24 : route.size() + 2;
    std::string description =
        endpoint ? "/" + std::string(name) + " -> log, on each call" : "timer -> log, runs every 5 s";
    shell.Out.WriteLine("Created " + std::string(name) + "/");
    shell.Out.WriteLine(Padded(route, width) + description);
    shell.Out.WriteLine(Padded("application.properties", width) + "message=hello from duvran");
    if (manifest)
        shell.Out.WriteLine(Padded("integration.yaml", width) + ManifestDescription(name, camelVersion));
    if (endpoint) WriteCallAddress(shell, name);
    WriteNext(shell, invocation, name);
    return ExitCodes::kSuccess;
}

// Writes a single document into the new folder. An api takes its own path because its file also
// names an environment and its next step is apply and deploy, not run.
int ScaffoldVerbs::Generated(Shell& shell, Invocation& invocation, std::string_view name,
                             std::string_view kind, const std::string& folder) {
    NewFolder written(folder);
    // Init has refused this already; the test guards the dereference below, and returning here
    // lets the NewFolder remove the still empty folder.
    if (!Given(invocation.Project)) return shell.Fail(NoProject());
    const std::string& project = *invocation.Project;
    const std::string file = std::string(name) + ".yaml";
    // When no environment is set, the placeholder goes into both the file and the deploy command,
    // so the two show the same gap to fill.
    if (kind == "api") {
        // Without one, the placeholder the user replaces.
        const std::string environment = ApiEnvironment(invocation).value_or("<environment>");
        written.Write(file, IntegrationTemplates::ApiFile(name, project, environment));
        written.Keep();
        shell.Out.WriteLine("Created " + std::string(name) + "/");
        shell.Out.WriteLine("  " + file + "      the API and its version for project " + project);
        WriteApplyNext(shell, name, project, environment);
        return ExitCodes::kSuccess;
    }
    written.Write(file, IntegrationTemplates::Document(kind, name, project));
    written.Keep();
    shell.Out.WriteLine("Created " + std::string(name) + "/");
    shell.Out.WriteLine("  " + file + "      one " + std::string(kind) + " document for project " + project);
    // These two kinds name other resources by a suffix on their own name, so the commands that
    // scaffold those come before the run command.
    if (kind == "event-subscription") WriteJoined(shell, invocation, name);
    if (kind == "change-tracking") WriteChangesChannel(shell, invocation, name);
    WriteNext(shell, invocation, name);
    return ExitCodes::kSuccess;
}

// Describes what the manifest was filled with. For "orders" and 4.22.x it gives "name orders,
// camelVersion 4.22.x, other fields as commented examples"; without a version the middle part is
// left out.
std::string ScaffoldVerbs::ManifestDescription(std::string_view name, std::string_view camelVersion) {
    std::string text = "name " + std::string(name);
    if (!camelVersion.empty()) text += ", camelVersion " + std::string(camelVersion);
    return text + ", other fields as commented examples";
}

void ScaffoldVerbs::WriteCallAddress(Shell& shell, std::string_view name) {
    shell.Out.WriteLine("");
    shell.Out.WriteLine("Each call goes to /" + std::string(name) + ", at port 8080 by default.");
}

// Builds the run command so that it works when pasted. What was typed as an option has to be
// repeated in the command; what comes from a variable or the context already applies to the next
// run and is only named in the lead-in; what is missing becomes a placeholder with a hint on how
// to list the choices.
void ScaffoldVerbs::WriteNext(Shell& shell, const Invocation& invocation, std::string_view name) {
    std::string command = "duvran run ./" + std::string(name);
    std::vector<std::string> where;
    std::vector<Fix> hints;

    if (Given(invocation.ProjectOption)) {
        command += " --project " + *invocation.ProjectOption;
    } else if (Given(invocation.Project)) {
        where.push_back("project " + *invocation.Project);
    } else {
        command += " --project <project>";
        hints.push_back({"To list the projects, run:", "duvran get projects"});
    }

    const std::optional<std::string> variable = shell.Variable("DUVRAN_ENV");
    const std::optional<std::string> context = ContextEnvironment(invocation);
    // Follows the precedence of ApiEnvironment. It is spelled out here because the source decides
    // whether the value belongs in the command or in the lead-in.
    if (Given(invocation.EnvironmentOption)) {
        command += " --env " + *invocation.EnvironmentOption;
    } else if (Given(variable) || Given(context)) {
        where.push_back("environment " + (Given(variable) ? *variable : *context));
    } else {
        command += " --env <environment>";
        hints.push_back({"To list the environments, run:", "duvran get environments"});
    }

    std::string leadIn = "Next, to run it:";
    // With a project shop and an environment dev, neither typed as an option, the lead-in is
    // "Next, to run it in project shop and environment dev:" and the command stays "duvran run
    // ./orders".
    if (!where.empty()) {
        leadIn = "Next, to run it in ";
        for (std::size_t i = 0; i < where.size(); ++i) leadIn += (i > 0 ? " and " : "") + where[i];
        leadIn += ":";
    }
    shell.Suggest(shell.Out, leadIn, {command});
    // The hints follow the command, since they explain its placeholders.
    for (const Fix& hint : hints) shell.Suggest(shell.Out, hint.LeadIn, {hint.Command});
}

// Prints the commands for the two resources an event subscription joins. For "orders" with
// --project shop the first is "duvran init orders-source --kind event-source --project shop". The
// project is repeated only if it was typed; otherwise the next init finds it where this one did.
void ScaffoldVerbs::WriteJoined(Shell& shell, const Invocation& invocation, std::string_view name) {
    const std::string n(name);
    const std::string p = ProjectPart(invocation);
    shell.Out.WriteLine("");
    shell.Out.WriteLine("It reads event source " + n + "-source and publishes to channel " + n + "-channel.");
    shell.Suggest(shell.Out, "Scaffold the event source with:",
                  {"duvran init " + n + "-source --kind event-source" + p});
    shell.Suggest(shell.Out,
                  "Scaffold the channel with:", {"duvran init " + n + "-channel --kind event-channel" + p});
}

void ScaffoldVerbs::WriteChangesChannel(Shell& shell, const Invocation& invocation, std::string_view name) {
    const std::string n(name);
    shell.Out.WriteLine("");
    shell.Out.WriteLine("Publishes each change into channel " + n + "-changes.");
    shell.Suggest(shell.Out, "Scaffold the channel with:",
                  {"duvran init " + n + "-changes --kind event-channel" + ProjectPart(invocation)});
}

void ScaffoldVerbs::WriteApplyNext(Shell& shell, std::string_view name, std::string_view project,
                                   std::string_view environment) {
    shell.Suggest(shell.Out, "Apply it with:", {"duvran apply -f ./" + std::string(name)});
    // Deploy comes second because it names the API that apply sends. The environment may be the
    // placeholder from Generated, which the user then replaces in both places.
    shell.Suggest(shell.Out, "Then, to deploy it, run:",
                  {"duvran api deploy " + std::string(project) + "/" + std::string(name) + "@v1 --env " +
                   std::string(environment)});
}

// ---- validate ----

int ScaffoldVerbs::Validate(const TreeOptions& options, Shell& shell, const cmdline::ParseResult& parse) {
    const std::vector<std::string> paths = CommonOptions::Read(parse, *options.Common.File);
    if (paths.empty()) return shell.Fail(CliError(ExitCodes::kUsage, "-f <path> is required."));

    std::optional<CliError> refusal;
    // A problem with the paths comes back through refusal, so that is looked at before the set is
    // used.
    const ApplySet set = ApplySet::Read(shell, paths, refusal);
    if (refusal) return shell.Fail(*refusal);
    if (set.IsEmpty()) {
        return shell.Fail(
            CliError(ExitCodes::kUsage, "No documents or integration directories found in the given paths."));
    }

    Invocation invocation = Invocation::Read(options, parse, shell);
    // Settled before any directory is read: if the schemas asked for can't be had, validate ends
    // here instead of checking against others.
    const SchemasResult schemas =
        Schemas(invocation, CommonOptions::Read(parse, *options.DeliveryFlags.RefreshSchemas));
    if (schemas.Refusal) return shell.Fail(*schemas.Refusal);

    // Must live until ServerFindings has returned, as the questions it gathers point into these
    // entries.
    std::vector<IntegrationFiles> directories;
    directories.reserve(set.Integrations.size());
    for (const auto& source : set.Integrations) {
        ThrowIfCancelled(shell.Stop());
        directories.push_back(IntegrationFiles::Read(source));
    }

    // Takes --env, then DUVRAN_ENV; unlike ApiEnvironment it doesn't go on to the context.
    std::optional<std::string> environment = invocation.EnvironmentOption;
    if (!Given(environment)) environment = shell.Variable("DUVRAN_ENV");

    CheckReport report = Checks::Run(set, environment, *schemas.Schemas, directories, shell.Stop());
    // Runs after the local checks and joins its findings to theirs, so that a refusal learned from
    // the server weighs on the exit code like a local one.
    ServerResult server = ServerFindings(invocation, directories);
    std::vector<Finding>& findings = report.Findings;
    findings.insert(findings.end(), std::make_move_iterator(server.Findings.begin()),
                    std::make_move_iterator(server.Findings.end()));
    return Report(shell, findings, set, server.Unchecked);
}

// Prints by severity, refusals, then warnings, then notes, keeping the given order within each.
// Any refusal makes the result kBadInput and suppresses the summary; warnings and notes alone
// leave it a success.
int ScaffoldVerbs::Report(Shell& shell, const std::vector<Finding>& findings, const ApplySet& set,
                          std::int32_t unchecked) {
    // The places that were refused. It serves twice: to drop notes about the same place, and, by
    // being empty, to tell that there was no refusal.
    std::unordered_set<std::string> refused;
    for (const Finding& finding : findings) {
        if (finding.Severity == FindingSeverity::Refusal) refused.insert(finding.Location());
    }
    // Each line printed looks at the run's stop first: a long report still ends at a Ctrl+C.
    const std::stop_token stop = shell.Stop();
    for (const Finding& finding : findings) {
        ThrowIfCancelled(stop);
        if (finding.Severity == FindingSeverity::Refusal) shell.Note(finding.ToString());
    }
    for (const Finding& finding : findings) {
        ThrowIfCancelled(stop);
        if (finding.Severity == FindingSeverity::Warning)
            shell.Warn(finding.ToString(), finding.Fixes.value_or(std::vector<Fix>{}));
    }
    for (const Finding& finding : findings) {
        ThrowIfCancelled(stop);
        if (finding.Severity != FindingSeverity::Note) continue;
        // A note on a line that was refused adds nothing until that line is mended. A note without
        // a line is about the whole file and is still printed.
        if (finding.Line && refused.contains(finding.Location())) continue;
        shell.Note(std::string(Shell::kNote) + finding.ToString());
    }
    if (!refused.empty()) return ExitCodes::kBadInput;

    std::string summary = "Checked " + Checked(set) + " and found nothing to fix";
    // Tells the user that a clean result rests on fewer checks than usual. The count comes from
    // ServerFindings, not from the number of warnings printed.
    if (unchecked == 1) {
        summary += " (1 check that needs a server didn't run)";
    } else if (unchecked > 1) {
        summary += " (" + std::to_string(unchecked) + " checks that need a server didn't run)";
    }
    shell.Out.WriteLine(summary + ".");
    return ExitCodes::kSuccess;
}

// Two documents and one integration give "2 documents and 1 integration"; a part that is empty is
// left out, together with the "and".
std::string ScaffoldVerbs::Checked(const ApplySet& set) {
    const auto count = [](std::size_t n, std::string_view word) {
        return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
    };
    std::string text;
    if (!set.Documents.empty()) text = count(set.Documents.size(), "document");
    if (!set.Integrations.empty())
        text += (text.empty() ? "" : " and ") + count(set.Integrations.size(), "integration");
    return text;
}

// Fills either Schemas or Refusal, and the caller must test Refusal before it dereferences
// Schemas. Without a refresh the built-in schemas are used and no server is needed. With one, a
// missing server, a missing key or a bad reply is a refusal rather than a quiet return to the
// built-in ones.
ScaffoldVerbs::SchemasResult ScaffoldVerbs::Schemas(Invocation& invocation, bool refresh) {
    SchemasResult result;
    if (!refresh) {
        result.Schemas = DocumentSchemas::BuiltIn();
        return result;
    }
    if (!HasServer(invocation)) {
        result.Refusal = Invocation::NoServer();
        return result;
    }
    if (!invocation.Key()) {
        result.Refusal = invocation.MissingKey(*invocation.Server);
        return result;
    }
    std::unique_ptr<DuvranClient> client = invocation.Client();
    const ApiResponse reply = client->Get(kSchemasRoute, invocation.Shell.Stop());
    client->Dispose();
    if (!reply.Ok()) {
        result.Refusal = *reply.Error;
    } else if (auto parsed = DocumentSchemas::Parse(reply.Body)) {
        result.Schemas = std::move(parsed);
    } else {
        result.Refusal =
            CliError(ExitCodes::kRefused, "The server at '" + Shown(invocation) +
                                              "' sent no schemas, so nothing was checked. Run "
                                              "without --refresh-schemas to use the built-in schemas.");
    }
    return result;
}

// Gives the directory's own kamelets that its routes really use, with the path of each file. One
// that no route reaches is left out, so it raises no question for the server.
std::vector<ScaffoldVerbs::ReachedKamelet> ScaffoldVerbs::ReachedKamelets(const IntegrationFiles& files) {
    std::vector<ReachedKamelet> reached;
    const std::vector<KameletFile> held = KameletPrecedence::Held(files.Kamelets());
    // The walk of what the routes reach is paid only by a directory that has kamelet files.
    if (held.empty()) return reached;
    const auto& names = files.Reached();
    for (const KameletFile& kamelet : held) {
        if (names.contains(kamelet.Name)) reached.push_back({kamelet.Entry->File.LocalPath, kamelet.Name});
    }
    return reached;
}

// Works in two steps: first it gathers what only the server can answer, then it asks. With nothing
// to ask it returns before the server or the key is looked at, so a plain directory gets no
// warning about being logged out.
ScaffoldVerbs::ServerResult ScaffoldVerbs::ServerFindings(Invocation& invocation,
                                                          const std::vector<IntegrationFiles>& files) {
    // Borrows its Source from the directories passed in, so it must not outlive them.
    struct VersionQuestion {
        const IntegrationSource* Source;
        CamelVersionDeclaration Declaration;
    };
    std::vector<VersionQuestion> versions;
    std::vector<KameletQuestion> kamelets;
    for (const IntegrationFiles& each : files) {
        std::optional<CamelVersionDeclaration> declared = LauncherKeys::DeclaredCamelVersion(*each.Source);
        // A range in the launcher key is refused by the checks already.
        if (declared && !(declared->File == "application.properties" &&
                          contracts::CamelVersionRange::IsRange(declared->Version))) {
            versions.push_back({each.Source.get(), std::move(*declared)});
        }
        std::vector<ReachedKamelet> reached = ReachedKamelets(each);
        if (!reached.empty()) kamelets.push_back({&each, std::move(reached)});
    }

    ServerResult result;
    if (versions.empty() && kamelets.empty()) return result;

    // One warning for each open question. Two directories that both declare a version, one of them
    // also reaching a kamelet of its own, give three findings and an Unchecked of 3.
    if (const std::optional<Unchecked> unasked = Unasked(invocation)) {
        for (const VersionQuestion& question : versions)
            result.Findings.push_back(LineUnchecked(*question.Source, question.Declaration, *unasked));
        for (const KameletQuestion& question : kamelets) {
            std::optional<std::string> project = question.Files->Source->Project();
            if (!Given(project)) project = invocation.Project;
            result.Findings.push_back(
                KameletsUnchecked(*question.Files->Source, question.Kamelets, project, *unasked));
        }
        result.Unchecked = static_cast<std::int32_t>(result.Findings.size());
        return result;
    }

    // One client serves both kinds of question and is disposed of after the last. A failure on the
    // Camel lines doesn't keep the kamelets from being asked about.
    std::unique_ptr<DuvranClient> client = invocation.Client();
    if (!versions.empty()) {
        const ApiResponse reply = client->Get(Routes::kCamelLines, invocation.Shell.Stop());
        const std::optional<contracts::CamelLines> lines = ReadLines(reply);
        if (!lines) {
            // A successful reply without lines means the body couldn't be read, which calls for
            // other advice than a failed request.
            const Unchecked failed = reply.Ok() ? Unreadable(invocation) : Failed(invocation, reply);
            for (const VersionQuestion& question : versions)
                result.Findings.push_back(LineUnchecked(*question.Source, question.Declaration, failed));
            result.Unchecked += static_cast<std::int32_t>(versions.size());
        } else {
            const std::string offered = contracts::SentenceList::Join(LauncherKeys::VersionsOf(*lines));
            for (const VersionQuestion& question : versions) {
                if (LauncherKeys::Offered(*lines, question.Declaration)) continue;
                Finding refusal;
                refusal.File = files::JoinPath(question.Source->Directory, question.Declaration.File);
                refusal.Line = question.Declaration.Line;
                refusal.Severity = FindingSeverity::Refusal;
                refusal.Message = "'" + question.Declaration.Version +
                                  "' isn't a Camel version this installation offers (offered: " + offered +
                                  ").";
                result.Findings.push_back(std::move(refusal));
            }
        }
    }
    if (!kamelets.empty()) {
        ServerResult shadowed = ShadowedKamelets(*client, invocation, kamelets);
        result.Findings.insert(result.Findings.end(), std::make_move_iterator(shadowed.Findings.begin()),
                               std::make_move_iterator(shadowed.Findings.end()));
        result.Unchecked += shadowed.Unchecked;
    }
    client->Dispose();
    return result;
}

// Warns where a kamelet in the directory has the name of one in its project, since the one in the
// directory wins. The project is the source's own, else the invocation's; with neither, the
// question counts as unchecked.
ScaffoldVerbs::ServerResult ScaffoldVerbs::ShadowedKamelets(DuvranClient& client,
                                                            const Invocation& invocation,
                                                            const std::vector<KameletQuestion>& questions) {
    struct ProjectKamelets {
        std::unordered_set<std::string> Names;
        std::optional<Unchecked> Failure;
    };
    // Each project's answer is kept, failures included, so three directories in the same project
    // cost one listing, and a server that is down isn't tried again for it.
    std::map<std::string, ProjectKamelets, std::less<>> projects;
    ServerResult result;
    for (const KameletQuestion& question : questions) {
        const IntegrationSource& source = *question.Files->Source;
        std::optional<std::string> project = source.Project();
        if (!Given(project)) project = invocation.Project;
        if (!Given(project)) {
            result.Findings.push_back(
                KameletsUnchecked(source, question.Kamelets, std::nullopt,
                                  Unchecked{"no project is set",
                                            "Set one with --project and run validate again.", std::nullopt}));
            ++result.Unchecked;
            continue;
        }
        auto known = projects.find(*project);
        if (known == projects.end()) {
            ProjectKamelets read;
            // Only the names are kept, row by row.
            const ApiResponse reply = Pages::EachRow(
                client, Routes::Kamelets(*project), animation::SteadyWaitClock::Instance(),
                invocation.Shell.Stop(), [&read](json::Value& row) { read.Names.insert(RowName(row)); });
            if (!reply.Ok()) {
                // Rows may have arrived before a later page failed. Half a list would make missing
                // names look like no clash, so it is dropped and the project counts as unchecked.
                read.Names.clear();
                read.Failure = Failed(invocation, reply);
            }
            known = projects.emplace(*project, std::move(read)).first;
        }
        if (known->second.Failure) {
            result.Findings.push_back(
                KameletsUnchecked(source, question.Kamelets, project, *known->second.Failure));
            ++result.Unchecked;
            continue;
        }
        for (const ReachedKamelet& kamelet : question.Kamelets) {
            if (!known->second.Names.contains(kamelet.Name)) continue;
            Finding warning;
            warning.File = kamelet.File;
            // The clash concerns the kamelet file as a whole, so the warning points at its start.
            warning.Line = 1;
            warning.Severity = FindingSeverity::Warning;
            warning.Message = "kamelet '" + kamelet.Name +
                              "' in this directory overrides the one in project '" + *project + "'.";
            result.Findings.push_back(std::move(warning));
        }
    }
    return result;
}

// Says why the server can't be asked, or gives nothing when it can. The server is tested first,
// because the login command at the end dereferences it.
std::optional<ScaffoldVerbs::Unchecked> ScaffoldVerbs::Unasked(Invocation& invocation) {
    if (!HasServer(invocation)) {
        return Unchecked{"no server is set", "Log in, or set a server with --server, and run validate again.",
                         std::vector<Fix>{{"To log in, run:", "duvran login <server>"}}};
    }
    if (invocation.Key()) return std::nullopt;
    // A key that exists but was held back has its own reason and remedy, so it is told apart from
    // having no key. Its extra lines are joined with blanks into one sentence run that ends in the
    // advice to validate again.
    if (invocation.KeptBack) {
        std::string next;
        for (const std::string& line : invocation.KeptBack->Extra.value_or(std::vector<std::string>{}))
            next += line + " ";
        next += "Then run validate again.";
        return Unchecked{invocation.KeptBackNote.value_or(invocation.KeptBack->Message), std::move(next),
                         invocation.KeptBack->Fixes};
    }
    return Unchecked{
        "there is no API key for this context", "Log in, then run validate again.",
        std::vector<Fix>{{"To log in again, run:", invocation.LoginCommand(*invocation.Server)}}};
}

// Sorts a failed reply by its status: any status other than 0 means a server answered, so its own
// message and fixes are passed on; 0 means no answer came, and the advice is to check the address.
ScaffoldVerbs::Unchecked ScaffoldVerbs::Failed(const Invocation& invocation, const ApiResponse& reply) {
    const std::string server = Shown(invocation);
    if (reply.Ok()) return Unreadable(invocation);
    if (reply.Status != 0) {
        return Unchecked{"asking the server at " + server + " failed", reply.Error->Message,
                         reply.Error->Fixes};
    }
    return Unchecked{"the server at " + server + " couldn't be reached",
                     "Check the address and run validate again.",
                     std::vector<Fix>{{"To see the address, run:", "duvran context show"}}};
}

ScaffoldVerbs::Unchecked ScaffoldVerbs::Unreadable(const Invocation& invocation) {
    return Unchecked{"the server at " + Shown(invocation) + " sent a reply the CLI can't read",
                     "Check that the CLI and the server are the same version, then run validate again.",
                     std::vector<Fix>{{"To see both versions, run:", "duvran version"}}};
}

// Puts the warning on the line that declares the version. Because is followed by a period here and
// in KameletsUnchecked, so an Unchecked must hold it without one, while Next is a full sentence.
Finding ScaffoldVerbs::LineUnchecked(const IntegrationSource& source,
                                     const CamelVersionDeclaration& declaration, const Unchecked& unchecked) {
    Finding warning;
    warning.File = files::JoinPath(source.Directory, declaration.File);
    warning.Line = declaration.Line;
    warning.Severity = FindingSeverity::Warning;
    warning.Fixes = unchecked.Fixes;
    warning.Message =
        "'" + declaration.Version +
        "' couldn't be checked against the installation's Camel versions: " + unchecked.Because + ". " +
        unchecked.Next;
    return warning;
}

// One warning for the whole directory, however many kamelets it concerns, which is why it carries
// the source's path and no line. The wording follows the count and says "its project" when none is
// known.
Finding ScaffoldVerbs::KameletsUnchecked(const IntegrationSource& source,
                                         const std::vector<ReachedKamelet>& kamelets,
                                         const std::optional<std::string>& project,
                                         const Unchecked& unchecked) {
    std::vector<std::string> names;
    names.reserve(kamelets.size());
    for (const ReachedKamelet& kamelet : kamelets) names.push_back("'" + kamelet.Name + "'");
    Finding warning;
    warning.File = source.Path;
    warning.Severity = FindingSeverity::Warning;
    warning.Fixes = unchecked.Fixes;
    warning.Message = std::string(kamelets.size() > 1 ? "the kamelets " : "the kamelet ") +
                      contracts::SentenceList::Join(names) + " couldn't be compared with the kamelets of " +
                      (Given(project) ? "project '" + *project + "'" : std::string("its project")) + ": " +
                      unchecked.Because + ". " + unchecked.Next;
    return warning;
}

}  // namespace duvran::cli
