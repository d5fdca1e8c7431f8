/*
 * Projects a region of the Mercator plane onto the view's bounds and back, and paints the grid,
 * the pins and the user through that projection. pointInBounds and coordinateInBounds are each
 * other's inverse, and both drawing and the public conversions rest on them, so a change to one
 * must be mirrored in the other. Showing the user attaches the map to LocationScript, whose news
 * arrives later on the main queue and is checked again on arrival. Where a change is reported to
 * the delegate, the new state is stored first, so a delegate that reads the map back sees it.
 */
#include "geo/MapView.h"

#include "geo/LocationManager.h"
#include "geo/LocationScript.h"
#include "ui/BezierPath.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace geo {

namespace {

// A grid step (degrees) giving a handful of lines across the span.
double gridStep(double span) {
    // Must run from large to small, since the first step that fits three times wins. A span of 360
    // takes 30 (12 steps), a span of 60 takes 15 (30 fits only twice), and a span of 10 takes 2.
    const double steps[] = {30, 15, 10, 5, 2, 1, 0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005, 0.002, 0.001};
    for (double step : steps) {
        if (span / step >= 3) {
            return step;
        }
    }
    // Spans under about 0.003 degrees, zero included, end here. The result must stay above zero,
    // because draw divides by it and advances its loops with it.
    return 0.001;
}

} // namespace

void MapViewDelegate::mapViewDidUpdateUserLocation(MapView& mapView, const UserLocation& userLocation) {
    (void)mapView;
    (void)userLocation;
}

void MapViewDelegate::mapViewDidFailToLocateUser(MapView& mapView, const fnd::Error& error) {
    (void)mapView;
    (void)error;
}

void MapViewDelegate::mapViewRegionDidChange(MapView& mapView, bool animated) {
    (void)mapView;
    (void)animated;
}

std::shared_ptr<MapView> MapView::create(const ui::Rect& frame) {
    return std::make_shared<MapView>(frame);
}

// A map that does not show the user is not in LocationScript's list, so there is nothing to
// detach.
MapView::~MapView() {
    if (showsUserLocation_) {
        LocationScript::detach(*this);
    }
}

void MapView::setShowsUserLocation(bool shows) {
    // Attaching does not look for duplicates, so this check is what keeps the map from being
    // listed twice and getting each position twice.
    if (shows == showsUserLocation_) {
        return;
    }
    showsUserLocation_ = shows;
    if (shows) {
        // shared_from_this needs the map to be owned by a shared_ptr already, as it is when made
        // by create(); this cannot be called from a constructor.
        LocationScript::attach(std::static_pointer_cast<MapView>(shared_from_this()));
    } else {
        LocationScript::detach(*this);
        // Forgotten so that showing the user again does not draw the old position before a new one
        // is delivered.
        userLocation_ = {};
    }
    setNeedsDisplay();
}

void MapView::userLocationDidUpdate(const fnd::Location& location) {
    // Deliveries queued before the map stopped showing the user, or before the app lost its authorisation, are late.
    if (!showsUserLocation_ || !isAuthorized(LocationManager::authorizationStatus())) {
        return;
    }
    userLocation_.location = location;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) {
        delegate->mapViewDidUpdateUserLocation(*this, userLocation_);
    }
}

// Unlike userLocationDidUpdate, this does not ask for authorisation: the denied error itself comes
// this way, when the app has just lost it.
void MapView::userLocationDidFail(const fnd::Error& error) {
    if (!showsUserLocation_) {
        return;
    }
    if (auto delegate = delegate_.lock()) {
        delegate->mapViewDidFailToLocateUser(*this, error);
    }
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
    // Identity is the pointer, so two separate annotations at one coordinate both stay. Null is
    // turned away here, which lets draw dereference every entry unchecked.
    if (annotation && std::ranges::find(annotations_, annotation) == annotations_.end()) {
        annotations_.push_back(annotation);
        setNeedsDisplay();
    }
}

void MapView::addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    for (const auto& annotation : annotations) {
        addAnnotation(annotation);
    }
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
    if (std::erase(annotations_, annotation) > 0) {
        setNeedsDisplay();
    }
}

void MapView::removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations) {
    // A copy: the list may be the map's own.
    const auto removed = annotations;
    for (const auto& annotation : removed) {
        removeAnnotation(annotation);
    }
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
    if (!region.isValid()) {
        return;
    }
    // An equal region is not filtered out: it redraws and tells the delegate again. A delegate
    // that answers with setRegion therefore re-enters this method and needs its own way to stop.
    region_ = region;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) {
        delegate->mapViewRegionDidChange(*this, animated);
    }
}

// The region's centre sits in the middle of the bounds, its spans fill them. Offsets are taken from the centre
// rather than from the corner of the world, so that points a few metres apart keep their precision.
ui::Point MapView::pointInBounds(const fnd::Coordinate& coordinate) const {
    const auto b = bounds();
    const auto& [center, span] = region_;
    const double top = mercatorOrdinate(center.latitude + span.latitudeDelta / 2);
    const double bottom = mercatorOrdinate(center.latitude - span.latitudeDelta / 2);
    // The nearer way round, for regions across the 180th meridian.
    const double east = std::remainder(coordinate.longitude - center.longitude, 360.0);
    const double north = mercatorOrdinate(coordinate.latitude) - mercatorOrdinate(center.latitude);
    // View y grows downwards while ordinates grow northwards, hence the minus. With a span of 90
    // degrees over 360 points, a place 45 degrees east of the centre lands 180 points right of
    // midX, on the edge. A zero span would divide by zero, so everything then falls on the centre
    // line.
    return {span.longitudeDelta > 0 ? b.midX() + east / span.longitudeDelta * b.width() : b.midX(),
            top > bottom ? b.midY() - north / (top - bottom) * b.height() : b.midY()};
}

