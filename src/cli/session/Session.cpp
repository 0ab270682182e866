/*
 * Opens a command's session once its server, and its key where needed, are known, then carries
 * requests from hub reply to exit code. Single reads and writes meet in the Print overloads: a
 * failed reply goes to Fail, json and yaml go out through the redaction, and a table printer gets
 * the body once that redaction has read it. Lists go page by page instead. Resolving a project,
 * target or environment hands its refusal back to the caller rather than printing it. Environment
 * reads and the version reply stay in the session, so asking again sends nothing.
 */
#include "cli/client/HttpStatus.h"
#include "cli/session/Session.h"

#include <stdexcept>

#include "cli/client/ApiFailure.h"
#include "cli/client/Pages.h"
#include "cli/client/Routes.h"
#include "cli/options/CommonOptions.h"
#include "cli/output/JsonRows.h"
#include "cli/output/RecordRows.h"
#include "cli/output/Records.h"
#include "cli/resolution/Names.h"
#include "cli/resolution/Origin.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/session/Written.h"
#include "contracts/api/VersionInfo.h"
#include "contracts/grammars/ContractPatterns.h"
#include "contracts/grammars/DocumentNames.h"
#include "platform/files/Files.h"
#include "platform/json/JsonError.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {


// On false only `refusal` is set and `session` is left as it was; on true it is the other way
// round.
bool Open(const TreeOptions& options, const cmdline::ParseResult& parse, Shell& shell, bool needsKey,
          std::unique_ptr<Session>& session, std::optional<CliError>& refusal) {
    Invocation invocation = Invocation::Read(options, parse, shell);
    // A server that is set but blank counts as none. The dereference in the key refusal below
    // relies on this check.
    if (!invocation.Server || invocation.Server->empty()) {
        refusal = Invocation::NoServer();
        return false;
    }
    // A verb that needs no key skips this lookup, so a key store that throws can't stop it here.
    if (needsKey) {
        const auto& key = invocation.Key();
        if (!key || key->Empty()) {
            refusal = invocation.MissingKey(*invocation.Server);
            return false;
        }
    }
    // The invocation is moved away here, so every check that reads it has to come before.
    session = std::make_unique<Session>(options, parse, shell, std::move(invocation));
    return true;
}

// A failed reply and a body that doesn't read both give none, so the caller sees one case: a hub
// that didn't say its version.
std::optional<std::string> VersionOf(const ApiResponse& reply) {
    if (!reply.Ok()) return std::nullopt;
    try {
        return DuvranClient::Read<contracts::VersionInfo>(reply.Body).productVersion;
    } catch (const json::JsonError&) {
        return std::nullopt;
    }
}

}  // namespace

bool Session::TryOpen(const TreeOptions& options, const cmdline::ParseResult& parse, cli::Shell& shell,
                      std::unique_ptr<Session>& session, std::optional<CliError>& refusal) {
    return Open(options, parse, shell, true, session, refusal);
}

bool Session::TryOpenWithoutKey(const TreeOptions& options, const cmdline::ParseResult& parse,
                                cli::Shell& shell, std::unique_ptr<Session>& session,
                                std::optional<CliError>& refusal) {
    return Open(options, parse, shell, false, session, refusal);
}

// Members are initialised in the order the header declares them: `client_` is made from the member
// Invocation, not from the moved-from parameter, and HubClient then binds to it. Reordering those
// declarations would break this. The options, the parse and the shell are held by reference and
// must outlive the session.
Session::Session(const TreeOptions& options, const cmdline::ParseResult& parse, cli::Shell& shell,
                 cli::Invocation invocation)
    : Options(options),
      Parse(parse),
      Shell(shell),
      Invocation(std::move(invocation)),
      client_(Invocation.Client()),
      HubClient(*client_) {}

// Also runs after a command has called Dispose itself, so the client can be disposed twice.
Session::~Session() {
    Dispose();
}

void Session::Dispose() {
    client_->Dispose();
}

std::string Session::Server() const {
    return Invocation.Server.value_or("");
}

console::TextWriter& Session::Lines() const {
    return Invocation.Format == OutputFormat::Table ? Shell.Out : Shell.Error;
}

