/*
 * Shows a step's HTML by rebuilding the whole page at each change of step: the old views are torn
 * down, new ones are made and constrained, and the load starts last. The load comes back through
 * didCommit, which counts documents, and didFinish, which runs two scripts in turn; the second
 * one's answer sets the web view's height before the delegate is told. A text posted by the page
 * is kept in postedResult_ and moves the screen forward, and result() packs it together with the
 * signature. Late script answers are matched to their page by load_.
 */
#include "Pollaris/Common/Screens/PLQWebViewStepViewController.h"

#include "Components/WebViewHelpers.h"
#include "Pollaris/Common/Model/PLQScreenMetrics.h"
#include "Pollaris/Common/Model/PLQWebViewStepResult.h"
#include "foundation/Boxed.h"
#include "foundation/Dictionary.h"
#include "foundation/FileManager.h"

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace pollaris {

namespace {

// A JavaScript string literal in single quotes holding exactly the text: the style can neither end the string
// nor the script element the page might be inlined into.
std::string javaScriptStringLiteral(const std::string& text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '<':
            // Only a '<' right before '/' is split: "</style>" becomes "<\/style>", which
            // JavaScript reads as the same text but an HTML parser does not take for a closing
            // tag. The '/' itself is added by the next round of the loop.
            out += (i + 1 < text.size() && text[i + 1] == '/') ? "<\\" : "<";
            break;
        default:
            // U+2028 and U+2029 end a line in older JavaScript.
            if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < text.size() &&
                static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
                // Each of the two is three bytes in UTF-8, E2 80 A8 or E2 80 A9. One escape
                // replaces all three, so i also passes the two bytes after the first; other
                // characters starting with E2 are copied byte by byte.
                out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                i += 2;
            } else {
                out += c;
            }
        }
    }
    return out + "'";
}

