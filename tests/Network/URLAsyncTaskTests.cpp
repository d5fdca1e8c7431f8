/*
 * Checks the request value, the typed task that pairs it with a response parser, and the builders
 * that make such tasks from a URL, method, body, credential and headers. Changes to a request
 * return a copy: a new URL or body turns response interception off, added headers leave it as it
 * was, and the task passes these rules on while keeping its parser. The builders differ in how
 * they treat the body and the answer: raw bytes with a given parser, or JSON through an encoder
 * and decoder. The last tests turn the input into a platform request and send it to a loopback
 * server.
 */
#include "Network/URLAsyncTask.h"

#include "dispatch/MainLoop.h"
#include "net/URLSession.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;
using brivant::Credential;
using brivant::CredentialType;
using brivant::HTTPMethod;
using brivant::TaskHeaders;
using brivant::TaskResult;
using brivant::URLAsyncTask;
using brivant::URLTaskInput;

namespace {
// Dereferences the parse result unchecked, so it is meant for text that is known to be a valid
// URL.
fnd::URL url(const std::string& text) {
    return *fnd::URL::parse(text);
}

const Credential token(CredentialType::token, "tok-123", fnd::Date(0)); // long expired: the date is never checked

TaskResult<std::string> asText(const fnd::Data& data) {
    return fnd::stringFromData(data);
}

// Starts with interception on, because only then can a test see a change switch it off.
URLTaskInput interceptedInput() {
    return URLTaskInput(url("https://a.example/x"), HTTPMethod::PUT, fnd::dataFromString("b"),
                        {{"Accept-Language", "en"}, {"A", "1"}}, true);
}

// The name given to the field is both the JSON member and the coding path that decoding errors
// report.
struct Item {
    std::string a;
    static constexpr auto codingKeys() { return std::tuple{fnd::field("a", &Item::a)}; }
};

// Holds a double because that type has values, such as NaN, that JSON cannot express.
struct Measurement {
    double value = 0;
    static constexpr auto codingKeys() { return std::tuple{fnd::field("value", &Measurement::value)}; }
};
} // namespace

TEST(HTTPMethod, RawValuesMatchExactly) {
    const std::pair<HTTPMethod, const char*> methods[] = {
        {HTTPMethod::GET, "GET"},         {HTTPMethod::HEAD, "HEAD"},     {HTTPMethod::POST, "POST"},
        {HTTPMethod::PUT, "PUT"},         {HTTPMethod::DELETE, "DELETE"}, {HTTPMethod::CONNECT, "CONNECT"},
        {HTTPMethod::OPTIONS, "OPTIONS"}, {HTTPMethod::TRACE, "TRACE"},   {HTTPMethod::PATCH, "PATCH"},
    };
    for (auto [method, name] : methods) {
        EXPECT_EQ(rawValue(method), name);
        // The type_identity argument carries no data; it only selects the overload for this enum.
        // Mapping back checks that no two methods share a name.
        EXPECT_EQ(fromRawValue(std::type_identity<HTTPMethod>{}, name), method);
    }
    // Matching neither folds case nor trims, so "patch" and "GET " give no method instead of a
    // near match.
    for (const char* other : {"patch", " GET", "GET ", ""}) {
        EXPECT_EQ(fromRawValue(std::type_identity<HTTPMethod>{}, other), std::nullopt) << '"' << other << '"';
    }
}

TEST(URLTaskInput, NewURLOrBodyStopsResponseInterceptionButAddedHeadersKeepIt) {
    URLTaskInput input = interceptedInput();

    // The headers and the body go along to the new address unchanged; only the URL and the
    // interception flag differ.
    URLTaskInput moved = input.setting(url("https://b.example/y"));
    EXPECT_EQ(moved.url.absoluteString(), "https://b.example/y");
    EXPECT_FALSE(moved.shouldInterceptResponse);
    EXPECT_EQ(moved.headers, input.headers);
    EXPECT_EQ(moved.body, input.body);

    // Passing nullopt takes the body away; it does not mean "leave it as it is".
    URLTaskInput emptied = input.replacing(std::nullopt);
    EXPECT_EQ(emptied.body, std::nullopt);
    EXPECT_FALSE(emptied.shouldInterceptResponse);
    EXPECT_EQ(emptied.method, HTTPMethod::PUT);

    // A name that is already present gets the new value, and the headers not mentioned stay.
    URLTaskInput german = input.adding({{"Accept-Language", "de"}});
    EXPECT_EQ(german.headers, (TaskHeaders{{"Accept-Language", "de"}, {"A", "1"}}));
    EXPECT_TRUE(german.shouldInterceptResponse);

    // Names compare exactly, and the value copied from stays as it was.
    URLTaskInput lower = input.adding({{"accept-language", "fr"}});
    // Two headers plus one: the lower-case spelling is a separate entry next to "Accept-Language",
    // not a replacement for it.
    EXPECT_EQ(lower.headers.size(), 3u);
    EXPECT_EQ(input.headers.at("Accept-Language"), "en");
    EXPECT_TRUE(input.shouldInterceptResponse);
}

