#pragma once

#include "ui/Action.h"
#include "ui/OptionSet.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

enum class ControlState : unsigned {
    normal = 0,
    highlighted = 1u << 0,
    disabled = 1u << 1,
    selected = 1u << 2,
    focused = 1u << 3,
};
template <> struct IsOptionSet<ControlState> : std::true_type {};

enum class ControlEvents : unsigned {
    none = 0,
    touchDown = 1u << 0,
    touchDownRepeat = 1u << 1,
    touchDragInside = 1u << 2,
    touchDragOutside = 1u << 3,
    touchDragEnter = 1u << 4,
    touchDragExit = 1u << 5,
    touchUpInside = 1u << 6,
    touchUpOutside = 1u << 7,
    touchCancel = 1u << 8,
    valueChanged = 1u << 12,
    primaryActionTriggered = 1u << 13,
    editingDidBegin = 1u << 16,
    editingChanged = 1u << 17,
    editingDidEnd = 1u << 18,
    editingDidEndOnExit = 1u << 19,
    allTouchEvents = 0x0FFFu,
    allEditingEvents = 0xF0000u,
    allEvents = 0xFFFFFFFFu,
};
template <> struct IsOptionSet<ControlEvents> : std::true_type {};

enum class ControlContentHorizontalAlignment { center, left, right, fill, leading, trailing };
enum class ControlContentVerticalAlignment { center, top, bottom, fill };

// A view that turns touches into actions: each target registers an action for a set of events, and the events
// that happen send the actions registered for them, in the order they were added.
class Control : public fnd::Subclass<Control, View> {
public:
    static void describe(fnd::ClassBuilder<Control>& builder) { builder.name("Control"); }
    Control() = default;
    explicit Control(const Rect& frame) : Subclass(frame) {}

    // --- States
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;
    // Told after any of the three changed.
    virtual void stateDidChange() {}

    ControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(ControlContentHorizontalAlignment alignment);
    ControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(ControlContentVerticalAlignment alignment);

    // --- Targets and actions
    // The target is held weakly (an action of a target that has gone is not sent); none sends to the action's
    // code alone, or by name up the responder chain. The same target and name for more events widens the events.
    void addTarget(const std::shared_ptr<void>& target, Action action, ControlEvents events);
    void addAction(Action action, ControlEvents events) { addTarget(nullptr, std::move(action), events); }
    // An empty name removes every action of the target for the events; a null target, of every target.
    void removeTarget(const std::shared_ptr<void>& target, const std::string& name, ControlEvents events);
    // The distinct targets still alive, a null entry standing for actions without a target.
    std::vector<std::shared_ptr<void>> allTargets() const;
    ControlEvents allControlEvents() const;
    // The names of the target's actions for an event; none when it has none.
    std::optional<std::vector<std::string>> actions(const std::shared_ptr<void>& target, ControlEvents event) const;

    // Sends the actions registered for any of the events, in the order they were added.
    void sendActions(ControlEvents events);
    virtual void sendAction(const Action& action, const std::shared_ptr<void>& target);

    // What a tap at a point (in the control's coordinates) does: touch down, touch up inside and the primary
    // action, highlighted meanwhile. Controls that react otherwise (a switch, a slider) override it.
    virtual void handleTap(Point location);

    std::string debugDetails() const override;

private:
    struct Registration {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        Action action;
        ControlEvents events = ControlEvents::none;
    };
    bool sameTarget(const Registration& registration, const std::shared_ptr<void>& target) const;

    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    ControlContentHorizontalAlignment horizontalAlignment_ = ControlContentHorizontalAlignment::center;
    ControlContentVerticalAlignment verticalAlignment_ = ControlContentVerticalAlignment::center;
    std::vector<Registration> registrations_;
};

// For tests: a tap at a point of a view tree (in `root`'s coordinates) delivered through hit testing to the
// control hit or the control around the view hit. Answers the control that handled it; none when nothing was hit,
// no control was there, or the control is disabled.
std::shared_ptr<Control> simulateTap(View& root, Point point);
// A tap at the centre of a control, hit-tested from the root of its tree (so a covered control is not reached).
bool simulateTap(Control& control);

} // namespace ui
