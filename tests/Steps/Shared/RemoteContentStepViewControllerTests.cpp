/*
 * Checks how a screen showing remote content reacts to answers, errors, sign-in and a changed URL,
 * without any network. The step only stores the completions of its loads, and each test calls them
 * in the order it wants to examine. The screen writes down the calls it receives and the presenter
 * keeps the workflows it was asked to open, so both can be compared with expected sequences. The
 * fixture shares one step and one presenter within a test, which is why loops clear their records
 * before each case. UI changes are read after settle().
 */
#include "Configuration/Localizations.h"
#include "Network/ResponseError.h"
#include "Steps/Shared/RemoteContentStepViewController.h"
#include "Steps/StepsTestSupport.h"
#include "support/ViewControllerTestSupport.h"
#include "ui/AlertController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using brivant::WorkflowFinishReason;

namespace {

// A remote step whose loads wait for the test to answer them; its content is a text.
class HeldRemoteStep final : public brivant::SyncableRemoteContentStep<std::string> {
public:
    // The last value is the authentication workflow's id, which the sign-in tests expect to see
    // presented and one test replaces with none.
    brivant::StepContext context{"App", "Visit", brivant::Theme::current(), "sign-in"};
    std::shared_ptr<brivant::Session> stepSession = stepstest::freshSession();
    std::optional<std::string> url = "https://content.test/{filter.area}";
    // In order of request, so loads[0] belongs to the first loadContent call. An entry stays after
    // it is answered, which makes the size the number of loads asked for since the last clear.
    std::vector<LoadCompletion> loads;

    const brivant::StepContext& stepContext() const override { return context; }
    std::shared_ptr<brivant::Session> session() const override { return stepSession; }
    // Null is enough here because loadContent below never reaches for the services.
    std::shared_ptr<brivant::StepServices> services() const override { return nullptr; }
    std::optional<std::string> contentURL() const override { return url; }
    void loadContent(LoadCompletion completion) override { loads.push_back(std::move(completion)); }
};

// Notes what the contract asks of its screen: "show", "hide", "content <text>", "clear".
class RecordingRemoteScreen : public ui::ViewController,
                              public brivant::RemoteContentStepViewController<HeldRemoteStep>,
                              public brivant::ContentClearable {
public:
    std::shared_ptr<HeldRemoteStep> step;
    std::vector<std::string> calls;

    explicit RecordingRemoteScreen(std::shared_ptr<HeldRemoteStep> held) : step(std::move(held)) {}

    // shared_from_this needs an existing shared owner, so these screens have to be created with
    // make_shared, as showScreen does.
    std::shared_ptr<ui::ViewController> asViewController() override { return shared_from_this(); }
    std::shared_ptr<HeldRemoteStep> remoteContentStep() const override { return step; }
    void showLoading() override { calls.push_back("show"); }
    void hideLoading() override { calls.push_back("hide"); }
    void update(std::string content) override { calls.push_back("content " + content); }
    void clearContent() override { calls.push_back("clear"); }
};

// Differs from its base only by the load state, so any difference in behaviour between the two
// screens comes from that mixin.
class KeepingNewestScreen final : public RecordingRemoteScreen, public brivant::HasLoadState<> {
public:
    using RecordingRemoteScreen::RecordingRemoteScreen;
};

// Keeps each workflow it is asked to present with its did-dismiss callback.
class RecordingPresenter final : public brivant::WorkflowPresentationDelegate {
public:
    struct Presented {
        std::string id;
        bool isDiscardable;
        DismissCallback didDismiss;
    };
    std::vector<Presented> presented;

    void presentWorkflowWithName(const std::string&, bool, bool, DismissCallback, DismissCallback) override {}
    // Keeps only the last callback, the one for a finished dismissal; the one before it is
    // dropped. Nothing is put on screen, so a test ends the workflow by calling didDismiss itself.
    void presentWorkflowWithId(const std::string& id, bool isDiscardable, bool, DismissCallback,
                               DismissCallback didDismiss) override {
        presented.push_back({id, isDiscardable, std::move(didDismiss)});
    }
};

// Builds a URL error whose code is the HTTP status itself, so 401 and 403 can be told apart by
// code.
fnd::Error remoteHttpError(long status) {
    return fnd::URLError::make(status, "status " + std::to_string(status));
}

struct RemoteScreenFixture : vctest::WindowFixture {
    std::shared_ptr<HeldRemoteStep> step = std::make_shared<HeldRemoteStep>();
    std::shared_ptr<RecordingPresenter> presenter = std::make_shared<RecordingPresenter>();

