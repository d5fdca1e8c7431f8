#include "foundation/CLocaleNumber.h"

#include <cstdlib>
#include <locale.h>
#include <string>

namespace fnd {
namespace {

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::optional<double> readCLocaleDouble(std::string_view text) {
    if (text.empty() || isCSpace(text.front())) {
        return std::nullopt;
    }
    const std::string terminated(text); // an embedded NUL ends the conversion early and so fails the check below
    char* end = nullptr;
    const double value = strtod_l(terminated.c_str(), &end, cLocale());
    if (end != terminated.c_str() + terminated.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace fnd
