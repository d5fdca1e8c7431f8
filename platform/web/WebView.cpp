/*
 * Shows a web page as a picture: a WebKitGTK view lives in an offscreen window on the engine
 * thread, and the main-thread view draws the latest snapshot of it. Requests go over as posted
 * work that holds the engine side. WebKit's callbacks turn their results into plain values and
 * return through the main queue, where the view is reached by a weak pointer. Loading, scripts,
 * printing and layout call install() first, so that the engine view's creation is queued ahead of
 * the work that uses it.
 */
#include "web/WebView.h"

#include "dispatch/Queue.h"
#include "foundation/Json.h"
#include "ui/GraphicsContext.h"
#include "web/Engine.h"
#include "web/ViewPrintFormatter.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace web {

namespace {

// Given for each evaluation that WebKit ends without a value, whatever its own error code was; the
// message alone is carried over.
constexpr long javaScriptExceptionOccurred = 4;

// Runs first in every frame, before the page's own scripts. The top window's handlers are reached only through a
// wrapper that stops posting for good once a sub-frame of the same origin has a document: such a frame can reach the
// top window and call anything there, so no message could be told apart from the main frame's. Sub-frames lose the
// bridge. The engine's own accessor is removed from every window, so no script gets round the wrapper.
constexpr const char* frameBridgeGuard = R"((function () {
    var native = window.webkit;
    var prototype = native ? Object.getPrototypeOf(native) : null;
    var accessor = prototype ? Object.getOwnPropertyDescriptor(prototype, 'messageHandlers') : null;
    if (!accessor || !accessor.get) { return; }
    var handlers = accessor.get.call(native);
    delete prototype.messageHandlers;
    if (window !== window.top) {
        try {
            var bridge = window.top.webkit;
            if (bridge && typeof bridge.close === 'function') { bridge.close(); }
        } catch (e) {}
        try {
            Object.defineProperty(window, 'webkit', { value: undefined, writable: false, configurable: false });
        } catch (e) { window.webkit = undefined; }
        return;
    }
    var open = true;
    var wrappers = Object.create(null);
    var messageHandlers = new Proxy(Object.create(null), {
        get: function (target, name) {
            if (typeof name !== 'string' || !handlers[name]) { return undefined; }
            if (!wrappers[name]) {
                wrappers[name] = Object.freeze({
                    postMessage: function (body) {
                        if (!open) { return undefined; }
                        return handlers[name].postMessage(body);
                    }
                });
            }
            return wrappers[name];
        }
    });
    Object.defineProperty(native, 'messageHandlers', { value: messageHandlers, writable: false, configurable: false });
    Object.defineProperty(native, 'close', { value: function () { open = false; }, writable: false, configurable: false });
})();)";

// Recurses through arrays and objects. Integers are tested before numbers in general, because an
// integer passes both tests: 3 becomes a std::int64_t and 3.5 a double. A JSON null matches no
// branch and gives an empty Any.
fnd::Any anyFromJson(const fnd::Json& json) {
    if (json.is_boolean()) {
        return json.get<bool>();
    }
    if (json.is_number_integer()) {
        return json.get<std::int64_t>();
    }
    if (json.is_number()) {
        return json.get<double>();
    }
    if (json.is_string()) {
        return json.get<std::string>();
    }
    if (json.is_array()) {
        fnd::Any::List list;
        for (const auto& item : json) {
            list.push_back(anyFromJson(item));
        }
        return list;
    }
    if (json.is_object()) {
        fnd::Any::Map map;
        for (auto it = json.begin(); it != json.end(); ++it) {
            map.emplace(it.key(), anyFromJson(it.value()));
        }
        return map;
    }
    return {};
}

// Undefined is absent; everything else goes through JSON.
std::optional<std::string> jsonOf(JSCValue* value) {
    if (value == nullptr || jsc_value_is_undefined(value)) {
        return std::nullopt;
    }
    char* text = jsc_value_to_json(value, 0);
    // There is no text when the value can't be serialised, for instance an object that contains
    // itself. The caller then sees the same as for undefined.
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string out = text;
    g_free(text);
    return out;
}

// Missing text, text that doesn't parse and a JSON null all end as an empty Any, so a caller can't
// tell them apart.
fnd::Any anyFromJsonText(const std::optional<std::string>& text) {
    if (!text) {
        return {};
    }
    auto json = fnd::jsonRead(*text);
    return json ? anyFromJson(*json) : fnd::Any{};
}

