/*
 * Shows one list row: an image slot beside a text and an optional second text, all held in a
 * stack. New values arrive through apply or straight on the parts; hideEmptyParts then brings
 * hidden flags and the slot's side into line with them. The stack's own layout pass places the
 * parts, after which it calls back so that a picture can be squared and the owner told. One flag,
 * placing_, separates the passes this view starts itself from those that come from elsewhere.
 */
#include "ui/ListContentView.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The stack that places the parts; it tells its content view each time it has.
class ListContentView::PartsStack final : public fnd::Subclass<PartsStack, StackView> {
public:
    static void describe(fnd::ClassBuilder<PartsStack>& builder) { builder.name("ListContentView.PartsStack"); }

    // The order matters: the base class writes the frames, squareThePicture corrects the image's
    // frame, and partsPlaced comes last so that the handler sees the final ones. While the stack
    // has no ListContentView above it, only the plain stack layout runs.
    void layoutSubviews() override {
        StackView::layoutSubviews();
        if (auto owner = std::dynamic_pointer_cast<ListContentView>(superview())) {
            owner->squareThePicture();
            owner->partsPlaced();
        }
    }
};

// The image's place: a square of one side for every row of a kind, so that texts start at one x whatever the row
// shows. A picture fills it, cut to the square; a symbol is drawn at its own size in the middle, the slot only as
// high as the symbol so that it does not make a one-line row taller.
class ListContentView::ImageSlot final : public fnd::Subclass<ImageSlot, ImageView> {
public:
    static void describe(fnd::ClassBuilder<ImageSlot>& builder) { builder.name("ListContentView.ImageSlot"); }

    // An aspect-filled picture spills over its bounds, hence the clipping. Required hugging and
    // compression resistance keep the slot's width fixed, so the texts take up any spare or
    // missing width.
    ImageSlot() {
        setClipsToBounds(true);
        setContentHuggingPriority(LayoutPriority::required, LayoutAxis::horizontal);
        setContentCompressionResistancePriority(LayoutPriority::required, LayoutAxis::horizontal);
    }

    // Called in every layout pass through hideEmptyParts, so an unchanged side must not invalidate
    // the size again.
    void setSide(double side) {
        if (side != side_) {
            side_ = side;
            invalidateIntrinsicContentSize();
        }
    }
    // Drawing mode follows the kind of image. No image takes the fill mode as well, which does not
    // show because hideEmptyParts hides the slot.
    void setImage(std::shared_ptr<Image> image) override {
        setContentMode(image && image->isSymbolImage() ? ContentMode::center : ContentMode::scaleAspectFill);
        ImageView::setImage(std::move(image));
    }
    Size intrinsicContentSize() const override {
        if (!image()) {
            return ImageView::intrinsicContentSize();
        }
        if (image()->isSymbolImage()) {
            const Size symbol = image()->size();
            // With a side of 29, a 20 by 18 symbol gives 29 by 18, and one 35 wide gives 35, which
            // pushes its row's text 6 further along.
            return {std::max(symbol.width, side_), symbol.height};
        }
        return {side_, side_};
    }

private:
    double side_ = 0;
};

// Rounded up to a whole number: a line height of 20.3 gives 28.42, so 29.
double ListContentView::standardSymbolSlotWidth(const Font& textFont) {
    return std::ceil(textFont.lineHeight() * 1.4);
}

// Reads the font from the label, not from a configuration, so a font set directly on the label
// counts too.
double ListContentView::imageSlotSide() const {
    return imageSlotSide_.value_or(standardSymbolSlotWidth(textLabel_->font()));
}

// Passing no value goes back to the side derived from the text's font. hideEmptyParts hands the
// new side to the slot.
void ListContentView::setImageSlotSide(std::optional<double> side) {
    imageSlotSide_ = side;
    hideEmptyParts();
}

// Builds and configures the parts but does not add the stack to this view, since a view cannot
// take subviews while it is being made; install does that.
ListContentView::ListContentView(SecondaryPlacement placement)
    : stack_(std::make_shared<PartsStack>()), imageView_(std::make_shared<ImageSlot>()), textLabel_(Label::create()) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    textLabel_->setFont(Font::preferredFont(TextStyle::body));
    auto texts = StackView::create({textLabel_});
    if (placement != SecondaryPlacement::none) {
        secondaryTextLabel_ = Label::create();
        secondaryTextLabel_->setTextColor(Color::secondaryLabel());
        if (placement == SecondaryPlacement::below) {
            secondaryTextLabel_->setFont(Font::preferredFont(TextStyle::subheadline));
            texts->setAxis(LayoutAxis::vertical);
            texts->setSpacing(2);
        } else {
            secondaryTextLabel_->setFont(Font::preferredFont(TextStyle::body));
            secondaryTextLabel_->setTextAlignment(TextAlignment::right);
            // Stronger hugging holds the trailing text to its own width, leaving the spare width
            // to the main text.
            secondaryTextLabel_->setContentHuggingPriority(LayoutPriority::defaultHigh, LayoutAxis::horizontal);
            texts->setSpacing(8);
        }
        texts->addArrangedSubview(secondaryTextLabel_);
    }
    stack_->addArrangedSubview(imageView_);
    stack_->addArrangedSubview(texts);
    stack_->setSpacing(16);
    stack_->setAlignment(StackView::Alignment::center);
    stack_->setTranslatesAutoresizingMaskIntoConstraints(false);
}

