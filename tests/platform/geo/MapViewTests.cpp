/*
 * Tests the map view through three observable outputs: point and coordinate conversion, the text
 * lines that a recording delegate collects, and pixels of a rendered image. The fixture gives each
 * test its own 300 by 200 map and resets the scripted location source, which is shared static
 * state, before and after. Location events are delivered through that script and reach the
 * delegate once the main queue is drained, so those checks follow a drain.
 */
#include "dispatch/MainLoop.h"
#include "geo/LocationError.h"
#include "geo/LocationScript.h"
#include "geo/MapView.h"
#include "ui/Image.h"
#include "ui/ViewRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

class MapRecorder : public geo::MapViewDelegate {
public:
    void mapViewDidUpdateUserLocation(geo::MapView&, const geo::UserLocation& userLocation) override {
        // Dereferences the location, so an update must carry one. Whole numbers print without
        // decimals: latitude 1 and longitude 1 give "user 1,1".
        lines.push_back(fmt::format("user {},{}", userLocation.location->coordinate.latitude,
                                    userLocation.location->coordinate.longitude));
    }
    void mapViewDidFailToLocateUser(geo::MapView&, const fnd::Error& error) override {
        lines.push_back(fmt::format("fail {}", error.code()));
    }
    void mapViewRegionDidChange(geo::MapView&, bool animated) override {
        lines.push_back(animated ? "region animated" : "region");
    }
    std::vector<std::string> lines;
};

struct MapViewTest : ::testing::Test {
    // The size fixes the numbers used below: the centre is (150, 100), and a region's longitude
    // span covers 300 points.
    std::shared_ptr<geo::MapView> map = geo::MapView::create(ui::Rect(0, 0, 300, 200));
    std::shared_ptr<MapRecorder> delegate = std::make_shared<MapRecorder>();

    MapViewTest() {
        // Member initialisers run before this body, so the map already exists when the script is
        // reset.
        geo::LocationScript::reset();
        map->setDelegate(delegate);
    }
    ~MapViewTest() override {
        // Runs callbacks still queued while map and delegate are alive, since members are
        // destroyed only after this body. Resetting afterwards keeps scripted fixes and
        // authorisation from leaking into the next test.
        dispatch::drainMain();
        geo::LocationScript::reset();
    }
};

constexpr fnd::Coordinate berlin{52.52, 13.405};

TEST_F(MapViewTest, RegionRoundTripsAndMapsPointsBothWays) {
    // The whole world until set.
    EXPECT_EQ(map->region(), geo::CoordinateRegion::world());
    auto centre = map->convertToCoordinate({150, 100}, map);
    EXPECT_NEAR(centre.latitude, 0, 1e-9);
    EXPECT_NEAR(centre.longitude, 0, 1e-9);
    // The top left corner of the world is the Web Mercator limit, about 85.05 degrees north, not
    // the pole.
    auto corner = map->convertToCoordinate({0, 0}, map);
    EXPECT_NEAR(corner.latitude, 85.0511287798066, 1e-9);
    EXPECT_NEAR(corner.longitude, -180, 1e-9);

    auto region = geo::CoordinateRegion::withDistance(berlin, 200, 200);
    // Degrees to metres along a meridian: delta times earth radius times pi / 180 must give back
    // the 200 metres asked for.
    EXPECT_NEAR(region.span.latitudeDelta * 6378137.0 * std::numbers::pi / 180, 200, 1e-9);
    EXPECT_GT(region.span.longitudeDelta, region.span.latitudeDelta) << "meridians converge away from the equator";
    map->setRegion(region, true);
    EXPECT_EQ(map->region(), region);
    EXPECT_EQ(delegate->lines, std::vector<std::string>{"region animated"});

    auto middle = map->convertToPoint(berlin, map);
    EXPECT_NEAR(middle.x, 150, 1e-6);
    EXPECT_NEAR(middle.y, 100, 1e-6);
    for (ui::Point point : {ui::Point{0, 0}, ui::Point{299.5, 13.25}, ui::Point{42, 199}}) {
        auto there = map->convertToPoint(map->convertToCoordinate(point, map), map);
        EXPECT_NEAR(there.x, point.x, 1e-9);
        EXPECT_NEAR(there.y, point.y, 1e-9);
    }
    // Points of another view go through the view tree.
    auto parent = ui::View::create(ui::Rect(0, 0, 400, 400));
    map->setFrame(ui::Rect(50, 60, 300, 200));
    parent->addSubview(map);
    // The map's origin in the parent is (50, 60), so its centre (150, 100) becomes (200, 160).
    auto inParent = map->convertToPoint(berlin, parent);
    EXPECT_NEAR(inParent.x, 200, 1e-6);
    EXPECT_NEAR(inParent.y, 160, 1e-6);

    // Regions across the 180th meridian keep their points together.
    map->setRegion({{0, 179.5}, {2, 2}}, false);
    // The region runs from 178.5 to 180.5 degrees, 150 points per degree. Longitude -179.75 counts
    // as 180.25, which is 1.75 degrees from the left edge: 1.75 * 150 = 262.5.
    EXPECT_NEAR(map->convertToPoint({0, -179.75}, map).x, 262.5, 1e-6);
    EXPECT_NEAR(map->convertToCoordinate({262.5, 100}, map).longitude, -179.75, 1e-9);

    // A region off the earth is refused.
    delegate->lines.clear();
    // Latitude 91 is out of range, and the next call has a negative span. Both leave the earlier
    // region in place and tell the delegate nothing.
    map->setRegion({{91, 0}, {1, 1}}, false);
    map->setRegion({{0, 0}, {-1, 1}}, false);
    EXPECT_EQ(map->region(), (geo::CoordinateRegion{{0, 179.5}, {2, 2}}));
    EXPECT_TRUE(delegate->lines.empty());
}