// A part the URL lacks is left empty, and a missing port becomes 0, which SecurityOrigin defines
// as the scheme's default.
SecurityOrigin originOf(const std::optional<fnd::URL>& url) {
    if (!url) {
        return {};
    }
    return {url->scheme().value_or(""), url->host().value_or(""), url->port().value_or(0)};
}

// Null is a normal input here: WebKit has no address to give before the first load.
std::optional<fnd::URL> urlOf(const char* text) {
    return text != nullptr ? fnd::URL::parse(text) : std::nullopt;
}

NavigationType navigationType(WebKitNavigationType type) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return NavigationType::linkActivated;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return NavigationType::formSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return NavigationType::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return NavigationType::reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return NavigationType::formResubmitted;
    default:
        return NavigationType::other;
    }
}

// The way back from the engine thread. Work that needs the view captures it weakly and locks it
// when it runs, so a result for a view that has gone is dropped.
void onMain(std::function<void()> work) {
    dispatch::Queue::main().async(std::move(work));
}

} // namespace

// Lives on the engine thread: every member is touched there only, and it is destroyed there.
struct WebView::EngineSide : std::enable_shared_from_this<WebView::EngineSide> {
    // Copied on the engine thread but locked inside main-queue work, so a lock that turns out to
    // be the last reference ends the WebView on the main thread.
    std::weak_ptr<WebView> owner;
    std::shared_ptr<UserContentController> controller; // read on the main thread only
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    // Set by loadFailed and cleared when the next load starts. WebKit reports a finish after a
    // failure too, and without this flag the owner would hear of both.
    bool failed = false;
    double scale = 1;

    // The data of one message signal. The callback is not told which name it fired for, so the
    // name travels with it. `side` is a bare pointer, which holds because ~EngineSide disconnects
    // these signals before the object goes.
    struct Channel {
        EngineSide* side;
        std::string name;
    };

    std::vector<gulong> channels;

    // The order matters: the message signals point at this object and need `content` alive to be
    // disconnected, which also frees their Channels. Destroying the window takes the view inside
    // it along. Last goes the reference create() got on `content`. If create() didn't run, the
    // pointers are null, the list is empty and nothing happens.
    ~EngineSide() {
        for (auto id : channels) {
            g_signal_handler_disconnect(content, id);
        }
        if (window != nullptr) {
            gtk_widget_destroy(window);
        }
        if (content != nullptr) {
            g_object_unref(content);
        }
    }

    std::optional<fnd::URL> currentURL() const { return urlOf(webkit_web_view_get_uri(view)); }

