/*
 * Holds an answered place and gives it comparison, hashing, copying, printing and keyed archiving.
 * An instance starts blank and is filled field by field in create, copy or initWithCoder; after
 * that the class offers only read access. The four-value create does the work for placemarks too.
 * isEqual, hash and encodeWithCoder read an absent region through the same helper, and the archive
 * keys written must match those read back.
 */
#include "Pollaris/Common/Model/PLQLocation.h"

#include "foundation/Exception.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>

namespace pollaris {

namespace {
fnd::CircularRegion regionOrZero(const std::optional<fnd::CircularRegion>& region) {
    return region.value_or(fnd::CircularRegion{});
}

// Thousandths, truncated; negative values count as 0.
std::size_t thousandths(double value) {
    double scaled = value * 1000;
    // 1.5 gives 1500. NaN fails the first test and infinity the second; converting either to an
    // integer would be undefined.
    return scaled > 0 && std::isfinite(scaled) ? static_cast<std::size_t>(scaled) : 0;
}

// An absent value prints as "(null)"; T needs a ValueTraits specialization with a description.
template <class T> std::string describeOptional(const std::optional<T>& value) {
    return value ? fnd::ValueTraits<T>::description(*value) : "(null)";
}
} // namespace

void PLQLocation::describe(fnd::ClassBuilder<PLQLocation>& c) {
    // The constructor demands a Blank, so the class is registered with a factory that passes one.
    c.name("PLQLocation")
        .factory([] { return std::make_shared<PLQLocation>(Blank{}); })
        .readOnly("coordinate", &PLQLocation::coordinate)
        .readOnly("region", &PLQLocation::region)
        .readOnly("userInput", &PLQLocation::userInput)
        .readOnly("postalAddress", &PLQLocation::postalAddress);
}

std::shared_ptr<PLQLocation> PLQLocation::create(fnd::Coordinate coordinate, std::optional<fnd::CircularRegion> region,
                                                 std::optional<std::string> userInput,
                                                 std::optional<fnd::PostalAddress> postalAddress) {
    auto location = std::make_shared<PLQLocation>(Blank{});
    location->coordinate_ = coordinate;
    location->region_ = std::move(region);
    location->userInput_ = std::move(userInput);
    location->postalAddress_ = std::move(postalAddress);
    return location;
}

std::shared_ptr<PLQLocation> PLQLocation::create(const fnd::Placemark& placemark,
                                                 std::optional<std::string> userInput) {
    // The coordinate falls back to (0, 0), while a missing region or address stays missing.
    return create(placemark.coordinate.value_or(fnd::Coordinate{}), placemark.region, std::move(userInput),
                  placemark.postalAddress);
}

std::shared_ptr<PLQLocation> PLQLocation::create() {
    // With no return statement after it, this function relies on raise not coming back.
    fnd::Exception::raise(fnd::ExceptionName::internalInconsistency, "method unavailable");
}

bool PLQLocation::isEqual(const fnd::Object& other) const {
    if (this == &other) {
        return true;
    }
    // The classes must be the very same one, so an instance of a subclass does not equal a plain
    // location. This check is also what makes the static_cast below valid.
    if (&objectClass() != &other.objectClass()) {
        return false;
    }
    const auto& location = static_cast<const PLQLocation&>(other);
    auto mine = regionOrZero(region_);
    auto theirs = regionOrZero(location.region_);
    // Numbers are compared exactly, while hash cuts them to thousandths: latitudes 37.3341 and
    // 37.3349 differ here yet add the same 37334 to the hash, which a hash may do.
    return userInput_ == location.userInput_ && postalAddress_ == location.postalAddress_ &&
           mine.center.latitude == theirs.center.latitude && mine.center.longitude == theirs.center.longitude &&
           mine.radius == theirs.radius && coordinate_.latitude == location.coordinate_.latitude &&
           coordinate_.longitude == location.coordinate_.longitude;
}

std::size_t PLQLocation::hash() const {
    auto region = regionOrZero(region_);
    // With no region, its three terms are 0. A coordinate of (1.5, 2.25) alone then gives 1500 ^
    // 2250 = 3350.
    std::size_t hash = thousandths(region.center.latitude) ^ thousandths(region.center.longitude) ^
                       thousandths(region.radius) ^ thousandths(coordinate_.latitude) ^
                       thousandths(coordinate_.longitude);
    if (userInput_) {
        hash ^= std::hash<std::string>()(*userInput_);
    }
    if (postalAddress_) {
        hash ^= fnd::ValueTraits<fnd::PostalAddress>::hash(*postalAddress_);
    }
    return hash;
}

fnd::Id PLQLocation::copy() const {
    // Created through the object's own class rather than by naming PLQLocation, so the copy has
    // the class of the original. The region's identifier is copied too, though isEqual ignores it.
    auto location = std::static_pointer_cast<PLQLocation>(objectClass().create());
    location->coordinate_ = coordinate_;
    location->region_ = region_;
    location->userInput_ = userInput_;
    location->postalAddress_ = postalAddress_;
    return location;
}

std::string PLQLocation::description() const {
    return fmt::format("{} region:{} userInput:{} postalAddress:{}>", Object::description(), describeOptional(region_),
                       userInput_.value_or("(null)"), describeOptional(postalAddress_));
}

void PLQLocation::encodeWithCoder(fnd::KeyedArchiver& coder) const {
    if (userInput_) {
        coder.encodeString("userInput", *userInput_);
    }
    coder.encodeDouble("coordinate.latitude", coordinate_.latitude);
    coder.encodeDouble("coordinate.longitude", coordinate_.longitude);
    if (postalAddress_) {
        coder.encodeObject("postalAddress", fnd::Boxed<fnd::PostalAddress>::make(*postalAddress_));
    }
    // The region's numbers are written even when there is none, as zeros. The identifier's key
    // alone records that a region exists, so it must stay conditional.
    auto region = regionOrZero(region_);
    coder.encodeDouble("region.center.latitude", region.center.latitude);
    coder.encodeDouble("region.center.longitude", region.center.longitude);
    if (region_) {
        coder.encodeString("region.identifier", region_->identifier);
    }
    coder.encodeDouble("region.radius", region.radius);
}

void PLQLocation::initWithCoder(fnd::KeyedUnarchiver& coder) {
    userInput_ = coder.decodeString("userInput");
    coordinate_ = {coder.decodeDouble("coordinate.latitude"), coder.decodeDouble("coordinate.longitude")};
    // The address travels boxed, as the archiver takes objects; no box under the key means no
    // address.
    auto address = coder.decodeObjectOfClass<fnd::Boxed<fnd::PostalAddress>>("postalAddress");
    postalAddress_ = address ? std::optional(address->value()) : std::nullopt;
    // A location archived without a region has no identifier and comes back without one.
    if (auto identifier = coder.decodeString("region.identifier")) {
        region_ = fnd::CircularRegion{
            {coder.decodeDouble("region.center.latitude"), coder.decodeDouble("region.center.longitude")},
            coder.decodeDouble("region.radius"),
            *identifier};
    } else {
        region_ = std::nullopt;
    }
}

} // namespace pollaris
