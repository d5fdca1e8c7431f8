// The layout cycle of View: constraint updates, the engine of the tree, layoutSubviews, safe area and margins.

#include "ui/LayoutDiagnostics.h"
#include "ui/LayoutEngine.h"
#include "ui/MainThread.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

constexpr int maximumRounds = 20;

// A view whose layout keeps failing is named once: a host lays out after every event, and the same line thousands of
// times hides everything else it says.
bool firstTimeUnsettled(const View& view) {
    static std::vector<std::weak_ptr<const View>> named;
    std::erase_if(named, [](const auto& entry) { return entry.expired(); });
    for (const auto& entry : named) {
        if (entry.lock().get() == &view) {
            return false;
        }
    }
    named.push_back(view.weak_from_this());
    return true;
}

} // namespace

// An engine of a view's own is brought up to date when the pass reaches that view, so the pass must run again.
void View::markEngineDirty() {
    requireMainThread();
    View* engineTop = engineRoot();
    engineTop->engineDirty_ = true;
    if (engineTop->laysOutAlone()) {
        markSubtreeNeedsLayout();
    }
}

void View::noteConstantChange(const LayoutConstraintPtr& constraint) {
    requireMainThread();
    View* engineTop = engineRoot();
    engineTop->changedConstants_.push_back(constraint);
    if (engineTop->laysOutAlone()) {
        markSubtreeNeedsLayout();
    }
}

// Brings the engine of this root up to date: constant changes alone take the short way.
void View::updateEngine() {
    requireMainThread();
    if (!engine_) {
        engine_ = std::make_unique<LayoutEngine>(*this);
        engineDirty_ = true;
    }
    if (!engineDirty_ && changedConstants_.empty()) {
        return;
    }
    bool full = engineDirty_ || !engine_->updateConstants(changedConstants_);
    engineDirty_ = false;
    changedConstants_.clear();
    if (full) {
        engine_->update();
    }
    engine_->apply();
}

void View::markSubtreeNeedsLayout() {
    requireMainThread();
    root()->descendantNeedsLayout_ = true;
}

void View::setNeedsUpdateConstraints() {
    requireMainThread();
    needsUpdateConstraints_ = true;
    markEngineDirty();
}

void View::updateConstraintsIfNeeded() {
    requireMainThread();
    auto subviews = subviews_;
    for (const auto& subview : subviews) {
        subview->updateConstraintsIfNeeded();
    }
    if (needsUpdateConstraints_) {
        needsUpdateConstraints_ = false;
        updateConstraints();
        markEngineDirty();
    }
}

void View::setNeedsLayout() {
    requireMainThread();
    needsLayout_ = true;
    markSubtreeNeedsLayout();
}

void View::layoutSubviews() {
    requireMainThread();
    auto subviews = subviews_;
    for (const auto& subview : subviews) {
        if (subview->engineFrame_ && !subview->translatesMask_) {
            subview->placeFromEngine(*subview->engineFrame_);
        }
    }
}

void View::layoutIfNeeded() {
    requireMainThread();
    View* top = root();
    auto keepAlive = top->shared_from_this();
    if (top->inLayoutPass_) {
        // Asked from inside the pass (a layoutSubviews): solve now and lay out this subtree only.
        View* engineTop = engineRoot();
        engineTop->updateConstraintsIfNeeded();
        engineTop->updateEngine();
        layoutSubtree();
        return;
    }
    top->runLayoutPass();
}

void View::layoutSubtree() {
    requireMainThread();
    if (laysOutAlone()) {
        updateEngine();
    }
    if (needsLayout_) {
        needsLayout_ = false;
        // A controller's root view tells its controller around its own layout.
        auto controller = std::dynamic_pointer_cast<ViewController>(owningController_.lock());
        if (controller) {
            controller->viewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller) {
            controller->viewDidLayoutSubviews();
        }
    }
    auto subviews = subviews_;
    for (const auto& subview : subviews) {
        subview->layoutSubtree();
    }
}

void View::runLayoutPass() {
    requireMainThread();
    inLayoutPass_ = true;
    int round = 0;
    for (; round < maximumRounds; ++round) {
        updateConstraintsIfNeeded();
        bool insetsChanged = false;
        updateInsetsFromGeometry(insetsChanged, traitCollection().layoutDirection);
        updateEngine();
        if (!descendantNeedsLayout_ && !engineDirty_ && changedConstants_.empty()) {
            break;
        }
        descendantNeedsLayout_ = false;
        layoutSubtree();
    }
    inLayoutPass_ = false;
    if (round == maximumRounds) {
        noteUnsettledLayoutPass();
        if (firstTimeUnsettled(*this)) {
            reportLayoutDiagnostic("Layout of " + layoutName() + " did not settle after " +
                                   std::to_string(maximumRounds) + " rounds");
        }
    }
}