    // Posted once, by install(). The content manager gets its scripts and handler names before the
    // view is made from it, so the first page already has them.
    void create(const WebViewConfiguration& configuration, const std::vector<UserScript>& scripts,
                const std::vector<std::string>& handlerNames, ui::Size size, double pixelsPerPoint) {
        content = webkit_user_content_manager_new();
        auto addScript = [&](const std::string& source, bool mainFrameOnly, bool atStart) {
            auto* script = webkit_user_script_new(
                source.c_str(),
                mainFrameOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                atStart ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
                nullptr, nullptr);
            // The manager takes its own reference, so ours is given back on the next line. The two
            // nulls above mean no allow list and no block list: the script applies to every
            // address.
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        };
        // Added ahead of the caller's scripts, since those for the document start run in the order
        // they were added and would otherwise meet the engine's own accessor.
        addScript(frameBridgeGuard, false, true);
        for (const auto& script : scripts) {
            addScript(script.source, script.forMainFrameOnly,
                      script.injectionTime == UserScriptInjectionTime::atDocumentStart);
        }
        // These are the names known at install time. Later ones come through the observer that
        // install() sets up.
        for (const auto& name : handlerNames) {
            registerHandler(name);
        }
        view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        auto* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_media_playback_allows_inline(settings, configuration.allowsInlineMediaPlayback);
        // The setting is a single switch for all media, so any value other than none turns the
        // gesture requirement on.
        webkit_settings_set_media_playback_requires_user_gesture(
            settings, configuration.mediaTypesRequiringUserActionForPlayback != AudiovisualMediaTypes::none);
        // The view needs a window to be laid out and drawn. This one has no place on the screen,
        // and its content leaves it as snapshots.
        window = gtk_offscreen_window_new();
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // Needs both the view and the window, and comes before showing them, so that the first
        // layout already has the right size.
        resize(size, pixelsPerPoint);
        gtk_widget_show_all(window);
        g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             static_cast<EngineSide*>(data)->loadChanged(event);
                         }),
                         this);
        g_signal_connect(
            view, "load-failed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer data) -> gboolean {
                static_cast<EngineSide*>(data)->loadFailed(error);
                // TRUE marks the failure as handled. Otherwise WebKit would load an error page of
                // its own in place of the failed one.
                return TRUE;
            }),
            this);
        // Nothing shows a dialog or a print panel here: WebKit's own would wait for an answer that never comes.
        // alert returns, confirm is false, prompt is null; leaving a page is allowed; print does nothing.
        g_signal_connect(
            view, "script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer) -> gboolean {
                auto type = webkit_script_dialog_get_dialog_type(dialog);
                if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM || type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                    webkit_script_dialog_confirm_set_confirmed(dialog,
                                                               type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM);
                }
                return TRUE;
            }),
            nullptr);
        g_signal_connect(view, "print",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean { return TRUE; }),
                         nullptr);
        g_signal_connect(view, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer data) -> gboolean {
                             return static_cast<EngineSide*>(data)->decidePolicy(decision, type);
                         }),
                         this);
    }

    // Rounds to whole pixels and gives at least 1, so that an empty view still has something to
    // draw on. At scale 2, 100.4 by 0 points become 201 by 1 pixels. redraw compares pictures with
    // the same numbers, so both must go on using this function.
    std::pair<int, int> pixelSize(ui::Size size) const {
        return {std::max(1, int(std::lround(size.width * scale))), std::max(1, int(std::lround(size.height * scale)))};
    }

    // The page is laid out at the size in points and drawn at the screen's scale: the widget has that many pixels
    // and the page is zoomed to fill them, so that text is as sharp as the screen's own.
    void resize(ui::Size size, double pixelsPerPoint) {
        // A scale of zero or less counts as 1. At scale 2, a size of 320 by 480 points gives a
        // widget of 640 by 960 pixels with zoom level 2, and the page still lays itself out 320
        // wide. pixelSize reads the member, so it must be set before the call below.
        scale = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
        auto [width, height] = pixelSize(size);
        webkit_web_view_set_zoom_level(view, scale);
        gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
        gtk_window_resize(GTK_WINDOW(window), width, height);
    }

    // Connects the signal before registering the name, so that no message can arrive while nobody
    // listens. The part after "::" limits the signal to this name. The Channel belongs to the
    // signal connection, whose destroy callback deletes it.
    void registerHandler(const std::string& name) {
        std::string signal = "script-message-received::" + name;
        auto id = g_signal_connect_data(
            content, signal.c_str(),
            G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
                auto* channel = static_cast<Channel*>(data);
                channel->side->received(channel->name, result);
            }),
            new Channel{this, name}, [](gpointer data, GClosure*) { delete static_cast<Channel*>(data); },
            GConnectFlags(0));
        channels.push_back(id);
        webkit_user_content_manager_register_script_message_handler(content, name.c_str());
    }

    // The value belongs to WebKit's script context, so it is turned into JSON text here and parsed
    // on the main thread. The address is the view's at the moment of arrival. The frame is given
    // as the main frame, which rests on frameBridgeGuard taking the bridge from sub-frames.
    void received(const std::string& name, WebKitJavascriptResult* result) {
        auto body = jsonOf(webkit_javascript_result_get_js_value(result));
        auto url = currentURL();
        onMain([owner = owner, name, body, url] {
            auto view = owner.lock();
            if (!view) {
                return;
            }
            ScriptMessage message{name, anyFromJsonText(body), FrameInfo{true, url, originOf(url)}};
            view->configuration().userContentController->deliver(message);
        });
    }

    void loadChanged(WebKitLoadEvent event) {
        // A local copy, so that the lambdas capture the weak pointer and not `this`, which may be
        // gone when the main queue gets to them.
        auto owner = this->owner;
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            failed = false;
            onMain([owner] {
                if (auto view = owner.lock()) {
                    view->engineDidStart();
                }
            });
            break;
        case WEBKIT_LOAD_COMMITTED:
            onMain([owner, url = currentURL()] {
                if (auto view = owner.lock()) {
                    view->engineDidCommit(url);
                }
            });
            break;
        case WEBKIT_LOAD_FINISHED:
            if (!failed) {
                measureAndSnapshot();
            }
            break;
        // Redirects end here: the owner gets the final address with the commit.
        default:
            break;
        }
    }

    // The document's size, then a picture of it, then the main queue hears that the load finished.
    void measureAndSnapshot() {
        // Answers with an array such as [980,2400]. These are CSS pixels, which equal points
        // because the zoom level matches the scale, so the size can serve as the scroll view's
        // content size without conversion.
        webkit_web_view_evaluate_javascript(
            view, "[document.documentElement.scrollWidth, document.documentElement.scrollHeight]", -1, nullptr, nullptr,
            nullptr,
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                // Takes over the heap-allocated reference passed as user data and drops it when
                // the callback returns. Each path must go through here once.
                std::unique_ptr<std::shared_ptr<EngineSide>> self(static_cast<std::shared_ptr<EngineSide>*>(data));
                ui::Size size;
                // When the script fails or answers in another form, the size stays at its default
                // and the chain still goes on, because the owner's didFinish hangs on it.
                if (JSCValue* value =
                        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr)) {
                    auto json = anyFromJsonText(jsonOf(value));
                    if (auto* list = json.getIf<fnd::Any::List>(); list && list->size() == 2) {
                        // Whole numbers come out of anyFromJson as std::int64_t and fractions as
                        // double, so both are accepted. Anything else counts as 0.
                        auto number = [](const fnd::Any& any) {
                            if (auto* i = any.getIf<std::int64_t>()) {
                                return double(*i);
                            }
                            auto* d = any.getIf<double>();
                            return d ? *d : 0.0;
                        };
                        size = {number((*list)[0]), number((*list)[1])};
                    }
                    g_object_unref(value);
                }
                (*self)->snapshotThen(size);
            },
            // The view may go while the page answers: the answer keeps this side alive.
            new std::shared_ptr<EngineSide>(shared_from_this()));
    }

    void snapshotThen(ui::Size documentSize) {
        // The address is read when the picture is ready, here on the engine thread, as the main
        // thread must not touch the WebKit view. A null picture is passed on too: the load still
        // counts as finished.
        snapshot([side = shared_from_this(), documentSize](std::shared_ptr<ui::Image> image) {
            onMain([owner = side->owner, url = side->currentURL(), documentSize, image] {
                if (auto view = owner.lock()) {
                    view->engineDidFinish(url, documentSize, image);
                }
            });
        });
    }

    // A shown page is pictured again at its new size. The page process hears of the size after GTK has applied
    // it, so a picture of the old size is taken again, a bounded number of times.
    void resizeAndRedraw(ui::Size size, double pixelsPerPoint) {
        // The resize sets `scale`, which redraw needs to work out the pixel size it waits for.
        resize(size, pixelsPerPoint);
        redraw(size, redrawAttempts);
    }

    // With 10 ms between them, 100 attempts mean 99 pauses, so a picture that stays at the old
    // size is given up on after about one second plus the time the snapshots take.
    static constexpr int redrawAttempts = 100;
    static constexpr unsigned redrawRetryMilliseconds = 10;

    void redraw(ui::Size size, int attempts) {
        snapshot([side = shared_from_this(), size, attempts](std::shared_ptr<ui::Image> image) {
            const auto wanted = side->pixelSize(size);
            // Tries again while the picture is missing or has the wrong pixel size. The last
            // attempt, with `attempts` at 1, hands over whatever it got, even null, so that the
            // chain ends in an engineDidRedraw call and pendingRedraws_ comes down again.
            if (attempts > 1 &&
                (!image || image->bitmap().width() != wanted.first || image->bitmap().height() != wanted.second)) {
                struct Retry {
                    std::shared_ptr<EngineSide> side;
                    ui::Size size;
                    int attempts;
                };
                // A timer and not a loop, because GTK needs this thread free to apply the new
                // size. It fires once, as G_SOURCE_REMOVE ends it and the next attempt sets a
                // timer of its own.
                g_timeout_add_full(
                    G_PRIORITY_DEFAULT, redrawRetryMilliseconds,
                    +[](gpointer data) -> gboolean {
                        std::unique_ptr<Retry> retry(static_cast<Retry*>(data));
                        retry->side->redraw(retry->size, retry->attempts - 1);
                        return G_SOURCE_REMOVE;
                    },
                    new Retry{side, size, attempts}, nullptr);
                return;
            }
            onMain([owner = side->owner, image] {
                if (auto view = owner.lock()) {
                    view->engineDidRedraw(image);
                }
            });
        });
    }

    // The visible part of the page, handed over on the engine thread (null when the engine could not picture it).
    void snapshot(std::function<void(std::shared_ptr<ui::Image>)> taken) {
        // What must last until WebKit answers. The scale is stored with the request, so a resize
        // in between doesn't change the scale the picture is labelled with.
        struct Pending {
            std::shared_ptr<EngineSide> side;
            std::function<void(std::shared_ptr<ui::Image>)> taken;
            double scale;
        };
        webkit_web_view_get_snapshot(
            view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                std::shared_ptr<ui::Image> image;
                if (cairo_surface_t* surface =
                        webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, nullptr)) {
                    image = imageOf(surface, pending->scale);
                    cairo_surface_destroy(surface);
                }
                // Called on failure as well, with null. Both snapshotThen and redraw rely on
                // getting an answer each time.
                pending->taken(std::move(image));
            },
            new Pending{shared_from_this(), std::move(taken), scale});
    }

    // A copy in an image surface of our own, readable on any thread.
    static std::shared_ptr<ui::Image> imageOf(cairo_surface_t* surface, double scale) {
        // Cairo gives 0 for the width and height of a surface that is not an image, so reading
        // them before the type check does no harm.
        int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE || width <= 0 || height <= 0) {
            return nullptr;
        }
        cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cairo = cairo_create(copy);
        cairo_set_source_surface(cairo, surface, 0, 0);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        // Completes pending drawing, so that the pixels are in memory before the bitmap takes the
        // surface.
        cairo_surface_flush(copy);
        auto bitmap = ui::Bitmap::adopt(copy);
        return bitmap ? ui::Image::create(*bitmap, scale) : nullptr;
    }

    // Copies what it needs out of the error before going to the main queue, because WebKit owns
    // the error and may free it after the signal. Network errors get URLError's domain, other
    // kinds webErrorDomain, and a null error becomes code 0 with a stock message.
    void loadFailed(GError* error) {
        failed = true;
        fnd::Error failure = fnd::Error::described(
            error && error->domain == WEBKIT_NETWORK_ERROR ? fnd::URLError::domain : webErrorDomain,
            error ? error->code : 0, error ? error->message : "The load failed.");
        onMain([owner = owner, failure] {
            if (auto view = owner.lock()) {
                view->engineDidFail(failure);
            }
        });
    }

    gboolean decidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
        // Other decisions, such as whether to show a response, are left to WebKit's default by
        // returning FALSE.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        auto* navigation =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        auto* request = webkit_navigation_action_get_request(navigation);
        auto url = urlOf(webkit_uri_request_get_uri(request));
        if (!url) {
            return FALSE;
        }
        NavigationAction action;
        action.navigationType = navigationType(webkit_navigation_action_get_navigation_type(navigation));
        action.request = net::URLRequest(*url);
        // WebKitGTK names no frame for a navigation: it is taken as the main frame's unless it opens a window.
        action.mainDocumentURL = url;
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            action.targetFrame = FrameInfo{true, url, originOf(url)};
        }
        // WebKit lets go of the decision after the signal, but the answer comes later from the
        // main thread. This reference keeps the decision alive until then, and the TRUE at the end
        // tells WebKit to wait.
        g_object_ref(decision);
        onMain([owner = owner, action, decision] {
            auto view = owner.lock();
            // Must be called exactly once: it gives back the reference taken above, and without it
            // the navigation stays pending. It may be called at any later time, as it posts itself
            // to the engine thread, where the decision has to be used.
            auto answer = [decision](NavigationActionPolicy policy) {
                Engine::shared().post([decision, policy] {
                    if (policy == NavigationActionPolicy::allow) {
                        webkit_policy_decision_use(decision);
                    } else {
                        webkit_policy_decision_ignore(decision);
                    }
                    g_object_unref(decision);
                });
            };
            // With the view gone nobody can decide, but the decision still needs its answer and
            // its release.
            if (!view) {
                answer(NavigationActionPolicy::cancel);
                return;
            }
            view->engineDecidePolicy(action, answer);
        });
        return TRUE;
    }
};

