#pragma once

#include "ui/Action.h"
#include "ui/AttributedString.h"
#include "ui/Color.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

// A button of a navigation bar or a toolbar: a title, an image, a system item or a custom view, with one target
// and action sent when it is pressed. Not a view: the bar that shows it makes the view.
class BarButtonItem : public fnd::Subclass<BarButtonItem, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<BarButtonItem>& builder) { builder.name("BarButtonItem"); }
    enum class Style { plain, done };
    enum class SystemItem { done, cancel, edit, save, add, flexibleSpace, fixedSpace, close };

    static std::shared_ptr<BarButtonItem> withTitle(std::optional<std::string> title, Style style = Style::plain,
                                                    Action action = {}, const std::shared_ptr<void>& target = nullptr);
    static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image, Style style = Style::plain,
                                                    Action action = {}, const std::shared_ptr<void>& target = nullptr);
    // Done is drawn in the done style; the title of a system item is its English name.
    static std::shared_ptr<BarButtonItem> system(SystemItem item, Action action = {},
                                                 const std::shared_ptr<void>& target = nullptr);
    static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
    static std::shared_ptr<BarButtonItem> flexibleSpace() { return system(SystemItem::flexibleSpace); }
    static std::shared_ptr<BarButtonItem> fixedSpace(double width);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    // Shown instead of the image on a phone whose height is compact (landscape); none falls back to the image.
    const std::shared_ptr<Image>& landscapeImagePhone() const { return landscapeImagePhone_; }
    void setLandscapeImagePhone(std::shared_ptr<Image> image) { landscapeImagePhone_ = std::move(image); }
    const std::shared_ptr<Image>& imageFor(const TraitCollection& traits) const;
    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    const std::optional<SystemItem>& systemItem() const { return systemItem_; }
    bool isSpace() const;
    // The width of a fixed space (0: the bar's default).
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    const std::shared_ptr<View>& customView() const { return customView_; }
    void setCustomView(std::shared_ptr<View> view) { customView_ = std::move(view); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The font and colour of the title in a state; what a state does not set comes from the normal state, then the
    // bar's defaults.
    TextAttributes titleTextAttributes(ControlState state) const;
    void setTitleTextAttributes(TextAttributes attributes, ControlState state);
    const std::optional<Color>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<Color> color) { tintColor_ = std::move(color); }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Held weakly; none sends to the action's code, or by name up the responder chain.
    std::shared_ptr<void> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<void>& target);
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // What a press does: sends the action, unless the item is disabled, a space, or its target has gone.
    // Answers whether the action ran.
    bool press();
    // Sends the action with another sender (a button standing in for the item), unless its target has gone.
    bool sendAction(const fnd::Id& sender) const;

    // The label read to assistive technology: its own, else the title.
    std::optional<std::string> accessibilityLabel() const;
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    const std::optional<std::string>& accessibilityHint() const { return accessibilityHint_; }
    void setAccessibilityHint(std::optional<std::string> hint) { accessibilityHint_ = std::move(hint); }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }

private:
    std::optional<std::string> title_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<Image> landscapeImagePhone_;
    Style style_ = Style::plain;
    std::optional<SystemItem> systemItem_;
    double width_ = 0;
    std::shared_ptr<View> customView_;
    bool enabled_ = true;
    std::optional<Color> tintColor_;
    std::map<ControlState, TextAttributes> titleTextAttributes_;
    int tag_ = 0;
    std::weak_ptr<void> target_;
    bool hasTarget_ = false;
    Action action_;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityHint_;
    std::string accessibilityIdentifier_;
};

class Button;

// The view a bar shows for an item: a button (a press presses the item), the item's custom view, or none for a
// space.
std::shared_ptr<View> makeBarButtonView(const std::shared_ptr<BarButtonItem>& item, const TraitCollection& traits);
// Brings such a button in line with its item's title, image for the bar's traits, style and state, sized to fit.
void configureBarButton(Button& button, const BarButtonItem& item, const TraitCollection& traits);

} // namespace ui
