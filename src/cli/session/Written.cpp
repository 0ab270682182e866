/*
 * Turns the outcome of writes to the hub into what the user sees: a line in the table format, a
 * record in json or yaml, and an exit code. Compose and RecordText build the texts, while ReadAs,
 * Answering and Holding check a reply and throw json::JsonError when it doesn't fit.
 * WriteEnd::Took catches that exception and counts it, so the checks have to run inside the
 * printer given to Took. Each Answered is a single write passed through Took and End. A command of
 * several writes calls Took for each reply and End once, last, because End merges the counts, the
 * failure and the unsent rest into one result.
 */
#include "cli/session/Written.h"

#include <algorithm>
#include <vector>

#include "cli/base/Cancellation.h"
#include "cli/base/Shell.h"
#include "cli/base/TerminalText.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/RecordShape.h"
#include "cli/output/Cells.h"
#include "cli/output/JsonRows.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "platform/json/JsonError.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Keeps the member in the record as null when there is no text, so a reader of the record finds
// kind, name and outcome in every one.
json::Value TextOrNull(std::optional<std::string_view> text) {
    return text ? json::Value::String(std::string(*text)) : json::Value::Null();
}

void SetWhenNotEmpty(json::Value::Object& record, std::string name, const std::optional<std::string>& value) {
    if (value && !value->empty()) record.Append(std::move(name), json::Value::String(*value));
}

// Decimal digits only, fitting an unsigned 64-bit number.
std::optional<std::string> WholeRevision(const std::optional<std::string>& tag) {
    // A tag that fails a check here gives none, and RecordText then leaves the revision out
    // instead of writing it as text.
    if (!tag || tag->empty()) return std::nullopt;
    std::string revision = Cells::Revision(*tag);
    if (revision.empty() || revision.size() > 20) return std::nullopt;
    for (char c : revision) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Both texts have 20 digits here, so comparing them as text orders them as numbers:
    // 18446744073709551615 passes and 18446744073709551616 doesn't. Any number of 19 digits or
    // fewer fits without this check.
    if (revision.size() == 20 && revision > "18446744073709551615") return std::nullopt;
    return revision;
}

}  // namespace

WrittenAddress WrittenAddress::Of(const json::Value* answer) {
    // The names are read in any case, as replies are bound.
    using contracts::RecordName;
    // Stands in for a missing answer, so that the reads below need no null check of their own.
    static const json::Value kNone;
    const json::Value& record = answer != nullptr ? *answer : kNone;
    WrittenAddress address;
    address.Name = RecordShape::MemberText(record, RecordName::name);
    address.Project = RecordShape::MemberText(record, RecordName::project);
    address.Environment = RecordShape::MemberText(record, RecordName::environment);
    address.Integration = RecordShape::MemberText(record, RecordName::integration);
    address.Api = RecordShape::MemberText(record, RecordName::api);
    address.Version = RecordShape::MemberText(record, RecordName::version);
    return address;
}

void Written::Line(const Session& session, std::optional<std::string_view> kind, std::string_view name,
                   std::string_view verb, Details details) {
    // Visible is applied to the whole composed line, so kind, name, verb and details all pass
    // through it.
    session.Lines().WriteLine(TerminalText::Visible(Compose(kind, name, verb, details)));
}

std::string Written::Compose(std::optional<std::string_view> kind, std::string_view name,
                             std::string_view verb, Details details) {
    // For example, kind "api", name "orders", verb "updated" and the details "revision 7" and none
    // give "api orders updated (revision 7)".
    std::string line(kind.value_or(""));
    if (!name.empty()) line.append(" ").append(name);
    line.append(" ").append(verb);
    return line + DetailsOf(details);
}

std::string Written::DetailsOf(Details details) {
    // The views point into the caller's details, which outlive this call. The separator depends on
    // all the kept details, so they are gathered before any is joined: "a, b", "" and "c" give "
    // (a, b; c)".
    std::vector<std::string_view> kept;
    bool comma = false;
    for (const auto& detail : details) {
        if (!detail || detail->empty()) continue;
        kept.push_back(*detail);
        comma = comma || detail->find(',') != std::string::npos;
    }
    if (kept.empty()) return {};
    std::string joined = " (";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) joined += comma ? "; " : ", ";
        joined += kept[i];
    }
    return joined + ")";
}