TEST(URLAsyncTask, ChangesKeepTheParserAndFollowTheInputRules) {
    URLAsyncTask<std::string> task(interceptedInput(), asText);
    // Each changed copy is paired with the interception flag expected of it; the task they come
    // from starts with the flag on.
    const std::pair<URLAsyncTask<std::string>, bool> changed[] = {
        {task.setting(url("https://b.example/")), false},
        {task.replacing(fnd::dataFromString("c")), false},
        {task.adding({{"X", "y"}}), true},
    };
    for (const auto& [copy, intercepts] : changed) {
        EXPECT_EQ(copy.input().shouldInterceptResponse, intercepts);
        EXPECT_EQ(copy.parser()(fnd::dataFromString("body")), "body");
        // The erased face parses to the same response type.
        auto boxed = copy.parseAny(fnd::dataFromString("erased"));
        ASSERT_TRUE(boxed);
        // The cast throws if the box holds another type, so this also checks the type behind the
        // erased result.
        EXPECT_EQ(std::any_cast<std::string>(*boxed), "erased");
    }
    EXPECT_TRUE(task.input().shouldInterceptResponse);
}

TEST(URLAsyncTask, CredentialBecomesTheBearerHeaderOverTheGivenOne) {
    // The given Authorization header is there to be overwritten by the token. Accept shows that
    // the other headers survive.
    TaskHeaders given{{"Authorization", "Basic abc"}, {"Accept", "text/plain"}};
    auto withToken = URLAsyncTask<std::string>::build(url("https://a.example/"), HTTPMethod::GET, std::nullopt, nullptr,
                                                      token, given, true, asText);
    EXPECT_EQ(withToken.input().headers, (TaskHeaders{{"Authorization", "Bearer tok-123"}, {"Accept", "text/plain"}}));
    EXPECT_TRUE(withToken.input().shouldInterceptResponse);

    auto without = URLAsyncTask<std::string>::build(url("https://a.example/"), HTTPMethod::GET, std::nullopt, nullptr,
                                                    std::nullopt, given, false, asText);
    // With no credential the caller's own Authorization header goes through untouched, so a
    // builder never strips it.
    EXPECT_EQ(without.input().headers, given);
}

