/*
 * Checks value types such as dates, URLs, regular expressions and locations when they act as
 * objects: archived, reached by key path, printed and compared. A test model holds one member of
 * each kind, and fullAnswer fills them so that the archiving and key-value tests share one set of
 * values. The remaining tests box single values, which gives them the common object interface. One
 * test alters an archive by hand to see that decoding reports a value it cannot rebuild.
 */
#include "foundation/Any.h"
#include "foundation/Location.h"
#include "foundation/Model.h"
#include "foundation/PostalAddress.h"
#include "foundation/ValueObjects.h"
#include "support/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

namespace {

// Dereferences the result unchecked, so it may be given only patterns that compile.
fnd::RegularExpression expression(std::string_view pattern, std::uint32_t options = 0) {
    return *fnd::RegularExpression::create(pattern, options);
}

// A model holding one of each value object.
class Answer : public fnd::Subclass<Answer, fnd::Model> {
public:
    // The names registered here are the keys the tests use in key paths such as "time.hour"; a
    // renamed key breaks those lookups at run time, not at compile time.
    static void describe(fnd::ClassBuilder<Answer>& c) {
        c.name("TestAnswer")
            .property("date", &Answer::date)
            .property("link", &Answer::link)
            .property("time", &Answer::time)
            .property("calendar", &Answer::calendar)
            .property("zone", &Answer::zone)
            .property("pattern", &Answer::pattern)
            .property("coordinate", &Answer::coordinate)
            .property("region", &Answer::region)
            .property("address", &Answer::address)
            .property("fix", &Answer::fix);
    }

    std::optional<fnd::Date> date;
    std::optional<fnd::URL> link;
    std::optional<fnd::DateComponents> time;
    std::optional<fnd::Calendar> calendar;
    std::optional<fnd::TimeZone> zone;
    std::optional<fnd::RegularExpression> pattern;
    // The one member that is not optional, so an empty model still has a coordinate to compare
    // after decoding.
    fnd::Coordinate coordinate;
    std::optional<fnd::CircularRegion> region;
    std::optional<fnd::PostalAddress> address;
    std::optional<fnd::Location> fix;
};

std::shared_ptr<Answer> fullAnswer() {
    auto answer = std::make_shared<Answer>();
    answer->date = fnd::Date(123456.5);
    answer->link = fnd::URL::parse("https://example.com/a?b=c");
    // The second is left unset on purpose: later checks need a component that is absent.
    answer->time = fnd::DateComponents{.hour = 9, .minute = 5};
    auto calendar = fnd::Calendar::gregorian();
    // This zone differs from the model's own zone below, so a decoder that mixed up the two would
    // be noticed.
    calendar.setTimeZone(*fnd::TimeZone::withIdentifier("Europe/Berlin"));
    answer->calendar = calendar;
    answer->zone = fnd::TimeZone::withIdentifier("America/New_York");
    answer->pattern = expression("^[a-z]+$", fnd::RegularExpression::caseInsensitive);
    answer->coordinate = {52.52, 13.405};
    answer->region = fnd::CircularRegion{{1.5, -2.25}, 100, "home"};
    answer->address = fnd::PostalAddress{.street = "Main St 1", .city = "Springfield", .isoCountryCode = "US"};
    // After the coordinate come altitude, horizontal accuracy, vertical accuracy and time; four
    // distinct numbers reveal swapped fields.
    answer->fix = fnd::Location{{-33.8688, 151.2093}, 58.5, 5, 12.5, fnd::Date(789.25)};
    return answer;
}

} // namespace

TEST(ValueObjects, EveryKindSurvivesArchiving) {
    auto answer = fullAnswer();
    auto decoded = testsupport::archiveRoundTrip(answer);
    ASSERT_TRUE(decoded);
    // Compares the whole model; the checks after it name single fields so that a failure points at
    // the value that was lost.
    EXPECT_TRUE(decoded->isEqual(*answer));
    EXPECT_EQ(decoded->calendar->timeZone().identifier(), "Europe/Berlin");
    EXPECT_EQ(decoded->pattern->options(), fnd::RegularExpression::caseInsensitive);
    EXPECT_EQ(decoded->time->hour, 9);
    EXPECT_FALSE(decoded->time->second.has_value());
    EXPECT_EQ(decoded->fix, answer->fix);

    // Absent values stay absent; a plain member keeps its default when the archive has none.
    auto empty = testsupport::archiveRoundTrip(std::make_shared<Answer>());
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->date.has_value());
    EXPECT_EQ(empty->coordinate, fnd::Coordinate{});
}

