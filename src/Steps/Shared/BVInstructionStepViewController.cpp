/*
 * Builds the instruction screen in one fixed pass: picture, labels, content stack, loading
 * overlay, constraints, then fonts. The overloads that take buttons only assemble a footer
 * configuration for the three-argument configureWithTitle, which runs that pass; viewDidLoad
 * starts one with the step's own texts. Later passes reuse the image view, labels and overlay but
 * make the stacks and scroll view anew. A loaded picture goes through updateImage and then
 * activateContentConstraints, because the first only prepares the height constraint that the
 * second activates.
 */
#include "Steps/Shared/BVInstructionStepViewController.h"

#include "Network/ImageLoadingService.h"
#include "Workflow/StepServices.h"
#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/LayoutGuide.h"
#include "ui/ScrollView.h"
#include "ui/SymbolConfiguration.h"

#include <utility>

namespace brivant {

BVInstructionStepViewController::BVInstructionStepViewController(std::shared_ptr<InstructionStep> instructionStep)
    : Subclass(std::move(instructionStep)) {}

std::shared_ptr<Theme> BVInstructionStepViewController::screenTheme() const {
    auto theme = bvStep() ? bvStep()->theme() : nullptr;
    return theme ? theme : Theme::current();
}

void BVInstructionStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    auto step = std::dynamic_pointer_cast<InstructionStep>(bvStep());
    std::string body = bvStep()->text().value_or("");
    // Without a session there is nothing to resolve against, so the text shows as written in the
    // step, placeholders included.
    if (auto session = step ? step->session() : nullptr) {
        body = session->resolveValue(body);
    }
    configureWithTitle(bvStep()->title().value_or(""), body, std::nullopt);
}

void BVInstructionStepViewController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    Subclass::traitCollectionDidChange(previous);
    updateFonts();
}

void BVInstructionStepViewController::configureWithTitle(
    const std::string& title, const std::string& body,
    std::optional<NavigationFooterView::Config> navigationFooterConfig) {
    // Loading the view configures the screen from its step first; a configuration made before that (the unsupported
    // step's) then replaces it whole, its footer included.
    view();
    setNavigationFooterConfig(std::move(navigationFooterConfig));
    auto step = std::dynamic_pointer_cast<InstructionStep>(bvStep());
    // The order matters from here on: the stack takes in the image view and labels, and the
    // constraints need the stack's scroll view and the overlay already under the content view.
    configureImageView(step ? step->imageURL() : std::nullopt, step ? step->image() : nullptr);
    configureLabels(title, body);
    configureContentStackView();
    configureLoadingView();
    activateContentConstraints();
    updateFonts();
}

void BVInstructionStepViewController::configureWithTitle(const std::string& title, const std::string& body,
                                                         const std::string& buttonTitle,
                                                         std::function<void()> buttonAction) {
    configureWithTitle(title, body, ButtonConfig{true, ButtonStyle::primary, buttonTitle, std::move(buttonAction)},
                       std::nullopt, false);
}

void BVInstructionStepViewController::configureWithTitle(const std::string& title, const std::string& body,
                                                         ButtonConfig primaryConfig,
                                                         std::optional<ButtonConfig> secondaryConfig,
                                                         bool hasBlurredBackground) {
    configureWithTitle(
        title, body,
        NavigationFooterView::Config{std::move(primaryConfig), std::move(secondaryConfig), hasBlurredBackground});
}

