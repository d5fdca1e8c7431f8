#pragma once

#include "Pollaris/Common/Model/PLQWebViewStep.h"
#include "Pollaris/Common/Screens/PLQStepViewController.h"
#include "Pollaris/Common/Views/PLQCustomSignatureFooterView.h"
#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "ui/Color.h"
#include "ui/ScrollView.h"
#include "web/UserContentController.h"
#include "web/WebView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

class PLQWebViewStepViewController;

// What the owner of a web page step hears; every call is optional.
class PLQWebViewStepDelegate {
public:
    virtual ~PLQWebViewStepDelegate() = default;
    // The page has loaded and been measured (or could not be measured).
    virtual void didFinishLoadingWebStepViewController(PLQWebViewStepViewController& screen) { (void)screen; }
    // The user tapped a link; refused unless the delegate allows it.
    virtual web::NavigationActionPolicy handleLinkNavigationWithURL(const fnd::URL& url) {
        (void)url;
        return web::NavigationActionPolicy::cancel;
    }
};

// Shows a web page step: the step's HTML in a web view as tall as its document, inside a scroll view, optionally
// followed by a signature area and the footer. The page answers by posting a text to the handler "Pollaris", which
// ends the step forward; only the step's own document, in the main frame, is heard. Main thread only.
class PLQWebViewStepViewController : public fnd::Subclass<PLQWebViewStepViewController, PLQStepViewController>,
                                     public web::ScriptMessageHandler,
                                     public web::NavigationDelegate,
                                     public ui::ScrollViewDelegate,
                                     public PLQSignatureViewDelegate,
                                     public PLQCustomSignatureFooterViewStatusDelegate {
public:
    static void describe(fnd::ClassBuilder<PLQWebViewStepViewController>& builder) {
        builder.name("PLQWebViewStepViewController");
    }
    using Subclass::Subclass;

    static constexpr const char* messageHandlerName = "Pollaris";
    // Between the web view, the signature area and the footer.
    static constexpr double signatureSpacing = 18.5;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<web::WebView>& webView() const { return webView_; }
    // The last text the page posted; none until then and again after each change of step.
    const std::optional<std::string>& postedResult() const { return postedResult_; }
    // Only when the step shows a signature after its content.
    const std::shared_ptr<PLQCustomSignatureFooterView>& signatureView() const { return signatureView_; }
    const std::vector<ui::LayoutConstraintPtr>& constraints() const { return constraints_; }
    double leftRightPadding() const { return leftRightPadding_; }
    double bottomOffset() const { return bottomOffset_; }
    // Adds the offset to the scroll view's current content height.
    void setBottomOffset(double offset);
    bool shouldScrollAfterSignature() const { return shouldScrollAfterSignature_; }
    void setShouldScrollAfterSignature(bool scroll) { shouldScrollAfterSignature_ = scroll; }
    std::shared_ptr<PLQWebViewStepDelegate> webViewDelegate() const { return webViewDelegate_.lock(); }
    void setWebViewDelegate(const std::shared_ptr<PLQWebViewStepDelegate>& delegate) { webViewDelegate_ = delegate; }
    std::shared_ptr<PLQWebViewStep> webViewStep() const;

    // The style the page gets: the step's custom style, else the built-in one in the colours of the moment.
    std::string styleSheet();
    // "#RRGGBB" of the colour's components as resolved now, each rounded to the nearest of 0...255.
    static std::string hexStringForColor(const ui::Color& color);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // The built-in style follows the appearance of the window the page shows in.
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void stepDidChange() override;
    void setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) override;
    std::shared_ptr<PLQStepResult> result() const override;

    void setupNavigationFooterView();
    void setupConstraints();
    // Lays the view out and builds the page before the screen is shown.
    void startPreload();
    bool shouldEnableSignatureView() const;
    // Scrolls the outer scroll view down so that the rectangle (in the signature area) ends at the point's height
    // (in the screen's view), when it lies lower.
    void scrollSignatureViewRect(const ui::Rect& rect, ui::Point point, bool animated);

    // --- Script messages and navigation
    void didReceiveScriptMessage(web::UserContentController& controller, const web::ScriptMessage& message) override;
    void didCommit(web::WebView& webView) override;
    void didFinish(web::WebView& webView) override;
    void decidePolicy(web::WebView& webView, const web::NavigationAction& action,
                      std::function<void(web::NavigationActionPolicy)> decisionHandler) override;

    // --- Scrolling and zooming
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginZooming(ui::ScrollView& scrollView, const std::shared_ptr<ui::View>& view) override;
    void scrollViewDidZoom(ui::ScrollView& scrollView) override;

    // --- The pad and the signature area
    void signatureViewDidEditImage(PLQSignatureView& signatureView) override;
    void signatureViewDidEndEditingWithTimeInterval() override;
    void signatureFooterViewDidChangeCompletedStatus(PLQCustomSignatureFooterView& view, bool completed) override;

private:
    void tearDownPage();
    void measure(std::uint64_t load);
    // Puts the built-in style of the current appearance on the shown document.
    void restyle();

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<web::WebView> webView_;
    std::optional<std::string> postedResult_;
    std::shared_ptr<PLQCustomSignatureFooterView> signatureView_;
    std::vector<ui::LayoutConstraintPtr> constraints_;
    ui::LayoutConstraintPtr heightConstraint_;
    double leftRightPadding_ = 0;
    // The style the page's script gave the document when the web view was made.
    std::string scriptedStyle_;
    double bottomOffset_ = 0;
    bool shouldScrollAfterSignature_ = false;
    std::weak_ptr<PLQWebViewStepDelegate> webViewDelegate_;
    // Counts the pages built, so answers about an earlier page are dropped.
    std::uint64_t load_ = 0;
    // Documents committed in the current web view: the step's own HTML is the first and only one heard.
    int commits_ = 0;
};

} // namespace pollaris
