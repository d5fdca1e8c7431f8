/*
 * Makes a toolbar whose Done button ends editing of the given input by having it resign first
 * responder.
 */
#include "Pollaris/Common/Views/PLQKeyboardAccessory.h"

#include "Pollaris/Common/Views/PLQColors.h"

namespace pollaris {

std::shared_ptr<ui::Toolbar> PLQKeyboardDoneBar(const std::shared_ptr<ui::View>& input) {
    // Held weakly, so the bar does not keep the input alive; once it is gone, Done does nothing.
    std::weak_ptr<ui::View> weak = input;
    auto bar = std::make_shared<ui::Toolbar>();
    auto done = ui::BarButtonItem::system(ui::BarButtonItem::SystemItem::done,
                                          ui::Action("keyboardAccessoryViewDoneButtonPressed", [weak] {
                                              if (auto self = weak.lock()) {
                                                  self->resignFirstResponder();
                                              }
                                          }));
    // The flexible space takes the free width and pushes Done to the far end.
    bar->setItems({ui::BarButtonItem::flexibleSpace(), done});
    bar->setBarTintColor(PLQColor("PLQBackgroundColorKey"));
    bar->sizeToFit();
    return bar;
}

} // namespace pollaris
