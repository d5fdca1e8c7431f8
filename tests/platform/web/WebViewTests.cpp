/*
 * Drives a real web view through page loads, script messages, script evaluation, link decisions
 * and rendering to pixels. The engine answers asynchronously, so the tests run the main loop until
 * a recorder, acting as both navigation delegate and message handler, has seen what they wait for.
 * Each scene pairs one recorder with one view, and the recorder's counters and lists build up over
 * all loads of that scene. An evaluation is often used only as a round trip, so that what the page
 * did earlier has had time to arrive.
 */
#include "dispatch/MainLoop.h"
#include "support/LoopbackServer.h"
#include "ui/ViewRenderer.h"
#include "ui/Window.h"
#include "web/WebView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Upper limit for a single wait; a wait ends as soon as its condition holds, so only a failing
// test takes this long.
const dispatch::Seconds webWait(30);

class WebRecorder : public web::NavigationDelegate, public web::ScriptMessageHandler {
public:
    void didFinish(web::WebView&) override { ++finished; }
    void didFail(web::WebView&, const fnd::Error& error) override { failures.push_back(error.localizedDescription()); }
    void decidePolicy(web::WebView&, const web::NavigationAction& action,
                      std::function<void(web::NavigationActionPolicy)> decide) override {
        // Recorded before the answer is given, so a test sees the action whether it is allowed or
        // cancelled.
        actions.push_back(action);
        decide(policy(action));
    }
    void didReceiveScriptMessage(web::UserContentController&, const web::ScriptMessage& message) override {
        messages.push_back(message);
    }

    // Loads and waits for the load to finish.
    bool load(web::WebView& view, const std::string& html, const std::optional<fnd::URL>& base) {
        // Compares counts instead of using a flag, so one recorder can serve several loads in a
        // row. A load that fails does not raise the count; the wait then runs out and the result
        // is false.
        int before = finished;
        view.loadHTMLString(html, base);
        return dispatch::runMainUntil([&] { return finished > before; }, webWait);
    }

    // Makes the callback interface synchronous by running the main loop until the answer is in.
    // The outer optional tells whether an answer came at all, the inner expected whether the
    // script succeeded. A timeout comes back as an error of domain "test", which keeps it apart
    // from an error thrown by the page.
    std::expected<fnd::Any, fnd::Error> evaluate(web::WebView& view, const std::string& script) {
        std::optional<std::expected<fnd::Any, fnd::Error>> answer;
        view.evaluateJavaScript(script,
                                [&](std::expected<fnd::Any, fnd::Error> result) { answer = std::move(result); });
        if (!dispatch::runMainUntil([&] { return answer.has_value(); }, webWait)) {
            return std::unexpected(fnd::Error("test", 0));
        }
        return *answer;
    }

    // Asked anew for every navigation action, so a test can swap it between two clicks on the same
    // page. It must always hold a callable, since decidePolicy calls it without checking.
    std::function<web::NavigationActionPolicy(const web::NavigationAction&)> policy = [](const web::NavigationAction&) {
        return web::NavigationActionPolicy::allow;
    };
    int finished = 0;
    std::vector<std::string> failures;
    std::vector<web::NavigationAction> actions;
    std::vector<web::ScriptMessage> messages;
};

struct WebScene {
    std::shared_ptr<WebRecorder> recorder = std::make_shared<WebRecorder>();
    std::shared_ptr<web::WebView> view;

    // The handler is registered in the configuration before the view is created from it. The name
    // "test" is what pages use in window.webkit.messageHandlers.test. The scene shares ownership
    // of the recorder, so its records can still be read after the view has been released.
    WebScene() {
        web::WebViewConfiguration configuration;
        configuration.userContentController->add(recorder, "test");
        view = web::WebView::create(ui::Rect(0, 0, 320, 240), configuration);
        view->setNavigationDelegate(recorder);
    }
};

TEST(WebView, PagePostsScriptMessage) {
    WebScene scene;
    auto base = fnd::URL::parse("https://pages.example/step/");
    const std::string html = R"(<html><body><p>Hello</p>
<iframe srcdoc="<script>try { window.webkit.messageHandlers.test.postMessage('from the frame'); } catch (e) {}</script>"></iframe>
<script>window.webkit.messageHandlers.test.postMessage('yes'); window.webkit.messageHandlers.test.postMessage(42);</script>
</body></html>)";
    ASSERT_TRUE(scene.recorder->load(*scene.view, html, base)) << "no load finished";
    // A round trip through the page: anything the frame posted would have arrived before its answer.
    ASSERT_TRUE(scene.recorder->evaluate(*scene.view, "1"));
    // Two messages, both from the main page: the post attempted inside the srcdoc frame does not
    // count, and its try block keeps a failure there from mattering.
    ASSERT_EQ(scene.recorder->messages.size(), 2u);
    EXPECT_EQ(scene.recorder->messages[0].name, "test");
    EXPECT_EQ(scene.recorder->messages[0].body.as<std::string>(), "yes");
    EXPECT_EQ(scene.recorder->messages[1].body.as<std::int64_t>(), 42);
    const auto& frame = scene.recorder->messages[0].frameInfo;
    EXPECT_TRUE(frame.isMainFrame);
    ASSERT_TRUE(frame.url);
    // The HTML came from a string, yet the frame reports the base URL as its address, and the
    // origin checked below follows from it.
    EXPECT_EQ(frame.url->absoluteString(), base->absoluteString());
    EXPECT_EQ(frame.securityOrigin.host, "pages.example");
    EXPECT_EQ(frame.securityOrigin.protocol, "https");
    EXPECT_TRUE(scene.recorder->failures.empty());
}