namespace {

// Runs on the engine thread when it runs; fails the load on the main queue when there is no engine.
void onEngine(const std::weak_ptr<WebView>& owner, std::function<void()> work) {
    auto& engine = Engine::shared();
    if (auto error = engine.startError()) {
        // Queued even though the caller is on the main thread, so that the delegate hears of the
        // failure after load() has returned and not from inside it.
        onMain([owner, error = *error] {
            if (auto view = owner.lock()) {
                view->engineDidFail(error);
            }
        });
        return;
    }
    engine.post(std::move(work));
}

} // namespace

// Installing has to wait until make_shared is done, because shared_from_this doesn't work in the
// constructor. A view made without this function is installed by its first load, script, print or
// layout.
std::shared_ptr<WebView> WebView::create(const ui::Rect& frame, WebViewConfiguration configuration) {
    auto view = std::make_shared<WebView>(frame, std::move(configuration));
    view->install();
    return view;
}

WebView::WebView(const ui::Rect& frame, WebViewConfiguration configuration)
    : Subclass(frame), configuration_(std::move(configuration)), engine_(std::make_shared<EngineSide>()),
      scrollView_(ui::ScrollView::create(ui::Rect({0, 0}, frame.size))) {
    // From here on the controller is not null, which install() and the message delivery count on
    // when they use it without a check.
    if (!configuration_.userContentController) {
        configuration_.userContentController = std::make_shared<UserContentController>();
    }
    engine_->controller = configuration_.userContentController;
    scrollView_->setContentInsetAdjustmentBehavior(ui::ContentInsetAdjustmentBehavior::never);
}

