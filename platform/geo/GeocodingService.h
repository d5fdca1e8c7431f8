#pragma once

#include "foundation/Error.h"
#include "foundation/Location.h"
#include "foundation/Placemark.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace geo {

using GeocodingResult = std::expected<std::vector<fnd::Placemark>, fnd::Error>;

// One question to the geocoding service: an address to find, or a position to name.
struct GeocodingRequest {
    std::uint64_t identifier = 0;
    std::variant<std::string, fnd::Location> query;

    const std::string* addressString() const { return std::get_if<std::string>(&query); }
    const fnd::Location* location() const { return std::get_if<fnd::Location>(&query); }
};

// Where geocoders send their requests. With none set, every request fails with LocationError::network, as on a
// device without a connection.
class GeocodingService {
public:
    using Answer = std::function<void(GeocodingResult result)>;

    virtual ~GeocodingService() = default;
    // Answers once, on any thread, now or later.
    virtual void geocode(const GeocodingRequest& request, Answer answer) = 0;
    // The geocoder has given up on the request; an answer after this is ignored.
    virtual void cancel(std::uint64_t identifier);

    // The process-wide service (none until set).
    static std::shared_ptr<GeocodingService> shared();
    static void setShared(std::shared_ptr<GeocodingService> service);
};

// Holds every request until the test releases it, in any order, with placemarks or an error code.
class ScriptedGeocodingService final : public GeocodingService {
public:
    void geocode(const GeocodingRequest& request, Answer answer) override;
    void cancel(std::uint64_t identifier) override;

    // The requests waiting for an answer, oldest first.
    std::vector<GeocodingRequest> pendingRequests() const;
    // Both answer whether the request was still waiting.
    bool release(std::uint64_t identifier, std::vector<fnd::Placemark> placemarks);
    bool release(std::uint64_t identifier, long locationErrorCode);

private:
    bool release(std::uint64_t identifier, GeocodingResult result);

    struct Pending {
        GeocodingRequest request;
        Answer answer;
    };
    mutable std::mutex mutex_;
    std::vector<Pending> pending_;
};

} // namespace geo
