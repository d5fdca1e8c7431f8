#pragma once

#include "foundation/URL.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class ImagePickerController;

// What the user picked.
struct ImagePickerInfo {
    std::string mediaType = "public.image";
    std::shared_ptr<Image> originalImage;
    // Only when editing is allowed.
    std::shared_ptr<Image> editedImage;
    std::optional<Rect> cropRect;
    std::optional<fnd::URL> imageURL;
};

// Both calls dismiss the picker unless overridden.
class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info);
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// The system's photo picker, standing in: tests say what is available and what the user picks or that they cancel.
class ImagePickerController : public fnd::Subclass<ImagePickerController, NavigationController> {
public:
    static void describe(fnd::ClassBuilder<ImagePickerController>& builder) { builder.name("ImagePickerController"); }

    enum class SourceType { photoLibrary, camera, savedPhotosAlbum };

    // The library and saved photos are available and the camera is not, until tests say otherwise.
    static bool isSourceTypeAvailable(SourceType type);
    static void setSourceTypeAvailable(SourceType type, bool available);

    ImagePickerController() = default;

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType type) { sourceType_ = type; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    std::shared_ptr<ImagePickerControllerDelegate> pickerDelegate() const { return pickerDelegate_.lock(); }
    void setPickerDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) {
        pickerDelegate_ = delegate;
    }

    // The user picking an image (also the edited one, uncropped, when editing is allowed).
    void simulatePick(std::shared_ptr<Image> image);
    void simulateCancel();

private:
    SourceType sourceType_ = SourceType::photoLibrary;
    bool allowsEditing_ = false;
    std::vector<std::string> mediaTypes_{"public.image"};
    std::weak_ptr<ImagePickerControllerDelegate> pickerDelegate_;
};

} // namespace ui
