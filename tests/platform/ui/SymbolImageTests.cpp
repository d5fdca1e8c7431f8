#include "support/SourceTree.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using ui::Image;
using ui::SymbolConfiguration;

namespace {

int inkedPixels(const Image& image) {
    int count = 0;
    for (int y = 0; y < image.bitmap().height(); ++y) {
        for (int x = 0; x < image.bitmap().width(); ++x) {
            count += image.bitmap().pixel(x, y).alpha > 0;
        }
    }
    return count;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every symbol name the framework, its bundle and the example app ask for: the names given to systemNamed in the
// sources and every "sfSymbolName" of a definition.
std::set<std::string> usedSymbolNames() {
    std::set<std::string> names;
    const std::regex literal(R"re(systemNamed\(\s*"([^"]+)")re"), definition(R"re("sfSymbolName"\s*:\s*"([^"]+)")re");
    for (const char* folder : {"src", "resources", "examples"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::sourcePath(folder))) {
            auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".json")) {
                continue;
            }
            std::string text = fileText(entry.path());
            for (const auto& pattern : {literal, definition}) {
                for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
                    names.insert((*it)[1]);
                }
            }
        }
    }
    return names;
}

} // namespace

TEST(SymbolImages, EveryNameTheFrameworkAndTheExampleAppUseIsInTheTable) {
    const auto& names = Image::systemSymbolNames();
    auto used = usedSymbolNames();
    for (const char* named : {"checklist", "doc.text", "doc.plaintext", "exclamationmark.triangle", "person.badge.key",
                              "chevron.left", "photo.on.rectangle"}) {
        EXPECT_TRUE(used.contains(named)) << named << " is no longer found where the names are looked for";
    }
    for (const std::string& name : used) {
        EXPECT_TRUE(std::ranges::binary_search(names, name)) << name;
    }
}

TEST(SymbolImages, EveryTableNameDrawsAShapeAtTheAskedPointSize) {
    for (const std::string& name : Image::systemSymbolNames()) {
        for (double pointSize : {12.0, 30.0}) {
            auto image = Image::systemNamed(name, SymbolConfiguration::withPointSize(pointSize));
            ASSERT_TRUE(image) << name;
            EXPECT_TRUE(image->isSymbolImage());
            EXPECT_EQ(image->size().height, pointSize) << name;
            EXPECT_GT(image->size().width, 0) << name;
            int inked = inkedPixels(*image);
            int total = image->bitmap().width() * image->bitmap().height();
            EXPECT_GT(inked, total / 20) << name << " at " << pointSize;
            EXPECT_LT(inked, total) << name; // a shape, not a filled box
        }
    }
    // Drawn in black, so that tinting decides the colour.
    auto filled = Image::systemNamed("circle.fill", SymbolConfiguration::withPointSize(30));
    auto centre = filled->bitmap().pixel(filled->bitmap().width() / 2, filled->bitmap().height() / 2);
    EXPECT_EQ(centre, (ui::Bitmap::Pixel{0, 0, 0, 255}));
}

TEST(SymbolImages, ANameTheTableLacksDrawsOneNeutralSymbol) {
    auto unknown = Image::systemNamed("no.such.symbol"), other = Image::systemNamed("water.tower.fill.badge");
    ASSERT_TRUE(unknown);
    ASSERT_TRUE(other);
    EXPECT_TRUE(unknown->isSymbolImage());
    EXPECT_GT(inkedPixels(*unknown), 0);
    EXPECT_EQ(unknown->pngData(), other->pngData());
    EXPECT_NE(unknown->pngData(), Image::systemNamed("checklist")->pngData());
    EXPECT_EQ(Image::systemNamed(""), nullptr);
}

TEST(SymbolImages, ConfigurationSetsSizeAndWeight) {
    auto twelve = Image::systemNamed("exclamationmark.circle", SymbolConfiguration::withPointSize(12));
    EXPECT_EQ(twelve->size().height, 12);
    auto large =
        Image::systemNamed("exclamationmark.circle",
                           SymbolConfiguration::withPointSize(12, ui::FontWeight::regular, ui::SymbolScale::large));
    EXPECT_GT(large->size().height, twelve->size().height);
    auto small = Image::systemNamed("checkmark.circle.fill", SymbolConfiguration::withScale(ui::SymbolScale::small));
    EXPECT_LT(small->size().height, Image::systemNamed("checkmark.circle.fill")->size().height);

    auto title = Image::systemNamed("photo", SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle));
    EXPECT_EQ(title->size().height, 34);
    ui::TraitCollection biggest;
    biggest.preferredContentSizeCategory = ui::ContentSizeCategory::accessibilityExtraExtraExtraLarge;
    {
        ui::ScopedTraitCollection scope(biggest);
        EXPECT_EQ(
            Image::systemNamed("photo", SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle))->size().height,
            60);
    }
    for (const char* name : {"circle", "checklist", "info.circle"}) {
        auto inkAt = [&](ui::FontWeight weight) {
            return inkedPixels(*Image::systemNamed(name, SymbolConfiguration::withPointSize(20, weight)));
        };
        EXPECT_LT(inkAt(ui::FontWeight::ultraLight), inkAt(ui::FontWeight::regular)) << name;
        EXPECT_LT(inkAt(ui::FontWeight::regular), inkAt(ui::FontWeight::bold)) << name;
        EXPECT_LT(inkAt(ui::FontWeight::bold), inkAt(ui::FontWeight::black)) << name;
    }
    auto fromFont = SymbolConfiguration::withFont(ui::Font::preferredFont(ui::TextStyle::body), ui::SymbolScale::large);
    EXPECT_EQ(fromFont.pointSize, 17);
}