std::shared_ptr<ListContentView> ListContentView::install(View& contentView, SecondaryPlacement placement) {
    auto view = std::make_shared<ListContentView>(placement);
    // Both views join the hierarchy before the constraints are activated, as those tie the stack,
    // this view and the content view's margins together.
    view->addSubview(view->stack_);
    contentView.addSubview(view);
    auto margins = contentView.layoutMarginsGuide();
    auto minimum = contentView.heightAnchor().constraintGreaterThanOrEqualToConstant(minimumHeight);
    // One below required: a required height of 30 on the content view wins over the 44 instead of
    // conflicting with it. The minimum is on the content view, so it includes the margins.
    minimum->setPriority(LayoutPriority(999));
    auto& stack = view->stack_;
    LayoutConstraint::activate({view->leadingAnchor().constraintEqualTo(margins->leadingAnchor()),
                                view->trailingAnchor().constraintEqualTo(margins->trailingAnchor()),
                                view->topAnchor().constraintEqualTo(margins->topAnchor()),
                                view->bottomAnchor().constraintEqualTo(margins->bottomAnchor()), minimum,
                                stack->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
                                stack->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
                                stack->topAnchor().constraintEqualTo(view->topAnchor()),
                                stack->bottomAnchor().constraintEqualTo(view->bottomAnchor())});
    view->hideEmptyParts();
    return view;
}

// The text font has to be set before hideEmptyParts, which derives the default slot side from it.
// Without a secondary label the secondary values are ignored.
void ListContentView::apply(const ListContentConfiguration& configuration) {
    imageView_->setImage(configuration.image);
    imageView_->setTintColor(configuration.imageTintColor);
    textLabel_->setText(configuration.text);
    textLabel_->setFont(configuration.textFont);
    textLabel_->setTextColor(configuration.textColor);
    if (secondaryTextLabel_) {
        secondaryTextLabel_->setText(configuration.secondaryText);
        secondaryTextLabel_->setFont(configuration.secondaryTextFont);
        secondaryTextLabel_->setTextColor(configuration.secondaryTextColor);
    }
    hideEmptyParts();
}

void ListContentView::hideEmptyParts() {
    imageView_->setHidden(!imageView_->image());
    // The cast holds because the constructor always makes imageView_ an ImageSlot.
    std::static_pointer_cast<ImageSlot>(imageView_)->setSide(imageSlotSide());
    if (secondaryTextLabel_) {
        // A missing text and an empty string both hide the label.
        auto text = secondaryTextLabel_->text();
        secondaryTextLabel_->setHidden(!text || text->empty());
    }
}

// Marks each level from the superview down to the stack's arranged views, so that layoutIfNeeded
// does not pass over one that looks up to date. Without a superview the views are only marked and
// wait for a later pass.
void ListContentView::placePartsNow() {
    if (auto super = superview()) {
        super->setNeedsLayout();
    }
    setNeedsLayout();
    stack_->setNeedsLayout();
    for (const auto& arranged : stack_->arrangedSubviews()) {
        arranged->setNeedsLayout();
    }
    if (auto super = superview()) {
        // Keeps partsPlaced quiet during this pass; a handler that lays out again would otherwise
        // be called for its own layout.
        placing_ = true;
        super->layoutIfNeeded();
        placing_ = false;
    }
}

void ListContentView::squareThePicture() {
    // A row is measured before its picture loads; the picture keeps its square all the same, reaching into the
    // row's margins where the row is lower.
    const auto& image = imageView_->image();
    if (imageView_->isHidden() || !image || image->isSymbolImage()) {
        return;
    }
    const double side = imageSlotSide();
    const Rect frame = imageView_->frame();
    if (frame.height() != side) {
        // Grows the square about the slot's vertical middle: with a side of 29, a frame at y 10
        // and 20 high has its middle at 20 and becomes y 5.5, 29 high.
        imageView_->setFrame(Rect(frame.minX(), frame.midY() - side / 2, side, side));
    }
}

void ListContentView::partsPlaced() {
    if (!placing_ && placedElsewhere_) {
        placedElsewhere_(*this);
    }
}

void ListContentView::layoutSubviews() {
    // Comes before the base layout because callers can change the image or text through the
    // accessors without calling apply.
    hideEmptyParts();
    View::layoutSubviews();
}

} // namespace ui
