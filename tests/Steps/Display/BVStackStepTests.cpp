/*
 * Covers the stack step at three levels: turning an item into a StackStepItemRepresentation,
 * building a step from its definition, and registering, choosing and filling table cells. Items
 * arrive by two routes, decoded by JSONDecoder or read through BVStackStep, and the routes differ
 * in whether a button keeps its confirmation. In the cell tests registerTableCells comes first,
 * then a cell is dequeued by the row's identifier and configured.
 */
#include "Components/BVAudioTableViewCell.h"
#include "Components/BVSubtitleTableViewCell.h"
#include "Configuration/Localizations.h"
#include "Steps/Display/BVStackStep.h"
#include "Steps/Display/BVStackStepViewController.h"
#include "Steps/Display/BVStackTextTableViewCell.h"
#include "Steps/Display/StackStepItemRepresentation.h"
#include "Steps/StepsTestSupport.h"
#include "foundation/Locale.h"
#include "foundation/TimeZone.h"

#include <gtest/gtest.h>

#include <string>

using brivant::BVStackStep;
using brivant::StackStepItem;
using brivant::StackStepItemButtonAction;
using brivant::StackStepItemRepresentation;
using Representation = StackStepItemRepresentation;

namespace {

// A decoding failure is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value. The plain text item stands in so that the calling test can carry on.
StackStepItem serverItem(const std::string& json) {
    auto item = fnd::JSONDecoder().decode<StackStepItem>(fnd::dataFromString(json));
    EXPECT_TRUE(item) << json;
    return item ? std::move(*item)
                : *fnd::JSONDecoder().decode<StackStepItem>(fnd::dataFromString(R"({"type":"text"})"));
}

// en_US in UTC while it lives.
struct PinnedLocale {
    PinnedLocale() {
        fnd::Locale::setCurrent(fnd::Locale("en_US"));
        fnd::TimeZone::setSystemOverride(fnd::TimeZone::gmt());
    }
    // The overrides are global, so they are undone in the destructor, which also runs when an
    // ASSERT leaves the test early.
    ~PinnedLocale() {
        fnd::Locale::setCurrent(std::nullopt);
        fnd::TimeZone::setSystemOverride(std::nullopt);
    }
};

// The items text is spliced in right after the uuid, so it must be empty or begin with a comma.
std::shared_ptr<BVStackStep> buildDisplay(const std::string& items,
                                          std::shared_ptr<brivant::Session> session = stepstest::freshSession()) {
    return stepstest::buildCoreStep<BVStackStep>(
        brivant::CoreStepType::stack, R"({"type": "display", "identifier": "page", "uuid": "u")" + items + "}",
        stepstest::servicesWith({}), session);
}

} // namespace

TEST(StackRepresentation, ButtonsTakeTheFirstActionThatAppliesWithDefaults) {
    using A = StackStepItemButtonAction;
    using brivant::SuccessAction;
    struct Case {
        std::string json;
        A action;
    };
    // The cases run in order of precedence: modalWorkflow, then url with method, then
    // appleSystemURL, then a plain tap. The first entry has all of them and yields the modal
    // workflow. The method is matched regardless of case, as "put" shows, and a confirmation title
    // without a message gets an empty one.
    const Case cases[] = {
        {R"({"type": "button", "modalWorkflow": "help", "url": "u", "method": "PUT", "appleSystemURL": "tel:1",
             "onSuccess": "forward"})",
         {A::ModalWorkflow{"help", SuccessAction::forward}}},
        {R"({"type": "button", "url": "items/1", "method": "put", "confirmTitle": "Sure?", "appleSystemURL": "tel:1"})",
         {A::Remote{brivant::RemoteAction{brivant::HTTPMethod::PUT, "items/1", std::nullopt},
                    brivant::ConfirmationAlert{"Sure?", ""}}}},
        {R"({"type": "button", "url": "items/1", "method": "DELETE", "onSuccess": "reload"})",
         {A::Remote{brivant::RemoteAction{brivant::HTTPMethod::DELETE, "items/1", SuccessAction::reload},
                    std::nullopt}}},
        // A method without a URL is no remote action.
        {R"({"type": "button", "method": "PUT", "appleSystemURL": "tel:1"})", {A::SystemAction{"tel:1"}}},
        {R"({"type": "button", "onSuccess": "backward"})", {A::SimpleTap{SuccessAction::backward}}},
        {R"({"type": "button"})", {A::SimpleTap{std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto shown = representation(serverItem(c.json));
        // The pointer leads into shown, so the representation has to be kept in a local variable.
        auto* button = std::get_if<Representation::Button>(&shown.value);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->action, c.action);
    }
    auto plain = std::get<Representation::Button>(representation(serverItem(R"({"type": "button"})")).value);
    EXPECT_EQ(plain.label, "NO_TITLE");
    EXPECT_EQ(plain.style, brivant::ButtonStyle::primary);

    // The definition's reader drops the confirmation.
    auto services = stepstest::servicesWith({});
    auto fromDefinition = BVStackStep::makeItem(
        fnd::Json::parse(R"({"type": "button", "url": "u", "method": "PUT", "confirmTitle": "Sure?"})"), *services);
    ASSERT_TRUE(fromDefinition);
    EXPECT_EQ(std::get<Representation::Button>(representation(*fromDefinition).value).action,
              (A{A::Remote{brivant::RemoteAction{brivant::HTTPMethod::PUT, "u", std::nullopt}, std::nullopt}}));
}

