/*
 * Drives a queueing upload service against a loopback HTTP server while the test sets
 * reachability, the signed-in account and the server's answers. Most tests take the same path:
 * storeOffline performs uploads while offline so that they become item files, report(true) starts
 * a pass over those files, and waitUntil holds the test until the wrapped service has counted its
 * answers or the files are gone. The checks then compare the requests the server recorded with
 * what is left on disk. A route has to be set before the pass that should meet it, and
 * report(false) followed by report(true) is how a test asks for another pass.
 */
#include "Network/UploadQueue/QueueControllerNetworkAsyncTaskService.h"

#include "Network/AuthenticationService.h"
#include "Network/MultipleFileUploadTask.h"
#include "Network/URLAsyncTask.h"
#include "UploadQueueFixture.h"
#include "foundation/Json.h"
#include "security/InMemoryKeychain.h"
#include "support/LogCapture.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using brivant::QueueControllerNetworkAsyncTaskService;
using brivant::TaskResult;
using testsupport::LoopbackRequest;
using testsupport::LoopbackResponse;

namespace {

using Service = QueueControllerNetworkAsyncTaskService;

// Returns an empty string for a body that is not JSON or has no "payload", because parsing runs
// with exceptions turned off and yields a value that is not an object. A payload without a string
// id still throws in the last step, so use this only on result uploads and not on file uploads.
std::string bodyId(const LoopbackRequest& request) {
    auto json = fnd::Json::parse(fnd::stringFromData(request.body), nullptr, false);
    if (!json.is_object() || !json.contains("payload")) {
        return {};
    }
    return json["payload"]["form"]["id"].get<std::string>();
}

// A file that cannot be opened reads as an empty string. A check that some text is absent
// therefore means something only once the file is known to exist, which is why callers take the
// path from storedItems().
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joins the GoogleTest fixture with the shared queue fixture, which supplies the server, the
// reachability source, the tokens and the wrapped service that the tests use by name.
class QueueServiceTest : public ::testing::Test, public uploadqueue::QueueTest {
protected:
    // Performs the task and records the answers, noting whether the first came before perform returned.
    struct Outcome {
        // A list and not a single value, so that a completion called twice shows up as a second
        // entry.
        std::vector<TaskResult<fnd::Data>> answers;
        bool answeredAtOnce = false;
    };
    // The outcome is shared with the completion because an answer may arrive long after this
    // helper has returned. Callers keep the pointer and wait for `answers` to fill.
    std::shared_ptr<Outcome> perform(const std::shared_ptr<Service>& service, const brivant::ResultsUploadTask& task,
                                     const std::shared_ptr<brivant::Session>& onSession) {
        auto outcome = std::make_shared<Outcome>();
        service->perform(task, onSession, dispatch::Queue::main(),
                         [outcome](TaskResult<fnd::Data> result) { outcome->answers.push_back(std::move(result)); });
        // Read before control goes back to the test, so it is true only if the service called the
        // completion from inside perform. That is how a stored upload is told apart from one that
        // went to the server.
        outcome->answeredAtOnce = !outcome->answers.empty();
        return outcome;
    }

    // A stored upload is answered with an error, not a value: ItemEnqueued tells the caller that
    // the upload was kept for later. A plain has_value() check would take it for a failure.
    static bool isEnqueued(const TaskResult<fnd::Data>& result) {
        return !result && Service::exception(result.error()) == Service::Exceptions::ItemEnqueued;
    }

