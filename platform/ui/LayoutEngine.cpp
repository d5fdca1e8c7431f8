/*
 * Turns the constraints of a view tree into linear relations for an incremental solver and writes
 * the solved rectangles back. An update collects the views and guides that take part, lists the
 * relations they need (system ones first, then the app's) and compares that list with the entries
 * kept from the last solve, so only differences reach the solver. updateConstants is a shortcut
 * for edits of constants alone; when it returns false a full update is needed. apply then stores
 * frames relative to superviews, whereas a fitting engine answers through fittingSize and leaves
 * frames alone. Variables are in the root's coordinates.
 */
#include "ui/LayoutEngine.h"

#include "ui/LayoutDiagnostics.h"
#include "ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace ui {

namespace {

using solver::Expression;
using solver::Relation;

// Together with a serial, a slot forms the key of an entry. An item owns up to eight slots besides
// user; a constraint of the app has its own serial and uses user alone.
enum Slot : std::uint32_t {
    user,
    left,
    top,
    width,
    height,
    hugWidth,
    hugHeight,
    compressWidth,
    compressHeight,
};

// Just under the required 1000: the variable that stands for an intrinsic size sticks to its
// suggested value without ever being a required condition.
constexpr double editPriority = 999.5;
// Holds a scroll view's content size where no constraint decides it.
constexpr double contentHoldPriority = 0.5;

using AttributeKind = LayoutAttributeKind;

AttributeKind kindOf(LayoutAttribute a) {
    return layoutAttributeKind(a);
}

bool isMargin(LayoutAttribute a) {
    switch (a) {
    case LayoutAttribute::leftMargin:
    case LayoutAttribute::rightMargin:
    case LayoutAttribute::topMargin:
    case LayoutAttribute::bottomMargin:
    case LayoutAttribute::leadingMargin:
    case LayoutAttribute::trailingMargin:
    case LayoutAttribute::centerXWithinMargins:
    case LayoutAttribute::centerYWithinMargins:
        return true;
    default:
        return false;
    }
}

// Margin attributes are the plain edges of the view's layout margins guide, so the margin part
// only selects which rectangle is measured.
LayoutAttribute withoutMargin(LayoutAttribute a) {
    switch (a) {
    case LayoutAttribute::leftMargin:
        return LayoutAttribute::left;
    case LayoutAttribute::rightMargin:
        return LayoutAttribute::right;
    case LayoutAttribute::topMargin:
        return LayoutAttribute::top;
    case LayoutAttribute::bottomMargin:
        return LayoutAttribute::bottom;
    case LayoutAttribute::leadingMargin:
        return LayoutAttribute::leading;
    case LayoutAttribute::trailingMargin:
        return LayoutAttribute::trailing;
    case LayoutAttribute::centerXWithinMargins:
        return LayoutAttribute::centerX;
    case LayoutAttribute::centerYWithinMargins:
        return LayoutAttribute::centerY;
    default:
        return a;
    }
}

bool isBaseline(LayoutAttribute a) {
    return a == LayoutAttribute::firstBaseline || a == LayoutAttribute::lastBaseline;
}

Relation toSolver(LayoutRelation r) {
    switch (r) {
    case LayoutRelation::lessThanOrEqual:
        return Relation::lessThanOrEqual;
    case LayoutRelation::greaterThanOrEqual:
        return Relation::greaterThanOrEqual;
    default:
        return Relation::equal;
    }
}

// Terms sorted by variable, like ones merged, zeros dropped: the form entries are compared in.
std::vector<solver::Term> normalized(const std::vector<solver::Term>& terms) {
    std::vector<solver::Term> sorted = terms;
    // Sorting brings terms of one variable side by side, which the merge below relies on: x + 2y -
    // x becomes 2y, as the two x terms add up to 0 and are dropped.
    std::sort(sorted.begin(), sorted.end(),
              [](const solver::Term& a, const solver::Term& b) { return a.variable.id < b.variable.id; });
    std::vector<solver::Term> result;
    for (const solver::Term& t : sorted) {
        if (!result.empty() && result.back().variable == t.variable) {
            result.back().coefficient += t.coefficient;
        } else {
            result.push_back(t);
        }
    }
    std::erase_if(result, [](const solver::Term& t) { return std::abs(t.coefficient) < 1e-12; });
    return result;
}

bool sameTerms(const std::vector<solver::Term>& a, const std::vector<solver::Term>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const solver::Term& x, const solver::Term& y) {
        return x.variable == y.variable && x.coefficient == y.coefficient;
    });
}

View* ancestorHoldingBoth(View* a, View* b) {
    for (View* v = a; v != nullptr; v = v->superview().get()) {
        if (b->isDescendantOf(*v)) {
            return v;
        }
    }
    return a;
}

// Views solved by an engine of their own are left out, with what they hold.
void preOrder(View& view, std::vector<View*>& out) {
    // A view goes in ahead of its subviews; apply counts on that order to find the superview's
    // rectangle already placed.
    out.push_back(&view);
    for (const auto& subview : view.subviews()) {
        if (!subview->laysOutAlone()) {
            preOrder(*subview, out);
        }
    }
}

