/*
 * Runs the web view step screen in a whole workflow and checks it from inside the page and from
 * outside. WebScene starts a fixture, hands the screen a recording delegate and waits for the page
 * to load; the tests then run scripts in the page, send touches to the window or move the harness
 * clock. Answers from the web view arrive on the main loop, so a check has to run that loop first.
 * A text posted by the page travels through the screen into a step result, which the session holds
 * once the workflow has moved on.
 */
#include "Pollaris/Common/Model/PLQWebViewStepResult.h"
#include "Pollaris/Common/Screens/PLQWebViewStepViewController.h"
#include "Pollaris/Screens/StepScreenHarness.h"
#include "Session/PollarisResultBridge.h"
#include "Session/SignatureResult.h"
#include "dispatch/MainLoop.h"
#include "foundation/Boxed.h"
#include "support/LoopbackServer.h"
#include "ui/TouchDelivery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

using pollaris::PLQWebViewStepViewController;

namespace {

// The longest wait for anything the web view does. Each use stands inside an assertion, so running
// out of time is reported as a failure.
const dispatch::Seconds webWait(30);

// Hears the screen finish loading and answers link taps as told.
class WebStepRecorder : public pollaris::PLQWebViewStepDelegate {
public:
    void didFinishLoadingWebStepViewController(PLQWebViewStepViewController&) override { ++loads; }
    web::NavigationActionPolicy handleLinkNavigationWithURL(const fnd::URL& url) override {
        links.push_back(url.absoluteString());
        return linkPolicy;
    }
    // Counts up and is not reset, so a test that waits for a second page asks for more than one
    // load.
    int loads = 0;
    std::vector<std::string> links;
    // Read anew for each link, so a test can change it between two clicks. Links are refused until
    // it does.
    web::NavigationActionPolicy linkPolicy = web::NavigationActionPolicy::cancel;
};

// A web page step workflow in the harness, its screen made with the recorder as delegate (or none).
struct WebScene {
    // The order of the members matters. The maker's function uses the recorder and the flag, so
    // these come first; the maker comes before the harness, so it is in place before any workflow
    // starts and, as members are destroyed in reverse, is still there while the harness goes away.
    std::shared_ptr<WebStepRecorder> recorder = std::make_shared<WebStepRecorder>();
    bool withDelegate = true;
    screenstest::ScopedStepViewControllerMaker maker{
        "PLQWebViewStepViewController",
        [this](const std::shared_ptr<pollaris::PLQStep>& step,
               const std::shared_ptr<pollaris::PLQStepResult>& result) -> std::shared_ptr<brivant::StepViewController> {
            auto screen = pollaris::PLQStepViewController::make<PLQWebViewStepViewController>(step, result);
            // The flag is read when the screen is made, so it has to be set before start is
            // called.
            if (withDelegate) {
                screen->setWebViewDelegate(recorder);
            }
            return screen;
        }};
    screenstest::StepScreenHarness harness;

    // The fixture with the first step's fields replaced; waits until the page is loaded and measured.
    std::shared_ptr<PLQWebViewStepViewController> start(const std::string& fixture, const fnd::Json& fields = {},
                                                        bool waitForLoad = true) {
        auto json = screenstest::readFixture(fixture);
        // Each field overwrites the same key of the first step: {"html", x} sets steps[0].html and
        // leaves its other keys and the later steps as the fixture has them. Without fields there
        // is no object to walk and the fixture is used unchanged.
        for (auto it = fields.begin(); fields.is_object() && it != fields.end(); ++it) {
            json["steps"][0][it.key()] = it.value();
        }
        if (!harness.start(json.dump())) {
            ADD_FAILURE() << "the workflow does not start";
            return nullptr;
        }
        auto screen = harness.top<PLQWebViewStepViewController>();
        // Only the recorder counts loads. Without the delegate the wait is skipped whatever
        // waitForLoad says, and the caller has to wait by other means.
        if (screen && waitForLoad && withDelegate) {
            EXPECT_TRUE(dispatch::runMainUntil([&] { return recorder->loads > 0; }, webWait)) << "no load finished";
            harness.settle();
        }
        return screen;
    }

