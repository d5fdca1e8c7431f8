/*
 * Feeds literal JSON to the reader of a step's answer and to the coded form of the upload task.
 * The two differ in strictness: an answer is read as far as its parts make sense, while a stored
 * task that lacks a field is refused.
 */
#include "Network/MultipleFileUploadTask.h"
#include "Network/NetworkStepResponse.h"

#include <gtest/gtest.h>

using brivant::MultipleFileUploadTask;
using brivant::NetworkStepBinaryResponse;
using brivant::NetworkStepResponse;

namespace {

// A failed read marks the test and yields an empty response, so a loop over many texts can carry
// on with the next one.
NetworkStepResponse parsed(std::string_view json) {
    auto response = NetworkStepResponse::fromData(fnd::dataFromString(json));
    EXPECT_TRUE(response.has_value()) << json;
    return response.value_or(NetworkStepResponse{});
}

TEST(NetworkStepResponse, ReadsTheAnswerLeniently) {
    struct Case {
        const char* json;
        std::size_t responseSize;
        std::vector<NetworkStepBinaryResponse> files;
    };
    // A method that is missing or not a string becomes POST, and a string is put in upper case by
    // Unicode rules, so "straße" gives STRASSE. One entry that is no object empties the whole
    // list, whereas an object without a usable identifier or URL is dropped alone.
    const Case cases[] = {
        {"", 0, {}}, // a 204 or an empty 2xx answer
        {"{}", 0, {}},
        {R"("text")", 0, {}},
        {"42", 0, {}},
        {"[{}]", 0, {}},
        {R"({"response": [1], "binary_urls": {}})", 0, {}},
        {R"({"response": {"a": 1, "b": {"c": "d"}}, "binary_urls": [{"identifier": "p.jpg", "url": "/u"}]})",
         2,
         {{"p.jpg", "/u", "POST"}}},
        {R"({"binary_urls": [{"identifier": "a", "url": "/a", "method": "put"},
                             {"identifier": "b", "url": "/b", "method": 3},
                             {"identifier": "c", "url": "/c", "method": "straße"}]})",
         0,
         {{"a", "/a", "PUT"}, {"b", "/b", "POST"}, {"c", "/c", "STRASSE"}}},
        {R"({"binary_urls": [{"identifier": "a", "url": "/a"}, "text"]})", 0, {}},
        {R"({"binary_urls": [{"identifier": "a"}, {"identifier": 1, "url": "/b"}, {"identifier": "c", "url": "/c"}]})",
         0,
         {{"c", "/c", "POST"}}},
    };
    for (const auto& c : cases) {
        auto response = parsed(c.json);
        EXPECT_EQ(response.response.size(), c.responseSize) << c.json;
        EXPECT_EQ(response.binariesURL, c.files) << c.json;
    }
}

TEST(NetworkStepResponse, KeepsTheResponseValuesAndFailsOnlyOnBytesThatAreNoJSON) {
    auto response = parsed(R"({"response": {"token": "t", "n": 2, "user": {"id": 7}}})");
    EXPECT_EQ(response.response.at("token").as<std::string>(), "t");
    EXPECT_EQ(response.response.at("n").as<int>(), 2);
    EXPECT_EQ(response.response.at("user").as<fnd::Any::Map>()->at("id").as<int>(), 7);

    // Broken text is the failing case; valid JSON of an unexpected form gives an empty response
    // instead, as the table above shows.
    auto broken = NetworkStepResponse::fromData(fnd::dataFromString("{not json"));
    EXPECT_FALSE(broken.has_value());
}

TEST(MultipleFileUploadTask, CodedFormRoundTripsAndIsStrict) {
    fnd::JSONEncoder encoder;
    fnd::JSONDecoder decoder;
    // The braces in the URL must come back unchanged, and true is used so that a flag lost on the
    // way would be noticed.
    MultipleFileUploadTask task({{"p.jpg", "/u/{p.id}", "PUT"}}, true);
    EXPECT_EQ(task.type(), "MultipleFileUploadTask");
    auto data = task.encode(encoder);
    ASSERT_TRUE(data.has_value());
    auto decoded = MultipleFileUploadTask::decode(decoder, *data);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->input(), task.input());
    EXPECT_TRUE(decoded->queueNetworkUploads());

    // Each text lacks one thing: the flag, the input, or the method of an entry. The last would be
    // read as POST in a server's answer but is refused here.
    for (const char* json : {R"({"input": []})", R"({"queueNetworkUploads": true})",
                             R"({"input": [{"identifier": "a", "url": "/a"}], "queueNetworkUploads": true})"}) {
        EXPECT_FALSE(MultipleFileUploadTask::decode(decoder, fnd::dataFromString(json)).has_value()) << json;
    }
}

} // namespace
