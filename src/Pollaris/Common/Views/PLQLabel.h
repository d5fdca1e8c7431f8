#pragma once

#include "Pollaris/Common/Views/PLQDefaultFont.h"
#include "Pollaris/Common/Views/PLQContentSizeObservation.h"
#include "ui/Label.h"

#include <memory>

namespace pollaris {

// The base of the step pages' labels: a font from its class that follows the user's text size, and a new layout
// when that size changes. Made through `create` (or `make<T>` for a subclass), which runs the shared set-up once the
// object exists, so that the most-derived class's default font applies.
class PLQLabel : public fnd::Subclass<PLQLabel, ui::Label>, public PLQDefaultFont {
public:
    static void describe(fnd::ClassBuilder<PLQLabel>& builder) { builder.name("PLQLabel"); }

    template <class T = PLQLabel> static std::shared_ptr<T> make(const ui::Rect& frame = {}) {
        auto label = std::make_shared<T>(frame);
        label->init_PLQLabel();
        return label;
    }
    static std::shared_ptr<PLQLabel> create(const ui::Rect& frame = {}) { return make<PLQLabel>(frame); }

    using Subclass::Subclass;

    // The medium system font at the subheadline size + 3.
    ui::Font defaultFont() const override;
    // Observes text-size changes, takes the class's default font, then updates the appearance.
    virtual void init_PLQLabel();
    // Invalidates the intrinsic size; subclasses re-apply their font here.
    virtual void updateAppearance();
    void willMoveToWindow(const std::shared_ptr<ui::View>& newWindow) override;

private:
    PLQContentSizeObservation contentSize_;
};

// The footnote under a step footer's buttons; its font is set once, at creation.
class PLQFootnoteLabel : public fnd::Subclass<PLQFootnoteLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQFootnoteLabel>& builder) { builder.name("PLQFootnoteLabel"); }
    static std::shared_ptr<PLQFootnoteLabel> create(const ui::Rect& frame = {}) {
        return make<PLQFootnoteLabel>(frame);
    }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

// The instruction text of a step header; it takes its font again at every trait change, rotation included.
class PLQSubheadlineLabel : public fnd::Subclass<PLQSubheadlineLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQSubheadlineLabel>& builder) { builder.name("PLQSubheadlineLabel"); }
    static std::shared_ptr<PLQSubheadlineLabel> create(const ui::Rect& frame = {}) {
        return make<PLQSubheadlineLabel>(frame);
    }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
};

// The detail line of a choice row; its font is set once, at creation.
class PLQSelectionSubTitleLabel : public fnd::Subclass<PLQSelectionSubTitleLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQSelectionSubTitleLabel>& builder) {
        builder.name("PLQSelectionSubTitleLabel");
    }
    static std::shared_ptr<PLQSelectionSubTitleLabel> create(const ui::Rect& frame = {}) {
        return make<PLQSelectionSubTitleLabel>(frame);
    }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
};

// The step title: bold in the title style of the first window; its font comes back at every appearance update, so
// an owner's font lasts until the next text-size change or move to a window.
class PLQTitleLabel : public fnd::Subclass<PLQTitleLabel, PLQLabel> {
public:
    static void describe(fnd::ClassBuilder<PLQTitleLabel>& builder) { builder.name("PLQTitleLabel"); }
    static std::shared_ptr<PLQTitleLabel> create(const ui::Rect& frame = {}) { return make<PLQTitleLabel>(frame); }
    using Subclass::Subclass;
    ui::Font defaultFont() const override;
    void updateAppearance() override;
};

} // namespace pollaris
