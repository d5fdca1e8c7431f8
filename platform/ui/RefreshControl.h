#pragma once

#include "ui/Control.h"

#include <optional>
#include <string>

namespace ui {

// The pull-to-refresh control of a table: refreshing between beginRefreshing and endRefreshing; a user's pull
// (pullToRefresh, what tests call) starts refreshing and sends value-changed.
class RefreshControl : public fnd::Subclass<RefreshControl, Control> {
public:
    static void describe(fnd::ClassBuilder<RefreshControl>& builder) { builder.name("RefreshControl"); }
    static std::shared_ptr<RefreshControl> create() { return std::make_shared<RefreshControl>(); }
    RefreshControl() : Subclass(Rect(0, 0, 0, height)) {}

    static constexpr double height = 60;

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    // Ignored while refreshing, as a pull is then.
    void pullToRefresh();

    const std::optional<std::string>& attributedTitle() const { return title_; }
    void setAttributedTitle(std::optional<std::string> title) { title_ = std::move(title); }

private:
    bool refreshing_ = false;
    std::optional<std::string> title_;
};

} // namespace ui
