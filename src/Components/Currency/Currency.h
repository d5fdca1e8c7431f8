#pragma once

#include "foundation/Locale.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace brivant {

// Currencies by their ISO 4217 alphabetic code (the raw value), named after the currency; `none` has the raw
// value "none".
enum class Currency : std::uint8_t {
#define BRIVANT_CURRENCY(name, raw) name,
#include "Components/Currency/CurrencyCases.inc"
#undef BRIVANT_CURRENCY
    none,
};

// Locales by their platform identifier (the raw value), named after their English display name, plus the
// device's current locale as it is when read ("current") and as it follows later changes ("currentAutoUpdating").
enum class CurrencyLocale : std::uint16_t {
    current,
    autoUpdating,
#define BRIVANT_CURRENCY_LOCALE(name, raw) name,
#include "Components/Currency/CurrencyLocaleCases.inc"
#undef BRIVANT_CURRENCY_LOCALE
};

// Raw values are compared exactly: "usd" and "en-US" name no case.
std::string rawValue(Currency currency);
std::optional<Currency> fromRawValue(std::type_identity<Currency>, std::string_view raw);
std::string rawValue(CurrencyLocale locale);
std::optional<CurrencyLocale> fromRawValue(std::type_identity<CurrencyLocale>, std::string_view raw);

fnd::Locale locale(CurrencyLocale locale);

// What can be assigned as a formatter's locale: a platform locale or a CurrencyLocale case.
class LocaleConvertible {
public:
    LocaleConvertible(fnd::Locale locale) : value_(std::move(locale)) {}
    LocaleConvertible(CurrencyLocale locale) : value_(locale) {}

    // A case's locale is made when read, so that `current` is the locale of that moment.
    fnd::Locale locale() const;

private:
    std::variant<fnd::Locale, CurrencyLocale> value_;
};

} // namespace brivant