    // Stores `count` uploads while offline and answers the POSTs with `response`.
    std::shared_ptr<Service> storeOffline(int count, LoopbackResponse response = {200, {}, "{}"},
                                          bool withFiles = false) {
        // The route is in place before the first upload, so a request that leaves too early is
        // answered and counted instead of meeting an unknown path.
        server.route("POST", "/upload", response);
        auto service = makeService(false);
        for (int i = 0; i < count; ++i) {
            // The loop index becomes the form id and also names the photo, so storeOffline(4)
            // gives the ids "0" to "3", and photo("0") belongs to the first upload.
            auto outcome = perform(service, upload(withFiles), session(std::to_string(i)));
            // The && keeps at(0) from running on an empty list when the upload was not answered at
            // once.
            EXPECT_TRUE(outcome->answeredAtOnce && isEnqueued(outcome->answers.at(0)));
        }
        return service;
    }
};

TEST_F(QueueServiceTest, OfflineTheUploadIsStoredPrivatelyWithoutItsTokenAndAnsweredAtOnce) {
    auto service = storeOffline(1);
    EXPECT_EQ(server.requestCount(), 0u);
    auto items = storedItems();
    ASSERT_EQ(items.size(), 1u);
    // 36 characters is the length of a UUID written as text: 32 hexadecimal digits and 4 hyphens.
    // Other tests rely on this stem being the item's name in the "Idempotency-Key" header.
    EXPECT_EQ(items[0].stem().string().size(), 36u);
    EXPECT_EQ(service->queueItems(), items);
    std::string stored = fileText(items[0]);
    EXPECT_EQ(stored.find("stored-token"), std::string::npos) << stored;
    struct stat info {};
    ASSERT_EQ(::stat(items[0].c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries. Only the owner may read or
    // write the item; the directory below needs the execute bit as well, or its owner could not
    // open the files in it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(queueDirectory().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // Not queueable: sent as it is, even offline.
    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    auto direct = perform(service, upload(false, false), session("direct"));
    EXPECT_FALSE(direct->answeredAtOnce);
    ASSERT_TRUE(waitUntil([&] { return !direct->answers.empty(); }));
    EXPECT_TRUE(direct->answers[0].has_value());
    // The one item is still the upload stored at the start; the direct one left no file behind.
    EXPECT_EQ(storedItems().size(), 1u);
}

TEST_F(QueueServiceTest, OnlineAgainEachItemIsSentOnceWithTheAccountsCurrentTokenAndDeletedWithItsFiles) {
    const std::string account = uploadqueue::crashAccountToken;
    // Both tokens begin with the same account token and differ only in their ending, so the item
    // still finds its owner after the change while the header shows which of the two was used.
    tokens->setToken(account + ".first");
    auto service = storeOffline(1, {200, {}, "{}"}, true);
    tokens->setToken(account + ".current"); // a new token of the same account
    report(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 1; }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyId(requests[0]), "0");
    // The header is made from the token held at sending time. The token that was current when the
    // upload was queued would end in ".first".
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + account + ".current");
    EXPECT_NE(fnd::stringFromData(requests[0].body).find("\"binaries\""), std::string::npos);
    EXPECT_TRUE(storedItems().empty());
    EXPECT_TRUE(service->queueItems().empty());
    EXPECT_FALSE(std::filesystem::exists(photo("0")));
}

TEST_F(QueueServiceTest, SeveralUploadsToOneURLAreAllAnsweredAndDeletedInOnePass) {
    auto service = storeOffline(4);
    report(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 4; }));
    std::multiset<std::string> ids;
    for (const auto& request : server.requests()) {
        ids.insert(bodyId(request));
    }
    // A multiset keeps duplicates, so an upload sent twice fails the comparison, while the order
    // in which the requests arrived does not matter.
    EXPECT_EQ(ids, (std::multiset<std::string>{"0", "1", "2", "3"}));
    EXPECT_TRUE(storedItems().empty());
}

// Each row gives the server's answer, whether the upload lists files, and whether the item must
// survive. An error status keeps the item. With a success status, an upload that lists files is
// kept if the body is neither empty nor a JSON object, since such an answer cannot say which files
// are wanted; an upload without files is done whatever the body says.
TEST_F(QueueServiceTest, WhatTheServerAnswersDecidesWhetherTheItemIsKept) {
    struct Case {
        int status;
        std::string body;
        bool listsFiles;
        bool kept;
    };
    const std::vector<Case> cases{
        {500, "", true, true},
        {401, "", false, true},
        {200, "<html>sign in to the hotspot</html>", true, true},
        {200, "[1]", true, true},
        {200, "", true, false},
        {200, R"({"response": {"ok": true}})", true, false},
        {200, "<html>not JSON</html>", false, false},
        {204, "", false, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.status) + " " + entry.body);
        // Removes what the previous row may have kept, so that the pass finds exactly one item and
        // the counter starts from zero for the wait below.
        std::filesystem::remove_all(queueDirectory());
        network->answered = 0;
        auto service = storeOffline(1, {entry.status, {}, entry.body}, entry.listsFiles);
        report(true);
        ASSERT_TRUE(waitUntil([&] { return network->answered == 1; }));
        EXPECT_EQ(storedItems().size(), entry.kept ? 1u : 0u);
        // The photo must share the fate of its item: still there while the item may be sent again,
        // gone once the item is.
        EXPECT_EQ(std::filesystem::exists(photo("0")), entry.kept);
    }
}

TEST_F(QueueServiceTest, AFailedItemIsSentAgainInTheNextPass) {
    auto service = storeOffline(1, {503, {}, ""});
    report(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 1; }));
    EXPECT_EQ(storedItems().size(), 1u);

    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    // The status has to leave online and come back for another pass to start. The new route is
    // already set, so the second attempt meets the 200.
    report(false);
    report(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 2; }));
    EXPECT_EQ(server.requestCount(), 2u);
    EXPECT_TRUE(storedItems().empty());
}

