#include "support/SourceTree.h"
#include "ui/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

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

bool looksLikeSymbolName(std::string_view text) {
    return !text.empty() && std::islower(static_cast<unsigned char>(text.front())) &&
           std::ranges::all_of(text, [](char c) {
               return std::islower(static_cast<unsigned char>(c)) || c == '.' ||
                      std::isdigit(static_cast<unsigned char>(c));
           });
}

// The contents of the string literals in a piece of source.
std::vector<std::string_view> literals(std::string_view text) {
    std::vector<std::string_view> out;
    for (auto open = text.find('"'); open != std::string_view::npos;) {
        auto close = text.find('"', open + 1);
        if (close == std::string_view::npos) {
            break;
        }
        out.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('"', close + 1);
    }
    return out;
}

// Every symbol name the framework, its bundle and the example app ask for: the names in a statement that hands a
// name to systemNamed or to a helper that does (a symbol maker, an error line, a sort action), and every
// "sfSymbolName" of a definition.
std::set<std::string> usedSymbolNames() {
    std::set<std::string> names;
    for (const char* folder : {"src", "resources", "examples"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::sourcePath(folder))) {
            auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".json")) {
                continue;
            }
            const std::string text = fileText(entry.path());
            if (extension == ".json") {
                auto parts = literals(text);
                for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
                    if (parts[i] == "sfSymbolName") {
                        names.emplace(parts[i + 1]);
                    }
                }
                continue;
            }
            for (std::string_view rest = text; !rest.empty();) {
                auto end = std::min(rest.find(';'), rest.size());
                std::string_view statement = rest.substr(0, end);
                rest.remove_prefix(std::min(end + 1, rest.size()));
                if (std::ranges::none_of(std::array{"systemNamed(", "Symbol(", "PLQErrorLineText(", "sortAction("},
                                         [&](const char* carrier) { return statement.contains(carrier); })) {
                    continue;
                }
                for (auto literal : literals(statement)) {
                    if (looksLikeSymbolName(literal)) {
                        names.emplace(literal);
                    }
                }
            }
        }
    }
    return names;
}

} // namespace

TEST(SymbolImages, EveryNameTheFrameworkAndTheExampleAppUseDrawsASymbol) {
    auto used = usedSymbolNames();
    for (const char* named :
         {"checklist", "doc.text", "doc.plaintext", "exclamationmark.triangle", "person.badge.key", "chevron.left",
          "photo.on.rectangle", "exclamationmark.circle", "arrow.down", "arrow.left.arrow.right", "water.waves"}) {
        EXPECT_TRUE(used.contains(named)) << named << " is no longer found where the names are looked for";
    }
    // The gallery names one symbol the catalogue lacks on purpose, to show a row without it.
    EXPECT_TRUE(used.erase("no.such.symbol"));
    EXPECT_EQ(Image::systemNamed("no.such.symbol"), nullptr);
    for (const std::string& name : used) {
        EXPECT_NE(Image::systemNamed(name), nullptr) << name;
    }
}

TEST(SymbolImages, TheCatalogueHoldsTheCommonNamesOfEveryKind) {
    const auto& names = Image::systemSymbolNames();
    EXPECT_GE(names.size(), 600u);
    for (const char* name : {"tree", "ant", "basket", "wrench.and.screwdriver", "exclamationmark.shield", "person.3",
                             "hammer", "bus", "cloud.rain", "pills", "cart", "bubble.left", "music.note",
                             "laptopcomputer", "arrow.uturn.left", "hexagon", "nosign"}) {
        EXPECT_TRUE(std::ranges::binary_search(names, name)) << name;
    }
}

// Every name, and every variant composed from it, is a shape of the asked height: its font is installed and has
// the glyph (a glyph that fontconfig took from another font would draw nothing).
TEST(SymbolImages, EveryNameAndItsVariantsDrawAShapeAtTheAskedPointSize) {
    auto expectShape = [](const std::string& name, double pointSize) {
        auto image = Image::systemNamed(name, SymbolConfiguration::withPointSize(pointSize));
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isSymbolImage());
        EXPECT_EQ(image->size().height, pointSize) << name;
        EXPECT_GT(image->size().width, 0) << name;
        int inked = inkedPixels(*image);
        int total = image->bitmap().width() * image->bitmap().height();
        EXPECT_GT(inked, total / 20) << name << " at " << pointSize;
        EXPECT_LT(inked, total) << name; // a shape, not a filled box
    };
    int markedNames = 0;
    for (const std::string& name : Image::systemSymbolNames()) {
        for (double pointSize : {12.0, 30.0}) {
            expectShape(name, pointSize);
        }
        for (const char* variant : {".fill", ".slash", ".slash.fill"}) {
            expectShape(name + variant, 20);
        }
        // A glyph with a mark in it (a shield with an exclamation mark) takes no further shape around it.
        const bool marked = !Image::systemNamed(name + ".circle");
        markedNames += marked;
        for (const char* variant : {".circle", ".circle.fill", ".square", ".square.fill"}) {
            if (!marked) {
                expectShape(name + variant, 20);
            } else {
                EXPECT_EQ(Image::systemNamed(name + variant), nullptr) << name + variant;
            }
        }
    }
    EXPECT_LT(markedNames, 30);
    // Drawn in black, so that tinting decides the colour.
    auto filled = Image::systemNamed("circle.fill", SymbolConfiguration::withPointSize(30));
    auto centre = filled->bitmap().pixel(filled->bitmap().width() / 2, filled->bitmap().height() / 2);
    EXPECT_EQ(centre, (ui::Bitmap::Pixel{0, 0, 0, 255}));
}

