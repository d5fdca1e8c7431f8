// The example host's runner lets the host end only once the app's work on other threads has ended: those threads
// outlive main, and work still running there when the process's statics are destroyed would use them. Its script
// commands tell a script's author what they reached, or why not.

#include "Configuration/Theme.h"
#include "HeadlessRunner.h"
#include "Pollaris/Common/Views/PLQNavigationContainerView.h"
#include "Shell/BVSceneDelegate.h"
#include "dispatch/BackgroundWork.h"
#include "dispatch/MainLoop.h"
#include "dispatch/Queue.h"
#include "foundation/Json.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"
#include "mail/MailComposeViewController.h"
#include "security/InMemoryKeychain.h"
#include "security/ScriptedCredentialStateProvider.h"
#include "support/TempDirectory.h"
#include "support/TemporaryContainer.h"
#include "ui/AppearanceDefaults.h"
#include "ui/Device.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The runner's transcript, thrown away.
struct Transcript {
    std::FILE* file = std::tmpfile();
    ~Transcript() { std::fclose(file); }
};

} // namespace

TEST(HeadlessRunner, EndWaitsForWorkOnOtherThreadsThatNeedsTheMainQueue) {
    Transcript transcript;
    std::atomic<bool> finished{false};
    {
        example::HeadlessRunner runner(example::RunOptions{}, transcript.file);
        // Only the runner's wait runs the main queue, so the work can end only while the runner waits for it.
        dispatch::Queue::global().async([&finished] {
            dispatch::Queue::main().sync([] {});
            finished = true;
        });
        EXPECT_EQ(runner.end(), std::nullopt);
        EXPECT_TRUE(finished);
    }
    EXPECT_EQ(dispatch::backgroundWorkCount(), 0u);
}

TEST(HeadlessRunner, EndNamesTheWorkStillRunningAfterTheIdleLimit) {
    Transcript transcript;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    dispatch::Queue::global().async([released] { released.wait(); });
    {
        example::RunOptions options;
        options.idleLimit = std::chrono::seconds(0);
        example::HeadlessRunner runner(options, transcript.file);
        auto busy = runner.end();
        ASSERT_TRUE(busy.has_value());
        EXPECT_NE(busy->find("on background queues"), std::string::npos) << *busy;
        release.set_value();
    }
    EXPECT_TRUE(dispatch::runMainUntil([] { return dispatch::backgroundWorkCount() == 0; }, std::chrono::seconds(30)));
}

namespace {

// The runner driving an app of its own definition, read from a file in a fresh container, in English on GMT.
class ScriptedRunTest : public ::testing::Test {
protected:
    // A host that loads the one definition file.
    class FileSceneDelegate : public brivant::BVSceneDelegate {
    public:
        std::string path;
        std::vector<brivant::AppConfigurationContext> preferredConfigurations(const ui::OpenURLContexts&) override {
            return {{brivant::AppConfigurationContext::File{path, std::nullopt, std::nullopt, std::nullopt}}};
        }
    };

    testsupport::TemporaryContainer container;
    testsupport::TempDirectory files;
    Transcript transcript;
    std::shared_ptr<brivant::Theme> previousTheme = brivant::Theme::current();
    // The runner gives the device an outbox in the container, which goes with the test.
    std::optional<mail::MailOutbox> previousOutbox = mail::MailComposeViewController::outbox();
    std::shared_ptr<FileSceneDelegate> delegate = std::make_shared<FileSceneDelegate>();
    std::unique_ptr<example::HeadlessRunner> runner;

    ScriptedRunTest() {
        sec::Keychain::setShared(std::make_shared<sec::InMemoryKeychain>());
        sec::CredentialStateProvider::setShared(std::make_shared<sec::ScriptedCredentialStateProvider>());
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    }
    ~ScriptedRunTest() override {
        if (runner) {
            EXPECT_EQ(runner->end(), std::nullopt);
        }
        delegate.reset();
        brivant::Theme::setCurrent(previousTheme);
        mail::MailComposeViewController::setOutbox(previousOutbox);
        ui::AppearanceDefaults::removeAll();
        fnd::TimeZone::setSystemOverride(std::nullopt);
        fnd::Locale::setCurrent(std::nullopt);
        sec::Keychain::setShared(nullptr);
        sec::CredentialStateProvider::setShared(nullptr);
        // A run at a tablet's size makes the device a tablet for the suites that follow in this process.
        ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::phone);
    }

