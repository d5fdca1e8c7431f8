/*
 * Lays out a list of arranged views in a row or column by generating layout constraints. Edits to
 * the list and to the settings only mark the stack dirty; the next updateConstraints throws away
 * the generated constraints and gap guides and builds new ones from the current state. Constraints
 * along the axis chain the visible views from one edge to the other, and constraints across it
 * follow the alignment. Hidden views stay in the list but take no part in the chain, its gaps or
 * its shares.
 */
#include "ui/StackView.h"

#include <algorithm>
#include <fmt/format.h>

namespace ui {

namespace {

// Keeps the stack as small as its arranged views allow where nothing else sizes it.
constexpr float fitPriority = 49;
// One below required, so that a view's own required size wins over its proportional share instead
// of conflicting with it.
constexpr float proportionPriority = 999;
constexpr float hidingPriority = 999;

const char* distributionName(StackView::Distribution d) {
    switch (d) {
    case StackView::Distribution::fillEqually:
        return "fillEqually";
    case StackView::Distribution::fillProportionally:
        return "fillProportionally";
    case StackView::Distribution::equalSpacing:
        return "equalSpacing";
    // The default stands for fill, so a new enumerator without its own case would be reported as
    // fill.
    default:
        return "fill";
    }
}

const char* alignmentName(StackView::Alignment a) {
    switch (a) {
    case StackView::Alignment::leading:
        return "leading";
    case StackView::Alignment::firstBaseline:
        return "firstBaseline";
    case StackView::Alignment::center:
        return "center";
    case StackView::Alignment::trailing:
        return "trailing";
    case StackView::Alignment::lastBaseline:
        return "lastBaseline";
    default:
        return "fill";
    }
}

} // namespace

// Views go through addArrangedSubview one at a time, so null entries are skipped and a repeated
// view ends up at its last position.
std::shared_ptr<StackView> StackView::create(const std::vector<std::shared_ptr<View>>& arrangedSubviews) {
    auto stack = std::make_shared<StackView>();
    for (const auto& view : arrangedSubviews) {
        stack->addArrangedSubview(view);
    }
    return stack;
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
    insertArrangedSubview(view, arranged_.size());
}

// Also moves a view that is already arranged. The index refers to the list before the move and is
// clamped to the end. Null and the stack itself are ignored.
void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
    if (!view || view.get() == this) {
        return;
    }
    if (auto it = std::find(arranged_.begin(), arranged_.end(), view); it != arranged_.end()) {
        // Erasing the view shifts later entries down by one. Moving A to index 2 in A, B, C lowers
        // the index to 1, and inserting into B, C gives B, A, C, with A still in front of C.
        if (std::size_t(it - arranged_.begin()) < index) {
            --index;
        }
        arranged_.erase(it);
    }
    arranged_.insert(arranged_.begin() + std::ptrdiff_t(std::min(index, arranged_.size())), view);
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    // A view that is already a subview keeps its place in the drawing order; arranging it changes
    // layout only.
    if (view->superview().get() != this) {
        addSubview(view);
    }
    arrangementChanged();
}

// Takes the view out of the arrangement but leaves it a subview. Its custom spacing goes too,
// because entries are keyed by raw pointer and a later view at the same address would inherit it.
void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
    if (std::erase(arranged_, view) > 0) {
        std::erase_if(customSpacing_, [&](const auto& entry) { return entry.first == view.get(); });
        arrangementChanged();
    }
}

// A view that leaves the hierarchy by any route through this hook also leaves the arrangement, so
// no constraints are generated for a view that is no longer inside.
void StackView::willRemoveSubview(const std::shared_ptr<View>& subview) {
    View::willRemoveSubview(subview);
    removeArrangedSubview(subview);
}

// Subviews that are not arranged have no part in the generated constraints, so their changes cause
// no rebuild.
void StackView::subviewLayoutPropertiesDidChange(View& subview) {
    if (std::any_of(arranged_.begin(), arranged_.end(), [&](const auto& v) { return v.get() == &subview; })) {
        arrangementChanged();
    }
}

