/*
 * Checks JSON encoding and decoding of records down to the exact text, error kind and key path.
 * Records describe themselves in one of two ways: a codingKeys() list used for both directions, or
 * hand-written encode and decode members working on a keyed container. An enum takes part through
 * rawValue and fromRawValue. The helpers encodedText and decodeText wrap the coder calls; a
 * decoding failure comes back as a value, so that its kind, path and missing key can be examined.
 */
#include "foundation/Coding.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

enum class Level { low = 0, high = 1 };
// The int returned here is what is written for a Level, and its type is the one named, as Int32,
// when the JSON holds text instead.
int rawValue(Level level) {
    return static_cast<int>(level);
}
// The unnamed first argument only carries the enum type, because the int alone could not tell
// overloads for different enums apart. A number without an enumerator, such as 3, gives nullopt,
// which decoding reports as corrupted data.
std::optional<Level> fromRawValue(std::type_identity<Level>, int raw) {
    if (raw == 0 || raw == 1) {
        return static_cast<Level>(raw);
    }
    return std::nullopt;
}

// A plain record that declares its keys once.
struct Item {
    std::string name;
    std::int64_t count = 0;
    // The order of this list is the order in the output. The same list serves decoding, so a
    // member missing from it would be neither written nor read.
    static auto codingKeys() { return std::tuple{fnd::field("name", &Item::name), fnd::field("count", &Item::count)}; }
};

struct Document {
    std::int64_t id = 0;
    std::vector<Item> items;
    std::optional<std::string> note;
    std::optional<std::string> title;
    Level level = Level::low;
    // Decoding follows this order too, and the first failure is the one reported: for an empty
    // object that is id, although items and level are missing as well.
    static auto codingKeys() {
        return std::tuple{fnd::field("id", &Document::id), fnd::field("items", &Document::items),
                          fnd::field("note", &Document::note),
                          fnd::field("title", &Document::title, fnd::AbsentValue::writtenAsNull),
                          fnd::field("level", &Document::level)};
    }
};

// A record with its own coding: content is stored as JSON text in a data value and read first, and the flag
// falls back to a text "true" in any letter case.
struct Step {
    std::string type;
    std::optional<std::string> imageURL;
    fnd::Json content = fnd::Json::object();
    bool disableBack = false;

    void encode(fnd::KeyedEncodingContainer& container) const {
        container.encode("type", type);
        // Passing an empty optional to the container writes null, unlike a field() entry, which
        // drops the key by default.
        container.encode("imageURL", imageURL);
        container.encode("content", fnd::jsonWriteData(content).value());
        container.encode("disableBack", disableBack);
    }
    // A failing decode marks the container and still returns a value, so this function runs to its
    // end and the error surfaces in the decoder's result. The first failure is the one kept, so
    // the order of the reads decides which error is seen.
    static Step decode(fnd::KeyedDecodingContainer& container) {
        Step step;
        auto bytes = container.decode<fnd::Data>("content");
        // Valid JSON that is not an object, such as [1], is no error: content then keeps its
        // default, an empty object.
        if (auto parsed = fnd::jsonRead(bytes); parsed && parsed->is_object()) {
            step.content = *parsed;
        } else if (!parsed && !container.failed()) {
            // Reached only when bytes were really read; after a failed decode they mean nothing,
            // and the container already holds the proper error.
            container.dataCorrupted("content", "not JSON");
        }
        step.type = container.decode<std::string>("type");
        step.imageURL = container.decodeIfPresent<std::string>("imageURL");
        // tryDecode leaves no failure behind, so a flag that is not a bool can be tried again as
        // text. If neither fits, as with 1 or null, disableBack stays false.
        if (auto flag = container.tryDecode<bool>("disableBack")) {
            step.disableBack = *flag;
        } else if (auto text = container.tryDecode<std::string>("disableBack")) {
            // The unsigned char parameter matters: tolower is undefined for negative values other
            // than EOF, and a plain char can be negative for bytes above 127.
            std::transform(text->begin(), text->end(), text->begin(), [](unsigned char c) { return std::tolower(c); });
            step.disableBack = *text == "true";
        }
        return step;
    }
};