WebView::~WebView() {
    // The engine side ends on its own thread, after any call already queued for it.
    if (installed_ && !Engine::shared().startError()) {
        // Moved and not copied: a copy would leave the member's reference to be dropped on this
        // thread. In the other cases no GTK object was made, so the side can end right here with
        // the view.
        Engine::shared().post([side = std::move(engine_)]() mutable { side.reset(); });
    }
}

void WebView::install() {
    // Safe to call repeatedly. Without a shared owner, as during construction, it does nothing and
    // leaves `installed_` false, so that a later call can do the work.
    if (installed_ || weak_from_this().expired()) {
        return;
    }
    // Set before anything else, so that a call that comes back here from addSubview stops at the
    // check above.
    installed_ = true;
    auto self = std::static_pointer_cast<WebView>(shared_from_this());
    engine_->owner = self;
    addSubview(scrollView_);
    // What the engine is about to be told. layoutSubviews compares with these two and posts a
    // resize when one differs.
    engineSize_ = bounds().size;
    engineScale_ = traitCollection().displayScale;
    // Weak, because the controller keeps its observers as long as it lives and may outlast this
    // view. A strong reference would keep the engine view alive with it. It is locked on the
    // engine thread, so that a last reference is also dropped there.
    std::weak_ptr<EngineSide> side = engine_;
    configuration_.userContentController->observeHandlerNames([side](const std::string& name) {
        Engine::shared().post([side, name] {
            if (auto engine = side.lock(); engine && engine->content) {
                engine->registerHandler(name);
            }
        });
    });
    // Scripts and names are copied now, on the main thread, because the controller may be used
    // only there. Scripts added to the controller later don't reach this view, while names do,
    // through the observer above.
    onEngine(self, [side = engine_, configuration = configuration_,
                    scripts = configuration_.userContentController->userScripts(),
                    names = configuration_.userContentController->handlerNames(), size = engineSize_,
                    scale = engineScale_] { side->create(configuration, scripts, names, size, scale); });
}

