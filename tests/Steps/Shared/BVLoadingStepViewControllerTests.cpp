/*
 * Walks one loading screen through its two ways of showing and hiding the overlay. setIsLoading
 * acts only when the value differs from the stored one, while showLoading and hideLoading act on
 * the overlay directly and leave that value alone. The steps depend on each other, because each
 * starts from the state the last one left.
 */
#include "Steps/Shared/BVLoadingStepViewController.h"
#include "Workflow/BVStep.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <gtest/gtest.h>

#include <memory>

using brivant::BVLoadingStepViewController;

TEST(BVLoadingStepViewController, OnlyAChangeOfIsLoadingActsWhileShowAndHideAlwaysDo) {
    vctest::WindowHarness harness;
    auto step =
        std::make_shared<brivant::BVStep>("upload", "Sending", std::nullopt, std::nullopt, brivant::Theme::current());
    auto screen = std::make_shared<BVLoadingStepViewController>(step);
    harness.window->setRootViewController(ui::NavigationController::create(screen));
    harness.window->makeKeyAndVisible();
    harness.settle();
    const auto& overlay = screen->loadingView();
    // Shown from the start, over the whole root view, with the step's title and no subtitle.
    EXPECT_EQ(overlay->superview(), screen->view());
    EXPECT_FALSE(overlay->isHidden());
    harness.window->layoutIfNeeded();
    EXPECT_EQ(overlay->frame(), screen->view()->bounds());
    EXPECT_EQ(overlay->titleLabel()->text(), "Sending");
    EXPECT_TRUE(overlay->subtitleLabel()->isHidden());

    // The stored value is already false although the overlay shows, so this is no change and hides
    // nothing.
    screen->setIsLoading(false);
    EXPECT_FALSE(overlay->isHidden());

    screen->setIsLoading(true);
    EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    EXPECT_EQ(overlay->backgroundColor(), screen->view()->backgroundColor());

    screen->hideLoading();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    // hideLoading left the stored value true, so setting true again does nothing and the overlay
    // stays hidden.
    screen->setIsLoading(true);
    EXPECT_TRUE(overlay->isHidden());

    screen->showLoading();
    EXPECT_FALSE(overlay->isHidden());
    // True to false is a change, so this one hides the overlay.
    screen->setIsLoading(false);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_FALSE(screen->navigationItem().hidesBackButton());
    EXPECT_EQ(screen->titleMode(), brivant::StepViewControllerTitleMode::customOrNone);
    harness.window->setRootViewController(nullptr);
    harness.settle();
}