struct Visit {
    std::string visitToken;
    std::int64_t appId = 0;
    std::map<std::string, fnd::Json> properties;
    fnd::Date time;
    static auto codingKeys() {
        return std::tuple{fnd::field("visitToken", &Visit::visitToken), fnd::field("appId", &Visit::appId),
                          fnd::field("properties", &Visit::properties), fnd::field("time", &Visit::time)};
    }
};

struct Measure {
    double value = 0;
    fnd::Json extra;
    static auto codingKeys() {
        return std::tuple{fnd::field("value", &Measure::value), fnd::field("extra", &Measure::extra)};
    }
};

// A failed encode is recorded here with its description and gives an empty string, so the caller
// never reads a value that is not there.
template <class T> std::string encodedText(const T& value, fnd::JSONEncoder encoder = {}) {
    auto data = encoder.encode(value);
    EXPECT_TRUE(data) << (data ? "" : data.error().debugDescription);
    return data ? fnd::stringFromData(*data) : std::string();
}

// Hands back the result unexamined, so that a test can look at the error as well as the value.
template <class T>
std::expected<T, fnd::DecodingError> decodeText(const std::string& text, fnd::JSONDecoder decoder = {}) {
    return decoder.decode<T>(fnd::dataFromString(text));
}

} // namespace

TEST(Coding, KeysAreWrittenOnceInDeclarationOrder) {
    Document document{7, {{"a", 2}, {"b", 0}}, std::nullopt, std::nullopt, Level::high};
    // An absent optional is left out by default and written as null where the record asks for that.
    EXPECT_EQ(encodedText(document),
              R"({"id":7,"items":[{"name":"a","count":2},{"name":"b","count":0}],"title":null,"level":1})");

    document.note = "n";
    document.title = "t";
    EXPECT_EQ(encodedText(document), R"({"id":7,"items":[{"name":"a","count":2},{"name":"b","count":0}],)"
                                     R"("note":"n","title":"t","level":1})");

    auto decoded = decodeText<Document>(encodedText(document));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->id, 7);
    ASSERT_EQ(decoded->items.size(), 2u);
    EXPECT_EQ(decoded->items[1].name, "b");
    EXPECT_EQ(decoded->note, "n");
    EXPECT_EQ(decoded->title, "t");
    EXPECT_EQ(decoded->level, Level::high);
}

