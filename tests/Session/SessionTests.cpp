/*
 * Checks the session as a table of providers by key that answers dotted paths, fills in text and
 * URL templates, writes JSON, and lists, loads and converts files. The fixture gives each test a
 * directory, a file manager and a session of its own; a test that needs a converter builds another
 * session. Conversion reports through a callback, so those tests wait on a future before they look
 * at the outcome.
 */
#include "Session/Session.h"

#include "Session/ValueProviders.h"
#include "SessionFakes.h"
#include "foundation/Boxed.h"
#include "foundation/Class.h"
#include "foundation/Dictionary.h"
#include "foundation/Number.h"
#include "support/TempDirectory.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using brivant::Session;
using fnd::Any;
using testsupport::FilesResult;

// The member order matters: the file manager needs the directory's path and the session needs the
// file manager. Destruction runs the other way, so the directory goes last.
class SessionTest : public ::testing::Test {
protected:
    testsupport::TempDirectory directory;
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());
    std::shared_ptr<Session> session = testsupport::makeSession(files);

    // This goes through appendSessionValues, which keeps texts and dictionaries only. To store a
    // number, put it inside a map.
    void store(const std::string& key, Any value) { session->appendSessionValues({{key, std::move(value)}}); }
};

TEST_F(SessionTest, IsTheRegisteredClassBVSession) {
    // Compares addresses, so the registry must hold the same class object that the session
    // reports.
    EXPECT_EQ(fnd::Class::named("BVSession"), &session->objectClass());
}

TEST_F(SessionTest, DottedPathsWalkNestedProviders) {
    store("a", Any::Map{{"x", Any::Map{{"x", "inner"}, {"n", 4}}}, {"age", 30}});
    store("greeting", "Hello");
    session->appendProvider(std::make_shared<FilesResult>("photo", std::vector<brivant::FileInformation>{}), "photo");
    // A path that runs on past a plain value stops there and gives that value, so a.x.n.deeper is
    // 4. A missing key or an empty component, as in a..x, gives an empty value instead. "photo" is
    // stored, but its own value is empty, so it reads like a missing key.
    const std::pair<std::string, Any> cases[] = {
        {"a.x.x", "inner"},    {"a.x", Any::Map{{"x", "inner"}, {"n", 4}}},
        {"a.x.n.deeper", 4},   {"a.age.extra", 30},
        {"greeting", "Hello"}, {"greeting.anything", "Hello"},
        {"a..x", Any()},       {"a.missing", Any()},
        {"nobody", Any()},     {"nobody.x", Any()},
        {"photo", Any()},      {"", Any()},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(session->fetchValue(path), expected) << path;
    }
    EXPECT_EQ(session->fetchValue("a"), (Any::Map{{"x", Any::Map{{"x", "inner"}, {"n", 4}}}, {"age", 30}}));
}

TEST_F(SessionTest, SessionValuesStoreTextsAndDictionariesOnly) {
    store("kept", "old");
    // Entries to keep and entries to skip share one call, so a skipped one must not stop the
    // others. "kept" also changes from a text to a dictionary, which shows that a later value
    // replaces the earlier one.
    session->appendSessionValues({
        {"kept", Any::Map{{"city", "Oslo"}}},
        {"name", "Ann"},
        {"platform", fnd::Dictionary::of({{"zip", fnd::makeString("0150")}})},
        {"number", 4},
        {"flag", true},
        {"list", Any::List{"a"}},
        {"boxed", fnd::Number::integer(2)},
    });
    EXPECT_EQ(session->fetchValue("kept.city"), Any("Oslo"));
    EXPECT_EQ(session->fetchValue("name"), Any("Ann"));
    EXPECT_EQ(session->fetchValue("platform.zip"), Any("0150"));
    for (const char* skipped : {"number", "flag", "list", "boxed"}) {
        EXPECT_EQ(session->provider(skipped), nullptr) << skipped;
    }
}

