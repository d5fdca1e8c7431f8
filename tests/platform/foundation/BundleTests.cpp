/*
 * Tests resource bundles: choosing a localisation, reading the information dictionary, looking up
 * texts and files, and finding the framework and main bundles. Most tests write a small bundle
 * into a temporary folder, open it with Bundle::create and query it under a chosen list of
 * preferred languages. That list, the main bundle and the BRIVANT_RESOURCES variable are shared
 * beyond a single test, so whatever changes them has to put them back. The framework tests also
 * check the resources folder that the build really uses.
 */
#include "foundation/Bundle.h"

#include "foundation/PreferredLanguages.h"
#include "support/TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using fnd::Bundle;

// Creates missing parent folders first. The stream is a temporary, so the file is flushed and
// closed by the end of the statement and can be read straight away.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Preferences are tried in order, and an earlier one that matches just by language beats a later
// exact one: de-CH selects de although fr is also available. Case and the choice of hyphen or
// underscore do not matter, so FR_fr finds fr, and the result keeps the spelling of the available
// entry.
TEST(BundleLocalization, PreferredLocalizationFollowsThePlatformRules) {
    struct Case {
        std::vector<std::string> available;
        std::vector<std::string> preferences;
        std::string developmentRegion;
        std::optional<std::string> expected;
    };
    // Chinese is matched by script: zh-TW selects zh-Hant and zh-CN selects zh-Hans, while
    // zh-Hans-CN does not accept zh-Hant and moves on to the next preference. If nothing matches,
    // the development region is used when it is available, else the first entry, as with de and fr
    // for a region of en. No available entries give no result.
    const Case cases[] = {
        {{"de", "en", "fr"}, {"fr"}, "en", "fr"},
        {{"de", "en", "fr"}, {"FR_fr"}, "en", "fr"},
        {{"de", "en", "fr"}, {"de-CH", "fr"}, "en", "de"},
        {{"en", "pt-BR", "pt-PT"}, {"pt-PT"}, "en", "pt-PT"},
        {{"en", "pt_BR"}, {"pt-BR"}, "en", "pt_BR"},
        {{"en", "pt-BR"}, {"pt"}, "en", "pt-BR"},
        {{"en-GB", "en-US"}, {"en"}, "en-GB", "en-US"},
        {{"en", "zh-Hans", "zh-Hant"}, {"zh-TW"}, "en", "zh-Hant"},
        {{"en", "zh-Hans", "zh-Hant"}, {"zh-CN"}, "en", "zh-Hans"},
        {{"en", "zh-Hant"}, {"zh-Hans-CN", "en"}, "en", "en"},
        {{"de", "en", "fr"}, {"ja", "fr"}, "en", "fr"},
        {{"de", "en", "fr"}, {"ja"}, "en", "en"},
        {{"de", "fr"}, {"ja"}, "en", "de"},
        {{"Base", "de"}, {"ja"}, "de", "de"},
        {{}, {"en"}, "en", std::nullopt},
        {{"de", "en"}, {}, "de", "de"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bundle::preferredLocalization(c.available, c.preferences, c.developmentRegion), c.expected)
            << testing::PrintToString(c.available) << " for " << testing::PrintToString(c.preferences);
    }
}

