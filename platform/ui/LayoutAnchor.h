#pragma once

#include "ui/LayoutConstraint.h"

#include <memory>

namespace ui {

// One attribute of a layout item, from which constraints are made. The kinds are separate types so that only
// attributes of one axis, or two dimensions, can be related.
class LayoutAnchorBase {
public:
    LayoutAnchorBase(std::weak_ptr<LayoutItem> item, LayoutAttribute attribute)
        : item_(std::move(item)), attribute_(attribute) {}

    std::shared_ptr<LayoutItem> item() const { return item_.lock(); }
    LayoutAttribute attribute() const { return attribute_; }

protected:
    LayoutConstraintPtr make(LayoutRelation relation, const LayoutAnchorBase* other, double multiplier,
                             double constant) const;

private:
    std::weak_ptr<LayoutItem> item_;
    LayoutAttribute attribute_;
};

template <class Self> class LayoutAxisAnchor : public LayoutAnchorBase {
public:
    using LayoutAnchorBase::LayoutAnchorBase;

    LayoutConstraintPtr constraintEqualTo(const Self& other, double constant = 0) const {
        return make(LayoutRelation::equal, &other, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualTo(const Self& other, double constant = 0) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualTo(const Self& other, double constant = 0) const {
        return make(LayoutRelation::lessThanOrEqual, &other, 1, constant);
    }
};

class LayoutXAxisAnchor final : public LayoutAxisAnchor<LayoutXAxisAnchor> {
public:
    using LayoutAxisAnchor::LayoutAxisAnchor;
};

class LayoutYAxisAnchor final : public LayoutAxisAnchor<LayoutYAxisAnchor> {
public:
    using LayoutAxisAnchor::LayoutAxisAnchor;
};

// A width or a height. With two numbers after the other dimension they are the multiplier and the constant.
class LayoutDimension final : public LayoutAxisAnchor<LayoutDimension> {
public:
    using LayoutAxisAnchor::constraintEqualTo;
    using LayoutAxisAnchor::constraintGreaterThanOrEqualTo;
    using LayoutAxisAnchor::constraintLessThanOrEqualTo;
    using LayoutAxisAnchor::LayoutAxisAnchor;

    LayoutConstraintPtr constraintEqualTo(const LayoutDimension& other, double multiplier, double constant) const {
        return make(LayoutRelation::equal, &other, multiplier, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualTo(const LayoutDimension& other, double multiplier,
                                                       double constant) const {
        return make(LayoutRelation::greaterThanOrEqual, &other, multiplier, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualTo(const LayoutDimension& other, double multiplier,
                                                    double constant) const {
        return make(LayoutRelation::lessThanOrEqual, &other, multiplier, constant);
    }
    LayoutConstraintPtr constraintEqualToConstant(double constant) const {
        return make(LayoutRelation::equal, nullptr, 1, constant);
    }
    LayoutConstraintPtr constraintGreaterThanOrEqualToConstant(double constant) const {
        return make(LayoutRelation::greaterThanOrEqual, nullptr, 1, constant);
    }
    LayoutConstraintPtr constraintLessThanOrEqualToConstant(double constant) const {
        return make(LayoutRelation::lessThanOrEqual, nullptr, 1, constant);
    }
};

// What views and layout guides have in common: a rectangle the layout engine solves, and its anchors.
class LayoutItem {
public:
    LayoutItem();
    virtual ~LayoutItem() = default;
    LayoutItem(const LayoutItem&) = delete;
    LayoutItem& operator=(const LayoutItem&) = delete;

    LayoutXAxisAnchor leadingAnchor() const { return {weakItem(), LayoutAttribute::leading}; }
    LayoutXAxisAnchor trailingAnchor() const { return {weakItem(), LayoutAttribute::trailing}; }
    LayoutXAxisAnchor leftAnchor() const { return {weakItem(), LayoutAttribute::left}; }
    LayoutXAxisAnchor rightAnchor() const { return {weakItem(), LayoutAttribute::right}; }
    LayoutXAxisAnchor centerXAnchor() const { return {weakItem(), LayoutAttribute::centerX}; }
    LayoutYAxisAnchor topAnchor() const { return {weakItem(), LayoutAttribute::top}; }
    LayoutYAxisAnchor bottomAnchor() const { return {weakItem(), LayoutAttribute::bottom}; }
    LayoutYAxisAnchor centerYAnchor() const { return {weakItem(), LayoutAttribute::centerY}; }
    LayoutDimension widthAnchor() const { return {weakItem(), LayoutAttribute::width}; }
    LayoutDimension heightAnchor() const { return {weakItem(), LayoutAttribute::height}; }

    // The view in whose coordinate space the item lies: a view itself, a guide's owning view (none when unowned).
    virtual View* layoutView() const = 0;
    // How diagnostics name the item.
    virtual std::string layoutName() const = 0;
    // A number unique to this item in the process; the layout engine keys its variables by it.
    std::uint64_t layoutSerial() const { return layoutSerial_; }

protected:
    virtual std::weak_ptr<LayoutItem> weakItem() const = 0;

private:
    std::uint64_t layoutSerial_;
};

} // namespace ui