TEST(Coding, OptionalsReadMissingOrNullAsAbsentAndUnknownKeysAreIgnored) {
    auto decoded = decodeText<Document>(R"({"extra":{"x":1},"id":1,"items":[],"note":null,"level":0})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->note, std::nullopt);
    EXPECT_EQ(decoded->title, std::nullopt);
    EXPECT_EQ(decoded->id, 1);
    // Integral numbers written with a fraction part still read as integers.
    EXPECT_EQ(decodeText<Document>(R"({"id":12.0,"items":[],"level":1.0})").value().id, 12);
}

TEST(Coding, DecodingErrorsCarryKindPathAndTypeName) {
    using Kind = fnd::DecodingError::Kind;
    struct Case {
        const char* json;
        Kind kind;
        const char* path;
        const char* typeName; // or the missing key
    };
    // A path names the keys down to the failing value, with list positions as Index n. For a
    // missing key it stops at the object that lacks it: a second item without count gives
    // items.Index 1 plus the key count. A number that does not fit the integer, like 2.5 or 1e30,
    // is corrupted data without a type name, whereas text or true is a type mismatch. Null where a
    // value is required has a kind of its own.
    const Case cases[] = {
        {R"({"id":"7","items":[],"level":0})", Kind::typeMismatch, "id", "Int"},
        {R"({"id":true,"items":[],"level":0})", Kind::typeMismatch, "id", "Int"},
        {R"({})", Kind::keyNotFound, "", "id"},
        {R"({"items":[]})", Kind::keyNotFound, "", "id"},
        {R"({"id":null,"items":[],"level":0})", Kind::valueNotFound, "id", "Int"},
        {R"({"id":2.5,"items":[],"level":0})", Kind::dataCorrupted, "id", ""},
        {R"({"id":1e30,"items":[],"level":0})", Kind::dataCorrupted, "id", ""},
        {R"({"id":1,"items":[{"name":"a","count":1},{"name":"b"}],"level":0})", Kind::keyNotFound, "items.Index 1",
         "count"},
        {R"({"id":1,"items":[{"name":5,"count":1}],"level":0})", Kind::typeMismatch, "items.Index 0.name", "String"},
        {R"({"id":1,"items":[7],"level":0})", Kind::typeMismatch, "items.Index 0", "Dictionary<String, Any>"},
        {R"({"id":1,"items":[null],"level":0})", Kind::valueNotFound, "items.Index 0", "Dictionary<String, Any>"},
        {R"({"id":1,"items":{},"level":0})", Kind::typeMismatch, "items", "Array<Any>"},
        {R"({"id":1,"items":[],"note":5,"level":0})", Kind::typeMismatch, "note", "String"},
        {R"({"id":1,"items":[],"level":3})", Kind::dataCorrupted, "level", ""},
        {R"({"id":1,"items":[],"level":"1"})", Kind::typeMismatch, "level", "Int32"},
        {R"([1])", Kind::typeMismatch, "", "Dictionary<String, Any>"},
        {R"({"id":1,"items":)", Kind::dataCorrupted, "", ""},
        {"", Kind::dataCorrupted, "", ""},
    };
    for (const auto& c : cases) {
        auto result = decodeText<Document>(c.json);
        ASSERT_FALSE(result) << c.json;
        const fnd::DecodingError& error = result.error();
        EXPECT_EQ(error.kind, c.kind) << c.json;
        EXPECT_EQ(fnd::codingPathText(error.codingPath), c.path) << c.json;
        if (c.kind == Kind::keyNotFound) {
            ASSERT_TRUE(error.key) << c.json;
            EXPECT_EQ(error.key->stringValue, c.typeName) << c.json;
        } else {
            EXPECT_EQ(error.typeName, c.typeName) << c.json;
        }
    }
}

TEST(Coding, DecodingErrorsBecomePlatformErrors) {
    // An unfinished object fails in the JSON parser itself, so the parser's error is kept beneath
    // the decoding error and survives the conversion by toError().
    auto notJson = decodeText<Document>("{").error();
    ASSERT_TRUE(notJson.underlyingError);
    EXPECT_EQ(notJson.underlyingError->code(), 3840);
    fnd::Error error = notJson.toError();
    EXPECT_EQ(error.domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error.code(), 4864);
    ASSERT_NE(error.underlyingError(), nullptr);
    EXPECT_EQ(error.underlyingError()->code(), 3840);

    // Absent and null values share code 4865, while a value of the wrong type gets 4864, the same
    // as text that is not JSON.
    EXPECT_EQ(decodeText<Document>("{}").error().toError().code(), 4865);
    EXPECT_EQ(decodeText<Document>(R"({"id":null})").error().toError().code(), 4865);
    EXPECT_EQ(decodeText<Document>(R"({"id":"1"})").error().toError().code(), 4864);
    EXPECT_EQ(decodeText<Document>(R"({"id":1})").error().toError().localizedDescription(),
              "The data couldn\u2019t be read because it is missing.");
}

TEST(Coding, MemberCodingReadsInItsOwnOrderAndTriesWithoutFailing) {
    // The expected text has type before b, so the Json object must keep insertion order; sorted
    // keys would change the base64 text.
    Step step{"form", std::nullopt, fnd::Json{{"type", "form"}, {"b", 1}}, true};
    std::string text = encodedText(step);
    EXPECT_EQ(text, R"({"type":"form","imageURL":null,"content":")" +
                        fnd::base64EncodedString(fnd::dataFromString(R"({"type":"form","b":1})")) +
                        R"(","disableBack":true})");
    auto decoded = decodeText<Step>(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->content, step.content);
    EXPECT_EQ(decoded->imageURL, std::nullopt);
    EXPECT_TRUE(decoded->disableBack);

    // Text other than true in some letter case counts as false, and so do the number 1 and null;
    // none of these makes the decode fail.
    const std::pair<const char*, bool> flags[] = {
        {R"("TRUE")", true}, {R"("yes")", false}, {"1", false}, {"null", false}, {"false", false}};
    for (const auto& [flag, expected] : flags) {
        std::string json = R"({"type":"t","content":"e30=","disableBack":)" + std::string(flag) + "}";
        auto result = decodeText<Step>(json);
        ASSERT_TRUE(result) << json << " " << result.error().debugDescription;
        EXPECT_EQ(result->disableBack, expected) << flag;
    }

    // The content key is read first, so it is the one reported when everything is missing.
    auto empty = decodeText<Step>("{}");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().key->stringValue, "content");
    // Without its padding sign the base64 is refused while the Data value is read. The next
    // content is proper base64, so there the failure comes from the JSON parse in Step::decode.
    auto badBase64 = decodeText<Step>(R"({"type":"t","content":"e30"})");
    ASSERT_FALSE(badBase64);
    EXPECT_EQ(badBase64.error().kind, fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(fnd::codingPathText(badBase64.error().codingPath), "content");
    auto notJsonContent = decodeText<Step>(R"({"type":"t","content":"bm90IGpzb24="})");
    ASSERT_FALSE(notJsonContent);
    EXPECT_EQ(notJsonContent.error().debugDescription, "not JSON");
}

