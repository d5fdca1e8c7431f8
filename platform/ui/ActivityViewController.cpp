/*
 * Presents the share sheet as a popover on a pad, and plays out the user finishing with it.
 */
#include "ui/ActivityViewController.h"

#include "ui/Device.h"

namespace ui {

ActivityViewController::ActivityViewController(std::vector<std::any> activityItems) : items_(std::move(activityItems)) {
    if (Device::current().userInterfaceIdiom() == UserInterfaceIdiom::pad) {
        setModalPresentationStyle(ModalPresentationStyle::popover);
    }
}

void ActivityViewController::simulateCompletion(std::optional<std::string> activityType, bool completed,
                                                std::vector<std::any> returnedItems, std::optional<fnd::Error> error) {
    // Holding self keeps the controller alive until the dismissal is over. The completion handler
    // is looked up only then, so one set in the meantime is the one called.
    dismissThen([self = std::static_pointer_cast<ActivityViewController>(shared_from_this()),
                 activityType = std::move(activityType), completed, returnedItems = std::move(returnedItems),
                 error = std::move(error)] {
        if (self->completion_) {
            self->completion_(activityType, completed, returnedItems, error);
        }
    });
}

} // namespace ui
