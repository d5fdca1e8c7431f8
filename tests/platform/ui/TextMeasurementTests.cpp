/*
 * Checks text measurement against the font's own metrics and against other measurements, so few
 * expected sizes are fixed numbers. Plain and attributed texts are measured for line count, size
 * and baselines under different widths and line limits, including a text of megabytes. The drawing
 * tests then render text into a bitmap and read single pixels, using the measured baseline and
 * width to find where an attachment must lie.
 */
#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/Image.h"
#include "ui/TextMeasurement.h"

#include <gtest/gtest.h>

using ui::AttributedString;
using ui::Font;
using ui::measureText;

namespace {

// Long enough to need more than three lines at a width of 120 with the 17 point font, yet to fit
// on one line at 2000.
const std::string paragraph = "The quick brown fox jumps over the lazy dog, and then it runs far away into the woods.";

} // namespace

TEST(TextMeasurement, OneLineIsTheFontsLineHeight) {
    Font body = Font::systemFont(17);
    auto metrics = measureText("Hello", body);
    EXPECT_EQ(metrics.lineCount, 1);
    EXPECT_NEAR(metrics.size.height, body.lineHeight(), 1e-6);
    EXPECT_NEAR(metrics.firstBaseline, body.ascender(), 1e-6);
    EXPECT_EQ(metrics.firstBaseline, metrics.lastBaseline);
    EXPECT_GT(metrics.size.width, 0);
    // No hinting: the same text at twice the size is exactly twice as wide.
    EXPECT_NEAR(measureText("Hello", body.withSize(34)).size.width, 2 * metrics.size.width,
                0.01); // pango units are 1/1024
    // An empty text has no size at all, not the height of one empty line.
    EXPECT_EQ(measureText("", body).size, (ui::Size{}));
}

TEST(TextMeasurement, WrappingIsMonotonicInWidthAndStable) {
    Font body = Font::systemFont(17);
    // Start values above any real result, so the first width passes and each later one is compared
    // with its narrower neighbour.
    double previousHeight = 1e9;
    int previousLines = 1000;
    for (double width : {40.0, 80.0, 120.0, 200.0, 320.0, 640.0, 2000.0}) {
        auto metrics = measureText(paragraph, body, width);
        EXPECT_LE(metrics.size.height, previousHeight) << width;
        EXPECT_LE(metrics.lineCount, previousLines) << width;
        EXPECT_LE(metrics.size.width, width) << width;
        previousHeight = metrics.size.height;
        previousLines = metrics.lineCount;
        // Measuring again with the same arguments must give exactly the same size, hence no
        // tolerance.
        auto again = measureText(paragraph, body, width);
        EXPECT_EQ(again.size, metrics.size);
    }
    // Holds the count from the last and widest pass, 2000.
    EXPECT_EQ(previousLines, 1);
    auto wrapped = measureText(paragraph, body, 120);
    EXPECT_GT(wrapped.lineCount, 3);
    EXPECT_NEAR(wrapped.size.height, wrapped.lineCount * body.lineHeight(), 1e-6);
    // The baselines of the first and last line are one line height apart per step, so n lines give
    // n - 1 steps.
    EXPECT_NEAR(wrapped.lastBaseline - wrapped.firstBaseline, (wrapped.lineCount - 1) * body.lineHeight(), 1e-6);
}

TEST(TextMeasurement, LineLimitsAndLineBreaks) {
    Font body = Font::systemFont(17);
    auto limited = measureText(paragraph, body, 120, 2);
    EXPECT_EQ(limited.lineCount, 2);
    EXPECT_NEAR(limited.size.height, 2 * body.lineHeight(), 1e-6);
    // No width is given, so only the newlines break the text.
    auto lines = measureText("one\ntwo\nthree", body);
    EXPECT_EQ(lines.lineCount, 3);
    EXPECT_EQ(measureText("one\ntwo\nthree", body, 0, 1).lineCount, 1);
}

