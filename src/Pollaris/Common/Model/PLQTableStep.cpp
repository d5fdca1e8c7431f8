/*
 * Supplies a table with one text row per item and lays out each cell with an optional circle, icon
 * or number in front. The cell class is registered under the same identifier that is handed out
 * for every row, and configureCell then rebuilds the content of whichever cell it is given. The
 * bullet type decides the marker: bulletImageForRow returns an image or nothing, and configureCell
 * falls back to a number or to plain text. Copying and hashing add to the base step's work for the
 * arrays and the bullet type.
 */
#include "Pollaris/Common/Model/PLQTableStep.h"

#include "Pollaris/Common/Model/PLQArrayCopyObjects.h"
#include "ui/BezierPath.h"
#include "ui/Color.h"
#include "ui/GraphicsContext.h"
#include "ui/GraphicsImageRenderer.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/Screen.h"

#include <fmt/format.h>

namespace pollaris {

using fnd::Prop;

void PLQTableStep::describe(fnd::ClassBuilder<PLQTableStep>& c) {
    blankFactory(c);
    // Copies copy the arrays element by element (copy()); a set bullet type hashes as a flag (hash()).
    c.name("PLQTableStep")
        .property("items", &PLQTableStep::items, Prop::all - Prop::copied)
        .property("isBulleted", &PLQTableStep::isBulleted, Prop::none)
        .property("bulletType", &PLQTableStep::bulletType, Prop::all - Prop::hashed)
        .property("bulletIconNames", &PLQTableStep::bulletIconNames, Prop::all - Prop::copied)
        .property("allowsSelection", &PLQTableStep::allowsSelection)
        .property("pinNavigationContainer", &PLQTableStep::pinNavigationContainer);
}

fnd::Id PLQTableStep::copy() const {
    // The base copy skips both arrays, because describe takes them out of the copied properties.
    // Without the two assignments below a copy would come back without items and icon names.
    auto step = std::static_pointer_cast<PLQTableStep>(Subclass::copy());
    step->items = PLQArrayCopyObjects(items);
    step->bulletIconNames = PLQArrayCopyObjects(bulletIconNames);
    return step;
}

std::size_t PLQTableStep::hash() const {
    // Circle, icon and number all mix in the same 15, so steps differing only between these
    // collide in the hash but still compare as different.
    return Subclass::hash() ^ (bulletType != PLQTableStepBulletType::none ? 15 : 0);
}

std::int64_t PLQTableStep::numberOfRowsInSection(std::int64_t section) const {
    (void)section;
    // The section is ignored, so each section reports the full item count; absent items give no
    // rows.
    return items ? static_cast<std::int64_t>(items->size()) : 0;
}

fnd::Id PLQTableStep::objectForRowAtIndexPath(const ui::IndexPath& indexPath) const {
    // Needs items to be set, which holds for rows counted by numberOfRowsInSection, since absent
    // items count as 0.
    return items->at(static_cast<std::size_t>(indexPath.row));
}

std::optional<std::string> PLQTableStep::reuseIdentifierForRowAtIndexPath(const ui::IndexPath& indexPath) const {
    (void)indexPath;
    // Must stay the identifier used in registerCellsForTableView, or the table has no class
    // registered for it.
    return PLQBasicCellReuseIdentifier;
}

void PLQTableStep::registerCellsForTableView(ui::TableView& tableView) const {
    tableView.registerCellClass<ui::TableViewCell>(PLQBasicCellReuseIdentifier);
}

std::optional<ui::TableViewStyle> PLQTableStep::customTableViewStyle() const {
    return numberOfSections() > 1 ? ui::TableViewStyle::grouped : ui::TableViewStyle::plain;
}

std::shared_ptr<ui::Image> PLQTableStep::circleImage() {
    // Drawn once, on the first call, and shared by all table steps; the screen scale read then
    // stays in use.
    static const std::shared_ptr<ui::Image> shared = [] {
        ui::GraphicsImageRendererFormat format;
        format.scale = ui::Screen::main().scale();
        format.opaque = false;
        const double size = PLQTableStepCellCircleSize;
        return ui::GraphicsImageRenderer({size, size}, format).image([size](ui::GraphicsContext& context) {
            context.setFillColor(ui::Color::lightGray());
            context.fill(*ui::BezierPath::ovalIn(ui::Rect(0, 0, size, size)));
        });
    }();
    // An image already held in circleImage_ is kept.
    if (!circleImage_) {
        circleImage_ = shared;
    }
    return circleImage_;
}

std::shared_ptr<ui::Image> PLQTableStep::resizeImage(const std::shared_ptr<ui::Image>& image, ui::Size size) {
    ui::GraphicsImageRendererFormat format;
    // Scale 1 makes one point one pixel, so the result has exactly the given size in pixels. The
    // source is drawn into the whole area, whatever its own proportions, and an absent image
    // leaves the result blank.
    format.scale = 1;
    return ui::GraphicsImageRenderer(size, format).image([&](ui::GraphicsContext& context) {
        if (image) {
            context.drawImage(*image, ui::Rect({0, 0}, size));
        }
    });
}

std::shared_ptr<ui::Image> PLQTableStep::bulletImageForRow(std::int64_t row) {
    switch (bulletType) {
    case PLQTableStepBulletType::circle:
        return circleImage()->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
    case PLQTableStepBulletType::icon:
        // Fewer names than items is allowed: with three items and two names, row 2 fails 2 < 2 and
        // gets no image. An empty entry or a name without an image ends the same way, and
        // configureCell then shows plain text.
        if (bulletIconNames && row < static_cast<std::int64_t>(bulletIconNames->size())) {
            const auto& name = (*bulletIconNames)[static_cast<std::size_t>(row)];
            if (auto image = name ? ui::Image::named(name->value()) : nullptr) {
                return image->withRenderingMode(ui::Image::RenderingMode::alwaysTemplate);
            }
        }
        return nullptr;
    // Numbers land here too; configureCell draws them as a label when no image comes back.
    default:
        return nullptr;
    }
}

void PLQTableStep::configureCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView& tableView) {
    (void)tableView;
    // Content goes in the content view, whose constraints give the row its height.
    const auto& content = cell.contentView();
    // Cells are reused, so views from an earlier row would otherwise show through. The loop walks
    // its own copy of the list, because each removal changes the content view's list.
    for (auto subviews = content->subviews(); const auto& subview : subviews) {
        subview->removeFromSuperview();
    }

    auto item = objectForRowAtIndexPath(indexPath);
    // String items are shown as they are, others by their description.
    auto label = ui::Label::create(fnd::stringValue(item).value_or(fnd::describe(item)));
    // Zero means no line limit, so long text wraps and makes the row taller.
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(label);
    // Bottom and trailing are written from the content to the label, so the margins stay positive.
    // The leading edge is left open here; exactly one of the three branches below sets it.
    ui::LayoutConstraint::activate({
        label->topAnchor().constraintEqualTo(content->topAnchor(), PLQTableStepCellVerticalMargin),
        content->bottomAnchor().constraintEqualTo(label->bottomAnchor(), PLQTableStepCellVerticalMargin),
        content->trailingAnchor().constraintEqualTo(label->trailingAnchor(), PLQTableStepCellHorizontalMargin),
    });

    if (auto image = bulletImageForRow(indexPath.row)) {
        const bool icons = bulletType == PLQTableStepBulletType::icon && bulletIconNames;
        const double size = icons ? PLQTableStepCellIconSize : PLQTableStepCellCircleSize;
        // Without icon names a dot is centred where an icon's top-leading corner would be.
        const double offset = bulletIconNames ? 0 : size / 2;
        auto imageView = ui::ImageView::create(image);
        imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(imageView);
        // The bottom is a limit, not an equality: text taller than the image sets the height
        // alone, while an image taller than the text still pushes the row open.
        ui::LayoutConstraint::activate({
            imageView->widthAnchor().constraintEqualToConstant(size),
            imageView->heightAnchor().constraintEqualToConstant(size),
            imageView->topAnchor().constraintEqualTo(content->topAnchor(), PLQTableStepCellVerticalMargin + offset),
            imageView->bottomAnchor().constraintLessThanOrEqualTo(content->bottomAnchor(),
                                                                  -PLQTableStepCellVerticalMargin),
            imageView->leadingAnchor().constraintEqualTo(content->leadingAnchor(),
                                                         PLQTableStepCellHorizontalMargin + offset),
            label->leadingAnchor().constraintEqualTo(imageView->trailingAnchor(), PLQTableStepCellBulletSpacing),
        });
    } else if (bulletType == PLQTableStepBulletType::number) {
        // Rows count from 0, so row 0 shows "1."; the count starts again in each section.
        auto number = ui::Label::create(fmt::format("{}.", indexPath.row + 1));
        number->setNumberOfLines(0);
        // With a fixed width and right alignment "9." and "10." end at the same edge, next to the
        // text.
        number->setTextAlignment(ui::TextAlignment::right);
        number->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(number);
        ui::LayoutConstraint::activate({
            number->widthAnchor().constraintEqualToConstant(PLQTableStepCellNumberWidth),
            number->topAnchor().constraintEqualTo(label->topAnchor()),
            number->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
            label->leadingAnchor().constraintEqualTo(number->trailingAnchor(), PLQTableStepCellBulletSpacing),
        });
    } else {
        // Reached without a bullet type and also for an icon row whose image was not found; the
        // text then starts at the plain margin.
        label->leadingAnchor()
            .constraintEqualTo(content->leadingAnchor(), PLQTableStepCellHorizontalMargin)
            ->setActive(true);
    }
}

} // namespace pollaris