// A ready picture wins over an address. With neither, or with no loading service, updateImage gets
// the picture as it is, and a null one hides the image view.
void BVInstructionStepViewController::configureImageView(const std::optional<std::string>& imageURL,
                                                         std::shared_ptr<ui::Image> image) {
    if (!imageView_) {
        imageView_ = ui::ImageView::create();
    }
    imageView_->setBackgroundColor(screenTheme()->imagePlaceholderBackgroundColor());
    imageView_->setClipsToBounds(true);
    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);

    auto step = std::dynamic_pointer_cast<InstructionStep>(bvStep());
    // A loader can be found only with an address, no ready picture and an InstructionStep, so past
    // the check below both imageURL and step can be dereferenced.
    auto services = imageURL && !image && step ? step->services() : nullptr;
    auto loader = services ? services->imageLoadingService() : nullptr;
    if (!loader) {
        imageLoad_.reset();
        updateImage(std::move(image), false);
        return;
    }
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Releasing the handle cancels the earlier load before the next one starts, so a late answer
    // cannot replace the newer picture. The callback holds the screen weakly because the screen
    // owns the handle, and a strong reference could keep both alive.
    imageLoad_.reset();
    imageLoad_ = loader->asyncLoad(*imageURL, step->session(), [weak](std::shared_ptr<ui::Image> loaded) {
        if (auto screen = std::static_pointer_cast<BVInstructionStepViewController>(weak.lock())) {
            screen->updateImage(std::move(loaded), false);
            // updateImage has just made a new height constraint, but the old one, perhaps sized
            // for the placeholder, stays active until the set is swapped. After a null picture
            // this also collapses the space the placeholder took.
            screen->activateContentConstraints();
            screen->imageLoad_.reset();
        }
    });
    // On a later pass the picture already showing stays until the new one arrives; the placeholder
    // is for an empty view only.
    if (!imageView_->image()) {
        updateImage(nullptr, true);
    }
}

// A picture is shown even when isLoading is true; no picture and no load clears and hides the
// view.
void BVInstructionStepViewController::updateImage(std::shared_ptr<ui::Image> image, bool isLoading) {
    if (image || !isLoading) {
        imageView_->setImage(std::move(image));
        imageView_->setContentMode(ui::ContentMode::scaleAspectFill);
    } else {
        imageView_->setImage(
            ui::Image::systemNamed("photo", ui::SymbolConfiguration::withTextStyle(ui::TextStyle::largeTitle)));
        imageView_->setContentMode(ui::ContentMode::center);
        imageView_->setBackgroundColor(screenTheme()->imagePlaceholderBackgroundColor());
    }
    // Asked of the view, since image may have been moved from above. In a root view 800 points
    // high a shown picture gets 0.3 * 800 = 240 points, a hidden one 0.
    bool shows = imageView_->image() != nullptr;
    imageViewHeightConstraint_ =
        imageView_->heightAnchor().constraintEqualTo(view()->heightAnchor(), shows ? imageHeightFraction : 0.0, 0);
    imageView_->setHidden(!shows);
}

void BVInstructionStepViewController::configureLabels(const std::string& title, const std::string& body) {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<StepTitleLabel>();
        bodyLabel_ = std::make_shared<StepBodyLabel>();
    }
    const auto& color = screenTheme()->primaryTextColor();
    titleLabel_->setText(title);
    bodyLabel_->setText(body);
    for (ui::Label* label : {static_cast<ui::Label*>(titleLabel_.get()), static_cast<ui::Label*>(bodyLabel_.get())}) {
        label->setNumberOfLines(0);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextColor(color);
    }
}

