#include "platform/http/Client.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace duvran::http {
namespace {

constexpr const char* kLibcurl = "libcurl.so.4";
// The Debian package of the OpenSSL build of libcurl, which the TLS check works with.
constexpr const char* kLibcurlPackage = "libcurl4";

// libcurl is loaded the first time a request needs it, as the keyring loads libsecret: a command
// that never reaches a server does not map it and the two dozen libraries it brings. Its header
// still gives the types and signatures.
struct LibcurlCalls {
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_pause) easy_pause = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_set) url_set = nullptr;

    bool Complete() const {
        return easy_cleanup && easy_getinfo && easy_init && easy_pause && easy_setopt && easy_strerror &&
               free && global_init && multi_add_handle && multi_cleanup && multi_info_read && multi_init &&
               multi_perform && multi_poll && multi_remove_handle && multi_strerror && multi_wakeup &&
               slist_append && slist_free_all && url && url_cleanup && url_get && url_set;
    }
};

template <typename Fn>
void Bind(void* handle, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
}

LibcurlCalls LoadLibcurl() {
    // Kept loaded for the rest of the run: its transfers and global state live in it.
    void* handle = dlopen(kLibcurl, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = dlerror();
        throw std::runtime_error(std::string("duvran needs libcurl to reach a server, and ") + kLibcurl +
                                 " could not be loaded (" + (why ? why : "not found") +
                                 "). Install the package " + kLibcurlPackage + ".");
    }
    LibcurlCalls lib;
    Bind(handle, "curl_easy_cleanup", lib.easy_cleanup);
    Bind(handle, "curl_easy_getinfo", lib.easy_getinfo);
    Bind(handle, "curl_easy_init", lib.easy_init);
    Bind(handle, "curl_easy_pause", lib.easy_pause);
    Bind(handle, "curl_easy_setopt", lib.easy_setopt);
    Bind(handle, "curl_easy_strerror", lib.easy_strerror);
    Bind(handle, "curl_free", lib.free);
    Bind(handle, "curl_global_init", lib.global_init);
    Bind(handle, "curl_multi_add_handle", lib.multi_add_handle);
    Bind(handle, "curl_multi_cleanup", lib.multi_cleanup);
    Bind(handle, "curl_multi_info_read", lib.multi_info_read);
    Bind(handle, "curl_multi_init", lib.multi_init);
    Bind(handle, "curl_multi_perform", lib.multi_perform);
    Bind(handle, "curl_multi_poll", lib.multi_poll);
    Bind(handle, "curl_multi_remove_handle", lib.multi_remove_handle);
    Bind(handle, "curl_multi_strerror", lib.multi_strerror);
    Bind(handle, "curl_multi_wakeup", lib.multi_wakeup);
    Bind(handle, "curl_slist_append", lib.slist_append);
    Bind(handle, "curl_slist_free_all", lib.slist_free_all);
    Bind(handle, "curl_url", lib.url);
    Bind(handle, "curl_url_cleanup", lib.url_cleanup);
    Bind(handle, "curl_url_get", lib.url_get);
    Bind(handle, "curl_url_set", lib.url_set);
    if (!lib.Complete()) {
        throw std::runtime_error(std::string("duvran needs libcurl 7.68 or later to reach a server, and ") +
                                 kLibcurl + " is older. Install the package " + kLibcurlPackage + ".");
    }
    return lib;
}

const LibcurlCalls& Libcurl() {
    // A failed load throws out of the initialisation, so the next request tries again.
    static const LibcurlCalls calls = LoadLibcurl();
    return calls;
}

// A wait in the transfer loop never sleeps longer than this, so a clock that tests move by hand is
// looked at again soon enough.
constexpr int kLongestPollMs = 1000;

void StartLibcurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (Libcurl().global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl could not start.");
    });
}

struct EasyDelete {
    void operator()(CURL* handle) const noexcept { Libcurl().easy_cleanup(handle); }
};
struct ListDelete {
    void operator()(curl_slist* list) const noexcept { Libcurl().slist_free_all(list); }
};
struct UrlDelete {
    void operator()(CURLU* url) const noexcept { Libcurl().url_cleanup(url); }
};
struct CurlText {
    char* text = nullptr;
    ~CurlText() { Libcurl().free(text); }
};

