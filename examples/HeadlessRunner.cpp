#include "HeadlessRunner.h"

#include "Secrets.h"

#include "Components/FullScreenImageViewController.h"
#include "Components/StateViewController.h"
#include "Pollaris/Common/Views/PLQFreehandDrawingView.h"
#include "Pollaris/Common/Views/PLQSignatureView.h"
#include "Session/Session.h"
#include "Shell/ListNavigationController.h"
#include "Shell/ListNavigationStyleViewController.h"
#include "Shell/SidebarNavigationStyleViewController.h"
#include "Steps/Scanners/QRScannerViewController.h"
#include "Workflow/BVWorkflowViewController.h"
#include "Workflow/StepViewController.h"
#include "dispatch/BackgroundWork.h"
#include "dispatch/MainLoop.h"
#include "foundation/FileManager.h"
#include "foundation/Json.h"
#include "geo/LocationScript.h"
#include "mail/MailComposeViewController.h"
#include "media/CaptureDevice.h"
#include "media/CodePicture.h"
#include "media/DocumentCameraViewController.h"
#include "media/FrameSource.h"
#include "media/PlayerViewController.h"
#include "net/URLSessionTask.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/Device.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/LayoutDiagnostics.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PickerView.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/SearchBar.h"
#include "ui/SearchController.h"
#include "ui/SearchTextField.h"
#include "ui/SplitViewController.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/TouchDelivery.h"
#include "ui/TypingSimulation.h"
#include "ui/ViewRenderer.h"
#include "web/WebView.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <utility>

namespace example {

namespace {

// By owner, not by address: the allocator may place a new screen where the one just closed lay.
bool sameScreen(const std::weak_ptr<ui::ViewController>& seen, const std::shared_ptr<ui::ViewController>& screen) {
    return !seen.owner_before(screen) && !screen.owner_before(seen);
}

// Quoted in the transcript: quotes and backslashes escaped too.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
        }
        out += c;
    }
    return escapeControls(out);
}

// A web page loads, and is measured, on the engine's thread.
bool webPageBusy(const ui::View& view) {
    if (const auto* page = dynamic_cast<const web::WebView*>(&view);
        page && (page->isLoading() || page->pendingScriptEvaluations() > 0 || page->pendingRedraws() > 0)) {
        return true;
    }
    for (const auto& subview : view.subviews()) {
        if (webPageBusy(*subview)) {
            return true;
        }
    }
    return false;
}

std::string joinedTexts(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) {
        joined += (joined.empty() ? "" : ", ") + text;
    }
    return joined;
}

bool shown(const ui::View& view) {
    return !view.isHidden() && view.alpha() > 0.01;
}

// Every view of the tree that is shown, depth first.
void collectViews(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::View>>& views) {
    if (!view || !shown(*view)) {
        return;
    }
    views.push_back(view);
    for (const auto& subview : view->subviews()) {
        collectViews(subview, views);
    }
}

std::string viewText(const ui::View& view) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        return label->text().value_or("");
    }
    if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        return button->currentTitle().value_or(view.accessibilityLabel().value_or(""));
    }
    if (const auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        return field->text();
    }
    if (const auto* text = dynamic_cast<const ui::TextView*>(&view)) {
        return text->text();
    }
    return {};
}

// The view itself or its nearest ancestor of that kind.
template <class Kind> std::shared_ptr<Kind> enclosing(std::shared_ptr<ui::View> view) {
    while (view) {
        if (auto found = std::dynamic_pointer_cast<Kind>(view)) {
            return found;
        }
        view = view->superview();
    }
    return nullptr;
}

// The runner a screen shows: itself, its selected tab, the detail beside a sidebar, or its child (a margin
// container's).
std::shared_ptr<brivant::BVWorkflowViewController> runnerIn(const std::shared_ptr<ui::ViewController>& screen) {
    if (auto runner = std::dynamic_pointer_cast<brivant::BVWorkflowViewController>(screen)) {
        return runner;
    }
    if (auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(screen)) {
        return runnerIn(tabs->selectedViewController());
    }
    if (auto split = std::dynamic_pointer_cast<ui::SplitViewController>(screen)) {
        // Collapsed (a narrow window), the compact column shows, when there is one.
        auto compact = split->isCollapsed() ? split->viewController(ui::SplitViewController::Column::compact) : nullptr;
        return runnerIn(compact ? compact : split->viewController(ui::SplitViewController::Column::secondary));
    }
    if (screen && screen->children().size() == 1) {
        return runnerIn(screen->children().front());
    }
    return nullptr;
}

// The bar items of the runner's top screen that its navigation bar shows (an active search hides them).
std::vector<std::shared_ptr<ui::BarButtonItem>>
shownBarItems(const std::shared_ptr<brivant::BVWorkflowViewController>& runner) {
    std::vector<std::shared_ptr<ui::BarButtonItem>> shown;
    auto screen = runner ? runner->topViewController() : nullptr;
    if (!screen) {
        return shown;
    }
    for (const auto& items :
         {screen->navigationItem().leftBarButtonItems(), screen->navigationItem().rightBarButtonItems()}) {
        for (const auto& item : items) {
            auto view = runner->navigationBar().viewForItem(item);
            if (!view || !view->isHidden()) {
                shown.push_back(item);
            }
        }
    }
    return shown;
}

std::string quotedArgument(const std::string& text) {
    std::string value = text;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// The quoted texts of an argument list ("a.png" "b.png"); none when a quote is left open or something stands
// outside the quotes.
std::optional<std::vector<std::string>> quotedArguments(const std::string& text) {
    std::vector<std::string> values;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string::npos) {
            break;
        }
        if (text[at] != '"') {
            return std::nullopt;
        }
        auto end = text.find('"', at + 1);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        values.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    if (values.empty()) {
        return std::nullopt;
    }
    return values;
}