const char* slotName(std::uint32_t slot) {
    switch (slot) {
    case left:
        return "x";
    case top:
        return "y";
    case width:
        return "width";
    case height:
        return "height";
    case hugWidth:
        return "width hugging";
    case hugHeight:
        return "height hugging";
    case compressWidth:
        return "width compression resistance";
    case compressHeight:
        return "height compression resistance";
    default:
        return "";
    }
}

} // namespace

// What one pass gathers from the tree. The shared pointers in User keep constraints and items
// alive until that pass ends, even if their owners let go meanwhile.
struct LayoutEngine::Collected {
    struct User {
        std::shared_ptr<LayoutConstraint> constraint;
        std::shared_ptr<LayoutItem> first, second;
        // Set when the item is a scroll view and the other item lies within it, in which case its
        // edges mean those of the scrolled content.
        bool insideFirst = false, insideSecond = false;
    };
    std::vector<View*> tree;
    std::unordered_set<const View*> inTree;
    std::unordered_set<const View*> views;
    std::unordered_set<const LayoutGuide*> guides;
    std::vector<User> users;
};

LayoutEngine::LayoutEngine(View& root) : root_(root) {}

// A fitting engine solves for the size the root would like near a target, at the two given
// priorities, instead of taking the root's bounds.
LayoutEngine::LayoutEngine(View& root, Size target, LayoutPriority horizontal, LayoutPriority vertical)
    : root_(root), fitting_(true), target_(target), horizontalPriority_(horizontal), verticalPriority_(vertical) {}

LayoutEngine::~LayoutEngine() = default;

void LayoutEngine::setFittingTarget(Size target, LayoutPriority horizontal, LayoutPriority vertical) {
    target_ = target;
    horizontalPriority_ = horizontal;
    verticalPriority_ = vertical;
}

void LayoutEngine::discard(View& root) {
    root.engine_.reset();
    root.engineDirty_ = true;
}

// Makes the four variables on first request. Callers hold on to the reference while asking for
// other records, so records_ must be a container that does not move its elements on insertion.
LayoutEngine::Record& LayoutEngine::record(const LayoutItem& item) {
    auto [it, added] = records_.try_emplace(item.layoutSerial());
    if (added) {
        Vars& v = it->second.vars;
        v.left = solver_.createVariable();
        v.top = solver_.createVariable();
        v.width = solver_.createVariable();
        v.height = solver_.createVariable();
        // NaN equals nothing, itself included, so the first intrinsic size is always passed to the
        // solver.
        it->second.suggested[0] = it->second.suggested[1] = std::numeric_limits<double>::quiet_NaN();
    }
    return it->second;
}

// To be called once no solver constraint mentions these variables; updateOnce drops unseen entries
// before it gets here. An edit is withdrawn before its variable is destroyed.
void LayoutEngine::releaseRecord(Record& r) {
    for (solver::Variable& v : r.intrinsic) {
        if (v) {
            solver_.removeEditVariable(v);
            solver_.destroyVariable(v);
            v = {};
        }
    }
    for (solver::Variable v : {r.vars.left, r.vars.top, r.vars.width, r.vars.height}) {
        solver_.destroyVariable(v);
    }
}

