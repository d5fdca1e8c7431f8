#pragma once

#include "Pollaris/Common/Views/PLQAnswerTextField.h"
#include "ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pollaris {

// An answer field that draws its unit after the typed text and, when managing, shows the unit and the owner's
// placeholder so that they never collide: the owner's placeholder is kept and shown only where it fits.
class PLQUnitTextField : public fnd::Subclass<PLQUnitTextField, PLQCaretOptionalTextField> {
public:
    static void describe(fnd::ClassBuilder<PLQUnitTextField>& builder) { builder.name("PLQUnitTextField"); }
    static std::shared_ptr<PLQUnitTextField> create(const ui::Rect& frame = {}) {
        return make<PLQUnitTextField>(frame);
    }
    using Subclass::Subclass;
    ~PLQUnitTextField() override;

    void init_PLQAnswerTextField() override;

    bool manageUnitAndPlaceholder() const { return manageUnitAndPlaceholder_; }
    void setManageUnitAndPlaceholder(bool manage);
    bool hideUnitWhenAnswerEmpty() const { return hideUnitWhenAnswerEmpty_; }
    // Takes effect at the next update.
    void setHideUnitWhenAnswerEmpty(bool hide) { hideUnitWhenAnswerEmpty_ = hide; }
    const std::string& unit() const { return unit_; }
    void setUnit(std::string unit);
    // The owner's placeholder; what the field shows may differ while managing.
    const std::string& managedPlaceholder() const { return managedPlaceholder_; }
    void setPlaceholder(std::optional<std::string> placeholder) override;
    void setText(std::string text) override;

    bool isPlaceholderVisible() const;
    // The label drawing the unit after the text; none while no suffix is shown.
    const std::shared_ptr<ui::Label>& suffixLabel() const { return suffixLabel_; }
    double suffixWidth() const;
    ui::Rect suffixFrame() const;

    ui::Rect textRect(const ui::Rect& bounds) const override;
    ui::Rect editingRect(const ui::Rect& bounds) const override;
    void layoutSubviews() override;

    void updateManagedUnitAndPlaceholder();

private:
    ui::Rect withoutSuffix(ui::Rect rect) const;
    void drawSuffix(const std::optional<std::string>& text, const std::optional<ui::Color>& color);
    void makeSuffixLabel(const std::optional<std::string>& text, const std::optional<ui::Color>& color,
                         const ui::Rect& frame);
    void removeSuffix();

    std::string managedPlaceholder_;
    std::string unitWithNumber_;
    ui::Color unitRegularColor_ = ui::Color::placeholderText();
    ui::Color unitActiveColor_ = ui::Color::placeholderText();
    std::optional<ui::Color> savedSuffixColor_;
    std::optional<std::string> savedSuffixText_;
    std::shared_ptr<ui::Label> suffixLabel_;
    bool manageUnitAndPlaceholder_ = false;
    bool hideUnitWhenAnswerEmpty_ = false;
    std::string unit_;
    std::vector<fnd::NotificationCenter::Token> editingTokens_;
};

// Holds one unit field edge to edge, as wide as it may be.
class PLQTextFieldView : public fnd::Subclass<PLQTextFieldView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<PLQTextFieldView>& builder) { builder.name("PLQTextFieldView"); }
    static std::shared_ptr<PLQTextFieldView> create(const ui::Rect& frame = {});
    using Subclass::Subclass;

    const std::shared_ptr<PLQUnitTextField>& textField() const { return textField_; }
    bool hideUnitWhenAnswerEmpty() const { return textField_->hideUnitWhenAnswerEmpty(); }
    void setHideUnitWhenAnswerEmpty(bool hide) { textField_->setHideUnitWhenAnswerEmpty(hide); }
    // The wider of the placeholder and the text, each followed by two spaces and the unit when there is one.
    double estimatedWidth() const;

private:
    void init_PLQTextFieldView();

    std::shared_ptr<PLQUnitTextField> textField_;
};

} // namespace pollaris
