/*
 * Resolves which locale is current and answers questions about a locale by handing its identifier
 * to ICU. The current locale is a process-wide override guarded by a mutex, with the environment
 * as fallback. An autoupdating locale stores a flag instead of a resolved name, so the part, name
 * and measurement queries all go through identifier(), which looks up the current locale on each
 * call.
 */
#include "foundation/Locale.h"

#include "foundation/NotificationCenter.h"

#include "foundation/IcuSupport.h"
#include "foundation/PreferredLanguages.h"

#include <unicode/locdspnm.h>
#include <unicode/ulocdata.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace fnd {
namespace {

std::mutex currentMutex;
// Guarded by currentMutex. The stored locale is made with the public constructor, so it is never
// autoupdating and current() can read its identifier_ directly.
std::optional<Locale> currentOverride;

std::string localeIdentifierFromEnvironment() {
    for (const char* name : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to empty text counts as unset, so the next name is tried.
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string tag = languageTagFromPosixLocale(value);
        if (tag.empty()) {
            // Ends the search instead of trying LANG: LC_ALL=C with LANG=de_DE gives "en_US".
            break; // the C locale
        }
        // Tags separate their parts with hyphens, identifiers with underscores: "de-DE" becomes
        // "de_DE".
        for (char& c : tag) {
            if (c == '-') {
                c = '_';
            }
        }
        return tag;
    }
    return "en_US";
}

std::string displayName(const icu::Locale& locale, const icu::Locale& in, UDialectHandling handling) {
    std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(in, handling));
    icu::UnicodeString out;
    names->localeDisplayName(locale, out);
    return icusupport::fromIcu(out);
}

// Whether the script of `locale` goes without saying: it is the one its language is written in by default (in its
// region, when it names one), and the language has no name of its own in that script ("Simplified Chinese").
bool scriptGoesWithoutSaying(const icu::Locale& locale, const icu::Locale& in) {
    // Drops the script, lets ICU fill in the likely one and compares. "zh_Hans_HK" is asked as
    // "zh_HK", which yields Hant, so its script has to be shown.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale likely(locale.getLanguage(), locale.getCountry());
    likely.addLikelySubtags(status);
    if (U_FAILURE(status) || std::string_view(likely.getScript()) != locale.getScript()) {
        return false;
    }
    if (*locale.getCountry() != '\0') {
        return true;
    }
    // Without a region, dialect and standard names are compared. For "zh_Hans" in English they are
    // "Simplified Chinese" and "Chinese (Simplified)"; the difference means the script stays. For
    // "az_Latn" they agree.
    auto languageAndScript = icusupport::icuLocale(std::string(locale.getLanguage()) + "_" + locale.getScript());
    return displayName(languageAndScript, in, ULDN_DIALECT_NAMES) ==
           displayName(languageAndScript, in, ULDN_STANDARD_NAMES);
}

} // namespace

Locale::Locale(std::string identifier) : identifier_(std::move(identifier)) {}

Locale Locale::current() {
    {
        std::lock_guard lock(currentMutex);
        if (currentOverride) {
            return Locale(currentOverride->identifier_);
        }
    }
    return Locale(localeIdentifierFromEnvironment());
}

Locale Locale::autoupdatingCurrent() {
    return Locale(std::string(), true);
}

void Locale::setCurrent(std::optional<Locale> locale) {
    {
        std::lock_guard lock(currentMutex);
        currentOverride = locale ? std::optional<Locale>(Locale(locale->identifier())) : std::nullopt;
    }
    // Posted once the lock is released, because an observer that calls current() on this thread
    // takes the same mutex.
    NotificationCenter::defaultCenter()->post(std::string(currentLocaleDidChangeNotification));
}

std::vector<std::string> Locale::preferredLanguages() {
    return fnd::preferredLanguages();
}

std::string Locale::identifier() const {
    return autoupdating_ ? current().identifier_ : identifier_;
}

std::string Locale::languageCode() const {
    return icusupport::icuLocale(identifier()).getLanguage();
}
std::string Locale::scriptCode() const {
    return icusupport::icuLocale(identifier()).getScript();
}
std::string Locale::regionCode() const {
    return icusupport::icuLocale(identifier()).getCountry();
}
std::string Locale::variantCode() const {
    return icusupport::icuLocale(identifier()).getVariant();
}

std::string Locale::localizedString(std::string_view identifier) const {
    icu::Locale in = icusupport::icuLocale(this->identifier());
    icu::Locale target = icusupport::icuLocale(std::string(identifier));
    // Without a script there is nothing to leave out, and the likely-script lookup is skipped.
    if (*target.getScript() != '\0' && scriptGoesWithoutSaying(target, in)) {
        target = icu::Locale(target.getLanguage(), target.getCountry(), target.getVariant());
    }
    return displayName(target, in, ULDN_STANDARD_NAMES);
}

// Compares what is stored, not what it resolves to: an autoupdating locale differs from a fixed
// one even while both give the same identifier.
bool Locale::operator==(const Locale& other) const {
    return autoupdating_ == other.autoupdating_ && identifier_ == other.identifier_;
}

bool Locale::usesMetricSystem() const {
    UErrorCode status = U_ZERO_ERROR;
    auto system = ulocdata_getMeasurementSystem(icusupport::icuLocale(identifier()).getName(), &status);
    // A failed lookup counts as metric, and so does the mixed UK system.
    return U_FAILURE(status) || system != UMS_US;
}

} // namespace fnd