    // A list app whose one workflow holds these steps, started with the script's first command still to come.
    void start(const fnd::Json& steps, example::RunOptions options = {}) {
        fnd::Json definition{
            {"id", 31},
            {"name", "Quay"},
            {"navigationStyle", "list"},
            {"servers", fnd::Json::array()},
            {"workflows", {{{"id", 1}, {"identifier", "survey"}, {"name", "Survey"}, {"steps", steps}}}}};
        delegate->path = (files.path() / "app.json").string();
        std::ofstream(delegate->path) << definition.dump();
        runner = std::make_unique<example::HeadlessRunner>(options, transcript.file);
        ASSERT_EQ(runner->start(delegate), std::nullopt);
    }
    std::optional<std::string> run(const std::vector<std::string>& script) {
        auto failure = runner->runScript(script);
        return failure ? std::optional<std::string>(failure->message) : std::nullopt;
    }

    // The texts of the selected rows of every wheel the window shows, left to right.
    std::vector<std::string> pickedTitles() const {
        std::vector<std::string> titles;
        std::function<void(const std::shared_ptr<ui::View>&)> visit = [&](const std::shared_ptr<ui::View>& view) {
            if (auto wheel = std::dynamic_pointer_cast<ui::PickerView>(view)) {
                for (int component = 0; component < wheel->numberOfComponents(); ++component) {
                    auto row = wheel->viewForRow(wheel->selectedRowInComponent(component), component);
                    auto label = std::dynamic_pointer_cast<ui::Label>(row);
                    titles.push_back(label ? label->text().value_or("") : "");
                }
            }
            for (const auto& subview : view->subviews()) {
                visit(subview);
            }
        };
        visit(delegate->window());
        return titles;
    }
};

// Every view of the tree, depth first.
void collect(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::View>>& views) {
    views.push_back(view);
    for (const auto& subview : view->subviews()) {
        collect(subview, views);
    }
}

fnd::Json question(const std::string& identifier, const fnd::Json& format) {
    return {{"type", "question"},  {"identifier", identifier}, {"uuid", "u-" + identifier},
            {"title", identifier}, {"text", "When?"},          {"answerFormat", format}};
}

const fnd::Json june{{"_class", "PLQDateAnswerFormat"}, {"style", "date"}, {"defaultDate", "2024-06-01T00:00:00+0000"}};
const fnd::Json nineAM{{"_class", "PLQTimeOfDayAnswerFormat"}, {"defaultComponents", "09:05"}};

} // namespace

// `pick` reaches every wheel a screen shows: a question's date, time and value wheels, and a form field's date wheel
// in the keyboard's place. A value out of a date wheel's sight is turned to, whichever way it lies; a text no
// wheel can show fails the line and leaves the wheel as it was.
TEST_F(ScriptedRunTest, PickReachesEveryWheelTheScreenShows) {
    const fnd::Json twoOrFour{{"_class", "PLQValuePickerAnswerFormat"},
                              {"textChoices",
                               {{{"_class", "PLQTextChoice"}, {"text", "Two"}, {"value", 2}},
                                {{"_class", "PLQTextChoice"}, {"text", "Four"}, {"value", 4}}}}};
    const fnd::Json form{
        {"type", "form"},
        {"identifier", "details"},
        {"uuid", "u-details"},
        {"formItems",
         {{{"_class", "PLQFormItem"}, {"identifier", "on"}, {"text", "Surveyed on"}, {"answerFormat", june}},
          {{"_class", "PLQFormItem"}, {"identifier", "at"}, {"text", "Tide turns at"}, {"answerFormat", nineAM}}}}};
    start({question("arrival", june), question("tide", nineAM), question("crew", twoOrFour), form});

    ASSERT_EQ(run({"tap \"Survey\"", "pick \"March\"", "pick \"2011\"", "pick \"28\""}), std::nullopt);
    EXPECT_EQ(pickedTitles(), (std::vector<std::string>{"March", "28", "2011"}));
    EXPECT_EQ(run({"pick \"Smarch\""}), "no wheel shows \"Smarch\"");
    EXPECT_EQ(pickedTitles(), (std::vector<std::string>{"March", "28", "2011"})) << "put back";

    ASSERT_EQ(run({"tap \"Next\"", "pick \"15\"", "pick \"3\"", "pick \"PM\""}), std::nullopt);
    EXPECT_EQ(pickedTitles(), (std::vector<std::string>{"3", "15", "PM"}));

    ASSERT_EQ(run({"tap \"Next\"", "pick \"Four\""}), std::nullopt);
    EXPECT_EQ(pickedTitles(), (std::vector<std::string>{"Four"}));

    // The form's wheels are not in the window: the fields show what was picked.
    ASSERT_EQ(run({"tap \"Next\"", "tap \"Surveyed on\"", "pick \"December\"", "tap \"Tide turns at\"", "pick \"10\"",
                   "expect \"12/1/2024\"", "expect \"10:05\""}),
              std::nullopt);
}