std::optional<std::string> Written::Revision(std::optional<std::string_view> tag) {
    if (!tag || tag->empty()) return std::nullopt;
    return "revision " + Cells::Revision(tag);
}

std::optional<std::string> Written::Version(std::optional<std::string_view> version) {
    if (!version || version->empty()) return std::nullopt;
    if (*version == "latest") return std::string("follows latest");
    return "version " + std::string(*version);
}

void Written::ReadAs(std::string_view body, contracts::Redaction shown) {
    if (text::Trim(body).empty()) return;
    // The parsed value is dropped at the end. The reading is done for its exception, which has to
    // come before anything is printed.
    json::Value read = json::Parse(body);
    shown(read);
}

int Written::Answered(const Session& session, const std::function<void()>& print) {
    WriteEnd end(session);
    end.Took(print);
    return end.End();
}

int Written::Answered(const Session& session, const ApiResponse& reply, contracts::Redaction shown,
                      const std::function<void()>& print) {
    WriteEnd end(session);
    // The order matters: the reply is read first, so an answer that doesn't read throws before the
    // line or the record is written. A refused reply never reaches this printer.
    end.Took(reply, [&] {
        ReadAs(reply.Body, shown);
        if (print) print();
        Record(session, reply, shown);
    });
    return end.End();
}

int Written::Answered(const Session& session, const ApiResponse& reply, const RecordShape& written,
                      contracts::Redaction shown, const std::function<void()>& print) {
    // The check runs after ReadAs and ahead of the caller's lines, inside the printer, so its
    // exception is counted by Took and neither lines nor record come out.
    return Answered(session, reply, shown, [&] {
        Answering(written, reply.Body);
        if (print) print();
    });
}

void Written::Answering(const RecordShape& written, std::string_view body) {
    if (text::Trim(body).empty()) return;
    // What another record's answer holds is never printed as this one's, in any format.
    if (!written.WithoutSpec().AsAnswer().Read(body)) Unreadable("isn't the record written");
}

void Written::Unreadable(std::string_view what) {
    throw json::JsonError("The reply " + std::string(what) + ".", json::JsonError::PathInMessage::Omitted);
}

json::Value Written::Holding(std::string_view body, std::initializer_list<std::string_view> members) {
    json::Value root = json::Parse(body);
    if (!root.IsObject()) Unreadable("isn't an object");
    for (const std::string_view member : members) {
        bool held = false;
        for (const auto& [name, value] : root.AsObject()) {
            // A member that is null counts as left out: asked for "items", {"Items": []} passes
            // and {"items": null} throws.
            if (text::EqualsIgnoreCase(name.View(), member) && !value.IsNull()) {
                held = true;
                break;
            }
        }
        if (!held) Unreadable("leaves out \"" + std::string(member) + "\"");
    }
    return root;
}

// A failed reply isn't counted in taken_, and the false result tells the caller to send nothing
// more. The status also steers LeftFrom: after a 409 at write 2 it gives 2, after a reply with a
// status below 300 it gives 3.
bool WriteEnd::Took(const ApiResponse& reply, const std::function<void()>& print) {
    if (!reply.Ok()) {
        // An answer outside 2xx is the hub's refusal; no status, or a 2xx that doesn't read, is a
        // write that may have been made.
        refused_ = reply.Status >= 300;
        Fail(session_.Failure(reply));
        return false;
    }
    return Took(print);
}

bool WriteEnd::Took(const ApiResponse& reply, const std::function<void()>& print,
                    const std::function<void()>& sent) {
    return Took(reply, [&] {
        try {
            print();
        } catch (const json::JsonError&) {
            // Reached only for an accepted write, since a refused reply never runs this printer.
            // The exception must go on after this call, or the inner Took would not count the
            // reply as unread.
            sent();
            throw;
        }
    });
}

bool WriteEnd::Took(const std::function<void()>& print) {
    // Counted before printing, because the write has taken effect even when its answer can't be
    // read. A later Fail and End rely on that count.
    ++taken_;
    try {
        print();
    } catch (const json::JsonError&) {
        // Only json::JsonError is absorbed; any other exception leaves Took. The result is still
        // true, so a loop over several writes goes on.
        ++unread_;
    }
    return true;
}