TEST_F(SessionTest, StoringAndRemovingByIdentifier) {
    auto first = std::make_shared<FilesResult>("photo", std::vector<brivant::FileInformation>{});
    auto second = std::make_shared<FilesResult>("photo", std::vector<brivant::FileInformation>{});
    session->appendProvider(first);
    session->appendProvider(second);
    EXPECT_EQ(session->provider("photo"), second) << "a later result replaces the earlier";
    // "first" is no longer in the table, but it shares its identifier with "second", so removing
    // it takes out "second".
    session->removeProvider(*first);
    EXPECT_EQ(session->provider("photo"), nullptr) << "removal goes by identifier";
    // Nothing is checked about this call itself: removing an unknown identifier just has to return
    // normally.
    session->removeIdentifier("never stored");
    store("a", "x");
    session->clear();
    EXPECT_TRUE(session->valueProviders().empty());
}

TEST_F(SessionTest, JSONTextSelectsProvidersByFirstComponent) {
    store("profile", Any::Map{{"address", Any::Map{{"city", "Oslo"}}}});
    store("q1", Any::Map{{"answer", 2}});
    store("greeting", "Hello");
    session->appendProvider(std::make_shared<testsupport::RawJSONProvider>("[1, 2]"), "list");
    // Only the first component of a filter path counts, so profile.address.city selects the whole
    // profile. Two paths into q1 write it once, and nobody.q1 does not select q1. An empty filter
    // selects all providers that have JSON, in key order and not in the order of storing.
    // "greeting" is a plain text and adds no member even when asked for.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, R"({"list": [1, 2],"profile": {"address":{"city":"Oslo"}},"q1": {"answer":2}})"},
        {{"profile.address.city", "q1"}, R"({"profile": {"address":{"city":"Oslo"}},"q1": {"answer":2}})"},
        {{"q1.answer", "q1"}, R"({"q1": {"answer":2}})"},
        {{"nobody.q1"}, "{}"},
        {{"greeting"}, "{}"},
    };
    for (const auto& [filter, expected] : cases) {
        EXPECT_EQ(session->jsonContent(filter), expected);
    }
    EXPECT_EQ(testsupport::makeSession(files)->jsonContent(), "{}");
}

TEST_F(SessionTest, HostileKeysAndTextsCannotAddMembers) {
    // Written without escaping, the quotes in the first key would end the member name early and
    // add an "admin" member. The backslash at the end of the second would swallow its closing
    // quote.
    const std::string quoteKey = R"(a", "admin": true, "b)";
    const std::string backslashKey = "c\\";
    store(quoteKey, Any::Map{{"v", 1}});
    store(backslashKey, Any::Map{{"v", 2}});
    // The first text begins as a valid value and then goes on with another member; the second
    // never closes. Neither is a complete JSON value, so both must be left out and the parsed
    // object holds just the two stored maps.
    session->appendProvider(std::make_shared<testsupport::RawJSONProvider>(R"(1, "admin": true)"), "injected");
    session->appendProvider(std::make_shared<testsupport::RawJSONProvider>("{unterminated"), "broken");
    auto parsed = fnd::jsonRead(*session->jsonContent());
    ASSERT_TRUE(parsed) << *session->jsonContent();
    EXPECT_EQ(*parsed, (fnd::Json{{quoteKey, {{"v", 1}}}, {backslashKey, {{"v", 2}}}}));
}

TEST_F(SessionTest, ChildCopiesShareValuesButNotTheirTables) {
    session->setEnvironment(testsupport::server("https://api.example.com/"));
    auto shared = std::make_shared<FilesResult>("photo", std::vector<brivant::FileInformation>{});
    session->appendProvider(shared);
    store("before", "seen");
    // The table is copied at this moment. Entries added or removed afterwards, on either side,
    // must not show on the other.
    auto child = session->copyForChild();
    child->appendSessionValues({{"childOnly", "x"}});
    child->removeIdentifier("before");
    store("later", "parent only");

    EXPECT_EQ(session->provider("childOnly"), nullptr);
    EXPECT_EQ(session->fetchValue("before"), Any("seen"));
    EXPECT_EQ(child->provider("later"), nullptr);
    EXPECT_EQ(child->provider("photo"), shared);
    // The stored objects are shared, so a rename through the parent's pointer is visible in the
    // child. The table key does not follow the new name and is still "photo".
    shared->setIdentifier("renamed");
    EXPECT_EQ(std::dynamic_pointer_cast<FilesResult>(child->provider("photo"))->identifier(), "renamed");
    EXPECT_EQ(child->environment(), session->environment());
    EXPECT_EQ(child->preferredLanguage(), std::optional<std::string>("de"));
    EXPECT_EQ(child->fileManager(), files);
}

