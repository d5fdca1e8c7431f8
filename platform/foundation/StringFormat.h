#pragma once

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fnd {

// One argument of formatString: a text, or an integer written in decimal.
class FormatArgument {
public:
    FormatArgument(std::string_view text) : text_(text) {}
    FormatArgument(const std::string& text) : text_(text) {}
    FormatArgument(const char* text) : text_(text ? text : "") {}
    template <std::integral Integer> FormatArgument(Integer value) : text_(std::to_string(value)) {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// Fills a platform-style format text, the only way texts from an app definition or a table are formatted.
// Understood: "%@", "%d", "%ld", "%lu" (each takes the next argument), the same with a position ("%2$@",
// "%1$ld"), and "%%". Every conversion writes its argument's text; a missing argument writes nothing.
// Anything else after "%" stays in the text as written. No argument is ever read beyond those given.
std::string formatString(std::string_view format, std::initializer_list<FormatArgument> arguments = {});

} // namespace fnd