TEST_F(QueueServiceTest, OverlappingPassesSendEachItemOnce) {
    // The 300 ms delay keeps the first requests unanswered while the reports below arrive, so the
    // later passes find items that are still in flight.
    auto service = storeOffline(3, {200, {}, "{}", std::chrono::milliseconds(300)});
    report(true);
    report(true);
    report(false);
    report(true);
    // The wait accepts more than three answers so that a surplus ends it and is then caught by the
    // exact comparison below, instead of showing up as a timeout.
    ASSERT_TRUE(waitUntil([&] { return network->answered >= 3 && storedItems().empty(); }));
    EXPECT_EQ(network->answered, 3);
    EXPECT_TRUE(storedItems().empty());
    // Nothing else is still on its way.
    report(false);
    report(true);
    EXPECT_EQ(server.requestCount(), 3u);
}

// Takes every upload handed to it, in order, and never answers.
class HoldingService final : public brivant::AsyncTaskService {
public:
    // Kept in the order of arrival, which lets a test compare the list directly with the item
    // names.
    std::vector<std::string> keys; // the "Idempotency-Key" of each request, as handed on

    bool canPerform(const brivant::AsyncTask&) const override { return true; }
    void performErasedOn(std::shared_ptr<const brivant::AsyncTask> task, std::shared_ptr<brivant::Session>,
                         dispatch::Queue, brivant::AnyTaskCompletion) override {
        // The completion is dropped uncalled, so whatever is handed over stays in flight. A task
        // that is not a URL task is recorded as an empty key, and a request without the header
        // makes at() throw, so neither passes unnoticed.
        auto request = std::dynamic_pointer_cast<const brivant::AnyURLAsyncTask>(task);
        keys.push_back(request ? request->input().headers.at("Idempotency-Key") : "");
    }
};

TEST_F(QueueServiceTest, ALongPassHandsItsItemsOnAFewPerTurnInTheListedOrderAndStopsWhenOffline) {
    const std::size_t perTurn = Service::kItemsReadPerTurn;
    // Five more than one turn takes, so a pass cannot finish in its first turn and has to come
    // back for the rest.
    auto service = storeOffline(int(perTurn) + 5);
    std::vector<std::string> listed;
    for (const auto& item : storedItems()) {
        listed.push_back(item.stem().string());
    }
    // The expected order is the sorted order of the item names, whatever order the directory
    // listing gives.
    std::sort(listed.begin(), listed.end());
    auto holding = std::make_shared<HoldingService>();
    // Swapped in while still offline, so that no item reaches the real wrapped service first.
    service->updateShadowNetworkService(holding);

    // The first turn hands on the first few; the main thread is free before the rest.
    report(true);
    // Checked with no wait after report(true): the first turn runs inside that call and hands on
    // exactly kItemsReadPerTurn items.
    EXPECT_EQ(holding->keys, std::vector<std::string>(listed.begin(), listed.begin() + perTurn));
    // Offline before the next turn: the pass ends there.
    report(false);
    // Gives a turn that was already scheduled the chance to run. It must notice the offline status
    // and hand on nothing.
    dispatch::drainMain();
    dispatch::drainMain();
    EXPECT_EQ(holding->keys.size(), perTurn);

    // The next pass sends the rest, once each, and not what is still in flight.
    report(true);
    ASSERT_TRUE(waitUntil([&] { return holding->keys.size() >= listed.size(); }));
    dispatch::drainMain();
    // Equality covers order and duplicates together. The first pass gave the first perTurn names
    // and the second the remaining five; had the second pass repeated the unanswered ones, the
    // list would be longer.
    EXPECT_EQ(holding->keys, listed);
}

TEST_F(QueueServiceTest, TheFilesTheServerAsksForAreSentBeforeTheItemIsDeletedAndEveryRequestNamesTheItem) {
    auto service = storeOffline(
        1, {200, {}, R"({"binary_urls": [{"identifier": "photo.jpg", "url": "files/0", "method": "put"}]})"}, true);
    std::string name = storedItems().at(0).stem().string();
    // The answer above names the file by a relative URL and a lower-case method; the request is
    // expected at this path on the same server, as "PUT".
    server.route("PUT", "/files/0", LoopbackResponse{500, {}, ""});
    report(true);
    // Two answers make up this pass: the accepted POST and the failed PUT.
    ASSERT_TRUE(waitUntil([&] { return network->answered == 2; }));
    auto items = storedItems();
    ASSERT_EQ(items.size(), 1u) << "a failed file upload keeps the item";
    // Once the results are accepted, the stored item is rewritten as a task for the files alone.
    // This is what stops the next pass from posting the results a second time.
    EXPECT_NE(fileText(items[0]).find("\"taskType\":\"MultipleFileUploadTask\""), std::string::npos)
        << "the accepted results are recorded";
    EXPECT_TRUE(std::filesystem::exists(photo("0")));

    server.route("PUT", "/files/0", LoopbackResponse{200, {}, ""});
    report(false);
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = server.requests();
    // The three are the POST, the PUT that got a 500, and its repeat.
    ASSERT_EQ(requests.size(), 3u) << "only the file is sent again";
    EXPECT_EQ(requests[0].header("Idempotency-Key"), name);
    for (int i : {1, 2}) {
        EXPECT_EQ(requests[i].method, "PUT");
        // The file's key is the item's name, a slash and the file's identifier. It is the same in
        // both attempts, so the repeat can be recognised, and it differs from the key of the
        // results.
        EXPECT_EQ(requests[i].header("Idempotency-Key"), name + "/photo.jpg");
    }
    EXPECT_EQ(fnd::stringFromData(requests[2].body), "jpeg-0");
    EXPECT_FALSE(std::filesystem::exists(photo("0")));
}

