/*
 * Describes the keyboard a text input wants, as plain values. The enums and the string-valued
 * kinds are gathered in one comparable struct, and a holder class gives an input that struct both
 * as a whole and property by property. The setters only store: nothing here checks a value or
 * tells the keyboard that it changed.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace ui {

// The keyboard a text input asks for. The values are the platform's numbers, which code compares against.
enum class KeyboardType {
    // The trailing underscore is needed because `default` is a C++ keyword; `continue_` below has
    // it for the same reason.
    default_ = 0,
    asciiCapable = 1,
    numbersAndPunctuation = 2,
    url = 3,
    numberPad = 4,
    phonePad = 5,
    namePhonePad = 6,
    emailAddress = 7,
    decimalPad = 8,
    twitter = 9,
    webSearch = 10,
    asciiCapableNumberPad = 11,
};

enum class KeyboardAppearance { default_ = 0, dark = 1, light = 2 };

// The title of the return key.
enum class ReturnKeyType {
    // The numbers 2 and 8 are skipped, so the values are written out; letting the compiler count
    // would shift `join` and those after it.
    default_ = 0,
    go = 1,
    join = 3,
    next = 4,
    route = 5,
    search = 6,
    send = 7,
    done = 9,
    emergencyCall = 10,
    continue_ = 11,
};

// Here 0 means no capitalization, not a default as in the other enums, so a zeroed value differs
// from the `sentences` that TextInputTraits starts with.
enum class TextAutocapitalizationType { none = 0, words = 1, sentences = 2, allCharacters = 3 };
// Not to be read as a boolean: `no` is 1 and so would count as true.
enum class TextAutocorrectionType { default_ = 0, no = 1, yes = 2 };
enum class TextSpellCheckingType { default_ = 0, no = 1, yes = 2 };

// What a text input holds, so that the system can offer matching suggestions (a string-valued kind).
struct TextContentType {
    // Any string can be held, not just those below, and equality compares it exactly:
    // TextContentType{"tel"} equals telephoneNumber(), "Tel" does not.
    std::string rawValue;

    static TextContentType name() { return {"name"}; }
    static TextContentType givenName() { return {"given-name"}; }
    static TextContentType familyName() { return {"family-name"}; }
    static TextContentType emailAddress() { return {"email"}; }
    static TextContentType telephoneNumber() { return {"tel"}; }
    static TextContentType fullStreetAddress() { return {"street-address"}; }
    static TextContentType postalCode() { return {"postal-code"}; }
    static TextContentType url() { return {"url"}; }
    static TextContentType username() { return {"username"}; }
    static TextContentType password() { return {"password"}; }
    static TextContentType newPassword() { return {"new-password"}; }
    static TextContentType oneTimeCode() { return {"one-time-code"}; }

    bool operator==(const TextContentType&) const = default;
};

// Rules a generated password must follow, in the platform's descriptor syntax ("minlength: 8; required: digit;").
struct PasswordRules {
    std::string descriptor;

    // The descriptor is kept as given, neither parsed nor checked. Equality is therefore textual:
    // "minlength: 8;" and "minlength:8;" are different rules.
    static PasswordRules fromDescriptor(std::string descriptor) { return {std::move(descriptor)}; }
    bool operator==(const PasswordRules&) const = default;
};

// Everything a text input tells the keyboard.
struct TextInputTraits {
    KeyboardType keyboardType = KeyboardType::default_;
    KeyboardAppearance keyboardAppearance = KeyboardAppearance::default_;
    ReturnKeyType returnKeyType = ReturnKeyType::default_;
    bool enablesReturnKeyAutomatically = false;
    TextAutocapitalizationType autocapitalizationType = TextAutocapitalizationType::sentences;
    TextAutocorrectionType autocorrectionType = TextAutocorrectionType::default_;
    TextSpellCheckingType spellCheckingType = TextSpellCheckingType::default_;
    // Only a flag here; hiding the characters is up to the input that reads it.
    bool secureTextEntry = false;
    // Absent: none given.
    std::optional<TextContentType> textContentType;
    // Absent is not the same as present with an empty descriptor; the two compare unequal.
    std::optional<PasswordRules> passwordRules;

    // Compares member by member, so a field added above takes part without further code.
    bool operator==(const TextInputTraits&) const = default;
};

// The traits as properties of a text input (a text field, a text view, a search bar).
class TextInputTraitsHolder {
public:
    // Refers to the live traits, so later setter calls show through it; copy the struct to keep a
    // snapshot or to compare before and after.
    const TextInputTraits& textInputTraits() const { return traits_; }
    // Replaces every trait at once: a field the caller left untouched in `traits` goes back to its
    // default. To change just one, use its own setter or start from a copy of textInputTraits().
    void setTextInputTraits(const TextInputTraits& traits) { traits_ = traits; }

    KeyboardType keyboardType() const { return traits_.keyboardType; }
    void setKeyboardType(KeyboardType type) { traits_.keyboardType = type; }
    KeyboardAppearance keyboardAppearance() const { return traits_.keyboardAppearance; }
    void setKeyboardAppearance(KeyboardAppearance appearance) { traits_.keyboardAppearance = appearance; }
    ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { traits_.returnKeyType = type; }
    bool enablesReturnKeyAutomatically() const { return traits_.enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool enables) { traits_.enablesReturnKeyAutomatically = enables; }
    TextAutocapitalizationType autocapitalizationType() const { return traits_.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { traits_.autocapitalizationType = type; }
    TextAutocorrectionType autocorrectionType() const { return traits_.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType type) { traits_.autocorrectionType = type; }
    TextSpellCheckingType spellCheckingType() const { return traits_.spellCheckingType; }
    void setSpellCheckingType(TextSpellCheckingType type) { traits_.spellCheckingType = type; }
    bool isSecureTextEntry() const { return traits_.secureTextEntry; }
    void setSecureTextEntry(bool secure) { traits_.secureTextEntry = secure; }
    const std::optional<TextContentType>& textContentType() const { return traits_.textContentType; }
    // Passing std::nullopt clears the kind again.
    void setTextContentType(std::optional<TextContentType> type) { traits_.textContentType = std::move(type); }
    const std::optional<PasswordRules>& passwordRules() const { return traits_.passwordRules; }
    void setPasswordRules(std::optional<PasswordRules> rules) { traits_.passwordRules = std::move(rules); }

protected:
    // Protected and not virtual: an input cannot be deleted through a pointer to this class, so no
    // virtual destructor is needed.
    ~TextInputTraitsHolder() = default;

private:
    TextInputTraits traits_;
};

} // namespace ui