void StackView::setAxis(LayoutAxis axis) {
    axis_ = axis;
    arrangementChanged();
}

void StackView::setDistribution(Distribution distribution) {
    distribution_ = distribution;
    arrangementChanged();
}

void StackView::setAlignment(Alignment alignment) {
    alignment_ = alignment;
    arrangementChanged();
}

void StackView::setSpacing(double spacing) {
    spacing_ = spacing;
    arrangementChanged();
}

void StackView::setCustomSpacing(double spacing, const std::shared_ptr<View>& after) {
    if (!after) {
        return;
    }
    auto it = std::find_if(customSpacing_.begin(), customSpacing_.end(),
                           [&](const auto& entry) { return entry.first == after.get(); });
    if (it != customSpacing_.end()) {
        it->second = spacing;
    } else {
        customSpacing_.push_back({after.get(), spacing});
    }
    arrangementChanged();
}

// An empty result means the general spacing applies; a stored zero is a real gap of zero.
std::optional<double> StackView::customSpacing(const std::shared_ptr<View>& after) const {
    for (const auto& [view, spacing] : customSpacing_) {
        if (view == after.get()) {
            return spacing;
        }
    }
    return std::nullopt;
}

void StackView::setLayoutMarginsRelativeArrangement(bool relative) {
    marginsRelative_ = relative;
    arrangementChanged();
}

// Several changes in a row cost one rebuild, since the work waits for updateConstraints.
void StackView::arrangementChanged() {
    dirty_ = true;
    setNeedsUpdateConstraints();
}

std::vector<std::shared_ptr<View>> StackView::visibleArranged() const {
    std::vector<std::shared_ptr<View>> visible;
    std::copy_if(arranged_.begin(), arranged_.end(), std::back_inserter(visible),
                 [](const auto& v) { return !v->isHidden(); });
    return visible;
}

std::shared_ptr<View> StackView::viewForFirstBaselineLayout() {
    auto visible = visibleArranged();
    return visible.empty() ? View::viewForFirstBaselineLayout() : visible.front()->viewForFirstBaselineLayout();
}

std::shared_ptr<View> StackView::viewForLastBaselineLayout() {
    auto visible = visibleArranged();
    if (visible.empty()) {
        return View::viewForLastBaselineLayout();
    }
    // In a column the last view holds the last baseline. In a row the views stand side by side, so
    // the first one speaks for the stack.
    return (axis_ == LayoutAxis::vertical ? visible.back() : visible.front())->viewForLastBaselineLayout();
}

void StackView::updateConstraints() {
    if (dirty_) {
        // Cleared before the rebuild, so that a change reported while it runs marks the stack
        // dirty again.
        dirty_ = false;
        rebuild();
    }
    View::updateConstraints();
}

