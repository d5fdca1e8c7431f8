#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Model.h"
#include "ui/AttributedString.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivant {
class Session;
}

namespace pollaris {

class PLQBodyItem;
class PLQRequestPermissionView;

// The base of every step: one screen of a workflow. Steps archive under their property names, copy and compare
// as values; the session and the back-disabling flag take part in none of that.
class PLQStep : public fnd::Subclass<PLQStep, fnd::Model> {
protected:
    // Only the step classes make blank steps (what decoding and copying start from).
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQStep(Blank) {}

    // Raises NSInvalidArgumentException "identifier cannot be nil." for an absent identifier.
    static std::shared_ptr<PLQStep> create(const std::optional<std::string>& identifier);
    // A step needs an identifier: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQStep> create();

    const std::string& identifier() const { return identifier_; }
    // A copy under another identifier; raises like create for an absent one.
    std::shared_ptr<PLQStep> copyWithIdentifier(const std::optional<std::string>& identifier) const;

    const std::shared_ptr<ui::Image>& auxiliaryImage() const { return auxiliaryImage_; }
    // An image turns shouldTintImages on; none leaves it as it was.
    void setAuxiliaryImage(std::shared_ptr<ui::Image> image);

    virtual bool allowsBackNavigation() const { return true; }
    virtual std::int64_t requestedPermissions() const { return 0; }
    bool isRestorable() const { return false; }
    // The name of the screen class that shows the step.
    virtual std::string_view stepViewControllerClass() const { return "PLQStepViewController"; }
    // Raises for parameters a step cannot accept; the base accepts everything.
    virtual void validateParameters() const {}

    // "<<PLQStep: 0x...> identifier title>"
    std::string description() const override;

    std::optional<std::string> uuid;
    std::shared_ptr<brivant::Session> bvSession;
    bool disableBackOnNextStep = false;
    std::optional<std::string> title;
    std::optional<std::string> text;
    std::optional<std::string> detailText;
    std::optional<std::string> footnote;
    ui::TextAlignment headerTextAlignment = ui::TextAlignment::left;
    std::optional<std::vector<std::shared_ptr<PLQBodyItem>>> bodyItems;
    ui::TextAlignment bodyItemTextAlignment = ui::TextAlignment::left;
    bool buildInBodyItems = false;
    std::shared_ptr<ui::Image> image;
    ui::ContentMode imageContentMode = ui::ContentMode::scaleToFill;
    std::shared_ptr<ui::Image> iconImage;
    bool optional = false;
    bool showsProgress = false;
    bool useExtendedPadding = false;
    bool shouldTintImages = false;
    bool useSurveyMode = false;

    static void describe(fnd::ClassBuilder<PLQStep>& c);

protected:
    // What create does after making the blank step; subclasses set their own defaults after the base's.
    virtual void initWithIdentifier(std::string identifier);

    template <class T> static std::shared_ptr<T> makeStep(const std::optional<std::string>& identifier) {
        auto step = std::make_shared<T>(Blank{});
        static_cast<PLQStep&>(*step).initWithIdentifier(checkedIdentifier(identifier));
        return step;
    }
    template <class T> static void blankFactory(fnd::ClassBuilder<T>& c) {
        c.factory([] { return std::make_shared<T>(Blank{}); });
    }

private:
    static std::string checkedIdentifier(const std::optional<std::string>& identifier);

    std::string identifier_;
    std::shared_ptr<ui::Image> auxiliaryImage_;
};

// The base of step classes made by identifier alone: `class PLQWaitStep : public PLQStepSubclass<PLQWaitStep,
// PLQStep>`.
template <class Self, class Base> class PLQStepSubclass : public fnd::Subclass<Self, Base> {
public:
    using fnd::Subclass<Self, Base>::Subclass;

    // Raises NSInvalidArgumentException "identifier cannot be nil." for an absent identifier.
    static std::shared_ptr<Self> create(const std::optional<std::string>& identifier) {
        return Base::template makeStep<Self>(identifier);
    }
};

// Holds the card view of one permission that the request-permissions step asks for.
class PLQPermissionType : public fnd::Subclass<PLQPermissionType, fnd::Object> {
public:
    std::shared_ptr<PLQRequestPermissionView> cardView;

    static void describe(fnd::ClassBuilder<PLQPermissionType>& c) { c.name("PLQPermissionType"); }
};

} // namespace pollaris
