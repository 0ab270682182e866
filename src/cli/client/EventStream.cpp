/*
 * Turns the lines of an open HTTP reply into events and hands them to a callback.
 * EventStream::Read pulls one line at a time, repairs its UTF-8 and feeds it to a ServerSentEvents
 * parser, which gathers fields until an empty line makes Dispatch call onEvent. The callback runs
 * inside the read loop, so the next line is not read until it returns. The client's line limit is
 * also the parser's bound on one event's data.
 */
#include "cli/client/EventStream.h"

#include <stdexcept>

#include "cli/base/Cancellation.h"
#include "cli/base/HubWrites.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Url.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ServerSentEvents::ServerSentEvents(std::function<void(const ServerSentEvent&)> onEvent, std::size_t bound)
    : onEvent_(std::move(onEvent)), bound_(bound) {}

bool ServerSentEvents::Line(std::string_view line) {
    if (line.empty()) {
        Dispatch();
        return true;
    }
    if (line.front() == ':') return true;
    std::size_t colon = line.find(':');
    // Without a colon the whole line is the field name, so "data" alone adds an empty data line.
    // With one, a single space after it is dropped: "data:  x" keeps " x".
    std::string_view field = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    if (field == "event") {
        type_ = value;
    } else if (field == "data") {
        // Data lines add up to one event: it is bounded as a line is, not only each line of it.
        if (value.size() + 1 > bound_ - std::min(bound_, data_.size())) {
            // The min above keeps the unsigned subtraction from wrapping, and the 1 is the newline
            // still to be added. With a bound of 10 and 5 bytes held, a 4-byte value fits and a
            // 5-byte one does not. The swap frees the buffer, where clear could keep its capacity.
            std::string().swap(data_);
            type_.clear();
            return false;
        }
        data_ += value;
        data_ += '\n';
    } else if (field == "id") {
        if (value.find('\0') == std::string_view::npos) lastId_ = value;
    }
    // "retry" asks for a reconnection delay; this client never reconnects by itself.
    return true;
}

void ServerSentEvents::Dispatch() {
    if (data_.empty()) {
        type_.clear();
        return;
    }
    // Each data line was stored with a newline, so just the last one goes. A lone empty data line
    // leaves "\n" here and still gives an event, with empty Data.
    data_.pop_back();
    ServerSentEvent event{type_.empty() ? "message" : std::move(type_), std::move(data_), lastId_};
    // Moved-from strings hold unspecified text, so both are cleared before the next event. lastId_
    // was copied because it carries over.
    type_.clear();
    data_.clear();
    onEvent_(event);
}

EventStream EventStream::Open(DuvranClient& client, std::string_view route, std::string_view record,
                              std::stop_token cancel) {
    OpenedReply opened = client.Open(route, cancel);
    return EventStream(std::move(opened.Stream), Url::ForDisplay(client.Server()), std::move(opened.Failure),
                       std::string(record), client.LineLimit());
}

std::optional<CliError> EventStream::Read(const std::function<void(const ServerSentEvent&)>& onEvent,
                                          std::optional<std::chrono::milliseconds> quietBound,
                                          std::stop_token cancel) {
    if (!onEvent) throw std::invalid_argument("onEvent");
    if (!response_) throw std::logic_error("A stream that did not open has no events to read.");
    if (read_) throw std::logic_error("An event stream is read once.");
    read_ = true;
    ServerSentEvents parser(onEvent, bound_);
    std::string line;
    bool first = true;
    for (;;) {
        http::ReadResult result = response_->ReadLine(line, quietBound, cancel);
        switch (result.status) {
            case http::ReadStatus::Data: {
                if (first && std::string_view(line).starts_with(kByteOrderMark))
                    line.erase(0, kByteOrderMark.size());
                first = false;
                line = text::ToValidUtf8(std::move(line));
                if (!parser.Line(line)) return ApiFailure::Oversized(record_, bound_);
                break;
            }
            case http::ReadStatus::End:
                return std::nullopt;
            case http::ReadStatus::Failed:
                // A failure seen once cancellation was asked for is taken as the cancellation,
                // hence the repeated check and the fall-through.
                if (!cancel.stop_requested() && result.failure &&
                    result.failure->kind == http::FailureKind::TooLarge) {
                    return ApiFailure::Oversized(record_, bound_);
                }
                if (!cancel.stop_requested()) {
                    return CliError(ExitCodes::kUnavailable,
                                    "Lost connection to the server at " + server_ + ".",
                                    std::vector<std::string>{std::string(HubWrites::kRunAgainToFollow)});
                }
                [[fallthrough]];
            case http::ReadStatus::Cancelled:
                throw OperationCancelled();
        }
    }
}

}  // namespace duvran::cli