// A label of a few lines over a text of megabytes costs what its lines cost: they measure as they do over the text's
// first pages, and the whole is never laid out (which takes minutes and gigabytes).
TEST(TextMeasurement, ALineLimitLaysOutOnlyTheLinesItShows) {
    Font body = Font::systemFont(17);
    std::string prose;
    // Each pass adds 87 bytes, the paragraph and a space, so the loop ends shortly after ten
    // million bytes, without a newline anywhere.
    while (prose.size() < 10'000'000) {
        prose += paragraph + " ";
    }
    const std::string pages = prose.substr(0, 64 * 1024);
    // The last pair has no wrapping width. The only line would then be the whole text, so equal
    // sizes require that the measured width, too, stops with the first pages.
    for (auto [width, lines] : {std::pair{200.0, 2}, std::pair{320.0, 5}, std::pair{0.0, 1}}) {
        auto shown = measureText(prose, body, width, lines);
        auto expected = measureText(pages, body, width, lines);
        EXPECT_EQ(shown.lineCount, lines) << width;
        // Compared exactly: the lines shown are the same in both texts, so nothing may differ even
        // by rounding.
        EXPECT_EQ(shown.size, expected.size) << width;
        EXPECT_EQ(shown.lastBaseline, expected.lastBaseline) << width;
    }
    // Cut between characters, never inside one: a text of two-byte letters measures as its first pages do.
    std::string accents;
    while (accents.size() < 1'000'000) {
        // Six bytes per pass, as each accented letter takes two in UTF-8. A cut at a fixed byte
        // count can fall inside such a letter, which the ASCII prose above could never show.
        accents += "\u00e9t\u00e9 ";
    }
    auto accented = measureText(accents, body, 0, 1);
    EXPECT_EQ(accented.size, measureText(accents.substr(0, 64 * 1024), body, 0, 1).size);
}

TEST(TextMeasurement, AttributedRunsFontsParagraphsAndAttachments) {
    Font small = Font::systemFont(12);
    Font big = Font::boldSystemFont(30);
    ui::TextAttributes smallRun;
    smallRun.font = small;
    ui::TextAttributes bigRun;
    bigRun.font = big;
    AttributedString mixed("small ", smallRun);
    mixed.append(AttributedString("BIG", bigRun));
    auto mixedMetrics = measureText(mixed);
    EXPECT_NEAR(mixedMetrics.firstBaseline, big.ascender(), 1e-6); // the tallest run sets the line
    // One point of slack for rounding, as the runs are measured separately and then together.
    EXPECT_GT(mixedMetrics.size.width,
              measureText("small ", small).size.width + measureText("BIG", big).size.width - 1);

    ui::TextAttributes spaced;
    spaced.font = small;
    spaced.paragraphStyle = ui::ParagraphStyle{.paragraphSpacingBefore = 10};
    auto twoParagraphs = measureText(AttributedString("first\nsecond", spaced));
    // The spacing counts once, between the two paragraphs; were it also added above the first, the
    // height would grow by 20.
    EXPECT_NEAR(twoParagraphs.size.height, 2 * small.lineHeight() + 10, 1e-6);

    // An attachment taller than the text raises the line.
    auto icon = ui::Image::systemNamed("exclamationmark.circle", ui::SymbolConfiguration::withPointSize(40));
    AttributedString withIcon = AttributedString::withAttachment({icon, {}});
    withIcon.append(AttributedString(" Required", smallRun));
    auto iconMetrics = measureText(withIcon);
    EXPECT_NEAR(iconMetrics.firstBaseline, 40, 1e-6);
    EXPECT_GT(iconMetrics.size.width, icon->size().width);
}

TEST(TextMeasurement, HyphenationAddsAHyphenWhereAWordBreaks) {
    Font body = Font::systemFont(17);
    // One word without spaces, too wide for 60 points, so it has to break inside.
    std::string word = "Incomprehensibilities";
    ui::TextAttributes plain;
    plain.font = body;
    // Copied from the plain attributes, so the hyphenation factor is the only difference between
    // the two measurements.
    ui::TextAttributes hyphenated = plain;
    hyphenated.paragraphStyle = ui::ParagraphStyle{.hyphenationFactor = 0.5};
    auto withoutHyphen = measureText(AttributedString(word, plain), 60);
    auto withHyphen = measureText(AttributedString(word, hyphenated), 60);
    EXPECT_GT(withoutHyphen.lineCount, 1);
    // The hyphens take room on their lines, so the count may grow but not shrink; the size has to
    // differ in any case.
    EXPECT_GE(withHyphen.lineCount, withoutHyphen.lineCount);
    EXPECT_NE(withHyphen.size, withoutHyphen.size);
}