// An empty field shows its placeholder, which a finger may touch as well.
bool showsText(const ui::View& view, const std::string& text) {
    if (const auto* field = dynamic_cast<const ui::TextField*>(&view);
        field && field->text().empty() && field->placeholder() == text) {
        return true;
    }
    return viewText(view) == text || view.accessibilityLabel() == text;
}

// Whether the view lies inside the window and inside every scrolling view around it, and no bar (a tab bar, a
// footer) lies over its middle, so that a finger reaches it.
bool onScreen(const ui::View& view, ui::Window& window) {
    const auto area = view.convertTo(view.bounds(), nullptr);
    const ui::Point middle{area.midX(), area.midY()};
    if (!window.bounds().contains(middle)) {
        return false;
    }
    for (auto around = view.superview(); around; around = around->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(around);
            scroll && !scroll->convertTo(scroll->bounds(), nullptr).contains(middle)) {
            return false;
        }
    }
    // The view itself, one inside it, or one around it that takes touches for it (a row for its label).
    auto hit = window.hitTest(middle);
    return !hit || hit.get() == &view || hit->isDescendantOf(view) || view.isDescendantOf(*hit);
}

bool reachable(const std::shared_ptr<ui::View>& root, ui::Window& window, const std::string& text) {
    std::vector<std::shared_ptr<ui::View>> views;
    collectViews(root, views);
    return std::ranges::any_of(views,
                               [&](const auto& view) { return showsText(*view, text) && onScreen(*view, window); });
}

// Scrolls every scrolling view around the view, innermost first, until the view shows inside it (its insets, such
// as the room a footer takes, excluded).
void bringIntoSight(ui::View& view, ui::Window& window) {
    window.layoutIfNeeded();
    for (auto around = view.superview(); around; around = around->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(around); scroll && scroll->isScrollEnabled()) {
            scroll->scrollRectToVisible(view.convertTo(view.bounds(), scroll), false);
            window.layoutIfNeeded();
        }
    }
}

// A view as an error names it: its control's class (or its own) and the text it shows, if any.
std::string describedView(const std::shared_ptr<ui::View>& view) {
    if (!view) {
        return "nothing";
    }
    std::shared_ptr<ui::View> named = enclosing<ui::Control>(view);
    if (!named) {
        named = view;
    }
    const std::string text = viewText(*named);
    return named->objectClass().name() + (text.empty() ? std::string() : " \"" + escaped(text) + "\"");
}

// A text the screen holds beyond what its scrolling views show (a row not made yet, a button below the fold): each
// is scrolled from its top a screen at a time, as a user looks for it, and stays where the text shows. Scrolling
// views where it is nowhere go back to where they were.
bool scrollToText(const std::shared_ptr<ui::View>& root, ui::Window& window, const std::string& text) {
    std::vector<std::shared_ptr<ui::View>> views;
    collectViews(root, views);
    for (const auto& view : views) {
        auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(view);
        if (!scroll || !scroll->isScrollEnabled()) {
            continue;
        }
        const auto start = scroll->contentOffset();
        const auto inset = scroll->adjustedContentInset();
        const double top = -inset.top;
        const double page = std::max(1.0, scroll->bounds().height() * 0.8);
        // The end is read again after every page: rows measured as they come in (a picture's row taller than its
        // estimate) move it.
        auto bottom = [&] {
            return std::max(top, scroll->contentSize().height + inset.bottom - scroll->bounds().height());
        };
        for (double y = top;; y = std::min(bottom(), y + page)) {
            scroll->setContentOffset({start.x, y});
            window.layoutIfNeeded();
            if (reachable(root, window, text)) {
                return true;
            }
            if (y >= bottom()) {
                break;
            }
        }
        scroll->setContentOffset(start);
        window.layoutIfNeeded();
    }
    return false;
}

// The text of a wheel's row, as its delegate gives it.
std::optional<std::string> rowTitle(ui::PickerView& wheel, int row, int component) {
    auto delegate = wheel.delegate();
    if (!delegate) {
        return std::nullopt;
    }
    if (auto title = delegate->titleForRow(wheel, row, component)) {
        return title;
    }
    auto attributed = delegate->attributedTitleForRow(wheel, row, component);
    return attributed ? std::optional<std::string>(attributed->string()) : std::nullopt;
}

// The row of the component that shows the text, if one does.
std::optional<int> rowTitled(ui::PickerView& wheel, int component, const std::string& text) {
    for (int row = 0; row < wheel.numberOfRowsInComponent(component); ++row) {
        if (rowTitle(wheel, row, component) == text) {
            return row;
        }
    }
    return std::nullopt;
}

// The first row that shows the text, leftmost component first, picked as a user's spin picks it.
bool selectRowTitled(ui::PickerView& wheel, const std::string& text) {
    for (int component = 0; component < wheel.numberOfComponents(); ++component) {
        if (auto row = rowTitled(wheel, component, text)) {
            wheel.selectRowByUser(*row, component);
            return true;
        }
    }
    return false;
}

// The wheels a user sees: those in the keyboard's place for the field being edited, then the screen's own (a
// question's). An input view is laid out where the keyboard would be, as wide as the window: a date picker makes
// its wheels only then.
std::vector<std::shared_ptr<ui::PickerView>> shownWheels(const std::shared_ptr<ui::ViewController>& top,
                                                         const std::shared_ptr<ui::Window>& window) {
    std::vector<std::shared_ptr<ui::View>> screen;
    collectViews(top ? top->view() : nullptr, screen);
    // Only a field of this screen: one of a screen that has gone may still be editing.
    std::vector<std::shared_ptr<ui::View>> views;
    auto field = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
    auto input = field && std::ranges::find(screen, field) != screen.end() ? field->inputView() : nullptr;
    if (input && window && !input->window()) {
        auto height = input->intrinsicContentSize().height;
        input->setFrame({0, 0, window->bounds().width(),
                         height == ui::View::noIntrinsicMetric ? ui::PickerView::defaultHeight : height});
        input->layoutIfNeeded();
        collectViews(input, views);
    }
    views.insert(views.end(), screen.begin(), screen.end());
    std::vector<std::shared_ptr<ui::PickerView>> wheels;
    for (const auto& view : views) {
        if (auto wheel = std::dynamic_pointer_cast<ui::PickerView>(view)) {
            wheels.push_back(wheel);
        }
    }
    return wheels;
}