RequestHeaders Session::Headers(std::optional<Precondition> revision) const {
    RequestHeaders headers;
    headers.Reason = Invocation.Reason;
    headers.Revision = std::move(revision);
    return headers;
}

RequestHeaders Session::PublishHeaders(std::optional<Precondition> revision) const {
    RequestHeaders headers = Headers(std::move(revision));
    const CommonOptions& common = Options.Common;
    // The variables and both options go to Origin::Resolve together, so which of them wins is
    // decided there and not here.
    headers.Origin = Origin::Resolve(Shell.Variables, CommonOptions::Read(Parse, *common.Origin),
                                     CommonOptions::Read(Parse, *common.NoOrigin));
    return headers;
}

bool Session::TryProject(Sourced& project, std::optional<CliError>& refusal) const {
    return ProjectResolution::TryResolve(Invocation.ProjectSourcesOf(std::nullopt), project, refusal);
}

bool Session::TryProject(std::string_view explicitProject, Sourced& project,
                         std::optional<CliError>& refusal) const {
    // Empty text means that no project was given, not a bad name. TryTarget and TryValueTarget
    // rely on this when their text has no project part.
    if (explicitProject.empty()) return TryProject(project, refusal);
    // Only Flag is filled, so no other source can stand in for a given name that is refused.
    ProjectSources argument;
    argument.Flag = std::string(explicitProject);
    if (!ProjectResolution::TryResolve(argument, project, refusal)) return false;
    // Replaces the source the resolution gave, so that a target line reads "project shop
    // (argument)".
    project.Source = "argument";
    return true;
}

bool Session::TryProjectNear(std::optional<std::string_view> directory, Sourced& project,
                             std::optional<CliError>& refusal) const {
    // Stays unset for a missing or empty directory, and the result is then that of TryProject
    // without an explicit project.
    std::optional<ProjectSources::Nearest> nearest;
    if (directory && !directory->empty())
        nearest = ProjectSources::NearestProject(files::JoinPath(Shell.CurrentDirectory, *directory));
    return ProjectResolution::TryResolve(Invocation.ProjectSourcesOf(nearest), project, refusal);
}

// For example, "shop/web" gives project shop and name web, while "web" gives the name alone and
// takes the project the session resolves. `target` is written only on success.
bool Session::TryTarget(std::optional<std::string_view> text, cli::Target& target,
                        std::optional<CliError>& refusal) const {
    const Names::Split split = Names::SplitProject(text);
    // Both parts are checked before the project is resolved, so a malformed argument is reported
    // ahead of a missing project. The refusal quotes the whole text, not the part that failed.
    if ((split.Project && !contracts::DocumentNames::IsValid(*split.Project)) ||
        !contracts::DocumentNames::IsValid(split.Name)) {
        refusal = CliError(ExitCodes::kUsage, contracts::DocumentNames::Refusal(text.value_or("")));
        return false;
    }
    Sourced project;
    if (!TryProject(split.Project.value_or(""), project, refusal)) return false;
    // The environment is left unset, for the caller to fill when its command targets one.
    target = cli::Target{std::move(project), split.Name, std::nullopt};
    return true;
}

bool Session::TryValueTarget(std::optional<std::string_view> text, cli::Target& target,
                             std::optional<CliError>& refusal) const {
    // One check covers the whole text before it is split, and brings its own message.
    if (auto refused = Names::ValueRefusal(text)) {
        refusal = CliError(ExitCodes::kUsage, std::move(*refused));
        return false;
    }
    const Names::Split split = Names::SplitProject(text);
    Sourced project;
    if (!TryProject(split.Project.value_or(""), project, refusal)) return false;
    target = cli::Target{std::move(project), split.Name, std::nullopt};
    return true;
}

bool Session::TryEnvironment(ResolvedEnvironment& environment, std::optional<CliError>& refusal) const {
    return EnvironmentResolution::TryResolve(Invocation.EnvironmentSourcesOf(), environment, refusal);
}