// Texts measured one after the other that differ in one thing that moves glyphs each get their own metrics (earlier
// measurements are kept), and a colour alone changes nothing.
TEST(TextMeasurement, EachLayoutDifferenceIsMeasuredAfresh) {
    Font body = Font::systemFont(17);
    ui::TextAttributes plain;
    plain.font = body;
    // Changes a fresh copy of the plain attributes each time, so a case differs from the plain
    // text only in what its lambda sets.
    auto with = [&](auto change) {
        ui::TextAttributes attributes = plain;
        change(attributes);
        return AttributedString(paragraph, attributes);
    };
    auto icon = ui::Image::systemNamed("checkmark", ui::SymbolConfiguration::withPointSize(20));
    auto attached = [&](ui::Rect bounds) {
        AttributedString text = AttributedString::withAttachment({icon, bounds});
        text.append(AttributedString(" Checked", plain));
        return text;
    };
    // Two texts, each with its own width and line limit, so a case can vary the text or only the
    // arguments. The width and line limit cases use equal texts and would fail if a kept result
    // were found by text alone.
    struct Pair {
        const char* what;
        AttributedString first, second;
        double width;
        int lines;
        double secondWidth;
        int secondLines;
    };
    const Pair differing[] = {
        {"font", AttributedString(paragraph, plain), with([&](auto& a) { a.font = body.withSize(19); }), 200, 0, 200,
         0},
        {"bold", AttributedString(paragraph, plain), with([&](auto& a) { a.font = Font::boldSystemFont(17); }), 0, 0, 0,
         0},
        {"kern", AttributedString(paragraph, plain), with([](auto& a) { a.kern = 2; }), 0, 0, 0, 0},
        {"width", AttributedString(paragraph, plain), AttributedString(paragraph, plain), 200, 0, 120, 0},
        {"line limit", AttributedString(paragraph, plain), AttributedString(paragraph, plain), 120, 0, 120, 2},
        {"attachment bounds", attached({}), attached({0, -4, 30, 30}), 0, 0, 0, 0},
    };
    for (const Pair& pair : differing) {
        auto first = measureText(pair.first, pair.width, pair.lines);
        auto second = measureText(pair.second, pair.secondWidth, pair.secondLines);
        EXPECT_NE(first.size, second.size) << pair.what;
        // Measured once more after the second text, to show that the second result has not taken
        // the place of the first.
        EXPECT_EQ(measureText(pair.first, pair.width, pair.lines).size, first.size) << pair.what << ", again";
    }
    auto spaced = with([](auto& a) { a.paragraphStyle = ui::ParagraphStyle{.paragraphSpacingBefore = 10}; });
    auto lines = AttributedString("first\nsecond", plain);
    // Only the attributes are taken from the spaced text; its paragraph is not measured here.
    auto spacedLines = AttributedString("first\nsecond", spaced.attributesAt(0));
    EXPECT_EQ(measureText(spacedLines).size.height, measureText(lines).size.height + 10);
    auto red = with([](auto& a) { a.foregroundColor = ui::Color::rgba(1, 0, 0); });
    EXPECT_EQ(measureText(red, 200).size, measureText(AttributedString(paragraph, plain), 200).size);
}

namespace {

// Text drawn on white at scale 1, so that a point is a pixel.
std::shared_ptr<ui::Image> drawnOnWhite(const AttributedString& text, ui::Size size) {
    ui::GraphicsImageRendererFormat format;
    format.scale = 1;
    return ui::GraphicsImageRenderer(size, format).image([&](ui::GraphicsContext& context) {
        // The white ground gives each untouched pixel a known colour to compare with.
        context.setFillColor(ui::Color::white());
        context.fill(ui::Rect(0, 0, size.width, size.height));
        ui::drawText(context, text, {0, 0});
    });
}

} // namespace

