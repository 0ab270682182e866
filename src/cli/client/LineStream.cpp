/*
 * Reads a kept-open reply line by line and passes the non-empty lines to a callback as valid
 * UTF-8. The constructor takes the next-page link from the headers, so Next answers before Read
 * and after Dispose. Read then loops until the reply ends, breaks or is cancelled: an ended reply
 * gives true, a broken one false, and cancellation or an oversized line leaves by exception. The
 * reply is consumed as it goes, so read_ refuses a second pass.
 */
#include "cli/client/LineStream.h"

#include <stdexcept>

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/LinkHeader.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

LineStream::LineStream(std::optional<http::Stream> response, std::optional<ApiResponse> failure,
                       std::string record, std::size_t bound)
    : response_(std::move(response)),
      failure_(std::move(failure)),
      record_(std::move(record)),
      bound_(bound) {
    if (response_) next_ = LinkHeader::NextOf(response_->ReplyHeaders());
}

LineStream LineStream::Open(DuvranClient& client, std::string_view route, std::string_view record,
                            std::stop_token cancel) {
    OpenedReply opened = client.Open(route, cancel);
    return LineStream(std::move(opened.Stream), std::move(opened.Failure), std::string(record),
                      client.LineLimit());
}

bool LineStream::Read(const std::function<void(const std::string&)>& onLine, std::stop_token cancel) {
    if (!onLine) throw std::invalid_argument("onLine");
    if (!response_) throw std::logic_error("A reply that did not open has no lines to read.");
    if (read_) throw std::logic_error("A line reply is read once.");
    read_ = true;
    std::string line;
    bool first = true;
    for (;;) {
        http::ReadResult result = response_->ReadLine(line, std::nullopt, cancel);
        switch (result.status) {
            case http::ReadStatus::Data:
                // The text is UTF-8; a byte-order mark at its start is no part of the first line.
                if (first && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
                first = false;
                // This break leaves the switch, not the loop. It comes after the byte-order mark
                // is removed, so a first line holding just the mark is skipped and not counted.
                if (line.empty()) break;
                line = text::ToValidUtf8(std::move(line));
                // Counted before the call, so a line whose callback throws is included in Count.
                ++count_;
                onLine(line);
                break;
            case http::ReadStatus::End:
                return true;
            case http::ReadStatus::Failed:
                // A line too long to keep is no broken connection: it is one record the server wrote.
                if (!cancel.stop_requested() && result.failure &&
                    result.failure->kind == http::FailureKind::TooLarge) {
                    throw CliException(ApiFailure::Oversized(record_, bound_));
                }
                if (!cancel.stop_requested()) return false;
                [[fallthrough]];
            case http::ReadStatus::Cancelled:
                throw OperationCancelled();
        }
    }
}

}  // namespace duvran::cli