// Nothing here shows a dialog: the page gets its answers at once and goes on.
TEST(WebView, ScriptDialogsAndPrintAnswerAtOnce) {
    WebScene scene;
    const std::string html = R"(<html><body><script>
const answers = [String(alert('a')), String(confirm('b')), String(prompt('c', 'default')), String(print())];
window.webkit.messageHandlers.test.postMessage(answers.join(' '));
</script></body></html>)";
    ASSERT_TRUE(scene.recorder->load(*scene.view, html, std::nullopt)) << "no load finished";
    // The post may be delivered separately from the end of the load, so it gets a wait of its own.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !scene.recorder->messages.empty(); }, webWait));
    // In order: alert returns undefined, confirm answers false, prompt gives null even though a
    // default text was offered, and print returns undefined.
    EXPECT_EQ(scene.recorder->messages[0].body.as<std::string>(), "undefined false null undefined");
}

// A srcdoc frame shares its parent's origin and can therefore reach objects of the top window. The
// first scene tries three ways in: the handler path, a reference the page cached, and the getter
// taken from the bridge's prototype. After that not even the main page's own posts are delivered.
// The second scene shows that a frame without such access leaves the main page's posting intact.
TEST(WebView, ASameOriginFrameEndsPostingAndOtherFramesDoNot) {
    auto base = fnd::URL::parse("https://pages.example/step/");
    {
        SCOPED_TRACE("a same-origin frame reaches through the top window");
        WebScene scene;
        const std::string html = R"(<html><body><script>var cached = window.webkit.messageHandlers.test;</script>
<iframe srcdoc="<script>try { window.top.webkit.messageHandlers.test.postMessage('top'); } catch (e) {}
try { window.top.cached.postMessage('cached'); } catch (e) {}
try { var bridge = window.top.webkit; Object.getOwnPropertyDescriptor(Object.getPrototypeOf(bridge),
  'messageHandlers').get.call(bridge).test.postMessage('engine'); } catch (e) {}</script>"></iframe></body></html>)";
        ASSERT_TRUE(scene.recorder->load(*scene.view, html, base));
        // Neither post may throw, or the evaluation would yield an error; they are accepted by the
        // page but never reach the recorder. The trailing 1 gives the script a plain value to
        // return.
        ASSERT_TRUE(scene.recorder->evaluate(*scene.view, "cached.postMessage('late'); "
                                                          "window.webkit.messageHandlers.test.postMessage('main'); 1"));
        ASSERT_TRUE(scene.recorder->evaluate(*scene.view, "1"));
        EXPECT_TRUE(scene.recorder->messages.empty());
        EXPECT_EQ(scene.recorder->evaluate(*scene.view, "typeof window.webkit.messageHandlers.test.postMessage")
                      .value()
                      .as<std::string>(),
                  "function")
            << "the page's scripts still find the handler";
    }
    {
        SCOPED_TRACE("a frame of another origin cannot reach it");
        WebScene scene;
        // A data: document has an opaque origin, so reading window.top.webkit throws inside the
        // frame and the catch swallows it.
        const std::string html = "<html><body><iframe src=\"data:text/html,<script>try { "
                                 "window.top.webkit.messageHandlers.test.postMessage('data'); } catch (e) {}"
                                 "</script>\"></iframe></body></html>";
        ASSERT_TRUE(scene.recorder->load(*scene.view, html, base));
        ASSERT_TRUE(scene.recorder->evaluate(*scene.view, "window.webkit.messageHandlers.test.postMessage('main'); 1"));
        ASSERT_TRUE(scene.recorder->evaluate(*scene.view, "1"));
        ASSERT_EQ(scene.recorder->messages.size(), 1u);
        EXPECT_EQ(scene.recorder->messages[0].body.as<std::string>(), "main");
        // A name that was never registered reads as undefined, so pages can test for a handler
        // before using it.
        EXPECT_EQ(scene.recorder->evaluate(*scene.view, "typeof window.webkit.messageHandlers.other")
                      .value()
                      .as<std::string>(),
                  "undefined");
    }
}

