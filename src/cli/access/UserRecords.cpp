/*
 * Turns user documents, pages and creation replies into JSON or YAML, redacting each by the
 * contract type that matches its shape. The format check comes first in the printing functions, so
 * in table format they return without parsing.
 */
#include "cli/access/UserRecords.h"

#include "cli/client/Pages.h"
#include "cli/output/Records.h"
#include "cli/session/Session.h"
#include "contracts/api/Page.h"
#include "contracts/api/Passwords.h"
#include "contracts/json/Redaction.h"
#include "platform/json/Parser.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

template <class Shape>
json::Value Redacted(std::string_view text) {
    // A text that isn't JSON throws here, before output is written.
    json::Value value = json::Parse(text);
    contracts::RedactAs<Shape>(value);
    return value;
}

bool Printed(const Session& call) {
    return call.Invocation.Format != OutputFormat::Table;
}

void Write(const Session& call, const json::Value& value) {
    Records::Write(call.Shell.Out, value, call.Invocation.Format);
}

}  // namespace

json::Value UserRecords::Shown(std::string_view document) {
    return Redacted<contracts::UserRow>(document);
}

void UserRecords::Print(const Session& call, std::string_view document) {
    // The blank test precedes the parse, because an empty body is not a JSON value.
    if (!Printed(call) || text::Trim(document).empty()) return;
    Write(call, Shown(document));
}

void UserRecords::PrintPage(const Session& call, std::span<const contracts::UserRow> rows) {
    if (!Printed(call)) return;
    // The rows sit inside a page, so redaction needs the page's shape.
    Write(call, Redacted<contracts::Page<contracts::UserRow>>(Pages::Body(rows)));
}

void UserRecords::PrintCreated(const Session& call, std::string_view document,
                               std::string_view passwordReset) {
    if (!Printed(call)) return;
    // Each part carries its own redactor, since the two documents differ in shape.
    Records::WriteParts(call.Shell.Out, call.Invocation.Format,
                        {{"user", document, contracts::RedactAs<contracts::UserRow>},
                         {"passwordReset", passwordReset, contracts::RedactAs<contracts::PasswordResetLink>}});
}

}  // namespace duvran::cli
