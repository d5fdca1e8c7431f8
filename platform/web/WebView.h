#pragma once

#include "foundation/Any.h"
#include "foundation/Error.h"
#include "foundation/URL.h"
#include "net/URLRequest.h"
#include "ui/Image.h"
#include "ui/ScrollView.h"
#include "ui/View.h"
#include "web/WebViewConfiguration.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web {

class WebView;
class ViewPrintFormatter;

enum class NavigationType { linkActivated, formSubmitted, backForward, reload, formResubmitted, other };
enum class NavigationActionPolicy { cancel, allow };

struct NavigationAction {
    NavigationType navigationType = NavigationType::other;
    net::URLRequest request{fnd::URL::fileURLWithPath("/")};
    std::optional<fnd::URL> mainDocumentURL;
    // None when the navigation opens a new window.
    std::optional<FrameInfo> targetFrame;
};

// What a web view tells about its loads, on the main queue; every call is optional.
class NavigationDelegate {
public:
    virtual ~NavigationDelegate() = default;
    virtual void didStartProvisionalNavigation(WebView& webView) { (void)webView; }
    virtual void didCommit(WebView& webView) { (void)webView; }
    // The document has loaded, been measured and drawn.
    virtual void didFinish(WebView& webView) { (void)webView; }
    virtual void didFail(WebView& webView, const fnd::Error& error) {
        (void)webView;
        (void)error;
    }
    // Allows unless told otherwise; the handler may be called later, once.
    virtual void decidePolicy(WebView& webView, const NavigationAction& action,
                              std::function<void(NavigationActionPolicy)> decisionHandler) {
        (void)webView;
        (void)action;
        decisionHandler(NavigationActionPolicy::allow);
    }
};

// A web page shown by WebKit on the engine thread. The view draws the snapshot the engine takes after each load,
// so a screen with a web view renders to PNG; its scroll view is sized to the document. Main thread only.
class WebView : public fnd::Subclass<WebView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<WebView>& builder) { builder.name("WKWebView"); }
    static std::shared_ptr<WebView> create(const ui::Rect& frame, WebViewConfiguration configuration = {});
    WebView(const ui::Rect& frame, WebViewConfiguration configuration);
    ~WebView() override;

    const WebViewConfiguration& configuration() const { return configuration_; }

    void loadHTMLString(const std::string& html, const std::optional<fnd::URL>& baseURL);
    void load(const net::URLRequest& request);
    // The URL of the document shown (or being loaded).
    const std::optional<fnd::URL>& url() const { return url_; }
    bool isLoading() const { return loading_; }

    using JavaScriptCompletion = std::function<void(std::expected<fnd::Any, fnd::Error>)>;
    // Answers on the main queue with the script's value as JSON-like data (absent for undefined), or the error.
    void evaluateJavaScript(const std::string& script, JavaScriptCompletion completion);
    // Scripts asked for whose answers have not been handed over yet (an answer's own follow-ups count before it ends).
    int pendingScriptEvaluations() const { return pendingScripts_; }
    // Pictures of the shown page asked for after a resize that have not arrived yet.
    int pendingRedraws() const { return pendingRedraws_; }

    std::shared_ptr<NavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    void setNavigationDelegate(const std::shared_ptr<NavigationDelegate>& delegate) { navigationDelegate_ = delegate; }

    // Its content size is the document's size after each load.
    const std::shared_ptr<ui::ScrollView>& scrollView();
    std::shared_ptr<ViewPrintFormatter> viewPrintFormatter();
    // What the engine shows of the page: taken after each load and again after a resize.
    const std::shared_ptr<ui::Image>& snapshot() const { return snapshot_; }

    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;
    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;

    // --- For the engine thread's side of the view and the print formatter
    void engineDidStart();
    void engineDidCommit(std::optional<fnd::URL> url);
    void engineDidFinish(std::optional<fnd::URL> url, ui::Size documentSize, std::shared_ptr<ui::Image> snapshot);
    void engineDidRedraw(std::shared_ptr<ui::Image> snapshot);
    void engineDidFail(const fnd::Error& error);
    void engineDecidePolicy(const NavigationAction& action, std::function<void(NavigationActionPolicy)> decide);
    // Prints the page with WebKit's print operation into a PDF file of pages of that size without margins; the
    // callback runs on the engine thread.
    void printToFile(ui::Size pageSize, std::string fileURI, std::function<void(bool failed)> finished);

private:
    struct EngineSide;
    void install();

    WebViewConfiguration configuration_;
    std::shared_ptr<EngineSide> engine_;
    std::weak_ptr<NavigationDelegate> navigationDelegate_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::Image> snapshot_;
    std::optional<fnd::URL> url_;
    bool loading_ = false;
    bool installed_ = false;
    int pendingScripts_ = 0;
    int pendingRedraws_ = 0;
    ui::Size engineSize_;
    double engineScale_ = 1;
};

} // namespace web