// None means the write may go ahead. `environment` is already filled when the production rule is
// what refuses.
std::optional<CliError> Session::EnvironmentForWrite(std::string_view optionName,
                                                     ResolvedEnvironment& environment) {
    std::optional<CliError> refusal;
    if (!TryEnvironment(environment, refusal)) return refusal;
    // This check goes through HubClient and not through EnvironmentRead, so it neither uses nor
    // fills Environments.
    return ProductionRule::Check(HubClient, Parse, environment, optionName, Shell.Stop());
}

// The reference points into Environments. It stays valid while further environments are read,
// because inserting into a std::map doesn't move its other entries; erasing the entry would break
// it.
const std::optional<contracts::EnvironmentSpec>& Session::Environment(std::string_view name) {
    return EnvironmentRead(name).Spec;
}

// A bool can't say that the read failed; a caller that must know asks ProductionMark.
bool Session::IsProduction(std::string_view name) {
    return EnvironmentRead(name).IsProduction;
}

ProductionRule::Marked Session::ProductionMark(std::string_view name) {
    return EnvironmentRead(name).Production;
}

const ProductionRule::Environment& Session::EnvironmentRead(std::string_view name) {
    // The map's transparent comparison finds the name without building a string; only a new entry
    // copies it.
    if (auto found = Environments.find(name); found != Environments.end()) return found->second;
    auto read = ProductionRule::Read(HubClient, name, Shell.Stop());
    return Environments.emplace(std::string(name), std::move(read)).first->second;
}

Session::HubReleaseReply Session::ReadHubRelease() {
    // Whatever reply comes back is kept, a failed one too, so a second call repeats the same
    // failure without asking again.
    if (!VersionReply) VersionReply = HubClient.Get(Routes::kVersion, Shell.Stop());
    const ApiResponse& reply = *VersionReply;
    // A 404 goes on to be a hub without a version, while another failure, such as a 503, is
    // returned as the error.
    if (!reply.Ok() && reply.Status != HttpStatus::kNotFound)
        return {std::nullopt, std::nullopt, Failure(reply)};
    auto version = VersionOf(reply);
    auto release = HubReleases::ReleaseOf(version);
    // A version that yields no release is dropped with it. RequireHub dereferences Version
    // wherever Release is set, so the two must be returned together.
    if (!release) return {};
    return {std::move(version), release, std::nullopt};
}

std::optional<CliError> Session::RequireHub(const cli::HubRelease& required, std::string_view feature) {
    HubReleaseReply hub = ReadHubRelease();
    // Comes first, because a failed request would otherwise be reported as an installation that
    // didn't say its version.
    if (hub.Error) return hub.Error;
    // A hub at exactly the required release passes. An unknown release is refused, not let
    // through.
    if (hub.Release && required <= *hub.Release) return std::nullopt;
    std::string message = std::string(feature) + " needs Duvran " + HubReleases::Text(required) +
                          " or later, and " +
                          (hub.Release ? "this installation runs " + *hub.Version
                                       : std::string("this installation did not say its version")) +
                          ".";
    return CliError(ExitCodes::kUsage, std::move(message), std::nullopt,
                    std::vector<Fix>{{"To compare the CLI and server versions, run:", "duvran version"}});
}

int Session::Read(std::string_view route, const BodyPrinter& print, contracts::Redaction shown,
                  json::Value::Kind answer) {
    return PrintRead(HubClient.Get(route, Shell.Stop()), print, shown, answer);
}

int Session::PrintRead(const ApiResponse& reply, const BodyPrinter& print, contracts::Redaction shown,
                       json::Value::Kind answer) {
    if (!reply.Ok()) return Fail(reply);
    // Has to come before Print, which takes an empty body as success with json or yaml. It follows
    // the Ok check so that a failed reply is reported by its status, whatever its body holds.
    JsonRows::RequireAnswer(reply.Body, answer);
    return Print(reply.Body, print, shown);
}

int Session::Read(std::string_view route, const RecordShape& shape, const BodyPrinter& print,
                  contracts::Redaction shown) {
    return PrintRead(HubClient.Get(route, Shell.Stop()), shape, print, shown);
}

