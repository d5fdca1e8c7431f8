#pragma once

#include "ui/LayoutConstraint.h"

#include <algorithm>
#include <vector>

namespace pollaris {

// The constraints a step view has built but not yet activated: its next constraint pass activates them together.
// Replacing a constraint deactivates the old one and withdraws it before the new one waits its turn.
class PLQPendingConstraints {
public:
    void add(const ui::LayoutConstraintPtr& constraint) {
        if (constraint) {
            pending_.push_back(constraint);
        }
    }
    void add(const std::vector<ui::LayoutConstraintPtr>& constraints) {
        for (const auto& constraint : constraints) {
            add(constraint);
        }
    }
    // Deactivated when active, and no longer waiting.
    void withdraw(const ui::LayoutConstraintPtr& constraint) {
        if (!constraint) {
            return;
        }
        if (constraint->isActive()) {
            constraint->setActive(false);
        }
        std::erase(pending_, constraint);
    }
    void withdraw(std::vector<ui::LayoutConstraintPtr>& constraints) {
        for (const auto& constraint : constraints) {
            withdraw(constraint);
        }
        constraints.clear();
    }
    void replace(ui::LayoutConstraintPtr& slot, ui::LayoutConstraintPtr constraint) {
        withdraw(slot);
        slot = std::move(constraint);
        add(slot);
    }
    void replace(std::vector<ui::LayoutConstraintPtr>& slot, std::vector<ui::LayoutConstraintPtr> constraints) {
        withdraw(slot);
        slot = std::move(constraints);
        add(slot);
    }
    bool contains(const ui::LayoutConstraintPtr& constraint) const {
        return std::find(pending_.begin(), pending_.end(), constraint) != pending_.end();
    }
    const std::vector<ui::LayoutConstraintPtr>& constraints() const { return pending_; }
    // Activates every waiting constraint and empties the list.
    void activate() {
        auto waiting = std::move(pending_);
        pending_.clear();
        ui::LayoutConstraint::activate(waiting);
    }

private:
    std::vector<ui::LayoutConstraintPtr> pending_;
};

} // namespace pollaris