// The variants read as the base glyph in a shape: drawn in an outlined one, cut out of a solid one, a slash across.
TEST(SymbolImages, VariantsAreComposedFromTheBaseGlyph) {
    const auto config = SymbolConfiguration::withPointSize(40);
    auto draw = [&](const std::string& name) { return Image::systemNamed(name, config); };
    auto centreAlpha = [](const Image& image) {
        return image.bitmap().pixel(image.bitmap().width() / 2, image.bitmap().height() / 2).alpha;
    };
    // A solid form where the font has one; the glyph itself where it has none.
    EXPECT_GT(inkedPixels(*draw("star.fill")), inkedPixels(*draw("star")));
    EXPECT_EQ(draw("tree.fill"), draw("tree"));
    for (const char* base : {"tree", "bus", "ant", "arrow.uturn.left"}) {
        SCOPED_TRACE(base);
        const std::string name = base;
        // Same outline as the plain shape, with the glyph inside it, or cut out of the solid shape.
        EXPECT_EQ(draw(name + ".circle")->size(), draw("circle")->size());
        EXPECT_GT(inkedPixels(*draw(name + ".circle")), inkedPixels(*draw("circle")));
        EXPECT_LT(inkedPixels(*draw(name + ".circle.fill")), inkedPixels(*draw("circle.fill")));
        EXPECT_GT(inkedPixels(*draw(name + ".square")), inkedPixels(*draw("square")));
        EXPECT_LT(inkedPixels(*draw(name + ".square.fill")), inkedPixels(*draw("square.fill")));
        EXPECT_NE(inkedPixels(*draw(name + ".slash")), inkedPixels(*draw(name)));
    }
    // A mark is cut out of a solid shape and drawn on an outlined one.
    EXPECT_GT(centreAlpha(*draw("seal")), 0);
    EXPECT_EQ(centreAlpha(*draw("checkmark.seal")), 0);
    EXPECT_EQ(centreAlpha(*draw("shield")), 0);
    EXPECT_GT(inkedPixels(*draw("exclamationmark.shield")), inkedPixels(*draw("shield")));
    EXPECT_GT(centreAlpha(*draw("exclamationmark.bubble")), 0);
    EXPECT_EQ(centreAlpha(*draw("exclamationmark.bubble.fill")), 0);
    // The slash runs from the top left to the bottom right, over the glyph: across the hole of a ring.
    auto slashed = draw("circle.slash");
    const auto& bitmap = slashed->bitmap();
    EXPECT_EQ(draw("circle")->bitmap().pixel(bitmap.width() / 2, bitmap.height() / 2).alpha, 0);
    EXPECT_GT(bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2).alpha, 0);
}

TEST(SymbolImages, ANameTheCatalogueLacksGivesNone) {
    for (const char* name :
         {"no.such.symbol", "water.tower.fill.badge", "", "Checklist", "checklist ", ".fill", "fill", "tree.fill.fill",
          "tree.circle.circle", "tree.fill.circle", "tree.outline", "basket.", "exclamationmark.shield.circle"}) {
        EXPECT_EQ(Image::systemNamed(name), nullptr) << '"' << name << '"';
    }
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

TEST(SymbolImages, AskedAgainTheSameSymbolIsTheSameImageAtEachDisplayScale) {
    auto config = SymbolConfiguration::withPointSize(20, ui::FontWeight::semibold);
    auto first = Image::systemNamed("checkmark.circle", config);
    EXPECT_EQ(Image::systemNamed("checkmark.circle", config), first);
    EXPECT_NE(Image::systemNamed("checkmark.circle", SymbolConfiguration::withPointSize(20)), first);
    ui::TraitCollection sharper;
    sharper.displayScale = first->scale() + 1;
    ui::ScopedTraitCollection scope(sharper);
    auto sharp = Image::systemNamed("checkmark.circle", config);
    EXPECT_EQ(sharp->scale(), sharper.displayScale);
    EXPECT_EQ(sharp->size().height, first->size().height);
    EXPECT_NEAR(sharp->size().width, first->size().width, 1 / first->scale()); // whole pixels at each scale
}
