#pragma once

#include "foundation/Location.h"
#include "foundation/Placemark.h"

#include <optional>
#include <string>

namespace geo {

// Something pinned to the map.
class Annotation {
public:
    virtual ~Annotation() = default;
    virtual fnd::Coordinate coordinate() const = 0;
    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::optional<std::string> subtitle() const { return std::nullopt; }
};

// A pin at a coordinate, with texts of its own.
class PointAnnotation : public Annotation {
public:
    PointAnnotation() = default;
    explicit PointAnnotation(const fnd::Coordinate& coordinate) : coordinate_(coordinate) {}

    fnd::Coordinate coordinate() const override { return coordinate_; }
    void setCoordinate(const fnd::Coordinate& coordinate) { coordinate_ = coordinate; }
    std::optional<std::string> title() const override { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    std::optional<std::string> subtitle() const override { return subtitle_; }
    void setSubtitle(std::optional<std::string> subtitle) { subtitle_ = std::move(subtitle); }

private:
    fnd::Coordinate coordinate_{};
    std::optional<std::string> title_;
    std::optional<std::string> subtitle_;
};

// A geocoded place on the map; a place without a coordinate sits at 0,0.
class MapPlacemark : public Annotation {
public:
    explicit MapPlacemark(fnd::Placemark placemark) : placemark_(std::move(placemark)) {}
    MapPlacemark(const fnd::Coordinate& coordinate, std::optional<fnd::PostalAddress> postalAddress)
        : placemark_{.coordinate = coordinate, .postalAddress = std::move(postalAddress)} {}

    const fnd::Placemark& placemark() const { return placemark_; }
    fnd::Coordinate coordinate() const override { return placemark_.coordinate.value_or(fnd::Coordinate{}); }
    // Its name, else its postal address on one line.
    std::optional<std::string> title() const override;

private:
    fnd::Placemark placemark_;
};

} // namespace geo
