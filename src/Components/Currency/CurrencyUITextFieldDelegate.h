#pragma once

#include "Components/Currency/CurrencyFormatter.h"
#include "Components/Currency/CurrencyFormatting.h"
#include "ui/TextField.h"

#include <concepts>
#include <memory>

namespace brivant {

// Makes a text field a currency field: installed as its delegate, it applies every edit itself. Typed digits are
// read as a whole number of the smallest unit and reformatted after each keystroke, the caret keeps its distance
// from the end without passing a trailing currency symbol, and editing ends with the amount clamped to the limits
// (or cleared when zero, if asked). Every callback also goes to the passthrough delegate, which may veto an edit.
// The field holds its delegate weakly: the field's owner keeps this alive. Main thread only.
class CurrencyUITextFieldDelegate : public ui::TextFieldDelegate {
public:
    // With a formatter of default settings.
    static std::shared_ptr<CurrencyUITextFieldDelegate> create();
    static std::shared_ptr<CurrencyUITextFieldDelegate> create(std::shared_ptr<CurrencyFormatter> formatter);

    template <typename Formatter>
    requires std::derived_from<Formatter, CurrencyFormatting> && std::derived_from<Formatter, CurrencyAdjusting>
    explicit CurrencyUITextFieldDelegate(const std::shared_ptr<Formatter>& formatter) { setFormatter(formatter); }

    // Every editing step reads the formatter, so a null one is ignored.
    template <typename Formatter>
    requires std::derived_from<Formatter, CurrencyFormatting> && std::derived_from<Formatter, CurrencyAdjusting>
    void setFormatter(const std::shared_ptr<Formatter>& formatter) {
        if (formatter) {
            formatting_ = formatter;
            adjusting_ = formatter;
        }
    }
    const std::shared_ptr<CurrencyFormatting>& formatting() const { return formatting_; }
    const std::shared_ptr<CurrencyAdjusting>& adjusting() const { return adjusting_; }

    bool clearsWhenValueIsZero() const { return clearsWhenValueIsZero_; }
    void setClearsWhenValueIsZero(bool clears) { clearsWhenValueIsZero_ = clears; }

    std::shared_ptr<ui::TextFieldDelegate> passthroughDelegate() const { return passthroughDelegate_.lock(); }
    // Held weakly; the delegate itself is refused.
    void setPassthroughDelegate(const std::shared_ptr<ui::TextFieldDelegate>& delegate);

    Callback implementedCallbacks() const override;
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    // Always no: the text and caret are already as the edit leaves them.
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, fnd::Range range,
                                                const std::string& replacement) override;
    bool textFieldShouldClear(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

protected:
    virtual void deleteCharacters(ui::TextField& field, fnd::Range range);
    virtual void insertDigits(ui::TextField& field, const std::string& input, fnd::Range range);
    virtual void insertMinusSign(ui::TextField& field, fnd::Range range, const std::string& input);

private:
    // The passthrough delegate when it implements the callback.
    std::shared_ptr<ui::TextFieldDelegate> passthrough(Callback callback) const;
    // The formatted text, or empty when the formatter cannot read it.
    void setFormattedText(ui::TextField& field, const std::string& text);

    std::shared_ptr<CurrencyFormatting> formatting_;
    std::shared_ptr<CurrencyAdjusting> adjusting_;
    bool clearsWhenValueIsZero_ = false;
    std::weak_ptr<ui::TextFieldDelegate> passthroughDelegate_;
};

} // namespace brivant