int Session::PrintRead(const ApiResponse& reply, const RecordShape& shape, const BodyPrinter& print,
                       contracts::Redaction shown) {
    if (!reply.Ok()) return Fail(reply);
    // The mismatch ends here with an exit code, where the overload without a shape throws.
    if (!shape.Read(reply.Body)) return Shell.Fail(ApiFailure::UnreadableReply());
    return Print(reply.Body, print, shown);
}

int Session::ReadRows(std::string_view route, const RowPrinter& print, contracts::Redaction row,
                      NonObjectRows nonObjects) {
    std::size_t leftOut = 0;
    // The pointer itself carries the choice: null means such a row makes the page unreadable, a
    // counter means it is left out and counted.
    std::size_t* counted = nonObjects == NonObjectRows::LeftOut ? &leftOut : nullptr;
    if (Invocation.Format == OutputFormat::Table) {
        // A key written over one member of consecutive rows shows the mark in each of them. Each row
        // is read as json and yaml read it, without the key, so that the formats refuse alike.
        contracts::KeyStream keys = Records::ListRuns(OutputFormat::Table);
        // Each stream carries state from row to row, so both must see every row in order and can't
        // be shared or made inside the callback.
        contracts::KeyStream asRead = Records::ListRuns(OutputFormat::Json);
        const ApiResponse reply = Pages::EachRow(
            HubClient, route, *Wait, Shell.Stop(),
            [&](json::Value& each) {
                // The redaction works on a copy, taken before the table's marks are set. It runs
                // only so that a bad row throws before the printer sees it; the printer gets
                // `each` itself.
                json::Value read = each;
                asRead.Next(read);
                row(read);
                keys.Next(each);
                print.row(each);
            },
            counted);
        if (!reply.Ok()) return Fail(reply);
        // Not reached after a failed page, so a printer that holds its rows until `done` prints
        // none of them.
        const int code = print.done();
        Pages::WarnLeftOut(Shell, leftOut);
        return code;
    }
    RecordRows records(Shell.Out, Invocation.Format);
    // A key written over one member of consecutive rows goes from each of them, as from one list.
    contracts::KeyStream keys = Records::ListRuns(Invocation.Format);
    ApiResponse reply;
    try {
        reply = Pages::EachRow(
            HubClient, route, *Wait, Shell.Stop(),
            [&](json::Value& each) {
                // Keys come before `shown` has its say, so a row that is left out still counts in
                // the run of rows around it.
                keys.Next(each);
                row(each);
                if (!print.shown || print.shown(each)) records.Add(each);
            },
            counted);
    } catch (...) {
        // Closes the document before the exception goes on to whoever reports it.
        records.EndPartWay();
        throw;
    }
    if (!reply.Ok()) {
        // The rows the pages before the failed one held stand as a whole document; the failure follows.
        records.EndPartWay();
        return Fail(reply);
    }
    records.End();
    Pages::WarnLeftOut(Shell, leftOut);
    return ExitCodes::kSuccess;
}

int Session::ReadAll(std::string_view route, const BodyPrinter& print, contracts::Redaction row,
                     NonObjectRows nonObjects) {
    // The empty printer is never called: outside the table format ReadRows uses only `shown`, and
    // tests that it is set.
    if (Invocation.Format != OutputFormat::Table) return ReadRows(route, {}, row, nonObjects);
    std::size_t leftOut = 0;
    const ApiResponse reply = Pages::ReadAll(HubClient, route, *Wait, Shell.Stop(),
                                             nonObjects == NonObjectRows::LeftOut ? &leftOut : nullptr,
                                             [row](const json::Value& each) {
                                                 // Only the check matters here; the redacted copy is
                                                 // dropped and the joined body keeps the row as it
                                                 // came.
                                                 json::Value read = each;
                                                 row(read);
                                             });
    if (!reply.Ok()) return Fail(reply);
    // Must stay alive until the printer returns, since the printer gets a view of it.
    const auto shownBody = Records::ForTable(reply.Body);
    const int code = print(shownBody ? *shownBody : reply.Body);
    Pages::WarnLeftOut(Shell, leftOut);
    return code;
}