// A later failure replaces an earlier one. The count is read at this moment, so the writes that
// took must have gone through Took before this is called.
void WriteEnd::Fail(CliError error) {
    failure_ = std::move(error);
    // After a write that took, the failure that ends the run is no bare one: it says the change was
    // applied, before what was left.
    if (taken_ > 0) failure_ = ApiFailure::Applied(std::move(*failure_));
}

void WriteEnd::Left(std::string unsent, Fix rest) {
    Left(std::move(unsent), std::vector<Fix>{std::move(rest)});
}

void WriteEnd::Left(std::string unsent, std::vector<Fix> rest) {
    // Only stored here: End adds it to an error, and it stays unsaid when the command ends without
    // one.
    left_.emplace_back(std::move(unsent), std::move(rest));
}

void WriteEnd::Pending(std::vector<std::string> lines, std::vector<Fix> rest) {
    session_.Shell.StopLeaves(std::move(lines), std::move(rest));
}

int WriteEnd::End(int code) {
    // The command ends here and says how: what it named a stop would leave is no longer left.
    if (taken_ > 0) session_.Shell.StopLeaves({}, {});
    // A kept failure goes before unread replies, and `code` is returned only when there is
    // neither. With three writes taken and the second unread, the result is the unreadable reply.
    std::optional<CliError> error = failure_;
    if (!error && unread_ > 0) error = ApiFailure::UnreadableAfterWrite(session_.Shell.Writes);
    if (!error) return code;
    // Appended after what the error already holds, in the order of the Left calls. The texts and
    // fixes are moved out, so a second End would not have them.
    for (auto& [unsent, rest] : left_) {
        if (!error->Extra) error->Extra.emplace();
        error->Extra->push_back(std::move(unsent));
        if (!error->Fixes) error->Fixes.emplace();
        for (Fix& fix : rest) error->Fixes->push_back(std::move(fix));
    }
    return session_.Shell.Fail(*error);
}

void Written::Record(const Session& session, const ApiResponse& reply, contracts::Redaction shown) {
    // The table format has its result line instead, and an empty body holds no record to write.
    if (session.Invocation.Format == OutputFormat::Table || text::Trim(reply.Body).empty()) return;
    Records::Write(session.Shell.Out, reply.Body, session.Invocation.Format, shown);
}

void Written::Record(const Session& session, std::optional<std::string_view> kind,
                     const WrittenAddress& address, std::optional<std::string_view> outcome,
                     const ApiResponse* reply) {
    if (session.Invocation.Format == OutputFormat::Table) return;
    Records::WriteComposed(session.Shell.Out, RecordText(kind, address, outcome, reply),
                           session.Invocation.Format);
}

std::string Written::RecordText(std::optional<std::string_view> kind, const WrittenAddress& address,
                                std::optional<std::string_view> outcome, const ApiResponse* reply) {
    json::Value::Object record;
    // Kind, name and outcome are written even when null, the other address members only when they
    // hold text. Kind "key", name "ci", project "shop" and outcome "deleted" without a reply give
    // {"kind":"key","name":"ci","project":"shop","outcome":"deleted"}.
    record.Append("kind", TextOrNull(kind));
    record.Append("name", TextOrNull(address.Name));
    SetWhenNotEmpty(record, "project", address.Project);
    SetWhenNotEmpty(record, "environment", address.Environment);
    SetWhenNotEmpty(record, "type", address.Type);
    SetWhenNotEmpty(record, "integration", address.Integration);
    SetWhenNotEmpty(record, "api", address.Api);
    SetWhenNotEmpty(record, "version", address.Version);
    record.Append("outcome", TextOrNull(outcome));
    if (reply != nullptr) {
        // The digits are passed on as text, and WholeRevision has already held them to the
        // unsigned 64-bit range.
        if (auto revision = WholeRevision(reply->Revision))
            record.Append("revision", json::Value::Number(*revision));
        // A body that yields no single record just leaves out id and uid; the rest of the record
        // stands, since it is made of what the caller passed.
        if (const auto answer = JsonRows::One(reply->Body)) {
            SetWhenNotEmpty(record, "id", RecordShape::MemberText(*answer, contracts::RecordName::id));
            if (outcome == "deleted")
                SetWhenNotEmpty(record, "uid", RecordShape::MemberText(*answer, contracts::RecordName::uid));
        }
    }
    return Records::Compact(json::Value(std::move(record)));
}

}  // namespace duvran::cli