const std::shared_ptr<ui::ScrollView>& WebView::scrollView() {
    install();
    return scrollView_;
}

void WebView::loadHTMLString(const std::string& html, const std::optional<fnd::URL>& baseURL) {
    install();
    // Set at once and not when the engine reports the start, so that a layout before then already
    // counts the old picture as outdated and doesn't ask for a redraw.
    loading_ = true;
    url_ = baseURL;
    onEngine(std::static_pointer_cast<WebView>(shared_from_this()),
             [side = engine_, html, base = baseURL ? baseURL->absoluteString() : std::string()] {
                 webkit_web_view_load_html(side->view, html.c_str(), base.empty() ? nullptr : base.c_str());
             });
}

void WebView::load(const net::URLRequest& request) {
    install();
    loading_ = true;
    // The requested address stands in until the commit brings the real one, which differs after a
    // redirect.
    url_ = request.url();
    onEngine(
        std::static_pointer_cast<WebView>(shared_from_this()),
        [side = engine_, uri = request.url().absoluteString()] { webkit_web_view_load_uri(side->view, uri.c_str()); });
}

void WebView::evaluateJavaScript(const std::string& script, JavaScriptCompletion completion) {
    install();
    // Raised on the call and lowered by the wrapper below after the caller's completion has run,
    // so the count includes scripts whose answer is still being handled.
    ++pendingScripts_;
    // Wraps the caller's completion, which may be empty. The view is held weakly, so the wrapper
    // doesn't keep it alive, and the caller still gets the answer if the view has gone.
    completion = [view = std::weak_ptr<WebView>(std::static_pointer_cast<WebView>(shared_from_this())),
                  inner = std::move(completion)](std::expected<fnd::Any, fnd::Error> answer) {
        if (inner) {
            inner(std::move(answer));
        }
        if (auto self = view.lock()) {
            --self->pendingScripts_;
        }
    };
    struct Call {
        JavaScriptCompletion completion;
    };
    auto& engine = Engine::shared();
    if (auto error = engine.startError()) {
        onMain([completion, error = *error] {
            if (completion) {
                completion(std::unexpected(error));
            }
        });
        return;
    }
    // The Call is handed through WebKit as a bare pointer. The callback takes ownership of it and
    // frees it.
    engine.post([side = engine_, script, call = new Call{std::move(completion)}] {
        webkit_web_view_evaluate_javascript(
            side->view, script.c_str(), -1, nullptr, nullptr, nullptr,
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Call> call(static_cast<Call*>(data));
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
                // Tells three outcomes apart: text for a value, nullopt for one without JSON such
                // as undefined, and an error when the script failed. So `1+1` ends as the integer
                // 2, undefined as an empty Any without an error, and a throw as the unexpected
                // case.
                std::expected<std::optional<std::string>, fnd::Error> answer;
                if (value != nullptr) {
                    answer = jsonOf(value);
                    g_object_unref(value);
                } else {
                    answer = std::unexpected(
                        fnd::Error::described(webErrorDomain, javaScriptExceptionOccurred,
                                              error ? error->message : "A JavaScript exception occurred"));
                }
                if (error != nullptr) {
                    g_error_free(error);
                }
                onMain([completion = std::move(call->completion), answer] {
                    if (!completion) {
                        return;
                    }
                    if (answer) {
                        completion(anyFromJsonText(*answer));
                    } else {
                        completion(std::unexpected(answer.error()));
                    }
                });
            },
            call);
    });
}

