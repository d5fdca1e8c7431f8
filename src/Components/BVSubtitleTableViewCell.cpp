/*
 * Fills a subtitle-style row from view data, and draws and caches the placeholder for rows whose
 * picture is not there yet. setViewData stores the data and hands it to configure, which sets the
 * texts, the image, the accessory and the line limits. Colours and fonts come separately through
 * configureStyle, first run by the constructor with the current theme. Image changes end in a
 * layout request, because layoutSubviews insets pictures but not symbols.
 */
#include "Components/BVSubtitleTableViewCell.h"

#include "Components/ImageHelpers.h"
#include "Components/StringHelpers.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

#include <algorithm>
#include <cmath>

namespace brivant {

namespace {

ui::Font scaledSystemFont(ui::TextStyle style) {
    return ui::FontMetrics(style).scaledFont(ui::Font::systemFont(ui::Font::preferredFont(style).pointSize()));
}

// An empty string hides the label just as a missing one does.
void showText(ui::Label& label, const std::optional<std::string>& text) {
    label.setText(text ? std::optional(qv_rowText(*text)) : std::nullopt);
    label.setHidden(!text || text->empty());
}

} // namespace

BVSubtitleTableViewCell::BVSubtitleTableViewCell(ui::TableViewCellStyle, std::string reuseIdentifier)
    : Subclass(ui::TableViewCellStyle::subtitle, std::move(reuseIdentifier)) {
    const auto theme = Theme::current();
    // A virtual call made during construction runs this class's version, so a subclass that
    // overrides configureStyle has to apply its own style itself.
    configureStyle(theme->primaryBackgroundColor(), scaledSystemFont(ui::TextStyle::headline),
                   theme->primaryTextColor(), scaledSystemFont(ui::TextStyle::subheadline),
                   theme->secondaryTextColor());
    auto height = contentView()->heightAnchor().constraintEqualToConstant(44);
    // At this near-lowest priority the 44-point height gives way to the height the row's content
    // asks for.
    height->setPriority(ui::LayoutPriority(1));
    height->setActive(true);
}

void BVSubtitleTableViewCell::setViewData(std::optional<ViewData> viewData) {
    // Stored before configure runs, so an override that reads viewData() sees the new row.
    viewData_ = std::move(viewData);
    if (viewData_) {
        configure(*viewData_);
    }
}

void BVSubtitleTableViewCell::configure(const ViewData& viewData) {
    showText(*textLabel(), viewData.title);
    showText(*detailTextLabel(), viewData.subtitle);
    updateImage(viewData.image);
    setAccessoryType(viewData.isDisclosureIndictorHidden ? ui::TableViewCellAccessoryType::none
                                                         : ui::TableViewCellAccessoryType::disclosureIndicator);
    // While an image is awaited each text is held to one line; otherwise zero lifts the limit and
    // long texts wrap.
    const int lines = viewData.willLoadImage ? 1 : 0;
    textLabel()->setNumberOfLines(lines);
    detailTextLabel()->setNumberOfLines(lines);
}

// The slot's side is rounded up to a whole point: line heights of 20.5 and 18 give 40.5 with the
// gap of 2, hence 41.
void BVSubtitleTableViewCell::configureStyle(const ui::Color& backgroundColor, const ui::Font& titleFont,
                                             const ui::Color& titleTextColor, const ui::Font& subtitleFont,
                                             const ui::Color& subtitleTextColor) {
    setBackgroundColor(backgroundColor);
    contentView()->setBackgroundColor(backgroundColor);
    textLabel()->setFont(titleFont);
    textLabel()->setTextColor(titleTextColor);
    detailTextLabel()->setFont(subtitleFont);
    detailTextLabel()->setTextColor(subtitleTextColor);
    // A picture as tall as the title and one line of detail; symbols and placeholders take the same slot, so that
    // the texts of every row start at one x.
    setImageSlotSide(std::ceil(titleFont.lineHeight() + 2 + subtitleFont.lineHeight()));
}

void BVSubtitleTableViewCell::updateImage(const std::shared_ptr<ui::Image>& image) {
    // The placeholder's background is the placeholder's: a reused cell's symbol or picture shows without it.
    imageView()->setBackgroundColor(std::nullopt);
    if (!image) {
        imageView()->setImage(nullptr);
        return;
    }
    if (image->isSymbolImage()) {
        imageView()->setImage(image);
    } else {
        // The shorter side sets the crop, so a 300 by 200 photo becomes a 200 by 200 square before
        // it is scaled.
        const auto size = image->size();
        imageView()->setImage(scaledAndCroppedToSquare(image, std::min(size.width, size.height)));
    }
    setNeedsLayout();
}

void BVSubtitleTableViewCell::updatePlaceholderImage(const Theme& theme) {
    imageView()->setImage(placeholderImage());
    imageView()->setBackgroundColor(theme.imagePlaceholderBackgroundColor());
    setNeedsLayout();
}

const std::shared_ptr<ui::Image>& BVSubtitleTableViewCell::placeholderImage() {
    // The outer optional tells "not tried yet" from "tried without a symbol": a null result is
    // stored too, so drawing is attempted once per cell.
    if (!placeholderImage_) {
        auto symbol = largeTitleSymbol("photo");
        std::shared_ptr<ui::Image> placeholder;
        if (symbol) {
            placeholder = ui::GraphicsImageRenderer({100, 100}).image([&](ui::GraphicsContext& context) {
                // The mask is laid out bottom-up: flip so the symbol stands upright.
                context.translateBy(0, 100);
                context.scaleBy(1, -1);
                context.setBlendMode(ui::BlendMode::normal);
                const auto size = symbol->size();
                // Centres the symbol on the 100 by 100 canvas: one of 40 by 30 starts at (30, 35).
                const ui::Rect rect(50 - size.width / 2, 50 - size.height / 2, size.width, size.height);
                context.saveGState();
                // The symbol serves only as a mask, so the grey fill takes its shape; restoring
                // the state afterwards removes the clip.
                context.clipToMask(rect, *symbol);
                context.setFillColor(ui::Color::systemGray2());
                context.fill(rect);
                context.restoreGState();
            });
        }
        placeholderImage_ = placeholder;
    }
    return *placeholderImage_;
}

void BVSubtitleTableViewCell::layoutSubviews() {
    // The base layout has to come first, since the inset starts from the frame it leaves: a
    // 40-point-wide picture at x 16 becomes 36 wide at x 18. The clamp at zero keeps a frame
    // narrower than 4 points from getting a negative size.
    TableViewCell::layoutSubviews();
    const auto& imageView = this->imageView();
    if (const auto& image = imageView->image(); image && !image->isSymbolImage()) {
        auto frame = imageView->frame();
        imageView->setFrame(ui::Rect(frame.origin.x + 2, frame.origin.y + 2, std::max(0.0, frame.width() - 4),
                                     std::max(0.0, frame.height() - 4)));
    }
}

} // namespace brivant
