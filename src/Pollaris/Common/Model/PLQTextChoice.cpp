/*
 * Builds the selectable choices of a question: text choices, text choices with an extra text view,
 * and image choices. In each class one full create makes an object from Blank{} and then fills its
 * fields, while the shorter overloads of the text classes add defaults and forward to it. Both
 * text classes fill their common fields through assign, so the variant with a text view adds just
 * its own settings. The describe functions register the same blank construction together with a
 * key for each field. Calling create without arguments raises.
 */
#include "Pollaris/Common/Model/PLQTextChoice.h"

#include "foundation/Exception.h"
#include "ui/AttributedStringValue.h"
#include "ui/ImageValue.h"

namespace pollaris {

namespace {
// Marked noreturn so that the create functions without arguments, which declare a return type, can
// end in this call with no return statement.
[[noreturn]] void raiseUnavailable() {
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}
} // namespace

void PLQTextChoice::describe(fnd::ClassBuilder<PLQTextChoice>& c) {
    // The factory starts from Blank{} because create() without arguments raises; the properties
    // then supply the content.
    c.name("PLQTextChoice")
        .factory([] { return std::make_shared<PLQTextChoice>(Blank{}); })
        .property("text", &PLQTextChoice::text_)
        .property("primaryTextAttributedString", &PLQTextChoice::primaryTextAttributedString_)
        .property("detailText", &PLQTextChoice::detailText_)
        .property("detailTextAttributedString", &PLQTextChoice::detailTextAttributedString_)
        .property("value", &PLQTextChoice::value_)
        .property("exclusive", &PLQTextChoice::exclusive_);
}

void PLQTextChoice::assign(std::optional<std::string> text,
                           std::optional<ui::AttributedString> primaryTextAttributedString,
                           std::optional<std::string> detailText,
                           std::optional<ui::AttributedString> detailTextAttributedString, fnd::Id value,
                           bool exclusive) {
    // Overwrites all six common fields and checks none of them: an absent text or a null value is
    // stored as given. The parameters are taken by value, so the moves empty this function's own
    // copies.
    text_ = std::move(text);
    primaryTextAttributedString_ = std::move(primaryTextAttributedString);
    detailText_ = std::move(detailText);
    detailTextAttributedString_ = std::move(detailTextAttributedString);
    value_ = std::move(value);
    exclusive_ = exclusive;
}

std::shared_ptr<PLQTextChoice> PLQTextChoice::create(std::optional<std::string> text,
                                                     std::optional<ui::AttributedString> primaryTextAttributedString,
                                                     std::optional<std::string> detailText,
                                                     std::optional<ui::AttributedString> detailTextAttributedString,
                                                     fnd::Id value, bool exclusive) {
    // The object is made here and filled by assign, which lets PLQTextChoiceOther create its own
    // type and still reuse the same filling step.
    auto choice = std::make_shared<PLQTextChoice>(Blank{});
    choice->assign(std::move(text), std::move(primaryTextAttributedString), std::move(detailText),
                   std::move(detailTextAttributedString), std::move(value), exclusive);
    return choice;
}

std::shared_ptr<PLQTextChoice> PLQTextChoice::create(std::optional<std::string> text,
                                                     std::optional<std::string> detailText, fnd::Id value,
                                                     bool exclusive) {
    // The two nullopt arguments are the attributed forms of the text and the detail text, so a
    // choice made this way has plain strings alone.
    return create(std::move(text), std::nullopt, std::move(detailText), std::nullopt, std::move(value), exclusive);
}

std::shared_ptr<PLQTextChoice> PLQTextChoice::create(std::optional<std::string> text, fnd::Id value) {
    // Forwards to the four-argument overload, which forwards to the full one. The choice has no
    // detail text and is not exclusive.
    return create(std::move(text), std::nullopt, std::move(value), false);
}

std::shared_ptr<PLQTextChoice> PLQTextChoice::create() {
    raiseUnavailable();
}

void PLQTextChoiceOther::describe(fnd::ClassBuilder<PLQTextChoiceOther>& c) {
    // textViewText is registered with fnd::Prop::none, unlike the three settings before it. It is
    // the text view's content rather than part of the choice's definition, and neither create nor
    // copy takes it.
    c.name("PLQTextChoiceOther")
        .factory([] { return std::make_shared<PLQTextChoiceOther>(Blank{}); })
        .property("textViewPlaceholderText", &PLQTextChoiceOther::textViewPlaceholderText_)
        .property("textViewInputOptional", &PLQTextChoiceOther::textViewInputOptional_)
        .property("textViewStartsHidden", &PLQTextChoiceOther::textViewStartsHidden_)
        .property("textViewText", &PLQTextChoiceOther::textViewText, fnd::Prop::none);
}

std::shared_ptr<PLQTextChoiceOther> PLQTextChoiceOther::create(
    std::optional<std::string> text, std::optional<ui::AttributedString> primaryTextAttributedString,
    std::optional<std::string> detailText, std::optional<ui::AttributedString> detailTextAttributedString,
    fnd::Id value, bool exclusive, std::optional<std::string> textViewPlaceholderText, bool textViewInputOptional,
    bool textViewStartsHidden) {
    auto choice = std::make_shared<PLQTextChoiceOther>(Blank{});
    // The inherited fields go through the shared assign; the three text view settings are then set
    // directly, as assign does not know them.
    choice->assign(std::move(text), std::move(primaryTextAttributedString), std::move(detailText),
                   std::move(detailTextAttributedString), std::move(value), exclusive);
    choice->textViewPlaceholderText_ = std::move(textViewPlaceholderText);
    choice->textViewInputOptional_ = textViewInputOptional;
    choice->textViewStartsHidden_ = textViewStartsHidden;
    return choice;
}

std::shared_ptr<PLQTextChoiceOther> PLQTextChoiceOther::create(std::optional<std::string> text,
                                                               std::optional<std::string> detailText, fnd::Id value,
                                                               bool exclusive,
                                                               std::optional<std::string> textViewPlaceholderText) {
    // The closing pair of true values makes the text view's input optional and starts the view
    // hidden. A choice that requires input, or shows the view at once, needs the full overload.
    return create(std::move(text), std::nullopt, std::move(detailText), std::nullopt, std::move(value), exclusive,
                  std::move(textViewPlaceholderText), true, true);
}

std::shared_ptr<PLQTextChoiceOther> PLQTextChoiceOther::create() {
    raiseUnavailable();
}

fnd::Id PLQTextChoiceOther::copy() const {
    // The value is copied as well, so the new choice does not share it; a null value has no copy()
    // to call and is passed on as null. Fields are handed over one by one, so a new setting must
    // be added both here and to the full create. The result is a plain PLQTextChoiceOther, so a
    // subclass needs its own override.
    return create(text(), primaryTextAttributedString(), detailText(), detailTextAttributedString(),
                  value() ? value()->copy() : nullptr, exclusive(), textViewPlaceholderText_, textViewInputOptional_,
                  textViewStartsHidden_);
}

void PLQImageChoice::describe(fnd::ClassBuilder<PLQImageChoice>& c) {
    // Unlike the text choices, an image choice registers no detail text and no exclusive flag.
    c.name("PLQImageChoice")
        .factory([] { return std::make_shared<PLQImageChoice>(Blank{}); })
        .property("text", &PLQImageChoice::text_)
        .property("value", &PLQImageChoice::value_)
        .property("normalStateImage", &PLQImageChoice::normalStateImage_)
        .property("selectedStateImage", &PLQImageChoice::selectedStateImage_);
}

std::shared_ptr<PLQImageChoice> PLQImageChoice::create(std::shared_ptr<ui::Image> normalStateImage,
                                                       std::shared_ptr<ui::Image> selectedStateImage,
                                                       std::optional<std::string> text, fnd::Id value) {
    // The images come first in the argument list, before text and value. They are held by shared
    // pointer, so the choice refers to the caller's images instead of duplicating them, and a null
    // image is stored as given.
    auto choice = std::make_shared<PLQImageChoice>(Blank{});
    choice->normalStateImage_ = std::move(normalStateImage);
    choice->selectedStateImage_ = std::move(selectedStateImage);
    choice->text_ = std::move(text);
    choice->value_ = std::move(value);
    return choice;
}

std::shared_ptr<PLQImageChoice> PLQImageChoice::create() {
    raiseUnavailable();
}

} // namespace pollaris