TEST(WebView, EvaluatesScriptAndDecidesLinks) {
    WebScene scene;
    auto& recorder = *scene.recorder;
    auto& view = *scene.view;
    ASSERT_TRUE(recorder.load(view, "<html><body style='margin:0'><p>Short</p></body></html>", std::nullopt));
    EXPECT_EQ(recorder.evaluate(view, "document.readyState").value().as<std::string>(), "complete");
    auto shortHeight = recorder.evaluate(view, "document.body.scrollHeight").value().as<std::int64_t>();
    ASSERT_TRUE(shortHeight);
    ASSERT_TRUE(recorder.load(view, "<html><body style='margin:0'><div style='height:2000px'>Long</div></body></html>",
                              std::nullopt));
    auto longHeight = recorder.evaluate(view, "document.body.scrollHeight").value().as<std::int64_t>();
    ASSERT_TRUE(longHeight);
    EXPECT_GT(*longHeight, *shortHeight);
    EXPECT_GE(view.scrollView()->contentSize().height, 2000);

    auto thrown = recorder.evaluate(view, "throw new Error('broken')");
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error().domain(), "WKErrorDomain");
    // An undefined result is a success holding an empty value, not an error.
    EXPECT_EQ(recorder.evaluate(view, "undefined").value().hasValue(), false);
    bool answered = false;
    view.evaluateJavaScript("2", [&](std::expected<fnd::Any, fnd::Error>) {
        answered = true;
        EXPECT_EQ(view.pendingScriptEvaluations(), 1) << "counted until its answer is handled";
    });
    // The count goes up as soon as the call is made, is still 1 inside the callback, and is back
    // to 0 once the callback has returned.
    EXPECT_EQ(view.pendingScriptEvaluations(), 1);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return answered; }, webWait));
    EXPECT_EQ(view.pendingScriptEvaluations(), 0);
    // A script object arrives as a map; its only key is a, so the size is 1 whatever the array
    // holds.
    EXPECT_EQ(recorder.evaluate(view, "({a: [1, 'b', true]})").value().as<fnd::Any::Map>()->size(), 1u);

    testsupport::LoopbackServer server;
    server.route("GET", "/next",
                 testsupport::LoopbackResponse{200,
                                               {{"Content-Type", "text/html"}},
                                               "<html><body><script>window.webkit.messageHandlers.test.postMessage("
                                               "'arrived')</script></body></html>"});
    // No route exists for /start: the address only serves as the base of a page loaded from a
    // string, which is why the request count can still be 0 after the cancelled click.
    auto base = fnd::URL::parse(server.url("/start"));
    auto link = "<html><body><a id='link' href='" + server.url("/next") + "'>Next</a></body></html>";
    ASSERT_TRUE(recorder.load(view, link, base));
    // Drops the actions recorded during the loads, so that actions[0] below is the click.
    recorder.actions.clear();
    recorder.policy = [](const web::NavigationAction& action) {
        return action.navigationType == web::NavigationType::linkActivated ? web::NavigationActionPolicy::cancel
                                                                           : web::NavigationActionPolicy::allow;
    };
    ASSERT_TRUE(recorder.evaluate(view, "document.getElementById('link').click()"));
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !recorder.actions.empty(); }, webWait));
    EXPECT_EQ(recorder.actions[0].navigationType, web::NavigationType::linkActivated);
    EXPECT_EQ(recorder.actions[0].request.url().absoluteString(), server.url("/next"));
    // Gives the cancelled navigation a round trip to show any effect before the address and the
    // request count are checked.
    ASSERT_TRUE(recorder.evaluate(view, "1"));
    EXPECT_EQ(view.url()->absoluteString(), base->absoluteString());
    EXPECT_EQ(server.requestCount(), 0u);

    recorder.policy = [](const web::NavigationAction&) { return web::NavigationActionPolicy::allow; };
    recorder.messages.clear();
    ASSERT_TRUE(recorder.evaluate(view, "document.getElementById('link').click()"));
    // The message is sent by the script of /next, so its arrival proves that the allowed click
    // really loaded that page and that the handler works there too.
    ASSERT_TRUE(dispatch::runMainUntil([&] { return !recorder.messages.empty(); }, webWait));
    EXPECT_EQ(recorder.messages[0].body.as<std::string>(), "arrived");
    ASSERT_TRUE(recorder.messages[0].frameInfo.url);
    EXPECT_EQ(recorder.messages[0].frameInfo.url->absoluteString(), server.url("/next"));
}

