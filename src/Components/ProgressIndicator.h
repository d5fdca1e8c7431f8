#pragma once

#include "foundation/ClassBuilder.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/View.h"

#include <memory>

namespace brivant {

// A small grey box with a spinner over the middle of a view while a short operation runs. Show and hide may be
// asked from any thread; the view work runs on the main queue in the order asked, and none of it runs once the
// indicator is gone.
class ProgressIndicator : public fnd::Subclass<ProgressIndicator, fnd::Object> {
public:
    static void describe(fnd::ClassBuilder<ProgressIndicator>& builder) { builder.name("ProgressIndicator"); }

    static std::shared_ptr<ProgressIndicator> create() { return std::make_shared<ProgressIndicator>(); }
    ProgressIndicator() = default;

    // The box last made and its spinner; kept after a hide until the next show replaces them. Main thread only.
    const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

    // A new box centred on the view's centre point (in its superview's coordinates), replacing any shown one.
    virtual void showActivityIndicatory(const std::shared_ptr<ui::View>& view);
    // The main-queue part of showing.
    virtual void installActivityIndicator(const std::shared_ptr<ui::View>& view);
    virtual void hideActivityIndicator();

private:
    void removeBox();

    std::shared_ptr<ui::View> loadingView_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
};

} // namespace brivant