fnd::Coordinate MapView::coordinateInBounds(ui::Point point) const {
    const auto b = bounds();
    const auto& [center, span] = region_;
    // A view without a size has no scale to divide by, so every point counts as the centre.
    if (b.width() <= 0 || b.height() <= 0) {
        return center;
    }
    const double top = mercatorOrdinate(center.latitude + span.latitudeDelta / 2);
    const double bottom = mercatorOrdinate(center.latitude - span.latitudeDelta / 2);
    const double ordinate = mercatorOrdinate(center.latitude) - (point.y - b.midY()) / b.height() * (top - bottom);
    // The remainder brings the longitude back to -180...180. With centre 170, span 40 and width
    // 400, the point x = 350 gives 170 + 150 / 400 * 40 = 185, returned as -175.
    return {latitudeForMercatorOrdinate(ordinate),
            std::remainder(center.longitude + (point.x - b.midX()) / b.width() * span.longitudeDelta, 360.0)};
}

ui::Point MapView::convertToPoint(const fnd::Coordinate& coordinate, const std::shared_ptr<ui::View>& view) const {
    return convertTo(pointInBounds(coordinate), view);
}

fnd::Coordinate MapView::convertToCoordinate(ui::Point point, const std::shared_ptr<ui::View>& view) const {
    return coordinateInBounds(convertFrom(point, view));
}

void MapView::draw(ui::GraphicsContext& context, const ui::Rect& rect) {
    (void)rect;
    const auto b = bounds();
    context.saveGState();
    // The land and its grid follow the appearance, as the platform's map does.
    context.setFillColor(ui::Color::dynamic(ui::Color::rgba(0.91, 0.93, 0.87), ui::Color::rgba(0.17, 0.19, 0.21)));
    context.fill(b);

    // The visible latitudes are read back through the projection, not taken as the centre plus or
    // minus half the span: the centre is pinned to midY while Mercator stretches the poleward half
    // more, so the two can differ.
    const auto topLeft = coordinateInBounds({b.minX(), b.minY()});
    const auto bottomRight = coordinateInBounds({b.maxX(), b.maxY()});
    auto grid = ui::BezierPath::create();
    const double longitudeStep = gridStep(region_.span.longitudeDelta);
    // Counted from the region because coordinateInBounds wraps. With centre 170 and span 40 the
    // lines run from 150 to 190, while the wrapped right edge would be -170 and end the loop at
    // once. pointInBounds accepts 190 as it is.
    const double west = region_.center.longitude - region_.span.longitudeDelta / 2;
    for (double lon = std::ceil(west / longitudeStep) * longitudeStep; lon <= west + region_.span.longitudeDelta;
         lon += longitudeStep) {
        const double x = pointInBounds({region_.center.latitude, lon}).x;
        grid->moveTo({x, b.minY()});
        grid->addLineTo({x, b.maxY()});
    }
    const double latitudeStep = gridStep(topLeft.latitude - bottomRight.latitude);
    // Starts at the first multiple of the step inside the view, so lines stay on round latitudes
    // as the map moves. From -12 to 47 the step is 15 and the lines are 0, 15, 30 and 45.
    for (double lat = std::ceil(bottomRight.latitude / latitudeStep) * latitudeStep; lat <= topLeft.latitude;
         lat += latitudeStep) {
        const double y = pointInBounds({lat, region_.center.longitude}).y;
        grid->moveTo({b.minX(), y});
        grid->addLineTo({b.maxX(), y});
    }
    grid->lineWidth = 0.5;
    context.setStrokeColor(ui::Color::dynamic(ui::Color::rgba(0.75, 0.78, 0.72), ui::Color::rgba(0.29, 0.32, 0.35)));
    context.stroke(*grid);

    // The radius is in points, so dots keep their size at every zoom. The white edge is stroked
    // after the fill, or the fill would cover its inner half.
    auto dot = [&](const fnd::Coordinate& coordinate, double radius, const ui::Color& color) {
        const auto p = pointInBounds(coordinate);
        auto path = ui::BezierPath::ovalIn(ui::Rect(p.x - radius, p.y - radius, 2 * radius, 2 * radius));
        path->lineWidth = 2;
        context.setFillColor(color);
        context.fill(*path);
        context.setStrokeColor(ui::Color::rgba(1, 1, 1));
        context.stroke(*path);
    };
    for (const auto& annotation : annotations_) {
        dot(annotation->coordinate(), 6, ui::Color::systemRed());
    }
    // Drawn after the pins, so the user's dot lies on top where they overlap.
    if (showsUserLocation_ && userLocation_.location) {
        dot(userLocation_.location->coordinate, 7, ui::Color::systemBlue());
    }
    context.restoreGState();
}

std::string MapView::debugDetails() const {
    return fmt::format("region={},{} span={}x{} annotations={}", region_.center.latitude, region_.center.longitude,
                       region_.span.latitudeDelta, region_.span.longitudeDelta, annotations_.size());
}

} // namespace geo
