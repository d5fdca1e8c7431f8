/*
 * Checks how an upload request is put together from a session's stored values and provider files,
 * and how the task that describes such an upload is written to and read from JSON. The fixture
 * fills one session with two values and a provider of two files, one on disk and one absent, and
 * its helper turns a key selection into the finished body text. Bodies are compared as whole
 * strings, so spacing and member order count. The later tests call the body writer and the codec
 * directly and need no session.
 */
#include "Network/ResultsUploadTask.h"

#include "Session/InMemorySession.h"
#include "Session/Session.h"
#include "Session/SessionFakes.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

using brivant::Credential;
using brivant::CredentialType;
using brivant::ResultsUploadTask;

namespace {

class ResultsUploadBuilderTest : public ::testing::Test {
protected:
    testsupport::TempDirectory directory;
    // Members are built in the order they are declared, and each of these needs the one above it:
    // the manager takes the directory's path, the session takes the manager. Reordering them would
    // use an object before it exists.
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    std::shared_ptr<brivant::Session> session =
        testsupport::makeSession(files, testsupport::server("https://api.example.com/v1/"));

    void SetUp() override {
        // The second value is an empty map, which must still show up as {} when everything is
        // sent.
        session->appendSessionValues({{"name", fnd::Any::Map{{"city", "Zürich"}}}, {"other", fnd::Any::Map{}}});
        auto jpg = testsupport::fileAt(directory.path() / "a.jpg", "image/jpeg", "jpg", "abc");
        // Nothing creates this path, so the URL is well formed but there are no bytes to digest.
        // The entry must then be listed without "md5" instead of being dropped or failing the
        // build.
        auto gone = brivant::FileInformation{fnd::URL::fileURLWithPath((directory.path() / "gone").string()),
                                             "image/png", "png"};
        session->appendProvider(
            std::make_shared<testsupport::FilesResult>("photo", std::vector<brivant::FileInformation>{jpg, gone}),
            "photo");
    }

    std::string bodyFor(std::vector<std::string> keys) {
        auto task = brivant::buildResultsUploadTask("upload/{name.city}", keys, *session, "application/json",
                                                    std::nullopt, true, *files);
        EXPECT_TRUE(task.has_value());
        return task && task->input().body ? fnd::stringFromData(*task->input().body) : "<none>";
    }
};

TEST_F(ResultsUploadBuilderTest, SelectedFilesGoUnderTheirKeysAndUnreadableOnesWithoutDigest) {
    // Files follow the order of the keys, png before jpg, although the provider holds jpg first.
    // "photo.missing" matches no file and leaves no entry. A selected file is named by its full
    // key, "photo.png", not by its own identifier "png". The digest is the MD5 of the three bytes
    // "abc".
    EXPECT_EQ(bodyFor({"name", "photo.png", "photo.missing", "photo.jpg"}),
              R"({"payload": {"name": {"city":"Zürich"}}, "binaries": [)"
              R"({"identifier": "photo.png","mimetype": "image/png"},)"
              R"({"identifier": "photo.jpg","mimetype": "image/jpeg","md5": "900150983cd24fb0d6963f7d28e17f72"}]})");
    EXPECT_EQ(bodyFor({"name"}), R"({"payload": {"name": {"city":"Zürich"}}})") << "no files, no \"binaries\"";
    EXPECT_EQ(bodyFor({}),
              R"({"payload": {"name": {"city":"Zürich"},"other": {}}, "binaries": [)"
              R"({"identifier": "jpg","mimetype": "image/jpeg","md5": "900150983cd24fb0d6963f7d28e17f72"},)"
              R"({"identifier": "png","mimetype": "image/png"}]})")
        << "an empty selection sends everything, each file under its own identifier";
}

TEST_F(ResultsUploadBuilderTest, RequestFieldsCountBytesAndResolveTheTemplate) {
    auto task = brivant::buildResultsUploadTask("upload/{name.city}", {"name"}, *session, "text/x-accept",
                                                Credential(CredentialType::token, "tok", fnd::Date()), true, *files);
    ASSERT_TRUE(task.has_value());
    const auto& input = task->input();
    // The template's {name.city} is looked up in the session values and joined to the server
    // address. The ü is two bytes in UTF-8, C3 BC, hence %C3%BC.
    EXPECT_EQ(input.url.absoluteString(), "https://api.example.com/v1/upload/Z%C3%BCrich");
    EXPECT_EQ(input.method, brivant::HTTPMethod::POST);
    EXPECT_TRUE(input.shouldInterceptResponse);
    // This text has 40 characters but 41 bytes because of the ü. Content-Length must be the byte
    // count, which is what size() gives.
    std::string body = R"({"payload": {"name": {"city":"Zürich"}}})";
    EXPECT_EQ(input.headers, (brivant::TaskHeaders{{"Authorization", "Bearer tok"},
                                                   {"Content-Accept", "text/x-accept"},
                                                   {"Content-Length", std::to_string(body.size())},
                                                   {"Content-Type", "application/json"}}));
    // The response parser does no decoding: the bytes come out as they went in.
    auto passed = task->parser()(fnd::dataFromString("raw"));
    EXPECT_EQ(passed, fnd::dataFromString("raw"));

    // A space in the host cannot form a URL, so the builder hands back badURL as an error value
    // and no task.
    auto bad =
        brivant::buildResultsUploadTask("http://a b/", {}, *session, "application/json", std::nullopt, true, *files);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error(), fnd::URLError::make(fnd::URLError::badURL));
}

