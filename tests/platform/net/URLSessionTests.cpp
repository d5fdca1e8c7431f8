/*
 * Drives the HTTP session against servers on the loopback interface and checks both what they
 * received and what the completion handlers were given. start() resumes a task whose result lands
 * in a shared Answer through the main queue, and await() runs that queue until the result is
 * there. Tests with a slow route wait for the request to arrive before they cancel it, advance the
 * clock or drop the session, so that the event meets a request in flight. The counts of unfinished
 * and held tasks are static, so tests compare with an earlier value or end the hold they began.
 */
#include "net/URLSession.h"

#include "dispatch/Clock.h"
#include "dispatch/MainLoop.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

using namespace std::chrono_literals;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

namespace {
// The upper limit for a wait. A test that passes goes on as soon as its condition holds.
constexpr auto patience = 20s;

// Each answer arrives on the main queue, which the test pumps while it waits.
struct Answer {
    std::optional<net::DataTaskResult> result;
    // Lets tests show that a handler ran exactly once; a second result alone would just overwrite
    // the first unnoticed.
    int calls = 0;
};

std::shared_ptr<Answer> start(net::URLSession& session, const net::URLRequest& request,
                              std::shared_ptr<net::URLSessionTask>* started = nullptr) {
    // The handler holds its own reference to the answer, so a result that comes after the caller
    // has given up still has a place to go.
    auto answer = std::make_shared<Answer>();
    auto task = session.dataTask(request, dispatch::Queue::main(), [answer](net::DataTaskResult result) {
        ++answer->calls;
        answer->result = std::move(result);
    });
    // Tasks are created suspended, so without this call no answer would come.
    task->resume();
    if (started != nullptr) {
        *started = task;
    }
    return answer;
}

// Returns a copy, so the result also stays in the answer for later checks. After a timeout the
// failure is recorded and an error returned, which lets the caller go on without reading an empty
// optional.
net::DataTaskResult await(const std::shared_ptr<Answer>& answer) {
    if (!dispatch::runMainUntil([&] { return answer->result.has_value(); }, patience)) {
        ADD_FAILURE() << "no answer";
        return std::unexpected(fnd::Error("Test", 0));
    }
    return *answer->result;
}

net::DataTaskResult perform(net::URLSession& session, const net::URLRequest& request) {
    return await(start(session, request));
}

// Text that does not parse is recorded as a failure, and a fixed address is returned so that the
// caller still has a URL to work with.
fnd::URL url(const std::string& text) {
    auto parsed = fnd::URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*fnd::URL::parse("http://127.0.0.1:9/"));
}

net::URLRequest makeRequest(const std::string& text, std::string method = "GET",
                            std::map<std::string, std::string> headers = {}) {
    net::URLRequest request(url(text));
    request.setHTTPMethod(std::move(method));
    request.setAllHTTPHeaderFields(headers);
    return request;
}

// A route that notes when a request has reached the server, then holds the answer back.
std::shared_ptr<std::atomic<bool>> slowRoute(LoopbackServer& server, const std::string& path) {
    // Shared between the route's handler and the test, and atomic because the server may set it
    // from another thread.
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    server.route("GET", path, [arrived](const LoopbackRequest&) {
        *arrived = true;
        // The delay is longer than the 20 seconds a test waits, so a late answer from the server
        // cannot be taken for the outcome under test.
        return LoopbackResponse{.status = 200, .headers = {}, .body = "late", .delay = 30s};
    });
    return arrived;
}

// A failed assertion leaves only this function; the failure is recorded, but the calling test goes
// on.
void awaitArrival(const std::shared_ptr<std::atomic<bool>>& arrived) {
    ASSERT_TRUE(dispatch::runMainUntil([&] { return arrived->load(); }, patience));
}
} // namespace

