/*
 * Runs a network task service against HTTP servers on the local machine and checks both sides of
 * each exchange: the answers that callers collect and the requests that a server records. The
 * fixture points a session's environment at such a server; a test then adds its routes, performs
 * tasks and waits for a number of answers before it looks at them. Failures found while a request
 * is being built are the exception, since they are answered inside perform and need no wait. A
 * second fixture adds three files on disk, so that uploads can be followed from the session's
 * provider to the received bytes.
 */
#include "Network/NetworkAsyncTaskService.h"

#include "Network/HexDigest.h"
#include "Network/JSONParsingError.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/NetworkStepResponse.h"
#include "Network/PDFTasks.h"
#include "Network/ResponseError.h"
#include "Network/ResultsUploadTask.h"
#include "Network/TaskAnswers.h"
#include "Network/URLAsyncTaskConvertible.h"
#include "Session/Session.h"
#include "Session/SessionFakes.h"
#include "Session/ValueProviders.h"
#include "dispatch/MainLoop.h"
#include "support/LogCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

using namespace std::chrono_literals;
using brivant::AnyTaskResult;
using brivant::Credential;
using brivant::CredentialType;
using brivant::FileUploadCompleted;
using brivant::FileUploadFailed;
using brivant::FileUploadUpdate;
using brivant::FileUploadUploaded;
using brivant::HTTPMethod;
using brivant::MultipleFileUploadTask;
using brivant::NetworkAsyncTaskService;
using brivant::NetworkStepBinaryResponse;
using brivant::ResponseErrorType;
using brivant::ResultsUploadTask;
using brivant::Session;
using brivant::SimpleResponseError;
using brivant::TaskResult;
using brivant::URLAsyncTask;
using testsupport::Answers;
using testsupport::LoopbackResponse;
using testsupport::LoopbackServer;
using testsupport::rawTask;
using testsupport::text;

namespace {

// A server body that names the field it refused.
class FieldError : public brivant::ResponseError {
public:
    // Both fields are required, so a body such as {"message":"conflict"} cannot be read as this
    // type and is left to the next registered one.
    std::string field;
    std::string reason;
    std::optional<long> errorCode() const override { return std::nullopt; }
    // The bridged error's domain is built from this name: the test below expects
    // BrivantCore.FieldError.
    std::string typeName() const override { return "FieldError"; }
    std::optional<std::string> errorDescription() const override { return field + ": " + reason; }
    static constexpr auto codingKeys() {
        return std::tuple{fnd::field("field", &FieldError::field), fnd::field("reason", &FieldError::reason)};
    }
};

// The order of the members matters: the session needs the file manager and the server's URL, so
// both are built before it. Destruction runs the other way, which ends the service while the
// session, the server and the directory still exist.
class NetworkServiceTest : public ::testing::Test {
protected:
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    LoopbackServer server;
    std::shared_ptr<Session> session = testsupport::makeSession(files, testsupport::server(server.url("/")));
    // Each test gets a new service, so registered error types and live requests do not carry over
    // from one test to the next.
    std::shared_ptr<NetworkAsyncTaskService> service =
        std::make_shared<NetworkAsyncTaskService>(net::URLSession::create());

    // Puts a file with these contents in the temporary directory and describes it. The identifier
    // is the part after the dot when a task names the file: provider "photo" with identifier "jpg"
    // is asked for as "photo.jpg".
    brivant::FileInformation file(const std::string& name, std::string type, std::string identifier,
                                  const std::string& contents) {
        return testsupport::fileAt(directory.path() / name, std::move(type), std::move(identifier), contents);
    }

