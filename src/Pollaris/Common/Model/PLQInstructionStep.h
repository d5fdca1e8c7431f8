#pragma once

#include "Pollaris/Common/Model/PLQStep.h"
#include "foundation/URL.h"

namespace pollaris {

// A page of text and images.
class PLQInstructionStep : public PLQStepSubclass<PLQInstructionStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQInstructionStepViewController"; }

    // Archived only: copies drop it and comparisons ignore it.
    std::optional<ui::AttributedString> attributedDetailText;
    bool centerImageVertically = false;

    static void describe(fnd::ClassBuilder<PLQInstructionStep>& c);
};

// The page behind a learn-more link.
class PLQLearnMoreInstructionStep : public PLQStepSubclass<PLQLearnMoreInstructionStep, PLQInstructionStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQLearnMoreStepViewController"; }

    static void describe(fnd::ClassBuilder<PLQLearnMoreInstructionStep>& c);
};

class PLQCompletionStep : public PLQStepSubclass<PLQCompletionStep, PLQInstructionStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQCompletionStepViewController"; }

    static void describe(fnd::ClassBuilder<PLQCompletionStep>& c);
};

// A wait: 0 an animating activity indicator, 1 a progress bar. The user cannot go back from it.
class PLQWaitStep : public PLQStepSubclass<PLQWaitStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    bool allowsBackNavigation() const override { return false; }
    std::string_view stepViewControllerClass() const override { return "PLQWaitStepViewController"; }

    std::int64_t indicatorType = 0;

    static void describe(fnd::ClassBuilder<PLQWaitStep>& c);
};

// A PDF document. Its URL archives relative to the home directory, so archives survive a move of the container.
class PLQPDFViewerStep : public fnd::Subclass<PLQPDFViewerStep, PLQStep> {
public:
    // Bits of the action-bar buttons to hide.
    enum ActionBarOption : std::uint64_t {
        excludeThumbnails = 1 << 0,
        excludeAnnotation = 1 << 1,
        excludeSearch = 1 << 2,
        excludeShare = 1 << 3,
    };

    using Subclass::Subclass;
    static std::shared_ptr<PLQPDFViewerStep> create(const std::optional<std::string>& identifier,
                                                    std::optional<fnd::URL> pdfURL = std::nullopt);

    std::string_view stepViewControllerClass() const override { return "PLQPDFViewerStepViewController"; }
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    std::optional<fnd::URL> pdfURL;
    // Neither archived, copied nor compared.
    std::uint64_t actionBarOption = 0;

    static void describe(fnd::ClassBuilder<PLQPDFViewerStep>& c);
};

// A drawn signature; starts with the framework's signature title and instruction.
class PLQSignatureStep : public PLQStepSubclass<PLQSignatureStep, PLQStep> {
public:
    using PLQStepSubclass::PLQStepSubclass;

    std::string_view stepViewControllerClass() const override { return "PLQSignatureStepViewController"; }

    static void describe(fnd::ClassBuilder<PLQSignatureStep>& c);

protected:
    void initWithIdentifier(std::string identifier) override;
};

// A step that shows a view of its creator's; the view takes part in no copy, archive or comparison.
class PLQCustomStep : public fnd::Subclass<PLQCustomStep, PLQStep> {
public:
    using Subclass::Subclass;
    static std::shared_ptr<PLQCustomStep> customStepWithIdentifier(const std::optional<std::string>& identifier,
                                                                   std::shared_ptr<ui::View> contentView);

    std::shared_ptr<ui::View> contentView;
    bool pinNavigationContainer = false;

    static void describe(fnd::ClassBuilder<PLQCustomStep>& c);
};

} // namespace pollaris
