#include "ui/ListContentView.h"

#include <cmath>

namespace ui {

namespace {

// A symbol sits centred in a column as wide in every row, so that the texts of a list line up: this many points per
// point of the text's size.
constexpr double symbolColumnPerPoint = 1.4;
constexpr const char* symbolColumnIdentifier = "ListContentView.symbolColumn";

} // namespace

// The stack that places the parts; it tells its content view each time it has.
class ListContentView::PartsStack final : public fnd::Subclass<PartsStack, StackView> {
public:
    static void describe(fnd::ClassBuilder<PartsStack>& builder) { builder.name("ListContentView.PartsStack"); }

    void layoutSubviews() override {
        StackView::layoutSubviews();
        if (auto owner = std::dynamic_pointer_cast<ListContentView>(superview())) {
            owner->partsPlaced();
        }
    }
};

ListContentView::ListContentView(SecondaryPlacement placement)
    : stack_(std::make_shared<PartsStack>()), imageView_(ImageView::create()), textLabel_(Label::create()) {
    setTranslatesAutoresizingMaskIntoConstraints(false);
    textLabel_->setFont(Font::preferredFont(TextStyle::body));
    imageView_->setContentHuggingPriority(LayoutPriority::required, LayoutAxis::horizontal);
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
    view->addSubview(view->stack_);
    contentView.addSubview(view);
    auto margins = contentView.layoutMarginsGuide();
    auto minimum = contentView.heightAnchor().constraintGreaterThanOrEqualToConstant(minimumHeight);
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
    const auto& image = imageView_->image();
    imageView_->setHidden(!image);
    // Symbols only, and only while one shows: a picture keeps its own width, a row without a symbol its layout.
    LayoutConstraintPtr column;
    for (const auto& constraint : imageView_->constraints()) {
        if (constraint->identifier() == symbolColumnIdentifier) {
            column = constraint;
        }
    }
    if (image && image->isSymbolImage()) {
        const double width = std::ceil(textLabel_->font().pointSize() * symbolColumnPerPoint);
        if (!column) {
            // The column's width wins over the image's own, narrower one.
            imageView_->setContentHuggingPriority(LayoutPriority::defaultHigh, LayoutAxis::horizontal);
            imageView_->setContentMode(ContentMode::center);
            column = imageView_->widthAnchor().constraintGreaterThanOrEqualToConstant(width);
            column->setIdentifier(symbolColumnIdentifier);
            column->setActive(true);
        } else if (column->constant() != width) {
            column->setConstant(width);
        }
    } else if (column) {
        column->setActive(false);
        imageView_->setContentHuggingPriority(LayoutPriority::required, LayoutAxis::horizontal);
        imageView_->setContentMode(ContentMode::scaleToFill);
    }
    if (secondaryTextLabel_) {
        auto text = secondaryTextLabel_->text();
        secondaryTextLabel_->setHidden(!text || text->empty());
    }
}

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
        placing_ = true;
        super->layoutIfNeeded();
        placing_ = false;
    }
}

void ListContentView::partsPlaced() {
    if (!placing_ && placedElsewhere_) {
        placedElsewhere_(*this);
    }
}

void ListContentView::layoutSubviews() {
    hideEmptyParts();
    View::layoutSubviews();
}

} // namespace ui