TEST(URLSession, RequestArrivesWithExactMethodHeadersQueryAndBodyBytes) {
    LoopbackServer server;
    server.route("PUT", "/items/7", LoopbackResponse{.status = 201, .headers = {}, .body = "stored", .delay = {}});
    net::URLSessionConfiguration configuration;
    configuration.httpAdditionalHeaders = {{"X-Session", "extra"}, {"Accept-Language", "en"}};
    auto session = net::URLSession::create(configuration);

    // Six bytes, among them a zero, a line break and values above 127, which would be lost or
    // altered if the body were handled as text.
    fnd::Data body{0x00, 0xff, '\r', '\n', 0x80, 'a'};
    auto request = makeRequest(
        server.url("/items/7?q=a%20b&x=1"), "PUT",
        {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer t0k3n"}, {"accept-language", "de"}});
    // The lambda is called on the spot: it copies the request and adds the body to the copy only.
    auto result = perform(*session, [&] {
        auto withBody = request;
        withBody.setHTTPBody(body);
        return withBody;
    }());
    ASSERT_TRUE(result) << result.error().localizedDescription();
    EXPECT_EQ(result->response.statusCode(), 201);
    EXPECT_EQ(fnd::stringFromData(result->data), "stored");

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "PUT");
    EXPECT_EQ(received[0].path, "/items/7");
    EXPECT_EQ(received[0].query, "q=a%20b&x=1");
    EXPECT_EQ(received[0].body, body);
    EXPECT_EQ(received[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(received[0].header("Authorization"), "Bearer t0k3n");
    EXPECT_EQ(received[0].header("X-Session"), "extra");
    // The request's own field wins over the session's, whatever its letter case.
    EXPECT_EQ(received[0].header("Accept-Language"), "de");
    EXPECT_EQ(received[0].header("Content-Length"), "6");
    // The body goes out without the client first asking, by an Expect field, whether it is
    // welcome.
    EXPECT_FALSE(received[0].hasHeader("Expect"));
}

TEST(URLSession, UploadTaskSendsItsBodyInsteadOfTheRequestBody) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    // Three mebibytes and 5 bytes, so the last piece is an odd remainder for a transfer that works
    // in even blocks.
    fnd::Data upload(3 * 1024 * 1024 + 5);
    for (std::size_t i = 0; i < upload.size(); ++i) {
        // Neighbouring bytes differ and the pattern repeats after 256, so a body that was shifted
        // or put together wrongly is unlikely to compare equal.
        upload[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    auto request = makeRequest(server.url("/upload"), "POST");
    request.setHTTPBody(fnd::dataFromString("ignored"));
    auto answer = std::make_shared<Answer>();
    session
        ->uploadTask(request, upload, dispatch::Queue::main(),
                     [answer](net::DataTaskResult r) { answer->result = std::move(r); })
        ->resume();
    ASSERT_TRUE(await(answer));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].body, upload);
    // The upload does not make up a content type that the request did not name.
    EXPECT_FALSE(server.requests()[0].hasHeader("Content-Type"));
}

TEST(URLSession, EveryHTTPStatusIsAnAnswerNotAnError) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    for (int status : {200, 204, 401, 404, 500}) {
        std::string path = "/status/" + std::to_string(status);
        // A 204 answer has no body by definition, so none is set and none expected.
        std::string body = status == 204 ? "" : "body of " + std::to_string(status);
        server.route(
            "GET", path,
            LoopbackResponse{
                .status = status, .headers = {{"X-Reply", "one"}, {"X-Reply", "two"}}, .body = body, .delay = {}});
        auto result = perform(*session, makeRequest(server.url(path)));
        ASSERT_TRUE(result) << status << ": " << result.error().localizedDescription();
        EXPECT_EQ(result->response.statusCode(), status);
        EXPECT_EQ(fnd::stringFromData(result->data), body);
        EXPECT_EQ(result->response.url().absoluteString(), server.url(path));
        // The server sends the field twice; the values must come back joined in the order they
        // were sent, under a name in other letter case.
        EXPECT_EQ(result->response.valueForHTTPHeaderField("x-reply"), "one, two") << status;
    }
    // No route: the server's own 404.
    auto missing = perform(*session, makeRequest(server.url("/nowhere")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->response.statusCode(), 404);
}

TEST(URLSession, CancellingASlowRequestAnswersCancelledOnce) {
    LoopbackServer server;
    auto arrived = slowRoute(server, "/slow");
    auto session = net::URLSession::create();
    // This task is never resumed. It exists before the count is taken, to show that a suspended
    // task does not count as unfinished.
    auto task = session->dataTask(makeRequest(server.url("/slow")), dispatch::Queue::main(), nullptr);
    EXPECT_EQ(task->state(), net::URLSessionTask::State::suspended);
    // The count covers the whole process, so the test compares with this value instead of
    // expecting fixed numbers.
    const auto before = net::URLSessionTask::unfinishedCount();

    std::shared_ptr<net::URLSessionTask> running;
    auto answer = start(*session, makeRequest(server.url("/slow?token=secret")), &running);
    awaitArrival(arrived);
    EXPECT_EQ(net::URLSessionTask::unfinishedCount(), before + 1) << "the running task, not the suspended one";
    // Named by method and address, its query (which may hold a secret) left out.
    auto named = net::URLSessionTask::unfinishedRequests();
    EXPECT_NE(std::ranges::find(named, "GET " + server.url("/slow")), named.end());
    for (const auto& request : named) {
        EXPECT_EQ(request.find("secret"), std::string::npos) << request;
    }
    running->cancel();
    // A second cancel must not produce a second answer, which the call count at the end confirms.
    running->cancel();
    auto result = await(answer);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), fnd::URLError::make(fnd::URLError::cancelled));
    EXPECT_EQ(running->state(), net::URLSessionTask::State::completed);
    EXPECT_EQ(net::URLSessionTask::unfinishedCount(), before);
    EXPECT_EQ(net::URLSessionTask::unfinishedRequests().size(), before);
    session.reset(); // joins the worker: a late second answer would now be queued
    dispatch::drainMain();
    EXPECT_EQ(answer->calls, 1);
}

