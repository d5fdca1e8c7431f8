#pragma once

#include "foundation/NotificationCenter.h"
#include "ui/Application.h"

#include <memory>

namespace pollaris {

// Runs an object's update at every change of the user's text size, for as long as both live.
class PLQContentSizeObservation {
public:
    PLQContentSizeObservation() = default;
    ~PLQContentSizeObservation() { stop(); }
    PLQContentSizeObservation(const PLQContentSizeObservation&) = delete;
    PLQContentSizeObservation& operator=(const PLQContentSizeObservation&) = delete;

    // Replaces an earlier observation. The object is held weakly.
    template <class T> void observe(const std::shared_ptr<T>& object, void (T::*update)()) {
        stop();
        std::weak_ptr<T> weak = object;
        token_ = fnd::NotificationCenter::defaultCenter()->addObserver(
            ui::contentSizeCategoryDidChangeNotification, nullptr, [weak, update](const fnd::Notification&) {
                if (auto self = weak.lock()) {
                    ((*self).*update)();
                }
            });
    }
    void stop() {
        if (token_) {
            fnd::NotificationCenter::defaultCenter()->removeObserver(token_);
            token_ = {};
        }
    }

private:
    fnd::NotificationCenter::Token token_;
};

} // namespace pollaris
