/*
 * Checks default property values that are registered per class and looked up by instances. A value
 * set on the instance comes first, then the default of the nearest class going up the hierarchy,
 * then the fallback given to the property. Two small button classes, one derived from the other,
 * supply the hierarchy. The tests look at the property itself and at the title colour the button
 * really uses, because a new default must also be pushed to living instances.
 */
#include "ui/AppearanceDefaults.h"
#include "ui/Button.h"

#include <gtest/gtest.h>

using namespace ui;

namespace {

// A button whose title colour follows the class-wide default until it is given its own.
class BorderedButton : public fnd::Subclass<BorderedButton, Button> {
public:
    static void describe(fnd::ClassBuilder<BorderedButton>& builder) { builder.name("TestBorderedButton"); }

    using Button::setTitleColor;
    using Button::titleColor;
    // This getter and the setter below would hide the inherited overloads that take a control
    // state, so the using declarations bring those back.
    Color titleColor() const { return titleColor_.value(); }
    void setTitleColor(Color color) {
        // Storing the colour marks it as this instance's own, which is what shields it from later
        // class defaults. Applying it then updates the button.
        titleColor_.set(color);
        apply(color);
    }
    // The qualified call picks the inherited setter for one state. It does not store an own value,
    // so a default applied this way can still be replaced by a later one.
    void apply(const Color& color) { Button::setTitleColor(color, ControlState::normal); }

private:
    // Takes the owner, the key used in the registry, the fallback, and the function that is run
    // when a default reaches this instance.
    AppearanceProperty<Color> titleColor_{*this, "titleColor", Color::systemBlue(),
                                          [this](const Color& color) { apply(color); }};
};

class ContinueButton : public fnd::Subclass<ContinueButton, BorderedButton> {
public:
    static void describe(fnd::ClassBuilder<ContinueButton>& builder) { builder.name("TestContinueButton"); }
};

// The registry is shared by the whole process, so it is emptied after each test, including one
// that stopped early.
struct AppearanceDefaultsTest : ::testing::Test {
    ~AppearanceDefaultsTest() override { AppearanceDefaults::removeAll(); }
};

TEST_F(AppearanceDefaultsTest, ADefaultReachesAnExistingInstanceButNotOneThatSetItsOwnValue) {
    auto plain = std::make_shared<BorderedButton>();
    auto own = std::make_shared<BorderedButton>();
    own->setTitleColor(Color::systemGreen());
    EXPECT_EQ(plain->titleColor(), Color::systemBlue()); // the fallback

    AppearanceDefaults::set(BorderedButton::staticClass(), "titleColor", Color::systemRed());
    EXPECT_EQ(plain->titleColor(), Color::systemRed());
    EXPECT_EQ(plain->titleColor(ControlState::normal), Color::systemRed()); // pushed to the existing instance
    EXPECT_EQ(own->titleColor(), Color::systemGreen());
    EXPECT_EQ(own->titleColor(ControlState::normal), Color::systemGreen());

    auto later = std::make_shared<BorderedButton>();
    EXPECT_EQ(later->titleColor(), Color::systemRed());
}

TEST_F(AppearanceDefaultsTest, TheNearestClassWithADefaultWins) {
    auto bordered = std::make_shared<BorderedButton>();
    auto continueButton = std::make_shared<ContinueButton>();
    AppearanceDefaults::set(BorderedButton::staticClass(), "titleColor", Color::systemRed());
    EXPECT_EQ(continueButton->titleColor(), Color::systemRed()); // from the superclass

    AppearanceDefaults::set(ContinueButton::staticClass(), "titleColor", Color::systemOrange());
    EXPECT_EQ(continueButton->titleColor(), Color::systemOrange());
    EXPECT_EQ(continueButton->titleColor(ControlState::normal), Color::systemOrange());
    EXPECT_EQ(bordered->titleColor(), Color::systemRed());

    // With the nearer default gone the lookup goes up one class and finds red again, not the blue
    // fallback.
    AppearanceDefaults::remove(ContinueButton::staticClass(), "titleColor");
    EXPECT_EQ(continueButton->titleColor(), Color::systemRed());
}

TEST_F(AppearanceDefaultsTest, TheRegistryAnswersWhetherAClassItselfHasADefault) {
    EXPECT_FALSE(AppearanceDefaults::has(BorderedButton::staticClass(), "titleColor"));
    AppearanceDefaults::set(BorderedButton::staticClass(), "titleColor", Color::systemRed());
    EXPECT_TRUE(AppearanceDefaults::has(BorderedButton::staticClass(), "titleColor"));
    // The subclass would inherit this default in a lookup, but the question here is only about the
    // class itself.
    EXPECT_FALSE(AppearanceDefaults::has(ContinueButton::staticClass(), "titleColor"));
    EXPECT_FALSE(AppearanceDefaults::has(BorderedButton::staticClass(), "backgroundColor"));
    // A value of another type is no default for this one.
    EXPECT_EQ(AppearanceDefaults::value<double>(BorderedButton::staticClass(), "titleColor"), std::nullopt);
}

TEST_F(AppearanceDefaultsTest, AnInstanceThatIsGoneIsNotTold) {
    auto button = std::make_shared<BorderedButton>();
    // This drops the only reference, so the button is destroyed before the default is announced.
    button.reset();
    AppearanceDefaults::set(BorderedButton::staticClass(), "titleColor", Color::systemRed()); // no dangling call
    EXPECT_TRUE(AppearanceDefaults::has(BorderedButton::staticClass(), "titleColor"));
}

} // namespace