TEST(URLSession, HeldAnswersWaitForTheirRelease) {
    LoopbackServer server;
    server.route("GET", "/a", LoopbackResponse{.status = 200, .headers = {}, .body = "first", .delay = {}});
    server.route("GET", "/b", LoopbackResponse{.status = 200, .headers = {}, .body = "second", .delay = {}});
    auto session = net::URLSession::create();
    const auto before = net::URLSessionTask::unfinishedCount();
    // The hold is static and applies to tasks of any session, so it has to be switched off before
    // the test ends.
    net::URLSessionTask::holdCompletions(true);
    auto first = start(*session, makeRequest(server.url("/a")));
    // Waiting for the first answer to be held before the second request starts fixes their order.
    ASSERT_TRUE(dispatch::runMainUntil([] { return net::URLSessionTask::heldCompletionCount() == 1; }, patience));
    auto second = start(*session, makeRequest(server.url("/b")));
    ASSERT_TRUE(dispatch::runMainUntil([] { return net::URLSessionTask::heldCompletionCount() == 2; }, patience));
    EXPECT_EQ(net::URLSessionTask::unfinishedCount(), before) << "a held task has finished";
    // Runs whatever is queued on the main queue, so an answer that slipped past the hold would be
    // counted below.
    dispatch::drainMain();
    EXPECT_EQ(first->calls + second->calls, 0) << "nothing answered while held";

    // Hands over the two held answers but does not end the hold: the third request below is held
    // again.
    EXPECT_EQ(net::URLSessionTask::releaseHeldCompletions(), 2u);
    EXPECT_EQ(net::URLSessionTask::heldCompletionCount(), 0u);
    ASSERT_TRUE(await(first));
    EXPECT_EQ(fnd::stringFromData(first->result->value().data), "first");
    ASSERT_TRUE(await(second));

    // Ending the hold hands over what is still held.
    auto third = start(*session, makeRequest(server.url("/a")));
    ASSERT_TRUE(dispatch::runMainUntil([] { return net::URLSessionTask::heldCompletionCount() == 1; }, patience));
    net::URLSessionTask::holdCompletions(false);
    ASSERT_TRUE(await(third));
    auto fourth = start(*session, makeRequest(server.url("/b")));
    ASSERT_TRUE(await(fourth)) << "answers come at once again";
    EXPECT_EQ(net::URLSessionTask::heldCompletionCount(), 0u);
}