    fnd::Any evaluate(PLQWebViewStepViewController& screen, const std::string& script) {
        std::optional<std::expected<fnd::Any, fnd::Error>> answer;
        // The callback writes to a local variable, so this method runs the main loop until the
        // answer is in before it returns.
        screen.webView()->evaluateJavaScript(script, [&](auto result) { answer = std::move(result); });
        EXPECT_TRUE(dispatch::runMainUntil([&] { return answer.has_value(); }, webWait)) << script;
        // Two layers are opened here: the outer one is empty when no answer came in time, the
        // inner one holds an error when the script failed. Both cases give an empty value.
        return answer && *answer ? **answer : fnd::Any{};
    }
    std::string text(PLQWebViewStepViewController& screen, const std::string& script) {
        return evaluate(screen, script).as<std::string>().value_or("<none>");
    }
};

// Brings a computed style into the form of hexStringForColor: "rgb(1, 2, 3)" becomes "#010203".
// Text of another form, "rgba(0, 0, 0, 0)" included, comes back as it is, so a failed comparison
// shows what the page really said.
std::string hexOfComputedColour(const std::string& css) {
    int r = 0, g = 0, b = 0;
    if (std::sscanf(css.c_str(), "rgb(%d, %d, %d)", &r, &g, &b) != 3) {
        return css;
    }
    // Room for the #, six digits and the closing zero, which is enough as long as each component
    // lies between 0 and 255.
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", r, g, b);
    return hex;
}

std::shared_ptr<pollaris::PLQWebViewStepResult> webResultOf(const std::shared_ptr<pollaris::PLQStepResult>& result) {
    // Gives the first child of the class, or null when there is none.
    for (const auto& child : result->results()) {
        if (auto web = std::dynamic_pointer_cast<pollaris::PLQWebViewStepResult>(child)) {
            return web;
        }
    }
    return nullptr;
}

} // namespace

TEST(PLQWebViewStepViewController, APostedTextEndsTheStepWithItAndOtherBodiesAreIgnored) {
    WebScene scene;
    auto screen = scene.start("web-page");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->navigationFooterView()->continueButton()->isEnabled()) << "no signature area";

    // Measured: the web view is as tall as its document.
    auto height = scene.evaluate(*screen, "document.body.scrollHeight").as<std::int64_t>();
    ASSERT_TRUE(height);
    EXPECT_DOUBLE_EQ(screen->webView()->frame().height(), double(*height));

    // The scripts end in 1 so that the evaluation has a plain value to hand back, whatever the
    // calls before it return.
    scene.evaluate(*screen, "window.webkit.messageHandlers.Pollaris.postMessage(42); "
                            "window.webkit.messageHandlers.Pollaris.postMessage({answer: 'yes'}); 1");
    // Another round trip to the page gives the posted messages time to arrive. Without it the step
    // could still be showing only because nothing had been delivered yet.
    scene.evaluate(*screen, "1");
    scene.harness.settle();
    EXPECT_EQ(scene.harness.topIdentifier(), "web") << "numbers and objects are no answer";
    EXPECT_FALSE(screen->postedResult());

    scene.evaluate(*screen, "document.getElementById('yes').click(); 1");
    ASSERT_TRUE(dispatch::runMainUntil([&] { return scene.harness.topIdentifier() == "after"; }, webWait));
    EXPECT_EQ(screen->postedResult(), "yes");
    // The workflow stores the result under the step's identifier, "web". The result also carries
    // the HTML that was shown, so the answer can be read together with the page it was given on.
    auto stored = std::dynamic_pointer_cast<brivant::PollarisStepResult>(scene.harness.session()->provider("web"));
    ASSERT_NE(stored, nullptr);
    auto web = std::dynamic_pointer_cast<pollaris::PLQWebViewStepResult>(stored->result());
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->result, "yes");
    ASSERT_NE(web->userInfo, nullptr);
    auto html = std::dynamic_pointer_cast<fnd::String>(web->userInfo->objectForKey("html"));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->value(), *screen->webViewStep()->html);
}

