/*
 * Maps currencies and currency locales to their raw strings and back, and turns a locale case into
 * a platform locale. Each raw-value table is indexed by the enum's numeric value, so its entries
 * must stand in the enum's order; both are generated from the same .inc lists, with the extra
 * cases written by hand in each. Lookups from text go through a hash index built on first use.
 */
#include "Components/Currency/Currency.h"

#include <array>
#include <unordered_map>

namespace brivant {
namespace {

// Sized by to_array: deducing an array of several hundred elements is past what clang allows.
constexpr auto currencyRawValues = std::to_array<std::string_view>({
#define BRIVANT_CURRENCY(name, raw) std::string_view(raw),
#include "Components/Currency/CurrencyCases.inc"
#undef BRIVANT_CURRENCY
    std::string_view("none"),
});

// The two hand-written entries come first here because current and autoUpdating are the enum's
// values 0 and 1; the currency table instead ends with "none".
constexpr auto localeRawValues = std::to_array<std::string_view>({
    std::string_view("current"),
    std::string_view("currentAutoUpdating"),
#define BRIVANT_CURRENCY_LOCALE(name, raw) std::string_view(raw),
#include "Components/Currency/CurrencyLocaleCases.inc"
#undef BRIVANT_CURRENCY_LOCALE
});

template <class Case, std::size_t count>
std::optional<Case> lookUp(const std::array<std::string_view, count>& rawValues, std::string_view raw) {
    // There is one index per enum type and table size, built from the table passed on the first
    // call, so each enum must keep to a single table. The string_view keys stay valid because they
    // point at string literals.
    static const auto index = [&rawValues] {
        std::unordered_map<std::string_view, Case> built;
        for (std::size_t i = 0; i < count; ++i) {
            // If a raw value occurs twice, emplace keeps the earlier case.
            built.emplace(rawValues[i], static_cast<Case>(i));
        }
        return built;
    }();
    const auto found = index.find(raw);
    return found == index.end() ? std::nullopt : std::optional<Case>(found->second);
}

} // namespace

std::string rawValue(Currency currency) {
    return std::string(currencyRawValues.at(static_cast<std::size_t>(currency)));
}

std::optional<Currency> fromRawValue(std::type_identity<Currency>, std::string_view raw) {
    return lookUp<Currency>(currencyRawValues, raw);
}

std::string rawValue(CurrencyLocale locale) {
    return std::string(localeRawValues.at(static_cast<std::size_t>(locale)));
}

std::optional<CurrencyLocale> fromRawValue(std::type_identity<CurrencyLocale>, std::string_view raw) {
    return lookUp<CurrencyLocale>(localeRawValues, raw);
}

fnd::Locale locale(CurrencyLocale locale) {
    switch (locale) {
    case CurrencyLocale::current:
        return fnd::Locale::current();
    case CurrencyLocale::autoUpdating:
        return fnd::Locale::autoupdatingCurrent();
    default:
        // For the remaining cases the raw value is itself the platform identifier.
        return fnd::Locale(rawValue(locale));
    }
}

fnd::Locale LocaleConvertible::locale() const {
    if (const auto* platformLocale = std::get_if<fnd::Locale>(&value_)) {
        return *platformLocale;
    }
    return brivant::locale(std::get<CurrencyLocale>(value_));
}

} // namespace brivant
