#pragma once

#include "foundation/Array.h"
#include "foundation/Bundle.h"
#include "foundation/Calendar.h"
#include "foundation/Data.h"
#include "foundation/Date.h"
#include "foundation/DateComponents.h"
#include "foundation/DateComponentsFormatter.h"
#include "foundation/DateFormatter.h"
#include "foundation/FileManager.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/NumberFormatter.h"
#include "foundation/Object.h"
#include "foundation/URL.h"
#include "ui/Font.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pollaris {

// Bundles and texts. The bundles are made once and kept for the life of the process.
std::shared_ptr<fnd::Bundle> PLQBundle();
std::shared_ptr<fnd::Bundle> PLQAssetsBundle();
// The development region's ".lproj" folder of the framework bundle as a bundle of its own; none without one.
std::shared_ptr<fnd::Bundle> PLQDefaultLocaleBundle();

// The framework text for a key in the table "Pollaris": the user's language, else the development region, else
// the key itself.
std::string PLQLocalizedString(const std::string& key);
// The same lookup over given bundles.
std::string PLQLocalizedStringInBundles(const std::string& key, const fnd::Bundle& bundle,
                                        const fnd::Bundle* defaultLocaleBundle);
std::shared_ptr<fnd::Bundle> PLQLocaleBundle(const fnd::Bundle& bundle, const std::string& localization);

// Whether the step framework writes diagnostics (the diagnostics log's switch).
bool PLQLoggingEnabled();
void PLQSetLoggingEnabled(bool enabled);

// Dates and times. The shared formatters are returned as they are; a caller that needs other settings copies one.
std::string PLQStringFromDateISO8601(fnd::Date date);
std::optional<fnd::Date> PLQDateFromStringISO8601(std::string_view text);
std::string PLQSignatureStringFromDate(fnd::Date date);
const fnd::DateFormatter& PLQResultDateTimeFormatter();
const fnd::DateFormatter& PLQResultTimeFormatter();
const fnd::DateFormatter& PLQResultDateFormatter();
const fnd::DateFormatter& PLQTimeOfDayLabelFormatter();
const fnd::DateComponentsFormatter& PLQTimeIntervalLabelFormatter();
const fnd::DateComponentsFormatter& PLQDurationStringFormatter();
// Times of day are read in the Gregorian calendar, whatever the user's calendar is, in the zone the wheels show
// now: a calendar kept from an earlier zone would turn a picked 08:05 into another wall-clock time.
fnd::Calendar PLQTimeOfDayReferenceCalendar();
// "09:05"
std::string PLQTimeOfDayStringFromComponents(const fnd::DateComponents& components);
std::optional<fnd::DateComponents> PLQTimeOfDayComponentsFromString(std::string_view text);
std::optional<fnd::DateComponents> PLQTimeOfDayComponentsFromDate(const std::optional<fnd::Date>& date);
std::optional<fnd::Date> PLQTimeOfDayDateFromComponents(const fnd::DateComponents& components);

// Numbers and text.
// A new formatter on every call: "en-US", decimal, every fraction digit, no grouping.
fnd::NumberFormatter PLQDecimalNumberFormatter();
std::string PLQPaddingWithNumberOfSpaces(std::size_t count);
bool PLQCurrentLocalePresentsFamilyNameFirst();

// Fonts.
ui::Font PLQLightFontWithSize(double size);
ui::Font PLQThinFontWithSize(double size);
ui::Font PLQMediumFontWithSize(double size);
ui::FontDescriptor PLQFontDescriptorForLightStylisticAlternative(const ui::FontDescriptor& descriptor);
ui::Font PLQTimeFontForSize(double size);

// Files.
enum class PLQFileProtectionMode : std::int64_t {
    none = 0,
    completeUntilFirstUserAuthentication = 1,
    completeUnlessOpen = 2,
    complete = 3,
};
// Any other mode gives no protection.
fnd::FileProtection PLQFileProtectionFromMode(std::int64_t mode);
fnd::URL PLQHomeDirectoryURL();
std::string PLQPathRelativeToURL(const fnd::URL& url, const fnd::URL& baseURL);
std::optional<std::string> PLQRelativePathForURL(const std::optional<fnd::URL>& url);
std::optional<fnd::URL> PLQURLForRelativePath(const std::optional<std::string>& path);
// A URL archived under the key as its path relative to the home directory (nothing for none), so archives survive
// a move of the container.
void PLQEncodeURLRelativeToHome(fnd::KeyedArchiver& coder, std::string_view key, const std::optional<fnd::URL>& url);
std::optional<fnd::URL> PLQDecodeURLRelativeToHome(fnd::KeyedUnarchiver& coder, std::string_view key);
// A bookmark is a small JSON object naming the file's path. Making one fails for a URL that is no file URL or
// names nothing that exists; resolving one fails for other bytes or a file that is gone. Failures give none and a
// log line.
std::optional<fnd::Data> PLQBookmarkDataFromURL(const std::optional<fnd::URL>& url);
std::optional<fnd::URL> PLQURLFromBookmarkData(const std::optional<fnd::Data>& data);

// Small utilities.
fnd::Id PLQDynamicCast_(const fnd::Id& object, const fnd::Class& cls);
// The text of a string object; none for any other object, numbers included.
std::optional<std::string> PLQTextOf(const fnd::Id& object);
// Raises NSGenericException with the reason when an element is not of the class.
void PLQValidateArrayForObjectsOfClass(const fnd::Array& array, const fnd::Class& cls, const std::string& reason);
fnd::Id PLQFindInArrayByKey(const fnd::Array& array, std::string_view key, const fnd::Id& value);
// "https://<label>.<UUID>/"
fnd::URL PLQCreateRandomBaseURL();

} // namespace pollaris