TEST(ValueObjects, KeyValueCodingReachesInsideValues) {
    auto answer = fullAnswer();
    auto number = [&](std::string_view path) { return fnd::describe(answer->valueForKeyPath(path)); };
    EXPECT_EQ(number("time.hour"), "9");
    // Through key-value coding an unset component reads as the sentinel number, although the
    // member itself is an empty optional.
    EXPECT_EQ(number("time.second"), std::to_string(fnd::dateComponentUndefined));
    EXPECT_EQ(number("coordinate.latitude"), "52.52");
    EXPECT_EQ(number("address.city"), "Springfield");
    EXPECT_EQ(number("fix.longitude"), "151.2093");
    EXPECT_EQ(number("fix.verticalAccuracy"), "12.5");
    // The boxed date is unwrapped into the optional member, so the model afterwards holds the
    // native value.
    answer->setValueForKey(fnd::box(fnd::Date(0)), "date");
    EXPECT_EQ(answer->date, fnd::Date(0));
}

TEST(ValueObjects, TextsAndEquality) {
    auto date = fnd::box(fnd::Date(0));
    // Dates count seconds from the start of 2001 in UTC, so 0 is that moment and 6 prints as
    // 00:00:06 further down. The description and the string value use different formats.
    EXPECT_EQ(date->description(), "2001-01-01 00:00:00 +0000");
    EXPECT_EQ(date->stringValue(), "2001-01-01T00:00:00Z");
    EXPECT_EQ(date->compare(*fnd::box(fnd::Date(1))), std::partial_ordering::less);
    EXPECT_EQ(fnd::box(fnd::DateComponents{.hour = 9, .minute = 5})->stringValue(), "09:05");
    // A URL offers no string value, unlike a date or a time.
    EXPECT_EQ(fnd::box(fnd::URL::parse("https://example.com/a").value())->stringValue(), std::nullopt);

    EXPECT_TRUE(fnd::box(expression("a"))->isEqual(*fnd::box(expression("a"))));
    EXPECT_FALSE(
        fnd::box(expression("a"))->isEqual(*fnd::box(expression("a", fnd::RegularExpression::caseInsensitive))));
    // The string spells the same moment, but objects of different kinds are not equal.
    EXPECT_FALSE(fnd::box(fnd::Date(0))->isEqual(*fnd::makeString("2001-01-01T00:00:00Z")));

    // Fixes are equal only when every field is: the same place at another time is another fix.
    fnd::Location fix{{1, 2}, 3, 4, 5, fnd::Date(6)};
    EXPECT_EQ(fnd::box(fix)->description(), "<1,2> +/- 4m (alt 3 +/- 5m) @ 2001-01-01 00:00:06 +0000");
    auto later = fix;
    later.timestamp = fnd::Date(7);
    EXPECT_TRUE(fnd::box(fix)->isEqual(*fnd::box(fix)));
    EXPECT_FALSE(fnd::box(fix)->isEqual(*fnd::box(later)));
}

TEST(ValueObjects, ArchivedValuesThatCannotBeRebuiltFailTheDecoding) {
    auto archive = fnd::KeyedArchiver::archivedJson(fnd::box(expression("a+")));
    // The archive stays well formed; only the pattern no longer compiles. Decoding must then fail
    // with an error naming the type, not yield an object without an expression.
    archive["objects"][0]["pattern"] = "(unclosed";
    // The boxed class is allowed, so the failure comes from the pattern and not from a refused
    // class.
    const fnd::Class* const allowed[] = {&fnd::Boxed<fnd::RegularExpression>::staticClass()};
    auto decoded = fnd::KeyedUnarchiver::unarchivedObjectFromJson(archive, allowed);
    ASSERT_FALSE(decoded);
    EXPECT_NE(testsupport::decodingFailure(decoded.error()).find("RegularExpression"), std::string::npos);
}

TEST(ValueObjects, NativeDatesBridgeToDateObjects) {
    fnd::Any date(fnd::Date(0));
    EXPECT_EQ(date.stringValue(), "2001-01-01T00:00:00Z");
    EXPECT_TRUE(date.isEncodable());
    EXPECT_TRUE(fnd::Any(fnd::box(fnd::Date(5))).isEncodable());
    // Turning the native date into an object and back gives the same native value, so callers need
    // not know which form an Any holds.
    EXPECT_EQ(fnd::Any(date.toObject()).as<fnd::Date>(), fnd::Date(0));
}
