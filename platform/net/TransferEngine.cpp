/*
 * Runs a session's HTTP transfers on one worker thread around a libcurl multi handle. Start and
 * cancel only queue an operation and wake the worker; run takes the queue, lets begin check and
 * admit each task, drives libcurl, and hands ended transfers to finished, which follows a redirect
 * or passes a result to complete. The transfer table, the hosts and the pending check belong to
 * the worker and need no lock; the mutex guards the queue and two flags. An engine comes from
 * create and needs shutdown, as the worker owns a reference until it stops.
 */
#include "net/TransferEngine.h"

#include "dispatch/Clock.h"
#include "dispatch/Queue.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace net::detail {
namespace {
using TimePoint = dispatch::Clock::TimePoint;
using std::chrono::milliseconds;

constexpr int maximumRedirects = 16;
// Platform codes that the foundation's list does not name.
constexpr long unknownCode = -1;
constexpr long httpTooManyRedirectsCode = -1007;
constexpr long secureConnectionFailedCode = -1200;
constexpr long serverCertificateUntrustedCode = -1202;
constexpr long dataLengthExceedsMaximumCode = -1103;

fnd::Error urlError(long code) {
    using namespace fnd::URLError;
    switch (code) {
    case cancelled:
        return make(code, "cancelled");
    case badURL:
        return make(code, "bad URL");
    case unsupportedURL:
        return make(code, "unsupported URL");
    case timedOut:
        return make(code, "The request timed out.");
    case cannotFindHost:
        return make(code, "A server with the specified hostname could not be found.");
    case cannotConnectToHost:
        return make(code, "Could not connect to the server.");
    case networkConnectionLost:
        return make(code, "The network connection was lost.");
    case notConnectedToInternet:
        return make(code, "The Internet connection appears to be offline.");
    case badServerResponse:
        return make(code, "The server returned a bad response.");
    case httpTooManyRedirectsCode:
        return make(code, "too many HTTP redirects");
    case secureConnectionFailedCode:
        return make(code, "A secure connection to the server cannot be made.");
    case serverCertificateUntrustedCode:
        return make(code, "The certificate for this server is invalid.");
    default:
        return make(code, "unknown error");
    }
}

fnd::Error answerTooLargeError(std::uint64_t limit) {
    return fnd::URLError::make(
        dataLengthExceedsMaximumCode,
        fmt::format("The server's answer is larger than the {} bytes this session reads into memory.", limit));
}

// The length a "Content-Length" value announces; several (a folded field) announce the largest. Past 64 bits counts
// as the largest length there is.
std::optional<std::uint64_t> announcedLength(std::string_view value) {
    std::optional<std::uint64_t> length;
    std::uint64_t current = 0;
    bool digits = false;
    // Closes the current run of digits; without the digits flag a separator or an empty value
    // would count as an announced length of 0.
    auto take = [&] {
        if (digits) {
            length = std::max(length.value_or(0), current);
        }
        current = 0;
        digits = false;
    };
    for (char c : value) {
        if (c >= '0' && c <= '9') {
            auto digit = std::uint64_t(c - '0');
            // Tests before multiplying, so the sum cannot wrap: at 1844674407370955161 a digit 5
            // gives exactly UINT64_MAX, a digit 6 saturates, and once there it stays.
            current = current > (UINT64_MAX - digit) / 10 ? UINT64_MAX : current * 10 + digit;
            digits = true;
        } else {
            take();
        }
    }
    // The last run ends with the text, not with a separator: "10, 25" takes 10 at the comma and 25
    // here, giving 25.
    take();
    return length;
}

fnd::Error errorForTransfer(CURLcode code, long systemError) {
    using namespace fnd::URLError;
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return urlError(timedOut);
    case CURLE_COULDNT_RESOLVE_HOST:
        return urlError(cannotFindHost);
    case CURLE_COULDNT_CONNECT:
        return urlError(systemError == ENETUNREACH ? notConnectedToInternet : cannotConnectToHost);
    case CURLE_URL_MALFORMAT:
        return urlError(badURL);
    // The scheme was checked before the start, so this is an answer that is not HTTP.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
        return urlError(badServerResponse);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return urlError(networkConnectionLost);
    case CURLE_PEER_FAILED_VERIFICATION:
        return urlError(serverCertificateUntrustedCode);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return urlError(secureConnectionFailedCode);
    default:
        return urlError(unknownCode);
    }
}