// A disabled button is named as disabled, not as covered, and what the screen shows lists each text once.
TEST_F(ScriptedRunTest, ADisabledButtonIsNamedAndShownTextsAreListedOnce) {
    start({{{"type", "question"},
            {"identifier", "depth"},
            {"uuid", "u-depth"},
            {"title", "Depth"},
            {"text", "How deep?"},
            {"answerFormat", {{"_class", "PLQNumericAnswerFormat"}, {"style", "decimal"}}}},
           {{"type", "completion"}, {"identifier", "done"}, {"uuid", "u-done"}, {"text", "Thank you"}}});
    EXPECT_EQ(run({"tap \"Survey\"", "tap \"Next\""}), "\"Next\" is disabled");
    auto texts = runner->visibleTexts();
    for (const auto* text : {"Depth", "Next", "Cancel"}) {
        EXPECT_EQ(std::ranges::count(texts, text), 1) << text;
    }
}

// A question whose body items fill the screen keeps its field above Next and Skip: `type` scrolls it into sight and
// the tap reaches it, at every window size. A long form's last field likewise.
TEST_F(ScriptedRunTest, TypeReachesTheLastFieldOfALongQuestionOrFormAboveTheFooter) {
    // At 320x568 these push the answer field below the first screen, where a footer that did not follow the content
    // would stand over it.
    fnd::Json bodyItems = fnd::Json::array();
    for (const auto* text :
         {"Look at the mooring lines first.", "Then the fenders, from the bow to the stern, one by one.",
          "Check the gangway and its safety net.", "Note any damage to the quay wall or the bollards."}) {
        bodyItems.push_back({{"_class", "PLQBodyItem"}, {"text", text}, {"bodyItemStyle", 1}});
    }
    bodyItems.push_back({{"_class", "PLQBodyItem"},
                         {"text", "Write what you found in a sentence or two."},
                         {"detailText", "Short notes are fine."},
                         {"bodyItemStyle", 0}});
    const fnd::Json text{{"_class", "PLQTextAnswerFormat"}, {"multipleLines", false}};
    fnd::Json note = question("note", text);
    note["title"] = "Berth note";
    note["text"] = "What did you see at the berth?";
    note["optional"] = true;
    note["bodyItems"] = bodyItems;
    fnd::Json items = fnd::Json::array();
    for (const auto* label : {"Vessel", "Skipper", "Berth", "Cargo", "Crew", "Flag", "Agent", "Remarks"}) {
        items.push_back({{"_class", "PLQFormItem"}, {"identifier", label}, {"text", label}, {"answerFormat", text}});
    }
    const fnd::Json form{
        {"type", "form"}, {"identifier", "log"}, {"uuid", "u-log"}, {"optional", true}, {"formItems", items}};

    // The field showing the text and the footer of its page (the nearest around it), as they lie in the window.
    const auto fieldAndFooter = [this](const std::string& shown) {
        std::vector<std::shared_ptr<ui::View>> views;
        collect(delegate->window(), views);
        std::optional<ui::Rect> field, footer;
        auto found = std::ranges::find_if(views, [&](const auto& view) {
            auto input = std::dynamic_pointer_cast<ui::TextField>(view);
            return input && input->text() == shown;
        });
        if (found == views.end()) {
            return std::pair(field, footer);
        }
        field = (*found)->convertTo((*found)->bounds(), nullptr);
        for (auto around = (*found)->superview(); around && !footer; around = around->superview()) {
            std::vector<std::shared_ptr<ui::View>> page;
            collect(around, page);
            for (const auto& view : page) {
                if (std::dynamic_pointer_cast<pollaris::PLQNavigationContainerView>(view)) {
                    footer = view->convertTo(view->bounds(), nullptr);
                }
            }
        }
        return std::pair(field, footer);
    };
    const ui::Size sizes[] = {{320, 568}, {390, 844}, {600, 960}, {1366, 1024}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        example::RunOptions options;
        options.width = size.width;
        options.height = size.height;
        start({note, form, {{"type", "completion"}, {"identifier", "done"}, {"uuid", "u-done"}, {"text", "Thanks"}}},
              options);
        ASSERT_EQ(run({"tap \"Survey\"", "type \"Lines chafed\""}), std::nullopt);
        auto [field, footer] = fieldAndFooter("Lines chafed");
        ASSERT_TRUE(field && footer) << "the typed text reached the question's field";
        EXPECT_LE(field->maxY(), footer->minY());
        EXPECT_GE(field->minY(), 0);

        ASSERT_EQ(run({"tap \"Next\"", "tap \"Remarks\"", "type \"Fenders worn\""}), std::nullopt);
        std::tie(field, footer) = fieldAndFooter("Fenders worn");
        ASSERT_TRUE(field && footer) << "the typed text reached the form's last field";
        EXPECT_LE(field->maxY(), footer->minY());
        ASSERT_EQ(run({"tap \"Next\"", "expect \"Thanks\""}), std::nullopt);
        EXPECT_EQ(runner->end(), std::nullopt);
        runner.reset();
    }
}

