/*
 * Builds a reusable header or footer around one content view that fills it. The constructor only
 * configures that view; installContentView attaches it later, from contentView() or a layout pass.
 * textLabel fills the content view on demand, and fittingHeight measures it for a given width.
 */
#include "ui/TableViewHeaderFooterView.h"

namespace ui {

std::shared_ptr<TableViewHeaderFooterView> TableViewHeaderFooterView::create(const std::string& reuseIdentifier) {
    return std::make_shared<TableViewHeaderFooterView>(reuseIdentifier);
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier)), contentView_(View::create()) {
    contentView_->setDirectionalLayoutMargins({6, 16, 6, 16});
    // Rows reach past the visible part of the table, whose safe area would otherwise eat into their margins.
    setInsetsLayoutMarginsFromSafeArea(false);
    contentView_->setInsetsLayoutMarginsFromSafeArea(false);
    // Placed by frame, as table rows are: solved on its own.
    setKeepsOwnLayoutEngine(true);
}

const std::shared_ptr<View>& TableViewHeaderFooterView::contentView() {
    installContentView();
    return contentView_;
}

void TableViewHeaderFooterView::installContentView() {
    // The weak pointer stays expired until make_shared has finished, so a call during construction
    // does nothing. The superview check lets later calls repeat without inserting twice.
    if (!contentView_->superview() && !weak_from_this().expired()) {
        insertSubview(contentView_, 0);
    }
}

const std::shared_ptr<Label>& TableViewHeaderFooterView::textLabel() {
    if (!textLabel_) {
        textLabel_ = Label::create();
        textLabel_->setNumberOfLines(0);
        textLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView_->addSubview(textLabel_);
        auto margins = contentView_->layoutMarginsGuide();
        // Pinning all four sides makes the label drive the height: a label 20 high gives 6 + 20 +
        // 6 = 32.
        LayoutConstraint::activate({textLabel_->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
                                    textLabel_->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
                                    textLabel_->topAnchor().constraintEqualTo(margins->topAnchor()),
                                    textLabel_->bottomAnchor().constraintEqualTo(margins->bottomAnchor())});
    }
    return textLabel_;
}

double TableViewHeaderFooterView::fittingHeight(double width) {
    // Uses contentView() rather than the member so that the view is attached before it is
    // measured.
    return fittedHeight(*contentView(), width, width);
}

void TableViewHeaderFooterView::layoutSubviews() {
    installContentView();
    View::layoutSubviews();
    contentView_->setFrame(bounds());
}

} // namespace ui
