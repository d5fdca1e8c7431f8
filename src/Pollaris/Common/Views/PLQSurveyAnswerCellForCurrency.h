#pragma once

#include "Components/Currency/CurrencyFormatter.h"
#include "Components/Currency/CurrencyUITextFieldDelegate.h"
#include "Pollaris/Common/Views/PLQSurveyAnswerCellForNumber.h"

#include <memory>
#include <string>

namespace pollaris {

// A currency amount: the numeric cell with the format's currency formatter behind its field, which formats the
// text as it is typed. A question without an answer is answered with 0 as soon as the cell is built.
class PLQSurveyAnswerCellForCurrency
    : public fnd::Subclass<PLQSurveyAnswerCellForCurrency, PLQSurveyAnswerCellForNumber> {
public:
    static void describe(fnd::ClassBuilder<PLQSurveyAnswerCellForCurrency>& builder) {
        builder.name("PLQSurveyAnswerCellForCurrency");
    }
    static std::shared_ptr<PLQSurveyAnswerCellForCurrency>
    create(ui::TableViewCellStyle style, std::string reuseIdentifier, const std::shared_ptr<PLQQuestionStep>& step,
           fnd::Id answer, const std::shared_ptr<PLQSurveyAnswerCellDelegate>& delegate) {
        return make<PLQSurveyAnswerCellForCurrency>(style, std::move(reuseIdentifier), step, std::move(answer),
                                                    delegate);
    }
    using Subclass::Subclass;

    const std::shared_ptr<brivant::CurrencyFormatter>& currencyFormatter() const { return currencyFormatter_; }
    const std::shared_ptr<brivant::CurrencyUITextFieldDelegate>& currencyTextFieldDelegate() const {
        return currencyDelegate_;
    }

    void numberCell_initialize() override;
    std::string stringFromNumber(const fnd::Number& number) const override;
    std::shared_ptr<fnd::Number> numberFromString(const std::string& text) const override;
    std::string sanitizedText(const std::string& text) const override;
    void setAnswerWithText(const std::string& text) override;
    void assignDefaultAnswer() override;

private:
    std::shared_ptr<brivant::CurrencyFormatter> currencyFormatter_;
    std::shared_ptr<brivant::CurrencyUITextFieldDelegate> currencyDelegate_;
};

} // namespace pollaris