template <class Value>
void Set(CURL* easy, CURLoption option, Value value) {
    CURLcode code = Libcurl().easy_setopt(easy, option, value);
    if (code != CURLE_OK)
        throw std::runtime_error(std::string("libcurl refused an option: ") + Libcurl().easy_strerror(code));
}

}  // namespace

struct Transfer;

struct Client::Engine {
    explicit Engine(ClientOptions settings) : options(std::move(settings)) {}
    ~Engine() {
        if (multi) Libcurl().multi_cleanup(multi);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    enum class Wait { Ready, TimedOut, Cancelled };

    SteadyTime Now() const { return options.now ? options.now() : std::chrono::steady_clock::now(); }

    CURLM* Multi() {
        if (!multi) {
            StartLibcurl();
            multi = Libcurl().multi_init();
            if (!multi) throw std::runtime_error("libcurl could not make a transfer handle.");
        }
        return multi;
    }

    // Runs the transfers of this client until `ready` holds, the deadline passes on our clock, or
    // the stop token is triggered (which wakes the wait from whichever thread triggers it).
    template <class Ready>
    Wait Drive(Ready ready, std::optional<SteadyTime> deadline, const std::stop_token& stop);
    void CollectFinished();

    ClientOptions options;
    std::mutex mutex;  // one thread drives the multi handle at a time
    CURLM* multi = nullptr;
};

// One request and its reply, attached to the client's multi handle while it runs.
struct Transfer {
    explicit Transfer(Client::Engine& owner) : engine(owner) {}
    ~Transfer() { Detach(); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Detach() {
        if (attached) {
            Libcurl().multi_remove_handle(engine.multi, easy.get());
            attached = false;
        }
    }
    std::size_t Unread() const { return buffer.size() - consumed; }
    void Consume(std::size_t count);

    Client::Engine& engine;
    std::unique_ptr<CURL, EasyDelete> easy;
    std::unique_ptr<curl_slist, ListDelete> fields;
    std::string url;
    Body body;
    std::uint64_t given = 0;  // bytes the body source handed out so far
    bool streamed = false;
    bool attached = false;

    int status = 0;
    Headers headers;
    Headers::iterator lastField;
    bool haveLastField = false;
    bool headersDone = false;
    bool replyBegan = false;
    std::function<void(int)> answered;  // told once the final status and its fields are in
    std::string buffer;        // body bytes received and not yet handed out
    std::size_t consumed = 0;  // of `buffer`, by a stream's reader
    bool paused = false;
    bool tooLarge = false;  // the whole reply went past its limit, and the transfer was stopped
    std::size_t headBytes = 0;  // status and header lines received so far

    // A request of a method that may change something (any but GET and HEAD) goes out at most once.
    // libcurl sends a request again on a fresh connection when a kept-alive one dies before the
    // answer's first byte, or when an HTTP/2 server refuses its stream; the server may have acted on
    // the first all the same, so such a second attempt is stopped before anything of it is sent.
    bool once = false;
    int attempts = 0;           // times libcurl was about to send the request
    bool resendStopped = false;  // a second attempt was stopped: the first went out, unanswered

    bool done = false;
    CURLcode code = CURLE_OK;
    char errorText[CURL_ERROR_SIZE] = {};
    std::exception_ptr thrown;  // from a body source or the TLS check, rethrown to the caller
    std::shared_ptr<TlsOutcome> tls;
};

void Transfer::Consume(std::size_t count) {
    consumed += count;
    if (consumed == buffer.size()) {
        buffer.clear();
        consumed = 0;
    } else if (consumed >= buffer.size() / 2) {
        buffer.erase(0, consumed);
        consumed = 0;
    }
    if (paused && Unread() < engine.options.streamBufferLimit) {
        paused = false;
        // May hand the held-back bytes to OnBody at once, which may pause again.
        Libcurl().easy_pause(easy.get(), CURLPAUSE_CONT);
    }
}

template <class Ready>
Client::Engine::Wait Client::Engine::Drive(Ready ready, std::optional<SteadyTime> deadline,
                                           const std::stop_token& stop) {
    CURLM* handle = Multi();
    std::stop_callback wake(stop, [handle] { Libcurl().multi_wakeup(handle); });
    for (;;) {
        int running = 0;
        CURLMcode code = Libcurl().multi_perform(handle, &running);
        if (code != CURLM_OK)
            throw std::runtime_error(std::string("libcurl: ") + Libcurl().multi_strerror(code));
        CollectFinished();
        if (ready()) return Wait::Ready;
        if (stop.stop_requested()) return Wait::Cancelled;
        int waitMs = kLongestPollMs;
        if (deadline) {
            SteadyTime now = Now();
            if (now >= *deadline) return Wait::TimedOut;
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
            waitMs = static_cast<int>(std::min<long long>(left, waitMs));
        }
        code = Libcurl().multi_poll(handle, nullptr, 0, waitMs, nullptr);
        if (code != CURLM_OK)
            throw std::runtime_error(std::string("libcurl: ") + Libcurl().multi_strerror(code));
    }
}

void Client::Engine::CollectFinished() {
    int left = 0;
    while (CURLMsg* message = Libcurl().multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        Libcurl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        auto* transfer = reinterpret_cast<Transfer*>(owner);
        transfer->done = true;
        transfer->code = message->data.result;
    }
}

namespace {

// Every status line starts the reply's headers afresh, so interim replies (100, 103) and a
// proxy's answer to CONNECT leave nothing behind; trailers after the body are not headers.
void ReadHeaderLine(Transfer& t, std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

    if (line.starts_with("HTTP/")) {
        t.headers.clear();
        t.haveLastField = false;
        t.headersDone = false;
        t.replyBegan = true;
        t.status = 0;
        auto space = line.find(' ');
        if (space != std::string_view::npos) {
            for (char c : line.substr(space + 1, 3)) {
                if (c < '0' || c > '9') break;
                t.status = t.status * 10 + (c - '0');
            }
        }
        return;
    }
    if (t.headersDone) return;
    if (line.empty()) {
        if (t.status >= 200) {
            t.headersDone = true;
            if (t.answered) t.answered(t.status);
        }
        return;
    }
    if (line.front() == ' ' || line.front() == '\t') {  // an obsolete folded continuation
        if (t.haveLastField) {
            t.lastField->second += ' ';
            t.lastField->second += TrimBlanks(line);
        }
        return;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    t.lastField = t.headers.emplace(std::string(line.substr(0, colon)),
                                    std::string(TrimBlanks(line.substr(colon + 1))));
    t.haveLastField = true;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    // Header lines are kept, so a server that sends them without end must not take the memory.
    t.headBytes += size * count;
    if (t.headBytes > t.engine.options.limits.head) {
        t.tooLarge = true;
        return 0;  // stops the transfer
    }
    try {
        ReadHeaderLine(t, std::string_view(data, size * count));
    } catch (...) {
        t.thrown = std::current_exception();
        return 0;  // stops the transfer
    }
    return size * count;
}

// Makes room for `length` more bytes of a reply read whole, or says there is none. The reply is
// kept whole, so it is cut off at its limit (a server that streams forever must not take the run's
// memory with it), and a declared length past the limit ends it before its first byte is kept.
// The buffer grows by doubling but never beyond the limit, so the largest reply allowed costs the
// limit once rather than twice.
bool Keep(Transfer& t, std::size_t length) {
    const std::size_t limit = t.engine.options.limits.wholeReply;
    std::size_t wanted = t.buffer.size() + length;
    if (t.buffer.empty()) {
        curl_off_t declared = -1;
        Libcurl().easy_getinfo(t.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
        if (declared > 0 && static_cast<std::uint64_t>(declared) > limit) return false;
        if (declared > 0) wanted = std::max(wanted, static_cast<std::size_t>(declared));
    }
    if (length > limit - t.buffer.size()) return false;
    if (wanted > t.buffer.capacity()) {
        // Past half the limit the next step is the limit itself, so the last copy is never of a
        // buffer nearly as large. A fresh string takes the capacity asked for; reserve on the old
        // one would double it.
        std::size_t capacity = std::max(wanted, 2 * t.buffer.capacity());
        if (capacity > limit / 2) capacity = limit;
        std::string grown;
        grown.reserve(capacity);
        grown.append(t.buffer);
        t.buffer.swap(grown);
    }
    return true;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Bounded memory for streams: while the reader is behind, libcurl holds the bytes back and
    // stops reading the connection.
    if (t.streamed && t.Unread() >= t.engine.options.streamBufferLimit) {
        t.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    try {
        if (!t.streamed && !Keep(t, length)) {
            t.tooLarge = true;
            return 0;  // stops the transfer
        }
        t.buffer.append(data, length);
    } catch (...) {
        t.thrown = std::current_exception();
        return 0;  // stops the transfer
    }
    return length;
}

size_t OnUpload(char* buffer, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    BodySource* source = t.body.Source();
    const std::uint64_t total = source->Length();
    try {
        std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, total - t.given));
        if (room == 0) return 0;
        std::size_t got = source->Read(buffer, room);
        if (got == 0 || got > room)
            throw std::runtime_error("The request body ended before its stated length.");
        t.given += got;
        return got;
    } catch (...) {
        t.thrown = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

int OnSeek(void* user, curl_off_t offset, int origin) {
    auto& t = *static_cast<Transfer*>(user);
    // libcurl rewinds a body only to send it again, before it comes to the attempt itself: a
    // request that goes out once is stopped here.
    if (t.once) {
        t.resendStopped = true;
        return CURL_SEEKFUNC_CANTSEEK;
    }
    if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    try {
        if (!t.body.Source()->Rewind()) return CURL_SEEKFUNC_CANTSEEK;
    } catch (...) {
        t.thrown = std::current_exception();
        return CURL_SEEKFUNC_FAIL;
    }
    t.given = 0;
    return CURL_SEEKFUNC_OK;
}

// Called each time libcurl is about to send the request on a connection: once, unless it tries
// again on another connection. Every such attempt, redirects aside (none are followed), comes here
// first, over HTTP/1.1 and HTTP/2 alike.
int OnAttempt(void* user, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(user);
    ++t.attempts;
    if (t.once && t.attempts > 1) {
        t.resendStopped = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

CURLcode OnTlsContext(CURL*, void* sslContext, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    try {
        t.engine.options.tlsCheck->Prepare(sslContext, t.tls);
    } catch (...) {
        t.thrown = std::current_exception();
        return CURLE_ABORTED_BY_CALLBACK;
    }
    return CURLE_OK;
}

Failure Refused(FailureKind kind, std::string header = {}) {
    return Failure{kind, std::move(header), {}};
}

// The address with any user name, password and fragment taken out (credentials go in headers, never
// in the address), its path kept exactly as written; plus its scheme and host.
struct Address {
    std::string url;
    std::string scheme;
    std::string host;
};

std::optional<Address> ReadAddress(const std::string& url) {
    std::unique_ptr<CURLU, UrlDelete> parsed(Libcurl().url());
    if (!parsed) throw std::bad_alloc();
    if (Libcurl().url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK)
        return std::nullopt;
    Address address;
    CurlText scheme, host, full;
    if (Libcurl().url_get(parsed.get(), CURLUPART_SCHEME, &scheme.text, 0) != CURLUE_OK) return std::nullopt;
    address.scheme = scheme.text;
    if (!EqualsIgnoringCase(address.scheme, "http") && !EqualsIgnoringCase(address.scheme, "https"))
        return std::nullopt;
    if (Libcurl().url_get(parsed.get(), CURLUPART_HOST, &host.text, 0) != CURLUE_OK) return std::nullopt;
    address.host = host.text;
    for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_FRAGMENT}) {
        Libcurl().url_set(parsed.get(), part, nullptr, 0);
    }
    if (Libcurl().url_get(parsed.get(), CURLUPART_URL, &full.text, 0) != CURLUE_OK) return std::nullopt;
    address.url = full.text;
    return address;
}

bool HasField(const HeaderList& fields, std::string_view name) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
}

void Append(std::unique_ptr<curl_slist, ListDelete>& list, const std::string& line) {
    curl_slist* grown = Libcurl().slist_append(list.get(), line.c_str());
    if (!grown) throw std::bad_alloc();
    (void)list.release();
    list.reset(grown);
}

// Whether the whole request, head and body, was handed to the connection. The transfer must have
// got past its connection set-up (the pre-transfer mark), so a proxy's CONNECT request, which
// libcurl counts among the request bytes, does not count as ours.
bool RequestWentOut(const Transfer& t) {
    long requestBytes = 0;
    curl_off_t bodyBytes = 0;
    curl_off_t pretransfer = 0;
    Libcurl().easy_getinfo(t.easy.get(), CURLINFO_REQUEST_SIZE, &requestBytes);
    Libcurl().easy_getinfo(t.easy.get(), CURLINFO_SIZE_UPLOAD_T, &bodyBytes);
    Libcurl().easy_getinfo(t.easy.get(), CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    return pretransfer > 0 && requestBytes > 0 && static_cast<std::uint64_t>(bodyBytes) >= t.body.Length();
}

Failure FailureOf(const Transfer& t) {
    Failure failure;
    failure.detail = t.errorText[0] ? t.errorText : Libcurl().easy_strerror(t.code);
    if ((t.tls && t.tls->refused) || t.code == CURLE_PEER_FAILED_VERIFICATION) {
        failure.kind = FailureKind::Untrusted;
        return failure;
    }
    // libcurl refuses a header line past its own limit while the head is still coming (out of
    // memory in older releases, "too large" in newer ones): a reply past a limit, not a cut one.
    constexpr int kCurlTooLarge = 100;
    const bool headRefused = t.replyBegan && !t.headersDone &&
                             (t.code == CURLE_OUT_OF_MEMORY || static_cast<int>(t.code) == kCurlTooLarge);
    if (t.tooLarge || headRefused) {
        failure.kind = FailureKind::TooLarge;
        return failure;
    }
    // The first attempt went out and its connection ended before any answer: the server may have
    // acted on it, and it is not sent again.
    if (t.resendStopped) {
        failure.kind = FailureKind::ReplyEnded;
        failure.detail = "The connection ended before the reply began; the request was not sent again.";
        return failure;
    }
    // Once the request has reached the server, whatever came back instead of a whole reply (a cut,
    // a reset, bytes that are no HTTP) may have left it applied: that is a cut reply, never "could
    // not be reached", whichever code libcurl gives it.
    bool reached =
        t.replyBegan || t.code == CURLE_GOT_NOTHING || t.code == CURLE_PARTIAL_FILE || RequestWentOut(t);
    failure.kind = reached ? FailureKind::ReplyEnded : FailureKind::Unreachable;
    return failure;
}

Result<std::unique_ptr<Transfer>> StartTransfer(Client::Engine& engine, const Request& request,
                                                bool streamed) {
    if (!IsFieldName(request.method)) throw std::invalid_argument("The request method is not a token.");
    for (const auto& [name, value] : request.headers) {
        if (!IsFieldName(name) || !IsFieldValue(value)) return Refused(FailureKind::HeaderRefused, name);
    }
    auto address = ReadAddress(request.url);
    if (!address) return Refused(FailureKind::AddressRefused);

    CURLM* multi = engine.Multi();
    auto t = std::make_unique<Transfer>(engine);
    t->easy.reset(Libcurl().easy_init());
    if (!t->easy) throw std::bad_alloc();
    t->streamed = streamed;
    t->url = std::move(address->url);
    t->body = request.body;
    t->answered = request.answered;
    CURL* easy = t->easy.get();

    for (const auto& [name, value] : request.headers) {
        // libcurl drops "Name:" with nothing after it; "Name;" is its way to send an empty value.
        std::string_view trimmed = TrimBlanks(value);
        Append(t->fields, trimmed.empty() ? name + ";" : name + ": " + std::string(trimmed));
    }
    // Only what the caller set: no Accept of libcurl's own, no 100-continue round trip.
    if (!HasField(request.headers, "Accept")) Append(t->fields, "Accept:");
    if (!HasField(request.headers, "Expect")) Append(t->fields, "Expect:");

    Set(easy, CURLOPT_PRIVATE, static_cast<void*>(t.get()));
    Set(easy, CURLOPT_URL, t->url.c_str());
    Set(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    Set(easy, CURLOPT_PATH_AS_IS, 1L);
    Set(easy, CURLOPT_FOLLOWLOCATION, 0L);
    Set(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    Set(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    Set(easy, CURLOPT_PIPEWAIT, 1L);
    Set(easy, CURLOPT_NOSIGNAL, 1L);
    Set(easy, CURLOPT_ERRORBUFFER, t->errorText);
    Set(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    Set(easy, CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
    Set(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    Set(easy, CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
    t->once = !EqualsIgnoringCase(request.method, "GET") && !EqualsIgnoringCase(request.method, "HEAD");
    Set(easy, CURLOPT_PREREQFUNCTION, &OnAttempt);
    Set(easy, CURLOPT_PREREQDATA, static_cast<void*>(t.get()));

    // Proxies only as the run's snapshot says; an empty no-proxy list keeps libcurl from reading
    // the live environment for one.
    std::string proxy = engine.options.proxies.For(address->scheme, address->host);
    Set(easy, CURLOPT_PROXY, proxy.c_str());
    Set(easy, CURLOPT_NOPROXY, "");
    Set(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

    if (!engine.options.trustedAuthoritiesPem.empty()) {
        curl_blob authorities{const_cast<char*>(engine.options.trustedAuthoritiesPem.data()),
                              engine.options.trustedAuthoritiesPem.size(), CURL_BLOB_COPY};
        Set(easy, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
        Set(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        Set(easy, CURLOPT_CAINFO_BLOB, &authorities);
    }
    if (engine.options.tlsCheck) {
        t->tls = std::make_shared<TlsOutcome>();
        Set(easy, CURLOPT_SSL_CTX_FUNCTION, &OnTlsContext);
        Set(easy, CURLOPT_SSL_CTX_DATA, static_cast<void*>(t.get()));
    }

    const std::string& method = request.method;
    bool sendsBody = request.body.Present() || method == "POST" || method == "PUT" || method == "PATCH";
    if (method == "HEAD") {
        Set(easy, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" || sendsBody) {
        Set(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (sendsBody) {
        Set(easy, CURLOPT_POST, 1L);
        Set(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.Length()));
        if (t->body.Source()) {
            Set(easy, CURLOPT_READFUNCTION, &OnUpload);
            Set(easy, CURLOPT_READDATA, static_cast<void*>(t.get()));
            Set(easy, CURLOPT_SEEKFUNCTION, &OnSeek);
            Set(easy, CURLOPT_SEEKDATA, static_cast<void*>(t.get()));
        } else {
            const std::string* bytes = t->body.InMemory();
            Set(easy, CURLOPT_POSTFIELDS, bytes ? bytes->data() : "");
        }
        // libcurl would label a body it sends this way as a form.
        if (!HasField(request.headers, "Content-Type")) Append(t->fields, "Content-Type:");
    }
    Set(easy, CURLOPT_HTTPHEADER, t->fields.get());

    CURLMcode added = Libcurl().multi_add_handle(multi, easy);
    if (added != CURLM_OK)
        throw std::runtime_error(std::string("libcurl: ") + Libcurl().multi_strerror(added));
    t->attached = true;
    return t;
}

Failure QuietBoundPassed() {
    return Failure{FailureKind::NoAnswer, {}, "No byte arrived within the quiet bound."};
}

}  // namespace

Client::Client(ClientOptions options) : engine_(std::make_shared<Engine>(std::move(options))) {}
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

Result<Reply> Client::Send(const Request& request, std::stop_token stop) {
    if (stop.stop_requested()) return Cancelled{};
    Engine& engine = *engine_;
    std::lock_guard lock(engine.mutex);
    auto started = StartTransfer(engine, request, false);
    if (!started.Ok()) return started.Error();
    Transfer& t = *started.Value();
    SteadyTime deadline = engine.Now() + request.timeout.value_or(engine.options.timeout);
    switch (engine.Drive([&] { return t.done; }, deadline, stop)) {
        case Engine::Wait::Cancelled:
            return Cancelled{};
        case Engine::Wait::TimedOut:
            return Failure{FailureKind::NoAnswer, {}, "No complete reply within the time-out."};
        case Engine::Wait::Ready:
            break;
    }
    t.Detach();
    if (t.thrown) std::rethrow_exception(t.thrown);
    // A connection that broke because the run is stopping is the stop, not a failure.
    if (t.code != CURLE_OK) return stop.stop_requested() ? Result<Reply>(Cancelled{}) : FailureOf(t);
    return Reply{t.status, std::move(t.headers), std::move(t.buffer)};
}

struct Stream::State {
    ~State() {
        if (transfer) {
            std::lock_guard lock(engine->mutex);
            transfer.reset();
        }
    }
    // How the finished transfer ended. A connection that broke because the run is stopping is the
    // stop, not a failure.
    ReadResult Ending(const std::stop_token& stop) {
        if (transfer->thrown) std::rethrow_exception(transfer->thrown);
        if (transfer->code == CURLE_OK) return ReadResult{ReadStatus::End, std::nullopt};
        if (stop.stop_requested()) return Cancel();
        return ReadResult{ReadStatus::Failed, FailureOf(*transfer)};
    }

    // Ends the transfer at once: a cancelled read leaves nothing running behind it.
    ReadResult Cancel() {
        transfer->Detach();
        cancelled = true;
        return ReadResult{ReadStatus::Cancelled, std::nullopt};
    }

    // Ends the transfer at once, and every later read fails the same way.
    ReadResult TooLarge(std::string detail) {
        transfer->Detach();
        partial.clear();
        overLimit = Failure{FailureKind::TooLarge, {}, std::move(detail)};
        return ReadResult{ReadStatus::Failed, overLimit};
    }

    // What a read gives before it looks at the transfer: the end it already came to, if any.
    std::optional<ReadResult> Over(const std::stop_token& stop) {
        if (cancelled || stop.stop_requested()) return Cancel();
        if (overLimit) return ReadResult{ReadStatus::Failed, overLimit};
        return std::nullopt;
    }

    std::shared_ptr<Client::Engine> engine;
    std::unique_ptr<Transfer> transfer;
    std::string partial;  // the start of a line whose end has not arrived
    bool skipLf = false;  // the last line ended with CR: a LF right after it belongs to it
    bool cancelled = false;
    std::optional<Failure> overLimit;  // the reply went past a limit
};

Result<Stream> Client::Open(const Request& request, std::stop_token stop) {
    if (stop.stop_requested()) return Cancelled{};
    auto state = std::make_unique<Stream::State>();
    state->engine = engine_;
    Engine& engine = *engine_;
    std::unique_lock lock(engine.mutex);
    auto started = StartTransfer(engine, request, true);
    if (!started.Ok()) return started.Error();
    state->transfer = std::move(started.Value());
    Transfer& t = *state->transfer;
    SteadyTime deadline = engine.Now() + request.timeout.value_or(engine.options.timeout);
    auto wait = engine.Drive([&] { return t.headersDone || t.done; }, deadline, stop);
    if (wait != Engine::Wait::Ready || (t.done && t.code != CURLE_OK && !t.headersDone)) {
        std::exception_ptr thrown = t.thrown;
        std::optional<Failure> failure;
        if (wait == Engine::Wait::TimedOut) {
            failure = Failure{FailureKind::NoAnswer, {}, "No reply headers within the time-out."};
        } else if (wait == Engine::Wait::Ready && !stop.stop_requested()) {
            failure = FailureOf(t);
        }
        state->transfer.reset();
        if (thrown) std::rethrow_exception(thrown);
        if (failure) return *failure;
        return Cancelled{};
    }
    lock.unlock();
    return Stream(std::move(state));
}

Stream::Stream(std::unique_ptr<State> state) : state_(std::move(state)) {}
Stream::Stream(Stream&&) noexcept = default;
Stream& Stream::operator=(Stream&&) noexcept = default;
Stream::~Stream() = default;

int Stream::Status() const {
    return state_->transfer->status;
}
const Headers& Stream::ReplyHeaders() const {
    return state_->transfer->headers;
}

ReadResult Stream::Read(std::string& into, std::optional<std::chrono::milliseconds> quietBound,
                        std::stop_token stop) {
    State& s = *state_;
    auto& engine = *s.engine;
    std::lock_guard lock(engine.mutex);
    if (auto over = s.Over(stop)) return *over;
    Transfer& t = *s.transfer;
    if (t.Unread() == 0 && !t.done) {
        std::optional<SteadyTime> deadline;
        if (quietBound) deadline = engine.Now() + *quietBound;
        auto wait = engine.Drive([&] { return t.Unread() > 0 || t.done; }, deadline, stop);
        if (wait == Client::Engine::Wait::Cancelled) return s.Cancel();
        if (wait == Client::Engine::Wait::TimedOut) return ReadResult{ReadStatus::Failed, QuietBoundPassed()};
    }
    if (t.Unread() > 0) {
        into.append(t.buffer, t.consumed);
        t.Consume(t.Unread());
        return ReadResult{ReadStatus::Data, std::nullopt};
    }
    return s.Ending(stop);
}

ReadResult Stream::ReadLine(std::string& line, std::optional<std::chrono::milliseconds> quietBound,
                            std::stop_token stop) {
    State& s = *state_;
    auto& engine = *s.engine;
    std::lock_guard lock(engine.mutex);
    if (auto over = s.Over(stop)) return *over;
    Transfer& t = *s.transfer;
    const std::size_t limit = engine.options.limits.line;
    for (;;) {
        while (t.Unread() > 0) {
            std::string_view rest(t.buffer.data() + t.consumed, t.Unread());
            if (s.skipLf) {
                s.skipLf = false;
                if (rest.front() == '\n') {
                    t.Consume(1);
                    continue;
                }
            }
            auto end = rest.find_first_of("\r\n");
            // A line is kept whole until its end arrives, so its length is bounded rather than the
            // memory of the run.
            if (std::min(end, rest.size()) > limit - s.partial.size()) {
                return s.TooLarge("A line went past the line limit.");
            }
            if (end == std::string_view::npos) {
                s.partial.append(rest);
                t.Consume(rest.size());
                break;
            }
            s.partial.append(rest.substr(0, end));
            s.skipLf = rest[end] == '\r';
            t.Consume(end + 1);
            line.swap(s.partial);
            s.partial.clear();
            return ReadResult{ReadStatus::Data, std::nullopt};
        }
        if (t.done) {
            if (t.code == CURLE_OK && !t.thrown && !s.partial.empty()) {
                line.swap(s.partial);
                s.partial.clear();
                return ReadResult{ReadStatus::Data, std::nullopt};
            }
            s.partial.clear();
            return s.Ending(stop);
        }
        std::optional<SteadyTime> deadline;
        if (quietBound) deadline = engine.Now() + *quietBound;
        auto wait = engine.Drive([&] { return t.Unread() > 0 || t.done; }, deadline, stop);
        if (wait == Client::Engine::Wait::Cancelled) return s.Cancel();
        if (wait == Client::Engine::Wait::TimedOut) return ReadResult{ReadStatus::Failed, QuietBoundPassed()};
    }
}

ReadResult Stream::ReadToEnd(std::string& into, std::stop_token stop) {
    const std::size_t limit = state_->engine->options.limits.wholeReply;
    const std::size_t start = into.size();
    for (;;) {
        ReadResult result = Read(into, std::nullopt, stop);
        if (result.status != ReadStatus::Data) return result;
        if (into.size() - start > limit) {
            into.resize(start);
            std::lock_guard lock(state_->engine->mutex);
            return state_->TooLarge("The reply went past the whole-reply limit.");
        }
    }
}

}  // namespace duvran::http
