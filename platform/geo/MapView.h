#pragma once

#include "foundation/Error.h"
#include "foundation/Location.h"
#include "geo/Annotation.h"
#include "geo/CoordinateRegion.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace geo {

class MapView;

// Where the map last saw the user.
struct UserLocation {
    std::optional<fnd::Location> location;
};

// Told on the main queue. Every call is optional.
class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    virtual void mapViewDidUpdateUserLocation(MapView& mapView, const UserLocation& userLocation);
    virtual void mapViewDidFailToLocateUser(MapView& mapView, const fnd::Error& error);
    virtual void mapViewRegionDidChange(MapView& mapView, bool animated);
};

// The map, standing in: a region of the flat (Mercator) world stretched over the view's bounds, its pins, and the
// user's position as the LocationScript delivers it while the map shows it and the app is authorised. Draws a plain
// map with a grid of meridians and parallels, the pins and the user. Main thread only.
class MapView : public fnd::Subclass<MapView, ui::View> {
public:
    static void describe(fnd::ClassBuilder<MapView>& builder) { builder.name("MapView"); }

    static std::shared_ptr<MapView> create(const ui::Rect& frame = {});
    MapView() = default;
    explicit MapView(const ui::Rect& frame) : Subclass(frame) {}
    ~MapView() override;

    std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<MapViewDelegate>& delegate) { delegate_ = delegate; }

    bool showsUserLocation() const { return showsUserLocation_; }
    void setShowsUserLocation(bool shows);
    const UserLocation& userLocation() const { return userLocation_; }

    const std::vector<std::shared_ptr<Annotation>>& annotations() const { return annotations_; }
    // An annotation already on the map is not added twice.
    void addAnnotation(const std::shared_ptr<Annotation>& annotation);
    void addAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);
    void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
    void removeAnnotations(const std::vector<std::shared_ptr<Annotation>>& annotations);

    // The whole world until set. An invalid region is ignored. The change is immediate (there is no animation to
    // watch); the delegate hears of it either way.
    const CoordinateRegion& region() const { return region_; }
    void setRegion(const CoordinateRegion& region, bool animated);

    // Between the map's coordinates and a point of `view` (a missing view means the window, as for views).
    ui::Point convertToPoint(const fnd::Coordinate& coordinate, const std::shared_ptr<ui::View>& view) const;
    fnd::Coordinate convertToCoordinate(ui::Point point, const std::shared_ptr<ui::View>& view) const;

    void draw(ui::GraphicsContext& context, const ui::Rect& rect) override;
    std::string debugDetails() const override;

private:
    friend class LocationScript;

    ui::Point pointInBounds(const fnd::Coordinate& coordinate) const;
    fnd::Coordinate coordinateInBounds(ui::Point point) const;
    void userLocationDidUpdate(const fnd::Location& location);
    void userLocationDidFail(const fnd::Error& error);

    std::weak_ptr<MapViewDelegate> delegate_;
    bool showsUserLocation_ = false;
    UserLocation userLocation_;
    std::vector<std::shared_ptr<Annotation>> annotations_;
    CoordinateRegion region_ = CoordinateRegion::world();
};

} // namespace geo
