#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Model.h"
#include "ui/AttributedString.h"
#include "ui/Image.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// What a selectable choice offers: its text and the value an answer holds for it.
class PLQAnswerOption {
public:
    virtual ~PLQAnswerOption() = default;
    virtual const std::optional<std::string>& text() const = 0;
    virtual const fnd::Id& value() const = 0;
};

// One row of a choice list. Immutable: a copy is the same object.
class PLQTextChoice : public fnd::Subclass<PLQTextChoice, fnd::Model>, public PLQAnswerOption {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQTextChoice(Blank) {}

    static std::shared_ptr<PLQTextChoice> create(std::optional<std::string> text,
                                                 std::optional<ui::AttributedString> primaryTextAttributedString,
                                                 std::optional<std::string> detailText,
                                                 std::optional<ui::AttributedString> detailTextAttributedString,
                                                 fnd::Id value, bool exclusive);
    static std::shared_ptr<PLQTextChoice> create(std::optional<std::string> text, std::optional<std::string> detailText,
                                                 fnd::Id value, bool exclusive);
    // No detail, not exclusive.
    static std::shared_ptr<PLQTextChoice> create(std::optional<std::string> text, fnd::Id value);
    // A choice needs its text and value: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQTextChoice> create();

    const std::optional<std::string>& text() const override { return text_; }
    const fnd::Id& value() const override { return value_; }
    const std::optional<ui::AttributedString>& primaryTextAttributedString() const {
        return primaryTextAttributedString_;
    }
    const std::optional<std::string>& detailText() const { return detailText_; }
    const std::optional<ui::AttributedString>& detailTextAttributedString() const {
        return detailTextAttributedString_;
    }
    // In a multiple-choice list, not combined with other choices.
    bool exclusive() const { return exclusive_; }
    bool shouldShowDontKnowButton() const { return false; }

    fnd::Id copy() const override { return self(); }

    static void describe(fnd::ClassBuilder<PLQTextChoice>& c);

protected:
    void assign(std::optional<std::string> text, std::optional<ui::AttributedString> primaryTextAttributedString,
                std::optional<std::string> detailText, std::optional<ui::AttributedString> detailTextAttributedString,
                fnd::Id value, bool exclusive);

private:
    std::optional<std::string> text_;
    std::optional<ui::AttributedString> primaryTextAttributedString_;
    std::optional<std::string> detailText_;
    std::optional<ui::AttributedString> detailTextAttributedString_;
    fnd::Id value_;
    bool exclusive_ = false;
};

// A choice that opens a free-text field. What the user typed is kept in textViewText, which is neither compared,
// copied nor archived.
class PLQTextChoiceOther : public fnd::Subclass<PLQTextChoiceOther, PLQTextChoice> {
public:
    explicit PLQTextChoiceOther(Blank blank) : Subclass(blank) {}

    static std::shared_ptr<PLQTextChoiceOther>
    create(std::optional<std::string> text, std::optional<ui::AttributedString> primaryTextAttributedString,
           std::optional<std::string> detailText, std::optional<ui::AttributedString> detailTextAttributedString,
           fnd::Id value, bool exclusive, std::optional<std::string> textViewPlaceholderText,
           bool textViewInputOptional, bool textViewStartsHidden);
    // The free text is optional and hidden until the choice is selected.
    static std::shared_ptr<PLQTextChoiceOther> create(std::optional<std::string> text,
                                                      std::optional<std::string> detailText, fnd::Id value,
                                                      bool exclusive,
                                                      std::optional<std::string> textViewPlaceholderText);
    static std::shared_ptr<PLQTextChoiceOther> create();

    const std::optional<std::string>& textViewPlaceholderText() const { return textViewPlaceholderText_; }
    bool textViewInputOptional() const { return textViewInputOptional_; }
    bool textViewStartsHidden() const { return textViewStartsHidden_; }

    // A new choice with a copy of the value and no free text.
    fnd::Id copy() const override;

    std::optional<std::string> textViewText;

    static void describe(fnd::ClassBuilder<PLQTextChoiceOther>& c);

private:
    std::optional<std::string> textViewPlaceholderText_;
    bool textViewInputOptional_ = false;
    bool textViewStartsHidden_ = false;
};

// A choice shown as a pair of images. Immutable: a copy is the same object.
class PLQImageChoice : public fnd::Subclass<PLQImageChoice, fnd::Model>, public PLQAnswerOption {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQImageChoice(Blank) {}

    static std::shared_ptr<PLQImageChoice> create(std::shared_ptr<ui::Image> normalStateImage,
                                                  std::shared_ptr<ui::Image> selectedStateImage,
                                                  std::optional<std::string> text, fnd::Id value);
    static std::shared_ptr<PLQImageChoice> create();

    const std::optional<std::string>& text() const override { return text_; }
    const fnd::Id& value() const override { return value_; }
    const std::shared_ptr<ui::Image>& normalStateImage() const { return normalStateImage_; }
    const std::shared_ptr<ui::Image>& selectedStateImage() const { return selectedStateImage_; }
    bool shouldShowDontKnowButton() const { return false; }

    fnd::Id copy() const override { return self(); }

    static void describe(fnd::ClassBuilder<PLQImageChoice>& c);

private:
    std::shared_ptr<ui::Image> normalStateImage_;
    std::shared_ptr<ui::Image> selectedStateImage_;
    std::optional<std::string> text_;
    fnd::Id value_;
};

} // namespace pollaris
