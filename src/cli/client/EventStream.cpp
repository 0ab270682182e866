#include "cli/client/EventStream.h"

#include <stdexcept>

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/Url.h"

namespace duvran::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The event-stream format: "field: value" lines, an empty line ending each event, lines starting
// with ':' being comments. An event cut off by the end of the stream is never completed.
class EventParser {
  public:
    explicit EventParser(const std::function<void(const ServerSentEvent&)>& onEvent) : onEvent_(onEvent) {}

    void Line(std::string_view line) {
        if (line.empty()) return Dispatch();
        if (line.front() == ':') return;
        std::size_t colon = line.find(':');
        std::string_view field = line.substr(0, colon);
        std::string_view value =
            colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        if (field == "event") {
            type_ = value;
        } else if (field == "data") {
            data_ += value;
            data_ += '\n';
        } else if (field == "id") {
            if (value.find('\0') == std::string_view::npos) lastId_ = value;
        }
        // "retry" asks for a reconnection delay; this client never reconnects by itself.
    }

  private:
    void Dispatch() {
        if (data_.empty()) {
            type_.clear();
            return;
        }
        data_.pop_back();
        ServerSentEvent event{type_.empty() ? "message" : std::move(type_), std::move(data_), lastId_};
        type_.clear();
        data_.clear();
        onEvent_(event);
    }

    const std::function<void(const ServerSentEvent&)>& onEvent_;
    std::string type_;
    std::string data_;
    std::string lastId_;
};

}  // namespace

EventStream EventStream::Open(DuvranClient& client, std::string_view route, std::stop_token cancel) {
    OpenedReply opened = client.Open(route, cancel);
    return EventStream(std::move(opened.Stream), Url::ForDisplay(client.Server()), std::move(opened.Failure));
}

std::optional<CliError> EventStream::Read(const std::function<void(const ServerSentEvent&)>& onEvent,
                                          std::optional<std::chrono::milliseconds> quietBound,
                                          std::stop_token cancel) {
    if (!onEvent) throw std::invalid_argument("onEvent");
    if (!response_) throw std::logic_error("A stream that did not open has no events to read.");
    if (read_) throw std::logic_error("An event stream is read once.");
    read_ = true;
    EventParser parser(onEvent);
    std::string line;
    bool first = true;
    for (;;) {
        http::ReadResult result = response_->ReadLine(line, quietBound, cancel);
        switch (result.status) {
            case http::ReadStatus::Data: {
                std::string_view text = line;
                if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
                first = false;
                parser.Line(text);
                break;
            }
            case http::ReadStatus::End:
                return std::nullopt;
            case http::ReadStatus::Failed:
                if (!cancel.stop_requested() && result.failure &&
                    result.failure->kind == http::FailureKind::TooLarge) {
                    return ApiFailure::UnreadableReply();
                }
                if (!cancel.stop_requested()) {
                    return CliError(ExitCodes::kUnavailable,
                                    "Lost connection to the server at " + server_ + ".",
                                    std::vector<std::string>{"Run the command again to keep following."});
                }
                [[fallthrough]];
            case http::ReadStatus::Cancelled:
                throw OperationCancelled();
        }
    }
}

}  // namespace duvran::cli
