/*
 * Turns a list of items into table rows. Each item is converted to a representation, whose kind
 * decides both the reuse identifier of the row and the way its cell is filled. registerTableCells
 * has to run before cells are dequeued, since it ties those same identifiers to the cell classes
 * that configureTableCell later expects. The session is used to resolve the body of text rows, and
 * the theme supplies the colours.
 */
#include "Steps/Display/StackStep.h"

#include "Components/BVAudioTableViewCell.h"
#include "Components/BVButtonTableViewCell.h"
#include "Components/BVImageTableViewCell.h"
#include "Components/BVSubtitleTableViewCell.h"
#include "Components/BVVideoTableViewCell.h"
#include "Configuration/Theme.h"
#include "Steps/Display/BVStackTextTableViewCell.h"
#include "Steps/Display/StackStepItemRepresentation.h"
#include "Workflow/StepServices.h"
#include "ui/Font.h"
#include "ui/Image.h"

#include <optional>
#include <string>

namespace brivant {

namespace {
using Representation = StackStepItemRepresentation;

// An absent mode stays absent, so the image cell is told that none was given instead of getting a
// default from here.
std::optional<ui::ContentMode> platformContentMode(std::optional<ContentMode> mode) {
    if (!mode) {
        return std::nullopt;
    }
    return *mode == ContentMode::scaleAspectFit ? ui::ContentMode::scaleAspectFit : ui::ContentMode::scaleAspectFill;
}

// Shared by text and date-time rows.
struct TextRowStyle {
    ui::Color background;
    ui::Font titleFont;
    ui::Color titleColor;
    ui::Font bodyFont;
    ui::Color bodyColor;

    // The title takes the smaller font and the secondary colour, and the body the primary one, so
    // the body is the prominent part. This replaces the look that BVStackTextTableViewCell gives
    // itself when it is built.
    explicit TextRowStyle(const Theme& theme)
        : background(theme.primaryBackgroundColor()), titleFont(ui::Font::preferredFont(ui::TextStyle::subheadline)),
          titleColor(theme.secondaryTextColor()), bodyFont(ui::Font::preferredFont(ui::TextStyle::body)),
          bodyColor(theme.primaryTextColor()) {}
};
} // namespace

StackStep::StackStep(std::string identifier, std::shared_ptr<Theme> theme, std::vector<StackStepItem> items,
                     std::shared_ptr<Session> session, std::shared_ptr<StepServices> services)
    : BVStep(std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::move(theme)),
      items_(std::move(items)), session_(std::move(session)), services_(std::move(services)) {}

// Only the row counts; the section is ignored. A row outside the items makes at() throw
// std::out_of_range, and a negative one does too, because the cast turns it into a huge index.
std::string StackStep::reuseIdentifierForTableRow(const ui::IndexPath& indexPath) const {
    return Representation::reuseIdentifier(representation(items_.at(static_cast<std::size_t>(indexPath.row))).cell());
}

void StackStep::registerTableCells(ui::TableView& tableView) {
    // Registers every kind in allCells, not just those among the present items, so setItems can
    // bring in another kind without a new registration.
    for (auto cell : Representation::allCells) {
        auto identifier = Representation::reuseIdentifier(cell);
        switch (cell) {
        case Representation::Cell::text:
            tableView.registerCellClass<BVStackTextTableViewCell>(identifier);
            break;
        case Representation::Cell::image:
            tableView.registerCellClass<BVImageTableViewCell>(identifier);
            break;
        case Representation::Cell::video:
            tableView.registerCellClass<BVVideoTableViewCell>(identifier);
            break;
        case Representation::Cell::audio:
            tableView.registerCellClass<BVAudioTableViewCell>(identifier);
            break;
        case Representation::Cell::button:
            tableView.registerCellClass<BVButtonTableViewCell>(identifier);
            break;
        case Representation::Cell::dateTime:
            tableView.registerCellClass<BVSubtitleTableViewCell>(identifier);
            break;
        }
    }
}

void StackStep::configureTableCell(ui::TableViewCell& cell, const ui::IndexPath& indexPath, ui::TableView&) {
    const auto& item = items_.at(static_cast<std::size_t>(indexPath.row));
    auto shown = representation(item);
    // The step's own theme wins over the current one. The local pointer keeps the theme alive
    // while the style reference below is in use.
    auto currentTheme = theme() ? theme() : Theme::current();
    const Theme& style = *currentTheme;
    if (auto* text = std::get_if<Representation::Text>(&shown.value)) {
        // Here and in the other branches, a cell of an unexpected class fails the cast and is left
        // as it is, without an error.
        if (auto* row = dynamic_cast<BVStackTextTableViewCell*>(&cell)) {
            row->configure(text->label, session_->resolveValue(text->text.value_or("")), item.sfSymbolName());
            TextRowStyle look(style);
            // Must follow configure, because configureStyle reaches only labels that already
            // exist.
            row->configureStyle(look.background, look.titleFont, look.titleColor, look.bodyFont, look.bodyColor);
        }
    } else if (auto* image = std::get_if<Representation::Image>(&shown.value)) {
        if (auto* row = dynamic_cast<BVImageTableViewCell*>(&cell)) {
            row->configureTheme(style);
            // A reused cell may still show another row's picture; clearing it keeps that picture
            // from appearing until this row's own image is loaded.
            row->setBackgroundImage(nullptr);
            row->configure(image->label, platformContentMode(image->contentMode), image->imageStyle);
        }
    } else if (std::holds_alternative<Representation::Video>(shown.value) ||
               std::holds_alternative<Representation::Audio>(shown.value)) {
        // Video and audio share this branch, and the class of the cell decides which steps run.
        // The two casts are tested separately, not as alternatives.
        if (auto* row = dynamic_cast<BVVideoTableViewCell*>(&cell)) {
            row->configureTheme(style);
            row->setBackgroundImage(nullptr);
        }
        if (auto* row = dynamic_cast<BVAudioTableViewCell*>(&cell)) {
            row->setHasBackgroundImage(item.previewURL().has_value());
            row->setHeightConstraint();
        }
    } else if (auto* button = std::get_if<Representation::Button>(&shown.value)) {
        if (auto* row = dynamic_cast<BVButtonTableViewCell*>(&cell)) {
            auto icon = button->sfSymbolName ? ui::Image::systemNamed(*button->sfSymbolName) : nullptr;
            // A button that has its symbol and no label of its own shows the symbol alone, not a made-up title.
            std::optional<std::string> title = button->label;
            // Looks at the item's own label, because the representation's label may be a made-up
            // title. With a symbol found and no own label the title is dropped; if the symbol
            // lookup gives no image, the title stays, so the button is not left blank.
            if (icon && !item.label()) {
                title.reset();
            }
            row->configureButton(title, button->style, icon, currentTheme);
        }
    } else if (auto* dateTime = std::get_if<Representation::DateTime>(&shown.value)) {
        if (auto* row = dynamic_cast<BVSubtitleTableViewCell*>(&cell)) {
            TextRowStyle look(style);
            row->configureStyle(look.background, look.titleFont, look.titleColor, look.bodyFont, look.bodyColor);
            // The date text comes ready-made from the representation; nothing is formatted here.
            row->setViewData(
                BVSubtitleTableViewCell::ViewData{dateTime->label, dateTime->dateTimeText, nullptr, false, true});
        }
    }
}

} // namespace brivant