TEST(PLQWebViewStepViewController, OnlyTheStepsOwnMainFrameAnswersAndLinksNeedTheDelegate) {
    testsupport::LoopbackServer server;
    // This page posts as soon as it loads. If a linked page were heard, the step would end without
    // a further click.
    server.route("GET", "/next",
                 testsupport::LoopbackResponse{200,
                                               {{"Content-Type", "text/html"}},
                                               "<html><body><p>Elsewhere</p><script>"
                                               "window.webkit.messageHandlers.Pollaris.postMessage('linked');"
                                               "</script></body></html>"});
    // The frame posts in two ways, through the top window's handler and through its own. Each has
    // its own try, so an exception in the first does not keep the second from running.
    const std::string html =
        "<html><body><a id='link' href='" + server.url("/next") +
        "'>Next</a><iframe srcdoc=\"<script>try { window.top.webkit.messageHandlers.Pollaris.postMessage('top'); "
        "} catch (e) {} try { window.webkit.messageHandlers.Pollaris.postMessage('frame'); } catch (e) {}"
        "</script>\"></iframe></body></html>";

    {
        SCOPED_TRACE("no delegate: a link does not navigate");
        WebScene scene;
        scene.withDelegate = false;
        auto screen = scene.start("web-page", {{"html", html}}, false);
        ASSERT_NE(screen, nullptr);
        // No delegate means no load count, so the wait looks at the web view itself and asks for
        // both a finished load and a snapshot.
        ASSERT_TRUE(dispatch::runMainUntil(
            [&] { return !screen->webView()->isLoading() && screen->webView()->snapshot(); }, webWait));
        scene.evaluate(*screen, "document.getElementById('link').click(); 1");
        scene.evaluate(*screen, "1");
        // Tells the two pages apart: the step's page begins with the link, while the served page
        // begins with a paragraph that has no id.
        EXPECT_EQ(scene.text(*screen, "document.body.firstChild.id"), "link") << "still the step's page";
        scene.harness.settle();
        EXPECT_EQ(scene.harness.topIdentifier(), "web");
    }
    {
        SCOPED_TRACE("the delegate refuses, then allows");
        WebScene scene;
        auto screen = scene.start("web-page", {{"html", html}});
        ASSERT_NE(screen, nullptr);
        scene.evaluate(*screen, "1");
        scene.harness.settle();
        EXPECT_EQ(scene.harness.topIdentifier(), "web") << "the frame's messages are not heard";

        scene.evaluate(*screen, "document.getElementById('link').click(); 1");
        ASSERT_TRUE(dispatch::runMainUntil([&] { return !scene.recorder->links.empty(); }, webWait));
        EXPECT_EQ(scene.recorder->links[0], server.url("/next"));
        // The delegate is asked before the page changes, so one more round trip leaves time for a
        // navigation that should not happen to show itself.
        scene.evaluate(*screen, "1");
        EXPECT_EQ(scene.text(*screen, "document.body.firstChild.id"), "link");

        scene.recorder->linkPolicy = web::NavigationActionPolicy::allow;
        scene.evaluate(*screen, "document.getElementById('link').click(); 1");
        // The first load was already counted inside start, so a count above one means that the
        // linked page has finished.
        ASSERT_TRUE(dispatch::runMainUntil([&] { return scene.recorder->loads > 1; }, webWait));
        EXPECT_EQ(scene.text(*screen, "document.body.firstElementChild.textContent"), "Elsewhere");
        // The page has posted once while loading. This posts again from its main frame after the
        // load, so neither the moment nor the frame can be why it goes unheard: what counts is
        // that the page is not the step's own.
        scene.evaluate(*screen, "window.webkit.messageHandlers.Pollaris.postMessage('again'); 1");
        scene.harness.settle();
        EXPECT_EQ(scene.harness.topIdentifier(), "web") << "a page reached by a link does not answer";
        EXPECT_FALSE(screen->postedResult());
    }
}

