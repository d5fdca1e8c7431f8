/*
 * Marks the refresh as running before sending value-changed, so a handler can end it.
 */
#include "ui/RefreshControl.h"

namespace ui {

void RefreshControl::pullToRefresh() {
    if (refreshing_ || !isEnabled()) {
        return;
    }
    beginRefreshing();
    sendActions(ControlEvents::valueChanged);
}

} // namespace ui