// Finds the views, guides and constraints that take part in this solve. Views that translate their
// mask stay out unless a constraint refers to them or they lie between a participant and the root.
void LayoutEngine::collect(Collected& c) {
    preOrder(root_, c.tree);
    c.inTree.insert(c.tree.begin(), c.tree.end());

    auto involveView = [&](View* v) { c.views.insert(v); };
    auto involveGuide = [&](LayoutGuide* g) {
        c.guides.insert(g);
        involveView(g->layoutView());
    };
    // Marks what anchorExpression will measure for this item and attribute, so the two must choose
    // alike: a margin needs the margins guide, a baseline the view that supplies it, an edge of a
    // scroll view seen from inside its content guide.
    auto involve = [&](const std::shared_ptr<LayoutItem>& item, LayoutAttribute attribute, bool inside) {
        auto* view = dynamic_cast<View*>(item.get());
        if (view == nullptr) {
            involveGuide(static_cast<LayoutGuide*>(item.get()));
        } else if (isMargin(attribute)) {
            involveGuide(view->layoutMarginsGuide().get());
        } else if (isBaseline(attribute)) {
            auto b = attribute == LayoutAttribute::firstBaseline ? view->viewForFirstBaselineLayout()
                                                                 : view->viewForLastBaselineLayout();
            involveView(b && c.inTree.contains(b.get()) ? b.get() : view);
        } else if (inside) {
            involveGuide(static_cast<ScrollView*>(view)->contentLayoutGuide().get());
        } else {
            involveView(view);
        }
    };
    // Sizes are exempt: a subview as wide as its scroll view follows the visible frame, while one
    // pinned to its left edge follows the content.
    auto insideScroll = [&](const std::shared_ptr<LayoutItem>& item, LayoutAttribute attribute, View* other) {
        auto* scroll = dynamic_cast<ScrollView*>(item.get());
        return scroll != nullptr && other != nullptr && other != scroll && other->isDescendantOf(*scroll) &&
               kindOf(attribute) != AttributeKind::dimension;
    };

    for (View* v : c.tree) {
        // A fitting solve must not touch results of the real layout. In that layout old frames are
        // cleared first, so a view that no longer takes part keeps none.
        if (!fitting_) {
            v->engineFrame_.reset();
        }
        for (const auto& constraint : v->constraints_) {
            Collected::User u{constraint, constraint->firstItem(), constraint->secondItem()};
            View* fv = u.first ? u.first->layoutView() : nullptr;
            View* sv = u.second ? u.second->layoutView() : nullptr;
            // A constraint is passed over when an item is gone, has no view or lies outside this
            // tree, for instance below a view that lays out alone.
            if (fv == nullptr || !c.inTree.contains(fv) || (u.second && (sv == nullptr || !c.inTree.contains(sv)))) {
                continue;
            }
            u.insideFirst = insideScroll(u.first, constraint->firstAttribute(), sv);
            u.insideSecond = insideScroll(u.second, constraint->secondAttribute(), fv);
            involve(u.first, constraint->firstAttribute(), u.insideFirst);
            if (u.second) {
                involve(u.second, constraint->secondAttribute(), u.insideSecond);
            }
            c.users.push_back(std::move(u));
        }
        if (!v->translatesMask_) {
            involveView(v);
        }
    }
    involveView(&root_);
    std::vector<const View*> pending(c.views.begin(), c.views.end());
    for (const View* v : pending) {
        // Adds the chain of superviews up to the root, since autoresizing relations and apply both
        // need the superview's variables. The climb stops at a superview already in the set: its
        // own climb, done or pending, covers the rest.
        for (View* up = const_cast<View*>(v); up != &root_ && up != nullptr; up = up->superview().get()) {
            View* super = up->superview().get();
            if (super == nullptr || !c.inTree.contains(super) || !c.views.insert(super).second) {
                break;
            }
        }
    }

    views_.clear();
    guides_.clear();
    // Going through the tree again, rather than the unordered set, gives views_ its
    // superview-first order; guides follow their owners.
    for (View* v : c.tree) {
        if (!c.views.contains(v)) {
            continue;
        }
        views_.push_back(v);
        auto note = [&](const std::shared_ptr<LayoutGuide>& g) {
            if (g && c.guides.contains(g.get())) {
                guides_.push_back(g.get());
            }
        };
        note(v->safeAreaGuide_);
        note(v->marginsGuide_);
        for (const auto& g : v->guides_) {
            note(g);
        }
        if (auto* scroll = dynamic_cast<ScrollView*>(v)) {
            note(scroll->contentGuide_);
            note(scroll->frameGuide_);
        }
    }
}

// Writes an attribute in terms of the four variables. With left 10 and width 100, right is 110 and
// centerX 60; leading is 10 left to right and 110 right to left.
solver::Expression LayoutEngine::edge(const Record& r, LayoutAttribute attribute, LayoutDirection direction) const {
    const Vars& v = r.vars;
    bool ltr = direction == LayoutDirection::leftToRight;
    switch (withoutMargin(attribute)) {
    case LayoutAttribute::left:
        return Expression(v.left);
    case LayoutAttribute::right:
        return Expression(v.left) + Expression(v.width);
    case LayoutAttribute::leading:
        return ltr ? Expression(v.left) : Expression(v.left) + Expression(v.width);
    case LayoutAttribute::trailing:
        return ltr ? Expression(v.left) + Expression(v.width) : Expression(v.left);
    case LayoutAttribute::centerX:
        return Expression(v.left) + Expression(v.width, 0.5);
    case LayoutAttribute::top:
        return Expression(v.top);
    case LayoutAttribute::bottom:
        return Expression(v.top) + Expression(v.height);
    case LayoutAttribute::centerY:
        return Expression(v.top) + Expression(v.height, 0.5);
    case LayoutAttribute::width:
        return Expression(v.width);
    case LayoutAttribute::height:
        return Expression(v.height);
    default:
        return Expression(v.top) + Expression(v.height);
    }
}

// The direction an item's leading and trailing edges follow; none for an attribute that does not depend on it.
// Only those edges ask, as it costs a walk up the tree, once per view and update.
std::optional<LayoutDirection> LayoutEngine::edgeDirection(const LayoutItem& item, LayoutAttribute attribute) {
    LayoutAttribute plain = withoutMargin(attribute);
    if (plain != LayoutAttribute::leading && plain != LayoutAttribute::trailing) {
        return std::nullopt;
    }
    const View* owner = item.layoutView();
    if (owner == nullptr) {
        return LayoutDirection::leftToRight;
    }
    auto [known, fresh] = directions_.try_emplace(owner);
    if (fresh) {
        known->second = owner->traitCollection().layoutDirection;
    }
    return known->second;
}

