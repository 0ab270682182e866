/*
 * Turns what the user typed into one trace id and prints that trace as its steps. Show first tries
 * the text as a trace id or traceparent value, which needs no call to the hub. Any other text that
 * isn't empty is taken as a message id, and TraceOfMessage asks the hub for a trace that names it.
 * Both ways end in the same read by trace id. A refusal comes back through an out parameter, so
 * that Show alone turns it into the exit code.
 */
#include "cli/telemetry/TraceLookup.h"

#include "cli/client/RecordShape.h"
#include "cli/client/Routes.h"
#include "cli/kit/Arguments.h"
#include "cli/session/Session.h"
#include "cli/telemetry/Waterfall.h"
#include "cli/views/Figures.h"
#include "cli/views/StoreRetentions.h"
#include "contracts/api/Traces.h"
#include "platform/text/Utf8.h"
#include "platform/time/Clock.h"

namespace duvran::cli {

namespace {

// True for an empty text too, so TraceIdOf checks the length before it relies on this.
bool IsHex(std::string_view text) {
    for (char c : text) {
        if (!text::IsAsciiDigit(c) && !((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// "traceparent" and a colon, with white space before and after the colon, taken off the front.
std::string_view WithoutHeaderName(std::string_view text) {
    constexpr std::string_view kName = "traceparent";
    if (text.size() < kName.size() || !text::EqualsIgnoreCase(text.substr(0, kName.size()), kName))
        return text;
    std::size_t at = kName.size();
    const auto skipSpace = [&text, &at] {
        while (at < text.size()) {
            std::size_t next = at;
            if (!text::IsWhiteSpace(text::NextCodePoint(text, next))) break;
            at = next;
        }
    };
    skipSpace();
    // Without the colon the word is no header name, and the whole text goes back unchanged.
    if (at >= text.size() || text[at] != ':') return text;
    ++at;
    skipSpace();
    return text.substr(at);
}

}  // namespace

std::optional<std::string> TraceLookup::TraceIdOf(std::string_view text) {
    if (text.size() == 32 && IsHex(text)) return text::AsciiLower(text);
    // version "-" trace id "-" parent id "-" flags, each of hexadecimal digits.
    const std::string_view value = WithoutHeaderName(text);
    // The parts add up to 55 characters, with dashes at 2, 35 and 52. The fixed length keeps every
    // substr below in range, and a value with more after the flags is refused.
    if (value.size() != 2 + 1 + 32 + 1 + 16 + 1 + 2 || value[2] != '-' || value[35] != '-' ||
        value[52] != '-') {
        return std::nullopt;
    }
    if (!IsHex(value.substr(0, 2)) || !IsHex(value.substr(3, 32)) || !IsHex(value.substr(36, 16)) ||
        !IsHex(value.substr(53, 2))) {
        return std::nullopt;
    }
    return text::AsciiLower(value.substr(3, 32));
}

bool TraceLookup::TraceOfMessage(Session& session, std::string_view messageId, std::string& traceId,
                                 std::optional<CliError>& refusal) {
    const contracts::TelemetryRetention retention = StoreRetentions::Read(session);
    // With no stated retention the window goes back zero ticks from now.
    const Moment from = Earlier(session.Shell.Clock.Now(), retention.traces.value_or(Ticks{}));
    const std::vector<QueryPair> query{
        {"exchangeId", std::string(messageId)}, {"limit", "1"}, {"from", Arguments::Moment(from)}};
    const ApiResponse reply =
        session.HubClient.Get(Routes::WithQuery("api/v1/traces", query), session.Shell.Stop());
    if (!reply.Ok()) {
        refusal = session.Failure(reply);
        return false;
    }
    const auto page = DuvranClient::Read<contracts::TracePage>(reply.Body);
    // The list, its first entry and that entry's id may each be missing in the reply; any such gap
    // counts as no trace found.
    if (page.items && !page.items->empty() && page.items->front() && page.items->front()->traceId) {
        traceId = *page.items->front()->traceId;
        return true;
    }
    std::string message = "No trace found for message '" + std::string(messageId) + "'.";
    if (page.retention != Ticks::zero()) message += " Traces are kept up to " + Figures::Kept(page.retention) + ".";
    refusal = CliError(ExitCodes::kNotFound, std::move(message));
    return false;
}

int TraceLookup::Show(Session& session, std::string_view text) {
    const std::string_view trimmed = text::Trim(text);
    std::string traceId;
    // The id form wins: a message id that happens to be 32 hexadecimal digits is looked up as a
    // trace id.
    if (auto id = TraceIdOf(trimmed)) {
        traceId = std::move(*id);
    } else if (trimmed.empty()) {
        return session.Shell.Fail(
            CliError(ExitCodes::kUsage, "A trace id, traceparent header or message id is required."));
    } else {
        std::optional<CliError> refusal;
        // TraceOfMessage sets the refusal on each path that gives false, so it can be dereferenced
        // here.
        if (!TraceOfMessage(session, trimmed, traceId, refusal)) return session.Shell.Fail(*refusal);
    }
    // The trace asked for is the one the hub keys by its id: an answer that says another id is
    // another trace's, and nothing of it is printed.
    return session.Read(
        Routes::Trace(traceId), RecordShape::Keyed<contracts::TraceSpans>({.traceId = traceId}),
        [&session](std::string_view body) {
            Waterfall::Write(session.Shell, DuvranClient::Read<contracts::TraceSpans>(body));
            return ExitCodes::kSuccess;
        },
        contracts::RedactAs<contracts::TraceSpans>);
}

}  // namespace duvran::cli
