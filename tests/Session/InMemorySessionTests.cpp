/*
 * Checks a snapshot of a session: a JSON object of values, files grouped by provider, an optional
 * server and an optional language. One group of tests pins its coded form and the input it
 * accepts, a second looks up values, files, templates and URLs in snapshots built by hand, and the
 * last takes a snapshot from a live session. The small helpers at the top build snapshots and turn
 * them to and from JSON text.
 */
#include "Session/InMemorySession.h"

#include "Session/Session.h"
#include "SessionFakes.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

namespace {
using brivant::InMemorySession;
using fnd::Any;
using fnd::Json;

// Uses default formatters and the shared file manager, the same ones a decoded snapshot ends up
// with.
InMemorySession snapshot(Json payload, InMemorySession::Files files = {},
                         std::optional<brivant::Server> environment = std::nullopt,
                         std::optional<std::string> language = std::nullopt) {
    return InMemorySession(std::move(payload), std::move(files), std::move(environment), std::move(language),
                           brivant::ValueFormatter(), brivant::URLFormatter(), fnd::FileManager::shared());
}

// A failed encoding is recorded with EXPECT and gives an empty text, since the ASSERT macros
// cannot be used in a function that returns a value.
std::string encoded(const InMemorySession& session) {
    auto data = fnd::JSONEncoder().encode(session);
    EXPECT_TRUE(data);
    return data ? fnd::stringFromData(*data) : std::string();
}

std::expected<InMemorySession, fnd::DecodingError> decoded(const std::string& text) {
    return fnd::JSONDecoder().decode<InMemorySession>(fnd::dataFromString(text));
}

std::string base64(const std::string& text) {
    return fnd::base64EncodedString(fnd::dataFromString(text));
}

brivant::FileInformation file(const std::string& path, const std::string& identifier) {
    return brivant::FileInformation{fnd::URL::fileURLWithPath(path), "image/jpeg", identifier};
}

TEST(SnapshotCoding, EmptySnapshotWritesFourKeysWithExplicitNulls) {
    testsupport::TemporaryContainer container;
    // The payload is the base64 of its JSON text, and "e30=" stands for "{}". Server and language
    // are written as null when absent.
    EXPECT_EQ(encoded(snapshot(Json::object())),
              R"({"payload":"e30=","files":{},"environment":null,"preferredLanguage":null})");

    auto back = decoded(R"({"payload":"e30=","files":{},"environment":null,"preferredLanguage":null})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload(), Json::object());
    EXPECT_TRUE(back->binaryProviders().empty());
    EXPECT_EQ(back->environment(), std::nullopt);
    EXPECT_EQ(back->preferredLanguage(), std::nullopt);
    // Formatters and file manager are not part of the coded form, so decoding fills in the
    // defaults.
    EXPECT_EQ(back->valueFormatter().regex(), brivant::ValueFormatter::DefaultValueComposerRegex);
    EXPECT_EQ(back->urlFormatter().regex(), brivant::URLFormatter::DefaultURLComposerRegex);
    EXPECT_EQ(back->fileManager(), fnd::FileManager::shared());
}

TEST(SnapshotCoding, FullSnapshotHasAnExactFormAndRoundTrips) {
    auto original = snapshot(Json{{"q1", "yes"}, {"n", 2}}, {{"s", {file("/f/a.jpg", "jpg")}}},
                             testsupport::server("https://api.example.com/"), "nb");
    // The payload's keys keep the order in which they were inserted, q1 before n. Sorting them
    // would change the base64 text and break this comparison.
    const std::string expected =
        R"({"payload":")" + base64(R"({"q1":"yes","n":2})") +
        R"(","files":{"s":[{"fileURL":"file:///f/a.jpg","contentType":"image/jpeg","identifier":"jpg"}]},)"
        R"("environment":{"id":1,"url":"https://api.example.com/"},"preferredLanguage":"nb"})";
    EXPECT_EQ(encoded(original), expected);