TEST_F(MapViewTest, AnnotationsAreAddedOnceAndRemoved) {
    auto pin = std::make_shared<geo::PointAnnotation>(berlin);
    pin->setTitle("Pin");
    auto placemark = std::make_shared<geo::MapPlacemark>(fnd::Placemark{
        .coordinate = fnd::Coordinate{48.85, 2.35},
        .postalAddress = fnd::PostalAddress{.street = "1 Rue de Rivoli", .city = "Paris", .country = "France"}});
    EXPECT_EQ(placemark->coordinate(), (fnd::Coordinate{48.85, 2.35}));
    ASSERT_TRUE(placemark->title());
    // A placemark's title is a single line: the parts of the address are joined by ", " instead of
    // line breaks.
    EXPECT_EQ(placemark->title()->find('\n'), std::string::npos);
    EXPECT_NE(placemark->title()->find("1 Rue de Rivoli, "), std::string::npos);

    map->addAnnotation(pin);
    // The pin is already on the map, so only the placemark is new and the count is 2, not 3.
    map->addAnnotations({placemark, pin});
    ASSERT_EQ(map->annotations().size(), 2u);
    map->removeAnnotation(pin);
    EXPECT_EQ(map->annotations(), std::vector<std::shared_ptr<geo::Annotation>>{placemark});
    map->addAnnotation(pin);
    map->removeAnnotations(map->annotations());
    EXPECT_TRUE(map->annotations().empty());
}

TEST_F(MapViewTest, UserLocationOnlyWhileShownAndAuthorised) {
    // Fixes differ only in latitude and time; longitude stays 1, so each recorded line names its
    // fix.
    auto fix = [](double latitude, double time) { return fnd::Location{{latitude, 1}, 0, 5, -1, fnd::Date(time)}; };
    geo::LocationScript::deliverLocations({fix(1, 1)});
    dispatch::drainMain();
    EXPECT_TRUE(delegate->lines.empty());
    EXPECT_FALSE(map->userLocation().location);

    // Shown: the known position at once, then every newest fix.
    map->setShowsUserLocation(true);
    dispatch::drainMain();
    // Out of order on purpose: the fix with time 3 comes first in the batch, and the older one
    // behind it must neither be reported nor replace it.
    geo::LocationScript::deliverLocations({fix(3, 3), fix(2, 2)});
    dispatch::drainMain();
    EXPECT_EQ(delegate->lines, (std::vector<std::string>{"user 1,1", "user 3,1"}));
    EXPECT_EQ(map->userLocation().location, fix(3, 3));

    // Not authorised: failures, no fixes, until authorised again.
    delegate->lines.clear();
    geo::LocationScript::setAuthorizationStatus(geo::AuthorizationStatus::denied);
    // This fix arrives while denied and yields no line, yet it is the position reported once
    // authorisation returns.
    geo::LocationScript::deliverLocations({fix(4, 4)});
    dispatch::drainMain();
    EXPECT_EQ(delegate->lines, std::vector<std::string>{"fail 1"});
    geo::LocationScript::setAuthorizationStatus(geo::AuthorizationStatus::authorizedAlways);
    dispatch::drainMain();
    EXPECT_EQ(delegate->lines.back(), "user 4,1");

    // Hidden: nothing more, and the position is forgotten.
    delegate->lines.clear();
    map->setShowsUserLocation(false);
    geo::LocationScript::deliverLocations({fix(5, 5)});
    geo::LocationScript::deliverFailure(geo::LocationError::make(geo::LocationError::locationUnknown));
    dispatch::drainMain();
    EXPECT_TRUE(delegate->lines.empty());
    EXPECT_FALSE(map->userLocation().location);
}

TEST_F(MapViewTest, DrawsPinsWhereTheyAre) {
    // Centred on the pin's coordinate, which puts the pin at pixel (150, 100); pixel (20, 20) is
    // far enough away to show bare map.
    map->setRegion(geo::CoordinateRegion::withDistance(berlin, 2000, 2000), false);
    map->addAnnotation(std::make_shared<geo::PointAnnotation>(berlin));
    auto image = ui::renderToImage(*map);
    ASSERT_TRUE(image);
    const auto pin = image->bitmap().pixel(150, 100);
    const auto ground = image->bitmap().pixel(20, 20);
    EXPECT_GT(pin.red, 200);
    EXPECT_LT(pin.green, 100);
    EXPECT_GT(ground.green, 180) << "a plain, light map around it";
    EXPECT_GT(ground.blue, 150);
}

} // namespace
