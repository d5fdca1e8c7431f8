/*
 * Turns a pair of anchors into a constraint object, checks that it relates comparable things, and
 * hands it to the view that will hold it. Anchors and callers come in through create; setActive
 * then validates, looks for the nearest view above both items and gives the constraint to it, or
 * reports a diagnostic and leaves it inactive. Later edits go to that holder, which is told either
 * that its engine is dirty or that just a constant moved. Items and holder are weak references, so
 * they can vanish while the constraint lives on.
 */
#include "ui/LayoutConstraint.h"

#include "ui/LayoutAnchor.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/View.h"

#include <algorithm>
#include <atomic>
#include <fmt/format.h>

namespace ui {

namespace {

// Items and constraints draw from this one counter, so no two of them share a number. Counting
// starts at 1, and the atomic increment keeps numbers distinct across threads.
std::uint64_t nextSerial() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// The nearest view that contains both (either may be missing).
View* commonAncestor(View* a, View* b) {
    if (a == nullptr) {
        return b;
    }
    if (b == nullptr) {
        return a;
    }
    // Climbing from a means the first view that also contains b is the nearest one; running off
    // the root means the two lie in separate trees.
    for (View* v = a; v != nullptr; v = v->superview().get()) {
        if (b->isDescendantOf(*v)) {
            return v;
        }
    }
    return nullptr;
}

const char* relationText(LayoutRelation relation) {
    switch (relation) {
    case LayoutRelation::lessThanOrEqual:
        return "<=";
    case LayoutRelation::greaterThanOrEqual:
        return ">=";
    default:
        return "==";
    }
}

} // namespace

const char* layoutAttributeName(LayoutAttribute attribute) {
    switch (attribute) {
    case LayoutAttribute::left:
        return "left";
    case LayoutAttribute::right:
        return "right";
    case LayoutAttribute::top:
        return "top";
    case LayoutAttribute::bottom:
        return "bottom";
    case LayoutAttribute::leading:
        return "leading";
    case LayoutAttribute::trailing:
        return "trailing";
    case LayoutAttribute::width:
        return "width";
    case LayoutAttribute::height:
        return "height";
    case LayoutAttribute::centerX:
        return "centerX";
    case LayoutAttribute::centerY:
        return "centerY";
    case LayoutAttribute::lastBaseline:
        return "lastBaseline";
    case LayoutAttribute::firstBaseline:
        return "firstBaseline";
    case LayoutAttribute::leftMargin:
        return "leftMargin";
    case LayoutAttribute::rightMargin:
        return "rightMargin";
    case LayoutAttribute::topMargin:
        return "topMargin";
    case LayoutAttribute::bottomMargin:
        return "bottomMargin";
    case LayoutAttribute::leadingMargin:
        return "leadingMargin";
    case LayoutAttribute::trailingMargin:
        return "trailingMargin";
    case LayoutAttribute::centerXWithinMargins:
        return "centerXWithinMargins";
    case LayoutAttribute::centerYWithinMargins:
        return "centerYWithinMargins";
    default:
        return "notAnAttribute";
    }
}

// The kind decides what may be related: left and trailingMargin are both xPosition and match, left
// and top do not.
LayoutAttributeKind layoutAttributeKind(LayoutAttribute a) {
    using A = LayoutAttribute;
    using K = LayoutAttributeKind;
    switch (a) {
    case A::left:
    case A::right:
    case A::leading:
    case A::trailing:
    case A::centerX:
    case A::leftMargin:
    case A::rightMargin:
    case A::leadingMargin:
    case A::trailingMargin:
    case A::centerXWithinMargins:
        return K::xPosition;
    case A::top:
    case A::bottom:
    case A::centerY:
    case A::firstBaseline:
    case A::lastBaseline:
    case A::topMargin:
    case A::bottomMargin:
    case A::centerYWithinMargins:
        return K::yPosition;
    case A::width:
    case A::height:
        return K::dimension;
    default:
        return K::none;
    }
}

LayoutItem::LayoutItem() : layoutSerial_(nextSerial()) {}

// The weak item is locked only now, so an anchor whose item is gone passes null on. Without
// another anchor the result is a constant constraint.
LayoutConstraintPtr LayoutAnchorBase::make(LayoutRelation relation, const LayoutAnchorBase* other, double multiplier,
                                           double constant) const {
    return LayoutConstraint::create(item(), attribute_, relation, other ? other->item() : nullptr,
                                    other ? other->attribute_ : LayoutAttribute::notAnAttribute, multiplier, constant);
}

// Without a second item the second attribute is dropped whatever was passed, so isValid and
// description treat the constraint as one with a constant alone.
LayoutConstraint::LayoutConstraint(Private, const std::shared_ptr<LayoutItem>& item1, LayoutAttribute attribute1,
                                   LayoutRelation relation, const std::shared_ptr<LayoutItem>& item2,
                                   LayoutAttribute attribute2, double multiplier, double constant)
    : firstItem_(item1), firstAttribute_(attribute1), relation_(relation), secondItem_(item2),
      secondAttribute_(item2 ? attribute2 : LayoutAttribute::notAnAttribute), multiplier_(multiplier),
      constant_(constant), serial_(nextSerial()) {}

// Shared ownership is required: setActive and setConstant call shared_from_this, which throws on
// an object no shared_ptr owns.
LayoutConstraintPtr LayoutConstraint::create(const std::shared_ptr<LayoutItem>& item1, LayoutAttribute attribute1,
                                             LayoutRelation relation, const std::shared_ptr<LayoutItem>& item2,
                                             LayoutAttribute attribute2, double multiplier, double constant) {
    return std::make_shared<LayoutConstraint>(Private{}, item1, attribute1, relation, item2, attribute2, multiplier,
                                              constant);
}

void LayoutConstraint::activate(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint) {
            constraint->setActive(true);
        }
    }
}