TEST(StackRepresentation, DateTimesFollowTheirDateTypeAndEveryKindHasItsReuseIdentifier) {
    PinnedLocale pinned;
    // 11:30 at +02:00 is 09:30 in UTC, hence 9:30 in the pinned zone, with a narrow no-break space
    // before AM. A missing dateType, or a date without a time, gives no text rather than an error.
    const std::pair<std::string, std::optional<std::string>> dates[] = {
        {R"({"type": "dateTime", "label": "When", "text": "2021-06-01T09:30:00Z", "dateType": "date"})", "Jun 1, 2021"},
        {R"({"type": "dateTime", "text": "2021-06-01T11:30:00+02:00", "dateType": "time"})", "9:30\u202fAM"},
        {R"({"type": "dateTime", "text": "2021-06-01T09:30:00Z"})", std::nullopt},
        {R"({"type": "dateTime", "text": "2021-06-01", "dateType": "date"})", std::nullopt},
    };
    for (const auto& [json, text] : dates) {
        SCOPED_TRACE(json);
        auto shown = std::get<Representation::DateTime>(representation(serverItem(json)).value);
        EXPECT_EQ(shown.dateTimeText, text);
    }

    const std::pair<std::string, std::string> kinds[] = {
        {"text", "textReuseIdentifier"},   {"image", "imageReuseIdentifier"},   {"video", "videoReuseIdentifier"},
        {"audio", "audioReuseIdentifier"}, {"button", "buttonReuseIdentifier"}, {"dateTime", "dateTimeReuseIdentifier"},
    };
    std::string items = R"(, "items": [)";
    for (const auto& [type, identifier] : kinds) {
        // The binding refers to the array element itself, so comparing addresses detects the first
        // entry, which takes no comma before it.
        items += std::string(&type == &kinds[0].first ? "" : ", ") + R"({"type": ")" + type + R"("})";
    }
    auto step = buildDisplay(items + "]");
    ASSERT_NE(step, nullptr);
    auto table = ui::TableView::create(ui::Rect(0, 0, 390, 800), ui::TableViewStyle::plain);
    step->registerTableCells(*table);
    // Rows follow the order of kinds, and the 6 must change along with that list.
    for (long row = 0; row < 6; ++row) {
        const auto& [type, identifier] = kinds[row];
        SCOPED_TRACE(type);
        auto path = ui::IndexPath::forRow(row, 0);
        EXPECT_EQ(step->reuseIdentifierForTableRow(path), identifier);
        // Each identifier is registered, and a date-time row gets the subtitle cell its configuration fills.
        auto cell = table->dequeueReusableCell(identifier, path);
        ASSERT_NE(cell, nullptr);
        step->configureTableCell(*cell, path, *table);
        if (type == "dateTime") {
            auto* subtitle = dynamic_cast<brivant::BVSubtitleTableViewCell*>(cell.get());
            ASSERT_NE(subtitle, nullptr);
            // The item has no text, yet configuring the cell still sets its view data.
            EXPECT_TRUE(subtitle->viewData().has_value());
        }
    }
}