    // Takes the screen out of the window and lets the UI settle while the fixture's members still
    // exist, because the base class is destroyed only after them.
    ~RemoteScreenFixture() override {
        window->setRootViewController(nullptr);
        settle();
    }

    // Puts a new screen on the shared step and makes it the window's root in place of the previous
    // one. Settling first means a later alert is presented from a screen that is already visible.
    template <class Screen> std::shared_ptr<Screen> showScreen() {
        auto screen = std::make_shared<Screen>(step);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        settle();
        return screen;
    }
    // Null both when nothing is presented and when the presented controller is not an alert.
    std::shared_ptr<ui::AlertController> alertOver(ui::ViewController& screen) const {
        return std::dynamic_pointer_cast<ui::AlertController>(screen.presentedViewController());
    }
};

} // namespace

using RemoteContentScreen = RemoteScreenFixture;

TEST_F(RemoteContentScreen, OverlappingLoadsApplyOnlyTheNewestWithALoadStateAndEveryAnswerWithout) {
    struct Case {
        bool keepsNewest;
        bool secondAnswersFirst;
        std::vector<std::string> expected;
    };
    // With a load state the answer to the first load is dropped whether it comes early or late,
    // and "hide" appears once. Without one, each answer hides the indicator and updates, so in the
    // last case the older "first" ends up as the content shown.
    const Case cases[] = {
        {true, false, {"show", "show", "hide", "content second"}},
        {true, true, {"show", "show", "hide", "content second"}},
        {false, false, {"show", "show", "hide", "content first", "hide", "content second"}},
        {false, true, {"show", "show", "hide", "content second", "hide", "content first"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keepsNewest ? "load state" : "plain") +
                     (c.secondAnswersFirst ? ", second answers first" : ", in order"));
        step->loads.clear();
        std::shared_ptr<RecordingRemoteScreen> screen;
        if (c.keepsNewest) {
            screen = showScreen<KeepingNewestScreen>();
        } else {
            screen = showScreen<RecordingRemoteScreen>();
        }
        // Both loads start before either is answered, which is why two "show" entries open each
        // expected sequence.
        screen->loadContent();
        screen->loadContent();
        ASSERT_EQ(step->loads.size(), 2u);
        if (c.secondAnswersFirst) {
            step->loads[1]("second");
            step->loads[0]("first");
        } else {
            step->loads[0]("first");
            step->loads[1]("second");
        }
        EXPECT_EQ(screen->calls, c.expected);
        if (auto stateful = std::dynamic_pointer_cast<KeepingNewestScreen>(screen)) {
            // Once the newest load is answered no state may remain, even when the older answer
            // arrives after it.
            EXPECT_FALSE(stateful->loadState().has_value());
        }
    }
}

TEST_F(RemoteContentScreen, AReleasedScreenIgnoresItsAnswerAndABadURLShowsNothing) {
    auto screen = showScreen<KeepingNewestScreen>();
    screen->loadContent();
    screen->loadContent();
    // The window holds the screen too, so it has to let go before the reset below can release the
    // last reference.
    window->setRootViewController(nullptr);
    settle();
    std::weak_ptr<KeepingNewestScreen> weak = screen;
    screen.reset();
    // Two loads are still unanswered here. The screen being gone shows that their completions do
    // not keep it alive.
    ASSERT_TRUE(weak.expired());
    // Both kinds of answer, a value and an error, are delivered to completions whose screen no
    // longer exists; each must return without touching it.
    step->loads[1]("late");
    step->loads[0](std::unexpected(remoteHttpError(500)));

    for (bool keepsNewest : {true, false}) {
        step->loads.clear();
        std::shared_ptr<RecordingRemoteScreen> shown;
        if (keepsNewest) {
            shown = showScreen<KeepingNewestScreen>();
        } else {
            shown = showScreen<RecordingRemoteScreen>();
        }
        shown->loadContent();
        // A bad URL still ends the loading indicator but raises no alert, with or without a load
        // state.
        step->loads[0](std::unexpected(fnd::URLError::make(fnd::URLError::badURL)));
        settle();
        EXPECT_EQ(shown->calls, (std::vector<std::string>{"show", "hide"}));
        EXPECT_EQ(alertOver(*shown), nullptr);
    }
}

