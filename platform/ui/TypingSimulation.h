#pragma once

#include <string>

namespace ui {

class TextField;
class View;

// For tests: what a user does with the keyboard, through the calls the platform makes. The input (a text field or
// a text view) is first tapped into, becoming first responder with its delegate's consent; nothing else happens
// when it refuses. Each call answers whether the input was editing.

// One character at a time (an emoji or accented letter is one), each asked of the delegate at the current caret,
// so a delegate that refuses and edits the text itself decides where the next character goes.
bool typeText(View& input, const std::string& text);
// The whole text as one change.
bool paste(View& input, const std::string& text);
bool deleteBackward(View& input, int times = 1);
// The return key: a text field asks should-return; a text view gets a line break.
bool pressReturn(View& input);
// Answers whether the text was cleared; a hidden clear button cannot be tapped.
bool tapClearButton(TextField& field);

} // namespace ui
