#include "net/URLSession.h"

#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;

namespace {
constexpr auto patience = 20s;

net::DataTaskResult perform(net::URLSession& session, const net::URLRequest& request) {
    auto answer = std::make_shared<std::promise<net::DataTaskResult>>();
    auto future = answer->get_future();
    session.dataTask(request, [answer](net::DataTaskResult result) { answer->set_value(std::move(result)); })->resume();
    if (future.wait_for(patience) != std::future_status::ready) {
        ADD_FAILURE() << "no answer";
        return std::unexpected(fnd::Error("Test", 0));
    }
    return future.get();
}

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

// A handler that reports when a request has reached the server, then holds the answer back.
LoopbackResponse arrivedThenDelayed(std::shared_ptr<std::promise<void>> arrived, const LoopbackRequest&) {
    arrived->set_value();
    return LoopbackResponse{.status = 200, .headers = {}, .body = "late", .delay = 30s};
}
} // namespace

TEST(URLSession, RequestArrivesWithExactMethodHeadersQueryAndBodyBytes) {
    LoopbackServer server;
    server.route("PUT", "/items/7", LoopbackResponse{.status = 201, .headers = {}, .body = "stored", .delay = {}});
    net::URLSessionConfiguration configuration;
    configuration.httpAdditionalHeaders = {{"X-Session", "extra"}, {"Accept-Language", "en"}};
    auto session = net::URLSession::create(configuration);

    fnd::Data body{0x00, 0xff, '\r', '\n', 0x80, 'a'};
    auto request = makeRequest(
        server.url("/items/7?q=a%20b&x=1"), "PUT",
        {{"Content-Type", "application/octet-stream"}, {"Authorization", "Bearer t0k3n"}, {"accept-language", "de"}});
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
    EXPECT_FALSE(received[0].hasHeader("Expect"));
}

TEST(URLSession, UploadTaskSendsItsBodyInsteadOfTheRequestBody) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    fnd::Data upload(3 * 1024 * 1024 + 5);
    for (std::size_t i = 0; i < upload.size(); ++i) {
        upload[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    auto request = makeRequest(server.url("/upload"), "POST");
    request.setHTTPBody(fnd::dataFromString("ignored"));
    auto answer = std::make_shared<std::promise<net::DataTaskResult>>();
    session->uploadTask(request, upload, [answer](net::DataTaskResult r) { answer->set_value(std::move(r)); })
        ->resume();
    auto future = answer->get_future();
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
    ASSERT_TRUE(future.get());
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].body, upload);
    EXPECT_FALSE(server.requests()[0].hasHeader("Content-Type"));
}

TEST(URLSession, EveryHTTPStatusIsAnAnswerNotAnError) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    for (int status : {200, 204, 401, 404, 500}) {
        std::string path = "/status/" + std::to_string(status);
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
        EXPECT_EQ(result->response.valueForHTTPHeaderField("x-reply"), "one, two") << status;
    }
    // No route: the server's own 404.
    auto missing = perform(*session, makeRequest(server.url("/nowhere")));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->response.statusCode(), 404);
}

TEST(URLSession, CancellingASlowRequestAnswersCancelledOnce) {
    LoopbackServer server;
    auto arrived = std::make_shared<std::promise<void>>();
    server.route("GET", "/slow", [arrived](const LoopbackRequest& r) { return arrivedThenDelayed(arrived, r); });
    auto session = net::URLSession::create();

    std::atomic<int> answers{0};
    auto answer = std::make_shared<std::promise<net::DataTaskResult>>();
    auto task = session->dataTask(makeRequest(server.url("/slow")), [answer, &answers](net::DataTaskResult r) {
        if (answers++ == 0) {
            answer->set_value(std::move(r));
        }
    });
    EXPECT_EQ(task->state(), net::URLSessionTask::State::suspended);
    task->resume();
    ASSERT_EQ(arrived->get_future().wait_for(patience), std::future_status::ready);
    task->cancel();
    task->cancel();
    auto future = answer->get_future();
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
    auto result = future.get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), fnd::URLError::make(fnd::URLError::cancelled));
    EXPECT_EQ(task->state(), net::URLSessionTask::State::completed);
    session.reset(); // joins the worker: no late second answer can follow
    EXPECT_EQ(answers.load(), 1);
}

TEST(URLSession, TaskCancelledBeforeResumeSendsNothing) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    auto answer = std::make_shared<std::promise<net::DataTaskResult>>();
    auto task = session->dataTask(makeRequest(server.url("/never")),
                                  [answer](net::DataTaskResult r) { answer->set_value(std::move(r)); });
    task->cancel();
    task->resume();
    auto future = answer->get_future();
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(future.get().error().code(), fnd::URLError::cancelled);
    session.reset();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLSession, NoBytesWithinTheTimeoutAnswersTimedOut) {
    LoopbackServer server;
    auto arrived = std::make_shared<std::promise<void>>();
    server.route("GET", "/slow", [arrived](const LoopbackRequest& r) { return arrivedThenDelayed(arrived, r); });
    auto session = net::URLSession::create();
    auto request = makeRequest(server.url("/slow"));
    request.setTimeoutInterval(200ms);
    auto started = std::chrono::steady_clock::now();
    auto result = perform(*session, request);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}