    auto back = decoded(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->payload(), original.payload());
    EXPECT_EQ(back->binaryProviders(), original.binaryProviders());
    EXPECT_EQ(back->environment(), original.environment());
    EXPECT_EQ(back->preferredLanguage(), original.preferredLanguage());
    // Encoding the decoded snapshot again must give the same text, which also covers the order of
    // its keys.
    EXPECT_EQ(encoded(*back), expected);
}

TEST(SnapshotCoding, PayloadOtherThanAnObjectAndMissingKeys) {
    // Valid JSON that is not an object is read as an empty payload instead of failing. The text
    // also lacks the server and language keys, which decoding accepts as absent.
    for (const std::string payload : {"[1,2]", "7", "\"text\"", "null"}) {
        auto back = decoded(R"({"payload":")" + base64(payload) + R"(","files":{}})");
        ASSERT_TRUE(back) << payload;
        EXPECT_EQ(back->payload(), Json::object()) << payload;
        EXPECT_EQ(back->environment(), std::nullopt);
    }
    // Base64 that decodes to something other than JSON is an error, in contrast to the cases
    // above.
    auto notJson = decoded(R"({"payload":")" + base64("{not json") + R"(","files":{}})");
    ASSERT_FALSE(notJson);
    EXPECT_EQ(notJson.error().kind, fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_FALSE(decoded(R"({"payload":"e30="})")) << "files are required";
    EXPECT_FALSE(decoded(R"({"files":{}})")) << "the payload is required";
    EXPECT_FALSE(decoded(R"({"payload":"e30=","files":{},"environment":"https://x"})")) << "a wrong kind fails";
}

TEST(SnapshotLookup, PathsEnterNestedObjectsOnly) {
    auto values = snapshot(Json{{"a", {{"b", {{"c", 1}}}}}, {"t", "text"}, {"flag", true}, {"nothing", nullptr}});
    EXPECT_EQ(values.fetchValue("a.b.c"), Any(fnd::Number::integer(1)));
    EXPECT_EQ(values.fetchValue("t"), Any(fnd::makeString("text")));
    EXPECT_EQ(values.fetchValue("flag"), Any(fnd::Number::boolean(true)));
    // A path that stops at an object gives the whole object as a dictionary.
    EXPECT_TRUE(std::dynamic_pointer_cast<fnd::Dictionary>(*values.fetchValue("a.b").object()));
    EXPECT_TRUE(values.fetchValue("nothing").hasValue()) << "null is a value";
    // A path fails when it tries to go through a text ("t.x"), names a missing key, or has an
    // empty part that matches no key ("a..b").
    for (const char* absent : {"t.x", "a.x", "", "a..b", "missing"}) {
        EXPECT_FALSE(values.fetchValue(absent).hasValue()) << absent;
    }
    // The empty path is an ordinary lookup of the key "", so it finds a value when such a key
    // exists.
    EXPECT_EQ(snapshot(Json{{"", 5}}).fetchValue(""), Any(fnd::Number::integer(5)));
}

TEST(SnapshotLookup, TemplatesJSONAndFiles) {
    auto values =
        snapshot(Json{{"q1", "yes"}, {"a", {{"name", "Ann"}}}, {"b", 2}},
                 {{"s", {file("/f/1", "png"), file("/f/2", "jpg"), file("/f/3", "jpg")}}, {"t", {file("/f/4", "t")}}});
    // Placeholders that cannot be resolved stay in the text with their braces: q1 is a text and b
    // a number, so neither can be entered.
    EXPECT_EQ(values.resolveValue("{a.name} said {q1.answer}, {b.c}"), "Ann said {q1.answer}, {b.c}");
    // The first part of a path picks a whole top-level entry. "a.b" and "a.c" both pick a, which
    // appears once although it has neither key, and "z" adds nothing.
    EXPECT_EQ(values.jsonContent(std::vector<std::string>{"a.b", "a.c", "z"}), R"({"a":{"name":"Ann"}})");
    EXPECT_EQ(values.jsonContent(std::vector<std::string>{"z"}), "{}");
    // An empty list means no selection, so the whole payload is returned, whereas a list that
    // matches nothing gives "{}".
    EXPECT_EQ(values.jsonContent(std::vector<std::string>{}), R"({"q1":"yes","a":{"name":"Ann"},"b":2})");
    EXPECT_EQ(values.fetchFilesWithKey("s.jpg"), file("/f/2", "jpg"));
    EXPECT_EQ(values.fetchFilesWithKey("t"), file("/f/4", "t"));
    // Without a dot the key is also the file identifier. Provider t has a file called "t", but s
    // has none called "s".
    EXPECT_EQ(values.fetchFilesWithKey("s"), std::nullopt);
    EXPECT_EQ(values.fetchFilesWithKey("u.jpg"), std::nullopt);
    EXPECT_EQ(values.fetchFiles().size(), 4u);
}

TEST(SnapshotLookup, URLsJoinTheEnvironmentOnlyWhenThereIsOne) {
    // The value contains a slash, dots and a question mark. After substitution it must remain one
    // path component, without splitting the path, climbing a directory or starting a query.
    Json payload{{"order", {{"id", "a/../b?c"}}}};
    auto relative = snapshot(payload).resolveURL("orders/{order.id}");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme(), std::nullopt);
    EXPECT_EQ(relative->pathComponents(), (std::vector<std::string>{"orders", "a/../b?c"}));

    auto joined = snapshot(payload, {}, testsupport::server("https://api.example.com/v1/")).resolveURL("o/{order.id}");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->host(), std::optional<std::string>("api.example.com"));
    EXPECT_EQ(joined->query(), std::nullopt);
    // The server's own path "v1" is kept in front of the resolved one.
    EXPECT_EQ(joined->pathComponents(), (std::vector<std::string>{"/", "v1", "o", "a/../b?c"}));
}

TEST(SnapshotOfSession, HoldsTheJSONObjectAndTheFilesByProviderIdentifier) {
    testsupport::TempDirectory directory;
    auto session = testsupport::makeSession(fnd::FileManager::create(directory.path()),
                                            testsupport::server("https://api.example.com/"));
    session->appendSessionValues({{"greeting", "Hello"}, {"profile", Any::Map{{"name", "Ann"}}}});
    // Both providers call themselves "same" but are appended under different keys. The snapshot
    // groups files by the provider's identifier, so the two compete for one entry.
    session->appendProvider(std::make_shared<testsupport::FilesResult>("same", std::vector{file("/f/a", "a")}),
                            "first");
    session->appendProvider(std::make_shared<testsupport::FilesResult>("same", std::vector{file("/f/b", "b")}),
                            "second");
    auto made = session->makeInMemorySnapshot();
    ASSERT_TRUE(made);
    // The nested map is in the payload, but the plain "greeting" text is not.
    EXPECT_EQ(made->payload(), (Json{{"profile", {{"name", "Ann"}}}}));
    EXPECT_EQ(made->binaryProviders(), (InMemorySession::Files{{"same", {file("/f/b", "b")}}}))
        << "the provider visited last wins";
    EXPECT_EQ(made->environment(), session->environment());
    EXPECT_EQ(made->preferredLanguage(), session->preferredLanguage());
    EXPECT_EQ(made->fileManager(), session->fileManager());
    EXPECT_EQ(brivant::environment(*made), session->environment());

    // A session without values or providers still gives a snapshot, with an empty object and no
    // files.
    auto empty = testsupport::makeSession(session->fileManager())->makeInMemorySnapshot();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->payload(), Json::object());
    EXPECT_TRUE(empty->fetchFiles().empty());
}

} // namespace
