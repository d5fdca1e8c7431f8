#include "Steps/Shared/BVInstructionStepViewController.h"

#include "ui/Font.h"

#include <utility>

namespace brivant {

BVInstructionStepViewController::BVInstructionStepViewController(std::shared_ptr<InstructionStep> instructionStep)
    : Subclass(std::move(instructionStep)) {}

void BVInstructionStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    auto step = std::dynamic_pointer_cast<InstructionStep>(bvStep());
    std::string body = bvStep()->text().value_or("");
    if (auto session = step ? step->session() : nullptr) {
        body = session->resolveValue(body);
    }
    configureWithTitle(bvStep()->title().value_or(""), body, std::nullopt);
}

void BVInstructionStepViewController::configureWithTitle(
    const std::string& title, const std::string& body,
    std::optional<NavigationFooterView::Config> navigationFooterConfig) {
    // Loading the view first lets the step's own texts go in before these replace them.
    view();
    setNavigationFooterConfig(std::move(navigationFooterConfig));
    configureLabels(title, body);
    configureContentStackView();
}

void BVInstructionStepViewController::configureWithTitle(const std::string& title, const std::string& body,
                                                         const std::string& buttonTitle,
                                                         std::function<void()> buttonAction) {
    configureWithTitle(
        title, body,
        NavigationFooterView::Config{ButtonConfig{true, ButtonStyle::primary, buttonTitle, std::move(buttonAction)},
                                     std::nullopt, false});
}

void BVInstructionStepViewController::configureLabels(const std::string& title, const std::string& body) {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<ui::Label>();
        bodyLabel_ = std::make_shared<ui::Label>();
    }
    const auto& color =
        bvStep()->theme() ? bvStep()->theme()->primaryTextColor() : Theme::current()->primaryTextColor();
    for (const auto& [label, text] : {std::pair{titleLabel_, title}, std::pair{bodyLabel_, body}}) {
        label->setNumberOfLines(0);
        label->setText(text);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setTextColor(color);
    }
    titleLabel_->setFont(ui::Font::boldSystemFont(34));
    bodyLabel_->setFont(ui::Font::systemFont(17));
}

void BVInstructionStepViewController::configureContentStackView() {
    auto labels = ui::StackView::create({titleLabel_, bodyLabel_});
    labels->setAxis(ui::LayoutAxis::vertical);
    labels->setAlignment(ui::StackView::Alignment::fill);
    labels->setSpacing(8);
    labels->setLayoutMarginsRelativeArrangement(true);
    labels->setDirectionalLayoutMargins({0, 16, 0, 16});
    labels->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (contentStackView_) {
        contentStackView_->removeFromSuperview();
    }
    contentStackView_ = labels;
    contentView()->addSubview(contentStackView_);
    const auto& content = contentView();
    std::vector<std::shared_ptr<ui::LayoutConstraint>> constraints{
        contentStackView_->topAnchor().constraintEqualTo(content->topAnchor(), 16),
        contentStackView_->leadingAnchor().constraintEqualTo(content->leadingAnchor()),
        contentStackView_->trailingAnchor().constraintEqualTo(content->trailingAnchor()),
        contentStackView_->bottomAnchor().constraintLessThanOrEqualTo(content->bottomAnchor()),
    };
    ui::LayoutConstraint::deactivate(constraints_);
    constraints_ = std::move(constraints);
    ui::LayoutConstraint::activate(constraints_);
}

} // namespace brivant