// The first item's direction decides; the second is asked only if the first attribute has none, as
// in centerX against leading. Without a leading or trailing edge the sign is 1.
double LayoutEngine::constantSign(const LayoutItem& first, LayoutAttribute firstAttribute, const LayoutItem* second,
                                  LayoutAttribute secondAttribute) {
    std::optional<LayoutDirection> direction = edgeDirection(first, firstAttribute);
    if (!direction && second != nullptr) {
        direction = edgeDirection(*second, secondAttribute);
    }
    return direction == LayoutDirection::rightToLeft ? -1 : 1;
}

std::optional<solver::Expression> LayoutEngine::anchorExpression(LayoutItem& item, LayoutAttribute attribute,
                                                                 bool insideScroll, const Collected& c) {
    auto* view = dynamic_cast<View*>(&item);
    LayoutDirection direction = edgeDirection(item, attribute).value_or(LayoutDirection::leftToRight);
    if (view == nullptr) {
        if (isBaseline(attribute) || isMargin(attribute)) {
            return std::nullopt;
        }
        return edge(record(item), attribute, direction);
    }
    if (isMargin(attribute)) {
        return edge(record(*view->layoutMarginsGuide()), attribute, direction);
    }
    if (isBaseline(attribute)) {
        bool first = attribute == LayoutAttribute::firstBaseline;
        auto b = first ? view->viewForFirstBaselineLayout() : view->viewForLastBaselineLayout();
        // Must match the choice in collect; a different view might have no place in views_, and
        // its record would then not be marked as seen.
        View* source = b && c.inTree.contains(b.get()) ? b.get() : view;
        const Vars& v = record(*source).vars;
        // With top 20 and height 40, a first offset of 15 gives 35 and a last offset of 5 gives
        // 55. A missing offset puts either baseline on the bottom edge, 60.
        if (first) {
            std::optional<double> offset = source->firstBaselineOffsetFromTop();
            return offset ? Expression(v.top) + Expression(*offset) : Expression(v.top) + Expression(v.height);
        }
        double offset = source->lastBaselineOffsetFromBottom().value_or(0);
        return Expression(v.top) + Expression(v.height) - Expression(offset);
    }
    if (insideScroll) {
        return edge(record(*static_cast<ScrollView*>(view)->contentLayoutGuide()), attribute, direction);
    }
    return edge(record(*view), attribute, direction);
}

// Ties width and height to the view's own size: hugging keeps the dimension from growing past it,
// compression resistance from shrinking below it. For a width of 80 that is width <= 80 at the
// hugging priority and width >= 80 at the compression priority.
void LayoutEngine::intrinsicConstraints(View& view, Record& r, std::vector<Desired>& out) {
    std::optional<Size> wrapped;
    if (fitting_) {
        // Not the view's cached size: that one follows its bounds, which a fitting solve leaves alone.
        auto at = measureAt_.find(view.layoutSerial());
        // The first round has no solved width yet and asks with 0; update then records one and
        // solves again.
        double width = at == measureAt_.end() ? 0 : at->second;
        wrapped = view.intrinsicContentSizeAtWidth(width);
        if (wrapped) {
            wrapping_.insert(view.layoutSerial());
        }
    }
    if (!wrapped && !view.intrinsicSizeValid_) {
        view.intrinsicSize_ = view.intrinsicContentSize();
        view.intrinsicSizeValid_ = true;
    }
    Size size = wrapped.value_or(view.intrinsicSize_);
    for (int axis = 0; axis < 2; ++axis) {
        double value = axis == 0 ? size.width : size.height;
        solver::Variable dimension = axis == 0 ? r.vars.width : r.vars.height;
        double hug = view.hugging_[axis];
        double compress = view.compression_[axis];
        // The variable serves only when both priorities are optional. Against a required relation
        // it would give way itself, being at 999.5, and the view's dimension would not be held.
        bool useEdit = value >= 0 && hug < 1000 && compress < 1000;
        if (!useEdit && r.intrinsic[axis]) {
            // The hugging and compression constraints that use it are replaced below; then it goes.
            solver_.removeEditVariable(r.intrinsic[axis]);
            retired_.push_back(r.intrinsic[axis]);
            r.intrinsic[axis] = {};
            r.suggested[axis] = std::numeric_limits<double>::quiet_NaN();
        }
        // A negative value means no own size on this axis. No relation is listed, so updateOnce
        // removes an earlier one.
        if (value < 0) {
            continue;
        }
        Expression limit(value);
        if (useEdit) {
            if (!r.intrinsic[axis]) {
                r.intrinsic[axis] = solver_.createVariable();
                solver_.addEditVariable(r.intrinsic[axis], editPriority);
            }
            // Written as a negated equality so that NaN, the unsuggested state, also leads in
            // here.
            if (!(r.suggested[axis] == value)) {
                solver_.suggestValue(r.intrinsic[axis], value);
                r.suggested[axis] = value;
            }
            // A variable instead of a number keeps the relation itself unchanged when the content
            // grows from 80 to 90; the suggestion alone carries the new size.
            limit = Expression(r.intrinsic[axis]);
        }
        std::uint64_t serial = view.layoutSerial();
        out.push_back({{serial, axis == 0 ? hugWidth : hugHeight},
                       Expression(dimension) - limit,
                       Relation::lessThanOrEqual,
                       hug,
                       nullptr,
                       &view});
        out.push_back({{serial, axis == 0 ? compressWidth : compressHeight},
                       Expression(dimension) - limit,
                       Relation::greaterThanOrEqual,
                       compress,
                       nullptr,
                       &view});
    }
}

