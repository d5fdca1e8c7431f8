#pragma once

#include "Workflow/Step.h"

#include "foundation/ClassBuilder.h"

#include <memory>
#include <optional>
#include <string>

namespace brivant {

// The base of the app's own step types (the built-in ones and those plugins add). Every field but the identifier
// is writable, also those the step contract only reads.
class BVStep : public fnd::Subclass<BVStep, fnd::Object>, public virtual Step {
public:
    static void describe(fnd::ClassBuilder<BVStep>& builder) { builder.name("BVStep"); }

    // Not optional, and going back to it stays allowed.
    BVStep(std::string identifier, std::optional<std::string> title, std::optional<std::string> text,
           std::optional<std::string> uuid, std::shared_ptr<Theme> theme);

    std::string identifier() const final { return identifier_; }
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title) override { title_ = std::move(title); }
    std::optional<std::string> text() const override { return text_; }
    void setText(std::optional<std::string> text) override { text_ = std::move(text); }
    std::optional<std::string> uuid() const override { return uuid_; }
    void setUuid(std::optional<std::string> uuid) override { uuid_ = std::move(uuid); }
    bool isOptional() const override { return isOptional_; }
    virtual void setIsOptional(bool isOptional) { isOptional_ = isOptional; }
    bool disableBackOnNextStep() const override { return disableBackOnNextStep_; }
    void setDisableBackOnNextStep(bool disable) override { disableBackOnNextStep_ = disable; }
    std::shared_ptr<Theme> theme() const override { return theme_; }
    virtual void setTheme(std::shared_ptr<Theme> theme) { theme_ = std::move(theme); }

    // A base step screen for this step; step types override it with their own screens.
    std::shared_ptr<StepViewController> instantiateViewController() override;

    std::shared_ptr<BVStep> shared_from_this() {
        return std::static_pointer_cast<BVStep>(fnd::Object::shared_from_this());
    }

private:
    const std::string identifier_;
    std::optional<std::string> title_;
    std::optional<std::string> text_;
    std::optional<std::string> uuid_;
    bool isOptional_ = false;
    bool disableBackOnNextStep_ = false;
    std::shared_ptr<Theme> theme_;
};

} // namespace brivant