// Takes a script's answer whether it arrives as an integer, a real or a text. An empty value or
// another type gives nullopt, which measure() treats as no height.
std::optional<double> numberOf(const fnd::Any& value) {
    if (auto* integer = value.getIf<std::int64_t>()) {
        return double(*integer);
    }
    if (auto* real = value.getIf<double>()) {
        return *real;
    }
    if (auto* text = value.getIf<std::string>()) {
        char* end = nullptr;
        double number = std::strtod(text->c_str(), &end);
        // strtod leaves end at the start when it reads no number, so "auto" gives nothing, while
        // "812px" gives 812 because text after the number is ignored.
        if (end != text->c_str()) {
            return number;
        }
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<PLQWebViewStep> PLQWebViewStepViewController::webViewStep() const {
    // Null both without a step and for a step of another type, so callers test the pointer before
    // they use it.
    return std::dynamic_pointer_cast<PLQWebViewStep>(step());
}

std::string PLQWebViewStepViewController::hexStringForColor(const ui::Color& color) {
    // A colour that has no RGBA form is written with a default RGBA instead of failing.
    auto rgba = color.getRGBA().value_or(ui::Color::RGBA{});
    // A component of 0.5 gives 127.5, which lround takes away from zero to 128, printed as "80".
    auto channel = [](double value) { return static_cast<long>(std::lround(value * 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}", channel(rgba.red), channel(rgba.green), channel(rgba.blue));
}

std::string PLQWebViewStepViewController::styleSheet() {
    auto webStep = webViewStep();
    // A custom style replaces the built-in one whole: neither the padding nor the colours below
    // are added to it.
    if (webStep && webStep->customCSS) {
        return *webStep->customCSS;
    }
    // The appearance of the moment: the window's once the page is in one.
    auto traits = isViewLoaded() && view()->window() ? view()->traitCollection() : ui::TraitCollection::current();
    // The doubled braces are fmt's way to print single ones. The colours are resolved against the
    // traits first, because hexStringForColor() knows nothing of the appearance; a padding of 16
    // is written as "16.000000px".
    return fmt::format("body {{ margin: 0px; font-size: 17px; font-family: system-ui, sans-serif; padding-left: "
                       "{:.6f}px; padding-right: {:.6f}px; background-color: {}; color: {}; }}",
                       leftRightPadding_, leftRightPadding_,
                       hexStringForColor(ui::Color::systemBackground().resolved(traits)),
                       hexStringForColor(ui::Color::label().resolved(traits)));
}

void PLQWebViewStepViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    if (traitCollection().userInterfaceStyle != previous.userInterfaceStyle && styleSheet() != scriptedStyle_) {
        restyle();
    }
}

void PLQWebViewStepViewController::restyle() {
    auto webStep = webViewStep();
    // A custom style does not depend on the appearance, so there is nothing to replace for it.
    if (!webView_ || (webStep && webStep->customCSS)) {
        return;
    }
    // One element of its own, replaced at each change; it follows the page's style, so it wins over it.
    webView_->evaluateJavaScript(
        "var style = document.getElementById('appearance-style'); if (!style) { style = "
        "document.createElement('style'); style.id = 'appearance-style'; document.head.appendChild(style); } "
        "style.innerHTML = " +
            javaScriptStringLiteral(styleSheet()) + "; 1",
        {});
}

void PLQWebViewStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    // The step is set before the view exists, so the page is built now.
    stepDidChange();
}

// Leaves the screen ready for a new page and may be called when there is none. The footer is kept,
// since setupNavigationFooterView() uses it again, and the old constraints_ stay listed until
// setupConstraints() deactivates them.
void PLQWebViewStepViewController::tearDownPage() {
    // Raised first, so that script answers still under way for the old page no longer match. With
    // commits_ back at zero, the next document to commit is again number one.
    ++load_;
    commits_ = 0;
    if (webView_) {
        webView_->setNavigationDelegate(nullptr);
        webView_->configuration().userContentController->removeScriptMessageHandler(messageHandlerName);
        webView_->removeFromSuperview();
        webView_.reset();
    }
    if (scrollView_) {
        scrollView_->removeFromSuperview();
        scrollView_.reset();
    }
    if (signatureView_) {
        signatureView_->removeFromSuperview();
        signatureView_.reset();
    }
    heightConstraint_.reset();
}

// Runs for a new step, from viewDidLoad() and from startPreload(), and starts from nothing each
// time. Before the view is loaded it only clears the old state, and viewDidLoad() calls it again
// to build the page.
void PLQWebViewStepViewController::stepDidChange() {
    Subclass::stepDidChange();
    postedResult_.reset();
    tearDownPage();
    auto webStep = webViewStep();
    if (!webStep || !isViewLoaded()) {
        return;
    }
    auto self = std::static_pointer_cast<PLQWebViewStepViewController>(shared_from_this());
    const auto& page = view();

    scrollView_ = ui::ScrollView::create();
    // The insets are set by viewDidLayoutSubviews() alone; an automatic safe area adjustment would
    // be added on top of them.
    scrollView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
    scrollView_->setDelegate(self);
    // Made now: the drags and pinches of the page are watched from the start.
    scrollView_->panGestureRecognizer();
    scrollView_->pinchGestureRecognizer();
    page->addSubview(scrollView_);

    // Made before the footer and the constraints, because both setup methods choose their layout
    // by whether signatureView_ is set.
    if (webStep->showSignatureAfterContent) {
        signatureView_ = PLQCustomSignatureFooterView::create();
        signatureView_->setSignatureViewDelegate(self);
        signatureView_->setDelegate(self);
        // Null when the step's provider is gone or does not also provide accessory views.
        signatureView_->setCustomViewProvider(
            std::dynamic_pointer_cast<PLQCustomSignatureAccessoryViewProvider>(webStep->customViewProvider.lock()));
        scrollView_->addSubview(signatureView_);
    }

    // The handler and the style script are put in before the web view is created from this
    // configuration, so they are there when the step's HTML loads.
    web::WebViewConfiguration configuration;
    configuration.allowsInlineMediaPlayback = true;
    configuration.mediaTypesRequiringUserActionForPlayback = web::AudiovisualMediaTypes::none;
    configuration.userContentController->add(self, messageHandlerName);

    auto window = page->window();
    // Set before styleSheet() is called, which writes the padding into the style;
    // setupConstraints() uses the same value to line the signature area up with the text.
    leftRightPadding_ = webStep->useExtendedPadding ? PLQStepContainerExtendedLeftRightPaddingForWindow(window)
                                                    : PLQStepContainerLeftRightPaddingForWindow(window);
    scriptedStyle_ = styleSheet();
    // Runs at the document's end, when document.head exists to take the element. The CSS goes in
    // as a string literal, so quotes or line breaks in a custom style cannot break the script.
    configuration.userContentController->addUserScript(
        {"var style = document.createElement('style'); style.innerHTML = " + javaScriptStringLiteral(scriptedStyle_) +
             "; document.head.appendChild(style);",
         web::UserScriptInjectionTime::atDocumentEnd, true});
    brivant::configureAppBoundDomains(configuration);

    webView_ = web::WebView::create(page->bounds(), configuration);
    webView_->setAutoresizingMask(ui::AutoresizingMask::flexibleHeight);
    webView_->setNavigationDelegate(self);
    // The outer scroll view does the scrolling, since the web view is made as tall as its
    // document.
    webView_->scrollView()->setScrollEnabled(false);
    // This screen is the delegate of both scroll views, so the scroll callbacks below can come
    // from either one.
    webView_->scrollView()->setDelegate(self);
    webView_->scrollView()->pinchGestureRecognizer();
    scrollView_->addSubview(webView_);

    // The order matters: the footer must be in the view tree before constraints tie it to other
    // views, and the signature area decides which parent it gets.
    setupNavigationFooterView();
    setupConstraints();
    webView_->loadHTMLString(webStep->html.value_or(""), std::nullopt);
}

void PLQWebViewStepViewController::setupNavigationFooterView() {
    // The footer is made once and then kept across steps; only its content and its parent are set
    // anew.
    if (!navigationFooterView()) {
        auto footer = PLQNavigationContainerView::create();
        footer->removeStyling();
        setNavigationFooterView(footer);
    }
    const auto& footer = navigationFooterView();
    footer->setContinueButtonItem(continueButtonItem());
    footer->setContinueEnabled(true);
    footer->updateContinueAndSkipEnabled();
    footer->setUseExtendedPadding(step() && step()->useExtendedPadding);
    // The parent can change from one step to the next: with a signature area the footer scrolls at
    // the end of the content, otherwise it stays fixed in the screen's view.
    footer->removeFromSuperview();
    if (signatureView_) {
        // With a signature area, Continue waits until the signature is complete; the callbacks of
        // the pad and the area keep it up to date afterwards.
        footer->setContinueEnabled(signatureView_->isComplete());
        scrollView_->addSubview(footer);
    } else {
        view()->addSubview(footer);
    }
}

void PLQWebViewStepViewController::setupConstraints() {
    // The old set still refers to the views of the page before, and the kept footer would
    // otherwise be held by both sets.
    ui::LayoutConstraint::deactivate(constraints_);
    const auto& footer = navigationFooterView();
    const auto& page = view();
    // signatureView_ is null for a step without a signature, hence the test in the loop.
    for (const auto& item : std::vector<std::shared_ptr<ui::View>>{webView_, footer, scrollView_, signatureView_}) {
        if (item) {
            item->setTranslatesAutoresizingMaskIntoConstraints(false);
        }
    }
    // When there is an iPad layout view, it frames the scroll view and the footer, and the top
    // follows its edge instead of the safe area.
    auto iPad = viewForiPadLayoutConstraints();
    const auto& layout = iPad ? iPad : page;
    constraints_ = {
        iPad ? scrollView_->topAnchor().constraintEqualTo(iPad->topAnchor())
             : scrollView_->topAnchor().constraintEqualTo(page->safeAreaLayoutGuide()->topAnchor()),
        scrollView_->leadingAnchor().constraintEqualTo(layout->leadingAnchor()),
        scrollView_->trailingAnchor().constraintEqualTo(layout->trailingAnchor()),
        scrollView_->bottomAnchor().constraintEqualTo(layout->bottomAnchor()),
        // Scrolls up and down only: the content is as wide as the scroll view.
        scrollView_->contentLayoutGuide()->widthAnchor().constraintEqualTo(
            scrollView_->frameLayoutGuide()->widthAnchor()),
        webView_->topAnchor().constraintEqualTo(scrollView_->topAnchor()),
        webView_->leftAnchor().constraintEqualTo(page->leftAnchor()),
        webView_->rightAnchor().constraintEqualTo(page->rightAnchor()),
        footer->leftAnchor().constraintEqualTo(layout->leftAnchor()),
        footer->rightAnchor().constraintEqualTo(layout->rightAnchor()),
    };
    // Web view, signature area and footer form one chain from the top to the bottom of the scroll
    // view, so the content height follows from theirs and grows when measure() sets the web view's
    // height.
    if (signatureView_) {
        constraints_.insert(
            constraints_.end(),
            {signatureView_->topAnchor().constraintEqualTo(webView_->bottomAnchor(), signatureSpacing),
             signatureView_->leadingAnchor().constraintEqualTo(page->leadingAnchor(), leftRightPadding_),
             signatureView_->trailingAnchor().constraintEqualTo(page->trailingAnchor(), -leftRightPadding_),
             footer->topAnchor().constraintEqualTo(signatureView_->bottomAnchor(), signatureSpacing),
             footer->bottomAnchor().constraintEqualTo(scrollView_->bottomAnchor())});
    } else {
        // Without a signature the footer sits at the bottom of the layout view, outside the
        // scrolled content; the web view's height comes from measure().
        constraints_.insert(constraints_.end(),
                            {webView_->bottomAnchor().constraintLessThanOrEqualTo(scrollView_->bottomAnchor()),
                             footer->bottomAnchor().constraintEqualTo(layout->bottomAnchor())});
    }
    ui::LayoutConstraint::activate(constraints_);
}

void PLQWebViewStepViewController::viewDidLayoutSubviews() {
    Subclass::viewDidLayoutSubviews();
    if (!scrollView_) {
        return;
    }
    const auto& footer = navigationFooterView();
    ui::EdgeInsets inset;
    // With a signature area the footer is itself part of the content, so no room is kept for it
    // and the inset stays at its default.
    if (!signatureView_ && footer) {
        // The end of the content can scroll above the fixed footer.
        inset.bottom = footer->frame().height();
    }
    scrollView_->setContentInset(inset);
}

void PLQWebViewStepViewController::setContinueButtonItem(std::shared_ptr<ui::BarButtonItem> item) {
    Subclass::setContinueButtonItem(item);
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueButtonItem(std::move(item));
        // The pad's state is applied again after the button is exchanged, so a new item does not
        // open the way past an unfinished signature.
        if (signatureView_) {
            footer->setContinueEnabled(signatureView_->isComplete());
        }
    }
}

// Adds to the children the base result already has: first the web result, then the signature if it
// is complete. For a step of another type the base result goes back unchanged.
std::shared_ptr<PLQStepResult> PLQWebViewStepViewController::result() const {
    auto stepResult = Subclass::result();
    auto webStep = webViewStep();
    if (!webStep) {
        return stepResult;
    }
    auto webResult = PLQWebViewStepResult::create(webStep->identifier());
    // Still empty when the user leaves by the footer without the page having posted anything.
    webResult->result = postedResult_;
    webResult->endDate = stepResult->endDate;
    auto info = fnd::Dictionary::make();
    if (webStep->html) {
        info->setObject(fnd::box(*webStep->html), "html");
    }
    webResult->userInfo = info;
    auto children = stepResult->results();
    children.push_back(webResult);
    if (signatureView_ && signatureView_->isComplete()) {
        if (auto signature = signatureView_->result(*fnd::FileManager::shared())) {
            children.push_back(signature);
        }
    }
    stepResult->setResults(std::move(children));
    return stepResult;
}

void PLQWebViewStepViewController::setBottomOffset(double offset) {
    bottomOffset_ = offset;
    if (scrollView_) {
        auto size = scrollView_->contentSize();
        size.height += offset;
        scrollView_->setContentSize(size);
    }
}

// Loading the view can already build a page through viewDidLoad(). It is built again after the
// layout, so the web view starts from the laid-out bounds; answers to the first page are dropped
// because load_ has moved on.
void PLQWebViewStepViewController::startPreload() {
    loadViewIfNeeded();
    view()->layoutIfNeeded();
    stepDidChange();
}

// --- Script messages and navigation

void PLQWebViewStepViewController::didReceiveScriptMessage(web::UserContentController&,
                                                           const web::ScriptMessage& message) {
    // Only the step's own document speaks for the step: not a frame inside it, not a page a link led to.
    if (message.name != messageHandlerName || !message.frameInfo.isMainFrame || commits_ != 1) {
        return;
    }
    auto* text = message.body.getIf<std::string>();
    // A message whose body is not a text is ignored: the screen stays and an earlier result is
    // kept.
    if (!text) {
        return;
    }
    // Stored before moving on, so that a result() read during the move already holds the text.
    postedResult_ = *text;
    goForward();
}

void PLQWebViewStepViewController::didCommit(web::WebView& webView) {
    // A late commit from a web view that has been replaced must not count, or the new page's own
    // document would no longer be number one.
    if (&webView == webView_.get()) {
        ++commits_;
    }
}

void PLQWebViewStepViewController::didFinish(web::WebView& webView) {
    if (&webView != webView_.get()) {
        return;
    }
    // The appearance changed while the page loaded: the script gave it the style of before.
    if (styleSheet() != scriptedStyle_) {
        restyle();
    }
    std::weak_ptr<PLQWebViewStepViewController> weak =
        std::static_pointer_cast<PLQWebViewStepViewController>(shared_from_this());
    auto load = load_;
    // Asked first to see whether the page answers scripts at all; which state it names is not
    // looked at. The callback holds the screen weakly, so a pending script does not keep it alive.
    webView_->evaluateJavaScript("document.readyState", [weak, load](std::expected<fnd::Any, fnd::Error> state) {
        auto screen = weak.lock();
        // The screen may live on with another page by now; its height and its delegate call belong
        // to that page's own load.
        if (!screen || screen->load_ != load) {
            return;
        }
        // Without an answer there is nothing to measure, but the delegate still hears of the end
        // of the load.
        if (!state || !state->hasValue()) {
            if (auto delegate = screen->webViewDelegate()) {
                delegate->didFinishLoadingWebStepViewController(*screen);
            }
            return;
        }
        screen->measure(load);
    });
}

// Called only when load still matches, which means no teardown has happened since and webView_ is
// set.
void PLQWebViewStepViewController::measure(std::uint64_t load) {
    std::weak_ptr<PLQWebViewStepViewController> weak =
        std::static_pointer_cast<PLQWebViewStepViewController>(shared_from_this());
    webView_->evaluateJavaScript(
        "document.body.scrollHeight", [weak, load](std::expected<fnd::Any, fnd::Error> height) {
            auto screen = weak.lock();
            if (!screen || screen->load_ != load) {
                return;
            }
            // A height that cannot be read leaves the web view as it is, and the delegate is told
            // all the same. An answer of 1240 makes the web view 1240 points tall.
            if (auto points = height ? numberOf(*height) : std::nullopt) {
                // A second document in the same web view, such as a followed link, is measured
                // too; the old height has to go first, as two fixed heights would conflict.
                if (screen->heightConstraint_) {
                    screen->heightConstraint_->setActive(false);
                }
                screen->heightConstraint_ = screen->webView_->heightAnchor().constraintEqualToConstant(*points);
                screen->heightConstraint_->setActive(true);
                // The scroll view's content size is current before anyone hears of the load.
                screen->view()->layoutIfNeeded();
            }
            if (auto delegate = screen->webViewDelegate()) {
                delegate->didFinishLoadingWebStepViewController(*screen);
            }
        });
}

void PLQWebViewStepViewController::decidePolicy(web::WebView&, const web::NavigationAction& action,
                                                std::function<void(web::NavigationActionPolicy)> decisionHandler) {
    // Loads not started by a tapped link, the step's own HTML among them, go ahead without asking.
    // Each path calls decisionHandler exactly once.
    if (action.navigationType != web::NavigationType::linkActivated) {
        decisionHandler(web::NavigationActionPolicy::allow);
        return;
    }
    auto delegate = webViewDelegate();
    auto url = action.mainDocumentURL.value_or(action.request.url());
    decisionHandler(delegate ? delegate->handleLinkNavigationWithURL(url) : web::NavigationActionPolicy::cancel);
}

// --- Scrolling and zooming

bool PLQWebViewStepViewController::shouldEnableSignatureView() const {
    if (!signatureView_ || !scrollView_) {
        return false;
    }
    auto frame = signatureView_->frame();
    // True once the bottom of the signature area has scrolled into sight: an area at 600 that is
    // 200 high ends at 800, which a scroll view 500 high reaches at an offset of 300.
    return frame.minY() + frame.height() <= scrollView_->contentOffset().y + scrollView_->frame().height();
}

void PLQWebViewStepViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (!signatureView_) {
        return;
    }
    // While a finger drags the page the pad takes no touches. A scroll no finger made (the layout's, an animated
    // one) leaves the pad as its place says, or a page that fits would never be signed.
    bool moving = scrollView.isDragging() || scrollView.isDecelerating();
    signatureView_->setEnabled(shouldEnableSignatureView() && (!moving || scrollView.isDecelerating()));
    // The web view's inner scroll view reports here too, but only the outer one's drag counts for
    // the timer.
    if (&scrollView == scrollView_.get()) {
        auto pan = scrollView_->panGestureRecognizer();
        // A positive translation means the finger moved down, towards the start of the page, so
        // the pending automatic scroll must not pull the user back.
        if (pan->translation(scrollView_->superview()).y > 0) {
            signatureView_->cancelAutoScrollTimer();
        }
    }
}