TEST(URLSession, HeldPicturesAreReleasedAloneAndTheOtherAnswersStayInOrder) {
    LoopbackServer server;
    server.route("GET", "/list", LoopbackResponse{.status = 200, .headers = {}, .body = "[]", .delay = {}});
    server.route(
        "GET", "/pic",
        LoopbackResponse{.status = 200, .headers = {{"Content-Type", "Image/PNG"}}, .body = "png", .delay = {}});
    auto session = net::URLSession::create();
    // From here the list's answer is held first and the picture's second, so releasing pictures
    // has to pick from behind an older entry.
    net::URLSessionTask::holdCompletions(true);
    auto list = start(*session, makeRequest(server.url("/list")));
    ASSERT_TRUE(dispatch::runMainUntil([] { return net::URLSessionTask::heldCompletionCount() == 1; }, patience));
    auto picture = start(*session, makeRequest(server.url("/pic")));
    ASSERT_TRUE(dispatch::runMainUntil([] { return net::URLSessionTask::heldCompletionCount() == 2; }, patience));

    // The answer counts as a picture although its content type is written "Image/PNG", so letter
    // case does not matter. The return value is the number released.
    EXPECT_EQ(net::URLSessionTask::releaseHeldPictures(), 1u);
    ASSERT_TRUE(await(picture));
    EXPECT_EQ(fnd::stringFromData(picture->result->value().data), "png");
    dispatch::drainMain();
    EXPECT_EQ(list->calls, 0) << "the list's answer is still held";
    // With only the list left there is nothing to release, and the attempt must not disturb what
    // is held.
    EXPECT_EQ(net::URLSessionTask::releaseHeldPictures(), 0u);
    EXPECT_EQ(net::URLSessionTask::heldCompletionCount(), 1u);
    net::URLSessionTask::holdCompletions(false);
    ASSERT_TRUE(await(list));
}

TEST(URLSession, TaskCancelledBeforeResumeSendsNothing) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    auto answer = std::make_shared<Answer>();
    auto task = session->dataTask(makeRequest(server.url("/never")), dispatch::Queue::main(),
                                  [answer](net::DataTaskResult r) { answer->result = std::move(r); });
    const auto before = net::URLSessionTask::unfinishedCount();
    // Cancelling a suspended task is enough to have it answered, and the resume after it must not
    // bring it back to life.
    task->cancel();
    task->resume();
    EXPECT_EQ(await(answer).error().code(), fnd::URLError::cancelled);
    EXPECT_EQ(net::URLSessionTask::unfinishedCount(), before);
    // The session is dropped before the requests are counted, so a request still on its way would
    // not be missed.
    session.reset();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLSession, NoBytesWithinTheTimeoutAnswersTimedOut) {
    // With the clock replaced, the timeout passes by advancing it and the test does not wait ten
    // real seconds.
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    LoopbackServer server;
    auto arrived = slowRoute(server, "/slow");
    auto session = net::URLSession::create();
    auto request = makeRequest(server.url("/slow"));
    request.setTimeoutInterval(10s);
    auto answer = start(*session, request);
    // The clock moves only once the server has the request, so what times out is the wait for an
    // answer.
    awaitArrival(arrived);
    clock.advance(11s);
    auto result = await(answer);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::timedOut);
}

TEST(URLSession, SessionTimeoutIsUsedWhenShorterThanTheRequests) {
    dispatch::ManualClock clock;
    dispatch::ClockOverride useClock(clock);
    LoopbackServer server;
    auto arrived = slowRoute(server, "/slow");
    net::URLSessionConfiguration configuration;
    // The request keeps its default of 60 seconds. Advancing by 6 passes only the session's 5, so
    // the shorter of the two must have been used.
    configuration.timeoutIntervalForRequest = 5s;
    auto session = net::URLSession::create(configuration);
    auto answer = start(*session, makeRequest(server.url("/slow")));
    awaitArrival(arrived);
    clock.advance(6s);
    auto result = await(answer);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::timedOut);
}

TEST(URLSession, TransportFailuresMapToURLErrorCodes) {
    int closedPort = 0;
    {
        // The server lives only for this block. Its port was free to listen on a moment ago and
        // has no listener afterwards, so a connection to it is refused.
        LoopbackServer gone;
        closedPort = gone.port();
    }
    auto session = net::URLSession::create();
    // Text without a scheme or a host is a bad URL, while a complete URL of another scheme is an
    // unsupported one. None of these may end as an answer.
    const std::vector<std::pair<std::string, long>> cases{
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", fnd::URLError::cannotConnectToHost},
        {"relative/path", fnd::URLError::badURL},
        {"http:///no-host", fnd::URLError::badURL},
        {"ftp://127.0.0.1/file", fnd::URLError::unsupportedURL},
        {"file:///etc/hostname", fnd::URLError::unsupportedURL},
    };
    for (const auto& [url, code] : cases) {
        auto result = perform(*session, makeRequest(url));
        ASSERT_FALSE(result) << url;
        EXPECT_EQ(result.error().domain(), fnd::URLError::domain);
        EXPECT_EQ(result.error().code(), code) << url;
    }
}

