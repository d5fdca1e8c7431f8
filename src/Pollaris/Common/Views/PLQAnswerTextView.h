#pragma once

#include "Pollaris/Common/Views/PLQContentSizeObservation.h"
#include "Pollaris/Common/Views/PLQDefaultFont.h"
#include "ui/Accessibility.h"
#include "ui/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// The multi-line answer input: a placeholder behind the text while it is empty, a keyboard bar with Done, a font
// that follows the user's text size, and, while editing, an accessibility action that dismisses the keyboard.
// Made through `create` (or `make<T>` for a subclass), which runs the shared set-up once the object exists.
class PLQAnswerTextView : public fnd::Subclass<PLQAnswerTextView, ui::TextView>, public PLQDefaultFont {
public:
    static void describe(fnd::ClassBuilder<PLQAnswerTextView>& builder) { builder.name("PLQAnswerTextView"); }

    template <class T = PLQAnswerTextView> static std::shared_ptr<T> make(const ui::Rect& frame = {}) {
        auto view = std::make_shared<T>(frame);
        view->commonInit();
        return view;
    }
    static std::shared_ptr<PLQAnswerTextView> create(const ui::Rect& frame = {}) {
        return make<PLQAnswerTextView>(frame);
    }
    using Subclass::Subclass;
    ~PLQAnswerTextView() override;

    const std::optional<std::string>& placeholder() const { return placeholder_; }
    // None shows the framework's own hint.
    void setPlaceholder(std::optional<std::string> placeholder);
    const std::shared_ptr<ui::TextView>& placeholderView() const { return placeholderView_; }

    // The system font 2 points above the subheadline size.
    ui::Font defaultFont() const override;
    virtual void updateAppearance();

    void setText(std::string text) override;
    void setFont(ui::Font font) override;
    void setTextContainerInset(const ui::EdgeInsets& inset) override;
    void setBackgroundColor(std::optional<ui::Color> color) override;
    void layoutMarginsDidChange() override;
    void layoutSubviews() override;
    std::vector<std::shared_ptr<ui::AccessibilityCustomAction>> accessibilityCustomActions() override;

protected:
    virtual void commonInit();

private:
    void setUpConstraints();
    void updatePlaceholderVisibility();

    std::optional<std::string> placeholder_;
    std::shared_ptr<ui::TextView> placeholderView_;
    std::shared_ptr<ui::AccessibilityCustomAction> dismissAction_;
    PLQContentSizeObservation contentSize_;
    fnd::NotificationCenter::Token textChangeToken_;
};

// The multi-line input of form rows.
class PLQFormTextView : public fnd::Subclass<PLQFormTextView, PLQAnswerTextView> {
public:
    static void describe(fnd::ClassBuilder<PLQFormTextView>& builder) { builder.name("PLQFormTextView"); }
    static std::shared_ptr<PLQFormTextView> create(const ui::Rect& frame = {}) { return make<PLQFormTextView>(frame); }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

} // namespace pollaris
