/*
 * Runs a screen whose view is a collection view, with the controller itself as data source and
 * delegate. Left as it is, it shows an empty list; a subclass that reports items must also supply
 * their cells.
 */
#include "ui/CollectionViewController.h"

#include "foundation/Exception.h"
#include "ui/Screen.h"

namespace ui {

// A null layout is replaced by a list with the default configuration.
CollectionViewController::CollectionViewController(std::shared_ptr<CollectionViewLayout> layout)
    : layout_(layout ? std::move(layout) : CollectionViewLayout::list({})) {}

std::shared_ptr<CollectionView> CollectionViewController::collectionView() {
    return std::dynamic_pointer_cast<CollectionView>(view());
}

void CollectionViewController::loadView() {
    auto collection = CollectionView::create(Screen::main().bounds(), layout_);
    // Needs a shared pointer that already owns the controller, so the view cannot be loaded from a
    // constructor.
    auto self = std::static_pointer_cast<CollectionViewController>(shared_from_this());
    collection->setDataSource(self);
    collection->setDelegate(self);
    setView(std::move(collection));
}

void CollectionViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    auto collection = collectionView();
    if (!collection || !clearsSelectionOnViewWillAppear_) {
        return;
    }
    for (const auto& path : collection->indexPathsForSelectedItems()) {
        collection->deselectItem(path, animated);
    }
}

long CollectionViewController::numberOfItems(CollectionView& collectionView, long section) {
    (void)collectionView, (void)section;
    return 0;
}

std::shared_ptr<CollectionViewCell> CollectionViewController::cellForItem(CollectionView& collectionView,
                                                                          const IndexPath& indexPath) {
    (void)collectionView;
    // Reached only when items are reported without cellForItem being overridden, since the default
    // count is 0.
    fnd::Exception::raise("NSInternalInconsistencyException",
                          "the collection view controller gave no cell for item " + indexPath.description());
}

} // namespace ui