// Builds a bundle on disk with English, German and French folders plus unlocalised files, and
// prefers German unless a test says otherwise. The contents overlap on purpose of the lookups:
// greeting has a different text in each place, so the returned text shows which table answered.
class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path root = directory.path() / "App.bundle";
        // The scheme list contains a number among the strings, which the bundle has to leave out.
        write(root / "Info.json", R"({"CFBundleIdentifier": "com.example.app", "CFBundleShortVersionString": "2.4",
            "CFBundleDevelopmentRegion": "en", "LimitWKAppBoundDomains": true,
            "URLSchemes": ["example-app", 7, "Example-Legacy"]})");
        write(root / "en.lproj" / "Localizable.strings", "/* English */\n\"greeting\" = \"Hello\";\n"
                                                         "\"onlyEnglish\" = \"Only in English\";\n");
        write(root / "de.lproj" / "Localizable.strings",
              "\"greeting\" = \"Hallo\";\n\"umlaut\" = \"Gr\\U00fc\\U00dfe\";");
        // Without the closing semicolon the table does not parse, so French lookups have to come
        // from elsewhere.
        write(root / "fr.lproj" / "Localizable.strings", "\"greeting\" = \"Bonjour\" /* no semicolon */");
        // The root table also has a greeting, which must not win over a localised one.
        write(root / "Localizable.strings", "\"unlocalised\" = \"Everywhere\";\n\"greeting\" = \"Root\";");
        write(root / "en.lproj" / "Pollaris.strings", "\"BUTTON_NEXT\" = \"Next\";");
        write(root / "app.json", "{}");
        write(root / "en.lproj" / "flag.png", "en");
        write(root / "de.lproj" / "flag.png", "de");
        write(root / "en.lproj" / "english.txt", "en");
        write(root / "images" / "logo.png", "logo");
        // Opened after the files are written, so the bundle finds the complete folder whenever it
        // reads it.
        bundle = Bundle::create(root);
        ASSERT_NE(bundle, nullptr);
        prefer({"de"});
    }
    // The override is not part of the fixture object, so it would carry over into later tests if
    // it were not cleared.
    void TearDown() override { fnd::setPreferredLanguagesOverride(std::nullopt); }

    void prefer(std::vector<std::string> languages) { fnd::setPreferredLanguagesOverride(std::move(languages)); }

    testsupport::TempDirectory directory;
    std::shared_ptr<Bundle> bundle;
};

// Values keep their JSON types, so the version stays a string and the flag a boolean. Schemes keep
// their spelling when listed but are compared without regard to case, and the whole scheme must
// match: a mere prefix is refused.
TEST_F(BundleTest, InformationDictionaryIsTyped) {
    EXPECT_EQ(bundle->bundleIdentifier(), "com.example.app");
    EXPECT_EQ(bundle->developmentRegion(), "en");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), fnd::Json("2.4"));
    auto flag = bundle->objectForInfoDictionaryKey("LimitWKAppBoundDomains");
    ASSERT_TRUE(flag);
    EXPECT_TRUE(flag->is_boolean());
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("Missing"));
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"de", "en", "fr"}));
    EXPECT_EQ(bundle->urlSchemes(), (std::vector<std::string>{"example-app", "Example-Legacy"}));
    EXPECT_TRUE(bundle->declaresURLScheme("EXAMPLE-app"));
    EXPECT_TRUE(bundle->declaresURLScheme("example-legacy"));
    EXPECT_FALSE(bundle->declaresURLScheme("example"));
    EXPECT_FALSE(bundle->declaresURLScheme("7"));

    // Covers no file, JSON that is not an object, truncated JSON and an identifier of the wrong
    // type. The bundle still opens, with no identifier, the region en and an object as its
    // dictionary.
    for (std::string_view info : {"", "[1, 2]", "{\"CFBundleIdentifier\": 7", "{\"CFBundleIdentifier\": 7}"}) {
        testsupport::TempDirectory other;
        // An empty entry leaves the folder without an Info.json.
        if (!info.empty()) {
            write(other.path() / "Info.json", info);
        }
        auto plain = Bundle::create(other.path());
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(plain->bundleIdentifier()) << info;
        EXPECT_EQ(plain->developmentRegion(), "en") << info;
        EXPECT_TRUE(plain->urlSchemes().empty()) << info;
        EXPECT_TRUE(plain->infoDictionary().is_object()) << info;
    }
    // A path that does not exist and a path to a plain file both give no bundle, since a bundle
    // has to be a folder.
    EXPECT_EQ(Bundle::create(directory.path() / "missing"), nullptr);
    EXPECT_EQ(Bundle::create(directory.path() / "App.bundle" / "app.json"), nullptr);
}

