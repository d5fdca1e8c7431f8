/*
 * Takes over the editing of a text field: each proposed change is applied here and then refused to
 * the field, so the field never edits the text itself. A change passes the passthrough delegate's
 * veto, is sorted into deletion, sign or digits, goes through the formatter unless it only sets a
 * sign or empties the field, and ends with the caret restored and listeners told. Ending an edit
 * adjusts the amount before the passthrough delegate is asked. The two formatter pointers are set
 * together and refer to one object.
 */
#include "Components/Currency/CurrencyUITextFieldDelegate.h"

#include "Components/Currency/CurrencyString.h"
#include "Components/Currency/TextFieldSelection.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <string>

namespace brivant {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Drops digits from the end until no more than `maxDigits` are left, keeping any suffix such as a trailing
// currency symbol: a pasted long number never exceeds the cap.
void capDigits(std::string& text, int maxDigits) {
    // Counting bytes is enough: in UTF-8 no byte of a multi-byte character falls in the range of
    // the ASCII digits, so an erase cannot split a symbol.
    auto count = static_cast<int>(std::count_if(text.begin(), text.end(), isDigit));
    // Walking backwards keeps the indices still to be visited valid after an erase. A negative cap
    // counts as 0. With a cap of 5, "1,234.56 €" becomes "1,234.5 €"; the formatter then places
    // the separator anew.
    for (auto i = text.size(); count > std::max(maxDigits, 0) && i-- > 0;) {
        if (isDigit(text[i])) {
            text.erase(i, 1);
            --count;
        }
    }
}

} // namespace

std::shared_ptr<CurrencyUITextFieldDelegate> CurrencyUITextFieldDelegate::create() {
    return create(CurrencyFormatter::create());
}

std::shared_ptr<CurrencyUITextFieldDelegate>
CurrencyUITextFieldDelegate::create(std::shared_ptr<CurrencyFormatter> formatter) {
    return std::make_shared<CurrencyUITextFieldDelegate>(formatter ? formatter : CurrencyFormatter::create());
}

void CurrencyUITextFieldDelegate::setPassthroughDelegate(const std::shared_ptr<ui::TextFieldDelegate>& delegate) {
    // Forwarding to itself would make each callback call itself without end.
    if (delegate.get() == this) {
        return;
    }
    passthroughDelegate_ = delegate;
}

ui::TextFieldDelegate::Callback CurrencyUITextFieldDelegate::implementedCallbacks() const {
    // The set is the same whatever the passthrough delegate implements; that is looked up when a
    // callback arrives, so the delegate can be replaced or go away at any time.
    return Callback::shouldBeginEditing | Callback::didBeginEditing | Callback::shouldEndEditing |
           Callback::didEndEditing | Callback::shouldChangeCharacters | Callback::shouldClear | Callback::shouldReturn;
}

std::shared_ptr<ui::TextFieldDelegate> CurrencyUITextFieldDelegate::passthrough(Callback callback) const {
    // The locked pointer is handed to the caller and keeps the delegate alive for the whole
    // forwarded call.
    auto delegate = passthroughDelegate();
    return delegate && delegate->implements(callback) ? delegate : nullptr;
}

bool CurrencyUITextFieldDelegate::textFieldShouldBeginEditing(ui::TextField& field) {
    auto delegate = passthrough(Callback::shouldBeginEditing);
    return !delegate || delegate->textFieldShouldBeginEditing(field);
}

void CurrencyUITextFieldDelegate::textFieldDidBeginEditing(ui::TextField& field) {
    // The caret is placed before forwarding, so the passthrough delegate finds it in place and has
    // the last word on it.
    setInitialSelectedTextRange(field);
    if (auto delegate = passthrough(Callback::didBeginEditing)) {
        delegate->textFieldDidBeginEditing(field);
    }
}

bool CurrencyUITextFieldDelegate::textFieldShouldEndEditing(ui::TextField& field) {
    const auto& text = field.text();
    // Zero is tested first, so a field that clears on zero is emptied and not raised to a lower
    // limit. Text without digits, such as a lone "-", counts as zero here. If the formatter gives
    // no answer, the text stays.
    if (clearsWhenValueIsZero_ && representsZero(text)) {
        field.setText("");
    } else if (auto adjusted = adjusting_->formattedStringAdjustedToFitAllowedValues(text);
               adjusted && *adjusted != text) {
        field.setText(*adjusted);
    }
    // Asked last, so the delegate judges the adjusted text; the adjustment stays even when it
    // answers no.
    auto delegate = passthrough(Callback::shouldEndEditing);
    return !delegate || delegate->textFieldShouldEndEditing(field);
}

