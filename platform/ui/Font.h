#pragma once

#include "ui/TraitCollection.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class TextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption1,
    caption2,
};

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

struct FontTraits {
    bool bold = false;
    bool tightLeading = false;
    bool looseLeading = false;

    bool operator==(const FontTraits&) const = default;
};

// One font feature setting: a feature type and one of its selectors.
struct FontFeature {
    int type = 0;
    int selector = 0;

    bool operator==(const FontFeature&) const = default;
};

// The published Dynamic Type point size of a text style at a text size.
double preferredPointSize(TextStyle style, ContentSizeCategory category);

// Describes a font: family, size, weight, symbolic traits, feature settings and the text style it came from.
class FontDescriptor {
public:
    FontDescriptor() = default;
    FontDescriptor(std::string family, double pointSize, FontWeight weight = FontWeight::regular);

    // The descriptor of a text style at the text size of the traits.
    static FontDescriptor preferred(TextStyle style, const TraitCollection& traits = TraitCollection::current());

    const std::string& family() const { return family_; }
    double pointSize() const { return pointSize_; }
    FontWeight weight() const { return weight_; }
    const FontTraits& symbolicTraits() const { return traits_; }
    const std::vector<FontFeature>& featureSettings() const { return features_; }
    const std::optional<TextStyle>& textStyle() const { return textStyle_; }

    // The traits replace the descriptor's own, as the platform's do.
    FontDescriptor withSymbolicTraits(FontTraits traits) const;
    FontDescriptor withFeatureSettings(std::vector<FontFeature> features) const;
    FontDescriptor withSize(double pointSize) const;

    bool operator==(const FontDescriptor&) const = default;

private:
    std::string family_;
    double pointSize_ = 0;
    FontWeight weight_ = FontWeight::regular;
    FontTraits traits_;
    std::vector<FontFeature> features_;
    std::optional<TextStyle> textStyle_;
};

// A font and its metrics, measured with pango on the pinned font families (DejaVu), so that text measures the same
// on every machine. Weights below semibold use the regular face, the others the bold face.
class Font {
public:
    static constexpr const char* systemFamily = "DejaVu Sans";
    // The size of the standard controls' text.
    static constexpr double systemFontSize = 14;

    static Font systemFont(double pointSize, FontWeight weight = FontWeight::regular);
    static Font boldSystemFont(double pointSize);
    // A font by name ("Helvetica", "Courier-Bold", a pinned family); none for a name we do not carry.
    static std::optional<Font> named(const std::string& name, double pointSize);
    static Font preferredFont(TextStyle style, const TraitCollection& traits = TraitCollection::current());
    // A point size of 0 keeps the descriptor's own.
    static Font fromDescriptor(const FontDescriptor& descriptor, double pointSize);

    const FontDescriptor& descriptor() const { return descriptor_; }
    const std::string& familyName() const { return descriptor_.family(); }
    double pointSize() const { return descriptor_.pointSize(); }
    FontWeight weight() const { return descriptor_.weight(); }
    bool isBold() const;
    Font withSize(double pointSize) const;

    double ascender() const;
    // Below the baseline, so negative.
    double descender() const;
    // The gap between lines: the face's own, less or more for tight or loose leading.
    double leading() const;
    double lineHeight() const { return ascender() - descender() + leading(); }
    // The family pango actually loads for this font.
    std::string resolvedFamily() const;

    bool operator==(const Font&) const = default;

private:
    explicit Font(FontDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    FontDescriptor descriptor_;
};

// Scales fonts and values of one text style with the user's text size.
class FontMetrics {
public:
    explicit FontMetrics(TextStyle style) : style_(style) {}
    static FontMetrics defaultMetrics() { return FontMetrics(TextStyle::body); }

    // The font at its size times the style's size at the traits' text size over its size at the default text size.
    Font scaledFont(const Font& font, const TraitCollection& traits = TraitCollection::current()) const;
    double scaledValue(double value, const TraitCollection& traits = TraitCollection::current()) const;

private:
    TextStyle style_;
};

} // namespace ui
