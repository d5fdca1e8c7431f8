/*
 * Checks how an HTTP status and a body become a value or an error. The response errors come first,
 * both as built from a body and as bridged to the general error type, from which extractCode gets
 * the status back. The status check and the JSON parsers follow, with the error domain and code
 * that each one fails with. All input is literal, so no request is made.
 */
#include "Network/Credential.h"
#include "Network/ResponseError.h"
#include "Network/ResponseHelpers.h"

#include "reactive/Just.h"

#include <gtest/gtest.h>

using brivant::ResponseErrorType;
using brivant::SimpleResponseError;

namespace {
fnd::Data bytes(std::string_view text) {
    return fnd::dataFromString(text);
}

// The URL and the empty headers are only filler; the tests using this vary the status alone.
net::HTTPURLResponse answer(int status) {
    return net::HTTPURLResponse(*fnd::URL::parse("https://a.example/r"), status, {});
}

// Its only field is required, so {} is a valid object that still fails to decode.
struct Named {
    std::string name;
    static constexpr auto codingKeys() { return std::tuple{fnd::field("name", &Named::name)}; }
};
} // namespace

TEST(SimpleResponseError, BuildTakesTheStatusAsCodeAndPrefersTheMessage) {
    struct Case {
        long status;
        const char* body;
        std::optional<std::string> message;
        std::optional<std::string> error;
        std::optional<std::string> description;
    };
    // The status wins over an errorCode in the body: the first row has 7 there and must report
    // 404. A null field counts as absent and an unknown key is ignored. The description is the
    // message if there is one, then the error, then nothing.
    const Case cases[] = {
        {404, R"({"errorCode":7,"message":"Not here"})", "Not here", std::nullopt, "Not here"},
        {422, "{}", std::nullopt, std::nullopt, std::nullopt},
        {400, R"({"error":"bad_request"})", std::nullopt, "bad_request", "bad_request"},
        {409, R"({"error":"conflict","message":"Try again","extra":[1]})", "Try again", "conflict", "Try again"},
        {403, R"({"message":null,"error":null,"errorCode":null})", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto built = SimpleResponseError::build(c.status, bytes(c.body));
        ASSERT_TRUE(built) << c.body;
        EXPECT_EQ(built->errorCode(), c.status) << c.body;
        EXPECT_EQ(built->message(), c.message) << c.body;
        EXPECT_EQ(built->error(), c.error) << c.body;
        EXPECT_EQ(built->errorDescription(), c.description) << c.body;
        EXPECT_EQ(built->failureReason(), std::nullopt);
    }
}

TEST(SimpleResponseError, BuildFailsForBodiesOfAnotherForm) {
    // A field of the wrong type spoils the whole body, even errorCode, whose value is not used
    // when it is right. The rest are not objects, or not JSON at all.
    for (const char* body : {R"({"message":5})", R"({"errorCode":"401"})", "[]", "\"text\"", "not json", ""}) {
        EXPECT_FALSE(SimpleResponseError::build(400, bytes(body))) << body;
    }
}

TEST(ResponseError, BridgedErrorCarriesTheTextsAndTheCode) {
    auto built = ResponseErrorType::of<SimpleResponseError>().build(401, bytes(R"({"message":"Sign in again"})"));
    ASSERT_TRUE(built);
    EXPECT_EQ(built->domain(), "BrivantCore.SimpleResponseError");
    EXPECT_EQ(built->localizedDescription(), "Sign in again");
    // The status survives the bridging, so callers that hold only the general error can still ask
    // for it.
    EXPECT_EQ(brivant::extractCode(*built), 401);

    // Without any text the platform's generic sentence stands.
    auto bare = ResponseErrorType::of<SimpleResponseError>().build(422, bytes("{}"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->localizedDescription(),
              "The operation couldn\u2019t be completed. (BrivantCore.SimpleResponseError error 1.)");
    // The generic sentence above shows the bridged code, 1, while extractCode finds the status
    // kept by the response error.
    EXPECT_EQ(brivant::extractCode(*bare), 422);

    // An unreadable body gives an empty result and no error of its own, which leaves the caller
    // free to try another type.
    EXPECT_FALSE(ResponseErrorType::of<SimpleResponseError>().build(400, bytes("[1]")));
}

TEST(ExtractCode, URLErrorCodeThenResponseErrorCodeElseNothing) {
    EXPECT_EQ(brivant::extractCode(fnd::URLError::make(fnd::URLError::notConnectedToInternet)), -1009);
    // A status used as the code of a URL error is returned just like one of the platform's own
    // codes.
    EXPECT_EQ(brivant::extractCode(fnd::URLError::make(500)), 500);
    EXPECT_EQ(brivant::extractCode(SimpleResponseError(std::nullopt, "x", 401).toError()), 401);
    // A response error that was given no code yields nothing; the bridged code of 1 is not used in
    // its place.
    EXPECT_EQ(brivant::extractCode(SimpleResponseError(std::nullopt, "x", std::nullopt).toError()), std::nullopt);
    EXPECT_EQ(brivant::extractCode(fnd::CocoaError::make(fnd::CocoaError::coderReadCorrupt)), std::nullopt);
    EXPECT_EQ(brivant::extractCode(brivant::toError(brivant::CredentialError::storingError)), std::nullopt);
}

TEST(ValidateHTTPStatus, PassesTwoHundredsAndFailsOthersWithTheStatus) {
    // 199 and 300 lie just outside the accepted range, 200 and 299 on its edges. A redirect that
    // gets this far counts as a failure.
    const std::pair<int, bool> cases[] = {{200, true},  {204, true},  {299, true},  {199, false},
                                          {300, false}, {302, false}, {404, false}, {500, false}};
    for (auto [status, passes] : cases) {
        auto result = brivant::validateHTTPStatus(bytes("body"), answer(status));
        ASSERT_EQ(result.has_value(), passes) << status;
        if (passes) {
            // On success the body is passed on unchanged, so the check can stand in front of a
            // parser.
            EXPECT_EQ(*result, bytes("body"));
        } else {
            EXPECT_EQ(result.error().domain(), fnd::URLError::domain);
            EXPECT_EQ(result.error().code(), status);
            EXPECT_TRUE(result.error().userInfo().empty());
        }
    }
}

TEST(ResponseHelpers, ParseJSONObjectRefusesScalarsAndCastToDictionaryWantsAnObject) {
    auto object = brivant::parseJSONObject(bytes(R"({"k":[1,2]})"));
    ASSERT_TRUE(object);
    auto dictionary = brivant::castToDictionary(*object);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ((*dictionary)["k"], fnd::Json({1, 2}));

    // An array passes the first step, which accepts any container, and is refused only by the
    // cast. The error then comes from the URL domain, as a bad response from the server.
    auto array = brivant::parseJSONObject(bytes("[1]"));
    ASSERT_TRUE(array);
    auto notDictionary = brivant::castToDictionary(*array);
    ASSERT_FALSE(notDictionary);
    EXPECT_EQ(notDictionary.error().domain(), fnd::URLError::domain);
    EXPECT_EQ(notDictionary.error().code(), fnd::URLError::badServerResponse);
    EXPECT_TRUE(notDictionary.error().userInfo().empty());

    // Valid JSON that is a bare value fails in the same domain as text that is broken or empty, so
    // callers cannot tell the two apart by domain.
    for (const char* scalar : {"42", "\"text\"", "true", "null", "{", ""}) {
        auto parsed = brivant::parseJSONObject(bytes(scalar));
        ASSERT_FALSE(parsed) << scalar;
        EXPECT_EQ(parsed.error().domain(), fnd::CocoaError::domain) << scalar;
    }
}

TEST(ResponseHelpers, DecodingParsersPassTheDecoderErrorOn) {
    // decodeParse binds the decoder and returns a function to be used many times, while parse does
    // the same work in one call.
    auto parser = brivant::decodeParse<Named>(fnd::JSONDecoder());
    EXPECT_EQ(parser(bytes(R"({"name":"n"})"))->name, "n");
    auto failed = brivant::parse<Named>(bytes("{}"), fnd::JSONDecoder());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), fnd::CocoaError::coderValueNotFound);

    std::vector<std::string> names;
    std::optional<fnd::Error> failure;
    // Wraps the same parser as a step between publishers: data goes in, decoded values or the
    // decoder's error come out.
    auto toNamed = brivant::parsePublisher(parser);
    // Sends one body through the step and returns the subscription, which the caller keeps while
    // it checks. The closures write to names and failure by reference, so both are declared first.
    auto collect = [&](const fnd::Data& data) {
        return toNamed(rx::Just<fnd::Data, fnd::Error>(data).eraseToAnyPublisher())
            .sink([&](const rx::Completion<fnd::Error>& c) { failure = c.failure; },
                  [&](const Named& value) { names.push_back(value.name); });
    };
    auto good = collect(bytes(R"({"name":"p"})"));
    // Checked right after subscribing, without a wait, so the value must have been delivered by
    // then.
    EXPECT_EQ(names, std::vector<std::string>{"p"});
    EXPECT_FALSE(failure);
    auto bad = collect(bytes("[]"));
    ASSERT_TRUE(failure);
    // An array where an object is wanted counts as corrupt, unlike the {} above, which only lacked
    // a value.
    EXPECT_EQ(failure->code(), fnd::CocoaError::coderReadCorrupt);
}
