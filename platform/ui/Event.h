#pragma once

#include "ui/Touch.h"

#include <memory>

namespace ui {

class GestureRecognizer;
class View;

enum class EventType { touches, motion, presses, remoteControl };
enum class EventSubtype { none, motionShake };

// What a responder is told along with touches or a motion: the kind, when, and every touch down at the time.
class Event {
public:
    Event(EventType type, double timestamp, EventSubtype subtype = EventSubtype::none, TouchSet touches = {})
        : type_(type), subtype_(subtype), timestamp_(timestamp), touches_(std::move(touches)) {}

    EventType type() const { return type_; }
    EventSubtype subtype() const { return subtype_; }
    double timestamp() const { return timestamp_; }
    const TouchSet& allTouches() const { return touches_; }
    // Those that began in the view.
    TouchSet touches(const View& view) const;
    // Those the recogniser receives.
    TouchSet touches(const GestureRecognizer& recognizer) const;

private:
    EventType type_;
    EventSubtype subtype_;
    double timestamp_;
    TouchSet touches_;
};

} // namespace ui
