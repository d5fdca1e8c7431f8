#pragma once

#include "Pollaris/Common/Views/PLQLabel.h"

#include <memory>

namespace pollaris {

// Form item labels: medium weight, 5 points above the caption-1 size; set once, at creation.
class PLQCaption1Label : public fnd::Subclass<PLQCaption1Label, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQCaption1Label>& builder) { builder.name("PLQCaption1Label"); }
    static std::shared_ptr<PLQCaption1Label> create(const ui::Rect& frame = {}) {
        return make<PLQCaption1Label>(frame);
    }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

// A page headline: light weight, sized from the headline style by the first window's metrics and capped there.
// Survey mode uses the smaller survey metrics on every window.
class PLQHeadlineLabel : public fnd::Subclass<PLQHeadlineLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQHeadlineLabel>& builder) { builder.name("PLQHeadlineLabel"); }
    static std::shared_ptr<PLQHeadlineLabel> create(const ui::Rect& frame = {}) {
        return make<PLQHeadlineLabel>(frame);
    }
    using Subclass::Subclass;

    // The class's font, in normal mode.
    static ui::Font classDefaultFont();
    // The font of the label's own mode.
    ui::Font defaultFont() const override;
    void updateAppearance() override;

    bool useSurveyMode() const { return useSurveyMode_; }
    void setUseSurveyMode(bool useSurveyMode);

protected:
    ui::AccessibilityTraits defaultAccessibilityTraits() const override {
        return PLQLabel::defaultAccessibilityTraits() | ui::AccessibilityTraits::header;
    }

private:
    static ui::Font fontForMode(bool surveyMode);
    bool useSurveyMode_ = false;
};

// Body text in the system font at the body style's size; it follows text-size changes.
class PLQBodyLabel : public fnd::Subclass<PLQBodyLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQBodyLabel>& builder) { builder.name("PLQBodyLabel"); }
    static std::shared_ptr<PLQBodyLabel> create(const ui::Rect& frame = {}) { return make<PLQBodyLabel>(frame); }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
    void updateAppearance() override;
};

// The unit beside an answer: the system font at the headline style's size; set once, at creation.
class PLQUnitLabel : public fnd::Subclass<PLQUnitLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQUnitLabel>& builder) { builder.name("PLQUnitLabel"); }
    static std::shared_ptr<PLQUnitLabel> create(const ui::Rect& frame = {}) { return make<PLQUnitLabel>(frame); }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

// The title of a choice row: the preferred body font; set once, at creation.
class PLQSelectionTitleLabel : public fnd::Subclass<PLQSelectionTitleLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQSelectionTitleLabel>& builder) { builder.name("PLQSelectionTitleLabel"); }
    static std::shared_ptr<PLQSelectionTitleLabel> create(const ui::Rect& frame = {}) {
        return make<PLQSelectionTitleLabel>(frame);
    }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

} // namespace pollaris
