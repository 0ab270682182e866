// One hub command's work context: the run's settings (Invocation), its hub client, the parse, the
// tree options and the shell, with the command's caches of environment specs and of the hub's
// version reply. Commands resolve their project, environment and targets through it, build the
// header values of their writes, refuse what the hub's release doesn't offer yet, and read, write
// and print replies in the run's output format with the right exit code. Disposing it disposes
// the client, which writes the raised write position back.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/base/AnimationTerminal.h"
#include "cli/base/CliError.h"
#include "cli/base/Shell.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/DuvranClient.h"
#include "cli/client/HubReleases.h"
#include "cli/client/RecordShape.h"
#include "cli/client/RequestHeaders.h"
#include "cli/options/TreeOptions.h"
#include "cli/resolution/Invocation.h"
#include "cli/resolution/ProductionRule.h"
#include "cli/resolution/Sourced.h"
#include "cli/session/Target.h"
#include "contracts/json/Redaction.h"
#include "contracts/specs/EnvironmentSpec.h"
#include "platform/cmdline/ParseResult.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session {
  public:
    // A table printer of a read: it gets the reply's body and gives the command's exit code.
    using BodyPrinter = std::function<int(std::string_view body)>;
    // A table printer of a write: it gets the whole reply, to read its status and revision.
    using ReplyPrinter = std::function<int(const ApiResponse& reply)>;
    // A table printer of a list, row by row as the pages arrive; `done` prints what the rows made
    // once every page has come, and gives the command's exit code.
    struct RowPrinter {
        std::function<void(json::Value& row)> row;
        std::function<int()> done;
        // With json or yaml, whether a row is written, once it is through the row's redaction: false
        // leaves it out; without it every row is written. A row it can't read throws
        // json::JsonError, which ends the read as an unreadable reply.
        std::function<bool(json::Value& row)> shown;
    };

    // What the hub says of its release: the version it reported (only with a release), the release,
    // or the failure of asking.
    struct HubReleaseReply {
        std::optional<std::string> Version;
        std::optional<cli::HubRelease> Release;
        std::optional<CliError> Error;
    };

    // With no server, NoServer; with a server but no key, the missing-key refusal; nothing is sent
    // either way. A key store's refusal is thrown (exit 3).
    static bool TryOpen(const TreeOptions& options, const cmdline::ParseResult& parse, cli::Shell& shell,
                        std::unique_ptr<Session>& session, std::optional<CliError>& refusal);
    // The same for verbs that need no key.
    static bool TryOpenWithoutKey(const TreeOptions& options, const cmdline::ParseResult& parse,
                                  cli::Shell& shell, std::unique_ptr<Session>& session,
                                  std::optional<CliError>& refusal);

    Session(const TreeOptions& options, const cmdline::ParseResult& parse, cli::Shell& shell,
            cli::Invocation invocation);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    void Dispose();

    // Environments read in this command (a failed read kept as no spec) and the version reply.
    std::map<std::string, ProductionRule::Environment, std::less<>> Environments;
    std::optional<ApiResponse> VersionReply;

    const TreeOptions& Options;
    const cmdline::ParseResult& Parse;
    cli::Shell& Shell;
    cli::Invocation Invocation;

  private:
    std::unique_ptr<DuvranClient> client_;  // made from the invocation, before the reference to it

  public:
    DuvranClient& HubClient;
    // What a later page's Retry-After is waited out on.
    animation::IWaitClock* Wait = &Shell.Wait;

    // The run's server, or the empty text.
    std::string Server() const;
    // Where informational lines go: standard error with json or yaml, so standard output holds only
    // the document; else standard output.
    console::TextWriter& Lines() const;

    // The reason and the revision the write must match (made only by the reader of stored
    // records, cli/kit/StoredRecord.h, from the record it read).
    RequestHeaders Headers(std::optional<Precondition> revision = std::nullopt) const;
    // The same with the write's origin (--origin, --no-origin, the build service's variables).
    RequestHeaders PublishHeaders(std::optional<Precondition> revision = std::nullopt) const;

    bool TryProject(Sourced& project, std::optional<CliError>& refusal) const;
    // An explicit project (the project part of an argument) is checked alone, its source "argument".
    bool TryProject(std::string_view explicitProject, Sourced& project,
                    std::optional<CliError>& refusal) const;
    // With the nearest "project.yaml" from that folder (relative to the working folder) as a source.
    bool TryProjectNear(std::optional<std::string_view> directory, Sourced& project,
                        std::optional<CliError>& refusal) const;
    // "project/name" split at the first '/', both parts resource names; the project from the text,
    // else resolved.
    bool TryTarget(std::optional<std::string_view> text, cli::Target& target,
                   std::optional<CliError>& refusal) const;
    // The same for variables and secrets, whose names follow their own rule.
    bool TryValueTarget(std::optional<std::string_view> text, cli::Target& target,
                        std::optional<CliError>& refusal) const;
    bool TryEnvironment(ResolvedEnvironment& environment, std::optional<CliError>& refusal) const;
    // The environment, refused when none is set or when it is a production environment this run
    // didn't name (the production read is skipped for a named one).
    std::optional<CliError> EnvironmentForWrite(std::string_view optionName,
                                                ResolvedEnvironment& environment);
    // The environment's spec, read once a command; none when the read failed.
    const std::optional<contracts::EnvironmentSpec>& Environment(std::string_view name);
    bool IsProduction(std::string_view name);
    // Production, not production, or unknown with the read's error (kept for the command).
    ProductionRule::Marked ProductionMark(std::string_view name);
    const ProductionRule::Environment& EnvironmentRead(std::string_view name);

    // GET "api/v1/version" at most once a command; a hub without the route (404) said no version.
    HubReleaseReply ReadHubRelease();
    // The refusal (exit 2) of a feature the hub's release doesn't reach, or the failure of asking.
    std::optional<CliError> RequireHub(const cli::HubRelease& required, std::string_view feature);

    // How a list read takes a row of "items" that is not a JSON object: as a page that does not read,
    // or, for a listing that goes on past such rows, left out with one warning once the list is printed.
    // A null row is no row of any listing: the page does not read, in every format.
    enum class NonObjectRows { Unreadable, LeftOut };

    // One GET, printed through PrintRead.
    int Read(std::string_view route, const BodyPrinter& print, contracts::Redaction shown,
             json::Value::Kind answer = json::Value::Kind::Object);
    // The reply of a read: a failed one through Fail; a successful one whose body is not one JSON
    // value of the kind the read answers with (a record or a page is an object) is the unreadable
    // reply in every format (json::JsonError), never an empty answer; else as Print(body, print).
    int PrintRead(const ApiResponse& reply, const BodyPrinter& print, contracts::Redaction shown,
                  json::Value::Kind answer = json::Value::Kind::Object);
    // The same for a read of the one record the command asked for: a reply that isn't that record
    // (cli/client/RecordShape.h: another kind, another record's name) is the unexpected reply in
    // every format, and nothing of it is printed.
    int Read(std::string_view route, const RecordShape& shape, const BodyPrinter& print,
             contracts::Redaction shown);
    int PrintRead(const ApiResponse& reply, const RecordShape& shape, const BodyPrinter& print,
                  contracts::Redaction shown);
    // Every page of a list, row by row, so that a long list is never held whole: with json or yaml the
    // rows are written as their pages arrive, each through `row` (the redaction of the row's
    // record), in the form of the whole list ({"items":[...]}); in the table format each goes to the
    // printer once it has read through `row` alike. A failed page ends the read with its failure,
    // after what the pages before it printed: with json or yaml that is a whole document of their
    // rows, closed however the read ends, so that standard output never holds half of one.
    int ReadRows(std::string_view route, const RowPrinter& print, contracts::Redaction row,
                 NonObjectRows nonObjects = NonObjectRows::Unreadable);
    // Every page as one {"items":[...]} body, printed: with json or yaml as ReadRows prints it; in
    // the table format the printer gets the joined body.
    int ReadAll(std::string_view route, const BodyPrinter& print, contracts::Redaction row,
                NonObjectRows nonObjects = NonObjectRows::Unreadable);
    // With json or yaml, one GET so that a delete can print what it deleted (also a failed reply);
    // in the table format none, and nothing is sent. A reply that isn't the record to delete
    // (`deleted`) is none: another record's identifiers are never printed as this one's.
    std::optional<ApiResponse> ReadBeforeDelete(std::string_view route, const RecordShape& deleted);
    int Write(std::string_view method, std::string_view route, const std::optional<RequestBody>& body,
              const RequestHeaders& headers, const ReplyPrinter& print, contracts::Redaction shown);
    int Write(std::string_view method, std::string_view route, const std::optional<RequestBody>& body,
              const RequestHeaders& headers, const RecordShape& written, const ReplyPrinter& print,
              contracts::Redaction shown);

    // A failed reply through Fail; a success as records (json, yaml) or through the printer.
    int Print(const ApiResponse& reply, const ReplyPrinter& print, contracts::Redaction shown);
    // The same for the reply of a write: after a 2xx, a body that does not read is the unreadable
    // reply that says the change was applied (exit 6), never a bare failure.
    int PrintWritten(const ApiResponse& reply, const ReplyPrinter& print, contracts::Redaction shown);
    // The same for the answer of a write of one record, which must be that record (`written`,
    // Written::Answering): another record's answer prints nothing, and says the change was applied.
    int PrintWritten(const ApiResponse& reply, const RecordShape& written, const ReplyPrinter& print,
                     contracts::Redaction shown);
    // With json or yaml the body as the hub sent it but through `shown`, the redaction of the record
    // it is (nothing for an empty one), and 0; in the table format the printer's code, once the body
    // has read through `shown` as json and yaml read it (json::JsonError where it doesn't).
    int Print(std::string_view body, const BodyPrinter& print, contracts::Redaction shown);
    int Fail(const ApiResponse& reply);
    // The reply's error, with the hint about a read's time window for commands that take --since.
    CliError Failure(const ApiResponse& reply) const;
};

}  // namespace duvran::cli
