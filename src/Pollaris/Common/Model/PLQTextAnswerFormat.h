#pragma once

#include "Pollaris/Common/Model/PLQAnswerFormat.h"
#include "foundation/RegularExpression.h"
#include "ui/TextInputTraits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pollaris {

class PLQConfirmTextAnswerFormat;

// A format that can make the repeat field of a pair in which the user types the same text twice.
class PLQConfirmAnswerFormatProvider {
public:
    virtual ~PLQConfirmAnswerFormatProvider() = default;
    virtual std::shared_ptr<PLQConfirmTextAnswerFormat>
    confirmationAnswerFormatWithOriginalItemIdentifier(const std::string& originalItemIdentifier,
                                                       const std::string& errorMessage) const = 0;
};

// Free text with an optional length limit (UTF-16 code units; 0 is none) and an optional expression that must
// match somewhere in the text, plus the settings the text input applies.
class PLQTextAnswerFormat : public fnd::Subclass<PLQTextAnswerFormat, PLQAnswerFormat>,
                            public PLQConfirmAnswerFormatProvider {
public:
    PLQTextAnswerFormat() = default;

    static std::shared_ptr<PLQTextAnswerFormat> create(std::int64_t maximumLength = 0);
    static std::shared_ptr<PLQTextAnswerFormat>
    create(std::optional<fnd::RegularExpression> validationRegularExpression,
           std::optional<std::string> invalidMessage);

    // Raises NSInvalidArgumentException when only one of the expression and its message is set.
    void validateParameters() const override;
    PLQQuestionType questionType() const override { return PLQQuestionType::Text; }
    const fnd::Class& questionResultClass() const override;
    // With secure entry, the answer's text is also made known to the process's secret values.
    std::shared_ptr<PLQQuestionResult> resultWithIdentifier(const std::optional<std::string>& identifier,
                                                            const fnd::Id& answer) const override;
    // A text by its typed-text rules; the don't-know answer is valid, anything else is not.
    bool isAnswerValid(const fnd::Id& answer) const override;
    // Absent or blank text is invalid; otherwise the length rule, then the expression rule.
    bool isAnswerValidWithString(const std::optional<std::string>& text) const override;
    // The messages of the rules the text breaks, one per line; empty for blank text.
    std::optional<std::string>
    localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const override;
    // None for an invalid answer; one "*" per UTF-16 code unit for secure entry.
    std::optional<std::string> stringForAnswer(const fnd::Id& answer) const override;

    bool isTextLengthValidWithString(const std::string& text) const;
    bool isTextRegularExpressionValidWithString(const std::string& text) const;

    // Carries the input settings, not the rules; corrections and spell checking off.
    std::shared_ptr<PLQConfirmTextAnswerFormat>
    confirmationAnswerFormatWithOriginalItemIdentifier(const std::string& originalItemIdentifier,
                                                       const std::string& errorMessage) const override;

    // A new format of the same class with every setting, the don't-know ones included.
    fnd::Id copy() const override;

    std::int64_t maximumLength = 0;
    std::optional<fnd::RegularExpression> validationRegularExpression;
    // A message or a key of the framework's table; "%@" in it stands for the typed text.
    std::optional<std::string> invalidMessage;
    std::optional<std::string> defaultTextAnswer;
    ui::TextAutocapitalizationType autocapitalizationType = ui::TextAutocapitalizationType::sentences;
    ui::TextAutocorrectionType autocorrectionType = ui::TextAutocorrectionType::default_;
    ui::TextSpellCheckingType spellCheckingType = ui::TextSpellCheckingType::default_;
    ui::KeyboardType keyboardType = ui::KeyboardType::default_;
    bool multipleLines = false;
    bool hideClearButton = false;
    bool hideCharacterCountLabel = false;
    bool secureTextEntry = false;
    std::optional<ui::TextContentType> textContentType;
    std::optional<ui::PasswordRules> passwordRules;
    std::optional<std::string> placeholder;

    bool isSecureTextEntry() const { return secureTextEntry; }
    // Gives an input the format's seven input settings (corrections, capitals, spell checking, keyboard, secure
    // entry, content type, password rules).
    void applyTextInputTraits(ui::TextInputTraitsHolder& input) const {
        input.setAutocorrectionType(autocorrectionType);
        input.setAutocapitalizationType(autocapitalizationType);
        input.setSpellCheckingType(spellCheckingType);
        input.setKeyboardType(keyboardType);
        input.setSecureTextEntry(secureTextEntry);
        input.setTextContentType(textContentType);
        input.setPasswordRules(passwordRules);
    }

    static void describe(fnd::ClassBuilder<PLQTextAnswerFormat>& c);
};

// An e-mail address: the work is done by a text format with a fixed pattern and e-mail keyboard settings, made on
// first use and kept. All e-mail formats are equal; a copy is the same object.
class PLQEmailAnswerFormat : public fnd::Subclass<PLQEmailAnswerFormat, PLQAnswerFormat> {
public:
    PLQEmailAnswerFormat() = default;
    static std::shared_ptr<PLQEmailAnswerFormat> create() { return std::make_shared<PLQEmailAnswerFormat>(); }

    PLQQuestionType questionType() const override { return PLQQuestionType::Text; }
    const fnd::Class& questionResultClass() const override;
    std::shared_ptr<const PLQAnswerFormat> impliedAnswerFormat() const override;

    bool isUsernameField() const { return usernameField_; }
    // Switches the text format's content type between user name and e-mail address.
    void setUsernameField(bool usernameField);

    static void describe(fnd::ClassBuilder<PLQEmailAnswerFormat>& c);

private:
    const std::shared_ptr<PLQTextAnswerFormat>& textFormat() const;

    bool usernameField_ = false;
    mutable std::shared_ptr<PLQTextAnswerFormat> impliedFormat_;
};

// The repeat field of a pair: any non-empty text is an answer (the form's cell compares it with the original).
class PLQConfirmTextAnswerFormat : public fnd::Subclass<PLQConfirmTextAnswerFormat, PLQTextAnswerFormat> {
    PLQConfirmTextAnswerFormat() = default;

public:
    static std::shared_ptr<PLQConfirmTextAnswerFormat> create(std::string originalItemIdentifier,
                                                              std::string errorMessage);
    // The pair needs its original: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQConfirmTextAnswerFormat> create();

    const std::string& originalItemIdentifier() const { return originalItemIdentifier_; }
    const std::string& errorMessage() const { return errorMessage_; }

    bool isAnswerValid(const fnd::Id& answer) const override;
    // The error message, whatever the text.
    std::optional<std::string>
    localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const override;

    static void describe(fnd::ClassBuilder<PLQConfirmTextAnswerFormat>& c);

private:
    std::string originalItemIdentifier_;
    std::string errorMessage_;
};

} // namespace pollaris
