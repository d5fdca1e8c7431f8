#pragma once

#include "dispatch/Timer.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace pollaris {

// One chevron: orientation 0 points left, any other value right. Made only with an orientation.
class PLQArrowView : public fnd::Subclass<PLQArrowView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQArrowView>& builder) { builder.name("PLQArrowView"); }
    static std::shared_ptr<PLQArrowView> createWithOrientation(long orientation);
    // An arrow needs its orientation: raises "method unavailable".
    [[noreturn]] static std::shared_ptr<PLQArrowView> create(const ui::Rect& frame);

    explicit PLQArrowView(long orientation);

    long orientation() const { return orientation_; }
    bool completed() const { return completed_; }
    // Full opacity when completed, 0.6 otherwise.
    void setCompleted(bool completed);

    ui::Size intrinsicContentSize() const override { return {16, 24}; }
    void tintColorDidChange() override;
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

private:
    long orientation_;
    bool completed_ = false;
};

// Three chevrons that light up one after another, from the tail of the direction they point to, every 0.5 s while
// the view is in a window.
class PLQDirectionView : public fnd::Subclass<PLQDirectionView, ui::View> {
public:
    static constexpr double stepInterval = 0.5;

    static void describe(fnd::ClassBuilder<PLQDirectionView>& builder) { builder.name("PLQDirectionView"); }
    static std::shared_ptr<PLQDirectionView> createWithOrientation(long orientation);
    // A direction view needs its orientation: raises "method unavailable".
    [[noreturn]] static std::shared_ptr<PLQDirectionView> create(const ui::Rect& frame);

    explicit PLQDirectionView(long orientation);
    ~PLQDirectionView() override;

    long orientation() const { return orientation_; }
    const std::shared_ptr<PLQArrowView>& leftArrow() const { return leftArrow_; }
    const std::shared_ptr<PLQArrowView>& middleArrow() const { return middleArrow_; }
    const std::shared_ptr<PLQArrowView>& rightArrow() const { return rightArrow_; }
    long index() const { return index_; }
    void setIndex(long index);
    void incrementIndex();
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    const std::vector<ui::LayoutConstraintPtr>& layoutConstraints() const { return constraints_; }
    void setUpConstraints();

    void didMoveToWindow() override;

private:
    void commonInit();

    long orientation_;
    std::shared_ptr<PLQArrowView> leftArrow_, middleArrow_, rightArrow_;
    long index_ = 0;
    std::shared_ptr<dispatch::Timer> timer_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
};

} // namespace pollaris
