/*
 * Builds a spinner, two labels and a button in a stack, and switches them between loading, message
 * and error states. create runs build once to lay out the views and wire the button; after that
 * configure alone changes what is shown. configureForError turns an error into a configure call.
 * The button's target stays the same throughout: a tap goes to buttonTapped, which runs whichever
 * action was stored last.
 */
#include "Components/StateView.h"

#include "Components/ErrorAlertComponents.h"
#include "Configuration/Localizations.h"
#include "ui/Font.h"

#include <utility>

namespace brivant {

std::shared_ptr<StateView> StateView::create(const ui::Rect& frame) {
    auto view = std::make_shared<StateView>(frame);
    // Separate from the constructor because build uses shared_from_this, which needs an owning
    // shared_ptr.
    view->build();
    return view;
}

StateView::StateView(const ui::Rect& frame)
    : Subclass(frame),
      activityIndicator_(std::make_shared<ui::ActivityIndicatorView>(ui::ActivityIndicatorView::Style::large)),
      titleLabel_(std::make_shared<ui::Label>()), subtitleLabel_(std::make_shared<ui::Label>()),
      actionButton_(CustomButton::create(ButtonStyle::primary, Theme::current())) {}

void StateView::build() {
    setBackgroundColor(Theme::current()->primaryBackgroundColor());
    // The starting state is loading: spinner running, labels and button hidden, as configure(true,
    // ...) without texts or button would leave them.
    activityIndicator_->startAnimating();

    for (const auto& label : {titleLabel_, subtitleLabel_}) {
        label->setNumberOfLines(0);
        label->setTextAlignment(ui::TextAlignment::center);
        label->setHidden(true);
    }
    applyFonts();

    std::weak_ptr<StateView> weak = std::static_pointer_cast<StateView>(shared_from_this());
    // The view is the target of its own button, so the closure captures it weakly rather than
    // adding an owning reference to itself.
    actionButton_->addTarget(shared_from_this(),
                             ui::Action("buttonTapped",
                                        [weak] {
                                            if (auto view = weak.lock()) {
                                                view->buttonTapped();
                                            }
                                        }),
                             ui::ControlEvents::touchUpInside);
    actionButton_->setHidden(true);

    auto contentStack = ui::StackView::create({activityIndicator_, titleLabel_, subtitleLabel_, actionButton_});
    contentStack->setAxis(ui::LayoutAxis::vertical);
    contentStack->setAlignment(ui::StackView::Alignment::center);
    contentStack->setSpacing(10);
    // Sets the button 20 below the subtitle, where the other gaps are 10.
    contentStack->setCustomSpacing(20, subtitleLabel_);

    auto outerStack = ui::StackView::create({contentStack});
    outerStack->setAxis(ui::LayoutAxis::horizontal);
    outerStack->setAlignment(ui::StackView::Alignment::center);
    contentStack->setTranslatesAutoresizingMaskIntoConstraints(false);
    outerStack->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(outerStack);

    const auto& safeArea = safeAreaLayoutGuide();
    auto trailing = outerStack->trailingAnchor().constraintEqualTo(safeArea->trailingAnchor(), -20);
    // Just below required, so this edge gives way when there is no room: the button's minimum of
    // 280 plus 20 on either side needs 320, and in anything narrower the trailing margin is broken
    // instead of a required constraint.
    trailing->setPriority(999);
    // Pulls the content's centre line towards two thirds of the safe area's centre coordinate.
    auto raised = ui::LayoutConstraint::create(outerStack, ui::LayoutAttribute::centerY, ui::LayoutRelation::equal,
                                               safeArea, ui::LayoutAttribute::centerY, 0.66, 0);
    // Low priority, so this is a preference that yields to stronger constraints. With the safe
    // area's centre at 400 the target is 0.66 * 400 = 264.
    raised->setPriority(250);
    // The top and bottom inequalities let the outer stack reach beyond the safe area but not end
    // inside it; the content is then centred within that stack by its alignment.
    ui::LayoutConstraint::activate({
        actionButton_->widthAnchor().constraintGreaterThanOrEqualToConstant(280),
        actionButton_->heightAnchor().constraintEqualToConstant(44),
        outerStack->leadingAnchor().constraintEqualTo(safeArea->leadingAnchor(), 20),
        trailing,
        outerStack->topAnchor().constraintLessThanOrEqualTo(safeArea->topAnchor()),
        outerStack->bottomAnchor().constraintGreaterThanOrEqualTo(safeArea->bottomAnchor()),
        raised,
    });
}

// Fonts are resolved for the traits at the time of the call, so this must run again whenever the
// traits change.
void StateView::applyFonts() {
    titleLabel_->setFont(ui::Font::preferredFont(ui::TextStyle::title2, traitCollection()));
    subtitleLabel_->setFont(ui::Font::preferredFont(ui::TextStyle::body, traitCollection()));
}

void StateView::configure(bool isLoading, std::optional<std::string> title, std::optional<std::string> subtitle,
                          std::optional<ButtonConfig> buttonConfig, std::shared_ptr<Theme> theme) {
    if (!theme) {
        theme = Theme::current();
    }
    // Acts only on a change, so configuring a loading view as loading again does not restart the
    // running spinner.
    if (isLoading != activityIndicator_->isAnimating()) {
        if (isLoading) {
            activityIndicator_->startAnimating();
        } else {
            activityIndicator_->stopAnimating();
        }
    }
    auto show = [&theme](ui::Label& label, std::optional<std::string> text) {
        // Must be decided before the text is moved from on the next line; afterwards its content
        // is no longer reliable.
        label.setHidden(!text || text->empty());
        label.setText(std::move(text));
        label.setTextColor(theme->primaryTextColor());
    };
    show(*titleLabel_, std::move(title));
    show(*subtitleLabel_, std::move(subtitle));

    // Styled even when the button is about to be hidden, so that it follows the theme in use.
    actionButton_->configureWithStyle(buttonConfig ? buttonConfig->style : ButtonStyle::primary, theme);
    if (buttonConfig) {
        actionButton_->setTitle(buttonConfig->title, ui::ControlState::normal);
        actionButton_->setHidden(false);
        // Replaces the previous action, so a later tap cannot run one that belonged to an earlier
        // state.
        buttonAction_ = std::move(buttonConfig->action);
    } else {
        actionButton_->setTitle(std::nullopt, ui::ControlState::normal);
        actionButton_->setHidden(true);
        buttonAction_ = nullptr;
    }
}

void StateView::configureForError(const fnd::Error& error, std::shared_ptr<Theme> theme,
                                  std::function<void()> okAction) {
    auto [title, message] = alertComponents(error);
    std::optional<ButtonConfig> button;
    // Without an action the button stays absent, and configure then hides the button and drops any
    // action left from before.
    if (okAction) {
        button = ButtonConfig{localizations::alert::okTitle(), ButtonStyle::primary, std::move(okAction)};
    }
    // Passing false stops the spinner, so an error can directly follow a loading state.
    configure(false, std::move(title), std::move(message), std::move(button), std::move(theme));
}

void StateView::buttonTapped() {
    // Empty when no button was configured, or when one was configured without an action; the tap
    // then does nothing.
    if (buttonAction_) {
        // A copy: the action may reconfigure this view and release the stored one.
        auto action = buttonAction_;
        action();
    }
}

void StateView::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    applyFonts();
}

} // namespace brivant
