/*
 * Builds the reply value commands read: a success copies the status, header fields, media type,
 * length and next link out of the HTTP reply, and a failure carries only its error.
 */
#include "cli/client/ApiResponse.h"

#include <array>
#include <string_view>

#include "cli/client/LinkHeader.h"
#include "platform/text/Numbers.h"

namespace duvran::cli {

namespace {

// The fields that describe the body rather than the reply; commands read them through MediaType
// and ContentLength.
bool IsBodyField(std::string_view name) {
    // Allow, Expires and Last-Modified are in the list too, so a test for the "Content-" prefix
    // alone would let them through to Headers.
    static constexpr std::array<std::string_view, 11> kBodyFields = {"Allow",
                                                                     "Content-Disposition",
                                                                     "Content-Encoding",
                                                                     "Content-Language",
                                                                     "Content-Length",
                                                                     "Content-Location",
                                                                     "Content-MD5",
                                                                     "Content-Range",
                                                                     "Content-Type",
                                                                     "Expires",
                                                                     "Last-Modified"};
    for (std::string_view field : kBodyFields) {
        if (http::EqualsIgnoringCase(name, field)) return true;
    }
    return false;
}

}  // namespace

// The caller passes the body already decoded and the revision already parsed; the rest is read
// from the reply here. Error stays unset, which is what makes Ok() true.
ApiResponse ApiResponse::Succeeded(std::string body, std::optional<std::string> revision,
                                   const http::Reply& reply) {
    ApiResponse response;
    response.Status = reply.status;
    response.Revision = std::move(revision);
    for (const auto& [name, value] : reply.headers) {
        if (!IsBodyField(name)) response.Headers.emplace(name, value);  // the first value stays
    }
    if (auto type = http::FirstValue(reply.headers, "Content-Type")) {
        // Without a ';' the find gives npos and the whole value is kept. "text/html;
        // charset=utf-8" becomes "text/html", and a value of "; charset=utf-8" leaves MediaType
        // unset.
        std::string_view mediaType = http::TrimBlanks(type->substr(0, type->find(';')));
        if (!mediaType.empty()) response.MediaType = std::string(mediaType);
    }
    std::optional<std::int64_t> declared;
    if (auto length = http::FirstValue(reply.headers, "Content-Length")) {
        declared = text::ParseInt64(http::TrimBlanks(*length), false);
    }
    // The received size stands in when the length is missing or does not parse. This has to come
    // before the body is moved out below, since the size is read from it.
    response.ContentLength = declared.value_or(static_cast<std::int64_t>(body.size()));
    response.Next = LinkHeader::NextOf(reply.headers);
    response.Body = std::move(body);
    return response;
}

// Status keeps its 0, the mark that no reply came; a caller that did get one sets it afterwards.
ApiResponse ApiResponse::Failed(CliError error) {
    ApiResponse response;
    response.Error = std::move(error);
    return response;
}

}  // namespace duvran::cli
