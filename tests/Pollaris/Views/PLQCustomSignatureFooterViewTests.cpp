#include "Pollaris/Common/Views/PLQCustomSignatureFooterView.h"

#include "dispatch/Clock.h"
#include "foundation/Boxed.h"
#include "support/TempDirectory.h"
#include "support/ViewTestSupport.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using pollaris::PLQCustomSignatureFooterView;

// Both the view and its protocol object, so the same pointer can be placed in the hierarchy and
// asked for its state.
class FooterTestAccessory : public ui::View, public pollaris::PLQCustomSignatureAccessoryViewProtocol {
public:
    bool complete = false;
    std::shared_ptr<fnd::Dictionary> info;

    // Relies on the accessory being owned by a shared pointer, which footerAccessory provides.
    std::shared_ptr<ui::View> accessoryView() override { return shared_from_this(); }
    void
    setCustomViewDelegate(const std::shared_ptr<pollaris::PLQCustomSignatureAccessoryViewDelegate>& delegate) override {
        delegate_ = delegate;
    }
    bool isComplete() const override { return complete; }
    std::shared_ptr<fnd::Dictionary> resultUserInfo() const override { return info; }

    void change(bool nowComplete) {
        // The flag is set before the delegate is told, so a delegate that asks isComplete during
        // the call sees the new value.
        complete = nowComplete;
        // With no delegate set, or one already destroyed, only the flag changes.
        if (auto delegate = delegate_.lock()) {
            delegate->customViewDidChangeCompletedState(shared_from_this());
        }
    }

private:
    // Weak, so that an accessory does not keep its delegate alive.
    std::weak_ptr<pollaris::PLQCustomSignatureAccessoryViewDelegate> delegate_;
};

struct FooterTestProvider : pollaris::PLQCustomSignatureAccessoryViewProvider {
    // A null pointer means that no custom view is offered in that place.
    std::shared_ptr<FooterTestAccessory> header, footer;
    std::shared_ptr<pollaris::PLQCustomSignatureAccessoryViewProtocol> customHeaderViewForSignatureContent() override {
        return header;
    }
    std::shared_ptr<pollaris::PLQCustomSignatureAccessoryViewProtocol> customFooterViewForSignatureContent() override {
        return footer;
    }
};

// Keeps the reported values in order, so a missing, repeated or extra report shows up in the
// comparison.
struct FooterStatusRecorder : pollaris::PLQCustomSignatureFooterViewStatusDelegate {
    std::vector<bool> statuses;
    void signatureFooterViewDidChangeCompletedStatus(PLQCustomSignatureFooterView&, bool completed) override {
        statuses.push_back(completed);
    }
};

std::shared_ptr<FooterTestAccessory> footerAccessory(double height, bool complete,
                                                     std::shared_ptr<fnd::Dictionary> info) {
    auto view = std::make_shared<FooterTestAccessory>();
    view->complete = complete;
    view->info = std::move(info);
    // The accessory has no content to size it, so its height must be fixed here for the vertical
    // positions to be defined.
    view->heightAnchor().constraintEqualToConstant(height)->setActive(true);
    return view;
}

struct SignatureFooter : ::testing::Test {
    // The clock and its override come first, so they are in force before the views are made and
    // are destroyed after them.
    dispatch::ManualClock clock;
    dispatch::ClockOverride use{clock};
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 700));
    ui::TouchDelivery touches{window};
    std::shared_ptr<PLQCustomSignatureFooterView> footer = PLQCustomSignatureFooterView::create();
    std::shared_ptr<FooterStatusRecorder> recorder = std::make_shared<FooterStatusRecorder>();
    testsupport::TempDirectory directory;
    // Rooted in the temporary directory, so files written for a result stay out of the real file
    // system.
    std::shared_ptr<fnd::FileManager> files = fnd::FileManager::create(directory.path());

    SignatureFooter() {
        footer->setDelegate(recorder);
        footer->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(footer);
        ui::LayoutConstraint::activate({footer->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                        footer->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                        footer->topAnchor().constraintEqualTo(window->topAnchor())});
        window->layoutIfNeeded();
    }

    void sign() {
        // The pad's position is read next, and it may have moved since custom views were added, so
        // layout is brought up to date first.
        window->layoutIfNeeded();
        auto pad = footer->signatureView();
        // The point is given in the pad's coordinates and converted, because touches are delivered
        // in those of the window.
        touches.tap(pad->convertTo(ui::Point{40, 20}, window));
    }
};