// Calls `finish` on the engine thread and not through the main queue.
// ViewPrintFormatter::pageCount blocks its own thread while waiting, and if that is the main
// thread, a queued answer could not get through.
void WebView::printToFile(ui::Size size, std::string uri, std::function<void(bool failed)> finish) {
    install();
    Engine::shared().post([side = engine_, size, uri = std::move(uri), finish = std::move(finish)] {
        if (side->view == nullptr) {
            finish(true);
            return;
        }
        auto* operation = webkit_print_operation_new(side->view);
        auto* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri.c_str());
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        webkit_print_operation_set_print_settings(operation, settings);
        auto* setup = gtk_page_setup_new();
        // The paper has exactly the requested size, read as points: 500 by 700 gives pages of 500
        // by 700 points. With the margins set to zero below, the content fills all of it.
        auto* paper = gtk_paper_size_new_custom("brivant", "brivant", size.width, size.height, GTK_UNIT_POINTS);
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
        for (auto* set : {gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                          gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin}) {
            set(setup, 0, GTK_UNIT_POINTS);
        }
        webkit_print_operation_set_page_setup(operation, setup);
        gtk_paper_size_free(paper);
        g_object_unref(setup);
        g_object_unref(settings);
        // Carries the outcome between two signals. WebKit emits "finished" after "failed" as well,
        // so "failed" just leaves a mark, and "finished" makes the one call, frees this state and
        // drops the operation.
        struct Finish {
            std::function<void(bool)> call;
            bool failed = false;
        };
        auto* state = new Finish{finish};
        g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError*, gpointer data) {
                             static_cast<Finish*>(data)->failed = true;
                         }),
                         state);
        g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* operation, gpointer data) {
                             std::unique_ptr<Finish> state(static_cast<Finish*>(data));
                             state->call(state->failed);
                             g_object_unref(operation);
                         }),
                         state);
        // Returns before the printing is done. The operation's own reference is therefore kept
        // until the "finished" handler releases it.
        webkit_print_operation_print(operation);
    });
}

