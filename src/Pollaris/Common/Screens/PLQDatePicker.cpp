/*
 * Sets the wheel's count-down duration to its own value again, one main-queue turn after a window
 * change, if the picker still exists.
 */
#include "Pollaris/Common/Screens/PLQDatePicker.h"

#include "dispatch/Queue.h"

namespace pollaris {

void PLQDatePicker::didMoveToWindow() {
    DatePicker::didMoveToWindow();
    std::weak_ptr<ui::View> weak = weak_from_this();
    dispatch::Queue::main().async([weak] {
        if (auto self = std::static_pointer_cast<PLQDatePicker>(weak.lock())) {
            self->setCountDownDuration(self->countDownDuration());
        }
    });
}

} // namespace pollaris