namespace {
// A peer on loopback that answers one connection with the bytes given, then with `bodyBytes` more (or until the
// client stops reading), and counts what it wrote.
class RawPeer {
public:
    // The address asks for port 0, so the system picks a free one and getsockname reads it back.
    // The socket listens before the thread starts, so a client may connect before accept is
    // reached.
    RawPeer(std::string head, std::uint64_t bodyBytes) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, head = std::move(head), bodyBytes] {
            int connection = ::accept(listener_, nullptr, nullptr);
            char buffer[1024];
            (void)::read(connection, buffer, sizeof buffer);
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it
            // the signal would end the whole test program.
            if (::send(connection, head.data(), head.size(), MSG_NOSIGNAL) == ssize_t(head.size())) {
                const std::string chunk(64 * 1024, 'x');
                while (written_ < bodyBytes) {
                    auto part = std::min<std::uint64_t>(chunk.size(), bodyBytes - written_);
                    auto sent = ::send(connection, chunk.data(), part, MSG_NOSIGNAL);
                    // An error here means that the client has closed the connection, which is the
                    // expected end when an answer is too large.
                    if (sent <= 0) {
                        break;
                    }
                    written_ += std::uint64_t(sent);
                }
            }
            ::close(connection);
        });
    }
    ~RawPeer() {
        // The thread uses the listener, so it is joined before the socket is closed.
        finish();
        ::close(listener_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Waits for the peer to be done; what it wrote of the body.
    std::uint64_t finish() {
        // Joining makes the plain counter readable without a lock, since the thread has ended by
        // then. The check allows a second call, as the destructor makes one after a test has
        // already called this. The thread first waits in accept, so a client has to have
        // connected.
        if (thread_.joinable()) {
            thread_.join();
        }
        return written_;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::uint64_t written_ = 0;
    std::thread thread_;
};
} // namespace

TEST(URLSession, AnswerThatIsNotHTTPIsABadServerResponse) {
    RawPeer peer("SSH-2.0-nothing-like-http\r\n\r\n", 0);
    auto session = net::URLSession::create();
    auto result = perform(*session, makeRequest(peer.url()));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::badServerResponse);
}

// An answer is read into memory only up to the session's limit: what the server announces is judged before the body
// is read, what it sends as it arrives. The server gets to write little more than the client's buffers hold.
TEST(URLSession, AnswerPastTheSizeLimitFailsWithoutBeingRead) {
    // 2 << 30 is 2147483648, the very length announced in the cases below.
    constexpr std::uint64_t gigabytes2 = std::uint64_t(2) << 30;
    struct Case {
        const char* name;
        std::string head;
        std::uint64_t body;
        std::uint64_t limit;
        std::string method;
        bool fails;
    };
    // Loopback socket buffers hold a few megabytes that the server writes before it sees the client stop reading.
    constexpr std::uint64_t buffered = std::uint64_t(16) << 20;
    const std::uint64_t defaultLimit = net::URLSessionConfiguration().maximumResponseSize;
    // The cases lie on both sides of the rule. The 23-digit length does not fit 64 bits and must
    // count as too large instead of wrapping to a small number. A length equal to the limit,
    // 1048576, is still accepted. A HEAD answer may announce any length, because no body follows
    // it.
    const std::vector<Case> cases{
        {"2 GB announced", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", gigabytes2, defaultLimit, "GET",
         true},
        {"more than 64 bits announced", "HTTP/1.1 200 OK\r\ncontent-length: 99999999999999999999999\r\n\r\n",
         gigabytes2, defaultLimit, "GET", true},
        {"nothing announced, more sent", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", 4 << 20, 1 << 20, "GET", true},
        {"exactly the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n", 1 << 20, 1 << 20, "GET", false},
        {"2 GB announced for a HEAD request", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", 0, defaultLimit,
         "HEAD", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(c.head, c.body);
        net::URLSessionConfiguration configuration;
        configuration.maximumResponseSize = c.limit;
        auto session = net::URLSession::create(configuration);
        auto result = perform(*session, makeRequest(peer.url(), c.method));
        // Waits for the peer's thread, so the number is final. With 2 GB announced it must stay
        // below 16 MiB, which shows that the client stopped and did not read on.
        auto written = peer.finish();
        if (!c.fails) {
            ASSERT_TRUE(result) << result.error().localizedDescription();
            // For the HEAD case this expects an empty body, although the answer announced 2 GB.
            EXPECT_EQ(result->data.size(), c.body);
            continue;
        }
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().domain(), fnd::URLError::domain);
        EXPECT_EQ(result.error().code(), -1103);
        EXPECT_NE(result.error().localizedDescription().find("larger than the " + std::to_string(c.limit) + " bytes"),
                  std::string::npos)
            << result.error().localizedDescription();
        // An announced length stops the transfer before its body is read; otherwise the limit is read first.
        EXPECT_LT(written, (c.body < gigabytes2 ? c.limit : 0) + buffered);
    }
}

TEST(URLSession, HeaderFieldThatCouldWriteFurtherLinesIsRefusedUnsent) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    // One value contains a line break that would start another header line, and one name contains
    // a space, which a field name may not have.
    for (auto fields :
         std::vector<std::map<std::string, std::string>>{{{"X-Note", "a\r\nX-Injected: 1"}}, {{"Bad Name", "v"}}}) {
        auto result = perform(*session, makeRequest(server.url("/"), "GET", fields));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), fnd::URLError::badURL);
    }
    // The method is written into the request line, so a line break in it is refused as well.
    EXPECT_FALSE(perform(*session, makeRequest(server.url("/"), "GET\r\nX: 1")));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLSession, TwoHundredConcurrentRequestsOnOneSessionAreEachAnsweredOnce) {
    LoopbackServer server;
    // Each request gets its own query back, so an answer given to the wrong handler is recognised
    // by its number.
    server.route("GET", "/echo", [](const LoopbackRequest& request) {
        return LoopbackResponse{.status = 200, .headers = {}, .body = request.query, .delay = {}};
    });
    auto session = net::URLSession::create();
    constexpr int count = 200;
    std::vector<std::shared_ptr<Answer>> answers;
    for (int i = 0; i < count; ++i) {
        answers.push_back(start(*session, makeRequest(server.url("/echo?n=" + std::to_string(i)))));
    }
    auto allAnswered = [&] {
        return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a->result.has_value(); });
    };
    ASSERT_TRUE(dispatch::runMainUntil(allAnswered, patience));
    // Dropping the session and draining the queue lets any surplus callback run before the calls
    // are counted.
    session.reset();
    dispatch::drainMain();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(answers[i]->calls, 1) << i;
        ASSERT_TRUE(*answers[i]->result) << i;
        EXPECT_EQ(fnd::stringFromData((*answers[i]->result)->data), "n=" + std::to_string(i));
    }
    // Exactly as many requests as were started: none was lost and none was sent twice.
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(count));
}