void CurrencyUITextFieldDelegate::textFieldDidEndEditing(ui::TextField& field) {
    if (auto delegate = passthrough(Callback::didEndEditing)) {
        delegate->textFieldDidEndEditing(field);
    }
}

bool CurrencyUITextFieldDelegate::textFieldShouldClear(ui::TextField& field) {
    auto delegate = passthrough(Callback::shouldClear);
    return !delegate || delegate->textFieldShouldClear(field);
}

bool CurrencyUITextFieldDelegate::textFieldShouldReturn(ui::TextField& field) {
    auto delegate = passthrough(Callback::shouldReturn);
    return !delegate || delegate->textFieldShouldReturn(field);
}

bool CurrencyUITextFieldDelegate::textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                                         const std::string& replacement) {
    // The veto comes before anything is touched, so a refused edit leaves text and caret as they
    // were.
    if (auto delegate = passthrough(Callback::shouldChangeCharacters);
        delegate && !delegate->textFieldShouldChangeCharactersInRange(field, range, replacement)) {
        return false;
    }
    // Measured before the edit, because reformatting may change the length and add or remove
    // separators. The distance from the end survives that: a caret at the end, offset 0, is still
    // at the end after "12.34" becomes "123.45".
    const auto offsetFromEnd = selectedTextRangeOffsetFromEnd(field);
    // A copy, since the field's text is replaced below and has to be compared with what it was.
    const std::string before = field.text();
    // The order matters: an empty replacement has no digits either and would otherwise be taken
    // for a sign. Mixed input such as "1a" counts as digits, and input without ASCII digits can at
    // most add a minus.
    if (replacement.empty()) {
        deleteCharacters(field, range);
    } else if (!hasNumbers(replacement)) {
        insertMinusSign(field, range, replacement);
    } else {
        insertDigits(field, replacement, range);
    }
    updateSelectedTextRange(field, offsetFromEnd);
    // The field sees its own edit refused, so it tells nobody: its listeners (the answer cells) learn of the typed
    // amount here, as they would of any edit by the user.
    if (field.text() != before) {
        field.sendActions(ui::ControlEvents::editingChanged);
    }
    return false;
}

void CurrencyUITextFieldDelegate::setFormattedText(ui::TextField& field, const std::string& text) {
    field.setText(adjusting_->formattedStringWithAdjustedDecimalSeparator(text).value_or(""));
}

void CurrencyUITextFieldDelegate::deleteCharacters(ui::TextField& field, fnd::Range range) {
    const auto& text = field.text();
    std::string remaining;
    if (auto replaced = fnd::replacingCharacters(text, range, "")) {
        remaining = std::move(*replaced);
    } else {
        // When the range cannot be applied, the last whole character is removed, as a backspace at
        // the end would do; cutting a single byte could leave broken UTF-8.
        auto characters = fnd::characters(text);
        if (!characters.empty()) {
            remaining = text.substr(0, text.size() - characters.back().size());
        }
    }
    if (remaining.empty()) {
        field.setText("");
        return;
    }
    setFormattedText(field, remaining);
}

void CurrencyUITextFieldDelegate::insertDigits(ui::TextField& field, const std::string& input, fnd::Range range) {
    const auto& text = field.text();
    std::string candidate;
    if (text.empty()) {
        candidate = formatting_->initialText() + input;
    } else if (text == negativeSymbol) {
        // A lone minus starts a negative amount; read as typed, its first digit would move the separator in front
        // of the sign and the field would clear.
        candidate = std::string(negativeSymbol) + formatting_->initialText() + input;
    } else if (auto replaced = fnd::replacingCharacters(text, range, input)) {
        candidate = std::move(*replaced);
    } else {
        // A range that cannot be applied puts the input at the end.
        candidate = text + input;
    }
    // The cap comes before formatting, so the formatter is not given more digits than its own
    // maximum.
    capDigits(candidate, formatting_->maxDigitsCount());
    setFormattedText(field, candidate);
}

void CurrencyUITextFieldDelegate::insertMinusSign(ui::TextField& field, fnd::Range range, const std::string& input) {
    if (field.keyboardType() != ui::KeyboardType::numbersAndPunctuation || input != negativeSymbol) {
        return;
    }
    const auto& text = field.text();
    // The lone minus is set without the formatter, and insertDigits recognises exactly this text
    // when the first digit follows.
    if (text.empty()) {
        field.setText(std::string(negativeSymbol));
    } else if (range.location == 0 && text.find(negativeSymbol) == std::string::npos) {
        field.setText(std::string(negativeSymbol) + text);
    }
}

} // namespace brivant
