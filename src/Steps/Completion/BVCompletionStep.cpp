/*
 * Turns a step's JSON into a completion screen showing either the step's own picture or an
 * animated badge. build reads the content into a BVCompletionStep, which in turn makes its view
 * controller. The controller decides in viewDidLoad whether a badge is needed. From then on the
 * appearance callbacks drive it: its starting point is set before the screen shows, and it is
 * drawn to the end once the screen has appeared.
 */
#include "Steps/Completion/BVCompletionStep.h"

#include "Steps/Instructions/BVInstructionStep.h"
#include "foundation/Json.h"
#include "foundation/RawValueTable.h"

#include <utility>

namespace brivant {

namespace {
// Serves both directions of the conversion, so a name is written and read from the same row; a new
// icon type needs a row here.
constexpr auto iconTypeRawValues = fnd::rawValueTable<IconType>({
    {IconType::success, "success"},
    {IconType::failure, "failure"},
});
} // namespace

std::string_view rawValue(IconType type) {
    return iconTypeRawValues.rawValue(type);
}

std::optional<IconType> iconType(std::string_view rawValue) {
    return iconTypeRawValues.value(rawValue);
}

BVCompletionStep::BVCompletionStep(std::string identifier, std::optional<std::string> text,
                                   std::shared_ptr<ui::Image> image, std::optional<std::string> imageURL,
                                   IconType iconType, std::shared_ptr<Session> session,
                                   std::shared_ptr<StepServices> services, std::shared_ptr<Theme> theme)
    : BVStep(std::move(identifier), std::nullopt, std::move(text), std::nullopt, std::move(theme)),
      imageURL_(std::move(imageURL)), image_(std::move(image)), iconType_(iconType), session_(std::move(session)),
      services_(std::move(services)) {}

std::expected<std::shared_ptr<Step>, fnd::Error>
BVCompletionStep::build(const StepInfo& stepInfo, const std::shared_ptr<StepServices>& services) {
    auto named = fnd::jsonString(stepInfo.data.content, "icon_type");
    // Only "failure" selects the failure icon; a missing or unknown name gives success, not an
    // error. The namespace is spelled out because the class's own iconType hides the free function
    // here.
    IconType type = named && brivant::iconType(*named) == IconType::failure ? IconType::failure : IconType::success;
    return std::make_shared<BVCompletionStep>(stepInfo.data.identifier, translatedStepText(stepInfo, services, "text"),
                                              stepInfo.data.image, stepInfo.data.imageURL, type, stepInfo.session,
                                              services, stepInfo.context.theme);
}

std::shared_ptr<StepViewController> BVCompletionStep::instantiateViewController() {
    // The cast relies on the step being owned by a shared_ptr, which build ensures with
    // make_shared.
    return std::make_shared<BVCompletionStepViewController>(
        std::static_pointer_cast<BVCompletionStep>(shared_from_this()));
}

BVCompletionStepViewController::BVCompletionStepViewController(std::shared_ptr<BVCompletionStep> completionStep)
    : Subclass(std::move(completionStep)) {}

std::shared_ptr<BVCompletionStep> BVCompletionStepViewController::completionStep() const {
    // Null when the controller holds no completion step, so callers check before use.
    return std::dynamic_pointer_cast<BVCompletionStep>(bvStep());
}

void BVCompletionStepViewController::viewDidLoad() {
    Subclass::viewDidLoad();
    setCancelButtonItem(nullptr);
    titleLabel()->setTextAlignment(ui::TextAlignment::center);
    bodyLabel()->setTextAlignment(ui::TextAlignment::center);
    auto step = completionStep();
    // An image URL rules the badge out even before its picture has loaded, so the two never share
    // the screen.
    if (step && !step->image() && !step->imageURL()) {
        setUpCompletionView();
    }
}

// Expects a completion step, which viewDidLoad has checked. Views already made are kept, so a
// second call would reuse them.
void BVCompletionStepViewController::setUpCompletionView() {
    if (!completionView_) {
        completionView_ = CompletionView::create(completionStep()->iconType(), badgeLength);
    }
    if (!checkmarkStackView_) {
        checkmarkStackView_ = ui::StackView::create({completionView_});
        checkmarkStackView_->setAxis(ui::LayoutAxis::vertical);
        checkmarkStackView_->setAlignment(ui::StackView::Alignment::center);
        checkmarkStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Without this the stack would ignore the margins set next and the badge would sit flush
        // with its edges.
        checkmarkStackView_->setLayoutMarginsRelativeArrangement(true);
        checkmarkStackView_->setDirectionalLayoutMargins({32, 16, 0, 16});
    }
    // Position 0 puts the badge ahead of the content already in the stack.
    contentStackView()->insertArrangedSubview(checkmarkStackView_, 0);
}

void BVCompletionStepViewController::viewWillAppear(bool animated) {
    Subclass::viewWillAppear(animated);
    if (completionView_) {
        // An animated appearance starts from an undrawn badge, 0, and viewDidAppear runs it to 1.
        // Without animation it starts at 1, so the badge is complete from the first frame and the
        // later call changes nothing. As this runs at each appearance, coming back to the screen
        // with animation draws the badge again.
        double start = animated ? 0 : 1;
        completionView_->shapeLayer()->setStrokeEnd(start);
        completionView_->setAnimationPoint(start, false);
    }
}

void BVCompletionStepViewController::viewDidAppear(bool animated) {
    Subclass::viewDidAppear(animated);
    if (completionView_) {
        completionView_->setAnimationPoint(1.0, animated);
    }
}

} // namespace brivant