// The last scroll callback of a drag leaves the pad off, and no further one need follow when the
// finger lifts, so its place is checked again here.
void PLQWebViewStepViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) {
    if (signatureView_) {
        signatureView_->setEnabled(shouldEnableSignatureView());
    }
}

void PLQWebViewStepViewController::scrollViewDidEndDecelerating(ui::ScrollView&) {
    if (signatureView_) {
        signatureView_->setEnabled(shouldEnableSignatureView());
    }
}

void PLQWebViewStepViewController::scrollViewWillBeginZooming(ui::ScrollView& scrollView,
                                                              const std::shared_ptr<ui::View>&) {
    // Switching the recognizer off ends the pinch that has just begun, so the page keeps its
    // scale.
    scrollView.pinchGestureRecognizer()->setEnabled(false);
}

void PLQWebViewStepViewController::scrollViewDidZoom(ui::ScrollView&) {
    // The inner scroll view does not scroll by touch, so an offset left by a zoom would keep the
    // top of the page out of reach.
    if (webView_) {
        webView_->scrollView()->setContentOffset({0, 0});
    }
}

// --- The pad and the signature area

void PLQWebViewStepViewController::signatureViewDidEditImage(PLQSignatureView&) {
    if (const auto& footer = navigationFooterView(); footer && signatureView_) {
        footer->setContinueEnabled(signatureView_->isComplete());
    }
}

