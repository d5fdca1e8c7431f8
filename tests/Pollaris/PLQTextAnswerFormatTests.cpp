/*
 * Checks how text answers are validated, explained, copied and logged by the plain, email and
 * confirmation formats. There are two ways in: isAnswerValid takes an answer object, which may be
 * text, a don't-know answer, a number or null, while isAnswerValidWithString takes typed text;
 * localizedInvalidValueStringWithAnswerString then supplies the message. For the email format an
 * implied text format carries the keyboard settings and the message. A confirmation format is
 * derived from an existing text format and takes over its input settings but not its pattern, so
 * its two ways in can disagree on the same text.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQHelpers.h"
#include "Pollaris/Common/Model/PLQQuestionResult.h"
#include "Pollaris/Common/Model/PLQTextAnswerFormat.h"
#include "foundation/Exception.h"
#include "foundation/Number.h"
#include "foundation/StringFormat.h"
#include "foundation/ValueObjects.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

using fnd::makeString;
using testsupport::archiveRoundTrip;

// Unwraps the result of create directly, so it suits only patterns known to compile.
fnd::RegularExpression expression(std::string_view pattern) {
    return fnd::RegularExpression::create(pattern).value();
}

// Builds the expected message from the localized string itself, so the tests do not depend on its
// wording or language.
std::string lengthMessage(int limit) {
    return fnd::formatString(PLQLocalizedString("TEXT_ANSWER_EXCEEDING_MAX_LENGTH_ALERT_MESSAGE"), {limit});
}

TEST(PLQTextFormats, LengthsCountUtf16Units) {
    auto format = PLQAnswerFormat::textAnswerFormatWithMaximumLength(5);
    // The limit is inclusive: five units pass and six fail. The emoji literals are split because a
    // hex escape takes in every hex digit after it, so a "c" or "d" right behind \x80 would become
    // part of the escape.
    const std::pair<std::string, bool> cases[] = {
        {"abcde", true},
        {"abcdef", false},
        {"ab\xF0\x9F\x98\x80"
         "c",
         true}, // an emoji is two units: 5
        {"abc\xF0\x9F\x98\x80"
         "d",
         false},                                            // 6
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", true}, // five two-byte letters are five units
        {"  abcd", false},                                  // measured untrimmed
    };
    for (const auto& [text, valid] : cases) {
        // Both calls agree here because no text is blank and the format has no pattern, which
        // leaves length as the only rule.
        EXPECT_EQ(format->isTextLengthValidWithString(text), valid) << text;
        EXPECT_EQ(format->isAnswerValidWithString(text), valid) << text;
    }
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("abcdef"), lengthMessage(5));
    // Makes sure the limit really ends up in the message; otherwise the comparison above could
    // match two texts that both lack it.
    EXPECT_NE(lengthMessage(5).find('5'), std::string::npos);
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("abc"), "");
    // The factory without a length sets no limit, so ten thousand characters pass.
    EXPECT_TRUE(PLQAnswerFormat::textAnswerFormat()->isAnswerValidWithString(std::string(10000, 'x')));

    // Only 0 means no limit.
    auto negative = PLQAnswerFormat::textAnswerFormatWithMaximumLength(-1);
    // A limit of -1 is compared like any other: one unit is more than -1, so even a single letter
    // is too long.
    EXPECT_FALSE(negative->isTextLengthValidWithString("a"));
    EXPECT_FALSE(negative->isAnswerValidWithString("a"));
    EXPECT_EQ(negative->localizedInvalidValueStringWithAnswerString("a"), lengthMessage(-1));
}

TEST(PLQTextFormats, BlankAndNonTextAnswers) {
    auto format = PLQTextAnswerFormat::create();
    for (std::string blank : {"", "  ", "\n\t \r\n"}) {
        EXPECT_FALSE(format->isAnswerValidWithString(blank));
        // A blank answer is invalid yet has no message, so an empty message must not be read as
        // proof that the answer is valid.
        EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString(blank), "");
    }
    EXPECT_FALSE(format->isAnswerValidWithString(std::nullopt));
    EXPECT_TRUE(format->isAnswerValid(makeString("hello")));
    // The don't-know answer is valid although it is not text, while a number or null is not.
    EXPECT_TRUE(format->isAnswerValid(PLQDontKnowAnswer::answer()));
    EXPECT_FALSE(format->isAnswerValid(fnd::Number::integer(3)));
    EXPECT_FALSE(format->isAnswerValid(nullptr));
    EXPECT_EQ(format->stringForAnswer(makeString("hello")), "hello");
    // Blank text yields no string at all, not the blank itself.
    EXPECT_EQ(format->stringForAnswer(makeString(" ")), std::nullopt);

    format->secureTextEntry = true;
    // One star is shown for each UTF-16 unit: p, two for the emoji, and w make four.
    EXPECT_EQ(format->stringForAnswer(makeString("p\xF0\x9F\x98\x80w")), "****");
}

TEST(PLQTextFormats, ExpressionsMatchAnywhere) {
    // A pattern only has to match somewhere in the text. To cover all of it, the pattern needs its
    // own anchors: "12 34" contains a digit, but the space fails ^\d+$.
    auto digit = PLQTextAnswerFormat::create(expression("\\d"), "Needs a digit");
    auto digitsOnly = PLQTextAnswerFormat::create(expression("^\\d+$"), "Digits only");
    const std::tuple<std::string, bool, bool> cases[] = {
        {"abc5def", true, false},
        {"12345", true, true},
        {"abc", false, false},
        {"12 34", true, false},
    };
    for (const auto& [text, forDigit, forDigitsOnly] : cases) {
        EXPECT_EQ(digit->isAnswerValidWithString(text), forDigit) << text;
        EXPECT_EQ(digitsOnly->isAnswerValidWithString(text), forDigitsOnly) << text;
    }
    EXPECT_EQ(digit->localizedInvalidValueStringWithAnswerString("abc"), "Needs a digit");
}

TEST(PLQTextFormats, MessagesCombineAndNeverReadMissingArguments) {
    auto format = PLQTextAnswerFormat::create(expression("^\\d+$"), "'%@' is no number");
    format->maximumLength = 3;
    // "abcd" breaks both rules, being four units long with a limit of 3 and not a number. The
    // messages are joined by a line break, length first. "1234" below breaks only the length rule
    // and gets only that message.
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("abcd"), lengthMessage(3) + "\n'abcd' is no number");
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("1234"), lengthMessage(3));

    // A definition's message is filled safely, whatever conversions it holds.
    format->invalidMessage = "%@ %@ %s %d %n %x";
    // There is one argument, the typed text. The first %@ takes it, the second %@ and %d find
    // nothing left and become empty, and %s, %n and %x stay as written. The spaces between them
    // remain, hence the double spaces.
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("ab"), "ab  %s  %n %x");
    format->invalidMessage = "TEXT_ANSWER_EXCEEDING_MAX_LENGTH_ALERT_MESSAGE";
    EXPECT_EQ(format->localizedInvalidValueStringWithAnswerString("ab"),
              fnd::formatString(PLQLocalizedString("TEXT_ANSWER_EXCEEDING_MAX_LENGTH_ALERT_MESSAGE"), {"ab"}))
        << "a message that is a key is looked up";
}

TEST(PLQTextFormats, ExpressionAndMessageComeTogether) {
    const std::string reason = "Both regular expression and invalid message properties must be set.";
    auto onlyExpression = PLQTextAnswerFormat::create(expression("x"), std::nullopt);
    auto onlyMessage = PLQTextAnswerFormat::create(std::nullopt, "message");
    // Creating a format with only one of the two succeeds; the mismatch shows up when
    // validateParameters is called.
    for (const auto& format : {onlyExpression, onlyMessage}) {
        try {
            format->validateParameters();
            // Reached only when nothing was thrown, since a test without this line would pass
            // silently in that case.
            ADD_FAILURE() << "no exception";
        } catch (const fnd::Exception& exception) {
            EXPECT_EQ(exception.name(), fnd::ExceptionName::invalidArgument);
            EXPECT_EQ(exception.reason(), reason);
        }
    }
    EXPECT_NO_THROW(
        PLQAnswerFormat::textAnswerFormatWithValidationRegularExpression(expression("x"), "m")->validateParameters());
    // Having neither is as valid as having both.
    EXPECT_NO_THROW(PLQTextAnswerFormat::create()->validateParameters());
}

TEST(PLQTextFormats, DefaultsResultsAndCopies) {
    auto format = PLQTextAnswerFormat::create();
    EXPECT_EQ(format->autocapitalizationType, ui::TextAutocapitalizationType::sentences);
    EXPECT_EQ(format->questionType(), PLQQuestionType::Text);
    auto result = format->resultWithIdentifier("name", makeString("Ada"));
    ASSERT_TRUE(result->isMemberOf(PLQTextQuestionResult::staticClass()));
    EXPECT_EQ(result->questionType, PLQQuestionType::Text);

    // The settings are moved away from what a new format holds, so a copy that missed one of them
    // could be noticed.
    format->showDontKnowButton = true;
    format->customDontKnowButtonText = "No idea";
    format->textContentType = ui::TextContentType::newPassword();
    format->passwordRules = ui::PasswordRules::fromDescriptor("minlength: 8;");
    format->keyboardType = ui::KeyboardType::numberPad;
    format->validationRegularExpression = expression("a");
    EXPECT_TRUE(format->shouldShowDontKnowButton());
    auto copy = std::dynamic_pointer_cast<PLQTextAnswerFormat>(format->copy());
    ASSERT_TRUE(copy);
    // The copy is a separate object, unlike that of the email format further down, which returns
    // itself.
    EXPECT_NE(copy, format);
    EXPECT_TRUE(copy->isEqual(*format));
    EXPECT_TRUE(copy->showDontKnowButton);
    EXPECT_EQ(copy->customDontKnowButtonText, "No idea");
    EXPECT_EQ(copy->passwordRules, format->passwordRules);
}

TEST(PLQTextFormats, SecureAnswersAreMaskedInLogsButKeptInResults) {
    auto secure = PLQTextAnswerFormat::create();
    secure->secureTextEntry = true;
    auto plain = PLQTextAnswerFormat::create();
    // Must exist before the log call, as it collects the lines logged from here on.
    testsupport::LogCapture capture;
    auto hidden = secure->resultWithIdentifier("pin", makeString("quay-secret-4"));
    auto shown = plain->resultWithIdentifier("name", makeString("Ada Quay"));
    // Both results go into a single line, so the checks below see a masked and a plain answer side
    // by side.
    fnd::DiagnosticsLog::info("{} {}", hidden->description(), shown->description());
    ASSERT_EQ(capture.lines().size(), 1u);
    const auto line = capture.lines()[0].message;
    EXPECT_EQ(line.find("quay-secret-4"), std::string::npos) << line;
    EXPECT_NE(line.find("***"), std::string::npos) << line;
    EXPECT_NE(line.find("Ada Quay"), std::string::npos) << "a plain answer is logged as it is";
    EXPECT_EQ(PLQTextOf(hidden->answer()), "quay-secret-4") << "the result still holds what the server must get";
}

TEST(PLQTextFormats, EveryFieldIsComparedCopiedAndArchived) {
    using testing::Participation;
    auto number = [](std::int64_t value) { return fnd::Id(fnd::Number::integer(value)); };
    auto flag = fnd::Id(fnd::Number::boolean(true));
    // Each row holds a property key, a value to set and the flags for how the property takes part.
    // The two don't-know properties have false in their last two flags, unlike the others. A field
    // added to the format needs a row here too.
    std::vector<Participation> table{
        {"maximumLength", number(4), true, true, true, true},
        {"validationRegularExpression", fnd::Boxed<fnd::RegularExpression>::make(expression("a+")), true, true, true,
         true},
        {"invalidMessage", makeString("m"), true, true, true, true},
        {"defaultTextAnswer", makeString("d"), true, true, true, true},
        {"textContentType", makeString("username"), true, true, true, true},
        {"passwordRules", makeString("required: digit;"), true, true, true, true},
        {"autocapitalizationType", number(3), true, true, true, true},
        {"autocorrectionType", number(2), true, true, true, true},
        {"spellCheckingType", number(1), true, true, true, true},
        {"keyboardType", number(7), true, true, true, true},
        {"multipleLines", flag, true, true, true, true},
        {"hideClearButton", flag, true, true, true, true},
        {"hideCharacterCountLabel", flag, true, true, true, true},
        {"secureTextEntry", flag, true, true, true, true},
        {"placeholder", makeString("p"), true, true, true, true},
        {"showDontKnowButton", flag, true, true, false, false},
        {"customDontKnowButtonText", makeString("c"), true, true, false, false},
    };
    // The format is passed as a factory, so the helper can make new ones as it needs and values
    // set for one row need not reach another.
    testing::expectParticipation([] { return PLQTextAnswerFormat::create(); }, table);
    // Covers only the two fields that the confirmation format adds; its factory needs both from
    // the start.
    testing::expectParticipation([] { return PLQConfirmTextAnswerFormat::create("first", "differs"); },
                                 {{"originalItemIdentifier", makeString("other"), true, true, true, true},
                                  {"errorMessage", makeString("e"), true, true, true, true}});
}

TEST(PLQTextFormats, EmailFormatUsesAFixedPattern) {
    auto email = PLQAnswerFormat::emailAnswerFormat();
    // The last part of the domain must have two to six letters: "co" and "museum" pass, "c" and
    // "abcdefg" fail, and "localhost" has no dot. The whole text has to match, so "see " in front
    // of a good address fails.
    const std::pair<std::string, bool> cases[] = {
        {"ada@example.org", true},      {"a.b+c%d_e-f@mail.example.co", true},
        {"x@y.museum", true},           {"ada@localhost", false},
        {"ada@example.c", false},       {"ada@example.abcdefg", false},
        {"ada example@x.org", false},   {"@example.org", false},
        {"see ada@example.org", false},
    };
    for (const auto& [address, valid] : cases) {
        EXPECT_EQ(email->isAnswerValidWithString(address), valid) << address;
        EXPECT_EQ(email->isAnswerValid(makeString(address)), valid) << address;
    }
    EXPECT_EQ(email->stringForAnswer(makeString("ada@example.org")), "ada@example.org");
    EXPECT_EQ(email->questionType(), PLQQuestionType::Text);
    EXPECT_TRUE(
        email->resultWithIdentifier("e", makeString("a@b.cd"))->isMemberOf(PLQTextQuestionResult::staticClass()));

    auto implied = std::dynamic_pointer_cast<const PLQTextAnswerFormat>(email->impliedAnswerFormat());
    ASSERT_TRUE(implied);
    EXPECT_EQ(email->impliedAnswerFormat(), implied) << "made once and kept";
    EXPECT_EQ(implied->keyboardType, ui::KeyboardType::emailAddress);
    EXPECT_EQ(implied->autocapitalizationType, ui::TextAutocapitalizationType::none);
    EXPECT_EQ(implied->autocorrectionType, ui::TextAutocorrectionType::no);
    EXPECT_EQ(implied->spellCheckingType, ui::TextSpellCheckingType::no);
    EXPECT_EQ(implied->textContentType, ui::TextContentType::emailAddress());
    // The message belongs to the email format and comes from its own key, not from the general
    // text rules.
    EXPECT_EQ(implied->localizedInvalidValueStringWithAnswerString("nope"),
              PLQLocalizedString("INVALID_EMAIL_ALERT_MESSAGE"));

    // Copying returns the same object, so a change made through the copy, such as
    // setUsernameField, is seen through the original too.
    EXPECT_EQ(email->copy(), email);
    EXPECT_TRUE(email->isEqual(*PLQEmailAnswerFormat::create()));
    auto decoded = archiveRoundTrip(email);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*email));
}

TEST(PLQTextFormats, UsernameFieldSwitchesTheContentType) {
    auto email = PLQEmailAnswerFormat::create();
    email->setUsernameField(true);
    EXPECT_TRUE(email->isUsernameField());
    auto implied = std::dynamic_pointer_cast<const PLQTextAnswerFormat>(email->impliedAnswerFormat());
    ASSERT_TRUE(implied);
    EXPECT_EQ(implied->textContentType, ui::TextContentType::username());
    email->setUsernameField(false);
    // implied was fetched before the flag was cleared, so the change has to reach the object
    // already handed out and not just a later one.
    EXPECT_EQ(implied->textContentType, ui::TextContentType::emailAddress());
}

TEST(PLQTextFormats, ConfirmationAcceptsAnyTextAndCarriesInputSettings) {
    auto original = PLQTextAnswerFormat::create(expression("^\\d+$"), "digits");
    original->maximumLength = 12;
    original->keyboardType = ui::KeyboardType::numberPad;
    original->multipleLines = true;
    original->hideClearButton = true;
    original->hideCharacterCountLabel = true;
    original->secureTextEntry = true;
    original->autocapitalizationType = ui::TextAutocapitalizationType::none;
    // Set to yes on purpose, here and for spell checking: the confirmation has to turn both off,
    // which a plain copy of the settings would not do.
    original->autocorrectionType = ui::TextAutocorrectionType::yes;
    original->spellCheckingType = ui::TextSpellCheckingType::yes;
    original->textContentType = ui::TextContentType::newPassword();
    original->passwordRules = ui::PasswordRules::fromDescriptor("minlength: 8;");
    original->placeholder = "PIN";
    original->defaultTextAnswer = "0000";
    original->showDontKnowButton = true;

    // Called through the provider interface, so the test covers the route open to code that does
    // not know the concrete format.
    const PLQConfirmAnswerFormatProvider& provider = *original;
    auto confirm = provider.confirmationAnswerFormatWithOriginalItemIdentifier("pin", "The PINs differ");
    EXPECT_EQ(confirm->originalItemIdentifier(), "pin");
    EXPECT_EQ(confirm->maximumLength, 12);
    EXPECT_EQ(confirm->keyboardType, ui::KeyboardType::numberPad);
    EXPECT_TRUE(confirm->multipleLines && confirm->hideClearButton && confirm->hideCharacterCountLabel &&
                confirm->isSecureTextEntry());
    EXPECT_EQ(confirm->autocapitalizationType, ui::TextAutocapitalizationType::none);
    EXPECT_EQ(confirm->autocorrectionType, ui::TextAutocorrectionType::no);
    EXPECT_EQ(confirm->spellCheckingType, ui::TextSpellCheckingType::no);
    EXPECT_EQ(confirm->textContentType, ui::TextContentType::newPassword());
    EXPECT_EQ(confirm->passwordRules, original->passwordRules);
    EXPECT_EQ(confirm->placeholder, "PIN");
    // From here on come the settings that are not carried over. A default text, for example, would
    // fill in the confirmation without it being typed.
    EXPECT_EQ(confirm->validationRegularExpression, std::nullopt);
    EXPECT_EQ(confirm->invalidMessage, std::nullopt);
    EXPECT_EQ(confirm->defaultTextAnswer, std::nullopt);
    EXPECT_FALSE(confirm->shouldShowDontKnowButton());

    // For the answer object any text that is not empty will do: a single space passes, and so do
    // 40 characters although maximumLength is 12. Only "" and objects of other kinds fail.
    EXPECT_TRUE(confirm->isAnswerValid(makeString(" ")));
    EXPECT_TRUE(confirm->isAnswerValid(makeString(std::string(40, 'x')))) << "no length rule for the answer object";
    EXPECT_TRUE(confirm->isAnswerValid(PLQDontKnowAnswer::answer()));
    EXPECT_FALSE(confirm->isAnswerValid(makeString("")));
    EXPECT_FALSE(confirm->isAnswerValid(fnd::Number::integer(1)));
    // The text passed in plays no part: a value and no value both give errorMessage.
    EXPECT_EQ(confirm->localizedInvalidValueStringWithAnswerString("anything"), "The PINs differ");
    EXPECT_EQ(confirm->localizedInvalidValueStringWithAnswerString(std::nullopt), "The PINs differ");
    EXPECT_FALSE(confirm->isAnswerValidWithString(" ")) << "typed text follows the text rules";

    auto copy = std::dynamic_pointer_cast<PLQConfirmTextAnswerFormat>(confirm->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*confirm));
    EXPECT_EQ(copy->errorMessage(), "The PINs differ");
    auto decoded = archiveRoundTrip(confirm);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*confirm));

    try {
        // The form without arguments throws, because a confirmation cannot do without the original
        // item's identifier and the message.
        PLQConfirmTextAnswerFormat::create();
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.reason(), "method unavailable");
    }
}

} // namespace
} // namespace pollaris
