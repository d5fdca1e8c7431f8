#pragma once

#include "dispatch/Clock.h"
#include "ui/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace media {

// The kinds of machine-readable code the metadata output can find.
enum class MetadataObjectType {
    qrCode,
    microQRCode,
    aztecCode,
    dataMatrixCode,
    pdf417Code,
    ean13Code,
    ean8Code,
    upceCode,
    code39Code,
    code93Code,
    code128Code,
    interleaved2of5Code,
    itf14Code,
    codabarCode,
    gs1DataBarCode,
    gs1DataBarExpandedCode,
};

// The platform's name of the type ("org.iso.QRCode").
std::string_view metadataObjectTypeName(MetadataObjectType type);

// Something the camera saw in a frame. Bounds are in the camera's own picture, from 0 to 1 on both axes.
class MetadataObject {
public:
    MetadataObject(MetadataObjectType type, ui::Rect bounds, dispatch::Clock::TimePoint time)
        : type_(type), bounds_(bounds), time_(time) {}
    virtual ~MetadataObject() = default;

    MetadataObjectType type() const { return type_; }
    const ui::Rect& bounds() const { return bounds_; }
    dispatch::Clock::TimePoint time() const { return time_; }

private:
    MetadataObjectType type_;
    ui::Rect bounds_;
    dispatch::Clock::TimePoint time_;
};

// A code and its text; corners clockwise from the code's own top left, in the same space as the bounds.
class MetadataMachineReadableCodeObject : public MetadataObject {
public:
    MetadataMachineReadableCodeObject(MetadataObjectType type, ui::Rect bounds, dispatch::Clock::TimePoint time,
                                      std::optional<std::string> stringValue, std::vector<ui::Point> corners)
        : MetadataObject(type, bounds, time), stringValue_(std::move(stringValue)), corners_(std::move(corners)) {}

    // The code's content as text; the platform gives none for content it cannot read as text.
    const std::optional<std::string>& stringValue() const { return stringValue_; }
    const std::vector<ui::Point>& corners() const { return corners_; }

private:
    std::optional<std::string> stringValue_;
    std::vector<ui::Point> corners_;
};

} // namespace media