TEST_F(SessionTest, TextAndTypedTemplates) {
    store("user", Any::Map{{"name", "Ann"}, {"age", "41"}, {"empty", ""}});
    store("flags", Any::Map{{"enabled", "true"}, {"other", 12.5}});
    // A placeholder that finds no value stays in the text as written, braces included.
    EXPECT_EQ(session->resolveValue("Hello {user.name}, {user.missing}!"), "Hello Ann, {user.missing}!");
    EXPECT_EQ(session->resolveValueAs<std::string>("{user.name}"), std::optional<std::string>("Ann"));
    // For a typed read an empty text counts as no value at all.
    EXPECT_EQ(session->resolveValueAs<std::string>("{user.empty}"), std::nullopt);
    // The part after the bars is the fallback. It is ignored while the path has a usable value,
    // gives false for the missing flag, and without it the missing flag yields nullopt.
    EXPECT_EQ(session->resolveValueAs<bool>("{flags.enabled || false}"), std::optional(true));
    EXPECT_EQ(session->resolveValueAs<bool>("{flags.missing || false}"), std::optional(false));
    EXPECT_EQ(session->resolveValueAs<bool>("{flags.missing}"), std::nullopt);
    EXPECT_EQ(session->resolveValueAs<int>("{user.age}"), std::optional(41));
    // 12.5 is not a whole number, so the integer read falls back to 20, while the text "41" above
    // does convert.
    EXPECT_EQ(session->resolveValueAs<int>("{flags.other || 20}"), std::optional(20));
}

TEST_F(SessionTest, URLTemplatesEncodeValuesAsOneComponent) {
    // The value contains slashes, a question mark and a hash, each of which would change the
    // structure of the URL if inserted as it is. Encoded, it adds no query and no fragment.
    store("order", Any::Map{{"id", "../admin?x=1#y"}, {"host", "evil.example"}});
    auto relative = session->resolveURL("https://api.example.com/orders/{order.id}");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->host(), std::optional<std::string>("api.example.com"));
    EXPECT_EQ(relative->query(), std::nullopt);
    EXPECT_EQ(relative->fragment(), std::nullopt);
    // pathComponents() gives decoded parts, so the last one equals the original text, slashes
    // included.
    EXPECT_EQ(relative->pathComponents().back(), "../admin?x=1#y");

    // A template without a scheme is joined to the environment's URL, and the "v1" in that path
    // must be kept.
    session->setEnvironment(testsupport::server("https://api.example.com/v1/"));
    auto joined = session->resolveURL("orders/{order.id}");
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->host(), std::optional<std::string>("api.example.com"));
    EXPECT_EQ(joined->pathComponents(), (std::vector<std::string>{"/", "v1", "orders", "../admin?x=1#y"}));
    // Either outcome passes, no URL or one on the environment's host, as long as the stored value
    // does not become the host.
    auto hostTemplate = session->resolveURL("https://{order.host}/x");
    EXPECT_TRUE(!hostTemplate || hostTemplate->host() == std::optional<std::string>("api.example.com"));
}

