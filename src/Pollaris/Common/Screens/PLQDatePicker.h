#pragma once

#include "ui/DatePicker.h"

#include <memory>

namespace pollaris {

// A date wheel that applies its count-down duration again one main-queue turn after it enters a window, so that
// a duration set before it was shown is displayed.
class PLQDatePicker : public fnd::Subclass<PLQDatePicker, ui::DatePicker> {
public:
    static void describe(fnd::ClassBuilder<PLQDatePicker>& builder) { builder.name("PLQDatePicker"); }
    static std::shared_ptr<PLQDatePicker> create(const ui::Rect& frame = {}) {
        return std::make_shared<PLQDatePicker>(frame);
    }
    using Subclass::Subclass;

    void didMoveToWindow() override;
};

} // namespace pollaris
