/*
 * Builds the sidebar's list layout from the theme once, at construction, and reports each
 * appearance and disappearance to the delegate. The superclass runs first in both callbacks. The
 * delegate is locked for the length of the calls, so a sidebar whose owner is gone reports to
 * nobody.
 */
#include "Shell/SidebarCollectionViewController.h"

namespace brivant {

namespace {

std::shared_ptr<ui::CollectionViewLayout> sidebarLayout(const Theme& theme) {
    ui::ListConfiguration configuration;
    configuration.appearance = ui::ListConfiguration::Appearance::sidebar;
    configuration.backgroundColor = theme.groupedBackgroundColor();
    return ui::CollectionViewLayout::list(configuration);
}

} // namespace

SidebarCollectionViewController::SidebarCollectionViewController(const std::shared_ptr<Theme>& theme)
    : Subclass(sidebarLayout(*theme)) {}

void SidebarCollectionViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    if (auto target = delegate()) {
        target->updateDisplayModeButtonItem(true, true);
        target->selectCurrentSidebarItem();
    }
}

void SidebarCollectionViewController::viewWillDisappear(bool animated) {
    Subclass::viewWillDisappear(animated);
    if (auto target = delegate()) {
        target->updateDisplayModeButtonItem(false, true);
    }
}

} // namespace brivant