// A key is looked up in the preferred language, then in the development region, and at the end the
// caller's default or the key itself is returned. The fallback works per key: with German
// preferred, greeting is German while onlyEnglish comes from the English table.
TEST_F(BundleTest, LocalizedStringFallsBackFromUserLanguageToDevelopmentRegionToKey) {
    struct Case {
        std::vector<std::string> languages;
        std::string key;
        std::optional<std::string> value;
        std::string expected;
    };
    // The umlaut row also checks that the escapes in the strings file are decoded. Japanese has no
    // folder, so ja followed by de-AT reaches German, and ja alone reaches the English development
    // region.
    const Case cases[] = {
        {{"de"}, "greeting", std::nullopt, "Hallo"},
        {{"de"}, "umlaut", std::nullopt, "Gr\u00fc\u00dfe"},
        {{"de"}, "onlyEnglish", std::nullopt, "Only in English"},
        {{"de"}, "unlocalised", std::nullopt, "Everywhere"},
        {{"de"}, "missing", "Default", "Default"},
        {{"de"}, "missing", "", "missing"},
        {{"de"}, "missing", std::nullopt, "missing"},
        {{"ja", "de-AT"}, "greeting", std::nullopt, "Hallo"},
        {{"ja"}, "greeting", std::nullopt, "Hello"},
        {{"en-GB"}, "greeting", std::nullopt, "Hello"},
        {{"fr"}, "greeting", std::nullopt, "Hello"}, // the French table is malformed and ignored
    };
    for (const auto& c : cases) {
        prefer(c.languages);
        EXPECT_EQ(bundle->localizedString(c.key, c.value), c.expected)
            << c.key << " for " << testing::PrintToString(c.languages);
    }
    prefer({"de"});
    EXPECT_EQ(bundle->preferredLocalizations(), std::vector<std::string>{"de"});
    EXPECT_EQ(bundle->localizedString("BUTTON_NEXT", std::nullopt, "Pollaris"), "Next");
    // An unknown table yields the key, even though the default table has a text for it.
    EXPECT_EQ(bundle->localizedString("greeting", std::nullopt, "Missing"), "greeting");
    // A table name is not a path: this one would lead to an existing file, yet the lookup returns
    // the key.
    EXPECT_EQ(bundle->localizedString("greeting", std::nullopt, "../en.lproj/Localizable"), "greeting");
}

// Opens en.lproj as a bundle of its own, so its tables lie at the root and are found as
// unlocalised ones. The German preference has no effect there, and a key that exists only in
// German comes back as the key.
TEST_F(BundleTest, DevelopmentRegionSubBundleReadsItsOwnTables) {
    auto english = bundle->pathForResource("en", "lproj");
    ASSERT_TRUE(english);
    auto sub = Bundle::create(*english);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->localizedString("BUTTON_NEXT", "", "Pollaris"), "Next");
    EXPECT_EQ(sub->localizedString("greeting"), "Hello");
    EXPECT_EQ(sub->localizedString("umlaut", ""), "umlaut");
}

TEST_F(BundleTest, PathForResourceSearchesUnlocalisedThenLocalisedAndStaysInside) {
    const fs::path root = bundle->bundlePath();
    EXPECT_EQ(bundle->pathForResource("app", "json"), root / "app.json");
    EXPECT_EQ(bundle->pathForResource("app.json", ""), root / "app.json");
    EXPECT_EQ(bundle->pathForResource("flag", "png"), root / "de.lproj" / "flag.png");
    EXPECT_EQ(bundle->pathForResource("english", "txt"), root / "en.lproj" / "english.txt");
    EXPECT_EQ(bundle->pathForResource("logo", "png", "images"), root / "images" / "logo.png");
    prefer({"en"});
    EXPECT_EQ(bundle->pathForResource("flag", "png"), root / "en.lproj" / "flag.png");

    // The file really exists next to the bundle, so the refusals below that point to it come from
    // the boundary check and not from a missing file.
    write(directory.path() / "outside.json", "{}");
    // A name may not carry a folder: images/logo is refused although the file exists, and the same
    // file is found when images is passed as the subdirectory. Parent steps and an absolute
    // subdirectory are refused as well.
    const std::tuple<std::string_view, std::string_view, std::string_view> refused[] = {
        {"missing", "json", ""}, {"", "json", ""},           {"../outside", "json", ""}, {"outside", "json", ".."},
        {"..", "", ""},          {"images/logo", "png", ""}, {"logo", "png", "/"},
    };
    for (const auto& [name, type, subdirectory] : refused) {
        EXPECT_FALSE(bundle->pathForResource(name, type, subdirectory))
            << name << "." << type << " in " << subdirectory;
    }
}

TEST(FrameworkBundle, IsTheResourcesFolderWithItsIdentity) {
    auto framework = Bundle::framework();
    ASSERT_NE(framework, nullptr);
    EXPECT_EQ(framework->bundleIdentifier(), "com.brivant.core");
    EXPECT_EQ(framework->developmentRegion(), "en");
    // Compares shared pointers, so repeated calls have to return the same instance and not an
    // equal copy.
    EXPECT_EQ(Bundle::framework(), framework);
}