// What has to match for a redirect to be followed and, in its key form, what the per-host limit
// counts by; http and https on one host are therefore counted apart.
struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const Origin&) const = default;
    std::string key() const { return scheme + "://" + host + ":" + std::to_string(port); }
};

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<Origin> originOf(const fnd::URL& url) {
    if (!url.scheme()) {
        return std::nullopt;
    }
    Origin origin{lowercased(*url.scheme()), lowercased(url.host().value_or("")), 0};
    origin.port = url.port().value_or(origin.scheme == "https" ? 443 : origin.scheme == "http" ? 80 : -1);
    return origin;
}

// Line breaks or NULs in a field would let a value write further header lines.
bool isSafeFieldText(std::string_view text) {
    // The explicit length keeps the NUL in the set; a plain literal would end before it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos;
}

bool isToken(std::string_view text) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || extra.find(static_cast<char>(c)) != extra.npos;
    });
}

// The methods whose repetition changes nothing more than the first request did.
bool isIdempotent(std::string_view method) {
    static constexpr std::array<std::string_view, 6> idempotent{"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"};
    return std::find(idempotent.begin(), idempotent.end(), method) != idempotent.end();
}

// Loopback never goes through a proxy that the environment names.
std::string noProxyList() {
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        // The first variable with a value wins, so NO_PROXY is read only when no_proxy is unset or
        // empty. The loopback names are joined to it because setting the option replaces what
        // libcurl would read from the environment itself.
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return std::string(value) + "," + list;
        }
    }
    return list;
}
} // namespace

fnd::Error cancelledError() {
    return urlError(fnd::URLError::cancelled);
}

// State of one task from admission to its result. libcurl holds raw pointers to this object, its
// body and its header list, so it lives behind a unique_ptr, whose target keeps its address, and
// must outlast the easy handle.
struct TransferEngine::Transfer {
    std::shared_ptr<URLSessionTask> task;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;

    fnd::URL url;
    std::string origin; // "scheme://host:port": the key of the per-host limit
    // True once the transfer holds one of its host's places; it stays true across redirects, and
    // complete uses it to know whether a place is freed.
    bool attached = false;
    std::string method;
    HTTPHeaderFields headers;
    std::optional<fnd::Data> body;

    fnd::Data received;
    std::uint64_t maximumSize = 0;
    std::optional<std::uint64_t> announcedSize;
    bool tooLarge = false;
    std::vector<std::pair<std::string, std::string>> responseHeaders;
    TimePoint lastActivity;
    milliseconds idleTimeout{0};
    curl_off_t uploaded = 0;
    int redirects = 0;

