#pragma once

#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "Pollaris/Common/Views/PLQTextButton.h"
#include "Session/SignatureResult.h"
#include "foundation/Dictionary.h"
#include "foundation/FileManager.h"
#include "ui/LayoutConstraint.h"
#include "ui/View.h"

#include <memory>
#include <vector>

namespace pollaris {

class PLQCustomSignatureFooterView;

// Hears a custom header or footer become complete or incomplete. Held weakly.
class PLQCustomSignatureAccessoryViewDelegate {
public:
    virtual ~PLQCustomSignatureAccessoryViewDelegate() = default;
    virtual void customViewDidChangeCompletedState(const std::shared_ptr<ui::View>& customView) = 0;
};

// A view a provider puts above or below the signature pad.
class PLQCustomSignatureAccessoryViewProtocol {
public:
    virtual ~PLQCustomSignatureAccessoryViewProtocol() = default;
    // The view itself.
    virtual std::shared_ptr<ui::View> accessoryView() = 0;
    virtual void setCustomViewDelegate(const std::shared_ptr<PLQCustomSignatureAccessoryViewDelegate>& delegate) = 0;
    virtual bool isComplete() const = 0;
    // Added to the signature result's user information.
    virtual std::shared_ptr<fnd::Dictionary> resultUserInfo() const = 0;
};

// Supplies the custom views; each is optional. Held weakly.
class PLQCustomSignatureAccessoryViewProvider {
public:
    virtual ~PLQCustomSignatureAccessoryViewProvider() = default;
    virtual std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol> customHeaderViewForSignatureContent() {
        return nullptr;
    }
    virtual std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol> customFooterViewForSignatureContent() {
        return nullptr;
    }
};

// Held weakly.
class PLQCustomSignatureFooterViewStatusDelegate {
public:
    virtual ~PLQCustomSignatureFooterViewStatusDelegate() = default;
    virtual void signatureFooterViewDidChangeCompletedStatus(PLQCustomSignatureFooterView& view, bool completed) = 0;
};

// The signature block under a web page: an optional custom header, the pad, a clear button and an optional custom
// footer. Complete when the pad holds a signature and every custom view is complete. Main thread only.
class PLQCustomSignatureFooterView : public fnd::Subclass<PLQCustomSignatureFooterView, ui::View>,
                                     public PLQCustomSignatureAccessoryViewDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQCustomSignatureFooterView>& builder) {
        builder.name("PLQCustomSignatureFooterView");
    }
    static std::shared_ptr<PLQCustomSignatureFooterView> create();

    PLQCustomSignatureFooterView() = default;

    const std::shared_ptr<PLQSignatureView>& signatureView() const { return signatureView_; }
    const std::shared_ptr<PLQTextButton>& clearButton() const { return clearButton_; }
    const std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol>& customHeaderView() const {
        return customHeaderView_;
    }
    const std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol>& customFooterView() const {
        return customFooterView_;
    }

    std::shared_ptr<PLQCustomSignatureAccessoryViewProvider> customViewProvider() const {
        return customViewProvider_.lock();
    }
    // Builds the block again with the provider's views.
    void setCustomViewProvider(const std::shared_ptr<PLQCustomSignatureAccessoryViewProvider>& provider);
    std::shared_ptr<PLQCustomSignatureFooterViewStatusDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PLQCustomSignatureFooterViewStatusDelegate>& delegate) {
        delegate_ = delegate;
    }
    std::shared_ptr<PLQSignatureViewDelegate> signatureViewDelegate() const { return signatureViewDelegate_.lock(); }
    void setSignatureViewDelegate(const std::shared_ptr<PLQSignatureViewDelegate>& delegate);

    void setEnabled(bool enabled) { signatureView_->setEnabled(enabled); }
    void cancelAutoScrollTimer() { signatureView_->cancelAutoScrollTimer(); }

    bool isComplete() const;
    // None while incomplete; the custom views' user information is merged in, the footer's last.
    std::shared_ptr<brivant::SignatureResult> result(fnd::FileManager& fileManager) const;
    // Clears the pad and tells the delegate the new state.
    void clear();

    ui::Rect rectInHeaderViewForRect(const ui::Rect& rect) const;
    ui::Rect rectInFooterViewForRect(const ui::Rect& rect) const;

    void customViewDidChangeCompletedState(const std::shared_ptr<ui::View>& customView) override;

    static constexpr double headerSpacing = 15;
    static constexpr double clearButtonSpacing = 15;
    static constexpr double footerSpacing = 7.5;

private:
    void configure();
    void updateCompletion();

    std::vector<ui::LayoutConstraintPtr> constraints_;
    std::shared_ptr<PLQSignatureView> signatureView_;
    std::shared_ptr<PLQTextButton> clearButton_;
    std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol> customHeaderView_;
    std::shared_ptr<PLQCustomSignatureAccessoryViewProtocol> customFooterView_;
    std::weak_ptr<PLQSignatureViewDelegate> signatureViewDelegate_;
    std::weak_ptr<PLQCustomSignatureAccessoryViewProvider> customViewProvider_;
    std::weak_ptr<PLQCustomSignatureFooterViewStatusDelegate> delegate_;
};

} // namespace pollaris
