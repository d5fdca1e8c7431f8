/*
 * Copies the format from left to right in one pass, putting an argument's text where a conversion
 * stands. That text goes straight to the output and is not scanned again, so a "%@" inside an
 * argument stays as it is.
 */
#include "foundation/StringFormat.h"

namespace fnd {
namespace {
// Length of the conversion starting right after "%" and its optional position ("@", "d", "ld", "lu"), or 0.
std::size_t conversionLength(std::string_view rest) {
    for (std::string_view conversion : {"@", "d", "ld", "lu"}) {
        if (rest.starts_with(conversion)) {
            return conversion.size();
        }
    }
    return 0;
}
} // namespace

std::string formatString(std::string_view format, std::initializer_list<FormatArgument> arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t nextSequential = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        std::string_view rest = format.substr(i + 1);
        if (rest.starts_with('%')) {
            out += '%';
            i += 2;
            continue;
        }
        // An optional position: digits (not starting with 0) followed by "$".
        std::size_t digits = 0;
        std::size_t position = 0;
        // Nine digits at most keep the position below 1,000,000,000, so it cannot overflow; with a
        // tenth digit the "$" check fails and the text is not taken as a position.
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 9) {
            position = position * 10 + static_cast<std::size_t>(rest[digits] - '0');
            ++digits;
        }
        bool positional = digits > 0 && rest[0] != '0' && digits < rest.size() && rest[digits] == '$';
        std::size_t prefix = positional ? digits + 1 : 0;
        std::size_t length = conversionLength(rest.substr(prefix));
        // Only the "%" is written here; in "%5d" the "5d" follows as plain text on the next
        // passes.
        if (length == 0) {
            out += c;
            ++i;
            continue;
        }
        // A position leaves the running count alone: "%2$@ %@" writes the second argument, then
        // the first.
        std::size_t index = positional ? position - 1 : nextSequential++;
        if (index < arguments.size()) {
            out += arguments.begin()[index].text();
        }
        // For "%2$@" the prefix is 2 and the length 1, so i moves on by 4.
        i += 1 + prefix + length;
    }
    return out;
}

} // namespace fnd
