/*
 * Builds small attributed strings, edits them and checks how their text divides into runs, where
 * one run is a stretch with equal attributes. Inserting, appending and adding attributes can split
 * or merge runs, so the tests count runs after an edit and then read their locations and lengths.
 * The last test passes a string through text measurement to see what kerning does to its width.
 */
#include "ui/AttributedString.h"
#include "ui/Image.h"
#include "ui/TextMeasurement.h"

#include <gtest/gtest.h>

using ui::AttributedString;
using ui::Font;
using ui::measureText;
using ui::Color;
using ui::TextAttributes;

namespace {

TextAttributes colour(Color c) {
    TextAttributes a;
    a.foregroundColor = c;
    return a;
}

} // namespace

TEST(AttributedString, InsertAppendAndRuns) {
    AttributedString text("Hello world", colour(Color::black()));
    text.append(AttributedString("!", colour(Color::black())));
    ASSERT_EQ(text.runs().size(), 1u); // equal neighbours become one run
    auto icon = ui::Image::systemNamed("exclamationmark.circle");
    text.insert(AttributedString::withAttachment({icon, {}}), 0);
    // The attachment character takes three positions, so index 3 is just behind it. The plain
    // space then fills position 3 and the 12 black characters of "Hello world!" start at 4, which
    // is why index 5 below reads black.
    text.insert(AttributedString(" "), 3);
    EXPECT_EQ(text.string(), std::string(AttributedString::attachmentCharacter) + " Hello world!");
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[0].attributes.attachment->image, icon);
    EXPECT_EQ(text.runs()[1].location, 3u);
    EXPECT_FALSE(text.runs()[1].attributes.foregroundColor);
    EXPECT_EQ(text.runs()[2].length, 12u);
    EXPECT_EQ(text.attributesAt(5).foregroundColor, Color::black());
    // A position beyond the end gives empty attributes instead of failing.
    EXPECT_EQ(text.attributesAt(100), TextAttributes{});
    // Two attachments side by side stay two runs.
    AttributedString two = AttributedString::withAttachment({icon, {}});
    // The argument is the string being changed, so append has to cope with its source growing.
    two.append(two);
    EXPECT_EQ(two.runs().size(), 2u);
}

TEST(AttributedString, AddAttributesKeepsTheOthers) {
    AttributedString text("abcdef", colour(Color::systemRed()));
    ui::TextAttributes styled;
    styled.paragraphStyle = ui::ParagraphStyle{.hyphenationFactor = 0.5};
    text.addAttributes(styled, 2, 2);
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[1].location, 2u);
    EXPECT_EQ(text.runs()[1].length, 2u);
    EXPECT_EQ(text.runs()[1].attributes.paragraphStyle->hyphenationFactor, 0.5);
    EXPECT_EQ(text.runs()[1].attributes.foregroundColor, Color::systemRed());
    // Every character now has the same colour and paragraph style, so the three runs merge again.
    text.addAttributes(styled, 0, 1000); // clamped to the text
    EXPECT_EQ(text.runs().size(), 1u);
}

TEST(AttributedString, KerningWidensTheKernedCharactersOnly) {
    TextAttributes plain;
    plain.font = Font::systemFont(20);
    AttributedString text("abcd", plain);
    double width = measureText(text).size.width;
    TextAttributes kerned;
    kerned.kern = 10;
    AttributedString spaced = text;
    spaced.addAttributes(kerned, 0, 3);
    // Spacing goes between characters: two full gaps inside the kerned run, at most a third at its end.
    double spacedWidth = measureText(spaced).size.width;
    // Two gaps of 10 give at least 20 more, a third gives 30, and half a point is left for
    // rounding.
    EXPECT_GE(spacedWidth, width + 20 - 0.5);
    EXPECT_LE(spacedWidth, width + 30 + 0.5);
    EXPECT_EQ(spaced.attributesAt(1).font, plain.font) << "kerning keeps the other attributes";
    EXPECT_FALSE(spaced.attributesAt(3).kern);
}