void View::updateInsetsFromGeometry(bool& changed, LayoutDirection direction) {
    requireMainThread();
    if (overrideTraits_) {
        direction = overrideTraits_->layoutDirection;
    }
    auto subviews = subviews_;
    auto super = superview();
    EdgeInsets safe = additionalSafeAreaInsets_;
    Rect f = frame();
    if (super) {
        Rect sb = super->bounds();
        EdgeInsets si = super->safeAreaInsets_;
        double bottomEdge = sb.height();
        double rightEdge = sb.width();
        double bottomBand = f.height();
        double rightBand = f.width();
        // Scrolling moves a scroll view's content, not the content's safe area; and the content keeps clear only of
        // the edges its adjusted inset does not already keep clear. Its far edges are the content's own ends, which
        // scroll into sight: measured from the visible ones, content reaching below them would be inset by as much
        // as it overflows, grow by that, and overflow further at every pass.
        if (auto* scroll = dynamic_cast<const ScrollView*>(super.get())) {
            si = scroll->contentSafeAreaInsets();
            bottomEdge = std::max(bottomEdge, scroll->contentSize().height);
            rightEdge = std::max(rightEdge, scroll->contentSize().width);
            bottomBand = std::min(bottomBand, si.bottom);
            rightBand = std::min(rightBand, si.right);
        } else {
            f = f.offsetBy(-sb.minX(), -sb.minY());
        }
        safe.top += std::clamp(si.top - f.minY(), 0.0, f.height());
        safe.left += std::clamp(si.left - f.minX(), 0.0, f.width());
        safe.bottom += std::clamp(f.maxY() - (bottomEdge - si.bottom), 0.0, std::max(0.0, bottomBand));
        safe.right += std::clamp(f.maxX() - (rightEdge - si.right), 0.0, std::max(0.0, rightBand));
    }
    if (safe != safeAreaInsets_) {
        safeAreaInsets_ = safe;
        changed = true;
        setNeedsLayout();
        if (safeAreaGuide_) {
            markEngineDirty();
        }
        safeAreaInsetsDidChange();
    }
    EdgeInsets margins = margins_.resolved(direction);
    if (insetsMarginsFromSafeArea_) {
        margins.top += safeAreaInsets_.top;
        margins.left += safeAreaInsets_.left;
        margins.bottom += safeAreaInsets_.bottom;
        margins.right += safeAreaInsets_.right;
    }
    if (preservesSuperviewMargins_ && super) {
        const EdgeInsets& sm = super->effectiveMargins_;
        Rect sb = super->bounds();
        margins.top = std::max(margins.top, sm.top - f.minY());
        margins.left = std::max(margins.left, sm.left - f.minX());
        margins.bottom = std::max(margins.bottom, sm.bottom - (sb.height() - f.maxY()));
        margins.right = std::max(margins.right, sm.right - (sb.width() - f.maxX()));
    }
    if (margins != effectiveMargins_) {
        effectiveMargins_ = margins;
        changed = true;
        setNeedsLayout();
        if (marginsGuide_) {
            markEngineDirty();
        }
        layoutMarginsDidChange();
    }
    for (const auto& subview : subviews) {
        subview->updateInsetsFromGeometry(changed, direction);
    }
}

double View::fittedHeight(View& content, double width, double contentWidth) {
    requireMainThread();
    if (!superview()) {
        setFrame(Rect(0, 0, width, std::max(frame().height(), 1.0)));
        content.setFrame(Rect(0, 0, contentWidth, bounds().height()));
        bool changed = false;
        updateInsetsFromGeometry(changed, traitCollection().layoutDirection);
    }
    return content
        .systemLayoutSizeFitting({contentWidth, 0}, LayoutPriority::required, LayoutPriority::fittingSizeLevel)
        .height;
}

Size View::systemLayoutSizeFitting(Size targetSize) {
    requireMainThread();
    return systemLayoutSizeFitting(targetSize, LayoutPriority::fittingSizeLevel, LayoutPriority::fittingSizeLevel);
}

Size View::systemLayoutSizeFitting(Size targetSize, LayoutPriority horizontalFittingPriority,
                                   LayoutPriority verticalFittingPriority) {
    requireMainThread();
    updateConstraintsIfNeeded();
    if (fittingEngine_) {
        fittingEngine_->setFittingTarget(targetSize, horizontalFittingPriority, verticalFittingPriority);
    } else {
        fittingEngine_ =
            std::make_unique<LayoutEngine>(*this, targetSize, horizontalFittingPriority, verticalFittingPriority);
    }
    fittingEngine_->update();
    return fittingEngine_->fittingSize();
}

} // namespace ui