TEST_F(QueueServiceTest, AServerAnswerNamesPlainURLsAndOnlyTheFilesTheUploadListed) {
    // A second server stands in for a different host, so its request list shows exactly what
    // leaves for URLs that the answer named.
    testsupport::LoopbackServer other;
    // %7B and %7D are the percent-encoded braces, so the query reads {form.id} when decoded, the
    // form of a placeholder. The second entry uses the name of a session value as its identifier,
    // which is not among the files the upload listed.
    std::string answer = R"({"binary_urls": [{"identifier": "photo.jpg", "url": ")" +
                         other.url("/files?id=%7Bform.id%7D") +
                         R"(", "method": "PUT"}, {"identifier": "form.id", "url": ")" + other.url("/steal") + R"("}]})";
    auto service = storeOffline(1, {200, {}, answer}, true);
    other.route("PUT", "/files", LoopbackResponse{200, {}, ""});
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = other.requests();
    ASSERT_EQ(requests.size(), 1u) << "a file the upload did not list is never sent";
    EXPECT_EQ(requests[0].path, "/files");
    EXPECT_EQ(requests[0].query, "id=%7Bform.id%7D") << "no session value reaches a URL the server named";
    // The file goes to a server other than the one that took the results, and the account's token
    // must not go with it.
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
}

TEST_F(QueueServiceTest, ItemsWaitForTheAccountThatQueuedThemWhateverItsTokenIsNow) {
    using uploadqueue::subjectToken;
    // An empty token means signed out. The user is filled in only for opaque tokens, which say
    // nothing about their owner; the others carry their subject in their claims.
    struct Signed {
        std::string token;
        std::string user;
    };
    const Signed ada{subjectToken(uploadqueue::adaClaims, "first"), ""};
    const Signed adaRefreshed{subjectToken(uploadqueue::adaClaims, "refreshed"), ""};
    const Signed bob{subjectToken(uploadqueue::bobClaims, "first"), ""};
    const Signed out{"", ""};
    struct Case {
        const char* name;
        Signed queuedBy;
        Signed now;
        bool sent;
    };
    const std::vector<Case> cases{
        {"a refreshed token of the same subject", ada, adaRefreshed, true},
        {"a refreshed opaque token of the same user", {"opaque-1", "user-7"}, {"opaque-2", "user-7"}, true},
        {"signed out when queued and when sent", out, out, true},
        {"another subject", ada, bob, false},
        {"another user, whatever the tokens", {"opaque-1", "user-7"}, {"opaque-1", "user-8"}, false},
        {"signed out since", ada, out, false},
    };
    testsupport::LogCapture log;
    // Counts the held items by their log lines. The capture spans all the cases, so a case
    // compares the count with the one it took beforehand.
    auto holds = [&] {
        auto lines = log.lines();
        return std::ranges::count_if(
            lines, [](const auto& line) { return line.message.find("Holding") != line.message.npos; });
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(queueDirectory());
        tokens->setToken(entry.queuedBy.token, entry.queuedBy.user);
        auto service = storeOffline(1);
        std::string stored = fileText(storedItems().at(0));
        EXPECT_EQ(stored.find("opaque"), std::string::npos) << "no token is stored";
        tokens->setToken(entry.now.token, entry.now.user);
        // The server also lives through all the cases, so its request count is compared with this
        // starting value.
        std::size_t before = server.requestCount();
        auto held = holds();
        // A pass runs at once on the main thread, so a held item is held before report returns.
        report(true);
        if (entry.sent) {
            ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
            ASSERT_EQ(server.requestCount(), before + 1);
            std::string authorization = server.requests().back().header("Authorization");
            // An upload queued and sent while signed out goes without a bearer token; otherwise
            // the token is the one held now, for example "Bearer opaque-2" for an upload queued
            // under "opaque-1".
            EXPECT_EQ(authorization, entry.now.token.empty() ? "" : "Bearer " + entry.now.token);
        } else {
            EXPECT_EQ(holds(), held + 1);
            EXPECT_EQ(storedItems().size(), 1u) << "held, not deleted";
            EXPECT_EQ(server.requestCount(), before);
        }
        report(false);
    }
}

