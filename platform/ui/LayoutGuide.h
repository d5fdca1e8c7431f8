#pragma once

#include "ui/Geometry.h"
#include "ui/LayoutAnchor.h"

#include <memory>
#include <string>

namespace ui {

// A rectangle in a view's coordinate space that takes part in layout without being a view. The free-standing
// kind is added to a view with View::addLayoutGuide; views and scroll views own the others.
class LayoutGuide : public LayoutItem, public std::enable_shared_from_this<LayoutGuide> {
public:
    enum class Kind { freeStanding, safeArea, layoutMargins, scrollContent, scrollFrame };

    static std::shared_ptr<LayoutGuide> create();

    Kind kind() const { return kind_; }
    std::shared_ptr<View> owningView() const { return owner_.lock(); }
    // In the owning view's coordinates, as the last layout pass left it.
    Rect layoutFrame() const;

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

    View* layoutView() const override { return owner_.lock().get(); }
    std::string layoutName() const override;

    struct Private {};
    LayoutGuide(Private, Kind kind) : kind_(kind) {}

protected:
    std::weak_ptr<LayoutItem> weakItem() const override {
        return std::const_pointer_cast<LayoutGuide>(shared_from_this());
    }

private:
    friend class View;
    friend class LayoutEngine;

    Kind kind_;
    std::weak_ptr<View> owner_;
    std::string identifier_;
    Rect solvedFrame_;
};

} // namespace ui
