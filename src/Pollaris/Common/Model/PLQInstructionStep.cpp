/*
 * Defines the instruction-style steps and several other single-purpose steps, mostly by listing in
 * describe which properties take part in archiving, copying, comparing and hashing. Behavior
 * beyond that is small: two factories make a step and then fill in its content, the signature step
 * sets its own title and text, and the PDF step archives its URL by hand.
 */
#include "Pollaris/Common/Model/PLQInstructionStep.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "foundation/ValueObjects.h"
#include "ui/AttributedStringValue.h"

namespace pollaris {

using fnd::Prop;

void PLQInstructionStep::describe(fnd::ClassBuilder<PLQInstructionStep>& c) {
    blankFactory(c);
    c.name("PLQInstructionStep")
        .property("attributedDetailText", &PLQInstructionStep::attributedDetailText, Prop::archived)
        .property("centerImageVertically", &PLQInstructionStep::centerImageVertically);
}

void PLQLearnMoreInstructionStep::describe(fnd::ClassBuilder<PLQLearnMoreInstructionStep>& c) {
    blankFactory(c);
    c.name("PLQLearnMoreInstructionStep");
}

void PLQCompletionStep::describe(fnd::ClassBuilder<PLQCompletionStep>& c) {
    blankFactory(c);
    c.name("PLQCompletionStep");
}

void PLQWaitStep::describe(fnd::ClassBuilder<PLQWaitStep>& c) {
    blankFactory(c);
    // Leaving the type out of the hash is allowed: steps that differ only in it may share a hash,
    // and equal steps still hash alike.
    c.name("PLQWaitStep").property("indicatorType", &PLQWaitStep::indicatorType, Prop::all - Prop::hashed);
}

void PLQPDFViewerStep::describe(fnd::ClassBuilder<PLQPDFViewerStep>& c) {
    blankFactory(c);
    // The URL is not flagged as archived because encodeWithCoder writes it as a path relative to
    // home; the flag would have the property archived a second way.
    c.name("PLQPDFViewerStep")
        .property("pdfURL", &PLQPDFViewerStep::pdfURL, Prop::copied | Prop::compared)
        .property("actionBarOption", &PLQPDFViewerStep::actionBarOption, Prop::none);
}

std::shared_ptr<PLQPDFViewerStep> PLQPDFViewerStep::create(const std::optional<std::string>& identifier,
                                                           std::optional<fnd::URL> pdfURL) {
    auto step = makeStep<PLQPDFViewerStep>(identifier);
    step->pdfURL = std::move(pdfURL);
    return step;
}

void PLQPDFViewerStep::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    Subclass::encodeWithCoder(coder);
    // The key must match the one in initWithCoder. A step without a URL writes no entry for it.
    PLQEncodeURLRelativeToHome(coder, "pdfURL", pdfURL);
}

void PLQPDFViewerStep::initWithCoder(fnd::KeyedUnarchiver& coder) {
    Subclass::initWithCoder(coder);
    // Assigned without a test, so an archive that yields no URL also clears any earlier value.
    pdfURL = PLQDecodeURLRelativeToHome(coder, "pdfURL");
}

void PLQSignatureStep::describe(fnd::ClassBuilder<PLQSignatureStep>& c) {
    blankFactory(c);
    c.name("PLQSignatureStep");
}

void PLQSignatureStep::initWithIdentifier(std::string identifier) {
    // The base runs first, so the texts set below replace whatever title and text it leaves.
    Subclass::initWithIdentifier(std::move(identifier));
    // The text is looked up once and stored as a plain string, so a later change of language does
    // not alter an existing step.
    title = PLQLocalizedString("CONSENT_SIGNATURE_TITLE");
    text = PLQLocalizedString("CONSENT_SIGNATURE_INSTRUCTION");
}

void PLQCustomStep::describe(fnd::ClassBuilder<PLQCustomStep>& c) {
    blankFactory(c);
    c.name("PLQCustomStep")
        .property("contentView", &PLQCustomStep::contentView, Prop::none)
        .property("pinNavigationContainer", &PLQCustomStep::pinNavigationContainer, Prop::all - Prop::hashed);
}

std::shared_ptr<PLQCustomStep> PLQCustomStep::customStepWithIdentifier(const std::optional<std::string>& identifier,
                                                                       std::shared_ptr<ui::View> contentView) {
    auto step = makeStep<PLQCustomStep>(identifier);
    // The step shares the caller's view and does not clone it, so changes the caller makes to the
    // view show in the step.
    step->contentView = std::move(contentView);
    return step;
}

} // namespace pollaris
