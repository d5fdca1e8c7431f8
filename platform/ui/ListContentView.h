#pragma once

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/StackView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// What a list row shows: an image before a text and a secondary text, with their looks.
struct ListContentConfiguration {
    std::shared_ptr<Image> image;
    std::optional<Color> imageTintColor;
    std::optional<std::string> text;
    Font textFont = Font::preferredFont(TextStyle::body);
    Color textColor = Color::label();
    std::optional<std::string> secondaryText;
    Font secondaryTextFont = Font::preferredFont(TextStyle::subheadline);
    Color secondaryTextColor = Color::secondaryLabel();

    static ListContentConfiguration cell() { return {}; }
    static ListContentConfiguration subtitleCell() { return {}; }
    static ListContentConfiguration valueCell() {
        ListContentConfiguration configuration;
        configuration.secondaryTextFont = Font::preferredFont(TextStyle::body);
        return configuration;
    }
    static ListContentConfiguration sidebarCell() { return {}; }
};

// The standard content of a row: an image view, a text label and a secondary label below it or at the trailing
// edge, filling a content view's margins and at least a standard row high. Empty parts take no space.
class ListContentView : public fnd::Subclass<ListContentView, View> {
public:
    static void describe(fnd::ClassBuilder<ListContentView>& builder) { builder.name("ListContentView"); }
    enum class SecondaryPlacement { none, below, trailing };
    static constexpr double minimumHeight = 44;

    explicit ListContentView(SecondaryPlacement placement = SecondaryPlacement::below);
    // Makes one in the content view, pinned to its margins.
    static std::shared_ptr<ListContentView> install(View& contentView, SecondaryPlacement placement);

    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    // None without a secondary placement.
    const std::shared_ptr<Label>& secondaryTextLabel() const { return secondaryTextLabel_; }

    void apply(const ListContentConfiguration& configuration);
    // Hides the parts with nothing to show.
    void hideEmptyParts();
    // Places the parts from the solved layout at once, inside the current layout pass.
    void placePartsNow();
    // Called when a layout pass places the parts again on its own, not from placePartsNow: an owner that adjusts
    // the parts after placing them lays out again, or its adjustments would be lost.
    void setPartsPlacedElsewhereHandler(std::function<void(ListContentView&)> handler) {
        placedElsewhere_ = std::move(handler);
    }
    void layoutSubviews() override;

    // The width a symbol image's slot keeps at least, for a text in the font: symbols of different widths then
    // leave their texts starting at one x, each centred in its slot.
    static double standardSymbolSlotWidth(const Font& textFont);
    // The side of the square every image of the row takes: a picture fills it, cut to the square, a symbol sits in
    // its middle. By default the standard symbol slot width of the text's font.
    double imageSlotSide() const;
    void setImageSlotSide(std::optional<double> side);

private:
    class PartsStack;
    class ImageSlot;
    void partsPlaced();
    void squareThePicture();

    std::shared_ptr<StackView> stack_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> secondaryTextLabel_;
    std::optional<double> imageSlotSide_;
    std::function<void(ListContentView&)> placedElsewhere_;
    bool placing_ = false;
};

} // namespace ui