// Runs ahead of userConstraints, which gives system relations the lower indices and so the earlier
// place when updateOnce adds entries.
void LayoutEngine::systemConstraints(const Collected&, std::vector<Desired>& out) {
    for (View* v : views_) {
        viewConstraints(*v, out);
    }
    for (LayoutGuide* g : guides_) {
        guideConstraints(*g, out);
    }
}

void LayoutEngine::viewConstraints(View& view, std::vector<Desired>& out) {
    auto add = [&](Slot slot, Expression e, double priority = 1000) {
        out.push_back({{view.layoutSerial(), slot}, std::move(e), Relation::equal, priority, nullptr, &view});
    };
    View* v = &view;
    Record& r = record(*v);
    const Vars& x = r.vars;
    // The root is pinned to 0, 0, which makes the variables of the other items distances from the
    // root's corner.
    if (v == &root_) {
        add(left, Expression(x.left));
        add(top, Expression(x.top));
        if (fitting_) {
            add(width, Expression(x.width) - target_.width, horizontalPriority_);
            add(height, Expression(x.height) - target_.height, verticalPriority_);
            intrinsicConstraints(*v, r, out);
        } else {
            add(width, Expression(x.width) - v->bounds().width());
            add(height, Expression(x.height) - v->bounds().height());
        }
        return;
    }
    if (!v->translatesMask_) {
        intrinsicConstraints(*v, r, out);
        return;
    }
    View* super = v->superview().get();
    const Vars& s = record(*super).vars;
    Size size = v->bounds().size;
    Rect frame(v->center().x - size.width / 2, v->center().y - size.height / 2, size.width, size.height);
    Size superSize = super->bounds().size;
    // Autoresizing is linear in the superview's size: read its slope from one point more.
    Rect now = autoresizedFrame(frame, v->autoresizingMask_, superSize, superSize);
    // A frame at x 150 in a superview 200 wide that moves to 151 when the superview is 201 has
    // slope 1 and remainder 150 - 200 = -50, giving x = superview origin + superview width - 50. A
    // width of 50 in both has slope 0 and stays 50.
    Rect more = autoresizedFrame(frame, v->autoresizingMask_, superSize, {superSize.width + 1, superSize.height + 1});
    auto axis = [&](Slot originSlot, Slot lengthSlot, solver::Variable own, solver::Variable superOrigin,
                    solver::Variable length, solver::Variable superLength, double origin0, double origin1,
                    double length0, double length1, double superNow) {
        double originSlope = origin1 - origin0, lengthSlope = length1 - length0;
        add(originSlot, Expression(own) - Expression(superOrigin) - Expression(superLength, originSlope) -
                            (origin0 - originSlope * superNow));
        add(lengthSlot, Expression(length) - Expression(superLength, lengthSlope) - (length0 - lengthSlope * superNow));
    };
    axis(left, width, x.left, s.left, x.width, s.width, now.minX(), more.minX(), now.width(), more.width(),
         superSize.width);
    axis(top, height, x.top, s.top, x.height, s.height, now.minY(), more.minY(), now.height(), more.height(),
         superSize.height);
}

void LayoutEngine::guideConstraints(LayoutGuide& guide, std::vector<Desired>& out) {
    auto add = [&](Slot slot, Expression e, double priority = 1000) {
        out.push_back({{guide.layoutSerial(), slot}, std::move(e), Relation::equal, priority, nullptr, &guide});
    };
    View* owner = guide.layoutView();
    const Vars& o = record(*owner).vars;
    const Vars& x = record(guide).vars;
    // Insets of 16 on both sides move left by 16 and make the width the owner's less 32.
    auto inset = [&](const EdgeInsets& i) {
        add(left, Expression(x.left) - Expression(o.left) - i.left);
        add(top, Expression(x.top) - Expression(o.top) - i.top);
        add(width, Expression(x.width) - Expression(o.width) + (i.left + i.right));
        add(height, Expression(x.height) - Expression(o.height) + (i.top + i.bottom));
    };
    switch (guide.kind()) {
    case LayoutGuide::Kind::safeArea:
        inset(owner->safeAreaInsets());
        break;
    case LayoutGuide::Kind::layoutMargins:
        inset(owner->effectiveLayoutMargins());
        break;
    case LayoutGuide::Kind::scrollFrame:
        inset({});
        break;
    // The content starts at the scroll view's corner. Its size is held at 0.5, lower than the
    // priority of 1 that setPriority allows at the least, so contentSize stands only where no
    // constraint says otherwise.
    case LayoutGuide::Kind::scrollContent: {
        Size content = static_cast<ScrollView*>(owner)->contentSize();
        add(left, Expression(x.left) - Expression(o.left));
        add(top, Expression(x.top) - Expression(o.top));
        add(width, Expression(x.width) - content.width, contentHoldPriority);
        add(height, Expression(x.height) - content.height, contentHoldPriority);
        break;
    }
    case LayoutGuide::Kind::freeStanding:
        break;
    }
}

