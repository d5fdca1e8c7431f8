/*
 * Checks the projection from latitude and longitude onto a square world map, and its inverse. The
 * origin is the north-west corner, x grows eastward and y southward; longitude 90 lands at (90 +
 * 180) / 360 of the width, which is 201326592 of 268435456.
 */
#include "foundation/MapPoint.h"

#include <gtest/gtest.h>

namespace {

TEST(MapPoint, ProjectsOntoTheSquareWorld) {
    struct Case {
        fnd::Coordinate coordinate;
        fnd::MapPoint point;
    };
    // Expected points worked out independently from the Mercator formula.
    const Case cases[] = {
        {{0, 0}, {134217728.0, 134217728.0}},
        {{45, 90}, {201326592.0, 96562954.3}},
        {{52.52, 13.405}, {144213220.5, 88034793.1}},
        {{-33.8688, 151.2093}, {246967554.1, 161086037.2}},
        {{0, -180}, {0, 134217728.0}},
    };
    for (const auto& [coordinate, expected] : cases) {
        auto point = fnd::mapPointForCoordinate(coordinate);
        // The expected values are written to one decimal, so they may be off by 0.05 before the
        // projection adds its own rounding.
        EXPECT_NEAR(point.x, expected.x, 0.06) << coordinate.latitude << "," << coordinate.longitude;
        EXPECT_NEAR(point.y, expected.y, 0.06) << coordinate.latitude << "," << coordinate.longitude;
    }
}

TEST(MapPoint, PolesLandOnTheEdges) {
    // Mercator runs to infinity at the poles, so the result has to be held to the edge of the
    // square, which lies at latitude 85.0511287798066.
    EXPECT_NEAR(fnd::mapPointForCoordinate({90, 0}).y, 0, 1e-3);
    EXPECT_NEAR(fnd::mapPointForCoordinate({-90, 0}).y, fnd::mapWorldSize, 1e-3);
    EXPECT_NEAR(fnd::mapPointForCoordinate({85.0511287798066, 180}).y, 0, 1e-3);
    EXPECT_EQ(fnd::mapPointForCoordinate({85.0511287798066, 180}).x, fnd::mapWorldSize);
}

TEST(MapPoint, ConvertsBackToTheCoordinate) {
    // The latitudes stay inside the square's limit, because a pole held to the edge could not
    // convert back to 90.
    const fnd::Coordinate coordinates[] = {
        {0, 0}, {52.52, 13.405}, {-33.8688, 151.2093}, {85, -179.5}, {-60.25, 0.001}};
    for (const auto& coordinate : coordinates) {
        auto back = fnd::coordinateForMapPoint(fnd::mapPointForCoordinate(coordinate));
        EXPECT_NEAR(back.latitude, coordinate.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, coordinate.longitude, 1e-9);
    }
    EXPECT_NEAR(fnd::coordinateForMapPoint({0, 0}).latitude, 85.0511287798066, 1e-9);
}

} // namespace
