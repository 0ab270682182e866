/*
 * Sends a command's requests to the hub and turns what comes back into a value: a text reply,
 * bytes, an open stream or a printable failure. A route is first resolved to a target, then
 * SendCore builds the request, has SendOnce exchange it, and repeats it once when the hub disowns
 * the stored position. The highest write position seen is shared between requests: replies from
 * the run's own server raise it, Build sends it, and Dispose stores it when there is a
 * configuration directory. The fate of changes is noted in the run's HubWrites. Cancellation
 * leaves as an exception, as does sending after Dispose.
 */
#include "cli/client/DuvranClient.h"

#include <algorithm>
#include <type_traits>

#include "cli/base/Cancellation.h"
#include "cli/client/ApiFailure.h"
#include "cli/client/PositionFile.h"
#include "cli/client/TraceContext.h"
#include "cli/client/Url.h"
#include "platform/files/Files.h"
#include "platform/http/HttpDate.h"
#include "platform/text/Graphemes.h"
#include "platform/text/Numbers.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf8.h"

namespace duvran::cli {

namespace {

// Counted in bytes of the reason's text, ellipsis included, before any percent encoding makes it
// longer.
constexpr std::size_t kReasonLimit = 1024;
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr std::string_view kEncodedPrefix = "UTF-8''";

// Empty tags that choose at compile time which half of SendOnce is built: one reads the reply to
// its end, the other returns once the headers are in and leaves the body to be streamed.
struct WholeReply {};
struct HeadersOnly {};

[[noreturn]] void ThrowCancelled() {
    throw OperationCancelled();
}

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Whether a request of this method may change something on the server: GET and HEAD never do.
bool MayChange(std::string_view method) {
    // Every other method, POST included, counts as a possible change; a POST that only asks has to
    // go through Ask to be treated as a read.
    return !http::EqualsIgnoringCase(method, "GET") && !http::EqualsIgnoringCase(method, "HEAD");
}

// A request that changes something: neither a read nor a dry run, which only tells what a write
// would do.
bool Changes(std::string_view method, std::string_view url) {
    if (!MayChange(method)) return false;
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos) return true;
    // The '?' stays at the front of pairs so that a parameter is matched together with its
    // separator: "?dryRun=true" and "?a=1&dryRun=true" are dry runs, while "?notdryRun=true" is
    // not.
    const std::string_view pairs = url.substr(query);
    return pairs.find("?dryRun=true") == std::string_view::npos &&
           pairs.find("&dryRun=true") == std::string_view::npos;
}

// The path of a route as the server will read it: after the authority of an absolute address,
// up to the query or fragment.
std::string_view PathOf(std::string_view route, bool absolute) {
    if (absolute) {
        std::size_t start = route.find("//");
        start = start == std::string_view::npos ? 0 : route.find_first_of("/?#", start + 2);
        if (start == std::string_view::npos) return {};
        route.remove_prefix(start);
    }
    return route.substr(0, route.find_first_of("?#"));
}

// Looks at whole segments only: "/a/../b" is split into "", "a" and "..", and the last is
// returned, while "/a..b" passes. The segment is tested before the end is, so a trailing ".." with
// no slash after it is found too.
std::optional<std::string_view> DotSegmentIn(std::string_view path) {
    while (true) {
        std::size_t slash = path.find('/');
        std::string_view segment = path.substr(0, slash);
        if (segment == "." || segment == "..") return segment;
        if (slash == std::string_view::npos) return std::nullopt;
        path.remove_prefix(slash + 1);
    }
}

// The same reading of Content-Type as ApiResponse::Succeeded, for byte and stream replies that are
// judged without building an ApiResponse.
std::optional<std::string> MediaTypeOf(const http::Headers& headers) {
    auto type = http::FirstValue(headers, "Content-Type");
    if (!type) return std::nullopt;
    std::string_view mediaType = http::TrimBlanks(type->substr(0, type->find(';')));
    if (mediaType.empty()) return std::nullopt;
    return std::string(mediaType);
}

// The tag of a strong or weak entity tag, quotes kept, weak marker dropped; none when malformed.
std::optional<std::string> RevisionOf(const http::Headers& headers) {
    auto value = http::FirstValue(headers, "ETag");
    if (!value) return std::nullopt;
    std::string_view tag = http::TrimBlanks(*value);
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    // The size test keeps a lone quote from serving as both its opening and closing one. W/"7"
    // comes out as "7" with its quotes, and an unquoted 7 gives none.
    if (tag.size() < 2 || tag.front() != '"' || tag.back() != '"') return std::nullopt;
    // A quote inside the tag would end it early, so such a value counts as malformed.
    if (tag.substr(1, tag.size() - 2).find('"') != std::string_view::npos) return std::nullopt;
    return std::string(tag);
}

// A reply that can't be read as a whole; after a write, the server may have applied it anyway.
CliError UnreadableReply(bool mayHaveBeenDone) {
    CliError error = ApiFailure::UnreadableReply();
    if (mayHaveBeenDone) error.Extra = std::vector<std::string>{std::string(ApiFailure::kMayHaveBeenApplied)};
    return error;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && http::EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// Where a request goes and how its outcome is to be judged. Resolve fills in the address fields;
// SendAs adds the other two before sending. GetBytes and Open leave changes false, as they only
// read.
struct DuvranClient::Target {
    std::string url;
    bool absolute = false;    // the route named its own address
    bool sameOrigin = false;  // it goes to the run's own server
    // The request may change something on the hub: no read (a GET, or a POST that only asks) and no
    // dry run. Only such a request is kept in the run's HubWrites, and only its lost reply may have
    // been acted on.
    bool changes = false;
    // Told once a success's status is in, before its body: the hub took the write.
    std::function<void()> taken;
};

// One exchange's outcome: a whole reply, an open stream, or the failure it came to.
struct DuvranClient::Exchange {
    // One of the three is set when SendOnce returns. ReadWhole later turns a stream into a reply
    // or a failure, so code after it must not touch the stream.
    std::optional<http::Reply> reply;
    std::optional<http::Stream> stream;
    std::optional<ApiResponse> failure;
};

// Prepares what stays fixed for the run: the addresses routes are joined to, the ids its requests
// carry and the transport.
DuvranClient::DuvranClient(DuvranClientOptions options) : options_(std::move(options)) {
    if (!options_.clock) options_.clock = &SystemClock::Instance();

    // A query or fragment of the server's address is no part of where routes go.
    std::string_view server = options_.server;
    std::size_t schemeEnd = server.find("://");
    std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
    base_ = std::string(server.substr(0, server.find_first_of("?#", authorityStart)));
    if (base_.empty() || base_.back() != '/') base_ += '/';
    root_ = base_.substr(0, base_.find('/', authorityStart));
    // When the address does not parse, origin_ stays empty, no target counts as the run's own
    // server, and so no key is sent.
    if (auto url = Url::Parse(base_)) origin_ = url->Origin();

    // Made once for each client, so requests to the run's own server share one correlation id and
    // one trace.
    correlationId_ = TraceContext::NewTraceId();
    traceParent_ = TraceContext::Of(correlationId_);

    http::ClientOptions transport;
    transport.proxies = http::ProxySettings::FromVariables(options_.environment);
    transport.tlsCheck = options_.tlsCheck;
    transport.trustedAuthoritiesPem = options_.trustedAuthoritiesPem;
    transport.timeout = options_.requestTimeout;
    transport.limits = options_.replyLimits;
    http_ = std::make_unique<http::Client>(std::move(transport));

    if (options_.configurationDirectory) {
        // Both positions begin at the stored value, which lets Dispose tell whether this run moved
        // it.
        std::int64_t stored = PositionFile::Read(*options_.configurationDirectory, options_.server);
        startPosition_ = stored;
        writePosition_ = stored;
    }
}

DuvranClient::~DuvranClient() {
    Dispose();
}

void DuvranClient::Dispose() {
    // An empty http_ marks a client already disposed, so the destructor does nothing after an
    // explicit Dispose.
    if (!http_) return;
    // The file is touched only when the run got further than it began: a start of 5 and a write
    // position of 8 stores 8, while 5 and 5 stores nothing.
    if (options_.configurationDirectory && writePosition_.load() > startPosition_.load()) {
        PositionFile::Raise(*options_.configurationDirectory, options_.server, writePosition_.load());
    }
    http_.reset();
}

http::Client& DuvranClient::Transport() {
    // A programming error rather than a failed request, so it is thrown and not returned as an
    // ApiResponse.
    if (!http_) throw std::logic_error("The hub client was used after it was disposed.");
    return *http_;
}

// Raises the write position and never lowers it, even with replies arriving on several threads. A
// failed exchange reloads current, and the loop goes on only while that is still lower: with 5
// stored and 7 and 9 arriving together, 9 remains in either order.
void DuvranClient::Raise(std::int64_t position) {
    std::int64_t current = writePosition_.load();
    while (current < position && !writePosition_.compare_exchange_weak(current, position)) {
    }
}

// The start position goes to 0 along with the write position. Were it left at, say, 500, Dispose
// would not store a position of 12 given by a hub that counts from the beginning again.
void DuvranClient::Forget() {
    writePosition_.exchange(0);
    startPosition_.store(0);
    if (options_.configurationDirectory)
        PositionFile::Forget(*options_.configurationDirectory, options_.server);
}

std::optional<CliError> DuvranClient::Resolve(std::string_view route, Target& target) const {
    if (route.empty()) {
        target.url = base_;
    } else if (Url::HasScheme(route)) {
        target.url = std::string(route);
        target.absolute = true;
    } else if (route.substr(0, 2) == "//") {
        target.url = base_.substr(0, base_.find(':') + 1) + std::string(route);
        target.absolute = true;
    } else if (route.front() == '/') {
        target.url = root_ + std::string(route);
    } else {
        target.url = base_ + std::string(route);
    }
    // Sent as built, a "." or ".." step would make the server (or a proxy) read another resource
    // than the name the user gave.
    if (auto segment = DotSegmentIn(PathOf(route, target.absolute))) return ApiFailure::DotSegment(*segment);
    auto url = Url::Parse(target.url);
    // An address that does not parse is not refused here; it counts as foreign and therefore goes
    // without the run's key and ids.
    target.sameOrigin = origin_ && url && url->Origin() == *origin_;
    return std::nullopt;
}

namespace {

// The server's public probes, read without an API key: they need none, so none is sent to them.
constexpr std::string_view kPublicProbes[] = {"healthz", "readyz", ".well-known/openid-configuration"};

bool IsPublicProbe(std::string_view url, std::string_view base) {
    // What follows the base must equal a probe exactly: "healthz" goes without the key,
    // "healthz/x" and "healthz?x=1" go with it.
    if (!url.starts_with(base)) return false;
    const std::string_view route = url.substr(base.size());
    return std::find(std::begin(kPublicProbes), std::end(kPublicProbes), route) != std::end(kPublicProbes);
}

}  // namespace

// Builds the request afresh for each attempt, so a second attempt picks up the position as it then
// stands. carriesPosition tells SendCore whether the hub was sent a position it could refuse.
http::Request DuvranClient::Build(std::string_view method, const Target& target,
                                  const std::optional<RequestBody>& body, const RequestHeaders& headers,
                                  bool& carriesPosition) const {
    http::Request request;
    request.method = std::string(method);
    request.url = target.url;
    if (target.taken) {
        // The callback holds its own copy of taken, so it does not depend on the target's
        // lifetime. Refusals pass through it without effect.
        request.answered = [taken = target.taken](int status) {
            if (IsSuccess(status)) taken();
        };
    }
    auto& fields = request.headers;
    carriesPosition = false;
    // What identifies the run and its writes is for the run's own server only; a link to anywhere
    // else goes without the key, the run's ids and position, and the write's reason and origin.
    if (target.sameOrigin) {
        if (!options_.apiKey.empty() && !IsPublicProbe(target.url, base_))
            fields.emplace_back("Authorization", "Bearer " + options_.apiKey);
        fields.emplace_back("Duvran-Correlation-Id", correlationId_);
        fields.emplace_back("traceparent", traceParent_);
        // Read once, so that the flag and the header agree even if another reply raises the
        // position in between. Zero means none is known and sends no header.
        std::int64_t position = writePosition_.load();
        carriesPosition = position > 0;
        if (carriesPosition) fields.emplace_back("Duvran-Position", std::to_string(position));
        if (headers.Reason && !headers.Reason->empty()) {
            // Shortened first and encoded second: cutting the encoded form could split a percent
            // escape or a character.
            fields.emplace_back("Duvran-Reason", ReasonHeaderValue(FittedReason(*headers.Reason)));
        }
        if (headers.Origin && !headers.Origin->empty()) fields.emplace_back("Duvran-Origin", *headers.Origin);
    }
    // From here on the fields go with the request whichever server it is for.
    if (headers.Revision && !headers.Revision->Tag().empty())
        fields.emplace_back("If-Match", headers.Revision->Tag());
    if (headers.IfNoneMatch) fields.emplace_back("If-None-Match", "*");
    if (headers.PreferAsync) fields.emplace_back("Prefer", "respond-async");
    if (headers.FromProgram) fields.emplace_back("X-Duvran-Request", "1");
    if (body) {
        if (!body->MediaType.empty()) fields.emplace_back("Content-Type", body->MediaType);
        if (body->Range) fields.emplace_back("Content-Range", *body->Range);
        request.body = body->Content;
    }
    return request;
}

// Records in the run's HubWrites how far a change got. A reply of any status, a refusal included,
// sets Sent alone; a failure such as NoAnswer sets Unanswered as well. Reads, dry runs and runs
// without a HubWrites leave no record.
template <class Reply>
void DuvranClient::Note(const Target& target, const http::Result<Reply>& result) const {
    if (options_.writes == nullptr || !target.changes) return;
    if (result.Failed()) {
        // The first four kinds mean the request was not handed to the hub, so they return before
        // either flag is set. A new failure kind falls to the default and is taken as possibly
        // applied.
        switch (result.Error().kind) {
            case http::FailureKind::HeaderRefused:
            case http::FailureKind::AddressRefused:
            case http::FailureKind::Untrusted:
            case http::FailureKind::Unreachable:
                return;
            default:
                // It went out, and its answer never came whole: the hub may have made it.
                options_.writes->Unanswered = true;
                break;
        }
    }
    options_.writes->Sent = true;
}

void DuvranClient::Took(const Target& target) const {
    if (options_.writes != nullptr && target.changes) options_.writes->Took = true;
}

// One exchange without any repeat. The order is the same for both kinds of completion: note the
// attempt, leave if cancelled, turn a failure into its error, then take the position and mark a
// success as taken.
template <class Completion>
DuvranClient::Exchange DuvranClient::SendOnce(const Target& target, const http::Request& request,
                                              std::stop_token cancel, Completion) {
    Exchange exchange;
    auto fail = [&](const http::Failure& failure) {
        const std::string& server = options_.server;
        const bool mayHaveBeenDone = target.changes;
        switch (failure.kind) {
            case http::FailureKind::HeaderRefused:
                return ApiFailure::HeaderRefused(failure.header);
            case http::FailureKind::AddressRefused:
                // A route that named its own address is shown as such; otherwise the configured
                // server is the address the user can correct.
                return ApiFailure::AddressRefused(target.absolute ? request.url : server);
            case http::FailureKind::Untrusted:
                return ApiFailure::Untrusted(server, options_.loginCommand);
            case http::FailureKind::ReplyEnded:
                return ApiFailure::ReplyEnded(server, mayHaveBeenDone);
            case http::FailureKind::NoAnswer:
                return ApiFailure::NoAnswer(
                    server, std::chrono::duration_cast<Ticks>(options_.requestTimeout), mayHaveBeenDone);
            case http::FailureKind::TooLarge:
                return UnreadableReply(mayHaveBeenDone);
            case http::FailureKind::Unreachable:
            default:
                return ApiFailure::Unreachable(server);
        }
    };
    if constexpr (std::is_same_v<Completion, WholeReply>) {
        auto result = Transport().Send(request, cancel);
        // Has to come before the cancellation check, which throws and would skip the record of a
        // change already under way.
        Note(target, result);
        if (result.WasCancelled()) ThrowCancelled();
        if (result.Failed()) {
            exchange.failure = ApiResponse::Failed(fail(result.Error()));
            return exchange;
        }
        // Only the run's own server numbers the run's writes.
        if (target.sameOrigin) Raise(PositionOf(result.Value().headers));
        // The position above is taken from a reply of any status, but only a 2xx shows that the
        // hub took the change.
        if (IsSuccess(result.Value().status)) Took(target);
        exchange.reply = std::move(result).Value();
    } else {
        auto result = Transport().Open(request, cancel);
        Note(target, result);
        if (result.WasCancelled()) ThrowCancelled();
        if (result.Failed()) {
            exchange.failure = ApiResponse::Failed(fail(result.Error()));
            return exchange;
        }
        if (target.sameOrigin) Raise(PositionOf(result.Value().ReplyHeaders()));
        // The status is enough to mark the change as taken; the body may still be unread, or break
        // off later.
        if (IsSuccess(result.Value().Status())) Took(target);
        exchange.stream = std::move(result).Value();
    }
    return exchange;
}

// Sends the request, and sends it a second time only when the first carried a position and came
// back as a 400 with the code "position_unknown". The second answer is returned without being
// examined, so there is no loop.
template <class Completion>
DuvranClient::Exchange DuvranClient::SendCore(std::string_view method, const Target& target,
                                              const std::optional<RequestBody>& body,
                                              const RequestHeaders& headers, std::stop_token cancel,
                                              Completion completion) {
    bool carriesPosition = false;
    Exchange exchange =
        SendOnce(target, Build(method, target, body, headers, carriesPosition), cancel, completion);
    if (exchange.failure || !carriesPosition) return exchange;

    int status = exchange.reply ? exchange.reply->status : exchange.stream->Status();
    if (status != 400) return exchange;
    if (exchange.stream) {
        // A refusal's body is short: read it whole, then judge it like any other.
        ReadWhole(exchange, target.changes, cancel);
        if (exchange.failure) return exchange;
    }
    // A streamed 400 has become a whole reply by now, and it is returned in that form when its
    // code is another one. Open therefore has to expect a reply where it asked for a stream.
    auto refusal = Refusal(exchange.reply->body);
    if (!refusal || refusal->code != "position_unknown") return exchange;

    // The hub no longer knows the position this machine kept (a restored or replaced hub): drop it
    // and ask once more without one.
    Forget();
    // The first attempt may have used up a body read from a source. If that can't be rewound, the
    // refusal is returned, yet the position is already forgotten, so the next request does not
    // repeat the problem.
    if (body && body->Content.Source() && !body->Content.Source()->Rewind()) return exchange;
    return SendOnce(target, Build(method, target, body, headers, carriesPosition), cancel, completion);
}

// Decodes the body to text and builds the success or the refusal from it. Transport failures don't
// come here, as they have no reply.
ApiResponse DuvranClient::ReadReply(const http::Reply& reply) const {
    std::string body = files::DecodeText(reply.body);
    auto revision = RevisionOf(reply.headers);
    if (IsSuccess(reply.status)) return ApiResponse::Succeeded(std::move(body), std::move(revision), reply);
    ApiResponse refused;
    refused.Status = reply.status;
    refused.RetryAfter = RetryAfter(reply.headers);
    // The error is made while body and revision still hold their text; both are moved into the
    // reply only further down.
    refused.Error = ApiFailure::From(options_.loginCommand, reply.status, body, revision, refused.RetryAfter);
    if (reply.status >= 300 && reply.status <= 399) {
        // Redirects are not followed; where the server points is what the user needs to fix the address.
        if (const auto location = http::FirstValue(reply.headers, "Location")) {
            const std::string_view target = http::TrimBlanks(*location);
            if (!target.empty())
                refused.Error->Extra->push_back("The server points to '" + Url::ForDisplay(target) + "'.");
        }
    }
    refused.Body = std::move(body);
    refused.Revision = std::move(revision);
    return refused;
}

// Tells a web page, or a body that claims to be JSON and isn't, from an answer of the API. A reply
// without a media type raises no objection, nor does an empty JSON body, so callers pass an empty
// body to check for web pages only.
std::optional<ApiResponse> DuvranClient::NotTheApi(int status, const std::optional<std::string>& mediaType,
                                                   std::string_view body) const {
    if (!mediaType) return std::nullopt;
    std::optional<CliError> objection;
    if (http::EqualsIgnoringCase(*mediaType, "text/html") ||
        http::EqualsIgnoringCase(*mediaType, "application/xhtml+xml")) {
        objection = ApiFailure::Page(options_.server);
    } else if (http::EqualsIgnoringCase(*mediaType, "application/json") && !text::Trim(body).empty() &&
               !json::IsJson(body)) {
        objection = ApiFailure::NotJson(options_.server);
    }
    if (!objection) return std::nullopt;
    ApiResponse rejected = ApiResponse::Failed(std::move(*objection));
    // A reply did come, so its status replaces the 0 that Failed leaves.
    rejected.Status = status;
    return rejected;
}

// Needs an open stream, and closes it. Afterwards the exchange holds either a reply or a failure,
// unless cancellation throws.
void DuvranClient::ReadWhole(Exchange& exchange, bool mayHaveBeenDone, std::stop_token cancel) const {
    // Status and headers are copied first because the stream they come from is reset below.
    http::Reply reply{exchange.stream->Status(), exchange.stream->ReplyHeaders(), {}};
    auto read = exchange.stream->ReadToEnd(reply.body, cancel);
    if (read.status == http::ReadStatus::Cancelled) ThrowCancelled();
    exchange.stream.reset();
    if (read.status == http::ReadStatus::Failed) {
        bool tooLarge = read.failure && read.failure->kind == http::FailureKind::TooLarge;
        exchange.failure =
            ApiResponse::Failed(tooLarge ? UnreadableReply(mayHaveBeenDone)
                                         : ApiFailure::ReplyEnded(options_.server, mayHaveBeenDone));
    } else {
        exchange.reply = std::move(reply);
    }
}

// Reads either form of the header: "120" is a wait of 120 seconds, and a date 30 seconds ahead of
// the clock is a wait of 30 seconds. A value that is neither gives none.
std::optional<RetryWait> DuvranClient::RetryAfter(const http::Headers& headers) const {
    auto value = http::FirstValue(headers, "Retry-After");
    if (!value) return std::nullopt;
    std::string_view text = http::TrimBlanks(*value);
    if (!text.empty() && std::all_of(text.begin(), text.end(), text::IsAsciiDigit)) {
        // Seconds beyond what a wait holds saturate rather than wrap into a short or negative one.
        constexpr auto kLongest = std::chrono::duration_cast<std::chrono::seconds>(Ticks::max()).count();
        // A number that does not parse and one above kLongest both fall through to the too-long
        // wait, so the server's digits are kept.
        auto seconds = text::ParseInt64(text, false);
        if (seconds && *seconds <= kLongest) return RetryWait(std::chrono::seconds(*seconds));
        // Leading zeros are dropped for the message, and the smaller of the two counts leaves at
        // least one digit standing.
        text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
        return RetryWait::TooLong(std::string(text));
    }
    if (auto date = http::ParseHttpDate(text)) return *date - options_.clock->Now();
    return std::nullopt;
}

// Judges from the method and the query whether the request is a change, so a POST with
// "?dryRun=true" is sent but not recorded as a write.
ApiResponse DuvranClient::Send(std::string_view method, std::string_view route,
                               const std::optional<RequestBody>& body, const RequestHeaders& headers,
                               std::stop_token cancel, std::function<void()> taken) {
    return SendAs(method, route, body, headers, cancel, Changes(method, route), std::move(taken));
}

// A POST that only reads: it stays out of the run's HubWrites, and a lost reply to it is not
// reported as possibly applied.
ApiResponse DuvranClient::Ask(std::string_view route, const std::optional<RequestBody>& body,
                              const RequestHeaders& headers, std::stop_token cancel) {
    return SendAs("POST", route, body, headers, cancel, false);
}

// The common path of Send and Ask. The caller decides what counts as a change, and that choice
// governs the records, the wording of failures and how a body that isn't JSON is treated.
ApiResponse DuvranClient::SendAs(std::string_view method, std::string_view route,
                                 const std::optional<RequestBody>& body, const RequestHeaders& headers,
                                 std::stop_token cancel, bool changes, std::function<void()> taken) {
    Target target;
    if (auto refused = Resolve(route, target)) return ApiResponse::Failed(std::move(*refused));
    // Set before SendCore, because the exchange itself reads both: changes for its records and
    // taken for the callback in the request.
    target.changes = changes;
    target.taken = std::move(taken);
    Exchange exchange = SendCore(method, target, body, headers, cancel, WholeReply{});
    if (exchange.failure) return std::move(*exchange.failure);
    ApiResponse response = ReadReply(*exchange.reply);
    if (response.Ok()) {
        // A web page still isn't the hub. A write the hub took is not turned into a failure for a
        // body that says it is JSON and isn't: the command says what it sent, and the run ends as
        // the reply that isn't the API's, with the line that the change was applied.
        if (auto rejected =
                NotTheApi(response.Status, response.MediaType, changes ? std::string_view() : response.Body))
            return *rejected;
        // Only the first unusable answer of the run is kept. The response still goes back as a
        // success, with the body as it came.
        if (changes && options_.writes != nullptr && !options_.writes->Unusable) {
            if (auto unusable = NotTheApi(response.Status, response.MediaType, response.Body))
                options_.writes->Unusable = ApiFailure::Applied(std::move(*unusable->Error));
        }
    }
    return response;
}

ApiResponse DuvranClient::Get(std::string_view route, std::stop_token cancel) {
    return Send("GET", route, std::nullopt, RequestHeaders{}, cancel);
}

// The body of a success is handed over as raw bytes, without the text decoding of ReadReply; a
// refusal does go through it, since its error is read from text.
BytesReply DuvranClient::GetBytes(std::string_view route, std::stop_token cancel) {
    Target target;
    if (auto refused = Resolve(route, target))
        return {std::nullopt, ApiResponse::Failed(std::move(*refused))};
    Exchange exchange = SendCore("GET", target, std::nullopt, RequestHeaders{}, cancel, WholeReply{});
    if (exchange.failure) return {std::nullopt, std::move(exchange.failure)};
    http::Reply& reply = *exchange.reply;
    if (!IsSuccess(reply.status)) return {std::nullopt, ReadReply(reply)};
    if (auto rejected = NotTheApi(reply.status, MediaTypeOf(reply.headers), {}))
        return {std::nullopt, rejected};
    return {std::move(reply.body), std::nullopt};
}

// Returns either an open stream or a failure. The body has not been read at this point, so only
// the media type can show that the answer is a web page.
OpenedReply DuvranClient::Open(std::string_view route, std::stop_token cancel) {
    Target target;
    if (auto refused = Resolve(route, target))
        return {std::nullopt, ApiResponse::Failed(std::move(*refused))};
    Exchange exchange = SendCore("GET", target, std::nullopt, RequestHeaders{}, cancel, HeadersOnly{});
    if (exchange.failure) return {std::nullopt, std::move(exchange.failure)};
    // SendCore reads a 400 to its end when the request carried a position, so here the refusal is
    // already whole and no stream is left.
    if (exchange.reply) return {std::nullopt, ReadReply(*exchange.reply)};
    int status = exchange.stream->Status();
    if (IsSuccess(status)) {
        if (auto rejected = NotTheApi(status, MediaTypeOf(exchange.stream->ReplyHeaders()), {})) {
            return {std::nullopt, rejected};
        }
        return {std::move(exchange.stream), std::nullopt};
    }
    // Other refusals are still streams, and their error is in the body. A GET changes nothing,
    // hence the false.
    ReadWhole(exchange, false, cancel);
    if (exchange.failure) return {std::nullopt, std::move(exchange.failure)};
    return {std::nullopt, ReadReply(*exchange.reply)};
}

RequestBody DuvranClient::Json(std::string text) {
    return RequestBody{http::Body::Bytes(std::move(text)), "application/json; charset=utf-8"};
}

RequestBody DuvranClient::Yaml(std::string text) {
    return RequestBody{http::Body::Bytes(std::move(text)), "application/yaml"};
}

std::optional<contracts::ApiError> DuvranClient::Refusal(std::string_view body) {
    return contracts::ApiError::Refusal(body);
}

namespace {
// A missing or unreadable position counts as 0, which Raise can't use to lower the known one.
std::int64_t PositionIn(std::optional<std::string_view> value) {
    if (!value) return 0;
    return text::ParseInt64(*value, false).value_or(0);
}
}  // namespace

std::int64_t DuvranClient::PositionOf(const http::Headers& headers) {
    return PositionIn(http::FirstValue(headers, "Duvran-Position"));
}

// Headers are filled only for successful replies, so a refused or failed one gives 0 here.
std::int64_t DuvranClient::PositionOf(const ApiResponse& reply) {
    auto found = reply.Headers.find("Duvran-Position");
    return PositionIn(found == reply.Headers.end() ? std::nullopt
                                                   : std::optional<std::string_view>(found->second));
}

// Cuts a long reason between user-visible characters, never inside one. The limit of 1024 less 3
// bytes of ellipsis leaves 1021: 1030 ASCII letters keep 1021 and come out at exactly 1024 bytes,
// while a character spanning bytes 1019 to 1023 is dropped whole.
std::string DuvranClient::FittedReason(std::string_view reason) {
    if (reason.size() <= kReasonLimit) return std::string(reason);
    const std::size_t budget = kReasonLimit - kEllipsis.size();
    std::size_t kept = 0;
    while (kept < reason.size()) {
        std::size_t end = text::NextGraphemeEnd(reason, kept);
        if (end > budget) break;
        kept = end;
    }
    // Blanks at the cut are removed so that the ellipsis follows the last word directly.
    std::string fitted(text::TrimEnd(reason.substr(0, kept)));
    fitted += kEllipsis;
    return fitted;
}

// Printable ASCII goes as it is, and other text is percent-encoded behind the prefix, so "é" is
// sent as "UTF-8''%C3%A9". A reason that itself begins with the prefix is encoded too; sent
// plainly, it would be read as already encoded.
std::string DuvranClient::ReasonHeaderValue(std::string_view reason) {
    bool plain = !StartsWithIgnoringCase(reason, kEncodedPrefix);
    for (char c : reason) {
        // Works whether char is signed or not: a byte of 0x80 or more is either negative and below
        // 0x20, or above 0x7E. Line breaks and other control characters are caught as well, so
        // they don't reach the header unencoded.
        if (c < 0x20 || c > 0x7E) plain = false;
    }
    if (plain) return std::string(reason);
    return std::string(kEncodedPrefix) + text::PercentEncode(reason, "!#$&+-.^_`|~");
}

}  // namespace duvran::cli