// The formatter holds the view weakly, so the caller has to keep the view alive until the pages
// have been counted; otherwise the count is 0.
std::shared_ptr<ViewPrintFormatter> WebView::viewPrintFormatter() {
    return std::make_shared<ViewPrintFormatter>(std::static_pointer_cast<WebView>(shared_from_this()));
}

void WebView::layoutSubviews() {
    install();
    Subclass::layoutSubviews();
    scrollView_->setFrame(bounds());
    auto size = bounds().size;
    auto scale = traitCollection().displayScale;
    // Passes on real changes and skips layouts that leave size and scale alone. Turning a view
    // from 320 by 480 to 480 by 320 posts one resize, and laying it out again posts none.
    if ((size != engineSize_ || scale != engineScale_) && !Engine::shared().startError()) {
        engineSize_ = size;
        engineScale_ = scale;
        // A page already pictured is pictured again at its new size, as a real view redraws when it grows.
        const bool redraw = !loading_ && snapshot_;
        // Taken back in engineDidRedraw, when the new picture arrives or the attempts run out.
        pendingRedraws_ += redraw ? 1 : 0;
        Engine::shared().post([side = engine_, size, scale, redraw] {
            if (side->view == nullptr) {
                return;
            }
            if (redraw) {
                side->resizeAndRedraw(size, scale);
            } else {
                side->resize(size, scale);
            }
        });
    }
}

void WebView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    // Pictured anew at the new scale from the next load on.
    if (traitCollection().displayScale != previous.displayScale) {
        // The layout pass finds that the scale differs from engineScale_ and has the engine
        // resize. If a finished page is showing, that pass also asks for a new picture.
        setNeedsLayout();
    }
}

void WebView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    (void)rect;
    if (snapshot_) {
        // A picture taken at another size never covers the views beside this one.
        context.saveGState();
        context.clip(bounds());
        // Drawn from the corner at its own size and not stretched to the bounds. Until a redraw
        // arrives, a view that has grown shows the old picture with the rest left unpainted.
        snapshot_->draw(context, ui::Rect({0, 0}, snapshot_->size()));
        context.restoreGState();
    }
}

void WebView::engineDidStart() {
    loading_ = true;
    if (auto delegate = navigationDelegate()) {
        delegate->didStartProvisionalNavigation(*this);
    }
}

void WebView::engineDidCommit(std::optional<fnd::URL> url) {
    // An address that is missing or didn't parse leaves the one set by the load call in place.
    if (url) {
        url_ = std::move(url);
    }
    if (auto delegate = navigationDelegate()) {
        delegate->didCommit(*this);
    }
}

void WebView::engineDidFinish(std::optional<fnd::URL> url, ui::Size documentSize, std::shared_ptr<ui::Image> snapshot) {
    // The state is complete before the delegate is called. A delegate that starts another load
    // from didFinish sets this to true again, and nothing afterwards overwrites it.
    loading_ = false;
    if (url) {
        url_ = std::move(url);
    }
    scrollView_->setContentSize(documentSize);
    // Replaces the old picture even with null, so a page that could not be pictured shows as blank
    // and not as the page before it.
    snapshot_ = std::move(snapshot);
    setNeedsDisplay();
    if (auto delegate = navigationDelegate()) {
        delegate->didFinish(*this);
    }
}

void WebView::engineDidRedraw(std::shared_ptr<ui::Image> snapshot) {
    // Counted down before the checks, since a picture that is then discarded has still ended its
    // redraw.
    --pendingRedraws_;
    // A load begun since shows its own picture when it finishes.
    if (!loading_ && snapshot) {
        snapshot_ = std::move(snapshot);
        setNeedsDisplay();
    }
}

void WebView::engineDidFail(const fnd::Error& error) {
    // Cleared before the delegate runs, so that it can start another load from didFail. The last
    // picture stays on show.
    loading_ = false;
    if (auto delegate = navigationDelegate()) {
        delegate->didFail(*this, error);
    }
}

// Passes the duty to answer on to the delegate: it must call `decide` once, now or later, as
// WebKit holds the navigation until then. Without a delegate the navigation is allowed.
void WebView::engineDecidePolicy(const NavigationAction& action, std::function<void(NavigationActionPolicy)> decide) {
    if (auto delegate = navigationDelegate()) {
        delegate->decidePolicy(*this, action, std::move(decide));
    } else {
        decide(NavigationActionPolicy::allow);
    }
}

} // namespace web
