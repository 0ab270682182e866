/*
 * Reads a record together with its revision, so that a later write can be made conditional on it.
 * The Read, Of, FromBody and Row factories end in one of three states: a document, a refusal, or
 * neither, when the record is absent and the caller allowed that. Put runs the whole cycle of
 * read, change and conditional write on top of them.
 */
#include "cli/client/HttpStatus.h"
#include "cli/kit/StoredRecord.h"

#include <stdexcept>
#include <utility>

#include "cli/client/ApiFailure.h"
#include "cli/client/DuvranClient.h"
#include "cli/session/Session.h"
#include "platform/json/Writer.h"

namespace duvran::cli {

// The one definition of the key a precondition is made with: only this reader holds one.
class Precondition::Key {};

namespace {

constexpr int kForbidden = 403;

const Precondition::Key kKey{};

// No tag, or an empty one, gives no precondition rather than one with nothing in it.
std::optional<Precondition> Made(const std::optional<std::string>& tag) {
    if (!tag || tag->empty()) return std::nullopt;
    return Precondition(kKey, *tag);
}

bool Allowed(StoredRecord::Absent absent, int status) {
    switch (absent) {
        case StoredRecord::Absent::Refuses:
            return false;
        case StoredRecord::Absent::NotFound:
            return status == HttpStatus::kNotFound;
        case StoredRecord::Absent::NotFoundOrForbidden:
            return status == HttpStatus::kNotFound || status == kForbidden;
    }
    return false;
}

// A static, so that Spec can hand out a reference that outlives the call.
const json::Value& EmptyObject() {
    static const json::Value empty{json::Value::Object{}};
    return empty;
}

}  // namespace

// A body that doesn't fit the shape becomes a refusal marked unexpected_, which sets it apart from
// a request the hub turned down.
StoredRecord StoredRecord::FromBody(std::string body, const std::optional<std::string>& revision,
                                    const RecordShape& shape) {
    StoredRecord stored;
    stored.document_ = shape.Read(body);
    if (!stored.document_) {
        stored.refusal_ = ApiFailure::UnreadableReply();
        stored.unexpected_ = true;
        return stored;
    }
    stored.body_ = std::move(body);
    stored.revision_ = Made(revision);
    return stored;
}

StoredRecord StoredRecord::Read(Session& call, std::string_view route, const RecordShape& shape,
                                Absent absent) {
    return Of(call, call.HubClient.Get(route, call.Shell.Stop()), shape, absent);
}

// Words a refused reply through the session; the rest goes to the overload without one, which then
// meets only successes and allowed absences.
StoredRecord StoredRecord::Of(Session& call, const ApiResponse& reply, const RecordShape& shape,
                              Absent absent) {
    if (!reply.Ok() && !Allowed(absent, reply.Status)) {
        StoredRecord refused;
        refused.refusal_ = call.Failure(reply);
        return refused;
    }
    return Of(reply, shape, absent);
}

StoredRecord StoredRecord::Of(const ApiResponse& reply, const RecordShape& shape, Absent absent) {
    if (reply.Ok()) return FromBody(reply.Body, reply.Revision, shape);
    StoredRecord stored;
    if (!Allowed(absent, reply.Status)) stored.refusal_ = reply.Error.value_or(ApiFailure::UnreadableReply());
    return stored;
}

// Takes a row already parsed from a list. No revision is set, so a write based on it has no
// precondition from here.
StoredRecord StoredRecord::Row(json::Value row, const RecordShape& shape) {
    StoredRecord stored;
    if (!shape.Holds(row)) {
        stored.refusal_ = ApiFailure::UnreadableReply();
        stored.unexpected_ = true;
        return stored;
    }
    // The text is written out before the row is moved into document_.
    stored.body_ = json::Write(row);
    stored.document_ = std::move(row);
    return stored;
}

// Throws for a refusal and for an allowed absence alike, so callers must first know that a record
// was found.
const json::Value& StoredRecord::Document() const {
    if (!document_) throw std::logic_error("no stored record was read");
    return *document_;
}

const json::Value& StoredRecord::Spec() const {
    const json::Value* spec = Document().AsObject().Find("spec");
    return spec != nullptr && spec->IsObject() ? *spec : EmptyObject();
}

RequestHeaders StoredRecord::Headers(const Session& call) const {
    return call.Headers(revision_);
}

RequestHeaders StoredRecord::PublishHeaders(const Session& call) const {
    return call.PublishHeaders(revision_);
}

// bodyOf can run twice, so it must build its body from the record it is given each time. Where
// absence is allowed, that record may have no document, and Document and Spec throw on it. A
// refusal it returns ends the write before anything is sent.
ApiResponse StoredRecord::Put(Session& call, std::string_view route, const RecordShape& shape, Absent absent,
                              const BodyOf& bodyOf) {
    if (!bodyOf) throw std::invalid_argument("bodyOf");
    const ApiResponse read = call.HubClient.Get(route, call.Shell.Stop());
    if (!read.Ok() && !Allowed(absent, read.Status)) return read;
    StoredRecord stored = Of(read, shape, absent);
    if (stored.Refusal()) return ApiResponse::Failed(*stored.Refusal());
    auto body = bodyOf(stored);
    if (auto* refusal = std::get_if<CliError>(&body)) return ApiResponse::Failed(std::move(*refusal));
    ApiResponse reply =
        call.HubClient.Send("PUT", route, DuvranClient::Json(std::get<std::string>(std::move(body))),
                            stored.Headers(call), call.Shell.Stop());
    // Say the read gave revision A and the write meets a conflict carrying revision B: the body is
    // built anew from B's record and sent under B. A conflict without a revision goes back to the
    // caller as it is.
    if (reply.Status != HttpStatus::kConflict || !reply.Revision) return reply;
    // The hub answers a changed revision with the record as it is now: only that record, read as
    // the first one was, is written over, once. A refusal in its place is the conflict itself.
    StoredRecord now = FromBody(reply.Body, reply.Revision, shape);
    if (!now.Found()) return reply;
    auto again = bodyOf(now);
    if (auto* refusal = std::get_if<CliError>(&again)) return ApiResponse::Failed(std::move(*refusal));
    // The outcome is returned whatever it is, so a second conflict is the caller's to handle.
    return call.HubClient.Send("PUT", route, DuvranClient::Json(std::get<std::string>(std::move(again))),
                               now.Headers(call), call.Shell.Stop());
}

std::optional<Precondition> StoredRecord::Planned(const ApiResponse& plan) {
    return Made(plan.Revision);
}

}  // namespace duvran::cli
