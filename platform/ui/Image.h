#pragma once

#include "foundation/Data.h"
#include "ui/Bitmap.h"
#include "ui/Geometry.h"
#include "ui/SymbolConfiguration.h"
#include "ui/TraitCollection.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fnd {
class Bundle;
}

namespace ui {

class GraphicsContext;

// An image: a bitmap shown at a scale (pixels per point) and an orientation, or the frames of an animated image.
// A reference object, because callers sometimes expect the same image back.
class Image : public std::enable_shared_from_this<Image> {
public:
    // How the bitmap is turned to be shown upright, numbered as the platform numbers them.
    enum class Orientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };
    enum class RenderingMode { automatic, alwaysOriginal, alwaysTemplate };

    static std::shared_ptr<Image> create(Bitmap bitmap, double scale = 1.0, Orientation orientation = Orientation::up);
    // A PNG, JPEG or HEIF image; none for anything else or for data that does not decode.
    static std::shared_ptr<Image> fromData(const fnd::Data& data, double scale = 1.0);
    static std::shared_ptr<Image> fromFile(const std::filesystem::path& path);
    // Shows the first frame; none without frames.
    static std::shared_ptr<Image> animated(std::vector<std::shared_ptr<Image>> frames, double duration);
    // A symbol of our catalogue drawn at the configuration's size (at the current display scale); none for a name
    // the catalogue does not have.
    static std::shared_ptr<Image> systemNamed(const std::string& name,
                                              const std::optional<SymbolConfiguration>& configuration = std::nullopt);
    static const std::vector<std::string>& systemSymbolNames();
    // The bundle's image file of that name (the main bundle's when none is given): "name@2x~pad.png" and the
    // like, the variant for the traits' display scale and idiom first, then larger scales, then smaller ones; a
    // PNG, else a JPEG. Kept, so that asking again gives the same image.
    static std::shared_ptr<Image> named(const std::string& name, const std::shared_ptr<fnd::Bundle>& bundle = nullptr,
                                        const TraitCollection& traits = TraitCollection::current());

    // In points, turned by the orientation.
    Size size() const;
    double scale() const { return scale_; }
    Orientation orientation() const { return orientation_; }
    RenderingMode renderingMode() const { return renderingMode_; }
    bool isSymbolImage() const { return isSymbol_; }
    const Bitmap& bitmap() const { return bitmap_; }
    const std::vector<std::shared_ptr<Image>>& images() const { return frames_; }
    double duration() const { return duration_; }

    // This image itself when the mode is already its own.
    std::shared_ptr<Image> withRenderingMode(RenderingMode mode);

    // The bitmap as stored (the orientation is not applied); none when it cannot be encoded.
    std::optional<fnd::Data> pngData() const;
    // Quality from 0 (smallest) to 1 (best); transparency is dropped onto black.
    std::optional<fnd::Data> jpegData(double compressionQuality) const;

    void draw(GraphicsContext& context, const Rect& rect) const;
    void draw(GraphicsContext& context, Point at) const { draw(context, Rect(at, size())); }

    struct Private {};
    Image(Private, Bitmap bitmap, double scale, Orientation orientation)
        : bitmap_(std::move(bitmap)), scale_(scale), orientation_(orientation) {}

private:
    Bitmap bitmap_;
    double scale_;
    Orientation orientation_;
    RenderingMode renderingMode_ = RenderingMode::automatic;
    bool isSymbol_ = false;
    std::vector<std::shared_ptr<Image>> frames_;
    double duration_ = 0;
};

} // namespace ui
