// The one reader of the stored record a write changes. Every read-modify-write starts here: a whole
// PUT over the revision read, a PATCH or a body built from the stored document, a forecast or a
// question computed from it, and the retry after a changed revision.
//
// A reply is the record only when it has the record's shape (cli/client/RecordShape.h): a JSON
// object that holds the kind's spec as an object (a "spec" of null is none), and that names the
// record the user typed wherever it names one (id, name, project, environment, seq...). Anything
// else stops the command before a write is sent: Refusal() is "Unexpected reply from the server."
// (exit 6), or the read's own failure when the hub refused it.
//
// The revision of a record read here is the only way to a write's precondition ("If-Match"): a
// Precondition is made in this reader's file and nowhere else (StoredRecordTest checks it), so a
// write guarded by a revision always starts from the record that revision came with.
//
// How a write uses it:
//   const StoredRecord stored = StoredRecord::Read(call, route, RecordShape::Of("role", {.id = name}));
//   if (stored.Refusal()) return call.Shell.Fail(*stored.Refusal());
//   ... build the body from stored.Spec() (as JSON) or stored.As<Document<T>>() (through the
//       binding): either way a stored null inside a list or map stays null where it stood ...
//   call.HubClient.Send("PUT", route, body, stored.Headers(call), ...);
// A whole PUT that may create what isn't there, and writes over a changed revision once, is Put.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/base/CliError.h"
#include "cli/client/ApiResponse.h"
#include "cli/client/RecordShape.h"
#include "cli/client/RequestHeaders.h"
#include "contracts/json/DuvranJson.h"
#include "platform/json/Parser.h"
#include "platform/json/Value.h"

namespace duvran::cli {

class Session;

class StoredRecord {
  public:
    // What a read the hub refuses stands for: the refusal that ends the command, or, for the writes
    // that create what isn't there, no record (a 404; also a 403, for a key that may write a value
    // without reading it).
    enum class Absent { Refuses, NotFound, NotFoundOrForbidden };

    // GET the route and read its reply as the record of that shape.
    static StoredRecord Read(Session& call, std::string_view route, const RecordShape& shape,
                             Absent absent = Absent::Refuses);
    // The same from a reply already read. A failed reply is the read's refusal (or no record, as
    // `absent` allows), worded as the session words failures.
    static StoredRecord Of(Session& call, const ApiResponse& reply, const RecordShape& shape,
                           Absent absent = Absent::Refuses);
    // The same without a session: a failed reply keeps the client's words for it.
    static StoredRecord Of(const ApiResponse& reply, const RecordShape& shape,
                           Absent absent = Absent::Refuses);
    // A row of a list read for a write: the record when it has the shape, else the unexpected
    // reply. A row carries no revision.
    static StoredRecord Row(json::Value row, const RecordShape& shape);
    // The same for a row already read through the binding (whatever it left out stays out).
    template <class T>
    static StoredRecord Row(const T& row, const RecordShape& shape) {
        return Row(json::Parse(contracts::DuvranJson::Write(row, contracts::DuvranJson::Lenient)), shape);
    }

    // The record was read and has its shape.
    bool Found() const { return document_.has_value(); }
    // The hub has no such record, and the read allowed that.
    bool Missing() const { return !document_ && !refusal_; }
    // Why the command stops: the read's failure, or the unexpected reply when the reply isn't the
    // record. None when found or missing.
    const std::optional<CliError>& Refusal() const { return refusal_; }
    // The reply came, and wasn't the record (as against a read the hub refused).
    bool Unexpected() const { return unexpected_; }

    // The whole stored object and its "spec" (an empty object for a flat record). Only when Found
    // (std::logic_error otherwise).
    const json::Value& Document() const;
    const json::Value& Spec() const;
    // The reply's text as the hub sent it, so that a typed read keeps each value's exact text.
    const std::string& Body() const { return body_; }
    // The record read leniently through the binding; a body that doesn't bind throws
    // json::JsonError (the unreadable reply). Only when Found.
    template <class T>
    T As() const {
        Document();
        return contracts::DuvranJson::Read<T>(std::string_view(body_), contracts::DuvranJson::Lenient);
    }

    // The precondition of a write over this record: its revision; none when it is missing, came
    // from a list, or the reply carried no entity tag.
    const std::optional<Precondition>& Revision() const { return revision_; }
    // The session's headers of a write (reason; with the origin for Publish) and this revision.
    RequestHeaders Headers(const Session& call) const;
    RequestHeaders PublishHeaders(const Session& call) const;

    // A body made from the stored record (none when missing), or the refusal to send anything.
    using BodyOf = std::function<std::variant<std::string, CliError>(const StoredRecord& stored)>;
    // Reads the route, makes the body from what it read and PUTs it over the revision read. A 409
    // whose body reads as the same record (the hub sends the record as it is now) makes the body
    // again from that record and sends it once more over its revision; any other 409 is the result,
    // the changed revision as the hub worded it. Gives the final reply, printed by the caller: a
    // refused read is the read's own reply; a reply that isn't the record, or a refused body, a
    // failed reply without a status.
    static ApiResponse Put(Session& call, std::string_view route, const RecordShape& shape, Absent absent,
                           const BodyOf& bodyOf);

    // The precondition of a delete over the revision its dry run planned (the plan's entity tag),
    // for the deletes whose plan the user saw before the question; none without one.
    static std::optional<Precondition> Planned(const ApiResponse& plan);

  private:
    StoredRecord() = default;
    static StoredRecord FromBody(std::string body, const std::optional<std::string>& revision,
                                 const RecordShape& shape);

    std::optional<json::Value> document_;
    std::string body_;
    std::optional<Precondition> revision_;
    std::optional<CliError> refusal_;
    bool unexpected_ = false;
};

}  // namespace duvran::cli