    explicit Transfer(fnd::URL url) : url(std::move(url)) {}
    ~Transfer() { release(); }
    void release() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        // The handle goes first, since it still points at the list. Both pointers end up null, so
        // a redirect can release and attach again and a second release from the destructor does
        // nothing.
        curl_slist_free_all(headerList);
        headerList = nullptr;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        // The announced length is judged once the body starts, as a HEAD or "304" answer announces one it never
        // sends; the bytes themselves are counted as decoded, as a compressed answer can announce few.
        if (transfer->announcedSize.value_or(0) > transfer->maximumSize ||
            size * count > transfer->maximumSize - transfer->received.size()) {
            // The subtraction above cannot wrap, as received never grows past the maximum: with a
            // limit of 1000 and 900 received, 100 more bytes fit and 101 do not. Returning 0 makes
            // libcurl abort with a write error, which finished tells from others by this flag.
            transfer->tooLarge = true;
            return 0;
        }
        transfer->received.insert(transfer->received.end(), data, data + size * count);
        transfer->lastActivity = dispatch::clock().now();
        return size * count;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        transfer->lastActivity = dispatch::clock().now();
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            transfer->responseHeaders.clear(); // an interim answer came before this one
            transfer->announcedSize.reset();
            return size * count;
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        auto colon = line.find(':');
        if (colon == line.npos || colon == 0) {
            // The full size is returned for ignored lines too, or libcurl would take it for a
            // failure and abort. The blank line that ends the header block has no colon and leaves
            // here.
            return size * count;
        }
        std::string_view value = line.substr(colon + 1);
        auto first = value.find_first_not_of(" \t");
        value =
            first == value.npos ? std::string_view() : value.substr(first, value.find_last_not_of(" \t") - first + 1);
        if (lowercased(std::string(line.substr(0, colon))) == "content-length") {
            if (auto length = announcedLength(value)) {
                transfer->announcedSize = std::max(transfer->announcedSize.value_or(0), *length);
            }
        }
        transfer->responseHeaders.emplace_back(line.substr(0, colon), value);
        return size * count;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploadedNow) {
        auto* transfer = static_cast<Transfer*>(user);
        // libcurl calls this regularly even when nothing moves; only a changed count is activity,
        // or a stalled upload would never time out. Downloads are noted by the other two
        // callbacks.
        if (uploadedNow != transfer->uploaded) {
            transfer->uploaded = uploadedNow;
            transfer->lastActivity = dispatch::clock().now();
        }
        return 0;
    }

    HTTPHeaderFields foldedResponseHeaders() const {
        HTTPHeaderFields fields;
        for (const auto& [name, value] : responseHeaders) {
            // Names match without letter case and the first spelling is kept: "Vary: a" then
            // "vary: b" become "Vary" with "a, b".
            auto [it, inserted] = fields.try_emplace(name, value);
            if (!inserted) {
                it->second += ", " + value;
            }
        }
        return fields;
    }
};

std::shared_ptr<TransferEngine> TransferEngine::create(URLSessionConfiguration configuration) {
    auto engine = std::make_shared<TransferEngine>(std::move(configuration));
    engine->worker_ = std::thread([engine] { engine->run(); });
    return engine;
}

TransferEngine::TransferEngine(URLSessionConfiguration configuration) : configuration_(std::move(configuration)) {
    static std::once_flag globalInit;
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

TransferEngine::~TransferEngine() {
    // Only the worker itself can be the last owner while it still runs, at the very end of its function.
    if (worker_.joinable()) {
        worker_.detach();
    }
    curl_multi_cleanup(multi_);
}

void TransferEngine::start(std::shared_ptr<URLSessionTask> task) {
    enqueue({true, std::move(task)});
}

void TransferEngine::cancel(std::shared_ptr<URLSessionTask> task) {
    enqueue({false, std::move(task)});
}

void TransferEngine::enqueue(Operation operation) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            // The worker takes every queued operation at once, so one wake-up per batch is enough.
            if (operations_.empty()) {
                // Waking before the push loses nothing: the worker needs this mutex to take the
                // queue, and a wake-up sent while it is not polling makes its next poll return at
                // once.
                curl_multi_wakeup(multi_);
            }
            operations_.push_back(std::move(operation));
            return;
        }
    }
    // After shutdown a start and a cancel both end the task as cancelled, on the caller's thread
    // and outside the lock, so finish may call back into the engine.
    operation.task->finish(std::unexpected(cancelledError()));
}

void TransferEngine::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        curl_multi_wakeup(multi_);
    }
    // A thread cannot join itself, so a shutdown called on the worker, for instance while it
    // finishes a task, only sets the flag and lets run end.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) {
        worker_.join();
    }
}

