/*
 * Runs the same JSON through two ways of building a stack item and compares what comes out.
 * decodeItem goes through the JSON decoder, as for an item sent by a server, while readItem goes
 * through BVStackStep::makeItem with services that hold a translation table. Most tests are tables
 * of rows in which one object is given to both helpers, so a difference between the readers shows
 * up side by side. The last test adds the encoder and checks that an item survives being written
 * and read again.
 */
#include "Steps/Display/BVStackStep.h"
#include "Steps/Display/StackStepItem.h"
#include "Steps/StepsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using brivant::StackStepItem;

namespace {

using ItemType = StackStepItem::ItemType;

// The coding reader over one JSON object; the error as a platform error.
std::expected<StackStepItem, fnd::Error> decodeItem(const std::string& json) {
    // The decoder reports its own error type; toError() turns it into the platform error that
    // parseCause can look into.
    auto item = fnd::JSONDecoder().decode<StackStepItem>(fnd::dataFromString(json));
    if (!item) {
        return std::unexpected(item.error().toError());
    }
    // Moves the item out of the local result, which is about to go away, into the returned one.
    return std::move(*item);
}

// Without a table the translations are empty, so tests that don't care about them can leave the
// argument out.
std::expected<StackStepItem, brivant::ParseError> readItem(const std::string& json,
                                                           brivant::TranslationTable translations = {}) {
    // The services are held in a local because makeItem takes them by dereference; they have to
    // live until the call returns.
    auto services = stepstest::servicesWith(std::move(translations));
    return brivant::BVStackStep::makeItem(fnd::Json::parse(json), *services);
}

// The cause of a ParseError carried by a decoding error.
std::string parseCause(const fnd::Error& error) {
    // The platform error wraps the parse error, so the cause is one level down. With nothing
    // underneath the result is an empty string, and a search for a non-empty cause then fails and
    // shows that nothing was there.
    const fnd::Error* underlying = error.underlyingError();
    return underlying ? underlying->localizedDescription() : std::string();
}

} // namespace

