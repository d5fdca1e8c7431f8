#pragma once

#include "ui/CollectionView.h"
#include "ui/ViewController.h"

#include <memory>

namespace ui {

// A screen whose view is a collection view arranged by the given layout, which it serves as data source and
// delegate (no items until a subclass or another data source says so).
class CollectionViewController : public fnd::Subclass<CollectionViewController, ViewController>,
                                 public CollectionViewDataSource,
                                 public CollectionViewDelegate {
public:
    static void describe(fnd::ClassBuilder<CollectionViewController>& builder) {
        builder.name("CollectionViewController");
    }
    explicit CollectionViewController(std::shared_ptr<CollectionViewLayout> layout);

    // Loads the view.
    std::shared_ptr<CollectionView> collectionView();
    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return layout_; }

    // Items selected when the screen is about to appear are deselected then (on by default).
    bool clearsSelectionOnViewWillAppear() const { return clearsSelectionOnViewWillAppear_; }
    void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelectionOnViewWillAppear_ = clears; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    long numberOfItems(CollectionView& collectionView, long section) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collectionView,
                                                    const IndexPath& indexPath) override;

private:
    std::shared_ptr<CollectionViewLayout> layout_;
    bool clearsSelectionOnViewWillAppear_ = true;
};

} // namespace ui