void TransferEngine::run() {
    for (;;) {
        std::vector<Operation> operations;
        bool stop = false;
        bool checkDue = false;
        {
            std::lock_guard lock(mutex_);
            operations.swap(operations_);
            stop = stopping_;
            checkDue = std::exchange(timeoutCheckDue_, false);
        }
        for (auto& operation : operations) {
            if (operation.start) {
                begin(operation.task);
            } else if (auto it = transfers_.find(operation.task.get()); it != transfers_.end()) {
                complete(*it->second, std::unexpected(cancelledError()));
            } else {
                operation.task->finish(std::unexpected(cancelledError()));
            }
        }
        if (stop) {
            // Set first, so that complete hands no freed place to a waiting transfer. Operations
            // queued before the stop were handled above, so the transfers they began are ended
            // here too.
            draining_ = true;
            while (!transfers_.empty()) {
                complete(*transfers_.begin()->second, std::unexpected(cancelledError()));
            }
            return;
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            // Copied out first: the message does not survive removing its handle from the multi
            // handle, which finished leads to.
            CURLcode code = message->data.result;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            finished(*transfer, code);
        }
        // After the perform, so bytes that just arrived renew a transfer before its idleness is
        // judged.
        if (checkDue) {
            failIdleTransfers();
        }
        // Every reason to look again (operations, due timeout checks) wakes the poll; libcurl's own timers shorten it.
        curl_multi_poll(multi_, nullptr, 0, 60'000, nullptr);
    }
}

void TransferEngine::begin(const std::shared_ptr<URLSessionTask>& task) {
    const URLRequest& request = task->originalRequest();
    auto origin = originOf(request.url());
    if (!origin) {
        task->finish(std::unexpected(urlError(fnd::URLError::badURL)));
        return;
    }
    if (origin->scheme != "http" && origin->scheme != "https") {
        task->finish(std::unexpected(urlError(fnd::URLError::unsupportedURL)));
        return;
    }
    if (origin->host.empty()) {
        task->finish(std::unexpected(urlError(fnd::URLError::badURL)));
        return;
    }
    auto transfer = std::make_unique<Transfer>(request.url().absoluteURL());
    transfer->task = task;
    transfer->method = request.httpMethod();
    transfer->body = request.httpBody();
    transfer->headers = request.allHTTPHeaderFields();
    for (const auto& [name, value] : configuration_.httpAdditionalHeaders) {
        // try_emplace keeps the request's own field when the session sets the same name, in
        // whatever letter case.
        transfer->headers.try_emplace(name, value);
    }
    bool safe = isToken(transfer->method);
    for (const auto& [name, value] : transfer->headers) {
        safe = safe && isToken(name) && isSafeFieldText(value);
    }
    if (!safe) {
        task->finish(std::unexpected(urlError(fnd::URLError::badURL)));
        return;
    }
    // The shorter wait wins: 60 s in the request and 30 s in the session give 30 s.
    transfer->idleTimeout = std::min(request.timeoutInterval(), configuration_.timeoutIntervalForRequest);
    transfer->maximumSize = configuration_.maximumResponseSize;
    transfer->origin = origin->key();
    // Over the per-host limit a transfer waits here, its timeout already running, until one of the host's ends.
    auto& host = hosts_[transfer->origin];
    Transfer& added = *transfers_.emplace(task.get(), std::move(transfer)).first->second;
    // A limit of zero or less counts as 1, since otherwise each transfer would wait for a place
    // that nobody frees. The place is taken before attach, so that complete gives it back if
    // attach fails.
    if (host.active < std::max(1, configuration_.httpMaximumConnectionsPerHost)) {
        ++host.active;
        added.attached = true;
        if (!attach(added)) {
            complete(added, std::unexpected(urlError(unknownCode)));
        }
    } else {
        added.lastActivity = dispatch::clock().now();
        checkTimeoutsBy(added.lastActivity + added.idleTimeout);
        host.waiting.push_back(task.get());
    }
}

// Builds a fresh easy handle from the transfer's current state, for a first request and again for
// each redirect followed. On false the caller must complete the transfer, which also cleans up a
// handle made halfway.
bool TransferEngine::attach(Transfer& transfer) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        return false;
    }
    transfer.easy = easy;
    static const std::string noProxy = noProxyList();
    curl_easy_setopt(easy, CURLOPT_URL, transfer.url.absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are decided here, not by the library
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, ""); // as the platform: compressed answers, decoded here
    curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    // This limit on the whole exchange runs on libcurl's own clock, unlike the idle timeout; both
    // end as timedOut.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(configuration_.timeoutIntervalForResource.count()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default; without them an upload would look idle.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    const std::string& method = transfer.method;
    // The library sends a request again, unasked, when a reused connection dies before an answer; a server that had
    // read it would act twice. A request that must not be repeated goes on a connection of its own instead.
    if (!isIdempotent(method)) {
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    }
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (transfer.body || method == "POST" || method == "PUT" || method == "PATCH") {
        // Without a body these still say so (Content-Length: 0), or a server waits for one.
        static const char empty[] = "";
        const fnd::Data* body = transfer.body ? &*transfer.body : nullptr;
        // libcurl does not copy these bytes, so the body must stay untouched until the handle is
        // cleaned up. The static empty array gives an empty body a non-null pointer; with null,
        // libcurl would ask its read callback for data.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body && !body->empty() ? body->data() : (const void*)empty);
        if (method != "POST") {
            // POSTFIELDS turns the request into a POST; this restores the real method name, also
            // for a GET that has a body.
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else if (method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    for (const auto& [name, value] : transfer.headers) {
        // "Name;" is how the library sends a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        transfer.headerList = curl_slist_append(transfer.headerList, line.c_str());
    }
    // No field that the request did not ask for: no form content type, no waiting for "100 Continue".
    if (transfer.body && !transfer.headers.contains("Content-Type")) {
        transfer.headerList = curl_slist_append(transfer.headerList, "Content-Type:");
    }
    if (!transfer.headers.contains("Expect")) {
        transfer.headerList = curl_slist_append(transfer.headerList, "Expect:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

    // Restarts the idle wait: a transfer that queued for 20 s gets its full timeout again once it
    // starts.
    transfer.lastActivity = dispatch::clock().now();
    checkTimeoutsBy(transfer.lastActivity + transfer.idleTimeout);
    return curl_multi_add_handle(multi_, easy) == CURLM_OK;
}

void TransferEngine::finished(Transfer& transfer, CURLcode code) {
    if (transfer.tooLarge) {
        complete(transfer, std::unexpected(answerTooLargeError(transfer.maximumSize)));
        return;
    }
    if (code != CURLE_OK) {
        long systemError = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_OS_ERRNO, &systemError);
        complete(transfer, std::unexpected(errorForTransfer(code, systemError)));
        return;
    }
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100) {
        complete(transfer, std::unexpected(urlError(fnd::URLError::badServerResponse)));
        return;
    }
    char* location = nullptr;
    bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect && curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK &&
        location != nullptr) {
        // libcurl has already resolved Location against the request's URL; the text belongs to the
        // easy handle, so it is parsed before release.
        auto next = fnd::URL::parse(location);
        auto from = originOf(transfer.url);
        auto to = next ? originOf(*next) : std::nullopt;
        // Elsewhere, the redirect itself is the answer.
        if (from && to && *from == *to) {
            // 16 redirects are followed; the 17th fails the task. The count is kept across
            // attaches.
            if (++transfer.redirects > maximumRedirects) {
                complete(transfer, std::unexpected(urlError(httpTooManyRedirectsCode)));
                return;
            }
            // The same transfer goes on with a new handle and keeps its host's place. The old
            // handle must be gone before the body is dropped, since it points at those bytes.
            curl_multi_remove_handle(multi_, transfer.easy);
            transfer.release();
            transfer.url = std::move(*next);
            // 303 turns everything but HEAD into GET; 301 and 302 do so only for POST. A PUT
            // answered with 301, or any request answered with 307 or 308, is repeated with its
            // method and body.
            bool becomesGet = (status == 303 && transfer.method != "HEAD") ||
                              ((status == 301 || status == 302) && transfer.method == "POST");
            if (becomesGet) {
                transfer.method = "GET";
                transfer.body.reset();
            }
            // A credential was meant for the request it was given to, not for where that one points.
            transfer.headers.erase("Authorization");
            transfer.received.clear();
            transfer.announcedSize.reset();
            transfer.responseHeaders.clear();
            transfer.uploaded = 0;
            if (!attach(transfer)) {
                complete(transfer, std::unexpected(urlError(unknownCode)));
            }
            return;
        }
    }
    HTTPURLResponse response(transfer.url, static_cast<int>(status), transfer.foldedResponseHeaders());
    complete(transfer, DataResponse{std::move(transfer.received), std::move(response)});
}

void TransferEngine::complete(Transfer& transfer, DataTaskResult result) {
    // Erasing destroys the transfer, so the task, origin and place flag that are needed afterwards
    // are copied first. The transfer is out of the table before finish runs.
    auto task = transfer.task;
    if (transfer.easy != nullptr) {
        curl_multi_remove_handle(multi_, transfer.easy);
    }
    const std::string origin = transfer.origin;
    const bool wasAttached = transfer.attached;
    transfers_.erase(task.get());
    task->finish(std::move(result));

    auto host = hosts_.find(origin);
    if (host == hosts_.end()) {
        return;
    }
    auto& waiting = host->second.waiting;
    if (!wasAttached) {
        // A waiting transfer never held a place, so active stays as it is; it must leave the
        // queue, or its stale key would later be looked up.
        waiting.erase(std::find(waiting.begin(), waiting.end(), task.get()));
    } else if (!draining_ && !waiting.empty()) {
        // The freed place goes to the host's longest waiting transfer.
        Transfer& next = *transfers_.at(waiting.front());
        // active does not change, as one transfer replaces another: with a limit of 2, 2 stay
        // active. Should attach fail, the nested complete passes the place on and may erase the
        // host entry, hence the return.
        waiting.pop_front();
        next.attached = true;
        if (!attach(next)) {
            complete(next, std::unexpected(urlError(unknownCode)));
        }
        return;
    } else {
        --host->second.active;
    }
    if (host->second.active == 0 && waiting.empty()) {
        hosts_.erase(host);
    }
}

void TransferEngine::failIdleTransfers() {
    auto now = dispatch::clock().now();
    // A check that is due is spent; left in place it would make checkTimeoutsBy skip later ones.
    if (pendingCheck_ && *pendingCheck_ <= now) {
        pendingCheck_.reset();
    }
    std::vector<Transfer*> idle;
    std::optional<TimePoint> next;
    for (auto& [task, transfer] : transfers_) {
        TimePoint deadline = transfer->lastActivity + transfer->idleTimeout;
        if (deadline <= now) {
            idle.push_back(transfer.get());
        } else if (!next || deadline < *next) {
            next = deadline;
        }
    }
    // Collected before being ended, because complete erases from the table that the loop above
    // walks.
    for (Transfer* transfer : idle) {
        complete(*transfer, std::unexpected(urlError(fnd::URLError::timedOut)));
    }
    if (next) {
        checkTimeoutsBy(*next);
    }
}

void TransferEngine::checkTimeoutsBy(TimePoint deadline) {
    // An earlier pending check suffices, since failIdleTransfers then schedules the next: with one
    // pending at 10 s, a deadline at 30 s adds nothing, while one at 5 s does.
    if (pendingCheck_ && *pendingCheck_ <= deadline) {
        return;
    }
    pendingCheck_ = deadline;
    // The dispatch clock decides when a wait has been too long, so tests can move time by hand.
    dispatch::clock().schedule(deadline, dispatch::Queue::global(), [weak = weak_from_this()] {
        // The weak reference lets the engine go while a check is still scheduled. This runs on the
        // global queue, so it only sets the flag and leaves the transfers to the worker.
        if (auto engine = weak.lock()) {
            std::lock_guard lock(engine->mutex_);
            engine->timeoutCheckDue_ = true;
            curl_multi_wakeup(engine->multi_);
        }
    });
}

} // namespace net::detail
