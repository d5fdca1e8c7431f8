/*
 * Keeps a title, attributed title, title colour and image for each control state and shows the
 * current set in one label and one image view. Setters and state changes run refresh(), which
 * copies the current values into those two views, attaches them when they have something to show,
 * hides the empty ones and asks for layout. layoutSubviews() then places both as one group, using
 * the same title and image sizes that the intrinsic size is built from.
 */
#include "ui/Button.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace ui {

namespace {

double horizontal(const EdgeInsets& insets) {
    return insets.left + insets.right;
}

double vertical(const EdgeInsets& insets) {
    return insets.top + insets.bottom;
}

} // namespace

std::shared_ptr<Button> Button::create(ButtonType type) {
    return std::make_shared<Button>(type);
}

Button::Button(ButtonType type) : Button(Rect{}, type) {}

Button::Button(const Rect& frame, ButtonType type)
    : Subclass(frame), type_(type), titleLabel_(std::make_shared<Label>()), imageView_(std::make_shared<ImageView>()) {
    titleLabel_->setFont(Font::systemFont(15));
    // Stored as ordinary content of the normal state, so the other states fall back on it and
    // setImage() can replace it.
    if (type == ButtonType::detailDisclosure) {
        content_[ControlState::normal].image = Image::systemNamed("info.circle");
    }
    refresh();
}

// --- Per-state content

template <class T> T Button::lookup(T StateContent::*member, ControlState state) const {
    // Each field falls back on its own: a highlighted state with only a title still takes its
    // image from the normal state. An empty string counts as a value and does not fall back;
    // passing nullopt to a setter restores the fallback.
    if (auto it = content_.find(state); it != content_.end() && it->second.*member) {
        return it->second.*member;
    }
    if (auto it = content_.find(ControlState::normal); it != content_.end()) {
        return it->second.*member;
    }
    return T{};
}

std::optional<std::string> Button::title(ControlState state) const {
    return lookup(&StateContent::title, state);
}

void Button::setTitle(std::optional<std::string> title, ControlState state) {
    content_[state].title = std::move(title);
    refresh();
}

std::optional<AttributedString> Button::attributedTitle(ControlState state) const {
    return lookup(&StateContent::attributedTitle, state);
}

void Button::setAttributedTitle(std::optional<AttributedString> title, ControlState state) {
    content_[state].attributedTitle = std::move(title);
    refresh();
}

std::optional<Color> Button::titleColor(ControlState state) const {
    return lookup(&StateContent::titleColor, state);
}

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
    content_[state].titleColor = std::move(color);
    refresh();
}

std::shared_ptr<Image> Button::image(ControlState state) const {
    return lookup(&StateContent::image, state);
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
    content_[state].image = std::move(image);
    refresh();
}

// Attributed titles are looked up first, fallback included, so an attributed title of the normal
// state also wins over a plain title set for the highlighted state. refresh() chooses in the same
// order.
std::optional<std::string> Button::currentTitle() const {
    if (auto attributed = currentAttributedTitle()) {
        return attributed->string();
    }
    return title(state());
}

std::optional<AttributedString> Button::currentAttributedTitle() const {
    return attributedTitle(state());
}

Color Button::currentTitleColor() const {
    ControlState now = state();
    // Looks in the map directly because titleColor() would fall back to the normal colour and so
    // hide that the state has none of its own, which system buttons need to know to derive one.
    if (auto own = content_.find(now); own != content_.end() && own->second.titleColor) {
        return *own->second.titleColor;
    }
    if (type_ == ButtonType::custom) {
        return titleColor(now).value_or(Color::white());
    }
    // System buttons derive the other states from the normal colour, or the tint.
    Color normal = titleColor(ControlState::normal).value_or(tintColor());
    // Tested before highlighting, so a button that is both disabled and highlighted is grey.
    if (!isEnabled()) {
        return Color::tertiaryLabel();
    }
    return isHighlighted() ? normal.withAlphaComponent(0.2) : normal;
}

std::shared_ptr<Image> Button::currentImage() const {
    return image(state());
}