// The whole number a title reads as, if it is one.
std::optional<long> wholeNumber(const std::optional<std::string>& title) {
    if (!title || title->empty() || !std::ranges::all_of(*title, [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    return std::strtol(title->c_str(), nullptr, 10);
}

// Turns each wheel of a date picker a wheel's worth of rows at a time until a row shows the text, first the way a
// number lies (up to a higher one), else forwards, then back from where it stood. A wheel stops at the picker's
// limits, once it has come round or after a hundred turns; a wheel that never shows the text is put back.
bool turnToTitle(const std::shared_ptr<ui::PickerView>& wheel, const std::string& text) {
    auto picker = enclosing<ui::DatePicker>(wheel->superview());
    if (!picker) {
        return false;
    }
    const auto start = picker->date();
    for (int component = 0; component < wheel->numberOfComponents(); ++component) {
        auto middle = wholeNumber(rowTitle(*wheel, wheel->selectedRowInComponent(component), component));
        auto wanted = wholeNumber(text);
        const bool forwardsFirst = !middle || !wanted || *wanted > *middle;
        for (bool forwards : {forwardsFirst, !forwardsFirst}) {
            std::vector<std::optional<std::string>> passed;
            for (int turn = 0; turn < 100; ++turn) {
                const int rows = wheel->numberOfRowsInComponent(component);
                auto shown = rowTitle(*wheel, wheel->selectedRowInComponent(component), component);
                if (rows == 0 || std::ranges::find(passed, shown) != passed.end()) {
                    break;
                }
                passed.push_back(shown);
                const auto before = picker->date();
                wheel->selectRowByUser(forwards ? rows - 1 : 0, component);
                picker->layoutIfNeeded();
                if (auto row = rowTitled(*wheel, component, text)) {
                    wheel->selectRowByUser(*row, component);
                    return true;
                }
                if (picker->date() == before) {
                    break;
                }
            }
            if (picker->date() != start) {
                picker->selectDateByUser(start);
                picker->layoutIfNeeded();
            }
        }
    }
    return false;
}

// From now on the device's one camera shows this picture (also to a capture session already running on it).
void showToCamera(const std::shared_ptr<ui::Image>& image) {
    auto devices = media::CaptureDeviceRegistry::devices();
    if (devices.size() == 1 && devices.front()->frameSource()) {
        devices.front()->frameSource()->setImages({image});
        return;
    }
    for (const auto& device : devices) {
        media::CaptureDeviceRegistry::remove(device);
    }
    media::CaptureDeviceDescription camera;
    camera.frameSource = media::FrameSource::images({image}, 30);
    media::CaptureDeviceRegistry::add(std::move(camera));
}

} // namespace

std::string escapeControls(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

HeadlessRunner::HeadlessRunner(RunOptions options, std::FILE* transcript)
    : options_(std::move(options)), transcript_(transcript) {
    ui::Screen::main().setBounds(ui::Rect(0, 0, options_.width, options_.height));
}

HeadlessRunner::~HeadlessRunner() {
    (void)end();
}

std::optional<std::string> HeadlessRunner::end() {
    if (std::exchange(ended_, true)) {
        return std::nullopt;
    }
    if (auto window = delegate_ ? delegate_->window() : nullptr) {
        window->setRootViewController(nullptr);
    }
    scene_.reset();
    delegate_.reset();
    // What the app's teardown starts on other threads (a save, a cancelled transfer's answer) still reaches the app.
    net::URLSessionTask::holdCompletions(false);
    auto idle = [] { return net::URLSessionTask::unfinishedCount() == 0 && dispatch::backgroundWorkCount() == 0; };
    const bool idleInTime =
        dispatch::runMainUntil(idle, std::chrono::duration_cast<dispatch::Seconds>(options_.idleLimit));
    dispatch::drainMain();
    if (idleInTime) {
        return std::nullopt;
    }
    return stillBusy();
}

std::optional<std::string> HeadlessRunner::start(const std::shared_ptr<brivant::BVSceneDelegate>& delegate) {
    delegate_ = delegate;
    // Answers wait for the runner, so that each screen is pictured at the same app time however fast they come.
    net::URLSessionTask::holdCompletions(true);
    // The device can send mail: sent messages land in the container's temporary directory.
    if (!mail::MailComposeViewController::outbox()) {
        mail::MailComposeViewController::setOutbox(mail::MailOutbox{
            fnd::FileManager::defaultManager()->temporaryDirectory() / "Outbox", "inspector@harbourside.example"});
    }
    // The idiom is the device's, so it is set before the scene's window is made.
    ui::Device::current().setUserInterfaceIdiom(options_.isTablet() ? ui::UserInterfaceIdiom::pad
                                                                    : ui::UserInterfaceIdiom::phone);
    scene_ = ui::WindowScene::create(delegate);
    ui::SceneConnectionOptions launch;
    if (options_.launchLink) {
        launch.urlContexts.push_back({*options_.launchLink, {}});
    }
    if (auto connected = scene_->connect(launch); !connected) {
        connectionError_ = connected.error();
        return std::nullopt;
    }
    if (auto window = delegate_->window()) {
        auto traits = window->traitCollection();
        traits.userInterfaceStyle = options_.dark ? ui::UserInterfaceStyle::dark : ui::UserInterfaceStyle::light;
        traits.displayScale = options_.scale;
        window->setTraitCollection(traits);
    }
    return settle();
}

std::string HeadlessRunner::pendingWork() const {
    std::vector<std::string> parts;
    auto requests = net::URLSessionTask::unfinishedRequests();
    if (!requests.empty()) {
        parts.push_back(std::to_string(requests.size()) + (requests.size() == 1 ? " request (" : " requests (") +
                        joinedTexts(requests) + ")");
    }
    if (auto work = dispatch::backgroundWorkCount()) {
        parts.push_back(std::to_string(work) + (work == 1 ? " task" : " tasks") + " on background queues");
    }
    auto window = delegate_ ? delegate_->window() : nullptr;
    if (window && webPageBusy(*window)) {
        parts.push_back("a web page loading");
    }
    return joinedTexts(parts);
}

std::string HeadlessRunner::stillBusy() const {
    return "the app was still busy after " + std::to_string(options_.idleLimit.count()) + " s: " + pendingWork();
}

std::optional<std::string> HeadlessRunner::settle() {
    // The definition's first load shows the state screen until it answers.
    auto loading = [this] {
        auto window = delegate_->window();
        auto state =
            window ? std::dynamic_pointer_cast<brivant::StateViewController>(window->rootViewController()) : nullptr;
        return state && state->stateView()->buttonAction() == nullptr && window->presentationChain().empty();
    };
    // Work on other threads: requests in flight, background queues, a web page the engine loads or measures.
    auto busyElsewhere = [this] {
        auto window = delegate_->window();
        return net::URLSessionTask::unfinishedCount() > 0 || dispatch::backgroundWorkCount() > 0 ||
               (window && webPageBusy(*window));
    };
    // Work that waits for an answer the runner holds back (a definition's image loaded while it is parsed) is
    // handed the answers held so far. Other work is let finish first, so that the screen is pictured before the
    // answers it waits for, however the threads run.
    auto waitsOnHeldAnswer = [] {
        return net::URLSessionTask::heldCompletionCount() > 0 && net::URLSessionTask::unfinishedCount() == 0 &&
               dispatch::blockedWaitCount() > 0;
    };
    const auto deadline = std::chrono::steady_clock::now() + options_.idleLimit;
    bool overdue = false;
    // Runs the main queue until it is empty and no work is left on other threads, with the clock standing still:
    // however fast another thread is, its work reaches the app at the same app time. Nothing is waited for by the
    // clock on the wall: only the limit on the whole wait is.
    auto quiesce = [&] {
        bool ran = false;
        while (!overdue) {
            while (dispatch::drainMain() > 0) {
                ran = true;
            }
            // A picture that has come is the screen's own work, waited for as a user waits to see it: only answers
            // that change what the screen is are held until it has been pictured.
            if (net::URLSessionTask::releaseHeldPictures() > 0) {
                ran = true;
                continue;
            }
            if (!busyElsewhere()) {
                if (dispatch::drainMain() == 0) {
                    break;
                }
                ran = true;
                continue;
            }
            ran = true;
            if (waitsOnHeldAnswer()) {
                net::URLSessionTask::releaseHeldCompletions();
                continue;
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            overdue = !dispatch::runMainUntil([&] { return !busyElsewhere() || waitsOnHeldAnswer(); },
                                              std::chrono::duration_cast<dispatch::Seconds>(left));
        }
        return ran;
    };
    std::weak_ptr<ui::ViewController> previous;
    int quietRounds = 0;
    const auto unsettledBefore = ui::unsettledLayoutPasses();
    for (int round = 0; round < 400 && quietRounds < 2; ++round) {
        // A layout that never settles keeps every round busy without waiting on anything: the limit holds for it too.
        if (std::chrono::steady_clock::now() > deadline) {
            const auto unsettled = ui::unsettledLayoutPasses() - unsettledBefore;
            if (unsettled > 0) {
                return "the app was still busy after " + std::to_string(options_.idleLimit.count()) +
                       " s: a layout that does not settle (" + std::to_string(unsettled) + " passes)";
            }
            return stillBusy();
        }
        // The clock moves on only after the previous round's screen was judged: a screen that leaves by itself at its
        // own time (a simulated wait of two seconds) is pictured while it waits, not after its time ran out.
        // The second goes by in quarters, so that what one piece of work starts when it ends (a check mark drawn
        // once a push has ended) has run its course within the second too.
        bool ran = false;
        for (int quarter = 0; round > 0 && quarter < 4 && !overdue; ++quarter) {
            clock_.advance(std::chrono::milliseconds(250));
            ran = quiesce() || ran;
        }
        // Laid out first: a screen that has just come in makes its views (and starts their loads) as it is laid out.
        if (auto window = delegate_->window()) {
            window->layoutIfNeeded();
        }
        ran = quiesce() || ran;
        if (overdue) {
            return stillBusy();
        }
        const auto now = topmost();
        const bool same = sameScreen(previous, now);
        bool held = net::URLSessionTask::heldCompletionCount() > 0;
        quietRounds = (!ran && same && !held && !loading()) ? quietRounds + 1 : 0;
        // A screen that stays for a round has settled, even when the app moves on from it by itself later. The
        // loading state is announced only when the run ends on it: how long it shows depends on the machine.
        if (same && !loading()) {
            if (auto window = delegate_->window()) {
                window->layoutIfNeeded();
            }
            announceScreen();
        }
        // An answer held back arrives once the screen that waits for it has been pictured.
        if (same && held) {
            net::URLSessionTask::releaseHeldCompletions();
        }
        previous = now;
    }
    if (auto window = delegate_->window()) {
        window->layoutIfNeeded();
    }
    announceScreen();
    return std::nullopt;
}

std::shared_ptr<ui::ViewController> HeadlessRunner::topmost() const {
    auto window = delegate_ ? delegate_->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto chain = window->presentationChain();
    auto top = chain.empty() ? window->rootViewController() : chain.back();
    // A sheet that a screen shows over its own presentation context (a list with a search field) is not in the
    // window's chain.
    auto runner = runnerIn(top);
    for (auto screen = runner ? runner->topViewController() : nullptr; screen; screen = screen->parent()) {
        if (auto sheet = std::dynamic_pointer_cast<ui::AlertController>(screen->presentedViewController())) {
            return sheet;
        }
    }
    return top;
}

std::string HeadlessRunner::screenName(std::string* title) const {
    auto top = topmost();
    auto window = delegate_->window();
    auto root = window ? window->rootViewController() : nullptr;
    auto setTitle = [&](const std::optional<std::string>& text) {
        if (title) {
            *title = text.value_or("");
        }
    };
    if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(top)) {
        setTitle(alert->title());
        return "alert";
    }
    if (auto state = std::dynamic_pointer_cast<brivant::StateViewController>(top)) {
        bool failed = state->stateView()->buttonAction() != nullptr || !state->stateView()->titleLabel()->isHidden();
        setTitle(state->stateView()->titleLabel()->text());
        return failed ? "error" : "loading";
    }
    if (std::dynamic_pointer_cast<brivant::QRScannerViewController>(top)) {
        setTitle(top->title());
        return "qr-scanner";
    }
    if (auto composer = std::dynamic_pointer_cast<mail::MailComposeViewController>(top)) {
        setTitle(composer->topViewController() ? composer->topViewController()->title() : std::nullopt);
        return "mail";
    }
    if (std::dynamic_pointer_cast<media::PlayerViewController>(top)) {
        setTitle(top->title());
        return "player";
    }
    if (std::dynamic_pointer_cast<brivant::FullScreenImageViewController>(top)) {
        setTitle(std::nullopt);
        return "picture-viewer";
    }
    bool tabsRoot = top == root && (std::dynamic_pointer_cast<ui::TabBarController>(root) ||
                                    std::dynamic_pointer_cast<brivant::SidebarNavigationStyleViewController>(root));
    auto runner = runnerIn(top);
    if (runner && !(tabsRoot && runner->viewControllers().size() <= 1)) {
        if (auto step = std::dynamic_pointer_cast<brivant::StepViewController>(runner->topViewController())) {
            setTitle(runner->topViewController()->title());
            return step->bvStep()->identifier();
        }
    }
    if (tabsRoot) {
        // A sidebar's title is its list's.
        auto sidebar = std::dynamic_pointer_cast<brivant::SidebarNavigationStyleViewController>(root);
        setTitle(sidebar ? sidebar->sidebarViewController()->title() : root->title());
        return "tabs";
    }
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top)) {
        setTitle(navigation->topViewController() ? navigation->topViewController()->title() : std::nullopt);
        return "list";
    }
    if (top && !top->children().empty() &&
        std::dynamic_pointer_cast<brivant::ListNavigationController>(top->children().front())) {
        setTitle(top->children().front()->title());
        return "list";
    }
    setTitle(top ? top->title() : std::nullopt);
    return "screen";
}

void HeadlessRunner::announceScreen() {
    std::string title;
    std::string name = screenName(&title);
    auto top = topmost();
    auto key = top;
    if (auto runner = runnerIn(top)) {
        key = runner->topViewController();
    }
    if (sameScreen(lastScreen_, key) && name == lastName_) {
        return;
    }
    lastScreen_ = key;
    lastName_ = name;
    ++screenCount_;
    std::fprintf(transcript_, "screen %d: %s \"%s\"\n", screenCount_, escaped(name).c_str(), escaped(title).c_str());
    if (auto error = name == "error" ? shownLoadError() : std::nullopt) {
        std::fprintf(transcript_, "error: %s\n", escaped(*error).c_str());
    }
    if (options_.screensDirectory) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d-", screenCount_);
        std::string file = std::string(number) + name + ".png";
        for (char& c : file) {
            if (c == '/' || c == '\\') {
                c = '_';
            }
        }
        writePicture(*options_.screensDirectory / file);
    }
    std::fflush(transcript_);
}