TEST_F(SignatureFooter, WithoutCustomViewsASignatureCompletesIt) {
    EXPECT_EQ(footer->clearButton()->currentTitle(), "Clear");
    EXPECT_FALSE(footer->isComplete());
    EXPECT_FALSE(footer->result(*files));
    sign();
    EXPECT_TRUE(footer->isComplete());
    auto result = footer->result(*files);
    ASSERT_TRUE(result);
    // A single tap without movement gives a path with just one element.
    EXPECT_EQ(result->signaturePath().size(), 1u);
    EXPECT_FALSE(result->userInfo);

    EXPECT_TRUE(ui::simulateTap(*footer->clearButton()));
    EXPECT_FALSE(footer->signatureView()->signatureExists());
    // Signing reported nothing here; the only entry comes from the clear button, which removed the
    // signature.
    EXPECT_EQ(recorder->statuses, (std::vector<bool>{false}));
}

TEST_F(SignatureFooter, CustomViewsMustBeCompleteAndTheirUserInfoIsMergedFooterLast) {
    auto provider = std::make_shared<FooterTestProvider>();
    // The key "shared" is in both dictionaries, so the merged value shows which one wins.
    provider->header = footerAccessory(
        40, false, fnd::Dictionary::of({{"name", fnd::makeString("Ann")}, {"shared", fnd::makeString("header")}}));
    provider->footer = footerAccessory(30, true, fnd::Dictionary::of({{"shared", fnd::makeString("footer")}}));
    footer->setCustomViewProvider(provider);
    window->layoutIfNeeded();

    // Header, 15, pad, 15, clear button, 7.5, footer.
    auto frameOf = [&](const std::shared_ptr<ui::View>& view) { return view->convertTo(view->bounds(), footer); };
    auto header = frameOf(provider->header), pad = frameOf(footer->signatureView());
    auto clear = frameOf(footer->clearButton()), bottom = frameOf(provider->footer);
    EXPECT_EQ(header.minY(), 0);
    // With a header 40 high the pad starts at 40 + 15 = 55.
    EXPECT_EQ(pad.minY(), header.maxY() + 15);
    EXPECT_EQ(clear.minY(), pad.maxY() + 15);
    EXPECT_EQ(bottom.minY(), clear.maxY() + 7.5);
    EXPECT_EQ(bottom.maxY(), footer->bounds().maxY());

    sign();
    EXPECT_FALSE(footer->isComplete()) << "the header is not complete";
    EXPECT_FALSE(footer->result(*files));
    provider->header->change(true);
    // The signature was already there, so completing the header is what makes the whole complete,
    // and that gives the first report.
    EXPECT_EQ(recorder->statuses, (std::vector<bool>{true}));
    auto result = footer->result(*files);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->userInfo);
    EXPECT_EQ(fnd::stringValue(result->userInfo->objectForKey("name")), "Ann");
    // The footer's entries are merged after the header's and replace those with the same key,
    // while "name" survives from the header.
    EXPECT_EQ(fnd::stringValue(result->userInfo->objectForKey("shared")), "footer");
    provider->footer->change(false);
    // One accessory turning incomplete is enough to withdraw the status, although the signature is
    // still in place.
    EXPECT_EQ(recorder->statuses, (std::vector<bool>{true, false}));
}

} // namespace
