/*
 * Checks how the result of an upload step answers lookups, takes part in a session and passes
 * through JSON coding. The cases build a result from an identifier, a response map and a list of
 * output keys, then read it directly, through a session's dotted paths or after an encode and
 * decode. The last case turns to the enqueued form, which carries the identifiers of files
 * gathered from a session.
 */
#include "Session/NetworkUploadStepResult.h"

#include "Session/Session.h"
#include "SessionFakes.h"
#include "foundation/Null.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::NetworkUploadStepEnqueuedResult;
using brivant::NetworkUploadStepResult;
using fnd::Any;

namespace {

// No list of output keys below names "debug", so it shows which reads are filtered by the keys and
// which give the whole response.
const Any::Map response{{"token", "abc"}, {"user", Any::Map{{"id", 7}}}, {"debug", true}};

TEST(NetworkUploadStepResult, AnswersOnlyItsOutputKeysAndTheWholeResponse) {
    NetworkUploadStepResult result("upload", response, {"token", "user", "absent"});
    EXPECT_EQ(result.fetchValue("token"), Any("abc"));
    EXPECT_EQ(result.fetchValue("user"), Any(Any::Map{{"id", 7}}));
    // "debug" is in the response but not listed, and "absent" is listed but not in the response.
    // Both must read as an empty value.
    EXPECT_EQ(result.fetchValue("debug"), Any());
    EXPECT_EQ(result.fetchValue("absent"), Any());
    // The key "response" gives the whole map without being listed, but it is a value only: asking
    // for a provider under it gives null.
    EXPECT_EQ(result.fetchValue("response"), Any(response));
    EXPECT_NE(result.fetchProvider("user"), nullptr);
    EXPECT_EQ(result.fetchProvider("response"), nullptr);
    EXPECT_EQ(result.content(), response);
    // Three members means that "debug" is written too, so the JSON text is not cut down to the
    // output keys.
    auto json = fnd::jsonRead(*result.jsonContent());
    ASSERT_TRUE(json.has_value());
    EXPECT_EQ(json->size(), 3u);

    // A listed member that is itself called "response" wins over the built-in key, so the lookup
    // gives "member" and not the map.
    NetworkUploadStepResult shadowing("upload", {{"response", "member"}}, {"response"});
    EXPECT_EQ(shadowing.fetchValue("response"), Any("member"));
}

TEST(NetworkUploadStepResult, DottedPathsOfTheSessionReachListedMembers) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()));
    session->appendProvider(
        std::make_shared<NetworkUploadStepResult>("upload", response, std::vector<std::string>{"token", "user"}));
    EXPECT_EQ(session->fetchValue("upload.token"), Any("abc"));
    // "upload" finds the result in the session, "user" passes its output keys, and "id" is then
    // read from the nested map.
    EXPECT_EQ(session->fetchValue("upload.user.id"), Any(7));
    EXPECT_EQ(session->fetchValue("upload.debug"), Any());
    EXPECT_EQ(session->fetchValue("upload.response"), Any(response));
}

TEST(NetworkUploadStepResult, AValueThatIsNotCodableEmptiesContentButNotLookups) {
    // One value that cannot be coded empties the whole content, "token" included, while single
    // lookups still give both values.
    NetworkUploadStepResult result("upload", {{"token", "abc"}, {"object", Any(fnd::Null::null())}},
                                   {"token", "object"});
    EXPECT_TRUE(result.content().empty());
    EXPECT_EQ(result.fetchValue("token"), Any("abc"));
    EXPECT_EQ(result.fetchValue("object"), Any(fnd::Null::null()));
}

TEST(NetworkUploadStepResult, AResponseThatIsNoJSONIsCodedAsNull) {
    // A date can sit in the map but cannot be written as JSON here. Encoding the result must still
    // succeed, with null in place of the response.
    NetworkUploadStepResult result("upload", {{"when", fnd::Date()}}, {"when"});
    EXPECT_EQ(result.responseData(), std::nullopt);
    EXPECT_EQ(result.jsonContent(), std::nullopt);
    auto coded = fnd::JSONEncoder().encode(result);
    ASSERT_TRUE(coded.has_value());
    EXPECT_EQ(fnd::stringFromData(*coded), R"({"identifier":"upload","response":null,"outputKeys":["when"]})");
}