void LayoutConstraint::deactivate(const std::vector<LayoutConstraintPtr>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint) {
            constraint->setActive(false);
        }
    }
}

// active_ can outlast the view, so a constraint whose holder was destroyed counts as inactive and
// may be activated again.
bool LayoutConstraint::isActive() const {
    return active_ && !holder_.expired();
}

std::shared_ptr<View> LayoutConstraint::holder() const {
    return active_ ? holder_.lock() : nullptr;
}

void LayoutConstraint::setActive(bool active) {
    // Asking for the present state does nothing, so a repeated activation adds no second copy to
    // the holder.
    if (active == isActive()) {
        return;
    }
    if (!active) {
        if (auto holder = holder_.lock()) {
            std::erase(holder->constraints_, shared_from_this());
            holder->markEngineDirty();
        }
        holder_.reset();
        active_ = false;
        return;
    }
    if (!isValid()) {
        reportLayoutDiagnostic("Cannot activate " + description() +
                               ": it must relate two positions on one axis, two dimensions, or a dimension and a "
                               "constant");
        return;
    }
    auto first = firstItem();
    auto second = secondItem();
    View* firstView = first ? first->layoutView() : nullptr;
    View* secondView = second ? second->layoutView() : nullptr;
    // A second item that has no view, such as an unowned guide, rules out a holder, whereas no
    // second item at all makes the first item's own view the holder: a fixed width is held by the
    // view it sizes.
    View* holder = firstView != nullptr && (second == nullptr || secondView != nullptr)
                       ? commonAncestor(firstView, secondView)
                       : nullptr;
    if (holder == nullptr) {
        reportLayoutDiagnostic("Cannot activate " + description() + ": its items have no common ancestor");
        return;
    }
    holder->addConstraint(shared_from_this());
}

bool LayoutConstraint::isValid() const {
    auto viewOnly = [](const std::shared_ptr<LayoutItem>& item, LayoutAttribute a) {
        // The range test relies on the enum listing the margin attributes together, from
        // leftMargin to centerYWithinMargins; a new attribute placed between them would count as a
        // margin.
        bool special = a == LayoutAttribute::firstBaseline || a == LayoutAttribute::lastBaseline ||
                       (a >= LayoutAttribute::leftMargin && a <= LayoutAttribute::centerYWithinMargins);
        return !special || dynamic_cast<View*>(item.get()) != nullptr;
    };
    auto first = firstItem();
    auto second = secondItem();
    LayoutAttributeKind k1 = layoutAttributeKind(firstAttribute_);
    if (!first || k1 == LayoutAttributeKind::none || !viewOnly(first, firstAttribute_)) {
        return false;
    }
    // A bare constant has a meaning only for a size: width == 44 passes, left == 44 is refused.
    if (secondAttribute_ == LayoutAttribute::notAnAttribute) {
        return k1 == LayoutAttributeKind::dimension;
    }
    return second && layoutAttributeKind(secondAttribute_) == k1 && viewOnly(second, secondAttribute_);
}

void LayoutConstraint::changed() {
    if (auto holder = this->holder()) {
        holder->markEngineDirty();
    }
}

void LayoutConstraint::setConstant(double constant) {
    if (constant == constant_) {
        return;
    }
    constant_ = constant;
    // A constant leaves the form of the relation alone, so the holder gets this narrower notice
    // instead of a dirty engine.
    if (auto holder = this->holder()) {
        holder->noteConstantChange(shared_from_this());
    }
}

void LayoutConstraint::setPriority(LayoutPriority priority) {
    // 0 becomes 1 and 1500 becomes 1000, so the test below for crossing into required works on the
    // value that will be stored.
    float clamped = std::clamp(float(priority), 1.0f, 1000.0f);
    bool wasRequired = priority_ >= LayoutPriority::required;
    bool willBeRequired = clamped >= LayoutPriority::required;
    if (isActive() && wasRequired != willBeRequired) {
        reportLayoutDiagnostic("Cannot move active " + description() +
                               " between required and optional; deactivate it first");
        return;
    }
    priority_ = clamped;
    changed();
}

// Builds text such as "gap: A.leading == B.trailing × 2 - 8 @750". A multiplier of 1, a constant
// of 0 beside a second item and a required priority are left out; an item that is gone reads nil.
std::string LayoutConstraint::description() const {
    auto name = [](const std::shared_ptr<LayoutItem>& item) { return item ? item->layoutName() : std::string("nil"); };
    std::string text = identifier_.empty() ? std::string() : identifier_ + ": ";
    text += name(firstItem()) + "." + layoutAttributeName(firstAttribute_) + " " + relationText(relation_) + " ";
    if (secondAttribute_ != LayoutAttribute::notAnAttribute) {
        text += name(secondItem()) + "." + layoutAttributeName(secondAttribute_);
        if (multiplier_ != 1) {
            text += fmt::format(" × {:g}", multiplier_);
        }
        if (constant_ != 0) {
            text += fmt::format(" {} {:g}", constant_ < 0 ? "-" : "+", std::abs(constant_));
        }
    } else {
        text += fmt::format("{:g}", constant_);
    }
    if (priority_ < LayoutPriority::required) {
        text += fmt::format(" @{:g}", float(priority_));
    }
    return text;
}

} // namespace ui