// Brings a constraint to the solver's form, first - multiplier × second - constant compared with
// 0.
void LayoutEngine::userConstraints(const Collected& c, std::vector<Desired>& out) {
    for (const Collected::User& u : c.users) {
        const LayoutConstraint& constraint = *u.constraint;
        LayoutAttribute a1 = constraint.firstAttribute(), a2 = constraint.secondAttribute();
        AttributeKind k1 = kindOf(a1);
        // A second item may have gone since activation; without this test the relation would turn
        // into one with a constant alone.
        if (!constraint.isValid()) {
            continue;
        }
        auto first = anchorExpression(*u.first, a1, u.insideFirst, c);
        std::optional<Expression> second;
        if (u.second) {
            second = anchorExpression(*u.second, a2, u.insideSecond, c);
            if (!second) {
                continue;
            }
        }
        if (!first) {
            continue;
        }
        double m = constraint.multiplier();
        Expression e = *first;
        if (second) {
            e -= m * *second;
            if (k1 != AttributeKind::dimension && m != 1) {
                // Positions are multiplied in the coordinates of the view that contains both items.
                View* container = u.insideFirst    ? u.first->layoutView()
                                  : u.insideSecond ? u.second->layoutView()
                                                   : ancestorHoldingBoth(u.first->layoutView(), u.second->layoutView());
                // With the container's left at 100, the second edge at 150 and a multiplier of 2,
                // the offset 50 doubles to 100 and the first edge lands on 200: first - 2 × 150 +
                // 1 × 100 = 0.
                const Vars& o = record(*container).vars;
                e += Expression(k1 == AttributeKind::xPosition ? o.left : o.top, m - 1);
            }
        }
        // A constant on a leading or trailing edge points from leading to trailing, which is leftward in a
        // right-to-left tree.
        double sign = constantSign(*u.first, a1, u.second.get(), a2);
        e -= Expression(sign * constraint.constant());
        // The constant's signed share and its sign travel along separately, so that
        // updateConstants can later exchange it without building the expression again.
        out.push_back({{constraint.serial(), user},
                       std::move(e),
                       toSolver(constraint.relation()),
                       std::min<double>(constraint.priority(), 1000),
                       u.constraint,
                       nullptr,
                       sign * constraint.constant(),
                       sign});
    }
}

std::string LayoutEngine::Desired::name() const {
    if (user) {
        return user->description();
    }
    std::string owner = item != nullptr ? item->layoutName() : std::string("?");
    return owner + " " + slotName(key.slot);
}

// Adds an entry to the solver and settles a conflict by breaking something. An app constraint that
// does not fit is broken itself; a system one pushes out app constraints, one per attempt, for at
// most eight attempts. Returns whether the entry is now in the solver.
bool LayoutEngine::addEntry(Entry& entry, const Key& key, const Desired& desired, bool report) {
    Expression e;
    e.terms = entry.terms;
    e.constant = desired.expression.constant;
    auto describe = [&](const std::vector<solver::ConstraintId>& ids) {
        std::string text;
        for (solver::ConstraintId id : ids) {
            if (auto it = keys_.find(id); it != keys_.end()) {
                text += (text.empty() ? "" : "; ") + entries_.at(it->second).name;
            }
        }
        return text;
    };
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto added = solver_.addConstraint(e, entry.relation, entry.priority);
        if (added) {
            entry.id = *added;
            entry.broken = false;
            entry.order = ++additions_;
            keys_[entry.id] = key;
            return true;
        }
        const std::vector<solver::ConstraintId>& blockers = added.error().constraints;
        Entry* victim = nullptr;
        if (!entry.user) {
            // The frame and the views' own sizes are facts: the newest constraint of the app that blocks one goes.
            for (solver::ConstraintId id : blockers) {
                auto it = keys_.find(id);
                Entry* candidate = it == keys_.end() ? nullptr : &entries_.at(it->second);
                if (candidate && candidate->user && (!victim || candidate->order > victim->order)) {
                    victim = candidate;
                }
            }
        }
        if (victim == nullptr) {
            // A broken entry stays in entries_ with no solver id, so the next full update can try
            // it again.
            entry.broken = true;
            entry.id = 0;
            if (report) {
                reportLayoutDiagnostic("Unable to satisfy constraints: breaking " + entry.name +
                                       "; it conflicts with: " + describe(blockers));
            }
            return false;
        }
        std::string conflicts = describe(blockers);
        solver_.removeConstraint(victim->id);
        keys_.erase(victim->id);
        victim->id = 0;
        victim->broken = true;
        reportLayoutDiagnostic("Unable to satisfy constraints: breaking " + victim->name +
                               "; it conflicts with: " + entry.name + (conflicts.empty() ? "" : "; ") + conflicts);
    }
    entry.broken = true;
    entry.id = 0;
    return false;
}