TEST_F(QueueServiceTest, AnOpaqueSignInsUploadGoesAfterItsRefreshesAndNeverUnderAnotherSignIn) {
    using brivant::Credential;
    using brivant::CredentialType;
    // Uses a real credential store over a keychain in memory in place of the fixture's tokens,
    // because the test depends on how the store tells a refresh from a new sign-in.
    auto keychain = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()), nullptr);
    auto authentication = brivant::AuthenticationService::create(keychain, std::nullopt);
    // A password sign-in whose server answers an opaque token, as the sign-in task stores it.
    auto signIn = [&](const std::string& token) {
        // The provider completes before it returns and has nothing to resume, so it hands back a
        // null resumer.
        auto provider = std::make_shared<brivant::AuthProviderImplementation>([token](auto completion) {
            completion(std::vector<Credential>{Credential(CredentialType::token, token, fnd::Date()),
                                               Credential(CredentialType::refreshToken, token + "-refresh", {})});
            return std::shared_ptr<brivant::AuthFlowResumer>();
        });
        bool signedIn = false;
        authentication->perform(brivant::AuthenticationTask(provider), nullptr, dispatch::Queue::main(),
                                [&](TaskResult<std::monostate> result) { signedIn = result.has_value(); });
        // The completion writes to a local variable by reference, so the lambda waits for it
        // before returning. A failed assertion here leaves only the lambda, not the whole test.
        ASSERT_TRUE(waitUntil([&] { return signedIn; }));
    };
    testsupport::LogCapture log;
    auto holds = [&] {
        return std::ranges::count_if(
            log.lines(), [](const auto& line) { return line.message.find("Holding") != line.message.npos; });
    };
    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    // Makes the status offline before the service exists. The service is created by hand because
    // makeService would not give it this keychain.
    source->setFlagsForAnyAddress(0);
    auto service = Service::create("test.queue", {}, keychain, network, brivant::Reachability(uploadqueue::probeHost));

    signIn("opaque-a1");
    ASSERT_TRUE(isEnqueued(perform(service, upload(), session("a"))->answers.at(0)));
    std::string name = storedItems().at(0).stem().string();
    // Two kinds of refresh follow each other: the token alone, then the token together with its
    // refresh token. Neither is a sign-in, so the upload keeps its owner and is sent with the last
    // token, "opaque-a3".
    ASSERT_TRUE(keychain->updateCredential(Credential(CredentialType::token, "opaque-a2", {})));
    ASSERT_TRUE(keychain->updateCredentials({Credential(CredentialType::token, "opaque-a3", {}),
                                             Credential(CredentialType::refreshToken, "refresh-a3", {})}));
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyId(requests[0]), "a");
    EXPECT_EQ(requests[0].header("Idempotency-Key"), name);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer opaque-a3");

    // Queued by one sign-in, the upload waits through another user's sign-in, and through a sign-out and a third.
    report(false);
    ASSERT_TRUE(isEnqueued(perform(service, upload(), session("b"))->answers.at(0)));
    // The steps run in order against the same stored upload: first a new sign-in over the old one,
    // then a wipe followed by another sign-in. In both the item must be held once more and the
    // request count must stay at the one from upload "a".
    for (const auto& next : std::vector<std::function<void()>>{[&] { signIn("opaque-b1"); },
                                                               [&] {
                                                                   ASSERT_TRUE(keychain->wipeCredentials());
                                                                   signIn("opaque-c1");
                                                               }}) {
        auto held = holds();
        next();
        report(true);
        EXPECT_EQ(holds(), held + 1);
        EXPECT_EQ(storedItems().size(), 1u) << "held, not deleted";
        EXPECT_EQ(server.requestCount(), 1u);
        report(false);
    }
}

// With no sign-in behind the token, the upload must still outlive a replacement of that token. It
// is sent with the new one and not held for an owner that nobody can name.
TEST_F(QueueServiceTest, AnOpaqueTokenTheHostStoredSendsItsUploadAfterARefresh) {
    using brivant::Credential;
    using brivant::CredentialType;
    auto keychain = std::make_shared<brivant::CredentialStore>(
        std::make_shared<brivant::SecurityStore>(std::make_shared<sec::InMemoryKeychain>()), nullptr);
    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    source->setFlagsForAnyAddress(0);
    auto service = Service::create("test.queue", {}, keychain, network, brivant::Reachability(uploadqueue::probeHost));

    // Stored by the host itself, with no sign-in: nothing names its account.
    ASSERT_TRUE(keychain->updateCredential(Credential(CredentialType::token, "opaque-h1", {})));
    ASSERT_TRUE(isEnqueued(perform(service, upload(), session("h"))->answers.at(0)));
    ASSERT_TRUE(keychain->updateCredential(Credential(CredentialType::token, "opaque-h2", {})));
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(bodyId(requests[0]), "h");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer opaque-h2");
}