    // Performs the task on the main queue and blocks until one answer has come or the limit has
    // passed. The answer is returned by value, as the collector ends with the call.
    template <class T>
    TaskResult<typename T::Response> performAndWait(const T& task,
                                                    std::chrono::seconds limit = std::chrono::seconds(10)) {
        Answers<typename T::Response> answers;
        service->perform(task, session, dispatch::Queue::main(), answers.collector());
        EXPECT_TRUE(answers.waitFor(1, limit));
        // A timeout only marks the test as failed and goes on, so at() is needed here: it throws
        // on an empty list, where [] would read past its end.
        return answers.results().at(0);
    }
};

TEST_F(NetworkServiceTest, ResultsUploadSendsTheExactBodyAndHeaders) {
    // The quotes inside the name show that session values are escaped when they are written into
    // the payload.
    session->appendSessionValues({{"form", fnd::Any::Map{{"name", "Ada \"the\" first"}}}});
    session->appendProvider(
        std::make_shared<testsupport::FilesResult>(
            "photo", std::vector<brivant::FileInformation>{file("a.jpg", "image/jpeg", "jpg", "abc"),
                                                           file("b.pdf", "application/pdf", "pdf", "message digest")}),
        "photo");
    // The method is given in lower case on purpose; the parsed answer is expected to hold PUT.
    server.route("POST", "/upload",
                 LoopbackResponse{.status = 200,
                                  .headers = {{"Content-Type", "application/json"}},
                                  .body = R"({"response": {"token": "t1"},
                                              "binary_urls": [{"identifier": "photo.jpg", "url": "/f", "method": "put"}]})"});
    // One list names both kinds of item. The body separates them: "form" lands in the payload with
    // its values, the two photo items in the binaries with type and digest.
    ResultsUploadTask task(server.url("/upload"), {"form", "photo.jpg", "photo.pdf"},
                           Credential(CredentialType::token, "s3cret", fnd::Date()), false);

    auto answer = performAndWait(task);

    ASSERT_TRUE(answer.has_value());
    // The task answers with the raw body, so reading it as a step response is a separate step that
    // the caller takes.
    auto parsed = brivant::NetworkStepResponse::fromData(*answer);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->response.at("token").as<std::string>(), "t1");
    ASSERT_EQ(parsed->binariesURL.size(), 1u);
    EXPECT_EQ(parsed->binariesURL[0], (NetworkStepBinaryResponse{"photo.jpg", "/f", "PUT"}));

    ASSERT_EQ(server.requestCount(), 1u);
    auto received = server.requests()[0];
    // RFC 1321's vectors for "abc" and "message digest".
    const std::string expected =
        R"({"payload": {"form": {"name":"Ada \"the\" first"}}, "binaries": [)"
        R"({"identifier": "photo.jpg","mimetype": "image/jpeg","md5": "900150983cd24fb0d6963f7d28e17f72"},)"
        R"({"identifier": "photo.pdf","mimetype": "application/pdf","md5": "f96b697d7cb7938d525a2f31aaf161d0"}]})";
    // Text is compared, not parsed JSON, so key order and spacing are fixed too: a space follows
    // "form": but none follows "name":.
    EXPECT_EQ(fnd::stringFromData(received.body), expected);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(received.header("Content-Accept"), "application/json");
    EXPECT_EQ(received.header("Authorization"), "Bearer s3cret");
    // An answered request must also have left the service's list of live ones.
    EXPECT_EQ(service->liveRequestCount(), 0u);
}

