/*
 * Builds a table row that shows an optional title above a picture, with a button over the picture
 * that reports taps to a delegate. The constructor assembles the view tree and the first
 * constraints; after that the picture and the text arrive by separate paths, setBackgroundImage
 * for the one and the three-argument configure for the other. Both the row's height and the
 * picture's shape follow the stored image style, so a style change takes effect once the variable
 * constraints are rebuilt. Layout then rounds the picture from its measured size, and subclasses
 * can swap in their own height through the virtual setHeightConstraint.
 */
#include "Components/BVImageTableViewCell.h"

#include "Components/ImageHelpers.h"
#include "Components/LayoutHelpers.h"

namespace brivant {

namespace {
// Fill alignment makes a child span the stack's whole width; configure later switches two of these
// stacks to centred for the profile style.
std::shared_ptr<ui::StackView> imageCellStack() {
    auto stack = ui::StackView::create();
    stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    stack->setAxis(ui::LayoutAxis::vertical);
    stack->setAlignment(ui::StackView::Alignment::fill);
    stack->setDistribution(ui::StackView::Distribution::fill);
    return stack;
}
} // namespace

BVImageTableViewCell::BVImageTableViewCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : Subclass(style, std::move(reuseIdentifier)), VStack_(imageCellStack()), imageVStack_(imageCellStack()),
      titleLabel_(std::make_shared<ui::Label>()), titleVStack_(imageCellStack()),
      button_(ui::Button::create(ui::ButtonType::system)), backgroundImageView_(std::make_shared<ui::ImageView>()) {
    VStack_->setSpacing(4);
    VStack_->setContentCompressionResistancePriority(ui::LayoutPriority::required, ui::LayoutAxis::vertical);
    VStack_->setContentHuggingPriority(ui::LayoutPriority(250), ui::LayoutAxis::vertical);
    // Stays hidden until configure is given a title.
    titleVStack_->setHidden(true);
    titleLabel_->setNumberOfLines(0);
    // Insets are constraints rather than the stacks' layout margins: a row laid out before it joins the table keeps
    // its margins guides where that first layout left them, so rows reached by scrolling were drawn collapsed.
    auto titleInset = std::make_shared<ui::View>();
    titleInset->setTranslatesAutoresizingMaskIntoConstraints(false);
    addPinnedSubview(*titleInset, titleLabel_, ViewOrder::top(), nullptr, nullptr, {0, 16, 0, 16});
    titleVStack_->addArrangedSubview(titleInset);

    // With no title, a full-width picture in a row 320 points wide gives 8 + 180 + 8 = 196 points.
    addPinnedSubview(*contentView(), VStack_, ViewOrder::top(), nullptr, nullptr, {8, 0, 8, 0});
    VStack_->addArrangedSubview(titleVStack_);
    backgroundImageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    backgroundImageView_->setClipsToBounds(true);
    imageVStack_->addArrangedSubview(backgroundImageView_);
    VStack_->addArrangedSubview(imageVStack_);

    button_->setTranslatesAutoresizingMaskIntoConstraints(false);
    button_->imageView()->setContentMode(ui::ContentMode::center);
    // On the content view, over the image: a cell cannot take subviews of its own before it is owned. The tap
    // finds its cell through the button's superviews, so that the action holds no cell.
    button_->addAction(ui::Action("buttonAction",
                                  [](const fnd::Id& sender) {
                                      // A sender that is not a button casts to null, so the loop
                                      // never starts and the tap is dropped.
                                      auto button = std::dynamic_pointer_cast<ui::Button>(sender);
                                      for (auto view = button ? button->superview() : nullptr; view;
                                           view = view->superview()) {
                                          if (auto cell = std::dynamic_pointer_cast<BVImageTableViewCell>(view)) {
                                              cell->buttonAction(*button);
                                              return;
                                          }
                                      }
                                  }),
                       ui::ControlEvents::touchUpInside);
    // Added after the stack, so it lies above the picture and receives the taps.
    contentView()->addSubview(button_);

    // The constraints tie the button to the image view, so both must already be under the content
    // view. Virtual calls made during construction stop at this class: a subclass's own height
    // applies only from the next call after construction.
    setupVariableConstraints();
    configureTheme(*Theme::current());
}

// Null is accepted and brings back the placeholder; title, style and constraints stay untouched.
void BVImageTableViewCell::setBackgroundImage(std::shared_ptr<ui::Image> image) {
    backgroundImage_ = std::move(image);
    configure();
}

void BVImageTableViewCell::setupVariableConstraints() {
    setHeightConstraint();
    // The old set has to go first, or the square constraint of a profile row would survive a
    // switch to full width.
    ui::LayoutConstraint::deactivate(variableConstraints_);
    std::vector<ui::LayoutConstraintPtr> constraints{
        button_->leadingAnchor().constraintEqualTo(backgroundImageView_->leadingAnchor()),
        button_->trailingAnchor().constraintEqualTo(backgroundImageView_->trailingAnchor()),
        button_->topAnchor().constraintEqualTo(backgroundImageView_->topAnchor()),
        button_->bottomAnchor().constraintEqualTo(backgroundImageView_->bottomAnchor()),
    };
    if (imageStyle_ == ImageStyle::profile) {
        constraints.push_back(
            backgroundImageView_->widthAnchor().constraintEqualTo(backgroundImageView_->heightAnchor(), 1, 0));
    }
    variableConstraints_ = std::move(constraints);
    ui::LayoutConstraint::activate(variableConstraints_);
}

// For a row 320 points wide, full width gives 320 × 0.5625 = 180 points and profile 320 × 0.375 =
// 120.
void BVImageTableViewCell::setHeightConstraint() {
    auto height =
        imageVStack_->heightAnchor().constraintEqualTo(imageVStack_->widthAnchor(), heightRatio(imageStyle_), 0);
    // Just below required, so that the height the table gives the row while it measures never conflicts with it.
    height->setPriority(ui::LayoutPriority(999));
    replaceHeightConstraint(std::move(height));
}

// The new constraint must not be null, as it is activated unchecked; the old one is null on the
// first call. Switching the old one off first keeps two heights from being active together.
void BVImageTableViewCell::replaceHeightConstraint(ui::LayoutConstraintPtr constraint) {
    if (contentViewHeightConstraint_) {
        contentViewHeightConstraint_->setActive(false);
    }
    contentViewHeightConstraint_ = std::move(constraint);
    contentViewHeightConstraint_->setActive(true);
}

void BVImageTableViewCell::configureTheme(const Theme& theme) {
    setBackgroundColor(theme.primaryBackgroundColor());
    contentView()->setBackgroundColor(theme.primaryBackgroundColor());
    backgroundImageView_->setBackgroundColor(theme.imagePlaceholderBackgroundColor());
    titleLabel_->setFont(ui::Font::preferredFont(ui::TextStyle::subheadline));
    titleLabel_->setTextColor(theme.secondaryTextColor());
}

void BVImageTableViewCell::configure() {
    if (backgroundImage_) {
        // The button covers the picture, so a symbol left on it would be drawn over the image.
        button_->setImage(nullptr, ui::ControlState::normal);
        backgroundImageView_->setImage(backgroundImage_);
    } else {
        button_->setImage(largeTitleSymbol("photo"), ui::ControlState::normal);
        backgroundImageView_->setImage(nullptr);
    }
}

void BVImageTableViewCell::configure(const std::optional<std::string>& title,
                                     std::optional<ui::ContentMode> contentMode, std::optional<ImageStyle> imageStyle) {
    // A missing style means full width, not the style stored before. It must be stored before the
    // constraints are rebuilt, since they read it.
    imageStyle_ = imageStyle.value_or(ImageStyle::fullWidth);
    setupVariableConstraints();
    if (imageStyle_ == ImageStyle::profile) {
        imageVStack_->setAlignment(ui::StackView::Alignment::center);
        titleVStack_->setAlignment(ui::StackView::Alignment::center);
        // Profile ignores the caller's content mode, which counts only in the other branch.
        backgroundImageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    } else {
        imageVStack_->setAlignment(ui::StackView::Alignment::fill);
        titleVStack_->setAlignment(ui::StackView::Alignment::fill);
        backgroundImageView_->setContentMode(contentMode.value_or(ui::ContentMode::scaleAspectFill));
    }
    titleLabel_->setText(title);
    // An empty string still counts as a title: the area shows and the button's label is empty.
    // Only an absent title hides it.
    titleVStack_->setHidden(!title.has_value());
    // The button over the picture shows no text of its own.
    button_->setAccessibilityLabel(title.value_or("Image"));
    // Laying out before returning lets layoutSubviews adapt the corner radius to the new style at
    // once.
    setNeedsLayout();
    layoutIfNeeded();
}

void BVImageTableViewCell::buttonAction(ui::Button& button) {
    if (auto target = delegate()) {
        target->imageCell(*this, button);
    }
}

void BVImageTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    // The image view is placed by the content's layout, after this one: placed now, the circle follows this pass's
    // size rather than the last one's.
    contentView()->layoutIfNeeded();
    const auto& layer = backgroundImageView_->layer();
    // A profile picture is square, so half its height makes a circle: 120 points high gives a
    // radius of 60. Setting 0 otherwise squares the corners of a cell that last showed a profile.
    layer->setCornerRadius(imageStyle_ == ImageStyle::profile ? backgroundImageView_->bounds().size.height / 2 : 0);
}

void BVImageTableViewCell::prepareForReuse() {
    TableViewCell::prepareForReuse();
    // Uses the style still stored from the earlier row. Picture, title and style are not reset
    // here, so the owner sets them again for the new row.
    setHeightConstraint();
}

} // namespace brivant