TEST_F(QueueServiceTest, AnItemWithoutAnOwnerIsHeldAndAHeldItemIsDiscardedPastItsAgeLimit) {
    using namespace std::chrono_literals;
    // One day beyond the limit, so that the time the test takes cannot move an item back across
    // it.
    const auto old = std::chrono::system_clock::now() - Service::kHeldItemAgeLimit - 24h;
    // "queuedAt" is stored as seconds from the reference date of fnd::Date, not from 1970, so the
    // system clock's value goes through Date first.
    const double oldDate =
        fnd::Date::fromTimeIntervalSince1970(std::chrono::duration<double>(old.time_since_epoch()).count())
            .timeIntervalSinceReferenceDate();
    struct Case {
        const char* name;
        bool withOwner;
        bool queuedLongAgo;
        std::string signedInNow;
        bool sent;
        bool kept;
    };
    const std::string ada = uploadqueue::subjectToken(uploadqueue::adaClaims, "now");
    const std::string bob = uploadqueue::subjectToken(uploadqueue::bobClaims, "now");
    const std::vector<Case> cases{
        {"an item of an earlier version, under whoever is signed in", false, false, ada, false, true},
        {"an item of an earlier version, written long ago", false, true, ada, false, false},
        {"held for another account past the limit", true, true, bob, false, false},
        {"long ago, but its account is back", true, true, ada, true, false},
    };
    testsupport::LogCapture log;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::filesystem::remove_all(queueDirectory());
        tokens->setToken(ada);
        { auto service = storeOffline(1); }
        // The service that stored the item was destroyed at the end of its block, so the file can
        // be rewritten here and is read afresh by the service made below.
        auto item = storedItems().at(0);
        auto json = fnd::Json::parse(fileText(item));
        ASSERT_TRUE(json.contains("account") && json.contains("queuedAt"));
        // Without both fields the file looks like one written before owners were recorded. Its age
        // must then come from the file's modification time, as there is no "queuedAt" to read.
        if (!entry.withOwner) {
            json.erase("account");
            json.erase("queuedAt");
        } else if (entry.queuedLongAgo) {
            json["queuedAt"] = oldDate;
        }
        // The temporary stream is closed at the end of this statement. That has to happen before
        // the modification time is set below, because a later write would bring it back to now.
        std::ofstream(item, std::ios::trunc) << json.dump();
        if (!entry.withOwner && entry.queuedLongAgo) {
            std::filesystem::last_write_time(item, std::filesystem::file_time_type::clock::now() -
                                                       Service::kHeldItemAgeLimit - 24h);
        }
        tokens->setToken(entry.signedInNow);
        std::size_t before = server.requestCount();
        auto service = makeService(true);
        // The pass runs at once on the main thread: a held item is held, or discarded, before the service is made.
        ASSERT_TRUE(waitUntil([&] { return entry.kept || storedItems().empty(); }));
        EXPECT_EQ(server.requestCount(), before + (entry.sent ? 1 : 0));
        EXPECT_EQ(storedItems().size(), entry.kept ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(photo("0")), entry.kept);
        auto lines = log.lines();
        // The log collects lines from all the cases, so only an error that names this item's file
        // counts.
        bool reported = std::ranges::any_of(lines, [&](const auto& line) {
            return line.level == fnd::LogLevel::error &&
                   line.message.find("Error discarding item") != line.message.npos &&
                   line.message.find(item.filename().string()) != line.message.npos;
        });
        // Expected only where the upload is lost: neither kept nor sent, as in the second and
        // third cases. In the fourth the file also disappears, but because the upload was
        // delivered, so no error may be logged.
        EXPECT_EQ(reported, !entry.kept && !entry.sent) << "a discarded upload leaves a trace";
    }
}

TEST_F(QueueServiceTest, AnUploadSentAtOnceCarriesTheKeyItIsStoredAndSentAgainUnder) {
    // The last value makes the server take the request without giving an answer. The request is
    // still counted, so the server may have acted on it already.
    server.route("POST", "/upload", LoopbackResponse{200, {}, "", {}, true});
    auto service = makeService(true);
    auto outcome = perform(service, upload(), session("k"));
    ASSERT_TRUE(waitUntil([&] { return !outcome->answers.empty(); }));
    ASSERT_TRUE(isEnqueued(outcome->answers[0])) << "an answer lost on the way keeps the upload";
    std::string name = storedItems().at(0).stem().string();
    ASSERT_EQ(server.requestCount(), 1u);
    // The first attempt was made before anything was stored, yet its key equals the name of the
    // item file. The name is thus chosen before sending, which lets the later repeat carry the
    // same key.
    EXPECT_EQ(server.requests()[0].header("Idempotency-Key"), name);

    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    report(false);
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].header("Idempotency-Key"), name) << "the server can tell the repeat";
    EXPECT_EQ(bodyId(requests[1]), "k");
}

