/*
 * Answers geocoding requests from a fixed table in memory, and calls the answer once, before
 * geocode returns. A request with a location is matched by distance; failing that, one with an
 * address string is matched by text, ignoring case. Both branches only fill one list, and an empty
 * list becomes the geocodeFoundNoResult error, so a success carries at least one placemark.
 */
#include "PlacesGeocoder.h"

#include "geo/LocationError.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace example {

namespace {

// Sets name, coordinate and postal address, all of which geocode dereferences without a check.
fnd::Placemark place(const char* name, const char* street, double latitude, double longitude) {
    fnd::Placemark placemark;
    placemark.name = name;
    placemark.coordinate = fnd::Coordinate{latitude, longitude};
    fnd::PostalAddress address;
    address.street = street;
    address.city = "Scheveningen";
    address.postalCode = "2583";
    address.country = "Netherlands";
    address.isoCountryCode = "NL";
    placemark.postalAddress = address;
    return placemark;
}

const std::vector<fnd::Placemark>& places() {
    static const std::vector<fnd::Placemark> all{
        place("Harbour office", "Dr. Lelykade 1", 52.1, 4.3),
        place("North quay", "Treilerdwarsweg 2", 52.104, 4.262),
        place("South quay", "Visafslagweg 1", 52.098, 4.268),
    };
    return all;
}

// Great-circle distance in kilometres.
double kilometres(const fnd::Coordinate& a, const fnd::Coordinate& b) {
    constexpr double radians = std::numbers::pi / 180;
    const double dLat = (b.latitude - a.latitude) * radians;
    const double dLon = (b.longitude - a.longitude) * radians;
    // Haversine formula with the Earth's radius in kilometres: one degree of latitude alone gives
    // about 111.
    const double h = std::pow(std::sin(dLat / 2), 2) +
                     std::cos(a.latitude * radians) * std::cos(b.latitude * radians) * std::pow(std::sin(dLon / 2), 2);
    return 2 * 6371 * std::asin(std::sqrt(h));
}

std::string lowered(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values, which bytes beyond
    // ASCII may have.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

void PlacesGeocoder::geocode(const geo::GeocodingRequest& request, Answer answer) {
    std::vector<fnd::Placemark> found;
    if (const auto* location = request.location()) {
        const fnd::Placemark* nearest = nullptr;
        // Starts as the limit and shrinks with each closer place: for 52.1, 4.268 it goes 25,
        // 2.19, 0.60, 0.22, leaving South quay.
        double best = 25;
        for (const auto& candidate : places()) {
            double distance = kilometres(location->coordinate, *candidate.coordinate);
            if (distance <= best) {
                best = distance;
                nearest = &candidate;
            }
        }
        if (nearest) {
            found.push_back(*nearest);
        }
    } else if (const auto* address = request.addressString()) {
        const auto wanted = lowered(*address);
        for (const auto& candidate : places()) {
            // An empty text would be found in every string and so match every place; "WEG" matches
            // the streets of both quays.
            if (!wanted.empty() && (lowered(*candidate.name).find(wanted) != std::string::npos ||
                                    lowered(candidate.postalAddress->street).find(wanted) != std::string::npos)) {
                found.push_back(candidate);
            }
        }
    }
    if (found.empty()) {
        answer(std::unexpected(geo::LocationError::make(geo::LocationError::geocodeFoundNoResult)));
        return;
    }
    answer(std::move(found));
}

} // namespace example
