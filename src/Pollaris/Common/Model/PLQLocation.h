#pragma once

#include "foundation/ClassBuilder.h"
#include "foundation/Location.h"
#include "foundation/Placemark.h"
#include "foundation/PostalAddress.h"

#include <memory>
#include <optional>
#include <string>

namespace pollaris {

// An answered place. Immutable once made. Equality and hash treat an absent region as one at (0, 0) with radius 0
// and ignore the region's identifier.
class PLQLocation : public fnd::Subclass<PLQLocation, fnd::Object> {
protected:
    struct Blank {
        explicit Blank() = default;
    };

public:
    explicit PLQLocation(Blank) {}

    static std::shared_ptr<PLQLocation> create(fnd::Coordinate coordinate, std::optional<fnd::CircularRegion> region,
                                               std::optional<std::string> userInput,
                                               std::optional<fnd::PostalAddress> postalAddress);
    // The placemark's coordinate ((0, 0) when unknown), circular region and postal address.
    static std::shared_ptr<PLQLocation> create(const fnd::Placemark& placemark, std::optional<std::string> userInput);
    // A location needs its values: raises NSInternalInconsistencyException "method unavailable".
    static std::shared_ptr<PLQLocation> create();

    const fnd::Coordinate& coordinate() const { return coordinate_; }
    const std::optional<fnd::CircularRegion>& region() const { return region_; }
    const std::optional<std::string>& userInput() const { return userInput_; }
    const std::optional<fnd::PostalAddress>& postalAddress() const { return postalAddress_; }

    bool isEqual(const fnd::Object& other) const override;
    std::size_t hash() const override;
    fnd::Id copy() const override;
    // "<PLQLocation: 0x...> region:... userInput:... postalAddress:...>"
    std::string description() const override;
    // Dotted keys: "coordinate.latitude", "region.center.latitude", ...
    void encodeWithCoder(fnd::KeyedArchiver& coder) const override;
    void initWithCoder(fnd::KeyedUnarchiver& coder) override;

    static void describe(fnd::ClassBuilder<PLQLocation>& c);

private:
    fnd::Coordinate coordinate_;
    std::optional<fnd::CircularRegion> region_;
    std::optional<std::string> userInput_;
    std::optional<fnd::PostalAddress> postalAddress_;
};

} // namespace pollaris