TEST(PLQWebViewStepViewController, StylesThePageWithTheBuiltInOrTheCustomStyle) {
    {
        SCOPED_TRACE("custom style with a quote, a line break and an end tag");
        WebScene scene;
        // Each part would break another simple way of adding a style: a quote or a line break ends
        // a script string early, and an end tag closes a style element written into the HTML. A
        // single style element with exactly this text shows that it went in whole.
        const std::string css = "body { background-color: rgb(1, 2, 3); }\np::after { content: \"it's </style>\"; }";
        auto screen = scene.start("web-page", {{"customCSS", css}});
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).backgroundColor"), "rgb(1, 2, 3)");
        EXPECT_EQ(scene.evaluate(*screen, "document.querySelectorAll('style').length").as<std::int64_t>(), 1);
        EXPECT_EQ(scene.text(*screen, "document.querySelector('style').textContent"), css) << "injects nothing";
        // These three values are the browser's defaults. The built-in style gives 0px, 17px and a
        // side padding instead, so finding the defaults shows that a custom style replaces the
        // built-in one and is not laid over it.
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).marginTop"), "8px") << "no built-in margin";
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).paddingLeft"), "0px");
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).fontSize"), "16px");
    }
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        SCOPED_TRACE(style == ui::UserInterfaceStyle::dark ? "built-in, dark" : "built-in, light");
        // Only the window is in the style: the screen is built before it is in the window.
        auto traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        WebScene scene;
        scene.harness.setInterfaceStyle(style);
        auto screen = scene.start("web-page");
        ASSERT_NE(screen, nullptr);
        // The expected colours are resolved against the local copy of the traits, and the current
        // ones stay untouched. A screen that took its colours from the current traits and not from
        // its window would fail in one of the two passes.
        EXPECT_EQ(hexOfComputedColour(scene.text(*screen, "getComputedStyle(document.body).backgroundColor")),
                  PLQWebViewStepViewController::hexStringForColor(ui::Color::systemBackground().resolved(traits)));
        EXPECT_EQ(hexOfComputedColour(scene.text(*screen, "getComputedStyle(document.body).color")),
                  PLQWebViewStepViewController::hexStringForColor(ui::Color::label().resolved(traits)));
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).marginTop"), "0px");
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).fontSize"), "17px");
        // The g format drops needless zeros, so a padding of 20.0 gives "20px", as the computed
        // style writes it.
        EXPECT_EQ(scene.text(*screen, "getComputedStyle(document.body).paddingLeft"),
                  fmt::format("{:g}px", screen->leftRightPadding()));
    }
    {
        SCOPED_TRACE("built-in, the window turning dark while the page shows");
        WebScene scene;
        auto screen = scene.start("web-page");
        ASSERT_NE(screen, nullptr);
        scene.harness.setInterfaceStyle(ui::UserInterfaceStyle::dark);
        auto dark = ui::TraitCollection::current();
        dark.userInterfaceStyle = ui::UserInterfaceStyle::dark;
        EXPECT_EQ(hexOfComputedColour(scene.text(*screen, "getComputedStyle(document.body).backgroundColor")),
                  PLQWebViewStepViewController::hexStringForColor(ui::Color::systemBackground().resolved(dark)));
        EXPECT_EQ(hexOfComputedColour(scene.text(*screen, "getComputedStyle(document.body).color")),
                  PLQWebViewStepViewController::hexStringForColor(ui::Color::label().resolved(dark)));
    }
}