TEST(Coding, DateStrategies) {
    struct Stamp {
        fnd::Date time;
        static auto codingKeys() { return std::tuple{fnd::field("time", &Stamp::time)}; }
    };
    Stamp stamp{fnd::Date(730000000.25)};

    fnd::JSONEncoder byDefault;
    EXPECT_EQ(encodedText(stamp, byDefault), R"({"time":730000000.25})");
    EXPECT_EQ(decodeText<Stamp>(R"({"time":730000000.25})").value().time, stamp.time);
    EXPECT_EQ(decodeText<Stamp>(R"({"time":-5})").value().time, fnd::Date(-5));

    fnd::JSONEncoder iso;
    iso.dateEncodingStrategy = fnd::DateCodingStrategy::iso8601;
    EXPECT_EQ(encodedText(stamp, iso), R"({"time":"2024-02-19T01:46:40Z"})");
    fnd::JSONDecoder isoDecoder;
    isoDecoder.dateDecodingStrategy = fnd::DateCodingStrategy::iso8601;
    // ISO text is written in whole seconds, so the .25 is lost and the date read back is
    // 730000000, not the original stamp.
    EXPECT_EQ(decodeText<Stamp>(R"({"time":"2024-02-19T01:46:40Z"})", isoDecoder).value().time, fnd::Date(730000000));

    // A text with a fraction is refused rather than cut to whole seconds.
    auto fraction = decodeText<Stamp>(R"({"time":"2024-02-19T01:46:40.250Z"})", isoDecoder);
    ASSERT_FALSE(fraction);
    EXPECT_EQ(fraction.error().kind, fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(fnd::codingPathText(fraction.error().codingPath), "time");
    // The strategy settles which JSON type a date must have: a number fails under iso8601, and
    // text fails under the default.
    EXPECT_EQ(decodeText<Stamp>(R"({"time":730000000})", isoDecoder).error().typeName, "String");
    EXPECT_EQ(decodeText<Stamp>(R"({"time":"2024-02-19T01:46:40Z"})").error().typeName, "Double");
}

TEST(Coding, SnakeCaseConvertsRecordKeysButNotMapKeys) {
    // appId occurs both as a member and as a map key: the first becomes app_id, the second stays
    // as it is. Some Key is written before appId because std::map sorts its keys and capitals come
    // first.
    Visit visit{"V1", 3, {{"appId", 9}, {"Some Key", "x"}}, fnd::Date(0)};
    fnd::JSONEncoder encoder;
    encoder.keyEncodingStrategy = fnd::KeyCodingStrategy::snakeCase;
    encoder.dateEncodingStrategy = fnd::DateCodingStrategy::iso8601;
    std::string text = encodedText(visit, encoder);
    EXPECT_EQ(text, R"({"visit_token":"V1","app_id":3,"properties":{"Some Key":"x","appId":9},)"
                    R"("time":"2001-01-01T00:00:00Z"})");

    fnd::JSONDecoder decoder;
    decoder.keyDecodingStrategy = fnd::KeyCodingStrategy::snakeCase;
    decoder.dateDecodingStrategy = fnd::DateCodingStrategy::iso8601;
    auto decoded = decodeText<Visit>(text, decoder);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->visitToken, "V1");
    EXPECT_EQ(decoded->properties, visit.properties);
    // Without the strategy the converted keys are missing, and the error names the declared key.
    auto plain = decodeText<Visit>(text);
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error().key->stringValue, "visitToken");
}