TEST(TextDrawing, AnAttachmentIsDrawnInItsRoomAndASymbolTakesTheTextsColour) {
    ui::TextAttributes red;
    red.font = Font::systemFont(12);
    red.foregroundColor = ui::Color::rgba(1, 0, 0);
    auto dot = ui::Image::systemNamed("circle.fill", ui::SymbolConfiguration::withPointSize(20));
    // Starts with all bytes at 255 and clears red and green in each group of four, which leaves
    // opaque blue.
    std::vector<std::uint8_t> blue(10 * 10 * 4, 255);
    for (std::size_t i = 0; i < blue.size(); i += 4) {
        blue[i] = blue[i + 1] = 0;
    }
    // The last argument is the length of a row in bytes: 10 pixels of 4 bytes.
    auto square = ui::Image::create(*ui::Bitmap::fromRGBA(10, 10, blue.data(), 40));

    AttributedString line = AttributedString::withAttachment({dot, {}});
    line.append(AttributedString(" Required ", red));
    line.append(AttributedString::withAttachment({square, ui::Rect(0, 0, 10, 10)}));
    ui::TextAttributes colour;
    colour.foregroundColor = red.foregroundColor;
    // Covers the attachments as well as the words. The symbol has to take the red, while the
    // square has to keep its blue.
    line.addAttributes(colour, 0, line.length()); // as a label colours its whole text
    auto image = drawnOnWhite(line, {200, 40});
    auto metrics = measureText(line);
    const auto& pixels = image->bitmap();

    // The symbol's room is the line's start, up to the baseline.
    auto centre = pixels.pixel(int(dot->size().width / 2), int(metrics.firstBaseline - dot->size().height / 2));
    EXPECT_EQ(centre, (ui::Bitmap::Pixel{255, 0, 0, 255})) << "the symbol in the text's red";
    // The square at the end, as it is, its bottom on the baseline.
    auto last = pixels.pixel(int(metrics.size.width - 5), int(metrics.firstBaseline - 5));
    EXPECT_EQ(last, (ui::Bitmap::Pixel{0, 0, 255, 255})) << "the image in its own colours";
    // Two pixels below the baseline must still be white, which shows that the square does not hang
    // lower.
    EXPECT_EQ(pixels.pixel(int(metrics.size.width - 5), int(metrics.firstBaseline + 2)),
              (ui::Bitmap::Pixel{255, 255, 255, 255}));
}

TEST(TextDrawing, ACharacterTheSystemFontLacksIsDrawnByTheFallbackFont) {
    // The bullet of bullet items: a round spot, not the box of a missing glyph.
    ui::TextAttributes black;
    black.font = Font::systemFont(40);
    auto image = drawnOnWhite(AttributedString("\u2981", black), {80, 60});
    const auto& pixels = image->bitmap();
    // The box starts inside out, so the first dark pixel sets all four sides. Without one, the
    // width would come out as -1 - 80 + 1 = -80, so the ink count is asserted before the box is
    // used.
    int minX = 80, minY = 60, maxX = -1, maxY = -1, inked = 0;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 80; ++x) {
            // The text is black on white, so one channel is enough; the threshold counts a blurred
            // edge pixel only when it is more than half dark.
            if (pixels.pixel(x, y).red < 128) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                ++inked;
            }
        }
    }
    ASSERT_GT(inked, 0) << "nothing drawn";
    int width = maxX - minX + 1, height = maxY - minY + 1;
    EXPECT_NEAR(double(width) / height, 1, 0.2) << "as wide as high";
    // A full circle covers about 0.785 of its bounding box, so 0.7 accepts a spot with rough edges
    // while a thin outline stays far below.
    EXPECT_GT(inked, width * height * 0.7) << "a filled spot, not a box around a code";
    // The middle must be dark too, which rules out a ring or an empty frame.
    EXPECT_LT(pixels.pixel((minX + maxX) / 2, (minY + maxY) / 2).red, 128);
}