// `choose` puts a finger in the middle of a row, so a picture without a title, which no text names, is tapped as a
// user taps it: its full-screen picture opens (named picture-viewer) and `back` closes it. `scroll` moves the page,
// touching nothing, until the row of a text shows whole clear of the window's foot.
TEST_F(ScriptedRunTest, ChooseTouchesARowsPictureAndScrollShowsARowWhole) {
    fnd::Json items = fnd::Json::array();
    for (int notice = 1; notice <= 8; ++notice) {
        items.push_back({{"type", "text"},
                         {"label", "Notice " + std::to_string(notice)},
                         {"text", "The north quay is closed for repairs until further notice."}});
    }
    items.push_back(
        {{"type", "image"}, {"previewURL", "/quay.png"}, {"imageStyle", "fullWidth"}, {"fullScreenImageOnTap", true}});
    items.push_back({{"type", "button"}, {"label", "Last row"}, {"onSuccess", "none"}});
    const fnd::Json display{
        {"type", "display"}, {"identifier", "guide"}, {"uuid", "u-guide"}, {"title", "Guide"}, {"items", items}};
    example::RunOptions options;
    options.width = 320;
    options.height = 568;
    start(fnd::Json::array({display}), options);
    auto transcriptText = [this] {
        std::fflush(transcript.file);
        std::rewind(transcript.file);
        std::string text;
        for (int c; (c = std::fgetc(transcript.file)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    };

    ASSERT_EQ(run({"tap \"Survey\"", "choose 9"}), std::nullopt) << transcriptText();
    EXPECT_NE(transcriptText().find(": picture-viewer \"\"\n"), std::string::npos) << transcriptText();
    ASSERT_EQ(run({"back"}), std::nullopt);
    const auto afterBack = transcriptText();
    EXPECT_NE(afterBack.find(": guide \"\"\n", afterBack.find("picture-viewer")), std::string::npos)
        << "back leaves the picture for the display: " << afterBack;

    ASSERT_EQ(run({"scroll \"Last row\""}), std::nullopt);
    std::vector<std::shared_ptr<ui::View>> views;
    collect(delegate->window(), views);
    auto last = std::ranges::find_if(views, [](const auto& view) {
        auto label = std::dynamic_pointer_cast<ui::Label>(view);
        return label && label->text() == "Last row";
    });
    ASSERT_NE(last, views.end());
    std::shared_ptr<ui::View> row = *last;
    while (row && !std::dynamic_pointer_cast<ui::TableViewCell>(row)) {
        row = row->superview();
    }
    ASSERT_TRUE(row);
    std::shared_ptr<ui::View> around = row;
    while (around && !std::dynamic_pointer_cast<ui::TableView>(around)) {
        around = around->superview();
    }
    auto table = std::dynamic_pointer_cast<ui::TableView>(around);
    ASSERT_TRUE(table);
    const ui::Rect shown = row->convertTo(row->bounds(), nullptr);
    const ui::Rect visible = table->convertTo(table->bounds(), nullptr);
    EXPECT_GT(table->contentOffset().y, 0) << "the page moved";
    EXPECT_GE(shown.minY(), visible.minY() + table->adjustedContentInset().top - 0.5);
    EXPECT_LE(shown.maxY(), visible.maxY() - table->adjustedContentInset().bottom + 0.5) << "the row shows whole";
    EXPECT_EQ(run({"scroll \"Nowhere\""}), "nothing titled \"Nowhere\"");
}
