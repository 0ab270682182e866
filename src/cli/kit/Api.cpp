/*
 * Carries out the list, read, put, create and delete steps of commands on top of Session, with the
 * route, record shape and wording supplied by the caller and an exit code returned. Put leaves
 * both sending and printing to Session, while Create sends first, so that it can recognise a name
 * clash before the reply is printed. Successful writes are reported through Written, and Delete
 * also hands it the record as read beforehand.
 */
#include "cli/client/HttpStatus.h"
#include "cli/kit/Api.h"

#include <stdexcept>
#include <utility>

#include "cli/client/DuvranClient.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Table.h"
#include "cli/session/Session.h"

namespace duvran::cli {

namespace {

constexpr int kCreated = 201;

// The revision goes after the caller's own details, and its entry is added even when the reply
// carried none.
std::vector<std::optional<std::string>> WithRevision(const std::vector<std::string>& details,
                                                     const std::optional<std::string>& revision) {
    std::vector<std::optional<std::string>> shown(details.begin(), details.end());
    shown.push_back(Written::Revision(revision));
    return shown;
}

}  // namespace

int Api::List(Session& call, std::string_view route, std::vector<std::string> columns, const RowOf& row,
              std::string emptyText, contracts::Redaction shown) {
    // An empty callback is a mistake of the calling code, so it is thrown before any request is
    // sent.
    if (!row) throw std::invalid_argument("row");
    // The table keeps each row's cells, not its JSON.
    Table table(std::move(columns));
    table.Empty = std::move(emptyText);
    // The listing goes on past a row that is no object, and says so.
    return call.ReadRows(route,
                         {[&](json::Value& item) {
                              // A row function that returns none leaves its item out of the table
                              // without a word.
                              if (auto cells = row(item)) table.Add(std::move(*cells));
                          },
                          [&] {
                              // Writing is kept out of the row callback because the table needs
                              // its rows before it can be printed.
                              table.Write(call.Shell.Out, call.Shell.Error, call.Invocation.NoHeaders,
                                          call.Invocation.Quiet);
                              return ExitCodes::kSuccess;
                          }},
                         shown, Session::NonObjectRows::LeftOut);
}

int Api::Read(Session& call, std::string_view route, const RecordShape& shape, const PrintOf& print,
              contracts::Redaction shown) {
    if (!print) throw std::invalid_argument("print");
    return call.Read(
        route, shape,
        [&print](std::string_view body) {
            print(JsonRows::Document(body));
            return ExitCodes::kSuccess;
        },
        shown);
}

int Api::Put(Session& call, std::string_view route, const RecordShape& written, std::string body,
             contracts::Redaction shown, std::string_view kind, std::string_view name,
             std::optional<Precondition> revision, const std::vector<std::string>& details) {
    // The caller's revision goes out with the request headers, while the one printed comes from
    // the reply.
    return call.Write(
        "PUT", route, DuvranClient::Json(std::move(body)), call.Headers(std::move(revision)), written,
        [&](const ApiResponse& reply) {
            // Status 201 means that the PUT made a new record; any other status that reaches this
            // callback is told as an update.
            Written::Line(call, kind, name, reply.Status == kCreated ? "created" : "updated",
                          WithRevision(details, reply.Revision));
            return ExitCodes::kSuccess;
        },
        shown);
}

int Api::Create(Session& call, std::string_view route, const RecordShape& written, std::string body,
                contracts::Redaction shown, std::string_view kind, std::string_view name,
                const std::vector<std::string>& details, const CliError& existsRefusal) {
    // No precondition is sent: a name already in use is recognised from the reply, not from a read
    // beforehand.
    const ApiResponse reply = Send(call, route, std::move(body), std::nullopt);
    if (NameExists(reply, name)) return call.Shell.Fail(existsRefusal);
    // Whatever isn't a name clash, other failures included, is left to PrintWritten.
    return call.PrintWritten(
        reply, written,
        [&](const ApiResponse& created) {
            Written::Line(call, kind, name, "created", WithRevision(details, created.Revision));
            return ExitCodes::kSuccess;
        },
        shown);
}

// A 409 counts as a name clash when its body is a document of that name rather than a refusal with
// a code. For the name a, a body {"name":"a"} gives true; a coded refusal or a document named b
// gives false.
bool Api::NameExists(const ApiResponse& reply, std::string_view name) {
    if (reply.Status != HttpStatus::kConflict) return false;
    if (auto refusal = DuvranClient::Refusal(reply.Body); refusal && refusal->code) return false;
    const auto document = JsonRows::One(reply.Body);
    return document && JsonRows::OptionalText(*document, "name") == name;
}

// This form puts the usual wording before the command; the other takes a whole Fix, for callers
// that need different words.
CliError Api::ExistsRefusal(std::string_view what, std::string command) {
    return ExistsRefusal(what, Fix{"To change it instead, run:", std::move(command)});
}

CliError Api::ExistsRefusal(std::string_view what, Fix fix) {
    return CliError(ExitCodes::kConflict, std::string(what) + " already exists.",
                    std::vector<std::string>{"Choose another name."}, std::vector<Fix>{std::move(fix)});
}

ApiResponse Api::Send(Session& call, std::string_view route, std::string body,
                      std::optional<Precondition> revision) {
    return call.HubClient.Send("PUT", route, DuvranClient::Json(std::move(body)),
                               call.Headers(std::move(revision)), call.Shell.Stop());
}

int Api::Delete(Session& call, std::string_view route, std::string_view kind, std::string_view name,
                const WrittenAddress& address, const RecordShape& deleted, std::optional<Precondition> revision,
                std::string_view verb) {
    // This read has to come before the DELETE, since the record can't be fetched once it is gone.
    const auto before = call.ReadBeforeDelete(route, deleted);
    const ApiResponse reply = call.HubClient.Send("DELETE", route, std::nullopt,
                                                  call.Headers(std::move(revision)), call.Shell.Stop());
    // A failure ends here, so neither the line nor the record is written for a refused deletion.
    if (!reply.Ok()) return call.Fail(reply);
    Written::Line(call, kind, name, verb);
    // A failed read beforehand doesn't stop the deletion: Record then gets null in place of the
    // old reply. It is told "deleted" even when the caller chose another verb for the printed
    // line.
    Written::Record(call, kind, address, "deleted", before && before->Ok() ? &*before : nullptr);
    return ExitCodes::kSuccess;
}

}  // namespace duvran::cli