// The label and image must be filled first, since attaching and hiding below both depend on what
// they hold.
void Button::refresh() {
    if (auto attributed = currentAttributedTitle()) {
        titleLabel_->setAttributedText(std::move(attributed));
    } else {
        titleLabel_->setText(title(state()));
    }
    titleLabel_->setTextColor(currentTitleColor());
    imageView_->setImage(currentImage());
    // During construction no shared_ptr owns the button yet, so attaching waits for a later
    // refresh or for layoutSubviews().
    if (!weak_from_this().expired()) {
        attachContent();
    }
    // Views are hidden rather than removed when their content goes away, so once attached they
    // stay subviews.
    titleLabel_->setHidden(!titleLabel_->text());
    imageView_->setHidden(!imageView_->image());
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void Button::attachContent() {
    // Subviews only once there is something to show, so an empty button has none.
    if (titleLabel_->text() && !titleLabel_->superview()) {
        addSubview(titleLabel_);
    }
    if (imageView_->image() && !imageView_->superview()) {
        addSubview(imageView_);
    }
}

void Button::stateDidChange() {
    Control::stateDidChange();
    refresh();
}

// Of the values refresh() sets, only the title colour is derived from the tint, so no new size or
// layout is needed.
void Button::tintColorDidChange() {
    Control::tintColorDidChange();
    titleLabel_->setTextColor(currentTitleColor());
}

// --- Placement

void Button::setContentEdgeInsets(const EdgeInsets& insets) {
    contentInsets_ = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

// Title and image insets are not part of intrinsicContentSize(), so unlike the content insets they
// only need a new layout.
void Button::setTitleEdgeInsets(const EdgeInsets& insets) {
    titleInsets_ = insets;
    setNeedsLayout();
}

void Button::setImageEdgeInsets(const EdgeInsets& insets) {
    imageInsets_ = insets;
    setNeedsLayout();
}

Size Button::titleSize() const {
    return titleLabel_->text() ? titleLabel_->intrinsicContentSize() : Size{};
}

Size Button::imageSize() const {
    return imageView_->image() ? imageView_->image()->size() : Size{};
}

// A 60 by 18 title beside a 20 by 20 image, with content insets of 8 at the sides and 4 above and
// below, gives 60 + 20 + 16 = 96 by 20 + 8 = 28.
Size Button::intrinsicContentSize() const {
    Size title = titleSize(), image = imageSize();
    return {title.width + image.width + horizontal(contentInsets_),
            std::max(title.height, image.height) + vertical(contentInsets_)};
}

Size Button::sizeThatFits(Size size) const {
    (void)size;
    // The offered size is ignored; the answer is the same however little room there is.
    return intrinsicContentSize();
}

// The image and the title are laid side by side as one group in the content area; their own insets then move each
// without resizing it (an image keeps its size; a title only narrows where its insets leave it too little room), by
// the inset on the side they are aligned to, or by half the difference of both sides when centred.
void Button::layoutSubviews() {
    Control::layoutSubviews();
    attachContent();
    Rect area = bounds().inset(contentInsets_);
    Size image = imageSize(), title = titleSize();
    // The image keeps its width and the title gives way: in an area 100 wide, a 20 wide image and
    // title insets of 5 on each side leave the title at most 70. The inner max keeps the width
    // from going negative.
    title.width = std::min(title.width, std::max(0.0, area.width() - image.width - horizontal(titleInsets_)));

    using H = ControlContentHorizontalAlignment;
    using V = ControlContentVerticalAlignment;
    H alignment = contentHorizontalAlignment();
    bool rtl = traitCollection().layoutDirection == LayoutDirection::rightToLeft;
    // Leading and trailing become left or right here, so the code below need not know the
    // direction. Only the group's side follows it; the image stays left of the title either way.
    if (alignment == H::leading) {
        alignment = rtl ? H::right : H::left;
    } else if (alignment == H::trailing) {
        alignment = rtl ? H::left : H::right;
    }
    // Fill stretches the title only when there is no image; with one, the group is placed as for
    // left.
    if (alignment == H::fill && image.width == 0) {
        title.width = std::max(0.0, area.width() - horizontal(titleInsets_));
    }
    double width = image.width + title.width;
    // Centred in an area 200 wide starting at 0, a group of 20 + 60 starts at (200 - 80) / 2 = 60.
    double x = alignment == H::left    ? area.minX()
               : alignment == H::right ? area.maxX() - width
               : alignment == H::fill  ? area.minX()
                                       : area.minX() + (area.width() - width) / 2;
    const V vertical = contentVerticalAlignment();

    // Captures x by reference: the call for the title must see it moved past the image. When
    // centred, insets of 10 left and 0 right shift by 5.
    auto place = [&](Size size, const EdgeInsets& insets) {
        double dx = alignment == H::left || alignment == H::fill ? insets.left
                    : alignment == H::right                      ? -insets.right
                                                                 : (insets.left - insets.right) / 2;
        switch (vertical) {
        case V::top:
            return Rect(x + dx, area.minY() + insets.top, size.width, size.height);
        case V::bottom:
            return Rect(x + dx, area.maxY() - insets.bottom - size.height, size.width, size.height);
        // The one vertical case that replaces the height, for the image view as well as the title.
        case V::fill:
            return Rect(x + dx, area.minY() + insets.top, size.width,
                        std::max(0.0, area.height() - insets.top - insets.bottom));
        case V::center:
            break;
        }
        return Rect(x + dx, area.minY() + (area.height() - size.height + insets.top - insets.bottom) / 2, size.width,
                    size.height);
    };
    imageView_->setFrame(place(image, imageInsets_));
    // Advances by the bare image width, so the image's insets do not push the title.
    x += image.width;
    titleLabel_->setFrame(place(title, titleInsets_));
}

std::shared_ptr<View> Button::viewForFirstBaselineLayout() {
    // Until the title has been attached, the base class's choice stands in.
    return titleLabel_->superview() ? std::static_pointer_cast<View>(titleLabel_) : View::viewForFirstBaselineLayout();
}

std::shared_ptr<View> Button::viewForLastBaselineLayout() {
    return viewForFirstBaselineLayout();
}

std::string Button::debugDetails() const {
    std::string details = Control::debugDetails();
    if (type_ == ButtonType::system) {
        details += details.empty() ? "system" : " system";
    }
    return details;
}

} // namespace ui