std::optional<std::string> HeadlessRunner::shownLoadError() const {
    auto state = std::dynamic_pointer_cast<brivant::StateViewController>(topmost());
    if (!state || screenName(nullptr) != "error") {
        return std::nullopt;
    }
    return state->stateView()->subtitleLabel()->text().value_or("");
}

bool HeadlessRunner::writePicture(const std::filesystem::path& file) const {
    auto window = delegate_->window();
    auto image = window ? ui::renderToImage(*window, options_.scale) : nullptr;
    auto png = image ? image->pngData() : std::nullopt;
    if (!png) {
        return false;
    }
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    return static_cast<bool>(out);
}

std::vector<std::string> HeadlessRunner::visibleTexts() const {
    std::vector<std::string> texts;
    // A text once, however many views show it (a button and its label, a bar button and its item).
    auto add = [&texts](const std::string& text) {
        if (!text.empty() && std::ranges::find(texts, text) == texts.end()) {
            texts.push_back(text);
        }
    };
    auto top = topmost();
    if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(top)) {
        add(alert->title().value_or(""));
        add(alert->message().value_or(""));
        for (const auto& action : alert->actions()) {
            add(action->title().value_or(""));
        }
        return texts;
    }
    std::vector<std::shared_ptr<ui::View>> views;
    collectViews(top ? top->view() : nullptr, views);
    for (const auto& view : views) {
        add(viewText(*view));
    }
    for (const auto& item : shownBarItems(runnerIn(top))) {
        add(item->title().value_or(""));
    }
    return texts;
}

