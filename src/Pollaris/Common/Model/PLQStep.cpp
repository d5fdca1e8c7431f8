/*
 * Defines how a step is made, listed for the model layer, copied under a new identifier and
 * printed. A new step goes through makeStep, which builds a blank one, checks the identifier and
 * lets initWithIdentifier set the defaults. Decoding and copying start from a blank step instead
 * and fill it from the properties listed in describe.
 */
#include "Pollaris/Common/Model/PLQStep.h"

#include "Pollaris/Common/Model/PLQBodyItem.h"
#include "foundation/Exception.h"
#include "ui/ImageValue.h"

#include <fmt/format.h>

namespace pollaris {

using fnd::Prop;

void PLQStep::describe(fnd::ClassBuilder<PLQStep>& c) {
    blankFactory(c);
    // Equal steps still hash alike without these properties; steps that differ only in an image or
    // the uuid merely collide.
    const Prop unhashed = Prop::all - Prop::hashed;
    // Auxiliary image before the tint flag, so copies and archives keep the source's flag.
    c.name("PLQStep")
        .property("identifier", &PLQStep::identifier_)
        .property("uuid", &PLQStep::uuid, unhashed)
        .property("disableBackOnNextStep", &PLQStep::disableBackOnNextStep, Prop::none)
        .property("title", &PLQStep::title)
        .property("text", &PLQStep::text)
        .property("detailText", &PLQStep::detailText)
        .property("footnote", &PLQStep::footnote)
        .property("headerTextAlignment", &PLQStep::headerTextAlignment)
        .property("bodyItemTextAlignment", &PLQStep::bodyItemTextAlignment)
        .property("buildInBodyItems", &PLQStep::buildInBodyItems)
        .property("image", &PLQStep::image, unhashed)
        .property("imageContentMode", &PLQStep::imageContentMode)
        .property("auxiliaryImage", &PLQStep::auxiliaryImage, &PLQStep::setAuxiliaryImage, unhashed)
        .property("iconImage", &PLQStep::iconImage, unhashed)
        .property("bodyItems", &PLQStep::bodyItems)
        .property("optional", &PLQStep::optional)
        .property("showsProgress", &PLQStep::showsProgress)
        .property("useExtendedPadding", &PLQStep::useExtendedPadding)
        .property("shouldTintImages", &PLQStep::shouldTintImages, unhashed)
        .property("useSurveyMode", &PLQStep::useSurveyMode, unhashed)
        .readOnly("restorable", &PLQStep::isRestorable)
        .readOnly("allowsBackNavigation", [](const PLQStep& step) { return step.allowsBackNavigation(); })
        .readOnly("requestedPermissions", [](const PLQStep& step) { return step.requestedPermissions(); });
}

std::string PLQStep::checkedIdentifier(const std::optional<std::string>& identifier) {
    // Only an absent identifier is refused; an empty string passes.
    if (!identifier) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument, "identifier cannot be nil.");
    }
    return *identifier;
}

std::shared_ptr<PLQStep> PLQStep::create(const std::optional<std::string>& identifier) {
    return makeStep<PLQStep>(identifier);
}

std::shared_ptr<PLQStep> PLQStep::create() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

void PLQStep::initWithIdentifier(std::string identifier) {
    identifier_ = std::move(identifier);
    // These replace the field initialisers left and false, which a blank step keeps until its
    // properties are filled in.
    headerTextAlignment = ui::TextAlignment::natural;
    showsProgress = true;
}

std::shared_ptr<PLQStep> PLQStep::copyWithIdentifier(const std::optional<std::string>& identifier) const {
    // Checked first, so an absent identifier raises before anything is copied. copy() is virtual,
    // so a table step comes back as a table step with its own arrays.
    auto newIdentifier = checkedIdentifier(identifier);
    auto step = std::static_pointer_cast<PLQStep>(copy());
    step->identifier_ = std::move(newIdentifier);
    return step;
}

void PLQStep::setAuxiliaryImage(std::shared_ptr<ui::Image> image) {
    // Copying a step that has an image but no tinting sets the flag here; the shouldTintImages
    // property, filled later, puts it back to false.
    if (image) {
        shouldTintImages = true;
    }
    auxiliaryImage_ = std::move(image);
}

std::string PLQStep::description() const {
    return fmt::format("<{} {} {}>", Object::description(), identifier_, title ? *title : "(null)");
}

} // namespace pollaris