TEST(URLAsyncTask, DecodingBuilderParsesWithTheDecoderAndAddsOnlyTheBearer) {
    auto task = URLAsyncTask<Item>::build(url("https://a.example/items"), HTTPMethod::GET, std::nullopt, nullptr, token,
                                          {{"Accept", "application/json"}}, fnd::JSONDecoder());
    EXPECT_EQ(task.input().headers, (TaskHeaders{{"Accept", "application/json"}, {"Authorization", "Bearer tok-123"}}));
    // This builder takes no interception flag, and its tasks come out with interception off.
    EXPECT_FALSE(task.input().shouldInterceptResponse);
    EXPECT_EQ(task.input().body, std::nullopt);

    auto parsed = task.parser()(fnd::dataFromString(R"({"a":"text"})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->a, "text");

    // A number where the field needs a string is a failure, not a conversion. The error names the
    // path "a" and the expected type.
    auto mismatch = task.parser()(fnd::dataFromString(R"({"a":1})"));
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().domain(), "BrivantCore.JSONParsingError");
    EXPECT_EQ(mismatch.error().localizedDescription(), "Type mismatch for coding path a for type String");
}

TEST(URLAsyncTask, EncodingBuilderWritesJSONAndItsContentTypeOverTheCallers) {
    TaskHeaders given{{"Content-Type", "text/plain"}, {"Accept", "*/*"}};
    // The encoder's output decides the content type, so the caller's "text/plain" gives way while
    // Accept stays.
    auto withBody =
        URLAsyncTask<Item>::build(url("https://a.example/items"), HTTPMethod::POST, std::optional<Item>(Item{"v"}),
                                  nullptr, std::nullopt, given, fnd::JSONEncoder(), fnd::JSONDecoder());
    ASSERT_TRUE(withBody);
    EXPECT_EQ(withBody->input().body, fnd::dataFromString(R"({"a":"v"})"));
    EXPECT_EQ(withBody->input().headers, (TaskHeaders{{"Content-Type", "application/json"}, {"Accept", "*/*"}}));
    EXPECT_FALSE(withBody->input().shouldInterceptResponse);
    EXPECT_EQ(withBody->parser()(fnd::dataFromString(R"({"a":"back"})"))->a, "back");

    // The empty optional still tells the builder the body's type. Nothing is encoded and the body
    // stays absent, yet Content-Type is set all the same.
    auto noBody = URLAsyncTask<Item>::build(url("https://a.example/items"), HTTPMethod::DELETE, std::optional<Item>(),
                                            nullptr, std::nullopt, given, fnd::JSONEncoder(), fnd::JSONDecoder());
    ASSERT_TRUE(noBody);
    EXPECT_EQ(noBody->input().body, std::nullopt);
    EXPECT_EQ(noBody->input().headers.at("Content-Type"), "application/json");
}

TEST(URLAsyncTask, EncodingBuilderRefusesAnInvalidValue) {
    // The body and response types are independent: a Measurement would go out and an Item come
    // back. NaN has no JSON form, so encoding fails and the builder returns the error instead of a
    // task, before anything could be sent.
    auto task = URLAsyncTask<Item>::build(url("https://a.example/m"), HTTPMethod::POST,
                                          std::optional<Measurement>(Measurement{std::nan("")}), nullptr, token, {},
                                          fnd::JSONEncoder(), fnd::JSONDecoder());
    ASSERT_FALSE(task);
    EXPECT_EQ(task.error().kind(), brivant::JSONParsingError::Kind::invalidValue);
    // Only the start is compared, because the text goes on with the offending value.
    EXPECT_TRUE(task.error().errorDescription().starts_with("Invalid value for coding path value. Value: "))
        << task.error().errorDescription();
}

TEST(URLTaskInput, PlatformRequestCarriesExactlyTheInput) {
    URLTaskInput input(url("https://a.example/p?q=1"), HTTPMethod::PATCH, fnd::dataFromString("{}"),
                       {{"Authorization", "Bearer t"}, {"X-One", "1"}}, false);
    net::URLRequest request = input.urlRequest();
    EXPECT_EQ(request.url().absoluteString(), "https://a.example/p?q=1");
    EXPECT_EQ(request.httpMethod(), "PATCH");
    EXPECT_EQ(request.httpBody(), fnd::dataFromString("{}"));
    // The timeout and the cache policy have no counterpart in the input; each request gets these
    // same two values.
    EXPECT_EQ(request.timeoutInterval(), 60s);
    EXPECT_EQ(request.cachePolicy(), net::URLRequestCachePolicy::useProtocolCachePolicy);
    EXPECT_EQ(request.allHTTPHeaderFields(), (net::HTTPHeaderFields{{"Authorization", "Bearer t"}, {"X-One", "1"}}));

    // An absent body must stay absent in the platform request and not become empty data.
    EXPECT_EQ(input.replacing(std::nullopt).urlRequest().httpBody(), std::nullopt);
}

TEST(URLTaskInput, PlatformRequestArrivesAtARealServerAsBuilt) {
    testsupport::LoopbackServer server;
    server.route("PUT", "/upload", testsupport::LoopbackResponse{201, {}, "ok"});
    auto task =
        URLAsyncTask<std::string>::build(url(server.url("/upload")), HTTPMethod::PUT, fnd::dataFromString("payload"),
                                         nullptr, token, {{"X-Trace", "7"}}, false, asText);

    std::optional<net::DataTaskResult> answer;
    // A session of its own, closed with the test, so no kept-alive connection holds the server.
    auto session = net::URLSession::create();
    // Nothing is sent until resume(). The completion is queued on the main queue, which runs while
    // the wait below pumps it, so blocking here in any other way would keep the answer from
    // arriving.
    session
        ->dataTask(task.input().urlRequest(), dispatch::Queue::main(),
                   [&](net::DataTaskResult result) { answer = std::move(result); })
        ->resume();
    ASSERT_TRUE(dispatch::runMainUntil([&] { return answer.has_value(); }, 20s));
    // The optional says that an answer came; the result inside it says whether the transfer
    // worked. Both must hold before the response is read.
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->response.statusCode(), 201);
    EXPECT_EQ(task.parser()((*answer)->data), "ok");

    auto requests = server.requests();
    // Exactly one request must have reached the server, so a repeated send would show up here.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    EXPECT_EQ(requests[0].body, fnd::dataFromString("payload"));
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(requests[0].header("X-Trace"), "7");
}