// A server that reads a request's body and then drops the connection without an answer may have acted on it; the
// transport must not send such a request again on its own.
TEST(URLSession, ARequestThatMustNotBeRepeatedIsSentOnceWhenItsConnectionDiesUnanswered) {
    for (const std::string method : {"POST", "PATCH"}) {
        SCOPED_TRACE(method);
        LoopbackServer server;
        // This first exchange leaves an open connection behind. When a reused connection dies,
        // HTTP clients often resend by themselves, so the report has to go out over one.
        server.route("GET", "/warm", LoopbackResponse{.status = 200, .headers = {}, .body = "kept alive", .delay = {}});
        // The server takes in the whole request and then drops the connection without an answer.
        server.route(method, "/reports", LoopbackResponse{.status = 201, .headers = {}, .body = "", .lost = true});
        auto session = net::URLSession::create();
        // The connection stays open for the next request.
        ASSERT_TRUE(perform(*session, makeRequest(server.url("/warm"))));

        auto request = makeRequest(server.url("/reports"), method, {{"Content-Type", "application/json"}});
        request.setHTTPBody(fnd::dataFromString(R"({"reading": 12})"));
        auto result = perform(*session, request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), fnd::URLError::networkConnectionLost);
        auto requests = server.requests();
        // One warm-up and one report; a report sent again would make it three.
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, method);
        EXPECT_EQ(fnd::stringFromData(requests[1].body), R"({"reading": 12})");
    }
}