void StackView::rebuild() {
    using A = LayoutAttribute;
    using R = LayoutRelation;
    // The old constraints go before the guides, since some of them refer to those guides.
    LayoutConstraint::deactivate(generated_);
    generated_.clear();
    for (const auto& spacer : spacers_) {
        removeLayoutGuide(spacer);
    }
    spacers_.clear();

    auto visible = visibleArranged();
    bool vertical = axis_ == LayoutAxis::vertical;
    // The views are held against either the margins guide or the stack's own edges; everything
    // below uses box and need not know which.
    std::shared_ptr<LayoutItem> box = marginsRelative_ ? std::shared_ptr<LayoutItem>(layoutMarginsGuide())
                                                       : std::shared_ptr<LayoutItem>(shared_from_this());
    A lead = vertical ? A::top : A::leading;
    A trail = vertical ? A::bottom : A::trailing;
    A length = vertical ? A::height : A::width;
    A crossLead = vertical ? A::leading : A::top;
    A crossTrail = vertical ? A::trailing : A::bottom;
    A crossCenter = vertical ? A::centerX : A::centerY;
    A crossLength = vertical ? A::width : A::height;

    auto make = [&](const std::shared_ptr<LayoutItem>& a, A aa, R r, const std::shared_ptr<LayoutItem>& b, A ba,
                    double m, double c, float priority, const char* identifier) {
        auto constraint = LayoutConstraint::create(a, aa, r, b, ba, m, c);
        constraint->setPriority(priority);
        constraint->setIdentifier(identifier);
        generated_.push_back(constraint);
    };
    // The gap belongs to the view before it. With A, a hidden B and C, the only gap is the one
    // after A, and spacing set after B has no effect until B shows.
    auto gapAfter = [&](const std::shared_ptr<View>& view) { return customSpacing(view).value_or(spacing_); };

    // Along the axis.
    if (!visible.empty()) {
        make(visible.front(), lead, R::equal, box, lead, 1, 0, LayoutPriority::required, "stack-canvas");
        make(box, trail, R::equal, visible.back(), trail, 1, 0, LayoutPriority::required, "stack-canvas");
    }
    double totalGaps = 0;
    for (std::size_t i = 1; i < visible.size(); ++i) {
        const auto& previous = visible[i - 1];
        const auto& next = visible[i];
        double gap = gapAfter(previous);
        totalGaps += gap;
        if (distribution_ != Distribution::equalSpacing) {
            make(next, lead, R::equal, previous, trail, 1, gap, LayoutPriority::required, "stack-spacing");
            continue;
        }
        // Equal gaps: a guide fills each gap, and the guides are equally long.
        auto spacer = LayoutGuide::create();
        spacer->setIdentifier("stack-gap");
        addLayoutGuide(spacer);
        spacers_.push_back(spacer);
        make(spacer, lead, R::equal, previous, trail, 1, 0, LayoutPriority::required, "stack-spacing");
        make(next, lead, R::equal, spacer, trail, 1, 0, LayoutPriority::required, "stack-spacing");
        // The gap is only a minimum here. With gaps of 8 and 20 the guides must be equally long,
        // so both become at least 20.
        make(spacer, length, R::greaterThanOrEqual, nullptr, A::notAnAttribute, 1, gap, LayoutPriority::required,
             "stack-spacing");
        if (spacers_.size() > 1) {
            make(spacer, length, R::equal, spacers_.front(), length, 1, 0, LayoutPriority::required,
                 "stack-equal-spacing");
        } else {
            // Only the first guide is pulled weakly towards its gap; the others follow through
            // their equality with it.
            make(spacer, length, R::equal, nullptr, A::notAnAttribute, 1, gap, fitPriority, "stack-fit");
        }
    }
    if (distribution_ == Distribution::fillEqually) {
        for (std::size_t i = 1; i < visible.size(); ++i) {
            make(visible[i], length, R::equal, visible.front(), length, 1, 0, LayoutPriority::required,
                 "stack-fill-equally");
        }
    } else if (distribution_ == Distribution::fillProportionally) {
        auto intrinsic = [&](const std::shared_ptr<View>& v) {
            Size size = v->intrinsicContentSize();
            // A negative intrinsic length counts as zero and so earns no share.
            return std::max(0.0, vertical ? size.height : size.width);
        };
        double total = 0;
        for (const auto& v : visible) {
            total += intrinsic(v);
        }
        // With no intrinsic length at all there is nothing to divide by, and the views get no
        // proportional constraints.
        if (total > 0) {
            for (const auto& v : visible) {
                double share = intrinsic(v) / total;
                // The share is taken from the box without its gaps. For lengths 100 and 300 with a
                // gap of 8 in a box of 808, the first gets 0.25 * 808 - 2 = 200 and the second
                // 0.75 * 808 - 6 = 600, which with the gap add up to 808.
                make(v, length, R::equal, box, length, share, -share * totalGaps, proportionPriority,
                     "stack-fill-proportionally");
            }
        }
    }

    // Across the axis.
    StackView::Alignment alignment = alignment_;
    bool baseline = alignment == Alignment::firstBaseline || alignment == Alignment::lastBaseline;
    // Views stacked in a column cannot share one baseline, so both baseline alignments act as fill
    // there.
    if (baseline && vertical) {
        alignment = Alignment::fill;
        baseline = false;
    }
    for (const auto& v : visible) {
        switch (alignment) {
        case Alignment::fill:
            make(v, crossLead, R::equal, box, crossLead, 1, 0, LayoutPriority::required, "stack-alignment");
            make(box, crossTrail, R::equal, v, crossTrail, 1, 0, LayoutPriority::required, "stack-alignment");
            break;
        case Alignment::leading:
            make(v, crossLead, R::equal, box, crossLead, 1, 0, LayoutPriority::required, "stack-alignment");
            // Every alignment other than fill also keeps the views inside the box with
            // inequalities. These make the box at least as large across as its largest view.
            make(v, crossTrail, R::lessThanOrEqual, box, crossTrail, 1, 0, LayoutPriority::required, "stack-boundary");
            break;
        case Alignment::trailing:
            make(v, crossTrail, R::equal, box, crossTrail, 1, 0, LayoutPriority::required, "stack-alignment");
            make(v, crossLead, R::greaterThanOrEqual, box, crossLead, 1, 0, LayoutPriority::required, "stack-boundary");
            break;
        case Alignment::center:
            make(v, crossCenter, R::equal, box, crossCenter, 1, 0, LayoutPriority::required, "stack-alignment");
            make(v, crossLead, R::greaterThanOrEqual, box, crossLead, 1, 0, LayoutPriority::required, "stack-boundary");
            make(v, crossTrail, R::lessThanOrEqual, box, crossTrail, 1, 0, LayoutPriority::required, "stack-boundary");
            break;
        case Alignment::firstBaseline:
        case Alignment::lastBaseline: {
            A line = alignment == Alignment::firstBaseline ? A::firstBaseline : A::lastBaseline;
            // The first visible view is the reference line and is not tied to itself.
            if (v != visible.front()) {
                make(v, line, R::equal, visible.front(), line, 1, 0, LayoutPriority::required, "stack-alignment");
            }
            make(v, crossLead, R::greaterThanOrEqual, box, crossLead, 1, 0, LayoutPriority::required, "stack-boundary");
            make(v, crossTrail, R::lessThanOrEqual, box, crossTrail, 1, 0, LayoutPriority::required, "stack-boundary");
            break;
        }
        }
    }
    // A weak pull to zero settles the box at the smallest size the inequalities allow: views 20
    // and 44 high give 44. Under fill both edges of the views are pinned, so none is needed.
    if (alignment != Alignment::fill && !visible.empty()) {
        make(box, crossLength, R::equal, nullptr, A::notAnAttribute, 1, 0, fitPriority, "stack-fit");
    }
    // A hidden view still gets a place: collapsed at the start, as wide across as the stack. Left free, its own
    // content would size and place it, and margins that follow its frame could grow it without end. Just below
    // required, so that its own constraints win where they disagree.
    for (const auto& v : arranged_) {
        if (!v->isHidden()) {
            continue;
        }
        make(v, lead, R::equal, box, lead, 1, 0, hidingPriority, "stack-hiding");
        make(v, length, R::equal, nullptr, A::notAnAttribute, 1, 0, hidingPriority, "stack-hiding");
        make(v, crossLead, R::equal, box, crossLead, 1, 0, hidingPriority, "stack-hiding");
        make(v, crossLength, R::equal, box, crossLength, 1, 0, hidingPriority, "stack-hiding");
    }
    // Activated together once the set is complete, and kept in generated_ so that the next rebuild
    // can take out exactly these.
    LayoutConstraint::activate(generated_);
}

// Prints the settings as stored, so a column set to firstBaseline says so although it is laid out
// as fill.
std::string StackView::debugDetails() const {
    return fmt::format("axis={} distribution={} alignment={} spacing={:g}",
                       axis_ == LayoutAxis::vertical ? "vertical" : "horizontal", distributionName(distribution_),
                       alignmentName(alignment_), spacing_);
}

} // namespace ui
