#pragma once

#include "Components/Currency/CurrencyFormatter.h"
#include "Components/Currency/CurrencyUITextFieldDelegate.h"
#include "Pollaris/Common/Model/PLQNumericAnswerFormat.h"
#include "Pollaris/Common/Views/PLQFormItemCell.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Number.h"
#include "foundation/NumberFormatter.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// The row of a decimal or whole-number answer: a unit field read at every edit. Showing, sanitising and reading
// all follow the current locale (and its changes), so a text shown in a comma-decimal locale reads back as the
// number it shows.
class PLQFormItemNumericCell : public fnd::Subclass<PLQFormItemNumericCell, PLQFormItemTextFieldBasedCell> {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemNumericCell>& builder) { builder.name("PLQFormItemNumericCell"); }
    using Subclass::Subclass;
    ~PLQFormItemNumericCell() override;

    const fnd::NumberFormatter& numberFormatter() const { return numberFormatter_; }
    const std::shared_ptr<fnd::Number>& defaultNumericAnswer() const { return defaultNumericAnswer_; }

    void cellInit() override;
    void answerDidChange() override;
    void inputValueDidChange() override;
    void localeDidChange();
    // Every user edit: the field keeps what the format allows, then the text is read.
    void valueFieldDidChange();
    virtual std::string stringFromNumber(const fnd::Number& number) const;
    virtual std::shared_ptr<fnd::Number> numberFromString(const std::string& text) const;
    virtual std::string sanitizedText(const std::string& text) const;
    // Empty text, or text that is no number yet, stores the null answer value; the field keeps what was typed.
    virtual void setAnswerWithText(const std::string& text);
    // Whether more typing can still make the text a number; a text that cannot shows the format's message.
    virtual bool textCanBecomeNumber(const std::string& text) const;
    virtual void assignDefaultAnswer();

protected:
    std::shared_ptr<const PLQNumericAnswerFormat> numericFormat() const;
    void storeAnswerWithValue(std::optional<double> value);

private:
    fnd::NumberFormatter numberFormatter_;
    std::shared_ptr<fnd::Number> defaultNumericAnswer_;
    std::optional<fnd::NotificationCenter::Token> localeToken_;
};

// The row of a currency answer: the currency text-field delegate formats the amount while it is typed and passes
// the other field events on to the row. An amount is read when editing ends; the row answers 0 as soon as it
// exists.
class PLQFormItemCurrencyCell : public fnd::Subclass<PLQFormItemCurrencyCell, PLQFormItemNumericCell> {
public:
    static void describe(fnd::ClassBuilder<PLQFormItemCurrencyCell>& builder) {
        builder.name("PLQFormItemCurrencyCell");
    }
    using Subclass::Subclass;

    const std::shared_ptr<brivant::CurrencyFormatter>& currencyFormatter() const { return currencyFormatter_; }
    const std::shared_ptr<brivant::CurrencyUITextFieldDelegate>& currencyDelegate() const { return currencyDelegate_; }

    void cellInit() override;
    std::string stringFromNumber(const fnd::Number& number) const override;
    std::shared_ptr<fnd::Number> numberFromString(const std::string& text) const override;
    std::string sanitizedText(const std::string& text) const override { return text; }
    bool textCanBecomeNumber(const std::string& text) const override;
    void setAnswerWithText(const std::string& text) override;
    void assignDefaultAnswer() override;
    // Only reads the amount: the highlight stays and the delegate is not told.
    void textFieldDidEndEditing(ui::TextField& field) override;

private:
    std::shared_ptr<brivant::CurrencyFormatter> currencyFormatter_;
    std::shared_ptr<brivant::CurrencyUITextFieldDelegate> currencyDelegate_;
};

} // namespace pollaris
