#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

// A locale named by its platform identifier ("en_US", "zh_Hans_HK", "es_419", "en_US_POSIX").
// Any identifier makes a locale; one that names nothing known behaves like the root locale.
class Locale {
public:
    // Posted on the default notification centre, on the changing thread, after the current locale changed.
    static constexpr std::string_view currentLocaleDidChangeNotification = "NSCurrentLocaleDidChangeNotification";

    explicit Locale(std::string identifier);

    // The device's locale now. Set by `setCurrent`; otherwise read from LC_ALL or LANG ("en_US" when they say
    // nothing or name the C locale).
    static Locale current();
    // A locale that is always the current one, also after later changes.
    static Locale autoupdatingCurrent();
    // Replaces the current locale (nullopt: back to the environment's) and then posts the change notification.
    static void setCurrent(std::optional<Locale> locale);
    // The user's preferred language tags, most preferred first.
    static std::vector<std::string> preferredLanguages();

    std::string identifier() const;
    bool isAutoupdating() const { return autoupdating_; }
    // Empty texts where the identifier has no such part.
    std::string languageCode() const;
    std::string scriptCode() const;
    std::string regionCode() const;
    std::string variantCode() const;
    // Whether the locale measures in metric units: every measurement system but the US one counts as metric.
    bool usesMetricSystem() const;

    // The name of the locale `identifier` in this locale's language, as the platform shows it: a script that the
    // language is written in by default (in the region, when one is named) is left out, unless the language has a
    // name of its own in that script. "Azerbaijani" for "az_Latn", "Chinese (China)" for "zh_Hans_CN",
    // "Chinese (Simplified)" for "zh_Hans".
    std::string localizedString(std::string_view identifier) const;

    bool operator==(const Locale& other) const;

private:
    Locale(std::string identifier, bool autoupdating)
        : identifier_(std::move(identifier)), autoupdating_(autoupdating) {}

    std::string identifier_;
    bool autoupdating_ = false;
};

} // namespace fnd