void PLQWebViewStepViewController::signatureFooterViewDidChangeCompletedStatus(PLQCustomSignatureFooterView&,
                                                                               bool completed) {
    if (const auto& footer = navigationFooterView()) {
        footer->setContinueEnabled(completed);
    }
}

void PLQWebViewStepViewController::signatureViewDidEndEditingWithTimeInterval() {
    if (!shouldScrollAfterSignature_ || !scrollView_) {
        return;
    }
    // The offset at which the end of the content meets the bottom edge: content 1500 high in a
    // view 700 high, with no inset, scrolls to 800.
    double y = scrollView_->contentSize().height - scrollView_->bounds().height() + scrollView_->contentInset().bottom;
    scrollView_->setContentOffset({0, y}, true);
}

void PLQWebViewStepViewController::scrollSignatureViewRect(const ui::Rect& rect, ui::Point point, bool animated) {
    if (!signatureView_ || !scrollView_) {
        return;
    }
    // The point is given in the screen's view, so the rectangle is brought there before the two
    // are compared.
    auto inView = signatureView_->convertTo(rect, view());
    if (inView.maxY() <= point.y) {
        return;
    }
    auto offset = scrollView_->contentOffset();
    // Moves by just the part that lies too low: a rectangle ending at 620 with the point at 500
    // scrolls 120 further. The early return above means it never scrolls back up.
    offset.y += inView.maxY() - point.y;
    if (animated) {
        ui::View::animate(0.2, [&] { scrollView_->setContentOffset(offset); });
    } else {
        scrollView_->setContentOffset(offset);
    }
}

} // namespace pollaris