TEST(URLSession, SessionTimeoutIsUsedWhenShorterThanTheRequests) {
    LoopbackServer server;
    auto arrived = std::make_shared<std::promise<void>>();
    server.route("GET", "/slow", [arrived](const LoopbackRequest& r) { return arrivedThenDelayed(arrived, r); });
    net::URLSessionConfiguration configuration;
    configuration.timeoutIntervalForRequest = 200ms;
    auto session = net::URLSession::create(configuration);
    auto result = perform(*session, makeRequest(server.url("/slow")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::timedOut);
}

TEST(URLSession, TransportFailuresMapToURLErrorCodes) {
    int closedPort = 0;
    {
        LoopbackServer gone;
        closedPort = gone.port();
    }
    auto session = net::URLSession::create();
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

TEST(URLSession, AnswerThatIsNotHTTPIsABadServerResponse) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::thread peer([listener] {
        int connection = ::accept(listener, nullptr, nullptr);
        char buffer[1024];
        (void)::read(connection, buffer, sizeof buffer);
        const char reply[] = "SSH-2.0-nothing-like-http\r\n\r\n";
        (void)::write(connection, reply, sizeof reply - 1);
        ::close(connection);
    });
    auto session = net::URLSession::create();
    auto result = perform(*session, makeRequest("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"));
    peer.join();
    ::close(listener);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code(), fnd::URLError::badServerResponse);
}

TEST(URLSession, HeaderFieldThatCouldWriteFurtherLinesIsRefusedUnsent) {
    LoopbackServer server;
    auto session = net::URLSession::create();
    for (auto fields :
         std::vector<std::map<std::string, std::string>>{{{"X-Note", "a\r\nX-Injected: 1"}}, {{"Bad Name", "v"}}}) {
        auto result = perform(*session, makeRequest(server.url("/"), "GET", fields));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().code(), fnd::URLError::badURL);
    }
    EXPECT_FALSE(perform(*session, makeRequest(server.url("/"), "GET\r\nX: 1")));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(URLSession, TwoHundredConcurrentRequestsOnOneSessionAreEachAnsweredOnce) {
    LoopbackServer server;
    server.route("GET", "/echo", [](const LoopbackRequest& request) {
        return LoopbackResponse{.status = 200, .headers = {}, .body = request.query, .delay = {}};
    });
    auto session = net::URLSession::create();
    constexpr int count = 200;
    std::vector<std::atomic<int>> answers(count);
    std::vector<std::string> bodies(count);
    std::atomic<int> finished{0};
    std::promise<void> allDone;
    std::vector<std::shared_ptr<net::URLSessionTask>> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back(session->dataTask(makeRequest(server.url("/echo?n=" + std::to_string(i))),
                                          [&, i](net::DataTaskResult result) {
                                              answers[i]++;
                                              bodies[i] = result ? fnd::stringFromData(result->data) : "error";
                                              if (++finished == count) {
                                                  allDone.set_value();
                                              }
                                          }));
    }
    for (auto& task : tasks) {
        task->resume();
    }
    ASSERT_EQ(allDone.get_future().wait_for(patience), std::future_status::ready);
    session.reset();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(answers[i].load(), 1) << i;
        EXPECT_EQ(bodies[i], "n=" + std::to_string(i));
    }
    EXPECT_EQ(server.requestCount(), static_cast<std::size_t>(count));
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

    auto post = makeRequest(server.url("/old"), "POST", {{"Authorization", "Bearer secret"}, {"X-Trace", "7"}});
    post.setHTTPBody(fnd::dataFromString("form"));
    auto result = perform(*session, post);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->response.statusCode(), 200);
    EXPECT_EQ(result->response.url().absoluteString(), server.url("/new"));
    EXPECT_EQ(fnd::stringFromData(result->data), "moved here");

    auto put = makeRequest(server.url("/keep"), "PUT", {{"authorization", "Bearer secret"}});
    put.setHTTPBody(fnd::dataFromString("payload"));
    auto kept = perform(*session, put);
    ASSERT_TRUE(kept);
    EXPECT_EQ(fnd::stringFromData(kept->data), "payload");

    auto received = server.requests();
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
    EXPECT_EQ(server.requestCount(), 17u);
}

TEST(URLSession, DroppingTheSessionCancelsWhatIsInFlight) {
    LoopbackServer server;
    auto arrived = std::make_shared<std::promise<void>>();
    server.route("GET", "/slow", [arrived](const LoopbackRequest& r) { return arrivedThenDelayed(arrived, r); });
    auto session = net::URLSession::create();
    auto answer = std::make_shared<std::promise<net::DataTaskResult>>();
    auto task = session->dataTask(makeRequest(server.url("/slow")),
                                  [answer](net::DataTaskResult r) { answer->set_value(std::move(r)); });
    task->resume();
    ASSERT_EQ(arrived->get_future().wait_for(patience), std::future_status::ready);
    session.reset();
    auto future = answer->get_future();
    ASSERT_EQ(future.wait_for(patience), std::future_status::ready);
    EXPECT_EQ(future.get().error().code(), fnd::URLError::cancelled);
}