// The kept picture and labels move from the old stacks into the new ones. The 16-point side
// margins sit on the labels' stack alone, so the picture reaches the edges.
void BVInstructionStepViewController::configureContentStackView() {
    auto labels = ui::StackView::create({titleLabel_, bodyLabel_});
    labels->setAxis(ui::LayoutAxis::vertical);
    labels->setAlignment(ui::StackView::Alignment::fill);
    labels->setSpacing(8);
    // A stack view ignores its layout margins unless this is on.
    labels->setLayoutMarginsRelativeArrangement(true);
    labels->setDirectionalLayoutMargins({0, 16, 0, 16});
    auto row = ui::StackView::create({labels});
    row->setAxis(ui::LayoutAxis::horizontal);
    row->setAlignment(ui::StackView::Alignment::top);
    auto content = ui::StackView::create({imageView_, row});
    content->setAxis(ui::LayoutAxis::vertical);
    content->setAlignment(ui::StackView::Alignment::fill);
    content->setSpacing(16);
    for (const auto& stack : {labels, row, content}) {
        stack->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    // The old stack normally sits in the scroll view of an earlier pass, which must go with it.
    // The comparison keeps the content view itself from being removed if the stack was placed
    // directly in it.
    if (contentStackView_) {
        if (auto scroll = contentStackView_->superview(); scroll && scroll.get() != contentView().get()) {
            scroll->removeFromSuperview();
        }
        contentStackView_->removeFromSuperview();
    }
    contentStackView_ = content;
    // A long text scrolls under its picture rather than being cut to what is left of the screen.
    auto scroll = ui::ScrollView::create(ui::Rect());
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    scroll->addSubview(contentStackView_);
    contentView()->addSubview(scroll);
}

void BVInstructionStepViewController::configureLoadingView() {
    if (!loadingView_) {
        loadingView_ = StateView::create(ui::Rect());
    }
    loadingView_->configure(true, std::nullopt, std::nullopt, std::nullopt, screenTheme());
    loadingView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    loadingView_->setBackgroundColor(ui::Color::clear());
    // Added after the scroll view so that it lies above it; on a later pass, adding it again
    // brings it back to the front.
    contentView()->addSubview(loadingView_);
    hideLoading();
}

// Needs configureContentStackView and configureLoadingView to have run: the stack's superview must
// be the scroll view, and the overlay must be under the content view.
void BVInstructionStepViewController::activateContentConstraints() {
    const auto& content = contentView();
    std::vector<ui::LayoutConstraintPtr> constraints;
    if (imageViewHeightConstraint_) {
        constraints.push_back(imageViewHeightConstraint_);
    }
    auto scroll = std::dynamic_pointer_cast<ui::ScrollView>(contentStackView_->superview());
    const auto& page = scroll->contentLayoutGuide();
    // Pinning the stack to the content guide gives the scroll view its scrollable size, and the
    // width tied to the frame guide makes the labels wrap, so scrolling is vertical only.
    constraints.insert(
        constraints.end(),
        {
            // At least one line's height; a title of several lines takes what it needs.
            titleLabel_->heightAnchor().constraintGreaterThanOrEqualToConstant(titleHeight),
            scroll->topAnchor().constraintEqualTo(content->topAnchor()),
            scroll->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
            scroll->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
            scroll->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
            contentStackView_->topAnchor().constraintEqualTo(page->topAnchor()),
            contentStackView_->leadingAnchor().constraintEqualTo(page->leadingAnchor()),
            contentStackView_->trailingAnchor().constraintEqualTo(page->trailingAnchor()),
            contentStackView_->bottomAnchor().constraintEqualTo(page->bottomAnchor()),
            contentStackView_->widthAnchor().constraintEqualTo(scroll->frameLayoutGuide()->widthAnchor()),
            loadingView_->topAnchor().constraintEqualTo(content->topAnchor()),
            loadingView_->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
            loadingView_->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
            loadingView_->bottomAnchor().constraintEqualTo(content->bottomAnchor()),
        });
    // The old set goes first: an active zero height and a new 0.3 height for the picture would
    // conflict.
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = std::move(constraints);
    ui::LayoutConstraint::activate(constraints_);
}

void BVInstructionStepViewController::updateFonts() {
    // The screen's own traits: the process-wide ones may not have changed yet when a trait change arrives.
    const auto traits = traitCollection();
    auto title = ui::FontDescriptor::preferred(ui::TextStyle::largeTitle, traits);
    auto bold = title.symbolicTraits();
    bold.bold = true;
    // Size 0 keeps the point size of the descriptor, which already follows the user's text size.
    titleLabel_->setFont(ui::Font::fromDescriptor(title.withSymbolicTraits(bold), 0));
    bodyLabel_->setFont(ui::Font::systemFont(ui::FontDescriptor::preferred(ui::TextStyle::body, traits).pointSize()));
    titleLabel_->invalidateIntrinsicContentSize();
    bodyLabel_->invalidateIntrinsicContentSize();
}

void BVInstructionStepViewController::setFooterButtonsEnabled(bool enabled) {
    auto footer = navigationFooterView();
    auto config = footer->config();
    config.primaryButton.isEnabled = enabled;
    if (config.secondaryButton) {
        config.secondaryButton->isEnabled = enabled;
    }
    footer->setConfig(std::move(config));
}

void BVInstructionStepViewController::showLoading() {
    setFooterButtonsEnabled(false);
    if (loadingView_) {
        loadingView_->setHidden(false);
    }
}

// Enables the footer's buttons without regard to their state before showLoading. The overlay check
// covers a call made before configureLoadingView has created it.
void BVInstructionStepViewController::hideLoading() {
    setFooterButtonsEnabled(true);
    if (loadingView_) {
        loadingView_->setHidden(true);
    }
}

} // namespace brivant