TEST_F(NetworkServiceTest, AnUploadWhoseTemplateResolvesToNoURLFailsAtOnceAndSendsNothing) {
    // The URL is absolute but has a space in its host, so it does not parse whether or not there
    // is an environment to join it to.
    session->setEnvironment(std::nullopt);
    // The callback shares ownership of the slot, so it could still write there if it ran after the
    // test had returned early.
    auto answer = std::make_shared<std::optional<TaskResult<fnd::Data>>>();
    service->perform(ResultsUploadTask("http://a b/", {}, std::nullopt, false), session, dispatch::Queue::main(),
                     [answer](TaskResult<fnd::Data> result) { *answer = std::move(result); });
    // Nothing waits between perform and this check, which is what proves that the answer came from
    // within the call.
    ASSERT_TRUE(answer->has_value()) << "answered before perform returned";
    ASSERT_FALSE((*answer)->has_value());
    EXPECT_EQ((*answer)->error(), fnd::URLError::make(fnd::URLError::badURL));
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(NetworkServiceTest, StatusesMapToSuccessRegisteredErrorsOrURLErrors) {
    service->addResponseErrorsTypes({ResponseErrorType::of<SimpleResponseError>()});
    // The domain, code and description are compared only for rows that fail; successful rows leave
    // them blank.
    struct Case {
        int status;
        std::string body;
        bool succeeds;
        std::string domain; // of the failure
        long code;
        std::optional<std::string> description;
    };
    const std::string simple = "BrivantCore.SimpleResponseError";
    // Only a 4xx body is offered to the registered types: the 500 carries a readable message and
    // still ends as a URL error. A 4xx body that cannot be read, empty or HTML, falls back to a
    // URL error with the status as its code. Where a type does read it, the bridged code is 1 and
    // the body's own errorCode of 7 is not used.
    const Case cases[] = {
        {200, "fine", true, "", 0, std::nullopt},
        {204, "", true, "", 0, std::nullopt},
        {401, "", false, "NSURLErrorDomain", 401, std::nullopt},
        {404, R"({"message":"gone","errorCode":7})", false, simple, 1, "gone"},
        {404, "<html>not json</html>", false, "NSURLErrorDomain", 404, std::nullopt},
        {422, "{}", false, simple, 1, std::nullopt},
        {500, R"({"message":"boom"})", false, "NSURLErrorDomain", 500, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Paths are numbered by row and not by status, because 404 occurs twice with different
        // bodies.
        std::string path = "/status" + std::to_string(n++);
        server.route("GET", path, LoopbackResponse{.status = c.status, .headers = {}, .body = c.body});
        // Being optional, this tells a parser that was never called from one that was given an
        // empty body, as in the 204 row. The parser writes to it by reference, which works because
        // the wait ends before the variable does.
        std::optional<fnd::Data> parsed;
        auto task = URLAsyncTask<fnd::Data>::build(*fnd::URL::parse(server.url(path)), HTTPMethod::GET, std::nullopt,
                                                   nullptr, std::nullopt, {}, false,
                                                   [&parsed](const fnd::Data& body) -> TaskResult<fnd::Data> {
                                                       parsed = body;
                                                       return body;
                                                   });
        auto result = performAndWait(task);
        SCOPED_TRACE(c.status);
        ASSERT_EQ(result.has_value(), c.succeeds);
        if (c.succeeds) {
            ASSERT_TRUE(parsed.has_value()) << "the parser sees every 2xx body, empty ones too";
            EXPECT_EQ(fnd::stringFromData(*parsed), c.body);
            // The checks after this read error(), which a successful result does not have.
            continue;
        }
        EXPECT_EQ(result.error().domain(), c.domain);
        EXPECT_EQ(result.error().code(), c.code);
        // The status can be recovered from either kind of error: from the code of a URL error, or
        // from the response error behind a bridged one whose own code is 1.
        EXPECT_EQ(brivant::extractCode(result.error()), c.status);
        auto description = result.error().userInfo().find(std::string(fnd::Error::localizedDescriptionKey));
        // A missing key is mapped to nullopt, so an error without a description differs from one
        // whose description is empty.
        EXPECT_EQ(description == result.error().userInfo().end() ? std::nullopt : std::optional(description->second),
                  c.description);
    }
}

TEST_F(NetworkServiceTest, A4xxBodyIsReadByTheFirstRegisteredTypeThatCan) {
    // The order counts. SimpleResponseError has no required field and ignores unknown keys, so it
    // could read the field body as well; FieldError has to come first to get it.
    service->addResponseErrorsTypes(
        {ResponseErrorType::of<FieldError>(), ResponseErrorType::of<SimpleResponseError>()});
    server.route("GET", "/field",
                 LoopbackResponse{.status = 422, .headers = {}, .body = R"({"field":"email","reason":"taken"})"});
    server.route("GET", "/simple", LoopbackResponse{.status = 409, .headers = {}, .body = R"({"message":"conflict"})"});

    auto field = performAndWait(rawTask(server.url("/field")));
    ASSERT_FALSE(field.has_value());
    EXPECT_EQ(field.error().domain(), "BrivantCore.FieldError");
    EXPECT_EQ(field.error().localizedDescription(), "email: taken");

    // FieldError finds neither of its fields in this body, so the second type is tried and reads
    // the message.
    auto simple = performAndWait(rawTask(server.url("/simple")));
    ASSERT_FALSE(simple.has_value());
    EXPECT_EQ(simple.error().domain(), "BrivantCore.SimpleResponseError");
    EXPECT_EQ(brivant::extractCode(simple.error()), 409);
    // Neither type reads an array. The lookup then gives nothing, the case in which the service
    // falls back to a URL error.
    EXPECT_EQ(service->responseError(409, fnd::dataFromString("[]")), std::nullopt);
}

TEST_F(NetworkServiceTest, ANewerGETSupersedesTheOlderWhichIsAnsweredCancelled) {
    // The delay keeps the first request unanswered while the next two are performed; without it
    // there might be nothing left to supersede.
    server.route("GET", "/slow", LoopbackResponse{.status = 200, .headers = {}, .body = "late", .delay = 300ms});
    server.route("GET", "/other", LoopbackResponse{.status = 200, .headers = {}, .body = "other", .delay = 100ms});
    Answers<fnd::Data> first, second, other;
    service->perform(rawTask(server.url("/slow")), session, dispatch::Queue::main(), first.collector());
    // A GET of another URL goes in between to show that only a request for the same URL is
    // superseded, not whichever one came before.
    service->perform(rawTask(server.url("/other")), session, dispatch::Queue::main(), other.collector());
    service->perform(rawTask(server.url("/slow")), session, dispatch::Queue::main(), second.collector());

    ASSERT_TRUE(first.waitFor(1));
    ASSERT_TRUE(second.waitFor(1));
    ASSERT_TRUE(other.waitFor(1));
    ASSERT_FALSE(first.results()[0].has_value());
    EXPECT_EQ(first.results()[0].error(), fnd::URLError::make(fnd::URLError::cancelled));
    EXPECT_EQ(text(second.results()[0]), "late");
    EXPECT_EQ(text(other.results()[0]), "other");
    // Checked after the newer request has been answered: the older one must not get a second
    // answer on top of its cancellation.
    EXPECT_EQ(first.count(), 1u);
}

TEST_F(NetworkServiceTest, TwoPOSTsToOneURLAreBothSentAndBothAnswered) {
    // The handler numbers its replies, so the two answers can be told apart. The counter is locked
    // because both requests may be handled at the same time.
    int sent = 0;
    std::mutex mutex;
    server.route("POST", "/post", [&](const testsupport::LoopbackRequest&) {
        std::lock_guard lock(mutex);
        // The delay keeps the first POST live when the second is performed, the situation in which
        // a GET would be cancelled.
        return LoopbackResponse{.status = 200, .headers = {}, .body = "ok" + std::to_string(++sent), .delay = 100ms};
    });
    Answers<fnd::Data> answers;
    service->perform(rawTask(server.url("/post"), HTTPMethod::POST), session, dispatch::Queue::main(),
                     answers.collector());
    service->perform(rawTask(server.url("/post"), HTTPMethod::POST), session, dispatch::Queue::main(),
                     answers.collector());
    ASSERT_TRUE(answers.waitFor(2));
    // The answers may arrive in either order, so they are compared as a set. Two equal bodies
    // would collapse into one entry and fail the comparison.
    std::set<std::string> bodies;
    for (const auto& result : answers.results()) {
        bodies.insert(text(result));
    }
    EXPECT_EQ(bodies, (std::set<std::string>{"ok1", "ok2"}));
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(NetworkServiceTest, TheBearerTokenReachesOnlyTrustedOrigins) {
    // This server shares the host with the fixture's and differs in its port, which is enough to
    // make it another origin.
    LoopbackServer elsewhere;
    for (auto* s : {&server, &elsewhere}) {
        s->route("GET", "/who", LoopbackResponse{.status = 200, .headers = {}, .body = "ok"});
    }
    brivant::TaskHeaders headers{{"Authorization", "Bearer s3cret"}, {"X-Trace", "1"}};
    // Sends one GET with both headers and returns the Authorization value that the target
    // received, where an empty string means that none was sent.
    auto authorizationAt = [&](LoopbackServer& target) {
        auto before = target.requestCount();
        EXPECT_TRUE(performAndWait(rawTask(target.url("/who"), HTTPMethod::GET, headers)).has_value());
        // The count taken before the call is the index of the request it adds: with two requests
        // already recorded, the new one is at index 2.
        auto request = target.requests().at(before);
        // Withholding the token must leave the other headers alone, so this one is expected at
        // trusted and untrusted origins alike.
        EXPECT_EQ(request.header("X-Trace"), "1");
        return request.header("Authorization");
    };

    EXPECT_EQ(authorizationAt(server), "Bearer s3cret") << "the environment's origin";
    EXPECT_EQ(authorizationAt(elsewhere), "") << "another port is another origin";

    brivant::TrustedOrigins trusted;
    // The path inserted here differs from the /who that is requested, which shows that the set
    // compares origins and not whole URLs.
    trusted.insert(*fnd::URL::parse(elsewhere.url("/anything")));
    session->setTrustedOrigins(trusted);
    EXPECT_EQ(authorizationAt(elsewhere), "Bearer s3cret") << "an origin of the app definition";

    // The first server was trusted only through the environment, so removing that as well as the
    // set leaves no trusted origin. The absolute URL can still be requested.
    session->setTrustedOrigins({});
    session->setEnvironment(std::nullopt);
    EXPECT_EQ(authorizationAt(server), "");

    // A results upload's own credential follows the same rule.
    elsewhere.route("POST", "/upload", LoopbackResponse{.status = 200, .headers = {}, .body = "{}"});
    // Neither the set nor an environment vouches for this server now. The upload is still sent and
    // answered; only its credential is left out.
    ASSERT_TRUE(performAndWait(ResultsUploadTask(elsewhere.url("/upload"), {},
                                                 Credential(CredentialType::token, "s3cret", fnd::Date()), false))
                    .has_value());
    EXPECT_FALSE(elsewhere.requests().back().hasHeader("Authorization"));
}

TEST_F(NetworkServiceTest, RequestsArePrintedAsCurlWithTheTokenMasked) {
    // The capture has to exist before the first request, as the log is read back only after both
    // have been performed.
    testsupport::LogCapture log;
    server.route("POST", "/print", LoopbackResponse{.status = 200, .headers = {}, .body = ""});
    // The query has one secret and one ordinary item, to show that token is masked while page=2
    // stays readable.
    auto task = URLAsyncTask<fnd::Data>::build(*fnd::URL::parse(server.url("/print?token=abc&page=2")),
                                               HTTPMethod::POST, fnd::dataFromString(R"({"pin":"1234"})"), nullptr,
                                               Credential(CredentialType::token, "s3cret", fnd::Date()), {}, false,
                                               [](const fnd::Data& body) -> TaskResult<fnd::Data> { return body; });
    ASSERT_TRUE(performAndWait(task).has_value());
    // The same task runs before and after the switch, so the two printed commands should differ
    // only in their -d part.
    service->setPrintsRequestBodies(true);
    ASSERT_TRUE(performAndWait(task).has_value());

    std::vector<std::string> printed;
    for (const auto& line : log.lines()) {
        // Other messages may be logged meanwhile, so only the curl commands are counted.
        if (line.message.starts_with("$ curl")) {
            EXPECT_EQ(line.level, fnd::LogLevel::info) << "every request is shown";
            printed.push_back(line.message);
        }
    }
    ASSERT_EQ(printed.size(), 2u);
    const std::string head = "$ curl -v \\\n\t-X POST \\\n\t-H 'Authorization: ***' \\\n\t";
    const std::string url = "\"" + server.url("/print?token=***&page=2") + "\"";
    EXPECT_EQ(printed[0], head + url);
    // The body goes between the headers and the URL and is printed as it was sent: the masking
    // covers the header and the query item, not the pin.
    EXPECT_EQ(printed[1], head + "-d '{\"pin\":\"1234\"}' \\\n\t" + url);
}

// The base fixture's members are already built when SetUp runs, so the files can be written and
// the session extended there. Tasks refer to them as scan.front, scan.back and scan.doc.
class MultipleFileUploadTest : public NetworkServiceTest {
protected:
    void SetUp() override {
        session->appendProvider(
            std::make_shared<testsupport::FilesResult>(
                "scan", std::vector<brivant::FileInformation>{file("1.jpg", "image/jpeg", "front", "front bytes"),
                                                              file("2.jpg", "image/jpeg", "back", "back"),
                                                              file("3.pdf", "application/pdf", "doc", "%PDF")}),
            "scan");
    }

    // Turns an update into text that a failed comparison can show. A failure keeps only its code,
    // and whatever is neither failed nor uploaded counts as completed.
    static std::string describe(const FileUploadUpdate& update) {
        if (auto* failed = std::get_if<FileUploadFailed>(&update)) {
            return "failed " + std::to_string(failed->error.code());
        }
        if (auto* uploaded = std::get_if<FileUploadUploaded>(&update)) {
            return "uploaded " + uploaded->identifier;
        }
        return "completed";
    }

    std::vector<std::string> updates(const Answers<FileUploadUpdate>& answers) {
        std::vector<std::string> described;
        for (const auto& result : answers.results()) {
            // A failed upload arrives as a value that holds the failure. A result without a value
            // is therefore unexpected here and shows up as "error" in the comparison.
            described.push_back(result ? describe(*result) : "error");
        }
        return described;
    }
};

TEST_F(MultipleFileUploadTest, EveryFileIsSentWithItsTypeAndLengthThenCompleted) {
    // The first file of the list gets the slowest reply, so that the order of finishing differs
    // from the order of the list.
    server.route("PUT", "/f/front", LoopbackResponse{.status = 200, .headers = {}, .body = "", .delay = 200ms});
    server.route("POST", "/f/back", LoopbackResponse{.status = 204, .headers = {}, .body = ""});
    server.route("PATCH", "/f/doc", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    MultipleFileUploadTask task({{"scan.front", server.url("/f/front"), "PUT"},
                                 {"scan.back", server.url("/f/back"), "POST"},
                                 {"scan.doc", server.url("/f/doc"), "PATCH"}},
                                false);
    Answers<FileUploadUpdate> answers;
    service->perform(task, session, dispatch::Queue::main(), answers.collector());
    // Four answers are three uploaded files and the closing completed.
    ASSERT_TRUE(answers.waitFor(4));

    auto described = updates(answers);
    EXPECT_EQ(described.back(), "completed");
    // The last entry is left out because it was checked above. The others go into a multiset,
    // since the two quick files may finish either way round while a repeated update would still be
    // noticed.
    std::multiset<std::string> uploaded(described.begin(), described.end() - 1);
    EXPECT_EQ(uploaded, (std::multiset<std::string>{"uploaded scan.front", "uploaded scan.back", "uploaded scan.doc"}));
    EXPECT_EQ(described[2], "uploaded scan.front") << "answered in the order the files finish";

    // Requests may reach the server in any order, so they are looked up by path. Three keys also
    // mean that no file was left out.
    std::map<std::string, testsupport::LoopbackRequest> byPath;
    for (const auto& request : server.requests()) {
        byPath[request.path] = request;
    }
    ASSERT_EQ(byPath.size(), 3u);
    EXPECT_EQ(fnd::stringFromData(byPath["/f/front"].body), "front bytes");
    EXPECT_EQ(byPath["/f/front"].header("Content-Type"), "image/jpeg");
    // "front bytes" has 11 characters, one byte each.
    EXPECT_EQ(byPath["/f/front"].header("Content-Length"), "11");
    EXPECT_EQ(byPath["/f/doc"].header("Content-Type"), "application/pdf");
    EXPECT_FALSE(byPath["/f/doc"].hasHeader("Authorization"));
    EXPECT_EQ(service->liveRequestCount(), 0u);
}

TEST_F(MultipleFileUploadTest, TheFirstFailureIsTheLastAnswer) {
    // The first file is still waiting for its reply when the second one fails, so the failure
    // meets a live request.
    server.route("POST", "/f/front", LoopbackResponse{.status = 200, .headers = {}, .body = "", .delay = 200ms});
    server.route("POST", "/f/back", LoopbackResponse{.status = 500, .headers = {}, .body = ""});
    // 400 ms is twice the delay of the slower upload, which gives a stray answer time to arrive
    // before the updates are compared.
    server.route("GET", "/after", LoopbackResponse{.status = 200, .headers = {}, .body = "", .delay = 400ms});
    Answers<FileUploadUpdate> answers;
    service->perform(
        MultipleFileUploadTask(
            {{"scan.front", server.url("/f/front"), "POST"}, {"scan.back", server.url("/f/back"), "POST"}}, false),
        session, dispatch::Queue::main(), answers.collector());
    ASSERT_TRUE(answers.waitFor(1));
    // Outlasts the slower file: had it been answered, it would be by now.
    ASSERT_TRUE(performAndWait(rawTask(server.url("/after"))).has_value());
    // Neither an uploaded scan.front nor a completed may follow the failure.
    EXPECT_EQ(updates(answers), std::vector<std::string>{"failed 500"});
    EXPECT_EQ(service->liveRequestCount(), 0u);
}

TEST_F(MultipleFileUploadTest, ARequestThatCannotBeBuiltFailsAtOnceAndSendsNothing) {
    // The provider was registered in SetUp and still names this file, so the upload finds its
    // description but cannot open it.
    std::filesystem::remove(directory.path() / "3.pdf");
    struct Case {
        std::vector<NetworkStepBinaryResponse> binaries;
        long code;
    };
    // The first two rows start with a file that could be sent. That no request arrives even so
    // shows that the whole list is built before anything goes out. The others fail on the URL
    // alone: a space in the host, braces in the path, and a scheme that is not accepted.
    const Case cases[] = {
        {{{"scan.front", "/f/front", "POST"}, {"scan.doc", "/f/doc", "POST"}}, fnd::URLError::cannotOpenFile},
        {{{"scan.front", "/f/front", "POST"}, {"scan.nothing", "/f/x", "POST"}}, fnd::URLError::cannotOpenFile},
        {{{"scan.front", "http://a b/", "POST"}}, fnd::URLError::badURL},
        // A server's URL is never a template of the session.
        {{{"scan.front", "/f/{scan.front}", "POST"}}, fnd::URLError::badURL},
        {{{"scan.front", "ftp://files.example/f", "POST"}}, fnd::URLError::badURL},
    };
    for (const auto& c : cases) {
        auto described = std::make_shared<std::vector<std::string>>();
        service->perform(MultipleFileUploadTask(c.binaries, false), session, dispatch::Queue::main(),
                         [described](TaskResult<FileUploadUpdate> update) { described->push_back(describe(*update)); });
        // Compared straight after perform without a wait, so the failure has to be delivered
        // within the call, and only once however many files are listed.
        EXPECT_EQ(*described, std::vector<std::string>{"failed " + std::to_string(c.code)});
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(MultipleFileUploadTest, AnEmptyListIsCompleted) {
    Answers<FileUploadUpdate> answers;
    // With no file to wait for, the closing update is the only answer, so callers need no special
    // case for an empty list.
    service->perform(MultipleFileUploadTask({}, true), session, dispatch::Queue::main(), answers.collector());
    ASSERT_TRUE(answers.waitFor(1));
    EXPECT_EQ(updates(answers), std::vector<std::string>{"completed"});
}

// A file URL the server names is placed under the server's URL as every other URL of the app is, its path kept;
// an absolute one is used as it stands.
TEST_F(MultipleFileUploadTest, ARelativeFileURLIsJoinedToTheServersURLWithItsPath) {
    // The base now has a path of its own, which makes the way of joining visible: /h/files/front
    // becomes /api/h/files/front, although its leading slash would replace /api under ordinary URL
    // resolution.
    session->setEnvironment(testsupport::server(server.url("/api")));
    server.route("PUT", "/api/h/files/front", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    server.route("PUT", "/api/h/files/back", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    server.route("PUT", "/elsewhere/doc", LoopbackResponse{.status = 201, .headers = {}, .body = ""});
    Answers<FileUploadUpdate> answers;
    service->perform(MultipleFileUploadTask({{"scan.front", "/h/files/front", "PUT"},
                                             {"scan.back", "/h/files/back?v=2", "PUT"},
                                             {"scan.doc", server.url("/elsewhere/doc"), "PUT"}},
                                            false),
                     session, dispatch::Queue::main(), answers.collector());
    ASSERT_TRUE(answers.waitFor(4));
    EXPECT_EQ(updates(answers).back(), "completed");

    std::map<std::string, std::string> bodies;
    for (const auto& request : server.requests()) {
        // The server records path and query apart. They are put together again so that the key for
        // the second file shows that v=2 survived the joining.
        bodies[request.path + (request.query.empty() ? "" : "?" + request.query)] = fnd::stringFromData(request.body);
    }
    EXPECT_EQ(bodies, (std::map<std::string, std::string>{{"/api/h/files/front", "front bytes"},
                                                          {"/api/h/files/back?v=2", "back"},
                                                          {"/elsewhere/doc", "%PDF"}}));
}

// Turns itself into a GET of its URL.
class ConvertibleResultsTask : public brivant::AsyncTask, public brivant::URLAsyncTaskConvertible {
public:
    using Response = fnd::Data;
    using Input = std::string;
    explicit ConvertibleResultsTask(std::string url) : url_(std::move(url)) {}
    const Input& input() const { return url_; }
    std::shared_ptr<const brivant::AnyURLAsyncTask>
    convertToURLAsyncTask(const std::shared_ptr<Session>&) const override {
        // An empty URL stands for a task that cannot be converted. The null result must reach the
        // caller as a failure, as the test below expects.
        if (url_.empty()) {
            return nullptr;
        }
        return std::make_shared<URLAsyncTask<fnd::Data>>(rawTask(url_));
    }

private:
    std::string url_;
};

TEST_F(NetworkServiceTest, AConvertedTaskIsAnsweredOnTheMainQueue) {
    server.route("GET", "/list", LoopbackResponse{.status = 200, .headers = {}, .body = "[]"});
    // Acceptance depends on the kind of task and not on whether its conversion will work: this one
    // has an empty URL and would convert to null.
    EXPECT_TRUE(service->canPerform(ConvertibleResultsTask("")));
    // The first round converts and succeeds, the second has nothing to convert to and fails. Both
    // have to be answered on the same queue.
    for (const std::string& url : {server.url("/list"), std::string()}) {
        Answers<fnd::Data> answers;
        std::string label;
        // A background queue is asked for on purpose, so that an answer on the main queue cannot
        // be a result of this argument.
        service->perform(ConvertibleResultsTask(url), session, dispatch::Queue::global(dispatch::QoS::background),
                         [&](TaskResult<fnd::Data> result) {
                             // The label is stored before the answer is collected, so it is
                             // already set once the wait below returns.
                             label = dispatch::currentQueueLabel();
                             answers.collector()(std::move(result));
                         });
        ASSERT_TRUE(answers.waitFor(1));
        EXPECT_EQ(label, dispatch::Queue::main().label());
        EXPECT_EQ(answers.results()[0].has_value(), !url.empty());
    }
}

// Rows loaded as the remote list and display steps load theirs.
class RowsTask final : public brivant::URLGetTask<std::vector<std::map<std::string, std::string>>> {
public:
    using URLGetTask::URLGetTask;
};

TEST_F(NetworkServiceTest, AnAnswerOfTooManyValuesEndsInAnErrorNotInGigabytes) {
    // 3 MB, well under the answer size limit, of empty objects, which cost some 80 bytes each once parsed: one more
    // value than a JSON text may hold (the array and a million objects).
    std::string body = "[";
    const std::size_t objects = 1'000'000;
    // Each object takes two characters and a comma, and the brackets add two: the text comes to
    // 3,000,001 bytes, just within the 3,000,002 reserved.
    body.reserve(3 * objects + 2);
    for (std::size_t i = 0; i < objects; ++i) {
        body.append(i ? ",{}" : "{}");
    }
    body += "]";
    server.route("GET", "/rows", LoopbackResponse{.status = 200, .headers = {}, .body = std::move(body)});
    server.route("GET", "/few", LoopbackResponse{.status = 200, .headers = {}, .body = R"([{}, {"a": "b"}])"});

    // The same kind of task reads a small answer first, so the failure further down can be put
    // down to the number of values and not to the form of the rows.
    auto few = performAndWait(RowsTask(*fnd::URL::parse(server.url("/few")), std::nullopt));
    ASSERT_TRUE(few);
    EXPECT_EQ(few->size(), 2u);
    // Reading a million values under the sanitizers takes seconds alone, many more on a busy machine.
    auto rows = performAndWait(RowsTask(*fnd::URL::parse(server.url("/rows")), std::nullopt), std::chrono::seconds(120));
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().domain(), "BrivantCore.JSONParsingError");
    // The code of this domain is the number of the error's kind, so the enumerator is cast for the
    // comparison.
    EXPECT_EQ(rows.error().code(), static_cast<long>(brivant::JSONParsingError::Kind::dataCorrupted));
}

TEST_F(NetworkServiceTest, ReleasingTheServiceAnswersItsLiveRequestsCancelled) {
    // The reply takes much longer than the steps up to the reset, so the request is still live
    // when the service goes.
    server.route("GET", "/hang", LoopbackResponse{.status = 200, .headers = {}, .body = "", .delay = 2s});
    Answers<fnd::Data> answers;
    service->perform(rawTask(server.url("/hang")), session, dispatch::Queue::main(), answers.collector());
    // The request is counted as soon as perform returns, before any reply.
    EXPECT_EQ(service->liveRequestCount(), 1u);
    // The fixture's pointer has to be the last owner for this to end the service, so a live
    // request must not keep it alive. The collector is separate and still receives the answer.
    service.reset();
    ASSERT_TRUE(answers.waitFor(1));
    ASSERT_FALSE(answers.results()[0].has_value());
    EXPECT_EQ(answers.results()[0].error(), fnd::URLError::make(fnd::URLError::cancelled));
}

TEST(NetworkAsyncTaskService, AcceptsURLTasksUploadsAndConvertibleTasksOnly) {
    NetworkAsyncTaskService service(net::URLSession::create());
    // Tasks are only asked about here and none is performed, so the addresses need not lead
    // anywhere; even "u", which is no absolute URL, is accepted.
    EXPECT_TRUE(service.canPerform(rawTask("http://127.0.0.1/")));
    EXPECT_TRUE(service.canPerform(ResultsUploadTask("u", {}, std::nullopt, false)));
    EXPECT_TRUE(service.canPerform(MultipleFileUploadTask({}, false)));
    EXPECT_FALSE(service.canPerform(brivant::PDFListAppsTask()));
    service.addResponseErrorsTypes({ResponseErrorType::of<SimpleResponseError>()});
    service.addResponseErrorsTypes({ResponseErrorType::of<SimpleResponseError>()});
    // The same type was added in two separate calls, and the list is expected to have two entries
    // afterwards.
    EXPECT_EQ(service.responseErrorsTypes().size(), 2u);
}

} // namespace