TEST(URLSession, SameOriginRedirectIsFollowedWithoutTheAuthorizationField) {
    LoopbackServer server;
    server.route("POST", "/old",
                 LoopbackResponse{.status = 303, .headers = {{"Location", "/new"}}, .body = "", .delay = {}});
    server.route("GET", "/new", LoopbackResponse{.status = 200, .headers = {}, .body = "moved here", .delay = {}});
    server.route("PUT", "/keep",
                 LoopbackResponse{.status = 307, .headers = {{"Location", "/kept"}}, .body = "", .delay = {}});
    server.route("PUT", "/kept", [](const LoopbackRequest& r) {
        return LoopbackResponse{.status = 200, .headers = {}, .body = fnd::stringFromData(r.body), .delay = {}};
    });
    auto session = net::URLSession::create();

    // Has both a credential and an ordinary field, to show that only the credential is dropped on
    // the way.
    auto post = makeRequest(server.url("/old"), "POST", {{"Authorization", "Bearer secret"}, {"X-Trace", "7"}});
    post.setHTTPBody(fnd::dataFromString("form"));
    auto result = perform(*session, post);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->response.statusCode(), 200);
    EXPECT_EQ(result->response.url().absoluteString(), server.url("/new"));
    EXPECT_EQ(fnd::stringFromData(result->data), "moved here");

    // The field name is in lower case here, so removing it must not depend on its spelling.
    auto put = makeRequest(server.url("/keep"), "PUT", {{"authorization", "Bearer secret"}});
    put.setHTTPBody(fnd::dataFromString("payload"));
    auto kept = perform(*session, put);
    ASSERT_TRUE(kept);
    EXPECT_EQ(fnd::stringFromData(kept->data), "payload");

    auto received = server.requests();
    // Two exchanges of two requests each, in the order /old, /new, /keep, /kept.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].header("Authorization"), "Bearer secret");
    // 303 turns into a GET without body; the credential stays behind, other fields go along.
    EXPECT_EQ(received[1].method, "GET");
    EXPECT_TRUE(received[1].body.empty());
    EXPECT_FALSE(received[1].hasHeader("Authorization"));
    EXPECT_EQ(received[1].header("X-Trace"), "7");
    // 307 keeps method and body.
    EXPECT_EQ(received[3].method, "PUT");
    EXPECT_FALSE(received[3].hasHeader("Authorization"));
}

