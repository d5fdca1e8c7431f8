/*
 * A table cell that can draw a thin line along its top and bottom edges. Each line is built the
 * first time it is shown and afterwards just hidden or shown again, so its view and left
 * constraint are kept in the cell. Inset changes are stored for a line not yet made and applied
 * directly to one that exists.
 */
#include "Pollaris/Common/Views/PLQTableViewCell.h"

#include "Pollaris/Common/Views/PLQLabelFamily.h"
#include "ui/Screen.h"
#include "ui/TableView.h"

#include <mutex>

namespace pollaris {

ui::Color PLQTableViewCell::defaultSeparatorColor() {
    static std::once_flag once;
    static ui::Color color;
    // A throwaway table is created to read its colour; `call_once` keeps that to a single time
    // however many cells are made.
    std::call_once(once, [] { color = ui::TableView::create()->separatorColor().value_or(ui::Color::lightGray()); });
    return color;
}

PLQTableViewCell::PLQTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)), separatorColor_(defaultSeparatorColor()) {}

void PLQTableViewCell::init_PLQTableViewCell() {
    // Needs `shared_from_this()`, so it cannot move into the constructor.
    contentSize_.observe(std::static_pointer_cast<PLQTableViewCell>(shared_from_this()),
                         &PLQTableViewCell::updateAppearance);
    textLabel()->setFont(PLQSelectionTitleLabel::create()->defaultFont());
    updateAppearance();
}

void PLQTableViewCell::updateAppearance() {
    invalidateIntrinsicContentSize();
}

void PLQTableViewCell::showHairline(const Hairline& hairline, bool show) {
    // `hairline` holds references to the cell's own members, so the assignments here fill
    // `topSeparator_` or `bottomSeparator_` and its constraint. Hiding a line that was never made
    // creates nothing.
    if (show && !hairline.view) {
        auto line = std::make_shared<ui::View>();
        line->setBackgroundColor(separatorColor_);
        line->setTranslatesAutoresizingMaskIntoConstraints(false);
        addSubview(line);
        hairline.left = line->leftAnchor().constraintEqualTo(leftAnchor(), hairline.inset);
        ui::LayoutConstraint::activate({hairline.atTop ? line->topAnchor().constraintEqualTo(topAnchor())
                                                       : line->bottomAnchor().constraintEqualTo(bottomAnchor()),
                                        line->heightAnchor().constraintEqualToConstant(1 / ui::Screen::main().scale()),
                                        line->rightAnchor().constraintEqualTo(rightAnchor()), hairline.left});
        hairline.view = line;
    }
    if (hairline.view) {
        hairline.view->setHidden(!show);
    }
}

void PLQTableViewCell::setShowTopSeparator(bool show) {
    showTopSeparator_ = show;
    showHairline({topSeparator_, topSeparatorLeft_, topSeparatorLeftInset_, true}, show);
}

void PLQTableViewCell::setShowBottomSeparator(bool show) {
    showBottomSeparator_ = show;
    showHairline({bottomSeparator_, bottomSeparatorLeft_, bottomSeparatorLeftInset_, false}, show);
}

void PLQTableViewCell::setTopSeparatorLeftInset(double inset) {
    topSeparatorLeftInset_ = inset;
    // Null until the line is first shown; `showHairline()` then starts from the stored inset.
    if (topSeparatorLeft_) {
        topSeparatorLeft_->setConstant(inset);
    }
}

void PLQTableViewCell::setBottomSeparatorLeftInset(double inset) {
    bottomSeparatorLeftInset_ = inset;
    if (bottomSeparatorLeft_) {
        bottomSeparatorLeft_->setConstant(inset);
    }
}

} // namespace pollaris