std::optional<std::string> HeadlessRunner::run(const std::string& command, const std::string& argument) {
    auto top = topmost();
    auto window = delegate_->window();
    if (command == "tap" || command == "open") {
        std::fprintf(transcript_, "tap \"%s\"\n", escaped(argument).c_str());
        if (auto alert = std::dynamic_pointer_cast<ui::AlertController>(top)) {
            return alert->simulateTap(argument) ? std::nullopt : std::optional<std::string>("no such button");
        }
        // A sidebar's rows by their screen's title, as its tabs; collapsed, the tab bar that stands for it.
        auto sidebar = std::dynamic_pointer_cast<brivant::SidebarNavigationStyleViewController>(top);
        auto tabs = std::dynamic_pointer_cast<ui::TabBarController>(top);
        if (sidebar && sidebar->isCollapsed()) {
            tabs = sidebar->compactTabBarController();
            sidebar = nullptr;
        }
        if (sidebar) {
            const auto& screens = sidebar->contentViewControllers();
            for (std::size_t index = 0; index < screens.size(); ++index) {
                const auto& item = screens[index]->tabBarItem();
                if (item && item->title() == argument) {
                    sidebar->sidebarViewController()->collectionView()->tapItem(
                        ui::IndexPath::forItem(static_cast<long>(index), 0));
                    return std::nullopt;
                }
            }
        }
        // Tabs by their title.
        if (tabs) {
            for (std::size_t index = 0; index < tabs->viewControllers().size(); ++index) {
                const auto& item = tabs->viewControllers()[index]->tabBarItem();
                if (item && item->title() == argument) {
                    tabs->setSelectedIndex(index);
                    return std::nullopt;
                }
            }
        }
        for (const auto& item : shownBarItems(runnerIn(top))) {
            if (item->title() == argument || item->accessibilityLabel() == argument) {
                if (!item->isEnabled()) {
                    return "\"" + escaped(argument) + "\" is disabled";
                }
                return item->press() ? std::nullopt : std::optional<std::string>("the button did nothing");
            }
        }
        // Out of sight: scrolled to first, as a finger would.
        if (window && top && !reachable(top->view(), *window, argument)) {
            scrollToText(top->view(), *window, argument);
        }
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        std::shared_ptr<ui::View> plain;
        std::optional<std::string> unreachable;
        for (const auto& view : views) {
            if (!showsText(*view, argument)) {
                continue;
            }
            // A text on a control (a button's title, also inside a cell) is the control's: a finger presses it, the
            // first such control that a finger can reach.
            if (auto control = enclosing<ui::Control>(view); control && window) {
                if (!control->isEnabled()) {
                    unreachable = unreachable.value_or("\"" + escaped(argument) + "\" is disabled");
                    continue;
                }
                window->layoutIfNeeded();
                const auto area = control->convertTo(control->bounds(), nullptr);
                const ui::Point centre{area.midX(), area.midY()};
                auto hit = window->hitTest(centre);
                if (!hit || (hit != control && !hit->isDescendantOf(*control))) {
                    unreachable =
                        unreachable.value_or("the control is covered (by " +
                                             (hit ? hit->objectClass().name() : std::string("nothing")) + ")");
                    continue;
                }
                return ui::TouchDelivery(window).tap(centre) ? std::nullopt
                                                             : std::optional<std::string>("the control is disabled");
            }
            if (auto cell = enclosing<ui::TableViewCell>(view)) {
                auto table = enclosing<ui::TableView>(cell);
                auto path = table ? table->indexPathForCell(*cell) : std::nullopt;
                if (path) {
                    table->tapRow(*path);
                    return std::nullopt;
                }
            }
            plain = plain ? plain : view;
        }
        if (unreachable && !plain) {
            return unreachable;
        }
        // A text that is no control: the finger lands on it, for the gestures of the views around it.
        if (plain && window) {
            const auto area = plain->convertTo(plain->bounds(), nullptr);
            return ui::TouchDelivery(window).tap({area.midX(), area.midY()})
                       ? std::nullopt
                       : std::optional<std::string>("a touch on \"" + escaped(argument) +
                                                    "\" reached nothing that reacts");
        }
        return "nothing titled \"" + escaped(argument) + "\"";
    }
    if (command == "scroll") {
        // A swipe, touching nothing: the page moves until the text shows, its row whole clear of every bar.
        if (window && top && !reachable(top->view(), *window, argument)) {
            scrollToText(top->view(), *window, argument);
        }
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        for (const auto& view : views) {
            if (window && showsText(*view, argument) && onScreen(*view, *window)) {
                std::shared_ptr<ui::View> whole = enclosing<ui::TableViewCell>(view);
                bringIntoSight(whole ? *whole : *view, *window);
                return std::nullopt;
            }
        }
        return "nothing titled \"" + escaped(argument) + "\"";
    }
    if (command == "choose") {
        long row = std::strtol(argument.c_str(), nullptr, 10);
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        for (const auto& view : views) {
            if (auto table = std::dynamic_pointer_cast<ui::TableView>(view)) {
                if (row < 1 || row > table->numberOfRows(0)) {
                    return "no row " + argument;
                }
                const auto path = ui::IndexPath::forRow(row - 1, 0);
                // The finger lands in the row's middle, clear of every bar: a control there (the button over a
                // picture, a video's play button) takes the touch, as a row without text can only be tapped so.
                if (window) {
                    table->scrollToRow(path, ui::TableViewScrollPosition::none, false);
                    window->layoutIfNeeded();
                    if (auto cell = table->cellForRow(path)) {
                        bringIntoSight(*cell, *window);
                        const auto area = cell->convertTo(cell->bounds(), nullptr);
                        const ui::Point middle{area.midX(), area.midY()};
                        auto control = enclosing<ui::Control>(window->hitTest(middle));
                        if (control && control->isDescendantOf(*cell)) {
                            return ui::TouchDelivery(window).tap(middle)
                                       ? std::nullopt
                                       : std::optional<std::string>("the control is disabled");
                        }
                    }
                }
                table->tapRow(path);
                return std::nullopt;
            }
        }
        return "no table";
    }
    if (command == "type") {
        // The field being edited, when the screen shows it (one of a screen that has gone may still be editing).
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        auto input = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
        if (!input ||
            (!std::dynamic_pointer_cast<ui::TextField>(input) && !std::dynamic_pointer_cast<ui::TextView>(input)) ||
            std::find(views.begin(), views.end(), input) == views.end()) {
            input = nullptr;
            // The first as the user sees them: the highest on the screen, then the leftmost.
            std::optional<ui::Point> best;
            for (const auto& view : views) {
                if (std::dynamic_pointer_cast<ui::TextField>(view) || std::dynamic_pointer_cast<ui::TextView>(view)) {
                    auto origin = view->convertTo(view->bounds(), window).origin;
                    if (!best || origin.y < best->y || (origin.y == best->y && origin.x < best->x)) {
                        best = origin;
                        input = view;
                    }
                }
            }
            if (input && window) {
                // A finger taps the field where it shows: scrolled into sight first, and only if nothing covers it
                // (the footer's buttons over a long page would take the tap instead).
                bringIntoSight(*input, *window);
                const auto area = input->convertTo(input->bounds(), nullptr);
                const ui::Point centre{area.midX(), area.midY()};
                auto hit = window->hitTest(centre);
                if (!hit || (hit != input && !hit->isDescendantOf(*input))) {
                    return "the text input is covered (by " + describedView(hit) + ")";
                }
                if (auto control = std::dynamic_pointer_cast<ui::Control>(input);
                    control && !ui::simulateTap(*control)) {
                    return std::string("the tap did not reach the text input");
                }
            }
        }
        if (!input) {
            return "no text input";
        }
        return ui::typeText(*input, argument) ? std::nullopt : std::optional<std::string>("the input took no text");
    }
    if (command == "return") {
        // The keyboard's return key, in the field being edited.
        auto input = std::dynamic_pointer_cast<ui::View>(ui::Responder::currentFirstResponder());
        if (!input ||
            (!std::dynamic_pointer_cast<ui::TextField>(input) && !std::dynamic_pointer_cast<ui::TextView>(input))) {
            return std::string("no text is being edited");
        }
        return ui::pressReturn(*input) ? std::nullopt : std::optional<std::string>("the input took no return");
    }
    if (command == "back") {
        // The full-screen picture has only its close button.
        if (auto viewer = std::dynamic_pointer_cast<brivant::FullScreenImageViewController>(top)) {
            viewer->closeImage();
            return std::nullopt;
        }
        auto runner = runnerIn(top);
        if (runner && runner->simulateBackButtonTap()) {
            return std::nullopt;
        }
        auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(top);
        if (navigation && navigation->simulateBackButtonTap()) {
            return std::nullopt;
        }
        // A presented system screen without a bar of its own (the player) is closed.
        if (top && !runner && !navigation && top->presentingViewController()) {
            top->dismiss(true);
            return std::nullopt;
        }
        return "no back button";
    }
    if (command == "wait") {
        clock_.advance(dispatch::Seconds(std::strtod(argument.c_str(), nullptr)));
        return std::nullopt;
    }
    if (command == "link") {
        auto url = fnd::URL::parse(argument);
        if (!url) {
            return "not a URL";
        }
        scene_->openURLContexts({{*url, {}}});
        return std::nullopt;
    }
    if (command == "activity") {
        // A universal link the user followed: the system continues its web-browsing activity in the app's scene.
        auto url = fnd::URL::parse(argument);
        if (!url) {
            return "not a URL";
        }
        auto activity = std::make_shared<ui::UserActivity>(ui::UserActivity::browsingWebType);
        activity->setWebpageURL(*url);
        scene_->continueUserActivity(activity);
        return std::nullopt;
    }
    if (command == "pick") {
        auto wheels = shownWheels(top, window);
        for (const auto& wheel : wheels) {
            if (selectRowTitled(*wheel, argument)) {
                return std::nullopt;
            }
        }
        // A date or time wheel shows only the values around its own: it is turned, as a finger turns it, until the
        // text comes up.
        for (const auto& wheel : wheels) {
            if (turnToTitle(wheel, argument)) {
                return std::nullopt;
            }
        }
        return "no wheel shows \"" + escaped(argument) + "\"";
    }
    if (command == "pull") {
        // The list the screen shows, pulled down until it refreshes.
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        for (const auto& view : views) {
            auto table = std::dynamic_pointer_cast<ui::TableView>(view);
            if (table && table->refreshControl()) {
                table->refreshControl()->pullToRefresh();
                return std::nullopt;
            }
        }
        return std::string("no list that refreshes");
    }
    if (command == "shake") {
        if (window) {
            window->sendShake();
        }
        return std::nullopt;
    }
    if (command == "expect") {
        for (const auto& text : visibleTexts()) {
            if (text.find(argument) != std::string::npos) {
                return std::nullopt;
            }
        }
        return "\"" + escaped(argument) + "\" is not shown";
    }
    if (command == "shot") {
        if (!options_.screensDirectory) {
            return std::nullopt;
        }
        return writePicture(*options_.screensDirectory / (argument + ".png"))
                   ? std::nullopt
                   : std::optional<std::string>("not written");
    }
    if (command == "location") {
        double latitude = 0;
        double longitude = 0;
        if (std::sscanf(argument.c_str(), "%lf %lf", &latitude, &longitude) != 2) {
            return std::string("location takes a latitude and a longitude");
        }
        geo::LocationScript::deliverLocations({fnd::Location{{latitude, longitude}, 5, 5, 0, fnd::Date::now()}});
        return std::nullopt;
    }
    if (command == "mail") {
        auto composer = std::dynamic_pointer_cast<mail::MailComposeViewController>(top);
        if (!composer) {
            return std::string("no mail is being written");
        }
        if (argument == "sent") {
            composer->simulateSend();
        } else if (argument == "cancelled") {
            composer->simulateCancel();
        } else {
            return std::string("mail takes sent or cancelled");
        }
        return std::nullopt;
    }
    if (command == "camera") {
        auto image = ui::Image::fromFile(scriptRelative(argument));
        if (!image) {
            return "cannot read the image " + escaped(argument);
        }
        showToCamera(image);
        return std::nullopt;
    }
    if (command == "scan") {
        auto code = media::codePicture(media::MetadataObjectType::qrCode, argument, 480, 480);
        if (!code) {
            return "no QR code holds \"" + escaped(argument) + "\"";
        }
        showToCamera(code);
        return std::nullopt;
    }
    if (command == "pages") {
        auto camera = std::dynamic_pointer_cast<media::DocumentCameraViewController>(top);
        // A step screen may hold the camera as a child of its own.
        auto runner = camera ? nullptr : runnerIn(top);
        if (auto screen = runner ? runner->topViewController() : nullptr) {
            for (const auto& child : screen->children()) {
                if (auto embedded = std::dynamic_pointer_cast<media::DocumentCameraViewController>(child)) {
                    camera = embedded;
                }
            }
        }
        if (!camera) {
            return std::string("no document camera is open");
        }
        std::vector<std::shared_ptr<ui::Image>> pages;
        auto files = quotedArguments(argument);
        if (!files) {
            return std::string("pages takes one or more quoted image files");
        }
        for (const auto& file : *files) {
            auto image = ui::Image::fromFile(scriptRelative(file));
            if (!image) {
                return "cannot read the image " + escaped(file);
            }
            pages.push_back(image);
        }
        camera->simulateScan(std::move(pages));
        return std::nullopt;
    }
    if (command == "draw") {
        std::vector<std::shared_ptr<ui::View>> views;
        collectViews(top ? top->view() : nullptr, views);
        for (const auto& view : views) {
            if (!std::dynamic_pointer_cast<pollaris::PLQSignatureView>(view) &&
                !std::dynamic_pointer_cast<pollaris::PLQFreehandDrawingView>(view)) {
                continue;
            }
            // A wave from left to right across the middle of the part of the area a finger reaches, in the window's
            // coordinates: a touch outside a view's bounds reaches none of its subviews, so a pad wider than the sheet
            // around it (the pad takes its width from the window) is signed where the sheet shows it.
            auto frame = view->convertTo(view->bounds(), window);
            for (auto around = view->superview(); around; around = around->superview()) {
                frame = frame.intersection(around->convertTo(around->bounds(), window));
            }
            if (frame.isNull() || frame.isEmpty()) {
                continue;
            }
            ui::TouchDelivery touches(window);
            double y = frame.origin.y + frame.size.height / 2;
            auto touch = touches.touchDown(ui::Point(frame.origin.x + frame.size.width * 0.1, y));
            for (int step = 1; step <= 8; ++step) {
                double x = frame.origin.x + frame.size.width * (0.1 + 0.1 * step);
                double wave = (step % 2 == 0 ? -1 : 1) * frame.size.height * 0.2;
                clock_.advance(std::chrono::milliseconds(16));
                touches.touchMove(touch, ui::Point(x, y + wave));
            }
            touches.touchUp(touch);
            return std::nullopt;
        }
        return std::string("no signature or drawing area");
    }
    return "unknown command \"" + escaped(command) + "\"";
}

