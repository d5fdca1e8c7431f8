/*
 * Plays keyboard actions into a view through its KeyInput interface. Each call first holds a
 * shared pointer to the view, because code run by the input may drop its other owners. The typing
 * calls then go through editing(), which makes the view first responder or gives null, and null
 * ends the call with false before anything is inserted.
 */
#include "ui/TypingSimulation.h"

#include "foundation/UnicodeText.h"
#include "ui/TextField.h"
#include "ui/TextInput.h"

namespace ui {

namespace {

KeyInput* editing(View& input) {
    auto* keys = dynamic_cast<KeyInput*>(&input);
    if (!keys || (!input.isFirstResponder() && !input.becomeFirstResponder())) {
        return nullptr;
    }
    return keys;
}

} // namespace

bool typeText(View& input, const std::string& text) {
    auto keep = input.shared_from_this();
    auto* keys = editing(input);
    if (!keys) {
        return false;
    }
    // Focus is tested again before each character, because inserting one may make the input
    // resign; the rest is then dropped and the answer is false.
    for (const auto& character : fnd::characters(text)) {
        if (!input.isFirstResponder()) {
            return false;
        }
        keys->insertText(character);
    }
    return true;
}

bool paste(View& input, const std::string& text) {
    auto keep = input.shared_from_this();
    auto* keys = editing(input);
    if (!keys) {
        return false;
    }
    keys->insertText(text);
    return true;
}

bool deleteBackward(View& input, int times) {
    auto keep = input.shared_from_this();
    auto* keys = editing(input);
    if (!keys) {
        return false;
    }
    for (int i = 0; i < times && input.isFirstResponder(); ++i) {
        keys->deleteBackward();
    }
    return true;
}

bool pressReturn(View& input) {
    auto keep = input.shared_from_this();
    auto* keys = editing(input);
    if (!keys) {
        return false;
    }
    if (auto* field = dynamic_cast<TextField*>(&input)) {
        field->returnKeyPressed();
    } else {
        keys->insertText("\n");
    }
    return true;
}

bool tapClearButton(TextField& field) {
    auto keep = field.shared_from_this();
    if (!field.isClearButtonShown()) {
        return false;
    }
    if (!field.isFirstResponder() && !field.becomeFirstResponder()) {
        return false;
    }
    return field.clearByUser();
}

} // namespace ui
