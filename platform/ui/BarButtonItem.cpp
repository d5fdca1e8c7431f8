/*
 * Builds bar items, decides whether a press may run their action, and makes the views that stand
 * for them in a bar. A button from makeBarButtonView holds its item weakly and calls press, which
 * checks the enabled state, the kind of item and the target before performing the action. Title
 * attributes are resolved per state here, and configureBarButton fills in the default font.
 */
#include "ui/BarButtonItem.h"

#include "ui/Button.h"

namespace ui {

namespace {

const char* systemTitle(BarButtonItem::SystemItem item) {
    using S = BarButtonItem::SystemItem;
    switch (item) {
    case S::done:
        return "Done";
    case S::cancel:
        return "Cancel";
    case S::edit:
        return "Edit";
    case S::save:
        return "Save";
    case S::add:
        return "Add";
    case S::close:
        return "Close";
    case S::flexibleSpace:
    case S::fixedSpace:
        break;
    }
    // A space has no title. system turns the null into an empty optional, since a std::string
    // cannot be built from a null pointer.
    return nullptr;
}

} // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::optional<std::string> title, Style style, Action action,
                                                        const std::shared_ptr<void>& target) {
    auto item = std::make_shared<BarButtonItem>();
    item->title_ = std::move(title);
    item->style_ = style;
    item->action_ = std::move(action);
    item->setTarget(target);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image, Style style, Action action,
                                                        const std::shared_ptr<void>& target) {
    auto item = withTitle(std::nullopt, style, std::move(action), target);
    item->image_ = std::move(image);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::system(SystemItem systemItem, Action action,
                                                     const std::shared_ptr<void>& target) {
    const char* title = systemTitle(systemItem);
    auto item = withTitle(title ? std::optional<std::string>(title) : std::nullopt,
                          systemItem == SystemItem::done ? Style::done : Style::plain, std::move(action), target);
    // isSpace reads this, so without it a space would accept presses and be given a button.
    item->systemItem_ = systemItem;
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
    auto item = std::make_shared<BarButtonItem>();
    item->customView_ = std::move(view);
    return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
    auto item = system(SystemItem::fixedSpace);
    item->width_ = width;
    return item;
}

bool BarButtonItem::isSpace() const {
    return systemItem_ == SystemItem::flexibleSpace || systemItem_ == SystemItem::fixedSpace;
}

void BarButtonItem::setTarget(const std::shared_ptr<void>& target) {
    target_ = target;
    // An expired weak pointer looks like one that was never set, and the flag tells them apart: an
    // action without a target is still performed, one whose target has gone is not.
    hasTarget_ = target != nullptr;
}

bool BarButtonItem::press() {
    if (!enabled_ || isSpace() || (hasTarget_ && target_.expired())) {
        return false;
    }
    // Keeps the item alive should the action drop the last other reference. shared_from_this needs
    // an item owned by a shared_ptr, as the factories make it.
    auto self = shared_from_this();
    return performAction(action_, self);
}

// Unlike press, this checks neither the enabled state nor for a space, so that is left to the
// caller.
bool BarButtonItem::sendAction(const fnd::Id& sender) const {
    if (hasTarget_ && target_.expired()) {
        return false;
    }
    return performAction(action_, sender);
}

TextAttributes BarButtonItem::titleTextAttributes(ControlState state) const {
    auto normal = titleTextAttributes_.find(ControlState::normal);
    TextAttributes attributes = normal != titleTextAttributes_.end() ? normal->second : TextAttributes();
    // Other states lie over normal: with a font and red in normal and only blue in highlighted,
    // highlighted gets normal's font and blue.
    if (auto own = titleTextAttributes_.find(state);
        state != ControlState::normal && own != titleTextAttributes_.end()) {
        attributes = attributes.merged(own->second);
    }
    return attributes;
}

void BarButtonItem::setTitleTextAttributes(TextAttributes attributes, ControlState state) {
    // Replaces the state's whole set rather than merging into it.
    titleTextAttributes_[state] = std::move(attributes);
}

std::optional<std::string> BarButtonItem::accessibilityLabel() const {
    return accessibilityLabel_ ? accessibilityLabel_ : title_;
}

const std::shared_ptr<Image>& BarButtonItem::imageFor(const TraitCollection& traits) const {
    bool landscapePhone = traits.userInterfaceIdiom == UserInterfaceIdiom::phone &&
                          traits.verticalSizeClass == UserInterfaceSizeClass::compact;
    // Both branches are members, so the returned reference is to the item's own pointer and must
    // not outlive the item.
    return landscapePhone && landscapeImagePhone_ ? landscapeImagePhone_ : image_;
}

void configureBarButton(Button& button, const BarButtonItem& item, const TraitCollection& traits) {
    button.setTitle(item.title(), ControlState::normal);
    button.setImage(item.imageFor(traits), ControlState::normal);
    auto normal = item.titleTextAttributes(ControlState::normal);
    // The label gets one font, that of the normal state; fonts set for other states are not read
    // here.
    button.titleLabel()->setFont(normal.font.value_or(item.style() == BarButtonItem::Style::done
                                                          ? Font::systemFont(17, FontWeight::semibold)
                                                          : Font::systemFont(17)));
    for (auto state : {ControlState::normal, ControlState::highlighted, ControlState::disabled}) {
        button.setTitleColor(item.titleTextAttributes(state).foregroundColor, state);
    }
    button.setTintColor(item.tintColor());
    button.setEnabled(item.isEnabled());
    button.setAccessibilityLabel(item.accessibilityLabel());
    button.setAccessibilityIdentifier(item.accessibilityIdentifier());
    button.setTag(item.tag());
    // Comes last because the fitted size depends on the title, image and font set above.
    button.sizeToFit();
}

std::shared_ptr<View> makeBarButtonView(const std::shared_ptr<BarButtonItem>& item, const TraitCollection& traits) {
    // Tested before the space check, so a custom view wins. It is the same object on each call,
    // while a button is made anew.
    if (item->customView()) {
        return item->customView();
    }
    if (item->isSpace()) {
        return nullptr;
    }
    auto button = Button::create(ButtonType::system);
    configureBarButton(*button, *item, traits);
    // The button does not keep its item alive, and once the item is gone a press does nothing. The
    // action's name is read once here, but press uses the action the item has at that time.
    std::weak_ptr<BarButtonItem> weak = item;
    button->addAction(Action(item->action().name,
                             [weak] {
                                 if (auto pressed = weak.lock()) {
                                     pressed->press();
                                 }
                             }),
                      ControlEvents::touchUpInside);
    return button;
}

} // namespace ui