TEST_F(QueueServiceTest, ASendThatGetsNoAnswerIsStoredButAnHTTPErrorStaysAnError) {
    // Nothing listens on the port of a socket that is bound but not listening.
    int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is left at zero, so the system picks a free one, and getsockname then reads it
    // back. Keeping the socket bound until the answer arrives stops another process from listening
    // on that port.
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    auto service = makeService(true);
    auto outcome = std::make_shared<Outcome>();
    // Calls the service directly because the session here points at the refusing port and not at
    // the fixture's server. The upload lists its file, so the photo has to survive along with the
    // item.
    service->perform(upload(true), uploadqueue::uploadSession(files(), refused, "r"), dispatch::Queue::main(),
                     [outcome](TaskResult<fnd::Data> result) { outcome->answers.push_back(std::move(result)); });
    ASSERT_TRUE(waitUntil([&] { return !outcome->answers.empty(); }));
    ::close(closed);
    EXPECT_TRUE(isEnqueued(outcome->answers[0]));
    auto items = storedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_NE(fileText(items[0]).find("\"taskType\":\"ResultsUploadTask\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(photo("r")));

    server.route("POST", "/upload", LoopbackResponse{500, {}, ""});
    auto failed = perform(service, upload(), session("e"));
    ASSERT_TRUE(waitUntil([&] { return !failed->answers.empty(); }));
    ASSERT_FALSE(failed->answers[0].has_value());
    // An HTTP error is an answer, so the caller receives it and nothing is stored; the count stays
    // at the one item from the refused connection. An item already in the queue is treated
    // differently: there, a 500 keeps it.
    EXPECT_EQ(failed->answers[0].error().code(), 500);
    EXPECT_EQ(storedItems().size(), 1u);
}

TEST_F(QueueServiceTest, TemporariesThatAKillLeftAreRemovedAtTheFirstLoad) {
    // No service has run yet, so the directory has to be made by the test.
    std::filesystem::create_directories(queueDirectory());
    // A leading dot, an item name, ".backup." and a random ending mark a temporary of the queue.
    // The other hidden file has no such shape and must be left alone.
    const auto stale = queueDirectory() / ".0C4D8E34-9B0A-4F43-8E1B-2C3D4E5F6A7B.backup.Ab12Cd";
    const auto foreign = queueDirectory() / ".keep-me";
    std::ofstream(stale) << "half an item";
    std::ofstream(foreign) << "not ours";
    auto service = makeService(true);
    // The removal may come after makeService has returned, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return !std::filesystem::exists(stale); }));
    EXPECT_TRUE(std::filesystem::exists(foreign));
}

TEST_F(QueueServiceTest, OfflineAfterTheResultsWereAcceptedTheItemWaitsWithItsFiles) {
    // The delay leaves time to go offline between sending the results and getting the answer. The
    // file entry gives no method, and the route added further down shows that it is then sent with
    // POST.
    auto service = storeOffline(1,
                                {200,
                                 {},
                                 R"({"binary_urls": [{"identifier": "photo.jpg", "url": "files/0"}]})",
                                 std::chrono::milliseconds(300)},
                                true);
    report(true);
    report(false); // before the server answers
    ASSERT_TRUE(waitUntil([&] { return network->answered == 1; }));
    auto items = storedItems();
    ASSERT_EQ(items.size(), 1u);
    // The answer is still taken in while offline: the item now stands for the files alone, and the
    // file upload itself waits for the next pass.
    EXPECT_NE(fileText(items[0]).find("\"taskType\":\"MultipleFileUploadTask\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(photo("0")));

    server.route("POST", "/files/0", LoopbackResponse{201, {}, ""});
    report(true);
    ASSERT_TRUE(waitUntil([&] { return storedItems().empty(); }));
    auto requests = server.requests();
    // One POST of the results and one of the file; a third request would mean the results went out
    // twice.
    ASSERT_EQ(requests.size(), 2u) << "the accepted results are not sent again";
    EXPECT_EQ(requests[1].path, "/files/0");
    EXPECT_FALSE(std::filesystem::exists(photo("0")));
}

TEST_F(QueueServiceTest, ThePassStartsAtCreationOrWhenAFirstWrappedServiceArrivesWhileOnline) {
    // The returned service is dropped at once, so the next one has to find the items on disk.
    storeOffline(2);
    auto online = makeService(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 2; }));
    EXPECT_TRUE(storedItems().empty());

    storeOffline(1);
    // This service is online but has no wrapped service to send through, so its item has to wait
    // until one is handed over on the next line. The answer count then goes from 2 to 3.
    auto late = makeService(true, false);
    late->updateShadowNetworkService(network);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 3; }));
    EXPECT_TRUE(storedItems().empty());
}

TEST_F(QueueServiceTest, WithStatusUnknownOrOnlineUploadsGoStraightToTheServer) {
    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    // With no flags at all the status is unknown, not offline. An upload is then tried at once
    // instead of being stored on a guess.
    source->setFlagsForAnyAddress(std::nullopt);
    auto service = Service::create("test.queue", {}, tokens, network, brivant::Reachability(uploadqueue::probeHost));
    EXPECT_EQ(service->networkStatus(), brivant::ReachabilityStatus::unknown);
    auto outcome = perform(service, upload(), session("u"));
    ASSERT_TRUE(waitUntil([&] { return !outcome->answers.empty(); }));
    EXPECT_TRUE(outcome->answers[0].has_value());
    EXPECT_TRUE(storedItems().empty());
}