// Moves constants of active constraints without collecting the tree. False means that the caller
// must do a full update: a constraint is new, gone, inactive or broken, or the new constant does
// not fit. Constants set before that point are recorded in their entries, so the update carries on
// from them.
bool LayoutEngine::updateConstants(const std::vector<std::weak_ptr<LayoutConstraint>>& changed) {
    for (const auto& weak : changed) {
        auto constraint = weak.lock();
        if (!constraint || !constraint->isActive()) {
            return false;
        }
        auto it = entries_.find({constraint->serial(), user});
        if (it == entries_.end() || it->second.broken) {
            return false;
        }
        Entry& entry = it->second;
        // anchorPart is what the anchors add, such as a baseline offset. With a part of 15 and a
        // constant of 8, sign 1 gives the entry 7 and sign -1 gives it 23.
        double constant = entry.anchorPart - entry.constantSign * constraint->constant();
        if (constant == entry.constant) {
            continue;
        }
        if (!solver_.setConstant(entry.id, constant)) {
            return false; // the full update removes it, adds it again and reports the conflict
        }
        entry.constant = constant;
    }
    return true;
}

namespace {

// Solutions carry rounding noise: a value within a hair of a whole sixth (halves and thirds included) is that.
double clean(double value) {
    // 33.333333334 times 6 rounds to 200, and 200 / 6 is within 1e-7, so the exact third is
    // returned. 0.25 rounds to 2 / 6, too far off, and stays.
    double snapped = std::round(value * 6) / 6;
    // Adding 0.0 turns a negative zero into a plain one.
    return std::abs(snapped - value) < 1e-7 ? snapped + 0.0 : value;
}

} // namespace

void LayoutEngine::update() {
    if (fitting_) {
        // Text is measured from scratch each time, as the content may have changed since the last solve.
        wrapping_.clear();
        measureAt_.clear();
    }
    updateOnce();
    if (!fitting_) {
        return;
    }
    // Wrapped text measured at one width can get another once its height is known (a label that hugs its
    // lines); a few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (std::uint64_t serial : wrapping_) {
            auto found = records_.find(serial);
            if (found == records_.end()) {
                continue;
            }
            double width = std::max(0.0, clean(solver_.value(found->second.vars.width)));
            auto [at, fresh] = measureAt_.try_emplace(serial, width);
            // A width seen for the first time always asks for another solve, since the size so far
            // was measured at 0; after that a shift of more than 1e-6 is needed.
            if (fresh || std::abs(at->second - width) > 1e-6) {
                at->second = width;
                changed = true;
            }
        }
        if (!changed) {
            return;
        }
        wrapping_.clear();
        updateOnce();
    }
}

