#pragma once

#include "dispatch/Timer.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace pollaris {

// A 10-point dot in the tint colour, at full opacity when completed and 0.6 otherwise.
class PLQProgressCircleView : public fnd::Subclass<PLQProgressCircleView, ui::View> {
public:
    static constexpr double dimension = 10;

    static void describe(fnd::ClassBuilder<PLQProgressCircleView>& builder) { builder.name("PLQProgressCircleView"); }
    static std::shared_ptr<PLQProgressCircleView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    bool completed() const { return completed_; }
    void setCompleted(bool completed);

    ui::Size intrinsicContentSize() const override { return {dimension, dimension}; }
    ui::Size sizeThatFits(ui::Size size) const override;
    void tintColorDidChange() override;

private:
    bool completed_ = false;
};

// A row of dots that light up one after another, every 0.5 s while the view is in a window; with n dots the
// sequence runs from none lit to all n and starts again.
class PLQProgressView : public fnd::Subclass<PLQProgressView, ui::View> {
public:
    static constexpr double stepInterval = 0.5;
    static constexpr double spacing = 4;

    static void describe(fnd::ClassBuilder<PLQProgressView>& builder) { builder.name("PLQProgressView"); }
    // Three dots.
    static std::shared_ptr<PLQProgressView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;
    ~PLQProgressView() override;

    long count() const { return count_; }
    // A count equal to the current one keeps the dots.
    void setCount(long count);
    long index() const { return index_; }
    void setIndex(long index);
    void incrementIndex();
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_ != nullptr; }
    const std::vector<std::shared_ptr<PLQProgressCircleView>>& dots() const { return dots_; }

    ui::Size sizeThatFits(ui::Size size) const override;
    ui::Size intrinsicContentSize() const override { return sizeThatFits({}); }
    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    long count_ = 0;
    long index_ = 0;
    std::vector<std::shared_ptr<PLQProgressCircleView>> dots_;
    std::shared_ptr<dispatch::Timer> timer_;
};

} // namespace pollaris
