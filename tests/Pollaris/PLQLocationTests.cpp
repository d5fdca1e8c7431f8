/*
 * Pins how a PLQLocation compares, hashes, archives, copies and describes itself. Most tests start
 * from one helper that fills in fixed user input and a shared address, then vary the part under
 * test. Equality and archiving depend on each other: a missing region is archived as zeros, and an
 * absent region equals a zero one, so a location still equals itself after a round trip.
 */
#include "ModelTestSupport.h"
#include "Pollaris/Common/Model/PLQLocation.h"
#include "foundation/Exception.h"
#include "support/ArchiveRoundTrip.h"

#include <gtest/gtest.h>

namespace pollaris {
namespace {

const fnd::PostalAddress address{.street = "1 Main St", .city = "Springfield", .isoCountryCode = "US"};

// Keeps the user input and address constant so that callers vary only region or coordinate. Cases
// that change the other two fields call `create` directly.
std::shared_ptr<PLQLocation> location(std::optional<fnd::CircularRegion> region,
                                      fnd::Coordinate coordinate = {47.5, -122.25}) {
    return PLQLocation::create(coordinate, std::move(region), "home", address);
}

TEST(PLQLocationModel, EqualityIgnoresTheRegionIdentifierOnly) {
    const fnd::CircularRegion region{{47.5, -122.25}, 100, "a"};
    auto base = location(region);
    struct Case {
        const char* name;
        std::shared_ptr<PLQLocation> other;
        bool equal;
    };
    // Each entry departs from `base` in at most one field, so a failure points at the field named.
    // Among the changed ones, only the region identifier may differ without breaking equality.
    const Case cases[] = {
        {"same values", location(region), true},
        {"region identifier", location(fnd::CircularRegion{{47.5, -122.25}, 100, "b"}), true},
        {"region radius", location(fnd::CircularRegion{{47.5, -122.25}, 101, "a"}), false},
        {"region centre", location(fnd::CircularRegion{{47.5, -122.0}, 100, "a"}), false},
        {"no region", location(std::nullopt), false},
        {"coordinate", location(region, {47.5, -122.5}), false},
        {"user input", PLQLocation::create({47.5, -122.25}, region, "work", address), false},
        {"no user input", PLQLocation::create({47.5, -122.25}, region, std::nullopt, address), false},
        {"postal address", PLQLocation::create({47.5, -122.25}, region, "home", fnd::PostalAddress{}), false},
        {"no postal address", PLQLocation::create({47.5, -122.25}, region, "home", std::nullopt), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base->isEqual(*c.other), c.equal) << c.name;
        // Hashes are compared for equal pairs only, since unequal objects are allowed to share
        // one.
        if (c.equal) {
            EXPECT_EQ(base->hash(), c.other->hash()) << c.name;
        }
    }
    EXPECT_TRUE(location(std::nullopt)->isEqual(*location(fnd::CircularRegion{{0, 0}, 0, "zero"})))
        << "an absent region counts as a zero one";
}

TEST(PLQLocationModel, HashTruncatesThousandthsAndIgnoresNegatives) {
    // Leaves out region, input and address, so the hash comes from the coordinate alone.
    auto bare = [](fnd::Coordinate coordinate) {
        return PLQLocation::create(coordinate, std::nullopt, std::nullopt, std::nullopt)->hash();
    };
    // Each part is multiplied by 1000 and truncated, then the two are combined by exclusive or:
    // 1.1 becomes 1, 2.4 becomes 2, and 1 ^ 2 is 3. Negative parts count as 0. For {2, 0.0009} the
    // result is 2000 ^ 0.
    EXPECT_EQ(bare({0.0011, 0.0024}), (1u ^ 2u));
    EXPECT_EQ(bare({-45, -90}), 0u);
    EXPECT_EQ(bare({1.5, 1.5}), 0u) << "equal parts cancel out";
    EXPECT_EQ(bare({2, 0.0009}), 2000u);
}

TEST(PLQLocationModel, ArchivesUnderDottedKeys) {
    auto original = location(fnd::CircularRegion{{1.25, 2.5}, 30, "zone"});
    auto archive = fnd::KeyedArchiver::archivedJson(original);
    // The root object is the first in the list. Coordinate and region are flattened into its own
    // dotted keys, so renaming one would stop older archives from being read.
    const auto& root = archive["objects"][0];
    EXPECT_EQ(root["userInput"], "home");
    EXPECT_EQ(root["coordinate.latitude"], 47.5);
    EXPECT_EQ(root["coordinate.longitude"], -122.25);
    EXPECT_EQ(root["region.center.latitude"], 1.25);
    EXPECT_EQ(root["region.center.longitude"], 2.5);
    EXPECT_EQ(root["region.radius"], 30);
    EXPECT_EQ(root["region.identifier"], "zone");
    EXPECT_TRUE(root.contains("postalAddress"));

    auto decoded = testsupport::archiveRoundTrip(original);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->isEqual(*original));
    // `isEqual` skips the region identifier, so the region is compared on its own as well.
    EXPECT_EQ(decoded->region(), original->region());
    EXPECT_EQ(decoded->postalAddress(), address);
}

TEST(PLQLocationModel, PlacemarksWithoutACircularRegionArchiveAZeroRegion) {
    // The placemark has a name but no region. The user input must be the caller's text, not
    // "Office".
    fnd::Placemark placemark{.coordinate = fnd::Coordinate{10, 20}, .name = "Office", .postalAddress = address};
    auto fromPlacemark = PLQLocation::create(placemark, "typed text");
    EXPECT_EQ(fromPlacemark->coordinate(), (fnd::Coordinate{10, 20}));
    EXPECT_FALSE(fromPlacemark->region());
    EXPECT_EQ(fromPlacemark->userInput(), "typed text");
    EXPECT_EQ(fromPlacemark->postalAddress(), address);

    auto archive = fnd::KeyedArchiver::archivedJson(fromPlacemark);
    EXPECT_EQ(archive["objects"][0]["region.radius"], 0);
    EXPECT_EQ(archive["objects"][0]["region.center.latitude"], 0);
    // The numbers are written as zeros, but the identifier key is left out altogether.
    EXPECT_FALSE(archive["objects"][0].contains("region.identifier"));
    auto decoded = testsupport::archiveRoundTrip(fromPlacemark);
    ASSERT_TRUE(decoded);
    // Holds whether decoding yields no region or a zero one, because the two compare equal.
    EXPECT_TRUE(decoded->isEqual(*fromPlacemark));

    // A placemark without a coordinate falls back to {0, 0}.
    auto unknownPlace = PLQLocation::create(fnd::Placemark{}, std::nullopt);
    EXPECT_EQ(unknownPlace->coordinate(), (fnd::Coordinate{0, 0}));
}

TEST(PLQLocationModel, CopiesAreNewEqualLocations) {
    auto original = location(fnd::CircularRegion{{1, 2}, 3, "r"});
    auto copy = std::dynamic_pointer_cast<PLQLocation>(original->copy());
    ASSERT_TRUE(copy);
    // Compares pointers, so the copy must be a separate object; the next check compares contents.
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isEqual(*original));
    EXPECT_EQ(copy->region(), original->region());
}

TEST(PLQLocationModel, DescribesRegionInputAndAddress) {
    auto bare = PLQLocation::create({1, 2}, std::nullopt, std::nullopt, std::nullopt);
    // The object's address changes from run to run, so it is replaced with ADDR before comparing.
    EXPECT_EQ(testing::withoutAddresses(bare->description()),
              "<PLQLocation: ADDR> region:(null) userInput:(null) postalAddress:(null)>");
    EXPECT_NE(location(std::nullopt)->description().find("userInput:home postalAddress:1 Main St"), std::string::npos);
}

TEST(PLQLocationModel, ThePlainInitialiserIsUnavailable) {
    try {
        PLQLocation::create();
        // Reached only if `create()` returned normally, which must count as a failure.
        ADD_FAILURE() << "no exception";
    } catch (const fnd::Exception& exception) {
        EXPECT_EQ(exception.name(), fnd::ExceptionName::internalInconsistency);
        EXPECT_EQ(exception.reason(), "method unavailable");
    }
}

} // namespace
} // namespace pollaris
