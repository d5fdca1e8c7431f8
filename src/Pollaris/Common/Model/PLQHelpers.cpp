/*
 * Gathers free functions that the step model shares: localized text, date and number formatting,
 * fonts, file URLs and bookmarks, and small object lookups. The shared formatters are
 * function-local statics, built on first use and returned by const reference, so callers work with
 * one instance. Reading a time of day instead asks for a new calendar on each call and goes from
 * text to date to components. Bookmark and lookup failures come back as an empty optional or null,
 * while the array check raises an exception.
 */
#include "Pollaris/Common/Model/PLQHelpers.h"

#include "foundation/Boxed.h"
#include "foundation/DiagnosticsLog.h"
#include "foundation/Exception.h"
#include "foundation/HomeRelativePath.h"
#include "foundation/Json.h"
#include "foundation/Locale.h"
#include "foundation/PreferredLanguages.h"
#include "foundation/UUID.h"

#include <algorithm>
#include <array>

namespace pollaris {

namespace {
constexpr const char* tableName = "Pollaris";
// The quoted T is a literal and Z writes the zone as an offset, as in 2024-03-05T14:30:00+0100.
// Both iso8601Formatter and PLQResultDateTimeFormatter use this pattern, so a change here alters
// the text of both.
constexpr const char* iso8601Pattern = "yyyy-MM-dd'T'HH:mm:ssZ";

// Fixing the calendar keeps yyyy a Gregorian year; under a Buddhist calendar, for example, 2024
// would be written as 2567.
fnd::DateFormatter gregorianFormatter(std::string pattern) {
    fnd::DateFormatter formatter;
    formatter.setCalendar(fnd::Calendar::gregorian());
    formatter.setDateFormat(std::move(pattern));
    return formatter;
}

const fnd::DateFormatter& iso8601Formatter() {
    static const fnd::DateFormatter formatter = [] {
        fnd::DateFormatter made;
        // The POSIX locale keeps the fixed pattern independent of the user's regional settings,
        // which could otherwise change digits or the hour format.
        made.setLocale(fnd::Locale("en_US_POSIX"));
        made.setDateFormat(iso8601Pattern);
        return made;
    }();
    return formatter;
}

fnd::DateComponentsFormatter fullUnitsFormatter(std::vector<fnd::Calendar::Component> units) {
    fnd::DateComponentsFormatter formatter;
    formatter.setUnitsStyle(fnd::DateComponentsFormatter::UnitsStyle::full);
    formatter.setAllowedUnits(std::move(units));
    formatter.setMaximumUnitCount(2);
    return formatter;
}
} // namespace

std::shared_ptr<fnd::Bundle> PLQBundle() {
    static const std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::framework();
    return bundle;
}

std::shared_ptr<fnd::Bundle> PLQAssetsBundle() {
    static const std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::framework();
    return bundle;
}

// A localization of "en" is looked up as the folder en.lproj. Callers must expect null when the
// bundle has no such folder.
std::shared_ptr<fnd::Bundle> PLQLocaleBundle(const fnd::Bundle& bundle, const std::string& localization) {
    auto path = bundle.pathForResource(localization, "lproj");
    return path ? fnd::Bundle::create(*path) : nullptr;
}

std::shared_ptr<fnd::Bundle> PLQDefaultLocaleBundle() {
    // A null result is kept as well, so the search is not repeated later in the process.
    static const std::shared_ptr<fnd::Bundle> bundle = PLQLocaleBundle(*PLQBundle(), PLQBundle()->developmentRegion());
    return bundle;
}

std::string PLQLocalizedStringInBundles(const std::string& key, const fnd::Bundle& bundle,
                                        const fnd::Bundle* defaultLocaleBundle) {
    // The fallback has to be found first, because the second lookup takes it as the text to return
    // when the bundle lacks the key. Without a default bundle the key itself takes that place.
    std::string fallback = defaultLocaleBundle ? defaultLocaleBundle->localizedString(key, "", tableName) : key;
    return bundle.localizedString(key, fallback, tableName);
}

std::string PLQLocalizedString(const std::string& key) {
    // The raw pointer stays valid because PLQDefaultLocaleBundle holds its bundle in a static.
    return PLQLocalizedStringInBundles(key, *PLQBundle(), PLQDefaultLocaleBundle().get());
}

bool PLQLoggingEnabled() {
    return fnd::DiagnosticsLog::isEnabled();
}

void PLQSetLoggingEnabled(bool enabled) {
    fnd::DiagnosticsLog::setEnabled(enabled);
}

std::string PLQStringFromDateISO8601(fnd::Date date) {
    return iso8601Formatter().string(date);
}

std::optional<fnd::Date> PLQDateFromStringISO8601(std::string_view text) {
    return iso8601Formatter().date(text);
}

// Uses a style and no fixed pattern, so the order and separators of the date follow the
// formatter's locale. The text is for display and cannot be counted on to parse back.
std::string PLQSignatureStringFromDate(fnd::Date date) {
    static const fnd::DateFormatter formatter = [] {
        fnd::DateFormatter made;
        made.setDateStyle(fnd::DateFormatter::Style::shortStyle);
        made.setTimeStyle(fnd::DateFormatter::Style::none);
        return made;
    }();
    return formatter.string(date);
}

// Has the same pattern as iso8601Formatter, but fixes the calendar and leaves the locale at the
// formatter's default.
const fnd::DateFormatter& PLQResultDateTimeFormatter() {
    static const fnd::DateFormatter formatter = gregorianFormatter(iso8601Pattern);
    return formatter;
}

const fnd::DateFormatter& PLQResultTimeFormatter() {
    static const fnd::DateFormatter formatter = gregorianFormatter("HH:mm");
    return formatter;
}

const fnd::DateFormatter& PLQResultDateFormatter() {
    static const fnd::DateFormatter formatter = gregorianFormatter("yyyy-MM-dd");
    return formatter;
}

const fnd::DateFormatter& PLQTimeOfDayLabelFormatter() {
    static const fnd::DateFormatter formatter = [] {
        fnd::DateFormatter made;
        made.setCalendar(fnd::Calendar::gregorian());
        // The template only names the wanted fields: hour, minute and day period. Their order and
        // separators come from the locale.
        made.setLocalizedDateFormatFromTemplate("hma");
        return made;
    }();
    return formatter;
}

// Splits a length into hours and minutes: 5400 seconds are 1 hour and 30 minutes.
const fnd::DateComponentsFormatter& PLQTimeIntervalLabelFormatter() {
    static const fnd::DateComponentsFormatter formatter =
        fullUnitsFormatter({fnd::Calendar::Component::hour, fnd::Calendar::Component::minute});
    return formatter;
}

// Hours are not among the allowed units, so they are counted as minutes: 3930 seconds are 65
// minutes and 30 seconds.
const fnd::DateComponentsFormatter& PLQDurationStringFormatter() {
    static const fnd::DateComponentsFormatter formatter =
        fullUnitsFormatter({fnd::Calendar::Component::minute, fnd::Calendar::Component::second});
    return formatter;
}

fnd::Calendar PLQTimeOfDayReferenceCalendar() {
    return fnd::Calendar::gregorian();
}

std::string PLQTimeOfDayStringFromComponents(const fnd::DateComponents& components) {
    static const fnd::DateComponentsFormatter writer = [] {
        fnd::DateComponentsFormatter made;
        made.setUnitsStyle(fnd::DateComponentsFormatter::UnitsStyle::positional);
        made.setAllowedUnits({fnd::Calendar::Component::hour, fnd::Calendar::Component::minute});
        // Padding keeps zero units and leading zeros, so hour 0 and minute 5 give "00:05", which
        // the "HH:mm" reader below can parse again.
        made.setZeroFormattingBehavior(fnd::DateComponentsFormatter::ZeroFormattingBehavior::pad);
        return made;
    }();
    return writer.string(components).value_or("");
}

std::optional<fnd::DateComponents> PLQTimeOfDayComponentsFromString(std::string_view text) {
    // Made for each call, so that it reads in the zone the reference calendar takes apart.
    const fnd::DateFormatter reader = gregorianFormatter("HH:mm");
    // Text that does not parse gives no date, and the call passes that on as no components.
    return PLQTimeOfDayComponentsFromDate(reader.date(text));
}

std::optional<fnd::DateComponents> PLQTimeOfDayComponentsFromDate(const std::optional<fnd::Date>& date) {
    if (!date) {
        return std::nullopt;
    }
    // Only the hour and minute are taken, so whatever day the date falls on is dropped.
    return PLQTimeOfDayReferenceCalendar().dateComponents(
        {fnd::Calendar::Component::hour, fnd::Calendar::Component::minute}, *date);
}

std::optional<fnd::Date> PLQTimeOfDayDateFromComponents(const fnd::DateComponents& components) {
    return PLQTimeOfDayReferenceCalendar().date(components);
}

// With the raised fraction limit and no grouping, 1234.56789 is written as 1234.56789, neither
// shortened to a few digits nor split by a separator. The fixed locale keeps the decimal point a
// full stop.
fnd::NumberFormatter PLQDecimalNumberFormatter() {
    fnd::NumberFormatter formatter(fnd::NumberFormatter::Style::decimal, fnd::Locale("en_US"));
    formatter.setMaximumFractionDigits(32767);
    formatter.setUsesGroupingSeparator(false);
    return formatter;
}

std::string PLQPaddingWithNumberOfSpaces(std::size_t count) {
    return std::string(count, ' ');
}

bool PLQCurrentLocalePresentsFamilyNameFirst() {
    static constexpr std::array<std::string_view, 4> familyNameFirst{"zh", "ko", "ja", "vi"};
    auto languages = fnd::preferredLanguages();
    if (languages.empty()) {
        return false;
    }
    // Compares the language code alone, so "zh-Hans-CN" is cut to "zh" and matches. The view
    // points into the languages list, which must therefore stay a named local until the search is
    // done.
    std::string_view prefix = std::string_view(languages.front()).substr(0, 2);
    return std::find(familyNameFirst.begin(), familyNameFirst.end(), prefix) != familyNameFirst.end();
}

ui::Font PLQLightFontWithSize(double size) {
    return ui::Font::systemFont(size, ui::FontWeight::light);
}

ui::Font PLQThinFontWithSize(double size) {
    return ui::Font::systemFont(size, ui::FontWeight::thin);
}

ui::Font PLQMediumFontWithSize(double size) {
    return ui::Font::systemFont(size, ui::FontWeight::medium);
}

ui::FontDescriptor PLQFontDescriptorForLightStylisticAlternative(const ui::FontDescriptor& descriptor) {
    return descriptor.withFeatureSettings({ui::FontFeature{17, 1}});
}

// The size is given twice, once for the light font that supplies the descriptor and once for the
// font made from the altered descriptor.
ui::Font PLQTimeFontForSize(double size) {
    auto light = PLQLightFontWithSize(size);
    return ui::Font::fromDescriptor(PLQFontDescriptorForLightStylisticAlternative(light.descriptor()), size);
}

fnd::FileProtection PLQFileProtectionFromMode(std::int64_t mode) {
    // The enum has a fixed 64-bit underlying type, so casting an unknown mode is well defined; a 7
    // matches no case and ends in the default, as 0 does.
    switch (static_cast<PLQFileProtectionMode>(mode)) {
    case PLQFileProtectionMode::completeUntilFirstUserAuthentication:
        return fnd::FileProtection::completeUntilFirstUserAuthentication;
    case PLQFileProtectionMode::completeUnlessOpen:
        return fnd::FileProtection::completeUnlessOpen;
    case PLQFileProtectionMode::complete:
        return fnd::FileProtection::complete;
    default:
        return fnd::FileProtection::none;
    }
}

fnd::URL PLQHomeDirectoryURL() {
    return fnd::homeDirectoryURL();
}

std::string PLQPathRelativeToURL(const fnd::URL& url, const fnd::URL& baseURL) {
    return fnd::pathRelativeToURL(url, baseURL);
}

std::optional<std::string> PLQRelativePathForURL(const std::optional<fnd::URL>& url) {
    return fnd::relativePathForURL(url);
}

std::optional<fnd::URL> PLQURLForRelativePath(const std::optional<std::string>& path) {
    return fnd::urlForRelativePath(path);
}

void PLQEncodeURLRelativeToHome(fnd::KeyedArchiver& coder, std::string_view key, const std::optional<fnd::URL>& url) {
    if (auto path = PLQRelativePathForURL(url)) {
        coder.encodeString(key, *path);
    }
}

std::optional<fnd::URL> PLQDecodeURLRelativeToHome(fnd::KeyedUnarchiver& coder, std::string_view key) {
    return PLQURLForRelativePath(coder.decodeString(key));
}

std::optional<fnd::Data> PLQBookmarkDataFromURL(const std::optional<fnd::URL>& url) {
    if (!url) {
        return std::nullopt;
    }
    // The path is looked up on disk only once the URL is known to be a file URL.
    if (!url->isFileURL() || !fnd::FileManager::shared()->fileExists(url->path())) {
        fnd::DiagnosticsLog::error("Error converting URL to bookmark: {}",
                                   fnd::FileError::fromErrno(ENOENT, url->path(), false).localizedDescription());
        return std::nullopt;
    }
    // The path is stored as the URL gives it, not relative to the home directory as in
    // PLQEncodeURLRelativeToHome. PLQURLFromBookmarkData needs only the "path" entry and does not
    // check "bookmark".
    fnd::Json bookmark = {{"bookmark", 1}, {"path", url->path()}};
    return fnd::dataFromString(bookmark.dump());
}

std::optional<fnd::URL> PLQURLFromBookmarkData(const std::optional<fnd::Data>& data) {
    if (!data) {
        return std::nullopt;
    }
    // Bytes that are not JSON become a null value, which is no object, so they end in the same
    // error branch as JSON of the wrong shape.
    auto bookmark = fnd::jsonRead(*data).value_or(fnd::Json());
    auto path = bookmark.is_object() ? bookmark.find("path") : bookmark.end();
    // The object test comes first so that the iterator is compared and read only when find has
    // produced it.
    if (!bookmark.is_object() || path == bookmark.end() || !path->is_string()) {
        fnd::DiagnosticsLog::error("Error loading URL from bookmark: {}", "the data is not a bookmark");
        return std::nullopt;
    }
    bool isDirectory = false;
    if (!fnd::FileManager::shared()->fileExists(path->get<std::string>(), &isDirectory)) {
        fnd::DiagnosticsLog::error(
            "Error loading URL from bookmark: {}",
            fnd::FileError::fromErrno(ENOENT, path->get<std::string>(), false).localizedDescription());
        return std::nullopt;
    }
    // The flag filled in by fileExists lets a folder come back as a directory URL.
    return fnd::URL::fileURLWithPath(path->get<std::string>(), isDirectory);
}

// Hands back the same object, not a converted one; instances of subclasses pass too, and null
// stays null.
fnd::Id PLQDynamicCast_(const fnd::Id& object, const fnd::Class& cls) {
    return object && object->isKindOf(cls) ? object : nullptr;
}

std::optional<std::string> PLQTextOf(const fnd::Id& object) {
    auto text = std::dynamic_pointer_cast<fnd::String>(object);
    return text ? std::optional<std::string>(text->value()) : std::nullopt;
}

// A null element counts as a wrong one, and the first failure ends the walk. An empty array
// passes.
void PLQValidateArrayForObjectsOfClass(const fnd::Array& array, const fnd::Class& cls, const std::string& reason) {
    for (const auto& element : array) {
        if (!element || !element->isKindOf(cls)) {
            fnd::Exception::raise(fnd::ExceptionName::generic, reason);
        }
    }
}

// Returns the first match in array order, so later elements with an equal value are not seen.
fnd::Id PLQFindInArrayByKey(const fnd::Array& array, std::string_view key, const fnd::Id& value) {
    for (const auto& element : array) {
        if (element && fnd::isEqual(element->valueForKey(key), value)) {
            return element;
        }
    }
    return nullptr;
}

fnd::URL PLQCreateRandomBaseURL() {
    // The result of parse is dereferenced unchecked, so the text around the UUID must remain a
    // valid URL. A new UUID on each call gives each result its own host.
    return *fnd::URL::parse("https://pollaris." + fnd::UUID().uuidString() + "/");
}

} // namespace pollaris