TEST(URLSession, RedirectToAnotherOriginIsAnsweredAsItIs) {
    LoopbackServer server;
    // A second server has a port of its own, and a different port alone makes a different origin.
    LoopbackServer elsewhere;
    server.route(
        "GET", "/away",
        LoopbackResponse{
            .status = 302, .headers = {{"Location", elsewhere.url("/take")}}, .body = "see there", .delay = {}});
    auto session = net::URLSession::create();
    auto result = perform(*session, makeRequest(server.url("/away"), "GET", {{"Authorization", "Bearer secret"}}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->response.statusCode(), 302);
    EXPECT_EQ(result->response.valueForHTTPHeaderField("Location"), elsewhere.url("/take"));
    EXPECT_EQ(fnd::stringFromData(result->data), "see there");
    // The other server is never contacted, so the credential cannot have reached it; the caller
    // gets the 302 itself, with its Location and body.
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST(URLSession, EndlessRedirectsFail) {
    LoopbackServer server;
    server.route("GET", "/loop",
                 LoopbackResponse{.status = 302, .headers = {{"Location", "/loop"}}, .body = "", .delay = {}});
    auto session = net::URLSession::create();
    auto result = perform(*session, makeRequest(server.url("/loop")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), -1007);
    // The first request and sixteen followed redirects make 17; the next redirect is not followed
    // and the task fails.
    EXPECT_EQ(server.requestCount(), 17u);
}

TEST(URLSession, DroppingTheSessionCancelsWhatIsInFlight) {
    LoopbackServer server;
    auto arrived = slowRoute(server, "/slow");
    auto session = net::URLSession::create();
    auto answer = start(*session, makeRequest(server.url("/slow")));
    awaitArrival(arrived);
    // Drops the test's only reference. The answer must still arrive through the main queue, as a
    // cancellation and not as silence.
    session.reset();
    EXPECT_EQ(await(answer).error().code(), fnd::URLError::cancelled);
}

TEST(URLSession, PublisherDeliversTheAnswerThenFinishesOrFails) {
    LoopbackServer server;
    server.route("GET", "/hello", LoopbackResponse{.status = 200, .headers = {}, .body = "hi", .delay = {}});
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    auto session = net::URLSession::create();
    // Keeps values and completion apart, so the test can tell an answer followed by a finish from
    // a failure without any value.
    struct Events {
        std::vector<std::string> values;
        std::optional<rx::Completion<fnd::Error>> completion;
    };
    // The callbacks write into events by reference, so both objects are declared before the
    // subscriptions and outlive them.
    auto subscribe = [&](const std::string& text, Events& events) {
        return session->dataTaskPublisher(makeRequest(text))
            .receiveOn(dispatch::Queue::main())
            .sink([&events](const rx::Completion<fnd::Error>& c) { events.completion = c; },
                  [&events](const net::DataResponse& r) { events.values.push_back(fnd::stringFromData(r.data)); });
    };
    Events ok;
    Events refused;
    auto first = subscribe(server.url("/hello"), ok);
    auto second = subscribe("http://127.0.0.1:" + std::to_string(closedPort) + "/", refused);
    // Both requests run at the same time, and the wait ends only when each has completed, in
    // whichever order.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return ok.completion && refused.completion; }, patience));
    EXPECT_EQ(ok.values, std::vector<std::string>{"hi"});
    EXPECT_TRUE(ok.completion->isFinished());
    EXPECT_TRUE(refused.values.empty());
    ASSERT_FALSE(refused.completion->isFinished());
    EXPECT_EQ(refused.completion->failure->code(), fnd::URLError::cannotConnectToHost);
}

// One connection per host, a slow route that holds it and a fast one.
class OneConnectionPerHost : public ::testing::Test {
protected:
    // The route is added while members are being initialised, which works because the server is
    // declared before the flag. The session is declared last and so is destroyed first, while the
    // server is still there.
    OneConnectionPerHost() : arrived(slowRoute(server, "/slow")) {
        server.route("GET", "/fast", LoopbackResponse{.status = 200, .headers = {}, .body = "quick", .delay = {}});
        net::URLSessionConfiguration configuration;
        configuration.httpMaximumConnectionsPerHost = 1;
        session = net::URLSession::create(configuration);
    }

    LoopbackServer server;
    std::shared_ptr<std::atomic<bool>> arrived;
    std::shared_ptr<net::URLSession> session;
};

TEST_F(OneConnectionPerHost, TransfersOverTheLimitWaitAndCanBeCancelledUnsent) {
    std::shared_ptr<net::URLSessionTask> first;
    std::shared_ptr<net::URLSessionTask> second;
    // Both ask for the slow route, but only one connection is allowed, so the second waits inside
    // the session without being sent.
    auto firstAnswer = start(*session, makeRequest(server.url("/slow")), &first);
    auto secondAnswer = start(*session, makeRequest(server.url("/slow")), &second);
    awaitArrival(arrived);
    // Cancelled while waiting, the second must be answered at once, although the first still holds
    // the connection.
    second->cancel();
    EXPECT_EQ(await(secondAnswer).error().code(), fnd::URLError::cancelled);
    first->cancel();
    EXPECT_EQ(await(firstAnswer).error().code(), fnd::URLError::cancelled);

    // The place the first one held is free again.
    auto third = perform(*session, makeRequest(server.url("/fast")));
    ASSERT_TRUE(third);
    EXPECT_EQ(fnd::stringFromData(third->data), "quick");
    auto received = server.requests();
    // One /slow and one /fast: the cancelled second request left no trace on the server.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].path, "/slow");
    EXPECT_EQ(received[1].path, "/fast");
}

TEST_F(OneConnectionPerHost, AWaitingTransferStartsWhenTheOneAheadEnds) {
    std::shared_ptr<net::URLSessionTask> blocker;
    auto blocked = start(*session, makeRequest(server.url("/slow")), &blocker);
    auto waiting = start(*session, makeRequest(server.url("/fast")));
    awaitArrival(arrived);
    // The slow request has arrived and the fast one is still waiting, so the server has seen
    // exactly one.
    EXPECT_EQ(server.requestCount(), 1u);
    // Ending the blocker has to start the waiting transfer by itself; the test does nothing
    // further for it.
    blocker->cancel();
    auto result = await(waiting);
    ASSERT_TRUE(result);
    EXPECT_EQ(fnd::stringFromData(result->data), "quick");
    EXPECT_EQ(await(blocked).error().code(), fnd::URLError::cancelled);
}

TEST(URLSession, SharedSessionIsOneAndAnswers) {
    LoopbackServer server;
    server.route("GET", "/", LoopbackResponse{.status = 200, .headers = {}, .body = "shared", .delay = {}});
    // Two calls must return the same object, which also shows that the session outlives the
    // temporary references taken here.
    EXPECT_EQ(net::URLSession::shared(), net::URLSession::shared());
    auto result = perform(*net::URLSession::shared(), makeRequest(server.url("/")));
    ASSERT_TRUE(result);
    EXPECT_EQ(fnd::stringFromData(result->data), "shared");
}