TEST(Coding, SnakeCaseConversions) {
    // A run of capitals is one word, except that its last letter starts the next word when a small
    // letter follows: myURLValue splits into my, URL and Value. Underscores already present are
    // kept and not doubled.
    const std::pair<const char*, const char*> toSnake[] = {
        {"visitToken", "visit_token"},
        {"appId", "app_id"},
        {"myURLValue", "my_url_value"},
        {"URL", "url"},
        {"a1B", "a1_b"},
        {"already_snake", "already_snake"},
        {"_leading", "_leading"},
        {"trailingX_", "trailing_x_"},
        {"", ""},
    };
    for (const auto& [camel, snake] : toSnake) {
        EXPECT_EQ(fnd::convertToSnakeCase(camel), snake) << camel;
    }
    // This is not an exact reverse: my_url_value gives myUrlValue, since the capitals of URL are
    // gone. The first word is left as it is and later ones get one capital with the rest small, so
    // ALL_CAPS gives ALLCaps. Underscores at either end stay.
    const std::pair<const char*, const char*> fromSnake[] = {
        {"visit_token", "visitToken"},     {"my_url_value", "myUrlValue"},
        {"_private_key_", "_privateKey_"}, {"plain", "plain"},
        {"ALL_CAPS", "ALLCaps"},           {"__", "__"},
    };
    for (const auto& [snake, camel] : fromSnake) {
        EXPECT_EQ(fnd::convertFromSnakeCase(snake), camel) << snake;
    }
}

TEST(Coding, NonFiniteNumbersAreInvalidValues) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Measure measure;
        const char* description;
        const char* path;
    };
    // The infinity inside the array is reported at extra without an Index part: the path ends at
    // the field that holds the Json tree.
    const Case cases[] = {
        {{nan, fnd::Json()}, "nan", "value"},
        {{-inf, fnd::Json()}, "-inf", "value"},
        {{1, fnd::Json::array({1, inf})}, "inf", "extra"},
    };
    for (const auto& c : cases) {
        // Calls the encoder directly, because encodedText would count the expected failure as a
        // test failure.
        auto result = fnd::JSONEncoder().encode(c.measure);
        ASSERT_FALSE(result) << c.description;
        EXPECT_EQ(result.error().valueDescription, c.description);
        EXPECT_EQ(fnd::codingPathText(result.error().codingPath), c.path);
        EXPECT_EQ(result.error().toError().code(), 4866);
    }
    EXPECT_EQ(encodedText(Measure{1.5, fnd::Json{{"k", nullptr}}}), R"({"value":1.5,"extra":{"k":null}})");
}

