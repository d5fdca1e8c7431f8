#pragma once

#include "Configuration/Theme.h"
#include "ui/CollectionViewController.h"

#include <memory>

namespace brivant {

// What the sidebar list tells the screen around it as it comes and goes. Held weakly.
class SidebarCollectionViewControllerDelegate {
public:
    virtual ~SidebarCollectionViewControllerDelegate() = default;
    virtual void updateDisplayModeButtonItem(bool isSidebarVisible, bool animated) = 0;
    virtual void selectCurrentSidebarItem() = 0;
};

// The list in a tablet's sidebar: a list in the sidebar look on the theme's grouped background. Its items come from
// whoever serves its collection view.
class SidebarCollectionViewController
    : public fnd::Subclass<SidebarCollectionViewController, ui::CollectionViewController> {
public:
    static void describe(fnd::ClassBuilder<SidebarCollectionViewController>& builder) {
        builder.name("SidebarCollectionViewController");
    }

    explicit SidebarCollectionViewController(const std::shared_ptr<Theme>& theme);

    std::shared_ptr<SidebarCollectionViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<SidebarCollectionViewControllerDelegate>& delegate) { delegate_ = delegate; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::weak_ptr<SidebarCollectionViewControllerDelegate> delegate_;
};

} // namespace brivant