std::filesystem::path HeadlessRunner::scriptRelative(const std::string& file) const {
    std::filesystem::path path(file);
    if (path.is_relative() && options_.script) {
        return options_.script->parent_path() / path;
    }
    return path;
}

std::optional<ScriptFailure> HeadlessRunner::runScript(const std::vector<std::string>& lines) {
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = lines[index];
        auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        line = line.substr(first);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        auto space = line.find(' ');
        std::string command = line.substr(0, space);
        std::string raw = space == std::string::npos ? "" : line.substr(space + 1);
        // Only the pages of a scan come as several quoted texts.
        std::string argument = command == "pages" ? raw : quotedArgument(raw);
        auto failure = settle();
        if (!failure) {
            failure = run(command, argument);
        }
        if (!failure) {
            failure = settle();
        }
        if (failure) {
            return ScriptFailure{index + 1, *failure};
        }
    }
    return std::nullopt;
}

void HeadlessRunner::noteDefinitionSource(const std::string& source) {
    noteLine("definition: " + source);
}

void HeadlessRunner::noteLine(const std::string& line) {
    std::fprintf(transcript_, "%s\n", escaped(line).c_str());
}

void HeadlessRunner::noteDiagnostic(const std::string& line) {
    // The console analytics worker's lines: "Event: <name>, Parameters: [... "workflow_id": "<id>" ...]".
    struct Ending {
        const char* event;
        const char* reason;
    };
    for (const Ending& ending :
         {Ending{"Event: workflow_completed", "completed"}, Ending{"Event: workflow_cancelled", "discarded"}}) {
        if (line.find(ending.event) == std::string::npos) {
            continue;
        }
        auto key = line.find("workflow_id\\\": \\\"");
        std::string id;
        if (key != std::string::npos) {
            auto start = key + std::string("workflow_id\\\": \\\"").size();
            auto end = line.find("\\\"", start);
            id = line.substr(start, end - start);
        }
        std::fprintf(transcript_, "finished %s %s\n", escaped(id).c_str(), ending.reason);
    }
}

std::string HeadlessRunner::sessionJSON() const {
    auto coordinator = delegate_ ? delegate_->rootCoordinator() : nullptr;
    if (!coordinator) {
        return "{}";
    }
    auto text = coordinator->manager()->session()->jsonContent().value_or("{}");
    auto json = fnd::jsonRead(text);
    if (!json) {
        return "{}";
    }
    // Secrets are never printed.
    maskSecrets(*json);
    return json->dump();
}

} // namespace example