TEST_F(RemoteContentScreen, ErrorsOtherThanSignInShowTheirAlertWithTheHandler) {
    struct Case {
        fnd::Error error;
        const std::string& title;
    };
    // A 403 and a cancelled authentication share the unauthorized title. A 500 and an error from
    // an unrelated domain fall back to the general one.
    const Case cases[] = {
        {remoteHttpError(500), brivant::localizations::alert::errorTitle()},
        {remoteHttpError(403), brivant::localizations::alert::unauthorizedTitle()},
        {fnd::URLError::make(fnd::URLError::userCancelledAuthentication),
         brivant::localizations::alert::unauthorizedTitle()},
        {fnd::Error("Elsewhere", 3), brivant::localizations::alert::errorTitle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.localizedDescription());
        auto screen = showScreen<RecordingRemoteScreen>();
        int handled = 0;
        // The handler belongs to the alert's only button: it has run exactly once after OK is
        // tapped and the alert has settled.
        screen->handleError(c.error, [&] { ++handled; });
        settle();
        auto alert = alertOver(*screen);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.error.localizedDescription());
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_TRUE(alert->simulateTap(brivant::localizations::alert::okTitle()));
        settle();
        EXPECT_EQ(handled, 1);
    }
}

TEST_F(RemoteContentScreen, SignInRequestsOpenTheAuthenticationWorkflowWhoseEndDecidesTheReload) {
    // An HTTP 401 and the URL loading system's own authentication error have to take the same
    // path.
    for (auto error : {remoteHttpError(401), fnd::URLError::make(fnd::URLError::userAuthenticationRequired)}) {
        SCOPED_TRACE(error.localizedDescription());
        step->loads.clear();
        presenter->presented.clear();
        auto screen = showScreen<RecordingRemoteScreen>();
        // Set before the load fails, since the screen needs a presenter at that moment to open the
        // workflow instead of an alert.
        screen->setWorkflowPresentationDelegate(presenter);
        screen->loadContent();
        step->loads[0](std::unexpected(error));
        settle();
        ASSERT_EQ(presenter->presented.size(), 1u);
        EXPECT_EQ(presenter->presented[0].id, "sign-in");
        EXPECT_FALSE(presenter->presented[0].isDiscardable);
        EXPECT_EQ(alertOver(*screen), nullptr);

        // Completed: the content is asked for again at once.
        presenter->presented[0].didDismiss(WorkflowFinishReason::completed());
        // Checked without settling: the second load is requested within the dismissal callback.
        EXPECT_EQ(step->loads.size(), 2u);

        // Discarded: retry asks again, cancel does not.
        step->loads[1](std::unexpected(error));
        // The reload failed with the same sign-in error, so it opened a second workflow, found at
        // index 1.
        presenter->presented[1].didDismiss(WorkflowFinishReason::discarded());
        settle();
        auto retry = alertOver(*screen);
        ASSERT_NE(retry, nullptr);
        EXPECT_EQ(retry->title(), brivant::localizations::alert::errorTitle());
        EXPECT_EQ(retry->message(), error.localizedDescription());
        ASSERT_EQ(retry->actions().size(), 2u);
        EXPECT_TRUE(retry->simulateTap(brivant::localizations::alert::retryTitle()));
        settle();
        EXPECT_EQ(step->loads.size(), 3u);

        step->loads[2](std::unexpected(error));
        // A workflow that failed is treated like a discarded one. The alert it leads to is
        // answered with cancel this time, so the count stays at 3 loads.
        presenter->presented[2].didDismiss(WorkflowFinishReason::failed(fnd::Error("Flow", 1)));
        settle();
        ASSERT_NE(alertOver(*screen), nullptr);
        EXPECT_TRUE(alertOver(*screen)->simulateTap(brivant::localizations::alert::cancelTitle()));
        settle();
        EXPECT_EQ(step->loads.size(), 3u);
    }
}