TEST(WebView, ViewDroppedWhileLoadingEndsQuietly) {
    auto dropped = std::make_unique<WebScene>();
    dropped->view->loadHTMLString("<html><body><div style='height:5000px'>Gone</div></body></html>", std::nullopt);
    // Releases the scene's view while its load is under way; the recorder stays alive in the
    // scene, so a late callback would show up in its count.
    dropped->view.reset();
    // A later view's load runs after everything the engine had queued for the dropped one.
    WebScene scene;
    ASSERT_TRUE(scene.recorder->load(*scene.view, "<html><body>Next</body></html>", std::nullopt));
    EXPECT_EQ(dropped->recorder->finished, 0);
}

TEST(WebView, RedPageRendersRed) {
    WebScene scene;
    ASSERT_TRUE(scene.recorder->load(*scene.view, "<html><body style='background: rgb(255, 0, 0)'></body></html>",
                                     std::nullopt));
    auto image = ui::renderToImage(*scene.view, 1);
    ASSERT_TRUE(image);
    // The centre of the 320 by 240 view. The body has no content, but its background spreads over
    // the whole page canvas.
    auto pixel = image->bitmap().pixel(160, 120);
    EXPECT_EQ(pixel.red, 255);
    EXPECT_EQ(pixel.green, 0);
    EXPECT_EQ(pixel.blue, 0);

    // Made shorter after the load: the page's picture stays inside the view.
    auto holder = ui::View::create(ui::Rect(0, 0, 320, 240));
    holder->setBackgroundColor(ui::Color::rgba(0, 0, 1));
    holder->addSubview(scene.view);
    scene.view->setFrame(ui::Rect(0, 0, 320, 100));
    auto shortened = ui::renderToImage(*holder, 1);
    ASSERT_TRUE(shortened);
    EXPECT_EQ(shortened->bitmap().pixel(160, 50).red, 255);
    // Row 200 lies below the shortened view, which ends at 100, so the blue holder must show
    // there; row 50 is still inside the page.
    EXPECT_EQ(shortened->bitmap().pixel(160, 200).red, 0);
    EXPECT_EQ(shortened->bitmap().pixel(160, 200).blue, 255);
}

TEST(WebView, PicturedAtTheScreensScale) {
    // A line one point wide: two sharp pixels at twice the scale, where a picture taken at one would blur.
    auto window = ui::Window::create(ui::Rect(0, 0, 320, 240));
    window->setScale(2);
    WebScene scene;
    window->addSubview(scene.view);
    window->layoutIfNeeded();
    ASSERT_TRUE(scene.recorder->load(*scene.view,
                                     "<html><body style='margin: 0; background: white'><div style='position: absolute; "
                                     "left: 10px; width: 1px; height: 100px; background: black'></div></body></html>",
                                     std::nullopt));
    ASSERT_TRUE(scene.view->snapshot());
    EXPECT_EQ(scene.view->snapshot()->scale(), 2);
    EXPECT_EQ(scene.view->snapshot()->size(), ui::Size(320, 240));
    auto image = ui::renderToImage(*scene.view, 2);
    ASSERT_TRUE(image);
    // The line covers points 10 to 11, which at scale 2 are pixel columns 20 and 21. Columns 19
    // and 22 next to it must be pure white, since a blurred picture would leave grey in them.
    for (int x : {20, 21}) {
        EXPECT_EQ(image->bitmap().pixel(x, 100), (ui::Bitmap::Pixel{0, 0, 0, 255})) << x;
    }
    for (int x : {19, 22}) {
        EXPECT_EQ(image->bitmap().pixel(x, 100), (ui::Bitmap::Pixel{255, 255, 255, 255})) << x;
    }
}

TEST(WebView, PageLoadedWhileFlatIsPicturedOnceItGrows) {
    WebScene scene;
    // As a step lays out its page: no height until the document has been measured.
    scene.view->setFrame(ui::Rect(0, 0, 320, 0));
    scene.view->layoutIfNeeded();
    ASSERT_TRUE(scene.recorder->load(*scene.view, "<html><body style='background: rgb(255, 0, 0)'></body></html>",
                                     std::nullopt));
    scene.view->setFrame(ui::Rect(0, 0, 320, 240));
    scene.view->layoutIfNeeded();
    // Growing from zero height queues one new picture, which is taken asynchronously; rendering
    // has to wait until the count is back to 0.
    EXPECT_EQ(scene.view->pendingRedraws(), 1);
    ASSERT_TRUE(dispatch::runMainUntil([&] { return scene.view->pendingRedraws() == 0; }, webWait));
    auto image = ui::renderToImage(*scene.view, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitmap().pixel(160, 200).red, 255);
    // White also has a red value of 255, so only the green value tells the red page from a blank
    // one.
    EXPECT_EQ(image->bitmap().pixel(160, 200).green, 0);
}

} // namespace
