#pragma once

#include "Workflow/BVStepViewController.h"
#include "ui/LayoutConstraint.h"

#include <memory>
#include <vector>

namespace brivant {

// A step screen with one content view between the top of the safe area and the footer, which runs along the
// bottom. Hiding the footer lets the content reach the bottom.
class BVContentStepViewController : public fnd::Subclass<BVContentStepViewController, BVStepViewController> {
public:
    static void describe(fnd::ClassBuilder<BVContentStepViewController>& builder) {
        builder.name("BVContentStepViewController");
    }

    // An empty plain content view.
    explicit BVContentStepViewController(std::shared_ptr<Step> step);

    const std::shared_ptr<ui::View>& contentView() const { return contentView_; }
    // Swaps the view in the screen (loading it when needed) and lays it out again.
    virtual void setContentView(std::shared_ptr<ui::View> contentView);
    // The constraints this class keeps active.
    const std::vector<std::shared_ptr<ui::LayoutConstraint>>& constraints() const { return constraints_; }

    // Replaces this class's constraints: the footer along the bottom and sides, the content from the safe area's
    // top to the footer, across the whole width.
    virtual void setupConstraints();

    void viewDidLoad() override;

private:
    std::shared_ptr<ui::View> contentView_;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints_;
};

} // namespace brivant