TEST_F(SessionTest, FilesAreListedAndLoadedByTableKey) {
    // The description of the second file outlives the file, which is deleted straight away. That
    // separates listing, which works from descriptions, from loading, which needs the bytes.
    auto jpg = testsupport::fileAt(directory.path() / "a.jpg", "image/jpeg", "jpg", "JPEG BYTES");
    auto gone = testsupport::fileAt(directory.path() / "b.png", "image/png", "png", "x");
    fs::remove(gone.fileURL.path());
    auto other = testsupport::fileAt(directory.path() / "c.pdf", "application/pdf", "jpg", "PDF");
    // Both results are called "same", and each holds a file called "jpg". Only the explicit table
    // keys, "photo" and "scan", tell them apart.
    session->appendProvider(std::make_shared<FilesResult>("same", std::vector{jpg, gone}), "photo");
    session->appendProvider(std::make_shared<FilesResult>("same", std::vector{other}), "scan");
    store("text", "not a file");

    // The deleted file is still listed, and the files follow the table keys, photo before scan.
    EXPECT_EQ(session->fetchFiles(), (std::vector{jpg, gone, other}));
    EXPECT_EQ(session->fetchFilesForResult("scan"), std::vector{other});
    EXPECT_TRUE(session->fetchFilesForResult("text").empty());
    // A file's key is the table key, a dot and the file's identifier, so scan.jpg is the PDF and
    // not the photo.
    EXPECT_EQ(session->fetchFilesWithKey("scan.jpg"), other);

    // The placeholder is found inside other text, and the loaded resource is named after it,
    // without the braces.
    auto loaded = session->loadBinary("see {photo.jpg}");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (brivant::BinaryResource{"photo.jpg", "image/jpeg", fnd::dataFromString("JPEG BYTES")}));
    EXPECT_FALSE(session->loadBinary("{photo.png}")) << "the file is gone";
    EXPECT_FALSE(session->loadBinary("{photo.gif}"));
    EXPECT_FALSE(session->loadBinary("no placeholder"));

    // Three files are listed but two can be read; the deleted one is left out without failing the
    // rest.
    auto all = session->loadBinaries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].identifier, "photo.jpg");
    EXPECT_EQ(all[1], (brivant::BinaryResource{"scan.jpg", "application/pdf", fnd::dataFromString("PDF")}));
}

TEST_F(SessionTest, VideoConversionConvertsMP4sAndStopsAtTheFirstError) {
    struct Case {
        std::vector<std::string> failing;
        std::vector<std::string> converted;
        bool fails;
    };
    // The QuickTime file appears in neither row, because only files of type video/mp4 are
    // converted. In the second row "first" fails, so "second" is never tried.
    const Case cases[] = {
        {{}, {"first", "second"}, false},
        {{"first"}, {"first"}, true},
    };
    for (const auto& c : cases) {
        auto converter = std::make_shared<testsupport::RecordingConverter>();
        converter->failing = c.failing;
        auto converting = testsupport::makeSession(files, std::nullopt, converter);
        converting->appendProvider(
            std::make_shared<FilesResult>(
                "video", std::vector{testsupport::fileAt(directory.path() / "1", "video/mp4", "first", "v"),
                                     testsupport::fileAt(directory.path() / "2", "video/quicktime", "mov", "v"),
                                     testsupport::fileAt(directory.path() / "3", "video/mp4", "second", "v")}),
            "video");
        std::promise<std::optional<fnd::Error>> done;
        int calls = 0;
        converting->checkAndConvertBinaries([&](std::optional<fnd::Error> error) {
            // Counted before the promise is set, so the count is up to date once get() returns. A
            // second call would also make set_value throw.
            ++calls;
            done.set_value(std::move(error));
        });
        auto outcome = done.get_future();
        // The wait is limited, so a callback that never comes fails the test instead of blocking
        // it.
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto error = outcome.get();
        EXPECT_EQ(error.has_value(), c.fails);
        EXPECT_EQ(converter->converted(), c.converted);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(SessionTest, VideoWithoutAConverterIsAnError) {
    // The fixture's session was made without a converter, so an MP4 file must lead to an error
    // passed to the callback.
    session->appendProvider(std::make_shared<FilesResult>(
        "video", std::vector{testsupport::fileAt(directory.path() / "v", "video/mp4", "mp4", "v")}));
    std::promise<std::optional<fnd::Error>> done;
    session->checkAndConvertBinaries([&](std::optional<fnd::Error> error) { done.set_value(std::move(error)); });
    auto outcome = done.get_future();
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(outcome.get().has_value());
}

TEST_F(SessionTest, AnswersItsEnvironmentAsAContentProvider) {
    // Reads go through the ContentProvider base. The same reference first finds no environment,
    // then sees the one set on the session later.
    const brivant::ContentProvider& provider = *session;
    EXPECT_EQ(brivant::environment(provider), std::nullopt);
    session->setEnvironment(testsupport::server("https://api.example.com/"));
    EXPECT_EQ(brivant::environment(provider), testsupport::server("https://api.example.com/"));
}

} // namespace