// Each row states one expected cause per reader, with none meaning that the item is accepted. The
// two columns are separate because the readers check in a different order: an object with a bad
// method and no type fails on its method in one and on its type in the other.
TEST(StackItemMethods, OnlyPutAndDeleteInAnyCasePassBothReaders) {
    struct Case {
        std::string json;
        std::optional<std::string> codingCause;     // none: accepted
        std::optional<std::string> dictionaryCause; // none: accepted
    };
    // Messages name the method in capitals whatever the input looked like, so "patch" is expected
    // as "PATCH actions are not supported".
    const auto notSupported = [](const std::string& method) { return method + " actions are not supported"; };
    const Case cases[] = {
        {R"({"type": "button", "method": "delete", "url": "https://a.test"})", std::nullopt, std::nullopt},
        {R"({"type": "button", "method": "Put"})", std::nullopt, std::nullopt},
        {R"({"type": "button", "method": "patch"})", notSupported("PATCH"), notSupported("PATCH")},
        {R"({"type": "button", "method": "post"})", notSupported("POST"), notSupported("POST")},
        {R"({"type": "button", "method": "fetch"})", notSupported("FETCH"), notSupported("FETCH")},
        // The method is checked before the type in the coding reader only.
        {R"({"method": "get"})", notSupported("GET"), brivant::localizations::stackStep::stackStepItemTypeNotFound()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto coded = decodeItem(c.json);
        auto read = readItem(c.json);
        if (c.codingCause) {
            ASSERT_FALSE(coded);
            // The cause is looked for as a part of the underlying description, which may hold more
            // text around it. The dictionary reader's cause below is compared whole.
            EXPECT_NE(parseCause(coded.error()).find(*c.codingCause), std::string::npos) << parseCause(coded.error());
        } else {
            ASSERT_TRUE(coded) << coded.error().localizedDescription();
        }
        if (c.dictionaryCause) {
            ASSERT_FALSE(read);
            // The kind is checked as well as the text, so the same words under another kind of
            // parse error would not pass.
            EXPECT_EQ(read.error().kind(), brivant::ParseError::Kind::invalidStepData);
            EXPECT_EQ(read.error().cause(), *c.dictionaryCause);
        } else {
            ASSERT_TRUE(read) << read.error().description();
        }
    }
    // Kept as written.
    EXPECT_EQ(decodeItem(cases[0].json)->method(), "delete");
    EXPECT_EQ(readItem(cases[0].json)->method(), "delete");
}

// The coding reader rejects a value of the wrong kind, such as a number for a text, and the
// dictionary reader carries on as if the key were absent. A type that is null or unknown stops
// both.
TEST(StackItemReaders, TheSameJsonReadsStrictlyFromAServerAndLenientlyFromTheDefinition) {
    // Each row: one JSON object, and what each reader makes of it (an error, or a check of the item).
    struct Case {
        std::string name;
        std::string json;
        // The checks take the whole expected rather than the item, so a row can examine a failure
        // as easily as a value.
        std::function<void(const std::expected<StackStepItem, fnd::Error>&)> coding;
        std::function<void(const std::expected<StackStepItem, brivant::ParseError>&)> dictionary;
    };
    // Generic, because it stands in for checks whose parameter is a full result type; it looks at
    // nothing but whether there is an item.
    auto codingFails = [](const auto& item) { EXPECT_FALSE(item); };
    // "Hello" is used below for a label and for a name, which shows that a text found in the table
    // is still translated only in certain fields.
    const brivant::TranslationTable translations{{"Hello", "Hallo"}, {"Body", "Inhalt"}};
    const Case cases[] = {
        {"style, not buttonStyle", R"({"type": "button", "style": "danger", "buttonStyle": "outline"})",
         [](const auto& item) { EXPECT_EQ(item->buttonStyle(), brivant::ButtonStyle::danger); },
         [](const auto& item) { EXPECT_EQ(item->buttonStyle(), brivant::ButtonStyle::danger); }},
        {"only buttonStyle", R"({"type": "button", "buttonStyle": "outline"})",
         [](const auto& item) { EXPECT_EQ(item->buttonStyle(), std::nullopt); },
         [](const auto& item) { EXPECT_EQ(item->buttonStyle(), std::nullopt); }},
        {"appleSystemURL, not systemURL", R"({"type": "button", "appleSystemURL": "tel:1", "systemURL": "tel:2"})",
         [](const auto& item) { EXPECT_EQ(item->systemURL(), "tel:1"); },
         [](const auto& item) { EXPECT_EQ(item->systemURL(), "tel:1"); }},
        {"a Boolean as text", R"({"type": "image", "fullScreenImageOnTap": "true"})", codingFails,
         [](const auto& item) { EXPECT_FALSE(item->fullScreenImageOnTap()); }},
        {"Booleans as 1 and 0", R"({"type": "video", "playVideoPictureInPicture": 1, "fullScreenImageOnTap": 0})",
         codingFails,
         [](const auto& item) {
             // The two numbers differ on purpose: 1 has to become true and 0 false, so a reader
             // that ignored numbers and fell back to false would fail on the first.
             EXPECT_TRUE(item->playVideoPictureInPicture());
             EXPECT_FALSE(item->fullScreenImageOnTap());
         }},
        {"an unknown content mode", R"({"type": "image", "contentMode": "center"})", codingFails,
         [](const auto& item) { EXPECT_EQ(item->contentMode(), std::nullopt); }},
        {"a number for a text", R"({"type": "text", "name": 7})", codingFails,
         [](const auto& item) { EXPECT_EQ(item->name(), std::nullopt); }},
        {"null as absent", R"({"type": "image", "label": null, "imageStyle": null, "fullScreenImageOnTap": null})",
         [](const auto& item) {
             // Success is asserted first, since here the strict reader must accept null where it
             // rejects a wrong kind of value.
             ASSERT_TRUE(item);
             EXPECT_EQ(item->label(), std::nullopt);
             EXPECT_FALSE(item->fullScreenImageOnTap());
         },
         [](const auto& item) { EXPECT_EQ(item->label(), std::nullopt); }},
        {"a null type", R"({"type": null})", codingFails,
         [](const auto& item) {
             ASSERT_FALSE(item);
             // The same cause as for an object with no type key at all: null counts as absent here
             // too.
             EXPECT_EQ(item.error().cause(), brivant::localizations::stackStep::stackStepItemTypeNotFound());
         }},
        {"translated label and text", R"({"type": "text", "label": "Hello", "text": "Body", "name": "Hello"})",
         [](const auto& item) {
             // The server's texts arrive as they are, even though both would be found in the
             // table.
             EXPECT_EQ(item->label(), "Hello");
             EXPECT_EQ(item->text(), "Body");
         },
         [](const auto& item) {
             EXPECT_EQ(item->label(), "Hallo");
             EXPECT_EQ(item->text(), "Inhalt");
             // The name keeps "Hello" although the table has an entry for it.
             EXPECT_EQ(item->name(), "Hello");
         }},
        {"confirmation keys", R"({"type": "button", "confirmTitle": "Sure?", "confirmText": "Really"})",
         [](const auto& item) {
             EXPECT_EQ(item->confirmTitle(), "Sure?");
             EXPECT_EQ(item->confirmText(), "Really");
         },
         [](const auto& item) {
             // Both keys are present and well formed, yet the dictionary reader leaves the fields
             // empty and does not fail.
             EXPECT_EQ(item->confirmTitle(), std::nullopt);
             EXPECT_EQ(item->confirmText(), std::nullopt);
         }},
        {"a date-time keeps its text only from a server", R"({"type": "dateTime", "text": "2021-06-01T09:30:00Z"})",
         [](const auto& item) {
             EXPECT_EQ(item->text(), "2021-06-01T09:30:00Z");
             // 1622539800 seconds after 1970 is 09:30:00 UTC on 1 June 2021, the moment in the
             // text.
             EXPECT_EQ(item->dateTime(), fnd::Date::fromTimeIntervalSince1970(1622539800));
         },
         [](const auto& item) {
             // The text has been turned into the moment and is not kept beside it.
             EXPECT_EQ(item->text(), std::nullopt);
             EXPECT_EQ(item->dateTime(), fnd::Date::fromTimeIntervalSince1970(1622539800));
         }},
        {"an unknown type", R"({"type": "carousel"})", codingFails,
         [](const auto& item) {
             ASSERT_FALSE(item);
             EXPECT_EQ(item.error().cause(), brivant::localizedFormat("stackStep.unsupportedStackStepItemTypeError",
                                                                      std::nullopt, {"carousel"}));
             // Comparing with the formatted message alone would also pass if the format dropped
             // its argument, so the type's name is looked for separately.
             EXPECT_NE(item.error().cause().find("carousel"), std::string::npos);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.coding(decodeItem(c.json));
        // The table goes to the dictionary reader alone; the decoder in decodeItem has no
        // parameter for it.
        c.dictionary(readItem(c.json, translations));
    }
}

TEST(StackItemDates, OnlyInternetDateTimesWithSecondsAndAZoneParse) {
    // The first three rows name one moment: 11:30 at +02:00 and 07:30 at -02:00 are both 09:30
    // UTC. The others lack a time, carry a fraction or leave out the seconds, and give no date.
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"2021-06-01T09:30:00Z", 1622539800},       {"2021-06-01T11:30:00+02:00", 1622539800},
        {"2021-06-01T07:30:00-02:00", 1622539800},  {"2021-06-01", std::nullopt},
        {"2021-06-01T09:30:00.250Z", std::nullopt}, {"2021-06-01T09:30Z", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        // The text is pasted in unescaped, which works as long as no row contains a quote or a
        // backslash.
        auto json = R"({"type": "dateTime", "text": ")" + text + R"("})";
        std::optional<fnd::Date> expected;
        // Without seconds the expected date stays empty. The item itself is still built; a text
        // that doesn't parse costs it the moment and not its existence.
        if (seconds) {
            expected = fnd::Date::fromTimeIntervalSince1970(*seconds);
        }
        EXPECT_EQ(decodeItem(json)->dateTime(), expected);
        EXPECT_EQ(readItem(json)->dateTime(), expected);
    }
    // Only date-time items read a moment.
    EXPECT_EQ(decodeItem(R"({"type": "text", "text": "2021-06-01T09:30:00Z"})")->dateTime(), std::nullopt);
}

TEST(StackItemWriter, WritesEveryPresentFieldAndTheFlagsAndReadsBackTheSame) {
    // Sets all 21 keys, with each flag true, so that a key the writer forgets changes the count
    // below or the fields read back. A new key of the item belongs here and in that count.
    const std::string full = R"({"type": "dateTime", "name": "n", "label": "l", "text": "2021-06-01T09:30:00Z",
        "previewURL": "https://p.test/a.png", "url": "https://u.test", "method": "delete", "onSuccess": "reload",
        "modalWorkflow": "w", "style": "outline", "contentMode": "scaleAspectFit", "fullScreenImageOnTap": true,
        "fullScreenImageURL": "https://f.test", "appleSystemURL": "tel:1", "confirmTitle": "t", "confirmText": "x",
        "sfSymbolName": "star", "dateType": "time", "playVideoPictureInPicture": true,
        "playAudioInBackground": true, "imageStyle": "profile"})";
    // The two extremes: everything set, and nothing but the type.
    for (const auto& json : {full, std::string(R"({"type": "text"})")}) {
        SCOPED_TRACE(json);
        auto item = decodeItem(json);
        ASSERT_TRUE(item);
        auto written = fnd::JSONEncoder().encodeToJson(*item);
        ASSERT_TRUE(written);
        auto back = fnd::JSONDecoder().decodeFromJson<StackStepItem>(*written);
        ASSERT_TRUE(back);
        // Compares the items' fields rather than the JSON, so key order and the way values are
        // written don't matter.
        EXPECT_EQ(back->fields(), item->fields());
        // For the second item these flags were not in the input, yet they are written out, as
        // false.
        for (const char* always :
             {"type", "fullScreenImageOnTap", "playVideoPictureInPicture", "playAudioInBackground"}) {
            EXPECT_TRUE(written->contains(always)) << always;
        }
        // 21 keys for the full item; for the bare one the type and three flags, 4 in all. Absent
        // optionals therefore leave no key, not even a null.
        EXPECT_EQ(written->size(), json == full ? 21u : 4u);
    }
    // The moment has no key of its own and is worked out from the text, so the count above does
    // not include it.
    EXPECT_TRUE(decodeItem(full)->dateTime().has_value());
}
