/*
 * Gives workflow tests a small step screen whose content is thrown away and built again at each
 * change of step. The button items live in the base class; stepDidChange copies them into each new
 * footer, and the setters pass later ones on to the footer that is there at the time. Going
 * forward first adds the result and then lets the base class leave the step. Its public fields
 * show a test how often the page was built and which cancel items came in.
 */
#pragma once

#include "Configuration/Theme.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "foundation/Boxed.h"
#include "ui/Label.h"
#include "ui/LayoutConstraint.h"
#include "ui/LayoutGuide.h"

#include <memory>
#include <vector>

namespace screenstest {

// The least a step screen does: a page of the step's title over a footer that shows the chosen items, rebuilt for
// each step. Continuing records the title as a text answer under the step's identifier. Keeps every cancel item
// it is given.
class PageTestScreen : public fnd::Subclass<PageTestScreen, pollaris::PLQStepViewController> {
public:
    static void describe(fnd::ClassBuilder<PageTestScreen>& builder) { builder.name("ScreensPageTestScreen"); }

    // Counts each call of stepDidChange, also one that leaves the screen without a step.
    int pageBuilds = 0;
    std::vector<std::shared_ptr<ui::BarButtonItem>> cancelItems;
    std::shared_ptr<ui::Label> titleLabel;

    void stepDidChange() override {
        ++pageBuilds;
        if (titleLabel) {
            titleLabel->removeFromSuperview();
            titleLabel.reset();
        }
        // Clearing the base class's pointer matters as much as taking the view off the page: the
        // item setters below look at it, and would otherwise write to a footer that no longer
        // shows.
        if (auto old = navigationFooterView()) {
            old->removeFromSuperview();
            setNavigationFooterView(nullptr);
        }
        // Comes after the clearing, so a screen that loses its step ends up empty and does not
        // keep the old page.
        if (!step()) {
            return;
        }
        const auto& page = view();
        titleLabel = std::make_shared<ui::Label>();
        titleLabel->setText(step()->title);
        titleLabel->setNumberOfLines(0);
        titleLabel->setFont(ui::Font::boldSystemFont(28));
        titleLabel->setTextColor(brivant::Theme::current()->primaryTextColor());
        titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
        page->addSubview(titleLabel);

        auto footer = pollaris::PLQNavigationContainerView::create();
        footer->setTranslatesAutoresizingMaskIntoConstraints(false);
        footer->setOptional(step()->optional);
        footer->setContinueEnabled(true);
        // Items set before this footer existed are held by the base class only, so they have to be
        // handed over here.
        footer->setContinueButtonItem(continueButtonItem());
        footer->setSkipButtonItem(skipButtonItem());
        page->addSubview(footer);
        setNavigationFooterView(footer);

        const auto& safeArea = page->safeAreaLayoutGuide();
        // Trailing constants are negative to move the edge inwards: in a safe area 390 wide the
        // label runs from 20 to 370. The footer is tied to the page itself and so reaches past the
        // safe area to the edges.
        ui::LayoutConstraint::activate({
            titleLabel->topAnchor().constraintEqualTo(safeArea->topAnchor(), 24),
            titleLabel->leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), 20),
            titleLabel->trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(), -20),
            footer->leadingAnchor().constraintEqualTo(page->leadingAnchor()),
            footer->trailingAnchor().constraintEqualTo(page->trailingAnchor()),
            footer->bottomAnchor().constraintEqualTo(page->bottomAnchor()),
        });
    }

    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override {
        // The base class gets its copy first, because the pointer is moved into the footer
        // afterwards and is empty from then on.
        Subclass::setContinueButtonItem(item);
        if (navigationFooterView()) {
            navigationFooterView()->setContinueButtonItem(std::move(item));
        }
    }
    void setSkipButtonItem(std::shared_ptr<ui::BarButtonItem> item) override {
        Subclass::setSkipButtonItem(item);
        if (navigationFooterView()) {
            navigationFooterView()->setSkipButtonItem(std::move(item));
        }
    }
    void setCancelButtonItem(std::shared_ptr<ui::BarButtonItem> item) override {
        // Recorded before the pointer is moved away. Clearing the item with null is recorded as
        // well.
        cancelItems.push_back(item);
        Subclass::setCancelButtonItem(std::move(item));
    }
    void goForward() override {
        // The answer is added before the base class goes on, so it is already among the results
        // when the step is left. A step without a title gives an empty text, and there has to be a
        // step, since it is read here unchecked.
        auto answer = pollaris::PLQTextQuestionResult::create(step()->identifier());
        answer->textAnswer = fnd::String::make(step()->title.value_or(""));
        addResult(answer);
        Subclass::goForward();
    }
};

} // namespace screenstest
