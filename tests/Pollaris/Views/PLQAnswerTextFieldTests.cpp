/*
 * Exercises the single-line answer fields inside a test window: a field with a unit suffix and a
 * managed placeholder, a passcode field made of bullets, the keyboard bar and font of the plain
 * answer field, and a view that wraps a field. Tests set the field up, change its state by typing,
 * tapping or moving focus, and then read back text, frames and colours. What a unit field shows
 * depends on its text, its focus and the hide setting together, so the first test walks through a
 * table of combinations.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Views/PLQAnswerTextField.h"
#include "Pollaris/Common/Views/PLQColors.h"
#include "Pollaris/Common/Views/PLQUnitTextField.h"
#include "ViewsTestSupport.h"
#include "foundation/Exception.h"
#include "foundation/StringFormat.h"
#include "ui/Button.h"
#include "ui/StackView.h"
#include "ui/TextMeasurement.h"
#include "ui/Toolbar.h"
#include "ui/TypingSimulation.h"

#include <gtest/gtest.h>

using namespace pollaris;

namespace {

struct UnitFieldFixture {
    // The field sits at (10, 10) inside the window, so field and window coordinates differ by that
    // offset; the touch test has to convert between them.
    std::shared_ptr<uitest::TestWindow> window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 100));
    std::shared_ptr<PLQUnitTextField> field = PLQUnitTextField::create({10, 10, 300, 40});

    UnitFieldFixture() {
        field->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
        window->addSubview(field);
    }
    // Gives nullopt both when there is no label and when the label has no text, so the two cases
    // compare alike.
    std::optional<std::string> suffix() const {
        return field->suffixLabel() ? field->suffixLabel()->text() : std::nullopt;
    }
};

TEST(AnswerTextFields, UnitAndPlaceholderWhileIdleAndEditing) {
    // The first five values are the input, the last two the expected outcome. A nullopt
    // placeholder means the field shows none, which is not the same as an empty string.
    struct Row {
        std::string placeholder, unit;
        bool hideUnit;
        std::string typed;
        bool editing;
        std::optional<std::string> shownPlaceholder, suffix;
    };
    using N = std::nullopt_t;
    const N none = std::nullopt;
    // With a unit set, the suffix shows once there is text or focus; hiding the unit matters only
    // while the field is idle and empty. Focus removes the placeholder, except when there is no
    // unit to show instead. If the owner gave no placeholder, an idle empty field uses the unit
    // for it: "" with "kg" shows "kg" and no suffix, or nothing at all when the unit is hidden.
    const std::vector<Row> rows{
        {"Weight", "kg", false, "", false, "Weight", " kg"},
        {"Weight", "kg", true, "", false, "Weight", none},
        {"Weight", "kg", true, "", true, none, " kg"},
        {"Weight", "kg", false, "", true, none, " kg"},
        {"Weight", "kg", true, "7", false, "Weight", " kg"},
        {"Weight", "", false, "", true, "Weight", none},
        {"", "kg", false, "", false, "kg", none},
        {"", "kg", true, "", false, none, none},
        {"", "kg", true, "", true, none, " kg"},
        {"", "kg", false, "12", true, none, " kg"},
        {"", "kg", true, "12", false, none, " kg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "placeholder \"" << row.placeholder << "\" unit \"" << row.unit << "\" hide " << row.hideUnit
                     << " typed \"" << row.typed << "\" editing " << row.editing);
        UnitFieldFixture f;
        f.field->setHideUnitWhenAnswerEmpty(row.hideUnit);
        f.field->setUnit(row.unit);
        f.field->setPlaceholder(row.placeholder);
        // Switched on last, so that turning management on must itself pick up the unit,
        // placeholder and hide setting already stored.
        f.field->setManageUnitAndPlaceholder(true);
        if (!row.typed.empty()) {
            ASSERT_TRUE(ui::typeText(*f.field, row.typed));
        }
        if (row.editing) {
            ASSERT_TRUE(f.field->becomeFirstResponder());
        } else {
            // Typing may have left the field in editing, so the idle rows give up focus
            // explicitly.
            f.field->resignFirstResponder();
        }
        EXPECT_EQ(f.field->placeholder(), row.shownPlaceholder);
        EXPECT_EQ(f.suffix(), row.suffix);
        EXPECT_EQ(f.field->managedPlaceholder(), row.placeholder) << "the owner's placeholder is kept";
        if (f.suffix()) {
            EXPECT_EQ(f.field->suffixLabel()->superview(), f.field);
            EXPECT_EQ(f.field->suffixLabel()->textColor(), ui::Color::placeholderText());
        }
    }
}

TEST(AnswerTextFields, ManagementOffRestoresTheOwnersPlaceholderAndRemovesTheSuffix) {
    UnitFieldFixture f;
    f.field->setUnit("cm");
    f.field->setPlaceholder("Height");
    f.field->setManageUnitAndPlaceholder(true);
    ASSERT_TRUE(f.field->becomeFirstResponder());
    // The empty field is being edited, so "Height" has made way for the suffix; switching
    // management off has to bring it back.
    ASSERT_FALSE(f.field->placeholder());
    // Held separately, because the field lets go of its label below and the test still needs to
    // see that it left the view tree.
    auto label = f.field->suffixLabel();
    ASSERT_TRUE(label);

    f.field->setManageUnitAndPlaceholder(false);
    EXPECT_EQ(f.field->placeholder(), "Height");
    EXPECT_FALSE(f.field->suffixLabel());
    EXPECT_FALSE(label->superview());

    f.field->setManageUnitAndPlaceholder(true);
    EXPECT_EQ(f.suffix(), " cm") << "drawn again after a round trip";
}

TEST(AnswerTextFields, TheSuffixFollowsTheTextUpToTheRightEdgeAndTakesAtMostHalfTheField) {
    UnitFieldFixture f;
    f.field->setUnit("kg");
    f.field->setManageUnitAndPlaceholder(true);
    f.field->setText("42");
    f.field->layoutIfNeeded();
    auto label = f.field->suffixLabel();
    ASSERT_TRUE(label);
    // The suffix is a space followed by the unit, so " kg" is measured, in the label's own font.
    double suffixWidth = ui::measureText(" kg", label->font()).size.width;
    EXPECT_DOUBLE_EQ(f.field->suffixWidth(), suffixWidth);

    // The qualified call skips the override and gives the base class's rectangle, the yardstick
    // for how much room the suffix takes.
    ui::Rect plain = f.field->ui::TextField::textRect(f.field->bounds());
    ui::Rect text = f.field->textRect(f.field->bounds());
    EXPECT_DOUBLE_EQ(text.width(), plain.width() - (suffixWidth + 6));
    // Both rectangles have to agree, or the text would jump when editing starts.
    EXPECT_EQ(f.field->editingRect(f.field->bounds()), text);
    double typedWidth = ui::measureText("42", f.field->font()).size.width;
    // The suffix begins 2 points after the typed text, not at the edge of the text area.
    EXPECT_DOUBLE_EQ(label->frame().minX(), text.minX() + typedWidth + 2);
    EXPECT_EQ(label->frame().height(), f.field->bounds().height());

    // Sixty digits are wider than the field, so following the text would carry the label out of
    // view; it stops at the text area's right end instead.
    f.field->setText(std::string(60, '9'));
    f.field->layoutIfNeeded();
    text = f.field->textRect(f.field->bounds());
    EXPECT_DOUBLE_EQ(label->frame().minX(), text.maxX()) << "pushed to the right edge, no further";
    EXPECT_LE(label->frame().maxX(), f.field->bounds().width());

    f.field->setUnit(std::string(80, 'm'));
    f.field->layoutIfNeeded();
    // The field is 300 wide, so even a unit of 80 letters is cut to 150 and leaves room for the
    // answer.
    EXPECT_DOUBLE_EQ(f.field->suffixWidth(), f.field->bounds().width() / 2);
    EXPECT_DOUBLE_EQ(f.field->suffixLabel()->frame().width(), 150);
}

TEST(AnswerTextFields, WithoutSelectionOnlyTheClearButtonTakesTouches) {
    UnitFieldFixture f;
    auto behind = ui::Button::create();
    behind->setFrame(f.field->frame());
    // Index 0 puts the button beneath the field with the same frame, so a touch the field declines
    // lands on it and is counted.
    f.window->insertSubview(behind, 0);
    int behindTaps = 0;
    behind->addAction(ui::Action("tapped", [&] { ++behindTaps; }), ui::ControlEvents::touchUpInside);

    f.field->setText("12");
    ASSERT_TRUE(f.field->becomeFirstResponder());
    ASSERT_TRUE(f.field->isClearButtonShown());
    ui::Rect clear = f.field->clearButtonRect(f.field->bounds());
    // The clear button's rectangle is in field coordinates while taps are given in window
    // coordinates, hence the conversion.
    ui::Point onClear = f.field->convertTo(ui::Point{clear.midX(), clear.midY()}, f.window);

    // In field coordinates this point is (10, 20): inside the field, near its left end and away
    // from the clear button.
    EXPECT_EQ(ui::simulateTap(*f.window, {20, 30}), behind) << "passes through to the view behind";
    EXPECT_EQ(behindTaps, 1);
    // The flag tells about the latest touch: false here, true after the clear button is hit, and
    // false again once a touch lands elsewhere in the field.
    EXPECT_FALSE(f.field->hitClearButton());
    EXPECT_EQ(f.field->caretRect(f.field->endOfDocument()), ui::Rect()) << "no caret";

    EXPECT_EQ(ui::simulateTap(*f.window, onClear), f.field);
    EXPECT_TRUE(f.field->hitClearButton());
    EXPECT_EQ(f.field->text(), "");
    EXPECT_EQ(behindTaps, 1);

    f.field->setAllowsSelection(true);
    f.field->setText("12");
    EXPECT_EQ(f.window->hitTest({20, 30}), f.field);
    EXPECT_FALSE(f.field->hitClearButton());
    EXPECT_GT(f.field->caretRect(f.field->endOfDocument()).height(), 0);
}

TEST(AnswerTextFields, PasscodeShowsFilledAndEmptyBulletsKernedButTheLast) {
    auto field = PLQPasscodeTextField::create();
    // This setter and the next are expected to have no effect: a passcode field keeps its
    // selection off and its number pad.
    field->setAllowsSelection(true);
    field->setKeyboardType(ui::KeyboardType::default_);
    EXPECT_FALSE(field->allowsSelection());
    EXPECT_EQ(field->keyboardType(), ui::KeyboardType::numberPad);
    EXPECT_EQ(field->textAlignment(), ui::TextAlignment::center);
    EXPECT_EQ(field->font().pointSize(), 35);

    field->setNumberOfDigits(4);
    // Setting the digit count alone draws that many empty bullets, none of them filled.
    EXPECT_EQ(field->text(), "\u25CB\u25CB\u25CB\u25CB");
    field->updateTextWithNumberOfFilledBullets(1);
    EXPECT_EQ(field->text(), "\u25CF\u25CB\u25CB\u25CB");
    auto shown = field->attributedText();
    // Attributes are looked up by byte offset, and a bullet takes three bytes in UTF-8, so the
    // four bullets start at 0, 3, 6 and 9.
    const std::size_t bullet = std::string("\u25CF").size();
    for (std::size_t i = 0; i < 4; ++i) {
        auto kern = shown.attributesAt(i * bullet).kern;
        // Kerning adds space after a character; on the last bullet it would push the centred row
        // to one side.
        if (i < 3) {
            EXPECT_EQ(kern, 20.0) << i;
        } else {
            EXPECT_FALSE(kern) << "the last bullet";
        }
    }
    EXPECT_EQ(field->accessibilityLabel(), PLQLocalizedString("PASSCODE_TEXTFIELD_ACCESSIBILITY_LABEL"));
    // The format receives the filled count first and the total second, here 1 of 4.
    EXPECT_EQ(field->accessibilityValue(),
              fnd::formatString(PLQLocalizedString("PASSCODE_TEXTFIELD_ACCESSIBILTIY_VALUE"), {"1", "4"}));
    EXPECT_EQ(field->accessibilityTraits(), ui::AccessibilityTraits::none);

    // Caught by hand so that both the name and the reason can be checked; reaching the line after
    // the call counts as a failure.
    try {
        field->updateTextWithNumberOfFilledBullets(5);
        ADD_FAILURE() << "five filled bullets of four digits";
    } catch (const fnd::Exception& e) {
        EXPECT_EQ(e.name(), fnd::ExceptionName::invalidArgument);
        EXPECT_EQ(e.reason(), "The number of filled bullets cannot exceed the number of pin digits.");
    }
    // The count has to be checked before anything is redrawn, so a rejected call leaves one filled
    // bullet of four.
    EXPECT_EQ(field->text(), "\u25CF\u25CB\u25CB\u25CB") << "unchanged";

    // Zero digits is accepted and leaves an empty text instead of throwing.
    field->setNumberOfDigits(0);
    EXPECT_EQ(field->text(), "");
}

TEST(AnswerTextFields, DoneOnTheKeyboardBarResignsAndTheFontFollowsTheTextSize) {
    // The text size category belongs to the shared application and outlives this test. Being
    // declared first, this object is destroyed last, after the field and window.
    viewstest::ContentSizeRestorer restorer;
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 100));
    auto field = PLQAnswerTextField::create({0, 0, 200, 40});
    window->addSubview(field);
    auto bar = std::dynamic_pointer_cast<ui::Toolbar>(field->inputAccessoryView());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->barTintColor(), PLQColor("PLQBackgroundColorKey"));
    // Fatal on a wrong count, since the items are indexed right after.
    ASSERT_EQ(bar->items().size(), 2u);
    EXPECT_TRUE(bar->items()[0]->isSpace());
    EXPECT_EQ(bar->items()[1]->systemItem(), ui::BarButtonItem::SystemItem::done);
    EXPECT_EQ(bar->frame().height(), ui::Toolbar::height);

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(bar->items()[1]->press());
    EXPECT_FALSE(field->isFirstResponder());

    // The expected size is the current subheadline size plus 2. The same expression after the
    // category change gives a new value, as the preferred size depends on the category.
    EXPECT_EQ(field->font(),
              ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2));
    ui::Application::shared()->sendContentSizeCategoryChange(ui::ContentSizeCategory::extraExtraLarge);
    EXPECT_EQ(field->font(),
              ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::subheadline).pointSize() + 2));
    // Without this comparison against the large category, the check above would also pass if the
    // change had altered nothing.
    EXPECT_GT(field->font().pointSize(),
              ui::preferredPointSize(ui::TextStyle::subheadline, ui::ContentSizeCategory::large) + 2);
}

TEST(AnswerTextFields, TextFieldViewHoldsItsFieldEdgeToEdgeAndEstimatesItsWidth) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 100));
    auto view = PLQTextFieldView::create();
    // Otherwise the mask would add constraints of its own that compete with the ones below. No
    // height is constrained, so the view has to supply it.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(view);
    ui::LayoutConstraint::activate({view->leadingAnchor().constraintEqualTo(window->leadingAnchor()),
                                    view->trailingAnchor().constraintEqualTo(window->trailingAnchor()),
                                    view->topAnchor().constraintEqualTo(window->topAnchor())});
    window->layoutIfNeeded();
    auto field = view->textField();
    EXPECT_EQ(field->frame(), view->bounds());
    EXPECT_EQ(field->frame().width(), 320);
    EXPECT_EQ(field->clearButtonMode(), ui::TextFieldViewMode::whileEditing);
    view->setHideUnitWhenAnswerEmpty(true);
    EXPECT_TRUE(field->hideUnitWhenAnswerEmpty());

    field->setPlaceholder("Your weight");
    field->setText("7");
    field->setUnit("kg");
    // The estimate takes the longer of placeholder and text, then two spaces and the unit. "Your
    // weight" beats "7" here; the long number below beats the placeholder.
    EXPECT_DOUBLE_EQ(view->estimatedWidth(), ui::measureText("Your weight  kg", field->font()).size.width);
    field->setText("7000000000000000000");
    EXPECT_DOUBLE_EQ(view->estimatedWidth(), ui::measureText("7000000000000000000  kg", field->font()).size.width);
}

TEST(AnswerTextFields, AUnitFieldRendersAsTheReferenceIdleAndEditing) {
    auto window = std::make_shared<uitest::TestWindow>(ui::Rect(0, 0, 320, 90));
    window->setBackgroundColor(ui::Color::systemBackground());
    auto idle = PLQUnitTextField::create({10, 5, 300, 36});
    idle->setBorderStyle(ui::TextFieldBorderStyle::roundedRect);
    idle->setUnit("kg");
    idle->setPlaceholder("Weight");
    idle->setManageUnitAndPlaceholder(true);
    auto editing = PLQUnitTextField::create({10, 48, 300, 36});
    editing->setBorderStyle(ui::TextFieldBorderStyle::roundedRect);
    editing->setClearButtonMode(ui::TextFieldViewMode::whileEditing);
    editing->setUnit("kg");
    editing->setPlaceholder("Weight");
    editing->setManageUnitAndPlaceholder(true);
    window->addSubview(idle);
    window->addSubview(editing);
    // Typed only after both fields are in the window, so the picture shows one idle field with its
    // placeholder and one with text being edited.
    ASSERT_TRUE(ui::typeText(*editing, "72.5"));
    viewstest::expectMatchesLightAndDarkReferences(*window, "unit-field");
}

} // namespace