TEST(ResultsUploadBody, NamesAreWrittenAsJSONStringsSoTheyCannotBreakTheBody) {
    testsupport::TempDirectory directory;
    auto files = fnd::FileManager::create(directory.path());
    // Pasted in unescaped, this identifier would close its own string and add an "md5" member to
    // the entry. The file does not exist, so a genuine digest cannot appear either.
    brivant::FileInformation file{fnd::URL::fileURLWithPath((directory.path() / "none").string()), "text/plain\"",
                                  R"(a","md5": "0)"};
    std::string body = brivant::resultsUploadBody("{}", {file}, *files);
    EXPECT_EQ(body, R"({"payload": {}, "binaries": [{"identifier": "a\",\"md5\": \"0","mimetype": "text/plain\""}]})");
    auto parsed = fnd::jsonRead(body);
    ASSERT_TRUE(parsed.has_value());
    // Two members are identifier and mimetype; a third would mean that the quotes in the name had
    // been read as JSON structure.
    EXPECT_EQ((*parsed)["binaries"][0].size(), 2u);
    EXPECT_EQ((*parsed)["binaries"][0]["identifier"], R"(a","md5": "0)");
}

TEST(ResultsUploadTaskCoding, RoundTripsAndRequiresItsMembers) {
    fnd::JSONEncoder encoder;
    fnd::JSONDecoder decoder;
    // Without a credential the member is left out altogether, not written as null, and decoding
    // accepts its absence.
    ResultsUploadTask plain("https://x/{a.b}", {"a", "b.c"}, std::nullopt, true);
    EXPECT_EQ(plain.type(), "ResultsUploadTask");
    auto data = plain.encode(encoder);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(fnd::stringFromData(*data),
              R"({"input":"https://x/{a.b}","requestPropertyIdentifiers":["a","b.c"],"queueNetworkUploads":true})");
    auto decoded = ResultsUploadTask::decode(decoder, *data);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->input(), "https://x/{a.b}");
    EXPECT_EQ(decoded->requestPropertyIdentifiers(), (std::vector<std::string>{"a", "b.c"}));
    EXPECT_FALSE(decoded->credential().has_value());
    EXPECT_TRUE(decoded->queueNetworkUploads());

    // The empty key list and the false flag must be written out too, because decoding refuses JSON
    // that lacks either, as the loop below shows.
    ResultsUploadTask credentialed("u", {}, Credential(CredentialType::token, "v", fnd::Date()), false);
    auto again = ResultsUploadTask::decode(decoder, *credentialed.encode(encoder));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->credential(), credentialed.credential());

    // In turn: no upload flag, no key list, and an input of the wrong type. The missing credential
    // is not the cause, since the first round trip had none either.
    for (const char* json :
         {R"({"input":"u","requestPropertyIdentifiers":[]})", R"({"input":"u","queueNetworkUploads":false})",
          R"({"input":1,"requestPropertyIdentifiers":[],"queueNetworkUploads":false})"}) {
        EXPECT_FALSE(ResultsUploadTask::decode(decoder, fnd::dataFromString(json)).has_value()) << json;
    }
    // A member the task does not know is ignored, so JSON with additions still decodes.
    EXPECT_TRUE(
        ResultsUploadTask::decode(
            decoder, fnd::dataFromString(
                         R"({"extra":0,"input":"u","requestPropertyIdentifiers":[],"queueNetworkUploads":false})"))
            .has_value());
}

} // namespace
