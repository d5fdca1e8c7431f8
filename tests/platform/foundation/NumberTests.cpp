/*
 * Checks boxed numbers that remember whether they were made from a boolean, an integer, a float or
 * a double, yet compare by numeric value across those flavours. Equal values must also hash alike,
 * or lookups in hashed containers would depend on how a number was made. Ordering and conversion
 * are tested where a plain cast would lose digits or overflow, and with NaN, which here equals
 * itself and sorts below the number it is compared with.
 */
#include "foundation/Boxed.h"
#include "foundation/Number.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using fnd::Number;

namespace {
const double notANumber = std::numeric_limits<double>::quiet_NaN();
}

TEST(Number, CrossFlavourEqualityAndMatchingHashes) {
    struct Case {
        // 0.5 has an exact binary form, so its float and double agree. 0.1 does not: the float
        // widens to about 0.100000001, which differs from the double 0.1, and the two are unequal.
        std::shared_ptr<Number> a, b;
        bool equal;
    } cases[] = {
        {Number::boolean(true), Number::integer(1), true},
        {Number::integer(1), Number::floating(1.0), true},
        {Number::boolean(false), Number::floating(0.0), true},
        {Number::float32(0.5f), Number::floating(0.5), true},
        {Number::floating(notANumber), Number::floating(notANumber), true},
        {Number::integer(1), Number::integer(2), false},
        {Number::boolean(true), Number::integer(2), false},
        {Number::float32(0.1f), Number::floating(0.1), false},
        {Number::floating(1.5), Number::integer(1), false},
        {Number::floating(notANumber), Number::integer(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a->text() + " vs " + c.b->text());
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
        // Hashes are compared for equal pairs alone, since unequal numbers are allowed to collide.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    EXPECT_FALSE(Number::integer(1)->isEqual(*fnd::makeString("1")));
}

TEST(Number, TextOfEachFlavour) {
    struct Case {
        std::shared_ptr<Number> number;
        const char* text;
    } cases[] = {
        {Number::boolean(true), "1"},     {Number::boolean(false), "0"},  {Number::integer(-42), "-42"},
        {Number::floating(1.0), "1"},     {Number::floating(0.1), "0.1"}, {Number::floating(1e20), "1e+20"},
        {Number::floating(-2.5), "-2.5"}, {Number::float32(0.1f), "0.1"}, {Number::floating(notANumber), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.number->text(), c.text);
        EXPECT_EQ(c.number->stringValue(), c.text);
        EXPECT_EQ(c.number->description(), c.text);
    }
}

TEST(Number, OrderingIsExactAcrossFlavours) {
    // This is 9007199254740993. Converting it to double would round it to 9007199254740992 and
    // make the comparison below come out equal, so the integer must be compared without that
    // conversion.
    const std::int64_t big = (std::int64_t(1) << 53) + 1; // not representable as a double
    EXPECT_EQ(Number::integer(big)->compareNumber(*Number::floating(double(std::int64_t(1) << 53))),
              std::partial_ordering::greater);
    EXPECT_EQ(Number::integer(-2)->compareNumber(*Number::floating(-1.5)), std::partial_ordering::less);
    EXPECT_EQ(Number::floating(2.5)->compareNumber(*Number::integer(2)), std::partial_ordering::greater);
    EXPECT_EQ(Number::boolean(true)->compareNumber(*Number::floating(0.5)), std::partial_ordering::greater);
    EXPECT_EQ(Number::floating(notANumber)->compareNumber(*Number::integer(-100)), std::partial_ordering::less);
    // Comparing with something that is not a number gives unordered, even though the string holds
    // the same digit.
    EXPECT_EQ(Number::integer(3)->compare(*fnd::makeString("3")), std::partial_ordering::unordered);
}

TEST(Number, ConversionsBetweenFlavours) {
    EXPECT_EQ(Number::floating(-3.9)->integerValue(), -3);
    // Conversion truncates toward zero, holds values that are too large at the 64-bit maximum and
    // maps NaN to 0. An ordinary C++ cast would be undefined for the last two.
    EXPECT_EQ(Number::floating(1e300)->integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Number::floating(notANumber)->integerValue(), 0);
    // Truth is tested on the number itself: 0.25 is true although truncation would make it 0.
    EXPECT_TRUE(Number::floating(0.25)->boolValue());
    EXPECT_FALSE(Number::integer(0)->boolValue());
    EXPECT_DOUBLE_EQ(Number::integer(7)->doubleValue(), 7.0);
    EXPECT_TRUE(Number::boolean(true)->isBoolean());
    EXPECT_FALSE(Number::integer(1)->isBoolean());
    // Booleans are shared instances, like the platform's.
    EXPECT_EQ(Number::boolean(true), Number::boolean(true));
}