TEST(StackStepBuilder, ItemsThatAreNotAllObjectsGiveNoRowsAndANullFails) {
    // One entry that is not an object empties the whole list: the valid text item before the 3 is
    // dropped as well.
    for (const char* items : {"", R"(, "items": [])", R"(, "items": {"type": "text"})",
                              R"(, "items": [{"type": "text", "text": "a"}, 3])"}) {
        SCOPED_TRACE(items);
        auto step = buildDisplay(items);
        ASSERT_NE(step, nullptr);
        EXPECT_TRUE(step->items().empty());
    }
    auto step = buildDisplay(R"(, "items": [{"type": "text", "text": "a"}, {"type": "image"}])");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->items().size(), 2u);

    brivant::testing::FakeImageLoadingService images;
    auto session = stepstest::freshSession();
    // Unlike the 3 above, a null entry is an error, and so is a button with POST. StepData::parse
    // still accepts both; the failure comes from build, which wraps the cause in invalidStepData.
    for (const auto& [items, cause] :
         {std::pair<std::string, std::string>{R"([{"type": "text"}, null])",
                                              brivant::localizations::stackStep::nullStackStepItemError()},
          {R"([{"type": "button", "method": "POST"}])", "POST actions are not supported"}}) {
        auto data = brivant::StepData::parse(
            fnd::Json::parse(R"({"type": "display", "identifier": "page", "uuid": "u", "items": )" + items + "}"),
            images, session);
        ASSERT_TRUE(data);
        auto built = BVStackStep::build(
            brivant::StepInfo{*data, brivant::StepContext{"App", "Visit", brivant::Theme::current(), std::nullopt},
                              session},
            stepstest::servicesWith({}));
        ASSERT_FALSE(built) << items;
        EXPECT_EQ(built.error().localizedDescription(), brivant::ParseError::invalidStepData(cause).description());
    }
}

TEST(StackStepCells, TextBodiesResolveTheSessionButLabelsDoNotAndAudioRowsSizeByTheirPreview) {
    auto session = stepstest::freshSession();
    // The value is nested, so {visitor.name} is looked up as name inside visitor.
    session->appendSessionValues({{"visitor", fnd::Any::Map{{"name", std::string("Ada")}}}});
    auto step = buildDisplay(R"(, "items": [
        {"type": "text", "label": "For {visitor.name}", "text": "Hello {visitor.name}"},
        {"type": "audio", "url": "a.m4a"},
        {"type": "audio", "url": "a.m4a", "previewURL": "p.png"}])",
                             session);
    ASSERT_NE(step, nullptr);
    auto table = ui::TableView::create(ui::Rect(0, 0, 320, 800), ui::TableViewStyle::plain);
    step->registerTableCells(*table);
    // Takes a row through the same steps as a table would: ask the step for the identifier,
    // dequeue, configure.
    auto configured = [&](long row) {
        auto path = ui::IndexPath::forRow(row, 0);
        auto cell = table->dequeueReusableCell(step->reuseIdentifierForTableRow(path), path);
        step->configureTableCell(*cell, path, *table);
        return cell;
    };
    auto text = std::dynamic_pointer_cast<brivant::BVStackTextTableViewCell>(configured(0));
    ASSERT_NE(text, nullptr);
    // The label keeps its placeholder as written, while the body below has it replaced.
    EXPECT_EQ(text->titleLabel()->text(), "For {visitor.name}");
    EXPECT_EQ(text->subtitleLabel()->text(), "Hello Ada");

    auto bare = std::dynamic_pointer_cast<brivant::BVAudioTableViewCell>(configured(1));
    ASSERT_NE(bare, nullptr);
    EXPECT_DOUBLE_EQ(bare->fittingHeight(320), brivant::BVAudioTableViewCell::heightWithoutImage);
    auto withPreview = std::dynamic_pointer_cast<brivant::BVAudioTableViewCell>(configured(2));
    ASSERT_NE(withPreview, nullptr);
    // The preview takes 9/16 of the width, so 320 gives 180, and with 8 above and below the row is
    // 196 high.
    EXPECT_DOUBLE_EQ(withPreview->fittingHeight(320), 8 + 320 * 0.5625 + 8);
}
