#pragma once

#include "ui/OptionSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class LayoutItem;
class View;

enum class LayoutAxis { horizontal, vertical };

enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

enum class LayoutAttribute {
    notAnAttribute,
    left,
    right,
    top,
    bottom,
    leading,
    trailing,
    width,
    height,
    centerX,
    centerY,
    lastBaseline,
    firstBaseline,
    leftMargin,
    rightMargin,
    topMargin,
    bottomMargin,
    leadingMargin,
    trailingMargin,
    centerXWithinMargins,
    centerYWithinMargins,
};

// A priority from 1 to 1000; 1000 is required. Optional priorities are strictly ordered: a constraint is never
// broken to satisfy any number of constraints of lower priority.
class LayoutPriority {
public:
    constexpr LayoutPriority(float value = 1000) : value_(value) {}
    constexpr operator float() const { return value_; }

    static const LayoutPriority required;
    static const LayoutPriority defaultHigh;
    static const LayoutPriority dragThatCanResizeScene;
    static const LayoutPriority sceneSizeStayPut;
    static const LayoutPriority defaultLow;
    static const LayoutPriority fittingSizeLevel;

private:
    float value_;
};

inline constexpr LayoutPriority LayoutPriority::required{1000};
inline constexpr LayoutPriority LayoutPriority::defaultHigh{750};
inline constexpr LayoutPriority LayoutPriority::dragThatCanResizeScene{510};
inline constexpr LayoutPriority LayoutPriority::sceneSizeStayPut{500};
inline constexpr LayoutPriority LayoutPriority::defaultLow{250};
inline constexpr LayoutPriority LayoutPriority::fittingSizeLevel{50};

// Options of the visual format language: alignment of the views a format names, and the horizontal direction.
enum class LayoutFormatOptions : unsigned {
    none = 0,
    alignAllLeft = 1u << 1,
    alignAllRight = 1u << 2,
    alignAllTop = 1u << 3,
    alignAllBottom = 1u << 4,
    alignAllLeading = 1u << 5,
    alignAllTrailing = 1u << 6,
    alignAllCenterX = 1u << 9,
    alignAllCenterY = 1u << 10,
    alignAllLastBaseline = 1u << 11,
    alignAllFirstBaseline = 1u << 12,
    directionLeadingToTrailing = 0,
    directionLeftToRight = 1u << 16,
    directionRightToLeft = 2u << 16,
};
template <> struct IsOptionSet<LayoutFormatOptions> : std::true_type {};

// One linear relation between two layout items: item1.attribute1 relation multiplier × item2.attribute2 + constant
// (or just the constant without a second item). Items are held weakly; while active the constraint is held by the
// nearest common ancestor of its items' views, and the layout engine of that tree solves it.
class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> create(const std::shared_ptr<LayoutItem>& item1,
                                                    LayoutAttribute attribute1, LayoutRelation relation,
                                                    const std::shared_ptr<LayoutItem>& item2,
                                                    LayoutAttribute attribute2, double multiplier = 1,
                                                    double constant = 0);

    // Activates each constraint in order (its holder is the nearest common ancestor of its items).
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints);

    // The constraints a visual-format string describes, over named views and metrics: "H:|-(m)-[v]|", "V:|[a][b]|",
    // "[a]-[b]" (standard spacing), "|-[v]-|" (to the superview's layout margins), "-(>=0)-", "[v(==44@750)]",
    // "[a(==b)]", with alignment options. A format that does not parse gives none and a diagnostic line.
    static std::vector<std::shared_ptr<LayoutConstraint>>
    constraintsWithVisualFormat(const std::string& format, LayoutFormatOptions options,
                                const std::map<std::string, double>& metrics,
                                const std::map<std::string, std::shared_ptr<View>>& views);

    std::shared_ptr<LayoutItem> firstItem() const { return firstItem_.lock(); }
    LayoutAttribute firstAttribute() const { return firstAttribute_; }
    LayoutRelation relation() const { return relation_; }
    std::shared_ptr<LayoutItem> secondItem() const { return secondItem_.lock(); }
    LayoutAttribute secondAttribute() const { return secondAttribute_; }
    double multiplier() const { return multiplier_; }

    double constant() const { return constant_; }
    void setConstant(double constant);

    LayoutPriority priority() const { return priority_; }
    // Between required and optional only while inactive (a diagnostic otherwise); values are kept within 1...1000.
    void setPriority(LayoutPriority priority);

    bool isActive() const;
    void setActive(bool active);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    // Two positions on one axis, two dimensions, or a dimension and a constant; baselines and margins only of views.
    bool isValid() const;

    // The view holding it while active.
    std::shared_ptr<View> holder() const;
    // "identifier: Item.attribute == Item.attribute × m + c @p", for diagnostics and test messages.
    std::string description() const;
    // A number unique to this constraint in the process.
    std::uint64_t serial() const { return serial_; }

    struct Private {};
    LayoutConstraint(Private, const std::shared_ptr<LayoutItem>& item1, LayoutAttribute attribute1,
                     LayoutRelation relation, const std::shared_ptr<LayoutItem>& item2, LayoutAttribute attribute2,
                     double multiplier, double constant);

private:
    friend class View;
    // The view the engine of which must hear about a change.
    void changed();

    std::weak_ptr<LayoutItem> firstItem_;
    LayoutAttribute firstAttribute_;
    LayoutRelation relation_;
    std::weak_ptr<LayoutItem> secondItem_;
    LayoutAttribute secondAttribute_;
    double multiplier_;
    double constant_;
    LayoutPriority priority_ = LayoutPriority::required;
    std::string identifier_;
    std::weak_ptr<View> holder_;
    bool active_ = false;
    std::uint64_t serial_;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

const char* layoutAttributeName(LayoutAttribute attribute);

// What an attribute measures: a position on one axis (baselines and margins included), or a dimension.
enum class LayoutAttributeKind { none, xPosition, yPosition, dimension };
LayoutAttributeKind layoutAttributeKind(LayoutAttribute attribute);

} // namespace ui