TEST(PLQWebViewStepViewController, HexStringsOfColours) {
    struct Case {
        ui::Color color;
        std::string hex;
    };
    // Components are scaled to 255 and rounded: 0.5 gives 127.5 and so 80, where cutting off would
    // give 7F, and 0.2 gives 51, which is 33. Alpha is left out, so a fully transparent black
    // still reads #000000.
    for (const auto& [color, hex] : std::vector<Case>{{ui::Color::whiteAlpha(1), "#FFFFFF"},
                                                      {ui::Color::whiteAlpha(0.5, 1), "#808080"},
                                                      {ui::Color::rgba(1, 0, 0.2), "#FF0033"},
                                                      {ui::Color::rgba(0, 0, 0, 0), "#000000"}}) {
        EXPECT_EQ(PLQWebViewStepViewController::hexStringForColor(color), hex);
    }
}

TEST(PLQWebViewStepViewController, TheSignatureAreaGatesContinueAndEndsTheResult) {
    WebScene scene;
    auto screen = scene.start("web-page-signature");
    ASSERT_NE(screen, nullptr);
    auto area = screen->signatureView();
    ASSERT_NE(area, nullptr);
    const auto& footer = screen->navigationFooterView();
    EXPECT_EQ(footer->superview(), screen->scrollView()) << "the footer ends the scrolling content";
    EXPECT_FALSE(footer->continueButton()->isEnabled());
    // Before signing, the result has the web child alone. Signing adds the signature as a second
    // child, and the order, web first, is part of what is checked below.
    auto unsigned_ = screen->result();
    ASSERT_EQ(unsigned_->results().size(), 1u);
    EXPECT_NE(webResultOf(unsigned_), nullptr);

    // Scrolled to the end, where the area is in full view.
    auto scroll = screen->scrollView();
    // The lower bound of 0 keeps the offset from going negative when the content is shorter than
    // the visible height.
    scroll->setContentOffset({0, std::max(0.0, scroll->contentSize().height - scroll->bounds().height())});
    // No finger moved the page, so the end of the scroll has to be reported by hand.
    scroll->endDecelerating();
    scene.harness.window->layoutIfNeeded();
    auto pad = area->signatureView();
    // Taken only after the scroll and the layout, since the touch is given in window coordinates
    // and an earlier frame would point at the pad's old place.
    auto frame = pad->convertTo(pad->bounds(), nullptr);
    ui::TouchDelivery touches(scene.harness.window);
    touches.tap({frame.midX(), frame.midY()});
    scene.harness.settle();
    EXPECT_TRUE(footer->continueButton()->isEnabled());
    auto signed_ = screen->result();
    ASSERT_EQ(signed_->results().size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<pollaris::PLQWebViewStepResult>(signed_->results()[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<brivant::SignatureResult>(signed_->results()[1]), nullptr);

    area->clear();
    scene.harness.settle();
    EXPECT_FALSE(footer->continueButton()->isEnabled()) << "cleared";
}

TEST(PLQWebViewStepViewController, ThePadListensOnlyInViewAndUndraggedAndScrollsToTheEndAfterSigning) {
    WebScene scene;
    auto screen = scene.start("web-page-signature",
                              {{"html", "<html><body><div style='height:1500px'>Long terms</div></body></html>"}});
    ASSERT_NE(screen, nullptr);
    screen->setShouldScrollAfterSignature(true);
    auto scroll = screen->scrollView();
    auto pad = screen->signatureView()->signatureView();
    // The furthest offset the page can rest at. Content 2000 high with 800 visible and a bottom
    // inset of 34, for example, would give 1234.
    const double end = scroll->contentSize().height - scroll->bounds().height() + scroll->contentInset().bottom;
    ASSERT_GT(end, 500) << "the signature area starts below the fold";

    EXPECT_FALSE(screen->shouldEnableSignatureView());
    // Stopping 40 short of the end has the area in view and leaves a distance that the later
    // automatic scroll must visibly cover.
    scroll->setContentOffset({0, end - 40});
    scroll->endDecelerating();
    EXPECT_TRUE(screen->shouldEnableSignatureView()) << "the area ends above the visible bottom";
    EXPECT_TRUE(pad->enabled());
    scroll->setDragging(true);
    // A move of a single point during the drag makes the scroll view report a change. The area has
    // not left the view, so the drag alone is what switches the pad off.
    scroll->setContentOffset({0, end - 41});
    EXPECT_FALSE(pad->enabled()) << "no drawing while the page is dragged";
    scroll->endDragging(false);
    EXPECT_TRUE(pad->enabled());
    scroll->setContentOffset({0, 100});
    scroll->endDecelerating();
    EXPECT_FALSE(pad->enabled()) << "out of view";

    ui::TouchDelivery touches(scene.harness.window);
    // Puts the page back to 40 short of the end before each tap, so both rounds start alike. The
    // drain runs what the tap left on the main queue before the caller moves the clock.
    auto sign = [&] {
        scroll->setContentOffset({0, end - 40});
        scroll->endDecelerating();
        scene.harness.window->layoutIfNeeded();
        auto frame = pad->convertTo(pad->bounds(), nullptr);
        touches.tap({frame.midX(), frame.midY()});
        dispatch::drainMain();
    };
    sign();
    EXPECT_TRUE(pad->signatureExists());
    // The harness clock moves only by hand: 1900 ms is still short of the 2 s, and 200 ms more
    // makes 2100 ms, just past it.
    scene.harness.clock.advance(std::chrono::milliseconds(1900));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, end - 40) << "not before 2 s";
    scene.harness.clock.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, end) << "scrolled to the end, showing the footer";
    EXPECT_TRUE(pad->enabled()) << "a scroll no finger made leaves the pad in use";

    // Starts a second wait of 2 s, which the drag below has to call off.
    sign();
    // The page dragged downwards (the content moves back up) before the 2 s have passed.
    auto finger = touches.touchDown({200, 200});
    touches.touchMove(finger, {200, 260});
    touches.touchMove(finger, {200, 300});
    touches.touchUp(finger);
    // Remembered after the finger has lifted, because it is the drag's resting place that has to
    // survive.
    const double dragged = scroll->contentOffset().y;
    EXPECT_LT(dragged, end - 40);
    // Well past the 2 s: a scroll still pending would have run by now and moved the page to its
    // end.
    scene.harness.clock.advance(std::chrono::seconds(3));
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, dragged) << "the drag stopped the scroll";

    // Two fingers spreading apart over the page never zoom it.
    auto fingers = touches.touchDown(std::vector<ui::Point>{{180, 300}, {210, 300}});
    std::vector<std::pair<ui::TouchPtr, ui::Point>> moves;
    // The fingers start at x 180 and 210, 30 apart, and end at 100 and 300, 200 apart, a spread
    // that would enlarge any view open to zooming.
    double x = 100;
    for (const auto& touch : fingers) {
        moves.emplace_back(touch, ui::Point{x, 300});
        x += 200;
    }
    touches.touchMove(moves);
    touches.touchUp(fingers);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    EXPECT_DOUBLE_EQ(screen->webView()->scrollView()->zoomScale(), 1);
}

TEST(PLQWebViewStepViewController, LooksLikeItsReferences) {
    for (auto style : {ui::UserInterfaceStyle::light, ui::UserInterfaceStyle::dark}) {
        auto traits = ui::TraitCollection::current();
        traits.userInterfaceStyle = style;
        // Both the current traits and the window's are set, so what is built before the screen
        // joins the window has the same appearance as what is drawn later. The scope puts the
        // earlier traits back after each pass.
        ui::ScopedTraitCollection scoped(traits);
        const std::string suffix = style == ui::UserInterfaceStyle::light ? "-light" : "-dark";
        for (const std::string name : {"web-page", "web-page-signature"}) {
            SCOPED_TRACE(name + suffix);
            WebScene scene;
            scene.harness.window->setOverrideTraitCollection(traits);
            ASSERT_NE(scene.start(name), nullptr);
            scene.harness.expectMatchesReference(screenstest::referenceDirectory(), name + suffix);
        }
    }
}