TEST(Coding, BuiltInValuesAndHooks) {
    EXPECT_EQ(encodedText(fnd::Data{0, 1, 2}), R"("AAEC")");
    EXPECT_EQ(decodeText<fnd::Data>(R"("AAEC")").value(), (fnd::Data{0, 1, 2}));
    // An absent list element is written as null, which keeps the positions of the others.
    EXPECT_EQ(encodedText(std::vector<std::optional<int>>{1, std::nullopt}), "[1,null]");
    EXPECT_EQ(encodedText(std::string("a\"b")), R"("a\"b")");
    EXPECT_EQ(decodeText<std::vector<std::string>>(R"(["a","b"])").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(decodeText<std::uint8_t>("255").value(), 255);
    // 256 is a JSON number but beyond the 8-bit range, so it counts as corrupted data, not as a
    // type mismatch.
    EXPECT_EQ(decodeText<std::uint8_t>("256").error().kind, fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodeText<bool>("1").error().typeName, "Bool");
    EXPECT_EQ(decodeText<double>("3").value(), 3.0);

    auto uuid = fnd::UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").value();
    EXPECT_EQ(encodedText(uuid), R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")");
    EXPECT_EQ(decodeText<fnd::UUID>(R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")").value(), uuid);
    auto badUUID = decodeText<std::vector<fnd::UUID>>(R"(["nope"])");
    ASSERT_FALSE(badUUID);
    EXPECT_EQ(badUUID.error().kind, fnd::DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(fnd::codingPathText(badUUID.error().codingPath), "Index 0");

    EXPECT_EQ(encodedText(std::map<std::string, Level>{{"x", Level::high}}), R"({"x":1})");

    auto url = fnd::URL::parse("https://example.com/a?b=1").value();
    EXPECT_EQ(encodedText(url), R"("https://example.com/a?b=1")");
    EXPECT_EQ(decodeText<fnd::URL>(R"("https://example.com/a?b=1")").value(), url);
    EXPECT_EQ(decodeText<fnd::URL>(R"("not a url")").error().kind, fnd::DecodingError::Kind::dataCorrupted);
}

TEST(Coding, NestedContainersAndKeyQueries) {
    struct Upload {
        std::string id;
        std::string url;
        void encode(fnd::KeyedEncodingContainer& container) const {
            container.encode("id", id);
            container.encodeNested("properties", [&](fnd::KeyedEncodingContainer& nested) {
                nested.encode("url", url);
                nested.encode("method", "POST");
            });
        }
        static Upload decode(fnd::KeyedDecodingContainer& container) {
            Upload upload;
            upload.id = container.decode<std::string>("id");
            // A failure in the nested container reaches the final result: the missing url below is
            // reported with the path properties.
            auto nested = container.nestedContainer("properties");
            upload.url = nested.decode<std::string>("url");
            return upload;
        }
    };
    std::string text = encodedText(Upload{"p", "https://x"});
    EXPECT_EQ(text, R"({"id":"p","properties":{"url":"https://x","method":"POST"}})");
    EXPECT_EQ(decodeText<Upload>(text).value().url, "https://x");
    auto missing = decodeText<Upload>(R"({"id":"p","properties":{"method":"GET"}})");
    ASSERT_FALSE(missing);
    EXPECT_EQ(fnd::codingPathText(missing.error().codingPath), "properties");
    EXPECT_EQ(missing.error().key->stringValue, "url");

    struct Keys {
        std::vector<std::string> keys;
        bool hasB = false;
        // With only a decode member, this type can be read but not written. allKeys gives the keys
        // in document order, b before a, not sorted.
        static Keys decode(fnd::KeyedDecodingContainer& container) {
            return Keys{container.allKeys(), container.contains("b")};
        }
    };
    auto keys = decodeText<Keys>(R"({"b":1,"a":null})").value();
    EXPECT_EQ(keys.keys, (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(keys.hasB);
}