TEST_F(QueueServiceTest, FailuresToStoreOrToSendAreAnsweredNeverDropped) {
    auto lonely = makeService(true, false);
    auto unsent = perform(lonely, upload(), session("x"));
    ASSERT_TRUE(waitUntil([&] { return !unsent->answers.empty(); }));
    ASSERT_FALSE(unsent->answers[0].has_value());
    // Online with nothing to send through: the caller gets this particular error and is not left
    // without an answer.
    EXPECT_EQ(unsent->answers[0].error(), Service::noNetworkServiceError());

    // A disk that refuses the item file: the caller hears why, and nothing is listed.
    class RefusingFileManager final : public fnd::FileManager {
    public:
        using FileManager::FileManager;
        // Fails every file creation the way a full disk would; the rest of the file manager works
        // as usual.
        std::expected<void, fnd::Error> createFile(const Path& path, const fnd::Data&, fnd::FileProtection) override {
            return std::unexpected(fnd::FileError::fromErrno(ENOSPC, path, true));
        }
    };
    fnd::FileManager::setShared(std::make_shared<RefusingFileManager>(container.root()));
    auto offline = makeService(false);
    auto refused = perform(offline, upload(), session("y"));
    ASSERT_TRUE(refused->answeredAtOnce);
    ASSERT_FALSE(refused->answers[0].has_value());
    // The caller sees the repository's own error and not the file error beneath it.
    EXPECT_EQ(refused->answers[0].error(),
              brivant::QueueRepository::toError(brivant::QueueRepository::Exceptions::unableToSaveItem));
    EXPECT_TRUE(offline->queueItems().empty());
    EXPECT_EQ(refused->answers.size(), 1u);
}

TEST_F(QueueServiceTest, TheBadgeCountsTheItemsThisRunKnows) {
    // The badge belongs to an object shared by the whole process, so it is set to a known value
    // first.
    ui::Application::shared()->setApplicationIconBadgeNumber(0);
    server.route("POST", "/upload", LoopbackResponse{200, {}, "{}"});
    auto service = makeService(false);
    // The setting is turned on before the uploads are made. Being offline, they are stored inside
    // perform, which is why the badge can be read right after the loop.
    service->loadConfiguration(brivant::ServiceConfiguration{"x", {{"badgeAppIconWithQueueCount", true}}});
    for (int i = 0; i < 3; ++i) {
        perform(service, upload(), session(std::to_string(i)));
    }
    EXPECT_EQ(ui::Application::shared()->applicationIconBadgeNumber(), 3);
    report(true);
    ASSERT_TRUE(waitUntil([&] { return network->answered == 3; }));
    EXPECT_EQ(ui::Application::shared()->applicationIconBadgeNumber(), 0);
}

TEST_F(QueueServiceTest, TheBadgeSettingIsReadFromBooleansAndNumbersOnly) {
    auto service = makeService(false);
    // A number counts as true unless it is zero, so 2 turns the badge on. The text "true" does
    // not, and a missing setting leaves the badge off.
    const std::vector<std::pair<fnd::Json, bool>> cases{
        {{{"badgeAppIconWithQueueCount", true}}, true},
        {{{"badgeAppIconWithQueueCount", 2}}, true},
        {{{"badgeAppIconWithQueueCount", 0}}, false},
        {{{"badgeAppIconWithQueueCount", "true"}}, false},
        {fnd::Json::object(), false},
    };
    for (const auto& [properties, expected] : cases) {
        service->loadConfiguration(brivant::ServiceConfiguration{"x", properties});
        EXPECT_EQ(service->configuration().showQueueOnBadge(), expected) << properties.dump();
    }
    auto decoded = fnd::JSONDecoder().decode<brivant::QueueControllerConfiguration>(
        fnd::dataFromString(R"({"badgeAppIconWithQueueCount": true})"));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->showQueueOnBadge());
    // Decoding is stricter than loadConfiguration: a missing key is an error here, while an empty
    // set of properties above simply reads as false.
    EXPECT_FALSE(fnd::JSONDecoder().decode<brivant::QueueControllerConfiguration>(fnd::dataFromString("{}")));
}

TEST_F(QueueServiceTest, OnlyTheQueuedSessionIdentifierIsHandled) {
    auto service = makeService(false);
    // The identifier that other tests give the service at creation is not the one it answers to;
    // only the constant for the queued session is accepted.
    EXPECT_FALSE(service->handleEvents("test.queue", [] {}));
    EXPECT_TRUE(service->handleEvents(std::string(Service::kQueuedSessionIdentifier), [] {}));
}

} // namespace
