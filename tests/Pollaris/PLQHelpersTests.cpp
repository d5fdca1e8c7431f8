/*
 * Pins what the free helper functions do, from localised text lookup and date text to file paths,
 * bookmarks and array searches. Many tests write a value out through one helper and read it back
 * through its counterpart, then feed in null or unreadable input to fix how failure shows. The
 * preferred languages and the current locale are process-wide, so the tests that replace them also
 * reset them. The path and bookmark tests work on real files inside a temporary container that
 * stands in for the home directory.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQResult.h"
#include "foundation/Exception.h"
#include "foundation/Locale.h"
#include "foundation/PreferredLanguages.h"
#include "foundation/UUID.h"
#include "support/LogCapture.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pollaris {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an ofstream does not create directories and would fail
// without a word. The stream is a temporary that closes at the end of its statement, so the text
// is on disk when the function returns.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

class PreferredLanguages : public ::testing::Test {
protected:
    // Runs even when a fatal assertion leaves a test body early, so an override cannot leak into
    // the next test.
    void TearDown() override { fnd::setPreferredLanguagesOverride(std::nullopt); }
};

TEST_F(PreferredLanguages, TextsFallBackFromTheUserLanguageToTheDevelopmentRegionToTheKey) {
    testsupport::TempDirectory directory;
    // The region named here selects the table behind `defaultLocale`, the second place a key is
    // looked up.
    writeFile(directory.path() / "Info.json", R"({"CFBundleDevelopmentRegion": "en"})");
    writeFile(directory.path() / "en.lproj" / "Pollaris.strings", "\"BOTH\" = \"both en\";\n\"EN_ONLY\" = \"en\";");
    writeFile(directory.path() / "de.lproj" / "Pollaris.strings", "\"BOTH\" = \"beide\";");
    auto bundle = fnd::Bundle::create(directory.path());
    auto defaultLocale = PLQLocaleBundle(*bundle, bundle->developmentRegion());
    ASSERT_TRUE(defaultLocale);

    // The region part is dropped to find a table: "de-DE" matches de.lproj. BOTH is found there,
    // EN_ONLY falls through to the English table, and NEITHER comes back as the key itself.
    fnd::setPreferredLanguagesOverride(std::vector<std::string>{"de-DE"});
    EXPECT_EQ(PLQLocalizedStringInBundles("BOTH", *bundle, defaultLocale.get()), "beide");
    EXPECT_EQ(PLQLocalizedStringInBundles("EN_ONLY", *bundle, defaultLocale.get()), "en");
    EXPECT_EQ(PLQLocalizedStringInBundles("NEITHER", *bundle, defaultLocale.get()), "NEITHER");
    fnd::setPreferredLanguagesOverride(std::vector<std::string>{"en"});
    EXPECT_EQ(PLQLocalizedStringInBundles("BOTH", *bundle, defaultLocale.get()), "both en");

    // A missing key returns itself, so comparing the result with the key tells whether the table
    // has an entry without fixing its wording.
    EXPECT_EQ(PLQLocalizedString("NO_SUCH_KEY"), "NO_SUCH_KEY");
    EXPECT_NE(PLQLocalizedString("CONSENT_SIGNATURE_TITLE"), "CONSENT_SIGNATURE_TITLE");
}

TEST_F(PreferredLanguages, FamilyNameFirstFollowsTheFirstLanguage) {
    // Only the first language decides, so {"en-US", "zh"} gives false although Chinese comes
    // second. Script and region parts such as those in "zh-Hant-TW" do not prevent a match.
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"zh-Hant-TW", "en"}, true}, {{"ja"}, true},  {{"ko-KR"}, true},  {{"vi"}, true},
        {{"en-US", "zh"}, false},     {{"en"}, false}, {{"de-CH"}, false},
    };
    for (const auto& [languages, expected] : cases) {
        fnd::setPreferredLanguagesOverride(languages);
        EXPECT_EQ(PLQCurrentLocalePresentsFamilyNameFirst(), expected) << languages.front();
    }
}

TEST(PLQHelpers, ISO8601TextsIgnoreTheDeviceCalendarAndClock) {
    // The Buddhist calendar numbers 2001 as 2544, so a helper that followed the current locale
    // would fail the year check below.
    fnd::Locale::setCurrent(fnd::Locale("th_TH@calendar=buddhist"));
    auto date = fnd::Date::fromTimeIntervalSince1970(992606400); // 2001-06-15 12:00 UTC
    auto text = PLQStringFromDateISO8601(date);
    // Reset before the first fatal assertion, which would otherwise return and leave the Thai
    // locale in place.
    fnd::Locale::setCurrent(std::nullopt);
    // Gregorian digits, 24-hour clock, numeric zone offset, whatever the device's zone.
    ASSERT_EQ(text.size(), 24u) << text;
    // The day's last digit is left out because the text uses the local zone: noon UTC on the 15th
    // is already the 16th at +14:00. The 24 characters are a date of 10, "T", a time of 8 and an
    // offset of 5, which puts the sign at index 19.
    EXPECT_TRUE(text.starts_with("2001-06-1")) << text;
    EXPECT_EQ(text.substr(10, 1), "T");
    EXPECT_TRUE(text[19] == '+' || text[19] == '-') << text;
    // Reading applies the written offset, so the same instant returns whatever zone the text was
    // written in.
    EXPECT_EQ(PLQDateFromStringISO8601(text), date);
    EXPECT_EQ(PLQDateFromStringISO8601("2001-06-15T12:00:00+0000"), date);
    EXPECT_FALSE(PLQDateFromStringISO8601("15 June 2001"));
}

TEST(PLQHelpers, TimesOfDayRoundTripThroughText) {
    fnd::DateComponents components;
    components.hour = 9;
    components.minute = 5;
    EXPECT_EQ(PLQTimeOfDayStringFromComponents(components), "09:05");
    auto read = PLQTimeOfDayComponentsFromString("21:30");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->hour, 21);
    EXPECT_EQ(read->minute, 30);
    EXPECT_FALSE(PLQTimeOfDayComponentsFromString("half past"));
    EXPECT_FALSE(PLQTimeOfDayComponentsFromDate(std::nullopt));
    // Goes through a full date and back; only hour and minute are compared, so the day it falls on
    // is left open.
    auto date = PLQTimeOfDayDateFromComponents(*read);
    ASSERT_TRUE(date);
    auto back = PLQTimeOfDayComponentsFromDate(date);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->hour, 21);
    EXPECT_EQ(back->minute, 30);
}

TEST(PLQHelpers, DecimalNumbersAreWrittenWithoutGroupingOrRounding) {
    auto formatter = PLQDecimalNumberFormatter();
    // The fraction .125 is exact in binary and the seven whole digits would show any grouping. The
    // next value needs twelve fraction digits, so a formatter with a lower cap would round it.
    EXPECT_EQ(formatter.string(1234567.125), "1234567.125");
    EXPECT_EQ(formatter.string(0.000123456789), "0.000123456789");
    EXPECT_EQ(PLQPaddingWithNumberOfSpaces(3), "   ");
    EXPECT_EQ(PLQPaddingWithNumberOfSpaces(0), "");
}

TEST(PLQHelpers, TimeFontsUseTheLightStylisticAlternative) {
    auto font = PLQTimeFontForSize(20);
    EXPECT_EQ(font.pointSize(), 20);
    EXPECT_EQ(font.weight(), ui::FontWeight::light);
    ASSERT_EQ(font.descriptor().featureSettings().size(), 1u);
    EXPECT_EQ(font.descriptor().featureSettings()[0], (ui::FontFeature{17, 1}));
    EXPECT_EQ(PLQThinFontWithSize(9).weight(), ui::FontWeight::thin);
    EXPECT_EQ(PLQMediumFontWithSize(9).weight(), ui::FontWeight::medium);
}

TEST(PLQHelpers, ProtectionModesMapToFileProtection) {
    // Modes 0 to 3 each have their own level. A number outside that range, on either side, yields
    // `none` instead of an error.
    const std::pair<std::int64_t, fnd::FileProtection> cases[] = {
        {0, fnd::FileProtection::none},
        {1, fnd::FileProtection::completeUntilFirstUserAuthentication},
        {2, fnd::FileProtection::completeUnlessOpen},
        {3, fnd::FileProtection::complete},
        {7, fnd::FileProtection::none},
        {-1, fnd::FileProtection::none},
    };
    for (const auto& [mode, protection] : cases) {
        EXPECT_EQ(PLQFileProtectionFromMode(mode), protection) << mode;
    }
}

TEST(PLQHelpers, RelativePathsRoundTripUnderTheHomeDirectory) {
    // While this object lives, its root acts as the home directory that relative paths are
    // measured from.
    testsupport::TemporaryContainer container;
    // The space and the accented letters need escaping in a URL, so a helper that forgot to decode
    // them would return a different path.
    auto file = container.root() / "Documents" / "my résumé.pdf";
    auto directory = container.root() / "Library" / "new folder";
    writeFile(file, "pdf");
    fs::create_directories(directory);

    for (const auto& [path, isDirectory] : {std::pair{file, false}, std::pair{directory, true}}) {
        auto relative = PLQRelativePathForURL(fnd::URL::fileURLWithPath(path.string(), isDirectory));
        ASSERT_TRUE(relative);
        EXPECT_FALSE(relative->starts_with("/"));
        auto url = PLQURLForRelativePath(relative);
        ASSERT_TRUE(url);
        EXPECT_EQ(fs::path(url->path()), path);
        EXPECT_EQ(url->absoluteString().ends_with("/"), isDirectory) << url->absoluteString();
    }
    // The relative text is plain, not percent-encoded.
    EXPECT_EQ(*PLQRelativePathForURL(fnd::URL::fileURLWithPath(file.string())), "Documents/my résumé.pdf");
    EXPECT_FALSE(PLQRelativePathForURL(std::nullopt));
    EXPECT_FALSE(PLQURLForRelativePath(std::nullopt));

    // A URL that does not lie under the base is returned as its whole absolute text.
    auto outside = *fnd::URL::parse("https://example.com/a/b.pdf");
    EXPECT_EQ(PLQPathRelativeToURL(outside, PLQHomeDirectoryURL()), "https://example.com/a/b.pdf");
}

TEST(PLQHelpers, BookmarksRoundTripAndFailQuietly) {
    testsupport::TemporaryContainer container;
    testsupport::LogCapture log;
    auto file = container.root() / "Documents" / "a file é.txt";
    writeFile(file, "x");

    auto bookmark = PLQBookmarkDataFromURL(fnd::URL::fileURLWithPath(file.string()));
    ASSERT_TRUE(bookmark);
    auto url = PLQURLFromBookmarkData(bookmark);
    ASSERT_TRUE(url);
    EXPECT_EQ(fs::path(url->path()), file);

    EXPECT_FALSE(PLQBookmarkDataFromURL(std::nullopt));
    EXPECT_FALSE(PLQURLFromBookmarkData(std::nullopt));
    // Absent input is an ordinary case and logs nothing, unlike the real failures that follow.
    EXPECT_TRUE(log.lines().empty());

    EXPECT_FALSE(PLQBookmarkDataFromURL(fnd::URL::fileURLWithPath((container.root() / "missing").string())));
    EXPECT_FALSE(PLQBookmarkDataFromURL(*fnd::URL::parse("https://example.com/")));
    EXPECT_FALSE(PLQURLFromBookmarkData(fnd::dataFromString("not a bookmark")));
    // The bookmark resolved a moment ago; with its file gone, the same data must fail.
    fs::remove(file);
    EXPECT_FALSE(PLQURLFromBookmarkData(bookmark));
    // One line per failure, in call order: missing file, web URL, unreadable data, deleted file.
    // Index 0 is therefore a failed write and index 3 a failed read.
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_TRUE(log.lines()[0].message.starts_with("Error converting URL to bookmark: "));
    EXPECT_TRUE(log.lines()[3].message.starts_with("Error loading URL from bookmark: "));
}

TEST(PLQHelpers, ArrayUtilities) {
    auto a = PLQResult::create("a");
    auto b = PLQResult::create("b");
    fnd::Array results({a, b});
    // The key names a property of the elements, and its value is matched against a separately made
    // string.
    EXPECT_EQ(PLQFindInArrayByKey(results, "identifier", fnd::makeString("b")), b);
    EXPECT_FALSE(PLQFindInArrayByKey(results, "identifier", fnd::makeString("c")));

    // The cast returns the same object when the class fits, and null for another class or for null
    // input.
    EXPECT_EQ(PLQDynamicCast_(a, PLQResult::staticClass()), a);
    EXPECT_FALSE(PLQDynamicCast_(a, PLQCollectionResult::staticClass()));
    EXPECT_FALSE(PLQDynamicCast_(nullptr, PLQResult::staticClass()));

    EXPECT_NO_THROW(PLQValidateArrayForObjectsOfClass(results, PLQResult::staticClass(), "bad"));
    fnd::Array mixed({a, fnd::makeString("x")});
    try {
        PLQValidateArrayForObjectsOfClass(mixed, PLQResult::staticClass(), "not results");
        // Reached only if nothing was thrown; without it, a validator that accepts the mixed array
        // would pass the test.
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::generic);
        EXPECT_EQ(exception.reason(), "not results");
    }
}

TEST(PLQHelpers, RandomBaseURLsAreFreshHttpsHosts) {
    auto first = PLQCreateRandomBaseURL();
    auto second = PLQCreateRandomBaseURL();
    EXPECT_NE(first.absoluteString(), second.absoluteString());
    const std::string prefix = "https://pollaris.";
    ASSERT_TRUE(first.absoluteString().starts_with(prefix)) << first.absoluteString();
    EXPECT_EQ(first.path(), "/");
    // What follows the prefix is a UUID and the closing slash, for which the path check above
    // vouches. Dropping that slash leaves text that must parse as a UUID.
    auto label = first.absoluteString().substr(prefix.size());
    label.pop_back();
    EXPECT_TRUE(fnd::UUID::fromString(label).has_value()) << label;
}

} // namespace
} // namespace pollaris
