/*
 * Judges typed text, words the complaint when it fails, and turns accepted answers into results
 * and display strings. Answers arrive as untyped objects: PLQTextOf extracts the text, the string
 * checks judge it, and the don't-know answer is accepted beside text. The same length and
 * expression checks serve validation and the messages, so the two agree. The e-mail format has no
 * checks of its own here; it builds and keeps a configured text format and hands that out as its
 * implied format. The confirmation format inherits from the text format but replaces both the
 * answer check and the message.
 */
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"

#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "foundation/Exception.h"
#include "foundation/NumberFormatter.h"
#include "foundation/SecretValues.h"
#include "foundation/StringFormat.h"
#include "foundation/UnicodeText.h"
#include "foundation/ValueObjects.h"

#include <fmt/format.h>

namespace pollaris {

namespace {
// Archived by their raw texts.
std::optional<std::string> contentTypeName(const PLQTextAnswerFormat& format) {
    return format.textContentType ? std::optional<std::string>(format.textContentType->rawValue) : std::nullopt;
}
// An absent name clears the field instead of storing an empty type, so "not set" survives being
// written and read back. The password rules below follow the same scheme.
void setContentTypeName(PLQTextAnswerFormat& format, std::optional<std::string> name) {
    format.textContentType =
        name ? std::optional<ui::TextContentType>(ui::TextContentType{std::move(*name)}) : std::nullopt;
}
std::optional<std::string> passwordRulesDescriptor(const PLQTextAnswerFormat& format) {
    return format.passwordRules ? std::optional<std::string>(format.passwordRules->descriptor) : std::nullopt;
}
void setPasswordRulesDescriptor(PLQTextAnswerFormat& format, std::optional<std::string> descriptor) {
    format.passwordRules =
        descriptor ? std::optional<ui::PasswordRules>(ui::PasswordRules::fromDescriptor(std::move(*descriptor)))
                   : std::nullopt;
}

bool isDontKnow(const fnd::Id& answer) {
    return answer == PLQDontKnowAnswer::answer();
}

// Anchored at both ends because the expression check accepts a match anywhere in the text; without
// the anchors an address inside a longer sentence would pass. The last part must be two to six
// letters: an ending in .org passes, one in .technology, with ten letters, does not.
constexpr std::string_view emailPattern = "^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,6}$";
} // namespace

void PLQTextAnswerFormat::describe(fnd::ClassBuilder<PLQTextAnswerFormat>& c) {
    // The content type and password rules are exchanged as plain strings through the converter
    // pairs above; the other properties bind straight to their fields.
    c.name("PLQTextAnswerFormat")
        .property("maximumLength", &PLQTextAnswerFormat::maximumLength)
        .property("validationRegularExpression", &PLQTextAnswerFormat::validationRegularExpression)
        .property("invalidMessage", &PLQTextAnswerFormat::invalidMessage)
        .property("defaultTextAnswer", &PLQTextAnswerFormat::defaultTextAnswer)
        .property("textContentType", contentTypeName, setContentTypeName)
        .property("passwordRules", passwordRulesDescriptor, setPasswordRulesDescriptor)
        .property("autocapitalizationType", &PLQTextAnswerFormat::autocapitalizationType)
        .property("autocorrectionType", &PLQTextAnswerFormat::autocorrectionType)
        .property("spellCheckingType", &PLQTextAnswerFormat::spellCheckingType)
        .property("keyboardType", &PLQTextAnswerFormat::keyboardType)
        .property("multipleLines", &PLQTextAnswerFormat::multipleLines)
        .property("hideClearButton", &PLQTextAnswerFormat::hideClearButton)
        .property("hideCharacterCountLabel", &PLQTextAnswerFormat::hideCharacterCountLabel)
        .property("secureTextEntry", &PLQTextAnswerFormat::secureTextEntry)
        .property("placeholder", &PLQTextAnswerFormat::placeholder);
}

std::shared_ptr<PLQTextAnswerFormat> PLQTextAnswerFormat::create(std::int64_t maximumLength) {
    auto format = std::make_shared<PLQTextAnswerFormat>();
    // Stored unchecked: a negative length is accepted here and then makes
    // isTextLengthValidWithString reject whatever is typed.
    format->maximumLength = maximumLength;
    return format;
}

std::shared_ptr<PLQTextAnswerFormat>
PLQTextAnswerFormat::create(std::optional<fnd::RegularExpression> validationRegularExpression,
                            std::optional<std::string> invalidMessage) {
    // The length limit stays 0, so the expression is the one rule besides the blank check. An
    // expression without its message, or the reverse, is accepted here and raises later, in
    // validateParameters.
    auto format = std::make_shared<PLQTextAnswerFormat>();
    format->validationRegularExpression = std::move(validationRegularExpression);
    format->invalidMessage = std::move(invalidMessage);
    return format;
}

void PLQTextAnswerFormat::validateParameters() const {
    Subclass::validateParameters();
    // Compares presence, not content: both set or both absent passes. The pairing matters because
    // localizedInvalidValueStringWithAnswerString takes its wording from invalidMessage when the
    // expression fails.
    if (validationRegularExpression.has_value() != invalidMessage.has_value()) {
        fnd::Exception::raise(fnd::ExceptionName::invalidArgument,
                              "Both regular expression and invalid message properties must be set.");
    }
}

const fnd::Class& PLQTextAnswerFormat::questionResultClass() const {
    return PLQTextQuestionResult::staticClass();
}

std::shared_ptr<PLQQuestionResult>
PLQTextAnswerFormat::resultWithIdentifier(const std::optional<std::string>& identifier, const fnd::Id& answer) const {
    // The text is registered before the result that holds it is built.
    if (secureTextEntry) {
        // The field is this format's item: its latest answer is the one a log or a kept copy must not show.
        auto field = fmt::format("{}/{}", static_cast<const void*>(this), identifier.value_or(""));
        // The key joins this object's address and the identifier, so one format used for two items
        // keeps two entries, and a copy of the format has its own. An answer without text is
        // passed on as empty text.
        fnd::SecretValues::remember(field, identifier.value_or(""), PLQTextOf(answer).value_or(""));
    }
    return Subclass::resultWithIdentifier(identifier, answer);
}

bool PLQTextAnswerFormat::isAnswerValid(const fnd::Id& answer) const {
    // Text is settled by the typed-text rules alone: when they reject it, the don't-know
    // comparison below is not reached.
    if (auto text = PLQTextOf(answer)) {
        return isAnswerValidWithString(text);
    }
    return isDontKnow(answer);
}

bool PLQTextAnswerFormat::isAnswerValidWithString(const std::optional<std::string>& text) const {
    // The presence test must come first, as the later ones dereference the text. Trimming serves
    // the blank test alone; length and expression see the text as typed, so with a limit of 3, "
    // ab " counts as 4 and fails.
    return text && !fnd::trimmingWhitespaceAndNewlines(*text).empty() && isTextLengthValidWithString(*text) &&
           isTextRegularExpressionValidWithString(*text);
}

// Length is in UTF-16 units, not visible characters. An emoji outside the basic plane takes two,
// so a limit of 3 admits one such emoji plus a letter but not two emoji. The sign is tested before
// the cast, which would turn -1 into a huge limit.
bool PLQTextAnswerFormat::isTextLengthValidWithString(const std::string& text) const {
    // Only 0 lifts the limit; a negative one is exceeded by every text.
    return maximumLength == 0 || (maximumLength > 0 && fnd::utf16Length(text) <= std::uint64_t(maximumLength));
}

bool PLQTextAnswerFormat::isTextRegularExpressionValidWithString(const std::string& text) const {
    // An expression meant to cover the whole text needs its own anchors: [0-9]+ accepts "ab1",
    // while ^[0-9]+$ rejects it.
    return !validationRegularExpression || validationRegularExpression->firstMatch(text).has_value();
}

std::optional<std::string>
PLQTextAnswerFormat::localizedInvalidValueStringWithAnswerString(const std::optional<std::string>& text) const {
    std::string message;
    // Blank text is invalid as an answer yet gets an empty message, so an empty message does not
    // prove that the text is valid.
    if (!text || fnd::trimmingWhitespaceAndNewlines(*text).empty()) {
        return message;
    }
    if (!isTextLengthValidWithString(*text)) {
        // The limit is passed as a double, hence no fraction digits; without grouping, 1000 reads
        // "1000" and not "1,000".
        fnd::NumberFormatter formatter;
        formatter.setUsesGroupingSeparator(false);
        formatter.setMaximumFractionDigits(0);
        message = fnd::formatString(PLQLocalizedString("TEXT_ANSWER_EXCEEDING_MAX_LENGTH_ALERT_MESSAGE"),
                                    {formatter.string(double(maximumLength))});
    }
    if (!isTextRegularExpressionValidWithString(*text)) {
        // Both rules are tested, so a text that is too long and also fails the expression gets the
        // length message first and the other on a second line.
        if (!message.empty()) {
            message += "\n";
        }
        // The message comes from the app definition: filled safely, never as a printf format.
        message += fnd::formatString(PLQLocalizedString(invalidMessage.value_or("")), {*text});
    }
    return message;
}

std::optional<std::string> PLQTextAnswerFormat::stringForAnswer(const fnd::Id& answer) const {
    auto text = PLQTextOf(answer);
    // isAnswerValid is virtual, so a confirmation format applies its own looser rule here. A valid
    // answer that holds no text still gives none.
    if (!text || !isAnswerValid(answer)) {
        return std::nullopt;
    }
    return secureTextEntry ? std::string(fnd::utf16Length(*text), '*') : *text;
}

std::shared_ptr<PLQConfirmTextAnswerFormat>
PLQTextAnswerFormat::confirmationAnswerFormatWithOriginalItemIdentifier(const std::string& originalItemIdentifier,
                                                                        const std::string& errorMessage) const {
    // The expression, its message and the default text stay unset. The length limit is carried
    // over, but the confirmation's isAnswerValid does not consult it; the inherited
    // isAnswerValidWithString does. Settings are copied one by one, so a new input setting has to
    // be added here too.
    auto confirmation = PLQConfirmTextAnswerFormat::create(originalItemIdentifier, errorMessage);
    confirmation->maximumLength = maximumLength;
    confirmation->keyboardType = keyboardType;
    confirmation->multipleLines = multipleLines;
    confirmation->hideClearButton = hideClearButton;
    confirmation->hideCharacterCountLabel = hideCharacterCountLabel;
    confirmation->secureTextEntry = secureTextEntry;
    confirmation->autocapitalizationType = autocapitalizationType;
    confirmation->textContentType = textContentType;
    confirmation->passwordRules = passwordRules;
    confirmation->placeholder = placeholder;
    // Not taken from the original: a correction applied in one field alone would make the two
    // texts differ.
    confirmation->autocorrectionType = ui::TextAutocorrectionType::no;
    confirmation->spellCheckingType = ui::TextSpellCheckingType::no;
    return confirmation;
}

fnd::Id PLQTextAnswerFormat::copy() const {
    return copyWithSettings();
}

// E-mail

void PLQEmailAnswerFormat::describe(fnd::ClassBuilder<PLQEmailAnswerFormat>& c) {
    // Reachable by key only (the serializer sets it), as e-mail formats compare, copy and archive as a class.
    c.name("PLQEmailAnswerFormat")
        .property("usernameField", &PLQEmailAnswerFormat::isUsernameField, &PLQEmailAnswerFormat::setUsernameField,
                  fnd::Prop::none);
}

const fnd::Class& PLQEmailAnswerFormat::questionResultClass() const {
    return PLQTextQuestionResult::staticClass();
}

const std::shared_ptr<PLQTextAnswerFormat>& PLQEmailAnswerFormat::textFormat() const {
    // Built on the first call, then shared: impliedAnswerFormat hands out this same object, so a
    // later setUsernameField shows through to whoever already holds it.
    if (!impliedFormat_) {
        // value() relies on the fixed pattern compiling. The message is looked up now and kept
        // with the format.
        auto format = PLQTextAnswerFormat::create(fnd::RegularExpression::create(emailPattern).value(),
                                                  PLQLocalizedString("INVALID_EMAIL_ALERT_MESSAGE"));
        format->keyboardType = ui::KeyboardType::emailAddress;
        format->multipleLines = false;
        format->spellCheckingType = ui::TextSpellCheckingType::no;
        format->autocapitalizationType = ui::TextAutocapitalizationType::none;
        format->autocorrectionType = ui::TextAutocorrectionType::no;
        format->textContentType = ui::TextContentType::emailAddress();
        impliedFormat_ = std::move(format);
    }
    return impliedFormat_;
}

std::shared_ptr<const PLQAnswerFormat> PLQEmailAnswerFormat::impliedAnswerFormat() const {
    return textFormat();
}

void PLQEmailAnswerFormat::setUsernameField(bool usernameField) {
    usernameField_ = usernameField;
    // Fetching the format builds it if needed, which must happen before the content type is set:
    // textFormat starts with the e-mail type and does not read usernameField_.
    const auto& format = textFormat();
    if (format->isMemberOf(PLQTextAnswerFormat::staticClass())) {
        format->textContentType = usernameField ? ui::TextContentType::username() : ui::TextContentType::emailAddress();
    }
}

// Confirmation

void PLQConfirmTextAnswerFormat::describe(fnd::ClassBuilder<PLQConfirmTextAnswerFormat>& c) {
    // The factory uses new because the constructor is private and std::make_shared could not reach
    // it. The object starts with an empty identifier and message, to be filled through the
    // properties.
    c.name("PLQConfirmTextAnswerFormat")
        .factory([] { return std::shared_ptr<PLQConfirmTextAnswerFormat>(new PLQConfirmTextAnswerFormat()); })
        .property("originalItemIdentifier", &PLQConfirmTextAnswerFormat::originalItemIdentifier_)
        .property("errorMessage", &PLQConfirmTextAnswerFormat::errorMessage_);
}

std::shared_ptr<PLQConfirmTextAnswerFormat> PLQConfirmTextAnswerFormat::create(std::string originalItemIdentifier,
                                                                               std::string errorMessage) {
    std::shared_ptr<PLQConfirmTextAnswerFormat> format(new PLQConfirmTextAnswerFormat());
    format->originalItemIdentifier_ = std::move(originalItemIdentifier);
    format->errorMessage_ = std::move(errorMessage);
    return format;
}

std::shared_ptr<PLQConfirmTextAnswerFormat> PLQConfirmTextAnswerFormat::create() {
    // No return follows, as raise does not come back.
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

bool PLQConfirmTextAnswerFormat::isAnswerValid(const fnd::Id& answer) const {
    // Looser than the parent: three spaces count as an answer here, and neither length nor
    // expression is checked.
    auto text = PLQTextOf(answer);
    return (text && !text->empty()) || isDontKnow(answer);
}

std::optional<std::string>
PLQConfirmTextAnswerFormat::localizedInvalidValueStringWithAnswerString(const std::optional<std::string>&) const {
    // The text is not looked at, so getting a message back says nothing about whether the text is
    // wrong.
    return errorMessage_;
}

// Factories

std::shared_ptr<PLQTextAnswerFormat> PLQAnswerFormat::textAnswerFormat() {
    // The default argument of 0 means no length limit.
    return PLQTextAnswerFormat::create();
}

std::shared_ptr<PLQTextAnswerFormat> PLQAnswerFormat::textAnswerFormatWithMaximumLength(std::int64_t maximumLength) {
    return PLQTextAnswerFormat::create(maximumLength);
}

std::shared_ptr<PLQTextAnswerFormat> PLQAnswerFormat::textAnswerFormatWithValidationRegularExpression(
    const fnd::RegularExpression& validationRegularExpression, const std::string& invalidMessage) {
    // Both parts are set here, so the pairing test in validateParameters passes.
    return PLQTextAnswerFormat::create(validationRegularExpression, invalidMessage);
}

std::shared_ptr<PLQEmailAnswerFormat> PLQAnswerFormat::emailAnswerFormat() {
    // Each call gives a separate object with its own text format, so marking one as a user name
    // field leaves the others alone.
    return PLQEmailAnswerFormat::create();
}

} // namespace pollaris