TEST(NetworkUploadStepResult, CodedFormRoundTripsAndToleratesABadResponse) {
    NetworkUploadStepResult result("upload", response, {"token"});
    auto coded = fnd::JSONEncoder().encode(result);
    ASSERT_TRUE(coded.has_value());
    auto decoded = fnd::JSONDecoder().decode<NetworkUploadStepResult>(*coded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->identifier(), "upload");
    EXPECT_EQ(decoded->outputKeys(), std::vector<std::string>{"token"});
    EXPECT_EQ(decoded->fetchValue("token").as<std::string>(), "abc");
    // Only "token" is listed, yet all three members come back, so the coded form carries the full
    // response.
    EXPECT_EQ(decoded->fetchValue("response").as<Any::Map>()->size(), 3u);

    // Four responses that give no map: left out, null, base64 text of a JSON array, and a number.
    // Each must decode to an empty response, not to an error.
    const std::string base64Array = fnd::base64EncodedString(fnd::dataFromString("[1]"));
    for (const std::string& json : std::vector<std::string>{
             R"({"identifier":"u","outputKeys":[]})", R"({"identifier":"u","response":null,"outputKeys":[]})",
             R"({"identifier":"u","response":")" + base64Array + R"(","outputKeys":[]})",
             R"({"identifier":"u","response":7,"outputKeys":[]})"}) {
        auto tolerant = fnd::JSONDecoder().decode<NetworkUploadStepResult>(fnd::dataFromString(json));
        ASSERT_TRUE(tolerant.has_value()) << json;
        EXPECT_TRUE(tolerant->response().empty()) << json;
        EXPECT_EQ(tolerant->identifier(), "u");
    }
    // The other two fields are strict. A missing identifier, missing output keys or an identifier
    // that is a number fails the decode.
    for (const char* json : {R"({"outputKeys":[]})", R"({"identifier":"u"})", R"({"identifier":1,"outputKeys":[]})"}) {
        EXPECT_FALSE(fnd::JSONDecoder().decode<NetworkUploadStepResult>(fnd::dataFromString(json)).has_value()) << json;
    }
}

TEST(NetworkUploadStepEnqueuedResult, RecordsTheSessionsFilesInOrderAndAddsNoJSON) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()));
    session->appendProvider(std::make_shared<testsupport::FilesResult>(
        "photo",
        std::vector<brivant::FileInformation>{testsupport::fileAt(directory.path() / "a", "image/jpeg", "front", "a"),
                                              testsupport::fileAt(directory.path() / "b", "image/jpeg", "back", "b")}));
    std::vector<std::string> identifiers;
    for (const auto& file : session->fetchFiles()) {
        identifiers.push_back(file.identifier);
    }
    // The identifiers are read from the session before this result joins it, and their order,
    // front then back, must be kept.
    auto enqueued = std::make_shared<NetworkUploadStepEnqueuedResult>("upload", identifiers);
    session->appendProvider(enqueued);
    EXPECT_EQ(enqueued->fileIdentifiers(), (std::vector<std::string>{"front", "back"}));
    // Neither stored result adds a member: FilesResult has no JSON side, and the enqueued result
    // must give none either.
    EXPECT_EQ(session->jsonContent(), "{}");
    EXPECT_EQ(session->fetchValue("upload.front"), Any());

    auto coded = fnd::JSONEncoder().encode(*enqueued);
    ASSERT_TRUE(coded.has_value());
    EXPECT_EQ(fnd::stringFromData(*coded), R"({"identifier":"upload","fileIdentifiers":["front","back"]})");
    auto decoded = fnd::JSONDecoder().decode<NetworkUploadStepEnqueuedResult>(*coded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->fileIdentifiers(), enqueued->fileIdentifiers());
    // The list of file identifiers is required, so an identifier alone does not decode.
    EXPECT_FALSE(fnd::JSONDecoder()
                     .decode<NetworkUploadStepEnqueuedResult>(fnd::dataFromString(R"({"identifier":"u"})"))
                     .has_value());
}

} // namespace
