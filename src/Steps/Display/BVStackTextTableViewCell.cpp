/*
 * Lays out a table row as a horizontal stack that holds a vertical stack of labels, with room for
 * an icon in front of it. The constructor builds just the two stacks; configure creates the labels
 * and the icon for one row's content, and configureStyle then colours the labels that exist.
 * prepareForReuse takes those views off again, so a cell goes round in the order configure,
 * configureStyle, prepareForReuse.
 */
#include "Steps/Display/BVStackTextTableViewCell.h"

#include "Components/LayoutHelpers.h"
#include "Components/StringHelpers.h"
#include "Configuration/Theme.h"
#include "Steps/Shared/StepLabels.h"
#include "ui/Image.h"

namespace brivant {

namespace {
std::shared_ptr<ui::StackView> textCellStack(ui::LayoutAxis axis, double spacing, ui::StackView::Alignment alignment) {
    auto stack = ui::StackView::create();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(axis);
    stack->setSpacing(spacing);
    stack->setAlignment(alignment);
    stack->setDistribution(ui::StackView::Distribution::fill);
    // Required resistance keeps the stack from being squeezed below the height of its content,
    // while the weaker hugging priority lets it grow taller when the row does.
    stack->setContentCompressionResistancePriority(ui::LayoutPriority::required, ui::LayoutAxis::vertical);
    stack->setContentHuggingPriority(ui::LayoutPriority(250), ui::LayoutAxis::vertical);
    return stack;
}

std::shared_ptr<ui::Label> textCellLabel(const std::string& text) {
    auto label = std::make_shared<ui::Label>();
    label->setText(qv_rowText(text));
    // Zero sets no line limit, so long text wraps and makes the row higher instead of being cut
    // off.
    label->setNumberOfLines(0);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    return label;
}
} // namespace

BVStackTextTableViewCell::BVStackTextTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)),
      VStack_(textCellStack(ui::LayoutAxis::vertical, 4, ui::StackView::Alignment::fill)),
      HStack_(textCellStack(ui::LayoutAxis::horizontal, 8, ui::StackView::Alignment::firstBaseline)) {
    HStack_->addArrangedSubview(VStack_);
    addPinnedSubview(*contentView(), HStack_, ViewOrder::top(), nullptr, nullptr,
                     ui::DirectionalEdgeInsets{8, 16, 8, 16});
    const auto& theme = *Theme::current();
    // No label exists yet, so only the background colour takes effect here; the labels get their
    // look from a configureStyle call made after configure.
    configureStyle(theme.primaryBackgroundColor(), preferredFont(ui::TextStyle::headline, ui::FontWeight::regular),
                   theme.primaryTextColor(), preferredFont(ui::TextStyle::subheadline, ui::FontWeight::regular),
                   theme.secondaryTextColor());
}

// Only adds views: a second call without prepareForReuse in between would leave the earlier labels
// and icon in the stacks beside the new ones.
void BVStackTextTableViewCell::configure(const std::optional<std::string>& title,
                                         const std::optional<std::string>& subtitle,
                                         const std::optional<std::string>& imageName) {
    if (title) {
        titleLabel_ = textCellLabel(*title);
        VStack_->addArrangedSubview(titleLabel_);
    }
    if (subtitle) {
        subtitleLabel_ = textCellLabel(*subtitle);
        VStack_->addArrangedSubview(subtitleLabel_);
    }
    if (imageName) {
        iconImageView_ = std::make_shared<ui::ImageView>();
        iconImageView_->setImage(ui::Image::systemNamed(*imageName));
        iconImageView_->setContentMode(ui::ContentMode::scaleAspectFit);
        iconImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        ui::LayoutConstraint::activate({iconImageView_->widthAnchor().constraintEqualToConstant(iconSide),
                                        iconImageView_->heightAnchor().constraintEqualToConstant(iconSide)});
        // Index 0 puts the icon before VStack_, which the constructor has already added.
        HStack_->insertArrangedSubview(iconImageView_, 0);
    }
    setNeedsLayout();
    layoutIfNeeded();
}

void BVStackTextTableViewCell::configureStyle(const ui::Color& backgroundColor, const ui::Font& titleFont,
                                              const ui::Color& titleTextColor, const ui::Font& subtitleFont,
                                              const ui::Color& subtitleTextColor) {
    setBackgroundColor(backgroundColor);
    if (titleLabel_) {
        titleLabel_->setFont(titleFont);
        titleLabel_->setTextColor(titleTextColor);
    }
    if (subtitleLabel_) {
        subtitleLabel_->setFont(subtitleFont);
        subtitleLabel_->setTextColor(subtitleTextColor);
    }
}

void BVStackTextTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    for (const auto& label : {titleLabel_, subtitleLabel_}) {
        if (label) {
            // Leaving the arranged list does not take a view out of the hierarchy, so
            // removeFromSuperview is needed as well. The member pointers stay set until configure
            // replaces them.
            VStack_->removeArrangedSubview(label);
            label->removeFromSuperview();
        }
    }
    if (iconImageView_) {
        HStack_->removeArrangedSubview(iconImageView_);
        iconImageView_->removeFromSuperview();
    }
}

} // namespace brivant
