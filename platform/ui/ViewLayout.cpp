// The layout cycle of View: constraint updates, the engine of the tree, layoutSubviews, safe area and margins.

#include "ui/LayoutDiagnostics.h"
#include "ui/LayoutEngine.h"
#include "ui/MainThread.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <algorithm>

namespace ui {

namespace {

constexpr int maximumRounds = 20;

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
        reportLayoutDiagnostic("Layout of " + layoutName() + " did not settle after " + std::to_string(maximumRounds) +
                               " rounds");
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
        // Scrolling moves a scroll view's content, not the content's safe area; and the content keeps clear only of
        // the edges its adjusted inset does not already keep clear.
        if (auto* scroll = dynamic_cast<const ScrollView*>(super.get())) {
            si = scroll->contentSafeAreaInsets();
        } else {
            f = f.offsetBy(-sb.minX(), -sb.minY());
        }
        safe.top += std::clamp(si.top - f.minY(), 0.0, f.height());
        safe.left += std::clamp(si.left - f.minX(), 0.0, f.width());
        safe.bottom += std::clamp(f.maxY() - (sb.height() - si.bottom), 0.0, f.height());
        safe.right += std::clamp(f.maxX() - (sb.width() - si.right), 0.0, f.width());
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