TEST_F(RemoteContentScreen, WithoutASignInWorkflowOrAPresenterASignInRequestShowsTheErrorAlert) {
    // Each round leaves out one of the two things needed: first the presenter is set but no
    // workflow is named, then the workflow is named but no presenter is set.
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "no presenter" : "no sign-in workflow named");
        step->context.authenticationWorkflowId = named ? std::optional<std::string>("sign-in") : std::nullopt;
        presenter->presented.clear();
        auto screen = showScreen<RecordingRemoteScreen>();
        if (!named) {
            screen->setWorkflowPresentationDelegate(presenter);
        }
        // Called without a handler, unlike the alert test above. The single button is the plain
        // acknowledgement, with no retry offered.
        screen->handleError(remoteHttpError(401));
        settle();
        EXPECT_TRUE(presenter->presented.empty());
        auto alert = alertOver(*screen);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), brivant::localizations::alert::unauthorizedTitle());
        EXPECT_EQ(alert->actions().size(), 1u);
    }
}

TEST_F(RemoteContentScreen, ResyncClearsOnlyWhenTheResolvedURLChangedAndLoadsEveryTime) {
    // One screen and one step serve the whole table, because each case is judged against the URL
    // the previous case left on the step.
    auto screen = showScreen<RecordingRemoteScreen>();
    struct Case {
        const char* name;
        std::optional<std::string> area; // the session's value behind the URL, none when it is absent
        std::optional<std::string> url;  // the step's template
        // Not compared with a return value; it decides below whether "clear" is expected.
        brivant::SyncResult expected;
        std::optional<std::string> stored;
    };
    // The order matters. "north" is new and syncs, its repeat does not, and "south" syncs again.
    // Losing the value turns a stored URL into none, which counts as a change, while staying
    // unresolved does not.
    const Case cases[] = {
        {"no template on a new step", std::nullopt, std::nullopt, brivant::SyncResult::alreadyInSync, std::nullopt},
        {"a first URL", "north", "https://content.test/{filter.area}", brivant::SyncResult::didSync,
         "https://content.test/north"},
        {"the same URL", "north", "https://content.test/{filter.area}", brivant::SyncResult::alreadyInSync,
         "https://content.test/north"},
        {"another value", "south", "https://content.test/{filter.area}", brivant::SyncResult::didSync,
         "https://content.test/south"},
        {"the template stops resolving", std::nullopt, "{filter.area}", brivant::SyncResult::didSync, std::nullopt},
        {"still unresolved", std::nullopt, "{filter.area}", brivant::SyncResult::alreadyInSync, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session per case keeps an earlier area from lingering, so a case without one
        // really has nothing to resolve. It also shows that the comparison rests on the step's
        // stored URL and not on the session object.
        step->stepSession = stepstest::freshSession();
        if (c.area) {
            step->stepSession->appendSessionValues({{"filter", fnd::Any::Map{{"area", *c.area}}}});
        }
        step->url = c.url;
        screen->calls.clear();
        step->loads.clear();
        screen->resyncContent();
        EXPECT_EQ(step->resolvedURL() ? std::optional(step->resolvedURL()->absoluteString()) : std::nullopt, c.stored);
        // Loading is expected in each case, even when the URL is unchanged or missing. A change
        // adds "clear" in front, so that old content is gone before the indicator shows.
        std::vector<std::string> expected{"show"};
        if (c.expected == brivant::SyncResult::didSync) {
            expected.insert(expected.begin(), "clear");
        }
        EXPECT_EQ(screen->calls, expected);
        EXPECT_EQ(step->loads.size(), 1u);
    }
}