// Brings the solver from its last state to the present tree by difference: unseen entries go
// first, then constants change, then additions, then another try for broken ones. Variables are
// destroyed last, when no constraint uses them.
void LayoutEngine::updateOnce() {
    directions_.clear();
    Collected c;
    collect(c);
    for (auto& [serial, r] : records_) {
        r.seen = false;
    }
    for (View* v : views_) {
        record(*v).seen = true;
    }
    for (LayoutGuide* g : guides_) {
        record(*g).seen = true;
    }

    std::vector<Desired> desired;
    desired.reserve(views_.size() * 4 + guides_.size() * 4 + c.users.size());
    systemConstraints(c, desired);
    userConstraints(c, desired);

    for (auto& [key, entry] : entries_) {
        entry.seen = false;
    }
    struct Work {
        std::size_t index;
        Entry* entry;
    };
    std::vector<Work> additions, changes, retries;
    for (std::size_t i = 0; i < desired.size(); ++i) {
        Desired& d = desired[i];
        auto terms = normalized(d.expression.terms);
        // Work items point at entries, so entries_ has to keep its elements in place while more
        // are inserted.
        auto [it, fresh] = entries_.try_emplace(d.key);
        Entry& entry = it->second;
        if (!fresh && entry.seen) {
            continue; // the same item twice: keep the first
        }
        entry.seen = true;
        entry.anchorPart = d.expression.constant + d.own;
        entry.constantSign = d.constantSign;
        if (fresh) {
            entry.terms = std::move(terms);
            entry.relation = d.relation;
            entry.priority = d.priority;
            entry.user = d.user != nullptr;
            entry.constant = d.expression.constant;
            entry.name = d.name();
            additions.push_back({i, &entry});
            continue;
        }
        bool sameForm = entry.relation == d.relation && entry.priority == d.priority && sameTerms(entry.terms, terms);
        if (entry.broken) {
            entry.terms = std::move(terms);
            entry.relation = d.relation;
            entry.priority = d.priority;
            entry.constant = d.expression.constant;
            retries.push_back({i, &entry});
        } else if (!sameForm) {
            // Terms, relation or priority differ, and these are replaced by removal and a new
            // addition; a bare constant takes the cheaper path below.
            solver_.removeConstraint(entry.id);
            keys_.erase(entry.id);
            entry.terms = std::move(terms);
            entry.relation = d.relation;
            entry.priority = d.priority;
            entry.constant = d.expression.constant;
            if (d.user) {
                entry.name = d.name();
            }
            additions.push_back({i, &entry});
        } else if (entry.constant != d.expression.constant) {
            changes.push_back({i, &entry});
        }
    }
    // Going ahead of any change or addition, this keeps a departed constraint from blocking its
    // replacement.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.seen) {
            if (!it->second.broken) {
                solver_.removeConstraint(it->second.id);
                keys_.erase(it->second.id);
            }
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    for (const Work& w : changes) {
        double constant = desired[w.index].expression.constant;
        if (solver_.setConstant(w.entry->id, constant)) {
            w.entry->constant = constant;
        } else {
            // Possibly only in the way of a change still to come: try it again as an addition at the end.
            solver_.removeConstraint(w.entry->id);
            keys_.erase(w.entry->id);
            w.entry->constant = constant;
            additions.push_back(w);
        }
    }
    // Constants that did not fit were appended last; sorting by index puts system entries ahead of
    // the app's again, so a conflict between them tends to surface when the app's constraint goes
    // in.
    std::stable_sort(additions.begin(), additions.end(),
                     [](const Work& a, const Work& b) { return a.index < b.index; });
    for (const Work& w : additions) {
        addEntry(*w.entry, desired[w.index].key, desired[w.index], true);
    }
    // Room may have opened up through the changes above. Silent, since a constraint that still
    // does not fit would otherwise be reported at each update.
    for (const Work& w : retries) {
        addEntry(*w.entry, desired[w.index].key, desired[w.index], false);
    }

    for (auto it = records_.begin(); it != records_.end();) {
        if (!it->second.seen) {
            releaseRecord(it->second);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    for (solver::Variable v : retired_) {
        solver_.destroyVariable(v);
    }
    retired_.clear();
}

// Needs an update beforehand, because a missing record makes at throw. views_ lists superviews
// first, so placed already has the superview when a subview asks for it.
void LayoutEngine::apply() {
    if (fitting_) {
        return;
    }
    auto absolute = [&](const Record& r) {
        return Rect(clean(solver_.value(r.vars.left)), clean(solver_.value(r.vars.top)),
                    std::max(0.0, clean(solver_.value(r.vars.width))),
                    std::max(0.0, clean(solver_.value(r.vars.height))));
    };
    auto near = [](const Rect& a, const Rect& b) {
        return std::abs(a.minX() - b.minX()) < 1e-9 && std::abs(a.minY() - b.minY()) < 1e-9 &&
               std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
    };
    std::unordered_map<const View*, Rect> placed;
    for (View* v : views_) {
        Rect abs = absolute(records_.at(v->layoutSerial()));
        placed[v] = abs;
        // Root and autoresized views are not given a frame, but their rectangles stay in placed
        // for the items below them.
        if (v == &root_ || v->translatesMask_) {
            continue;
        }
        View* super = v->superview().get();
        const Rect& superAbs = placed.at(super);
        // 130 in the root less a superview at 100 gives 30. The difference is cleaned once more,
        // as subtraction can bring rounding noise back.
        Rect frame(clean(abs.minX() - superAbs.minX()), clean(abs.minY() - superAbs.minY()), abs.width(), abs.height());
        // The superview places its subviews again only where the solution moved: a frame a view's owner adjusted
        // after placing stays until that owner lays out again.
        bool moved = !v->engineFrame_ || !near(*v->engineFrame_, frame);
        v->engineFrame_ = frame;
        if (moved) {
            super->setNeedsLayout();
        }
    }
    for (LayoutGuide* g : guides_) {
        View* owner = g->layoutView();
        const Rect& ownerAbs = placed.at(owner);
        Rect abs = absolute(records_.at(g->layoutSerial()));
        g->solvedFrame_ =
            Rect(clean(abs.minX() - ownerAbs.minX()), clean(abs.minY() - ownerAbs.minY()), abs.width(), abs.height());
        if (g->kind() == LayoutGuide::Kind::scrollContent) {
            auto* scroll = static_cast<ScrollView*>(owner);
            // The next update reads contentSize as the weakly held size, so a size no constraint
            // decides carries over.
            if (scroll->contentSize() != g->solvedFrame_.size) {
                scroll->setContentSize(g->solvedFrame_.size);
            }
        }
    }
}

// Valid only after an update, which creates the root's record; the root always takes part.
Size LayoutEngine::fittingSize() const {
    const Record& r = records_.at(root_.layoutSerial());
    return {clean(solver_.value(r.vars.width)), clean(solver_.value(r.vars.height))};
}

} // namespace ui