std::optional<ApiResponse> Session::ReadBeforeDelete(std::string_view route, const RecordShape& deleted) {
    if (Invocation.Format == OutputFormat::Table) return std::nullopt;
    ApiResponse reply = HubClient.Get(route, Shell.Stop());
    // A failed reply skips the shape check and is returned, so the caller must test Ok before
    // using the body.
    if (reply.Ok() && !deleted.WithoutSpec().Read(reply.Body)) return std::nullopt;
    return reply;
}

int Session::Write(std::string_view method, std::string_view route, const std::optional<RequestBody>& body,
                   const RequestHeaders& headers, const ReplyPrinter& print, contracts::Redaction shown) {
    // The request is sent before PrintWritten makes its WriteEnd, so an exception from sending
    // isn't taken for a change that was applied.
    return PrintWritten(HubClient.Send(method, route, body, headers, Shell.Stop()), print, shown);
}

int Session::Write(std::string_view method, std::string_view route, const std::optional<RequestBody>& body,
                   const RequestHeaders& headers, const RecordShape& written, const ReplyPrinter& print,
                   contracts::Redaction shown) {
    return PrintWritten(HubClient.Send(method, route, body, headers, Shell.Stop()), written, print, shown);
}

int Session::PrintWritten(const ApiResponse& reply, const ReplyPrinter& print, contracts::Redaction shown) {
    int code = ExitCodes::kSuccess;
    WriteEnd end(*this);
    // Printing runs inside Took so that a body that fails to read can be reported as an applied
    // change. End turns the printer's code into the command's.
    end.Took(reply, [&] { code = Print(reply, print, shown); });
    return end.End(code);
}

int Session::PrintWritten(const ApiResponse& reply, const RecordShape& written, const ReplyPrinter& print,
                          contracts::Redaction shown) {
    int code = ExitCodes::kSuccess;
    WriteEnd end(*this);
    end.Took(reply, [&] {
        Written::Answering(written, reply.Body);
        code = Print(reply, print, shown);
    });
    return end.End(code);
}

int Session::Print(const ApiResponse& reply, const ReplyPrinter& print, contracts::Redaction shown) {
    if (!reply.Ok()) return Fail(reply);
    // Wraps the reply printer as a body printer, so that both kinds of printer share one path for
    // formats and redaction.
    return Print(
        reply.Body,
        [&](std::string_view body) {
            // The body as the table reads it, when that is not the reply's own.
            if (body.data() == reply.Body.data()) return print(reply);
            // The copy keeps the status and the other fields, and changes only the body.
            ApiResponse shownReply = reply;
            shownReply.Body = std::string(body);
            return print(shownReply);
        },
        shown);
}

int Session::Print(std::string_view body, const BodyPrinter& print, contracts::Redaction shown) {
    if (Invocation.Format != OutputFormat::Table) {
        // A write the hub answers without a body (204) succeeded all the same: there is no
        // document to print, and no unreadable reply.
        if (!text::Trim(body).empty()) Records::Write(Shell.Out, body, Invocation.Format, shown);
        return ExitCodes::kSuccess;
    }
    // The table reads the reply as json and yaml do before its printer takes it as nodes.
    try {
        // The result isn't used; an unreadable body throws here, before a table is begun.
        Written::ReadAs(body, shown);
    } catch (const contracts::RevealedOfUnread&) {
        // What the reply hands out once is shown before the reply is refused, as json and yaml show it.
        print(body);
        // The printer's code is dropped and the exception goes on, so the command still ends with
        // the refusal.
        throw;
    }
    const auto shownBody = Records::ForTable(body);
    // Handing on `body` itself when ForTable has nothing to change is what the pointer comparison
    // in the reply overload relies on.
    return print(shownBody ? std::string_view(*shownBody) : body);
}

int Session::Fail(const ApiResponse& reply) {
    return Shell.Fail(Failure(reply));
}

CliError Session::Failure(const ApiResponse& reply) const {
    // What counts is that the command run takes the option, not that the user gave it.
    const bool hasWindow = Parse.Innermost().GetCommand().HasOption(*Options.LogFlags.Since);
    return ApiFailure::InCommand(reply, hasWindow);
}

}  // namespace duvran::cli