// A host whose framework bundle is not where it looks must hear why, rather than show keys for texts.
TEST(FrameworkBundle, AFolderThatCannotServeIsAnErrorNamingWhatIsMissing) {
    testsupport::TempDirectory directory;
    const fs::path root = directory.path();
    const fs::path table = root / "en.lproj" / "Localizations.strings";
    const fs::path pollaris = root / "en.lproj" / "Pollaris.strings";
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        std::optional<fs::path> missing;
    };
    // Each row adds what the previous one lacked, and the error must name the first thing still
    // absent: the folder, then the Localizations table, then the Pollaris table.
    const Case cases[] = {
        {"no folder", {}, root},
        {"no localisation", {root / "Info.json"}, table},
        {"one table of two", {root / "Info.json", table}, pollaris},
        {"complete", {root / "Info.json", table, pollaris}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the root itself, so nothing is left from the previous row and the first row
        // really has no folder; write creates it again for the others.
        fs::remove_all(root);
        for (const auto& file : c.files) {
            write(file, file.filename() == "Info.json" ? R"({"CFBundleDevelopmentRegion": "en"})" : "\"a\" = \"b\";");
        }
        auto error = Bundle::frameworkBundleError(root);
        ASSERT_EQ(error.has_value(), c.missing.has_value());
        if (error) {
            // The message has to contain the missing path and the variable that selects the
            // folder, so that the reader knows both what to supply and where to set it.
            EXPECT_NE(error->localizedDescription().find(c.missing->string()), std::string::npos)
                << error->localizedDescription();
            EXPECT_NE(error->localizedDescription().find("BRIVANT_RESOURCES"), std::string::npos);
        }
    }

    // The development region's folder is the one that must hold them.
    write(root / "Info.json", R"({"CFBundleDevelopmentRegion": "de"})");
    EXPECT_TRUE(Bundle::frameworkBundleError(root));
    fs::rename(root / "en.lproj", root / "de.lproj");
    EXPECT_FALSE(Bundle::frameworkBundleError(root));

    // Applies the same check to the framework folder this test run uses.
    EXPECT_FALSE(Bundle::frameworkError()) << Bundle::frameworkError()->localizedDescription();
}

TEST(FrameworkBundle, TheVariableNamesItsFolderElseTheBuildsOwnIsFound) {
    const char* given = std::getenv("BRIVANT_RESOURCES");
    // Copied into a string because the pointer from getenv may stop being valid once the
    // environment is changed.
    const std::string kept = given ? given : "";
    testsupport::TempDirectory directory;
    ::setenv("BRIVANT_RESOURCES", directory.path().c_str(), 1);
    EXPECT_EQ(Bundle::frameworkPath(), directory.path());
    ::unsetenv("BRIVANT_RESOURCES");
    // Looked up while the variable is unset, so the path comes from the fallback search.
    const fs::path found = Bundle::frameworkPath();
    // Restores the variable if it was set, so later tests see the same environment; otherwise it
    // simply stays unset.
    if (given) {
        ::setenv("BRIVANT_RESOURCES", kept.c_str(), 1);
    }
    EXPECT_FALSE(Bundle::frameworkBundleError(found)) << found;
    // Reading a known text shows that the folder found holds usable tables.
    EXPECT_EQ(Bundle::create(found)->localizedString("step.nextButtonTitle", std::nullopt, "Localizations"), "Next");
}

TEST(MainBundle, IsTheExecutableDirectoryUntilTheHostSetsIt) {
    auto initial = Bundle::main();
    ASSERT_NE(initial, nullptr);
    // The test program's own file identifies the directory, so the default main bundle must be the
    // folder of the running executable.
    EXPECT_TRUE(fs::exists(initial->bundlePath() / "platform_foundation_tests"));

    testsupport::TempDirectory directory;
    write(directory.path() / "Info.json", R"({"CFBundleIdentifier": "com.example.host"})");
    Bundle::setMain(Bundle::create(directory.path()));
    EXPECT_EQ(Bundle::main()->bundleIdentifier(), "com.example.host");
    // The main bundle is shared state, and the temporary folder disappears when the test ends, so
    // the initial bundle has to be put back.
    Bundle::setMain(initial);
}

} // namespace
